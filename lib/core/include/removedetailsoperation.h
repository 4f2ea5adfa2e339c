// qngeom::RemoveDetailsOperation, one step of the remove-details process, its twelve kinds, the
// requests that turn a finding into one virtual operation, and qngeom::SelectionList.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class EdgePolygon;
class Geom3;
class Geom3Virtual;

namespace qnbase {
class Prop;
} // namespace qnbase

namespace qngeom {

class DomAdj;
class VirtualTopo;

// (selection name, 0-based entity list) pairs of an operation record.
using SelectionList = std::vector<std::pair<std::string, std::vector<int>>>;

// One kind of detail search. apply looks for its details in the current geometry and, when it
// finds some, issues exactly one virtual operation on it and writes the operation's record into
// out (true); false when there was nothing to do. The kinds carry no state between calls except
// constants, so one object may run in several iterations. Internal errors are
// "Tavrel_assertion_failure" (file removedetailsoperation); a failed virtual operation is no
// failure of apply but "hasError" 1 in the record.
class TVGEOM_API RemoveDetailsOperation {
public:
    using Polygons = qnvec::Vector<std::shared_ptr<EdgePolygon>>;

    RemoveDetailsOperation() = default;
    RemoveDetailsOperation(const RemoveDetailsOperation&) = delete;
    RemoveDetailsOperation& operator=(const RemoveDetailsOperation&) = delete;
    virtual ~RemoveDetailsOperation();

    // The level of the render data the operation reads; -1 for none.
    virtual RenderingMesh::RenderLevel getRenderLevel() const = 0;
    virtual bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) = 0;

    // --- Requests: one virtualize call each, counted, recorded and carried into the process ---
    // Entity lists are 0-based in the geometry's current numbering.
    void requestIgnoreVertices(const std::vector<int>& vertices, AutomaticVirtualProcess& process, Geom3Virtual& geom,
                               qnbase::Prop& out);
    void requestIgnoreEdges(const std::vector<int>& edges, AutomaticVirtualProcess& process, Geom3Virtual& geom,
                            qnbase::Prop& out);
    void requestIgnoreFaces(const std::vector<int>& faces, AutomaticVirtualProcess& process, Geom3Virtual& geom,
                            qnbase::Prop& out);
    // The collapse requests answer false, nothing recorded, when nothing was collapsed.
    bool requestCollapseEdges(const std::vector<int>& edges, AutomaticVirtualProcess& process, Geom3Virtual& geom,
                              qnbase::Prop& out);
    bool requestCollapseFaces(const std::vector<int>& faces, double size, AutomaticVirtualProcess& process,
                              Geom3Virtual& geom, qnbase::Prop& out);
    bool requestCollapseFaceRegions(const std::vector<int>& faces, double width, AutomaticVirtualProcess& process,
                                    Geom3Virtual& geom, qnbase::Prop& out);

    // Runs virtualize; true when it failed with a qnbase::Exception (dropped), false on success.
    bool tryVirtualize(Geom3Virtual& geom, qnbase::Prop& request, qnbase::Prop& result);
    // The operation record of name into out, entity lists written 1-based.
    static void writeOperationRecord(qnbase::Prop& out, const std::string& name, const SelectionList& selections,
                                     const AutomaticVirtualProcess::PropertyList& properties, bool hasError);
    // The process's current render record; "Tavrel_assertion_failure" for a kind of level -1.
    RenderingMesh* getRendering(AutomaticVirtualProcess& process) const;

    // Groups the short edges into chains through smooth vertices that can be ignored: flags (per
    // vertex, 1 = to be ignored), the tangent value of every ignorable vertex met, the chains in
    // ascending edge order.
    void getShortEdgeChains(const std::set<int>& shortEdges, const Polygons& polygons, double angleTol,
                            const DomAdj& adj, const DomAdj& adjFull, const VirtualTopo& topo,
                            std::vector<int>& vertexFlags, std::map<int, double>& tangents,
                            std::vector<std::vector<int>>& chains) const;
};

