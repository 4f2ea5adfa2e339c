// Race checks of composing virtual topologies after a Boolean operation: two POSIX threads
// compose result topologies from the same input topologies over one real result at once, and
// each gets the serial result while the inputs stay as they were.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "geomvirtual.h"
#include "prop.h"
#include "runinfo.h"
#include "sparse.h"
#include "virtualcsgfixtures.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using qngeom::VirtualTopo;
using qnvec::DVec3;
using Maps = VirtualTopo::InputEntityMaps;

// What one composition reads: the input topologies, the real result and its entity maps,
// all shared by every composition run over them.
struct Inputs {
    std::vector<std::shared_ptr<VirtualTopo>> inputs;
    std::shared_ptr<Geom> result;
    Maps maps;
    bool group = false;
};

// What one composition gives, in comparable form.
struct Composed {
    std::vector<std::string> texts;
    std::vector<int> physics;
    std::vector<std::set<int>> collapsed;
    std::vector<int> realCounts;
    bool copied = false;
    std::vector<std::vector<std::pair<int, int>>> assocPairs;
    std::vector<std::vector<double>> assocValues;
    Maps maps;
    std::string failure;
    bool operator==(const Composed&) const = default;
};

std::vector<std::string> textsOf(const VirtualTopo& t) {
    std::vector<std::string> out;
    for (const auto& list : t.meshEnt) {
        std::string text;
        for (const auto& e : list) e->writeText(text);
        out.push_back(text);
    }
    return out;
}

// One composition over s with a wrapper and a copy of the maps of its own.
Composed compose(const Inputs& s) {
    Composed c;
    c.maps = s.maps;
    try {
        GeomRealCopyWrapper real(*geomreal_cast(s.result));
        VirtualTopo topo(3);
        qnbase::Prop none;
        const std::shared_ptr<qngeom::GeomAssoc> assoc =
            topo.composeVirtTopo(s.inputs, real, s.group, false, false, none, c.maps);
        c.texts = textsOf(topo);
        c.physics.assign(topo.numPhysicsEnt.begin(), topo.numPhysicsEnt.end());
        c.collapsed = topo.collapsedEnt;
        real.geomReal().geomReal().getNEnt(c.realCounts);
        c.copied = real.hasCopy();
        for (int d = 0; d <= 3; ++d) {
            const Sparse& m = assoc->getAssocMapRef(d);
            std::vector<std::pair<int, int>> pairs;
            m.getVectorPair(pairs);
            c.assocPairs.push_back(pairs);
            c.assocValues.emplace_back(m.getDoubleVal(), m.getDoubleVal() + m.getNnz());
        }
    } catch (const qnbase::Exception& e) {
        c.failure = e.getMessage(0) + ": " + e.getDetail(0);
    }
    return c;
}

// The union of the virtual inputs made by the kernel once, with the maps the composition of
// a virtual Boolean takes.
Inputs unionOf(const std::vector<std::shared_ptr<Geom3Virtual>>& virtuals) {
    Inputs s;
    std::vector<std::shared_ptr<Geom>> reals;
    std::vector<std::shared_ptr<qngeom::DomAdj>> adjacency;
    for (const auto& g : virtuals) {
        s.inputs.push_back(g->virtualTopo());
        const std::shared_ptr<GeomReal> real = g->geomRealPtr();
        reals.emplace_back(real, &real->geomReal());
        adjacency.push_back(reals.back()->getDomAdj());
    }
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    s.result = Geom::comp(reals, 3, in, out, info);
    GeomReal::getRealOpMultipleInputAssoc(*s.result->getAssocHistory(), adjacency, *s.result->getDomAdj(),
                                          s.result->hasCadRep(), s.maps);
    return s;
}

// The unit box with its edges 0-1 and 2-3 merged, grouped over a unit box in which the
// operation split edge 0-1 at a quarter: the partner is partitioned in the wrapper's copy.
Inputs mergedEdgeSplitInPart() {
    Inputs s;
    s.group = true;
    const auto box = virtualtest::unitBox();
    const int a = virtualtest::edgeBetween(box->table(), 0, 1), b = virtualtest::edgeBetween(box->table(), 2, 3);
    virtualtest::TopoEditor editor(*box);
    editor.merge(1, {a, b});
    s.inputs.push_back(std::make_shared<VirtualTopo>(editor.topo()));
    auto result = virtualtest::unitBox();
    std::vector<int> vertices, edges;
    result->partitionEdgeFromParam(a, {0.25}, true, vertices, edges);
    s.result = result;
    VirtualTopo::EntityMaps maps(4);
    for (int d = 0; d <= 3; ++d)
        for (int r = 0; r < box->getNumEnt(d); ++r) maps[static_cast<std::size_t>(d)].push_back({{r, qngeom::Forward}});
    maps[1][static_cast<std::size_t>(a)].clear();
    for (int e : edges) maps[1][static_cast<std::size_t>(a)].emplace_back(e, qngeom::Forward);
    s.maps = {maps};
    return s;
}

TEST(VirtualCsgRace, TwoThreadsComposeFromSharedInputsAsOneDoes) {
    parttest::init();
    struct Case {
        const char* name;
        std::function<Inputs()> make;
        bool copies;  // whether the composition partitions real edges in the wrapper's copy
    };
    const Case cases[] = {
        {"union of overlapping split-top boxes and a mesh-control box",
         [] {
             return unionOf({csgtest::splitTopBox(), csgtest::splitTopBox(DVec3(0.75, 0, 0)),
                             csgtest::meshKeepBox(DVec3(0.25, 0.5, 0.5))});
         },
         false},
        {"union of a composite long edge with a box across its hidden vertex",
         [] { return unionOf({csgtest::longEdgeVtxBlock(), csgtest::splitTopBox(DVec3(2.5, -0.5, -0.5))}); },
         false},
        {"grouping with a merged edge split in part", mergedEdgeSplitInPart, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The serial answer over one setup; the threads share a second one, made alike, whose
        // real result and inputs no composition has read yet.
        const Composed expected = compose(c.make());
        ASSERT_EQ(expected.failure, "");
        EXPECT_EQ(expected.copied, c.copies);
        const Inputs shared = c.make();
        std::vector<std::vector<std::string>> inputsBefore;
        for (const auto& t : shared.inputs) inputsBefore.push_back(textsOf(*t));
        const std::vector<int> realBefore = csgtest::countsOf(*shared.result);
        const std::vector<Composed> seen = virtualtest::answersOnThreads(2, [&] { return compose(shared); });
        for (const Composed& got : seen) {
            EXPECT_EQ(got.failure, "");
            EXPECT_TRUE(got == expected);
        }
        for (std::size_t i = 0; i < shared.inputs.size(); ++i) EXPECT_EQ(textsOf(*shared.inputs[i]), inputsBefore[i]);
        EXPECT_EQ(csgtest::countsOf(*shared.result), realBefore);
    }
}

}  // namespace
