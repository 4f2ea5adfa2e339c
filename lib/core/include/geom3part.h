// Geom3Part, the abstract 3-D part of the native geometry kernel, and geom3part_cast.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geom3real.h"
#include "geompart.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

class Geom2Part;
namespace qngeom {
class GeomAssoc;
}

// One body of the native geometry kernel: a real 3-D geometry whose topology queries are
// answered from its vertex, edge and face entities. The kernel derives the concrete part and
// supplies the entities, counts, records and kernel operations.
//
// edgeMaxFaceAngle runs its entries through the parallel-loop helper from 16 entries on; each
// worker turns its failure into a qnbase::Exception of file geom3part.
//
// Extraction makes a new part of a selection: a list of entity lists by dimension (vertices,
// edges and faces from 0, domains by label; at most four lists, the last one the highest
// dimension given). From that dimension down, every entity of the growing selection brings the
// entities adjacent to it one or more dimensions lower; without the interior (keepInterior
// false), a face between two selected domains stays behind, and so does a vertex or edge that
// its selected entity uses from both sides (the vertex of a closed edge, a seam of a face). Old
// domains joined through the faces left out form the new domains (qngeom::findDomainMapping):
// the exterior's group 0, groups holding a void or a domain not selected voids, the others 1,
// 2, ... by their smallest old domain. The kernel builds the part (buildExtractedPart).
class TVGEOM_API Geom3Part : public Geom3Real, public GeomPart {
public:
    Geom3Part();
    explicit Geom3Part(int type);
    Geom3Part(int type, double gtol);
    Geom3Part(const Geom3Part& other);
    Geom3Part(Geom3Part&& other);
    Geom3Part& operator=(const Geom3Part& other);
    Geom3Part& operator=(Geom3Part&& other);
    ~Geom3Part() override;

