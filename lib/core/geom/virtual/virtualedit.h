// qngeom::VirtualEdit, the all-or-nothing frame of the operations that edit a virtual geometry
// in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "attribute.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "virtualtopo.h"

namespace qngeom {

// Runs an edit of a virtual geometry all or nothing. Before the edit it keeps the real
// geometry, the topology and (3-D) the render-cache pointers, the type, the attribute list
// with the association history (none when there was none) and (2-D) the arc-length flags,
// gives the object a history attribute of its own and installs a copy of the topology as the
// object's, so that the edit never touches a topology or a history that a copy-constructed
// sibling shares. When the edit throws, all of that is put back, the adjacency, edge-polygon
// and face-topology caches are dropped, and the failure passes on unchanged; when it succeeds
// the face-topology records of the old faces are dropped.
class VirtualEdit {
public:
    template <class Edit> static void run(Geom3Virtual& g, Edit&& edit) {
        const std::shared_ptr<Geom3VirtualRenderCache> render = g.renderCache_;
        try {
            runSaved(g, edit, [&] { g.renderCache_ = render; });
        } catch (...) {
            g.resetFacTopo();
            throw;
        }
        // The entities changed: records of the old faces must not be read as the new ones'.
        g.resetFacTopo();
    }

    template <class Edit> static void run(Geom2Virtual& g, Edit&& edit) {
        const std::vector<char> arcLength = g.arcLengthParam_;
        runSaved(g, edit, [&] { g.arcLengthParam_ = arcLength; });
    }

private:
    struct Saved {
        std::shared_ptr<VirtualTopo> topo;
        int type = -1;
        Geom::AttribList attribs;
    };

    // The frame of both forms: the real geometry and topology kept, putBack restoring what only
    // one dimension holds.
    template <class G, class Edit, class PutBack> static void runSaved(G& g, Edit& edit, PutBack&& putBack) {
        const auto real = g.realGeom_;
        const Saved saved = save(g, g.virtTopo_);
        try {
            edit();
        } catch (...) {
            g.realGeom_ = real;
            g.virtTopo_ = saved.topo;
            putBack();
            restore(g, saved);
            throw;
        }
    }

    // Keeps the topology, the type and the attributes, then gives the object a history
    // attribute of its own holding the same history, and a copy of the topology that answers
    // as the old one (the copy constructor leaves out the version, the full mesh maps and the
    // pending change).
    static Saved save(Geom& g, std::shared_ptr<VirtualTopo>& topo) {
        Saved s;
        s.topo = topo;
        s.type = g.getType();
        s.attribs = g.getAttribList();
        if (const std::shared_ptr<AssocHistory> h = g.getAssocHistory()) {
            g.rmAttrib("AssocHistoryAttrib");
            g.setAssocHistory(h);
        }
        auto copy = std::make_shared<VirtualTopo>(*topo);
        copy->version = topo->version;
        copy->fullMeshMap = topo->fullMeshMap;
        copy->changed = topo->changed;
        topo = copy;
        return s;
    }

    // The type and the attribute objects as they were, in their order; the caches dropped.
    static void restore(Geom& g, const Saved& s) {
        std::vector<std::string> ids;
        for (const auto& a : g.getAttribList())
            if (a) ids.push_back(a->getClassID());
        for (const std::string& id : ids) g.rmAttrib(id);
        for (const auto& a : s.attribs)
            if (a) g.addAttrib(a);
        g.setType(s.type);
        geomvirtual_cast(g).resetEdgePolygons();
        g.resetAdjCache();
    }
};

} // namespace qngeom
