// Topologies in the state a Boolean composition leaves them in (full mesh lists only, index maps
// over them), hand-made entity maps over a real result, and readers of the lists, for the tests
// of the composition's steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "virtualentity.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace composetest {

using qngeom::RealEntList;
using qngeom::VirtualEntList;
using qngeom::VirtualEntPtr;
using qngeom::VirtualTopo;

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Puts t in the state in which the composition runs its steps: the physics lists are the full
// mesh lists up to their ignored tails, and every index map is built from the full mesh lists
// (collapsed entities included).
inline void asComposed(VirtualTopo& t) {
    t.copyFullMeshEnt();
    for (int d = 0; d <= t.sdim; ++d) t.updateRealToVirtMap(d, true, true);
}

// Drops the entities of meshEnt[d] that hold a real entity of reals: they are what a Boolean
// operation created, which no input entity reaches.
inline void dropHolders(VirtualTopo& t, int d, const std::set<int>& reals) {
    VirtualEntList& list = t.meshEnt[at(d)];
    VirtualEntList next;
    int physics = 0;
    RealEntList r;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->getAllRealEnt(true, r);
        bool hit = false;
        for (const auto& pr : r) hit = hit || reals.count(pr.first);
        if (hit) continue;
        if (static_cast<int>(i) < t.numPhysicsEnt[at(d)]) ++physics;
        next.push_back(list[i]);
    }
    list.swap(next);
    t.numPhysicsEnt[at(d)] = physics;
}

// Entity maps of n inputs over the real entities of real: input i sends real entity r of
// dimension d to r itself when reach(i, d, r), else to nothing.
inline VirtualTopo::CsgEntityMaps mapsOver(const Geom& real, int n,
                                           const std::function<bool(int, int, int)>& reach) {
    VirtualTopo::CsgEntityMaps maps(at(n));
    for (int i = 0; i < n; ++i) {
        maps[at(i)].resize(at(real.getSdim() + 1));
        for (int d = 0; d <= real.getSdim(); ++d) {
            auto& m = maps[at(i)][at(d)];
            m.resize(at(real.getNumEnt(d)));
            for (int r = 0; r < real.getNumEnt(d); ++r)
                if (reach(i, d, r)) m[at(r)] = {{r, qngeom::Forward}};
        }
    }
    return maps;
}

// A kind map giving every real entity of dimension d of real the same kind.
inline VirtualTopo::EntityKinds allOfKind(const Geom& real, int d, int kind) {
    VirtualTopo::EntityKinds k;
    for (int r = 0; r < real.getNumEnt(d); ++r) k[r] = kind;
    return k;
}

// The real entities (without directions) of every entity of meshEnt[d], in list order.
inline std::vector<std::set<int>> realSets(const VirtualTopo& t, int d) {
    std::vector<std::set<int>> out;
    RealEntList r;
    for (const VirtualEntPtr& e : t.meshEnt[at(d)]) {
        e->getAllRealEnt(true, r);
        std::set<int> s;
        for (const auto& pr : r) s.insert(pr.first);
        out.push_back(s);
    }
    return out;
}

// The text form of every entity of meshEnt[d], in list order.
inline std::vector<std::string> texts(const VirtualTopo& t, int d) {
    std::vector<std::string> out;
    for (const VirtualEntPtr& e : t.meshEnt[at(d)]) {
        std::string s;
        e->writeText(s);
        out.push_back(s);
    }
    return out;
}

// The entity segments of meshEnt[d] as a word: p physics, m mesh-control, i ignored.
inline std::string segments(const VirtualTopo& t, int d) {
    std::string out;
    const int n = static_cast<int>(t.meshEnt[at(d)].size());
    for (int i = 0; i < n; ++i) out += i < t.numPhysicsEnt[at(d)] ? 'p' : i < t.getNEntMesh(d) ? 'm' : 'i';
    return out;
}

// The index in meshEnt[d] of the entity holding real entity r (-1 for none).
inline int holderOf(const VirtualTopo& t, int d, int r) {
    RealEntList reals;
    for (std::size_t i = 0; i < t.meshEnt[at(d)].size(); ++i) {
        t.meshEnt[at(d)][i]->getAllRealEnt(true, reals);
        for (const auto& pr : reals)
            if (pr.first == r) return static_cast<int>(i);
    }
    return -1;
}

// The real edges of real that border both faces a and b.
inline std::set<int> edgesBetween(const Geom& real, int a, int b) {
    const auto& facEdg = real.getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    std::set<int> sa, out;
    for (const auto& e : facEdg[at(a)]) sa.insert(e.first);
    for (const auto& e : facEdg[at(b)])
        if (sa.count(e.first)) out.insert(e.first);
    return out;
}

// The faces of real at vertex v, ascending.
inline std::vector<int> facesAt(const Geom& real, int v) {
    std::vector<int> out;
    for (const auto& f : real.getDomAdj()->getAdjForDimPair(0, 2, qngeom::MergeVoids)[at(v)]) out.push_back(f.first);
    return out;
}

// A snapshot of a topology's full mesh lists, counts and collapsed sets, to show that a
// refused step left it as it was.
struct TopoState {
    std::vector<std::vector<std::string>> lists;
    std::vector<int> physics;
    std::vector<std::set<int>> collapsed;
    bool operator==(const TopoState&) const = default;
};

inline TopoState stateOf(const VirtualTopo& t) {
    TopoState s;
    for (int d = 0; d <= t.sdim; ++d) {
        s.lists.push_back(texts(t, d));
        s.physics.push_back(t.numPhysicsEnt[at(d)]);
    }
    s.collapsed = t.collapsedEnt;
    return s;
}

} // namespace composetest