    bool isAssembly() const override;
    int getNumParts() const override;
    // 0: isolated vertices outside every domain; 1: such edges; 2: faces with no domain on
    // either side; 3: the domains; other 0.
    int getNumFreeIsolEnt(int dim) const override;
    // prepareEdgVtx, then per edge its start (row 0) and end vertex (row 1).
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // extractEntities3D of the entities with the kernel flag set and the interior kept: labels
    // gets the old vertices, edges and faces of the new ones and, per new domain from 0, its
    // old domain. A new domain of several old ones throws "Tavrel_assertion_failure".
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    // From the cached adjacency when there is one (read through the cache's lock), else from
    // the vertex entities.
    void getIsolVtxFac(std::vector<std::vector<int>>& out) const override;
    void getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const override;
    // Lists of unequal length throw "Input_vectors_must_have_the_same_length"; an edge or face
    // outside its range "Edge_index_not_valid" / "Face_index_not_valid" with the index + 1,
    // all before any angle is computed. The polygons of the edges are made first.
    void edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1, const std::vector<int>& faces2,
                          std::vector<double>& angles, bool flag) const override;
    // GeomPart::partitionEdgesPart.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    void preSwapOrient() override;
    void postSwapOrient(bool flag) override;

    // extractEntitiesExplicit3D with the kernel flag set and without the interior.
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override;
    Geom& geomPart() override { return *this; }
    const Geom& geomPart() const override { return *this; }

    // --- Work planes (see Geom3) ---
    // workPlane becomes prop's "wrkpln", which must be a 3 x 3 array ("Work_plane_must_be_3x3"),
    // or the xy work plane (origin, (1, 0, 0), (0, 1, 0)) without one.
    static void getWorkPlane(const qnbase::Prop& prop, Array<double, 2>& workPlane);
    // The orthonormal frame of a work plane: rotation (3 x 3) gets the columns first axis, second
    // axis made orthogonal to it and normal (first x second), origin the work plane's column 0.
    // Axes whose 3 x 2 matrix has a singular value below tol times its largest absolute
    // component, or a zero one (both axis points at the origin), throw "Work_plane_is_singular";
    // a work plane of another size "Work_plane_must_be_3x3". The outputs change only on success.
    static void interpretWorkPlane(const Array<double, 2>& workPlane, Array<double, 2>& rotation,
                                   qnvec::DVec3& origin, double tol);

    // The part of the selection (see the class comment), built by the kernel with kernelFlag.
    // oldOfNew gets for vertices, edges and faces the old entity of each new one (ascending);
    // domainsOfNew per new domain from 0 the old domains it is made of ([0] for domain 0). More
    // than four lists, or an entity outside its dimension (domains 0..getNumDom()), throw
    // "Internal_geometry_error" with a detail before anything is computed; the outputs change
    // only on success.
    std::shared_ptr<Geom3Part> extractEntitiesExplicit3D(const std::vector<std::vector<int>>& selection, bool kernelFlag,
                                                         bool keepInterior, std::vector<std::vector<int>>& oldOfNew,
                                                         std::vector<std::vector<int>>& domainsOfNew) const;
    // The entities of dimension dim with everything they bring, the interior kept. assoc gets a
    // new association of space dimension 3 from this part to the new one: each new vertex,
    // edge and face from its old one, each old domain to its new domain (the void and the
    // domains not taken to 0). A dimension outside 0..3 throws "Internal_geometry_error".
    std::shared_ptr<Geom3Part> extractEntities3D(int dim, const std::vector<int>& ents, bool kernelFlag,
                                                 std::shared_ptr<qngeom::GeomAssoc>& assoc) const;

    // The cross section of this part, cut by a work plane: the 2-D part (from the kernel's
    // createEmptyPart2 and fillCrossSection, which reads prop's "wrkpln") of the planar faces
    // that lie inside the object cut, in the work plane's coordinates. This part's history
    // must have at least two entries: entry 0 from the cutting work-plane object, entry 1 from
    // the object cut. The result's history has two entries, parents 0 and 1, both from the
    // object cut: its vertices, edges and faces in the plane to the 2-D vertices, edges and
    // domains they are, and its edges, faces and domains that the plane cuts to the 2-D
    // vertices, edges and domains they become (sides taken unsigned).
    //
    // Changes this part: it keeps only the faces in the plane with their edges and vertices
    // (the kernel's del), the deletion's history its own. A history of fewer than two entries
    // throws "Internal_geometry_error" ("Cross section needs a history of two parents"), one
    // whose maps do not fit the part's counts "Internal_geometry_error", both before anything
    // changes; kernel failures pass on, and a deletion that maps a kept entity to other than
    // one entity throws "Tavrel_assertion_failure".
    std::shared_ptr<Geom2Part> extractCrossSection(qnbase::Prop& prop);

    // --- Slots introduced by Geom3Part, in this order ---
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void getNameAttributes(std::vector<std::vector<std::u16string>>& out) const;
    // The empty string here.
    virtual std::u16string getNameAttribute() const;
    virtual double getScaleFactorVal() const;
    // The body ID a CAD kernel gave the part; "Unsupported_operation_on_this_type_of_object" here.
    virtual std::u16string getBodyID() const;
    virtual void getEntityIDs(std::vector<std::vector<int>>& out) const;
    virtual void getCadSelectionData(std::u16string& out, qnbase::Prop& prop) const;
    virtual void removeCadGroups();
    // The kernel builds out from the selection masks (vertices, edges, faces, and domains by
    // label 0..getNumDom()) and the domain mapping (new number of each label, at label +
    // getNumFiniteVoids()); flag is the kernel's. Throws "Unsupported_operation_on_this_type_of_object"
    // here.
    virtual void buildExtractedPart(std::shared_ptr<Geom3Part>& out, const std::vector<qnvec::TvBoolVector>& masks,
                                    bool flag, std::vector<int>& domainMap) const;
    // Makes the edges' start and end vertices available; called before they are read.
    virtual void prepareEdgVtx() const = 0;
};

// g as a Geom3Part, sharing ownership; another class throws "Internal_geometry_error"
// ("Geom3Part object expected").
TVGEOM_API std::shared_ptr<Geom3Part> geom3part_cast(const std::shared_ptr<Geom>& g);
// g as a Geom3Part when it is 3-D, neither virtual nor an assembly; else the same failure.
TVGEOM_API Geom3Part& geom3part_cast(Geom& g);

// The part mixin of the 3-D part.
inline GeomPart& geompart_cast(Geom3Part& g) { return g; }
inline std::shared_ptr<GeomPart> geompart_cast(std::shared_ptr<Geom3Part>& g) { return g; }
