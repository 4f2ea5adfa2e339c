// What a virtual geometry answers, kept before an operation, and the assertion that it answers
// exactly that afterwards: counts, checksums, type, history, view, arc-length flags and the
// real geometry with its checksum.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assochistory.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "virtualtopo.h"

namespace virtualtest {

struct VirtualSnapshot {
    std::vector<int> counts;
    std::uint64_t checksum = 0;
    int type = 0;
    std::shared_ptr<AssocHistory> history;
    std::size_t attributes = 0;
    // The view: the topology object and the lengths of its physics and full mesh lists.
    const qngeom::VirtualTopo* topo = nullptr;
    std::vector<std::size_t> physics, mesh;
    std::vector<int> arcLength;
    const GeomReal* real = nullptr;
    std::uint64_t realChecksum = 0;

    static VirtualSnapshot of(const Geom& g) {
        VirtualSnapshot s;
        g.getNEnt(s.counts);
        s.checksum = g.calculateCheckSum();
        s.type = g.getType();
        s.history = g.getAssocHistory();
        s.attributes = g.getAttribList().size();
        const GeomVirtual& v = geomvirtual_cast(g);
        const qngeom::VirtualTopo& t = v.virtualTopoConstRef();
        s.topo = &t;
        for (const auto& list : t.ent) s.physics.push_back(list.size());
        for (const auto& list : t.meshEnt) s.mesh.push_back(list.size());
        if (g.getSdim() == 2) {
            const auto& g2 = dynamic_cast<const Geom2Virtual&>(g);
            for (int e = 0; e < g.getNumEdg(); ++e) s.arcLength.push_back(g2.useArcLengthParameters(e) ? 1 : 0);
        }
        s.real = &v.geomRealConstRef();
        s.realChecksum = s.real->geomReal().calculateCheckSum();
        return s;
    }
};

// g answers as it did when before was taken.
inline void expectUnchanged(const Geom& g, const VirtualSnapshot& before) {
    const VirtualSnapshot now = VirtualSnapshot::of(g);
    EXPECT_EQ(now.counts, before.counts);
    EXPECT_EQ(now.checksum, before.checksum);
    EXPECT_EQ(now.type, before.type);
    EXPECT_EQ(now.history, before.history);
    EXPECT_EQ(now.attributes, before.attributes);
    EXPECT_EQ(now.topo, before.topo);
    EXPECT_EQ(now.physics, before.physics);
    EXPECT_EQ(now.mesh, before.mesh);
    EXPECT_EQ(now.arcLength, before.arcLength);
    EXPECT_EQ(now.real, before.real);
    EXPECT_EQ(now.realChecksum, before.realChecksum);
}

} // namespace virtualtest
