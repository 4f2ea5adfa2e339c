// Geom1Part, the concrete 1-D geometry of vertices on a line, and geom1part_cast.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geom1.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

// An ordered list of vertices on a line; their up and down labels make the domains and the
// finite voids (labels as in Geom1). The number of domains is the largest label, the number
// of finite voids minus the smallest. Copies share the vertex objects (a label changed
// through one shows in the other); duplicate is the deep copy.
//
// Record (class identifier "Geom1", version 2; "compat" 3.5a, 4.0 and 4.0a write version 1
// without the void flag and with void labels as 0): version, type, the void flag, gtol, the
// vertex count, the coordinates, the up/down pairs, the attribute block.
//
// Coordinates from outside (constructors, fromMesh1, the reader) that are not finite, and
// labels outside -2n..2n for n vertices, throw "Internal_geometry_error" naming the vertex
// before anything changes; a gtol that is not positive and finite becomes 1e-10. Editing
// operations (del, coerce) leave the association history of what they did. Failures name
// the file geom1part, those of the label renumbering geomutil.
class TVGEOM_API Geom1Part : public Geom1 {
public:
    using VertexList = std::vector<std::shared_ptr<Geom1Vtx>>;

    // The order of vertex construction: both coordinates snapped to the nearest multiple of
    // t; equal snapped values are equal, otherwise the raw coordinates decide.
    struct vertexCoordLess {
        double t;
        bool operator()(const std::shared_ptr<Geom1Vtx>& a, const std::shared_ptr<Geom1Vtx>& b) const {
            const double sa = std::floor(a->getCoord() / t + 0.5) * t, sb = std::floor(b->getCoord() / t + 0.5) * t;
            return sa != sb && a->getCoord() < b->getCoord();
        }
    };

    Geom1Part();
    explicit Geom1Part(int type);
    // The n coordinates sorted and merged within getGScale(BOX0) x gtol; the gaps become
    // domains 1..n-1 (types -1 and 1) or finite voids (type 0). Then the type check.
    Geom1Part(int type, const double* coords, int n, double gtol);
    // Vertex i at coords[i] with up labels[0][i] and down labels[1][i], in the given order.
    // m other than n, or fewer than two label rows, throw
    // "Input_parameters_has_incompatible_sizes"; then the type check.
    Geom1Part(int type, const double* coords, int n, const std::vector<const int*>& labels, int m, double gtol);
    Geom1Part(const Geom1Part& other);
    Geom1Part& operator=(const Geom1Part& other);
    ~Geom1Part() override;

    static std::string getStaticClassID() { return "Geom1"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom1"; }

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Versions 0 to 2 ("Incompatible_native_file_version" otherwise); counts through the
    // streams' checked-count reader. The part changes only once the whole record is read.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }

    std::shared_ptr<Geom> duplicate() const override;
    bool isAssembly() const override;
    int getNumParts() const override;
    bool isSolid() const override;
    // 0: isolated vertices; 1: the domains; other 0.
    int getNumFreeIsolEnt(int dim) const override;
    int getNumVtx() const override;
    int getNumDom() const override;
    int getNumFiniteVoids() const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // The box of the vertices bounding domain dom; a domain outside 1..getNumDom, or one that
    // no vertex bounds, throws "Invalid_domain_number". min and max get 1 x 1.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    // Every vertex moved; up and down swap when t mirrors. in and out are not read.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    // To type -1, 0 or 1 ("Internal_error_geometry_decomposition" otherwise). Option
    // "repairtol". From 0 to 1 Geom::solidify runs first and its failure passes on unchanged.
    void coerce(int type, qnbase::Prop& in, qnbase::Prop& out) override;
    // Options "point" ("all" or vertex indices from 0), "subdomain" ("all" or domain numbers
    // from 1) and "compat". A domain outside 1..getNumDom throws "Domain_index_out_of_range",
    // a vertex outside 0..n-1 "Vertex_index_out_of_range", both before anything changes.
    void del(qnbase::Prop& in, qnbase::Prop& out) override;
    // One entity only: an empty list or more than one throw
    // "Unsupported_operation_on_this_type_of_object". labels[0] the vertices, labels[1] the
    // domains of the result in this part's numbers.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    // "The_checked_geometry_is_invalid" with one ("Vertex k", text) pair per bad vertex.
    void checkValidityImpl(double scale) const override;
    // Labels rows shorter than pointIndices[0] throw "Input_parameters_has_incompatible_sizes",
    // a point index outside coords[0] "Internal_geometry_error", before anything changes.
    void fromMesh1(const std::vector<std::vector<double>>& coords, const std::vector<std::vector<int>>& pointIndices,
                   const std::vector<int>& ignored, const std::vector<std::vector<int>>& labels, double gtol) override;
    // An index outside 0..getNumVtx - 1 throws "Vertex_index_not_valid" ("Vertex" = index).
    std::shared_ptr<Geom1Vtx> getVtx(int i) const override;

    // Stores type, void flag and gtol as given (no type check) and shares the vertices.
    void initFromEntities(int type, bool voidsLabeled, double gtol, const VertexList& vertices);
    // 1 x n, the coordinates.
    void getVtxDbl(Array<double, 2>& out) const;
    // 2 x n, row 0 up and row 1 down; negative labels 0 unless keepNegative.
    void getVtxInt(Array<int, 2>& out, bool keepNegative) const;
    // A new part of domain index (dim 1, its two vertices labelled by their index here) or of
    // vertex index (dim 0); bad numbers throw "Internal_geometry_error" with a detail.
    std::shared_ptr<Geom1Part> extractEntity(int dim, int index) const;
    // Every label l becomes map[offset + l] (qngeom::renumberDomainLabels).
    void renumberDom(const qnvec::Vector<int>& map, int offset);
    // The history of one association: vertex i from the old vertex of its entity label,
    // domains by domainMap read from offset.
    void setAssocHistoryFromLabels(const std::vector<int>& oldCounts, const qnvec::Vector<int>& domainMap, int offset);

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    // Vertex i from coords[i], labels[0][i] (up) and labels[1][i] (down); then setType.
    void init(int type, const std::vector<double>& coords, const std::vector<std::vector<int>>& labels);

    VertexList vertices_;
};

// g as a Geom1Part when its class identifier is "Geom1"; otherwise (an empty pointer
// included) "Internal_geometry_error" with the detail "Geom1Part object expected".
TVGEOM_API std::shared_ptr<Geom1Part> geom1part_cast(const std::shared_ptr<Geom>& g);
