// Geom3Part, the abstract 3-D part of the native geometry kernel, and geom3part_cast.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geom3real.h"
#include "geompart.h"
#include "tvgeom_export.h"

// One body of the native geometry kernel: a real 3-D geometry whose topology queries are
// answered from its vertex, edge and face entities. The kernel derives the concrete part and
// supplies the entities, counts, records and kernel operations.
//
// edgeMaxFaceAngle runs its entries through the parallel-loop helper from 16 entries on; each
// worker turns its failure into a qnbase::Exception of file geom3part.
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
    // "Unsupported_operation_on_this_type_of_object" until entity extraction is offered.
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

    // "Unsupported_operation_on_this_type_of_object" until entity extraction is offered.
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override;
    Geom& geomPart() override { return *this; }
    const Geom& geomPart() const override { return *this; }

    // --- Slots introduced by Geom3Part, in this order ---
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void getNameAttributes(std::vector<std::vector<std::u16string>>& out) const;
    // The empty string here.
    virtual std::u16string getNameAttribute() const;
    virtual double getScaleFactorVal() const;
    virtual int getBodyID() const;
    virtual void getEntityIDs(std::vector<std::vector<int>>& out) const;
    virtual void getCadSelectionData(std::u16string& out, qnbase::Prop& prop) const;
    virtual void removeCadGroups();
    // "Unsupported_operation_on_this_type_of_object" here, until entity extraction is offered.
    virtual void buildExtractedPart(std::shared_ptr<Geom3Part>& out, const std::vector<std::vector<int>>& masks,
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