// Vertices where the edges continue smoothly.
class TVGEOM_API RemoveDetailsIgnoreContVtx : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Faces of thin domains, by collapsing: the narrow side faces of a selected thin domain
// collapse, and one of its two large sides is chosen for RemoveDetailsIgnoreFacThinDom.
class TVGEOM_API RemoveDetailsCollapseFacThinDom : public RemoveDetailsOperation {
public:
    using FaceGroups = std::vector<std::vector<int>>;
    using LargeSides = std::array<std::vector<int>, 2>;

    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;

    // Whether domain (0-based) is thinner than size: one shell of two large face groups of
    // continuous normal (largeSides[0] the larger) whose mean area, divided into the volume,
    // is below size, and small side groups (sideGroups, by ascending area) each touching both.
    // Areas and the volume come from rendering. An invalid area while regrouping throws
    // "Tavrel_assertion_failure".
    static bool detectThinDomain(const Geom3& geom, int domain, RenderingMesh& rendering, double size,
                                 FaceGroups& sideGroups, LargeSides& largeSides);
    // Whether the thin domain can be removed: no isolated entities inside, every side group
    // collapsible and at least one large side that may be ignored (mayIgnore per side: none of
    // its faces on the exterior, its inner edges free of mesh control). A large-side face
    // without two domain entries throws "Tavrel_assertion_failure".
    static bool checkThinDomainSides(const Geom3Virtual& geom, const VirtualTopo& topo, int domain,
                                     const FaceGroups& sideGroups, const LargeSides& largeSides,
                                     std::array<bool, 2>& mayIgnore);
};

// Faces of thin domains, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreFacThinDom : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Small and sliver faces, by collapsing.
class TVGEOM_API RemoveDetailsCollapseSmallSliverFac : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
    // Whether the one-loop face must stay because it is the narrow end face of a thin part of
    // a domain beside it (isThinDomainEnd with the planned faces excluded as neighbours). A
    // face with an edge without vertices, or whose boundary does not split into two long
    // sides, need not stay.
    static bool keepSliverFace(const Geom3Virtual& geom, int face, const std::set<int>& planned, double size);
};

// Edges in narrow face regions, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreEdgFacRegions : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
    // The crease edges (ascending) across the narrow regions of the faces that touch no mesh
    // control, detected at the process's detail size on its render data.
    std::vector<int> findRegionEdges(const std::vector<int>& faces, AutomaticVirtualProcess& process,
                                     Geom3Virtual& geom) const;
};

// Narrow face regions, by collapsing.
class TVGEOM_API RemoveDetailsCollapseFacRegions : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Edges next to short edges, by ignoring; each candidate edge carries one of three weights.
class TVGEOM_API RemoveDetailsIgnoreEdgAdjShortEdg : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;

    double getZeroWeight() const { return zeroWeight_; }
    double getUnitWeight() const { return unitWeight_; }
    // The weight of an edge whose ignoring leaves an isolated edge.
    double getIsolEdgWeight() const { return isolEdgWeight_; }

private:
    const double zeroWeight_ = 0.0;
    const double unitWeight_ = 1.0;
    const double isolEdgWeight_ = 4.0;
};

// Short edges, by collapsing.
class TVGEOM_API RemoveDetailsCollapseShortEdg : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
    // The edges to collapse for the detail size and angle tolerance (radians), ascending.
    void findShortEdges(double size, double angleTol, Geom3Virtual& geom, AutomaticVirtualProcess& process,
                        std::vector<int>& edges) const;
};

// Edges of sliver faces, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreEdgSliverFac : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Vertices of short edges, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreVtxShortEdg : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Isolated edges, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreIsolEdg : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

// Isolated vertices, by ignoring.
class TVGEOM_API RemoveDetailsIgnoreIsolVtx : public RemoveDetailsOperation {
public:
    RenderingMesh::RenderLevel getRenderLevel() const override;
    bool apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override;
};

} // namespace qngeom
