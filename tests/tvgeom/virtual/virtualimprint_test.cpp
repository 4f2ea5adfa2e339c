// Tests of grouping virtual geometries with imprint: the components read from the kernel's
// pair lists (and the refusal of malformed ones), the copies that imprinted entities get of
// their partners, and the promotion of ignored copies, end to end through Geom::group.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geom3assembly.h"
#include "geomassembly.h"
#include "model/scriptedkernel.h"
#include "prop.h"
#include "runinfo.h"
#include "virtualcsgfixtures.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

using csgtest::countsOf;
using csgtest::statesOf;
using qnbase::Vec2Int;
using qnbase::VecInt;
using qnvec::DVec3;
using virtualtest::keyOf;

class VirtualImprint : public testing::Test {
protected:
    void SetUp() override { parttest::init(); }

    qnbase::Prop in, out;
    qnutil::RunInfo info;
};

// --- Components from the pair lists ---

TEST_F(VirtualImprint, ComponentsFollowChainsOfPairs) {
    qngeom::VirtualTopo t(3);
    qnbase::Prop p;
    // Pairs (0, 3) and (3, 5) chain 0, 3 and 5; pair (1, 4) joins 1 and 4; 2 stays alone.
    p.setVector2Int("pairs1", Vec2Int{{0, 1, 2, 3}, {0, 3, 1}, {0, 1, 2, 3}, {3, 5, 4}});
    qnvec::Vector<int> ix;
    std::vector<std::vector<int>> ents;
    EXPECT_EQ(t.getImprintComponents(1, 6, p, ix, ents), 3);
    EXPECT_EQ(std::vector<int>(ix.begin(), ix.end()), (std::vector<int>{0, 1, 2, 0, 1, 0}));
    EXPECT_EQ(ents, (std::vector<std::vector<int>>{{0, 3, 5}, {1, 4}, {2}}));

    // No pairs: every entity a component of its own.
    p.setVector2Int("pairs0", Vec2Int{{}, {}, {}, {}});
    EXPECT_EQ(t.getImprintComponents(0, 3, p, ix, ents), 3);
    EXPECT_EQ(ents, (std::vector<std::vector<int>>{{0}, {1}, {2}}));
}

TEST_F(VirtualImprint, MalformedPairListsAreRefusedNamingTheKey) {
    struct Case {
        const char* what;
        Vec2Int lists;
    };
    const std::vector<Case> cases{
        {"three lists", {{0, 1}, {0}, {0, 1}}},
        {"offsets not from 0", {{1, 2}, {0, 1}, {1, 2}, {2, 3}}},
        {"decreasing offsets", {{0, 2, 1}, {0, 1}, {0, 2, 1}, {2, 3}}},
        {"offsets past the first entity list", {{0, 3}, {0, 1}, {0, 3}, {2, 3, 1}}},
        {"offsets past the second entity list", {{0, 2}, {0, 1}, {0, 2}, {2}}},
        {"sides not one to one", {{0, 1}, {0}, {0, 2}, {2, 3}}},
        {"an entity below 0", {{0, 1}, {-1}, {0, 1}, {2}}},
        {"an entity past the result", {{0, 1}, {0}, {0, 1}, {4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qngeom::VirtualTopo t(3);
        qnbase::Prop p;
        p.setVector2Int("pairs2", c.lists);
        qnvec::Vector<int> ix;
        std::vector<std::vector<int>> ents;
        try {
            t.getImprintComponents(2, 4, p, ix, ents);
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
            EXPECT_EQ(e.getFile(0), "virtualtopo_csg");
            EXPECT_EQ(e.getParamSecond(0, 0), "pairs2");
        }
        EXPECT_TRUE(ix.empty());
    }
    // A kernel that wrote no list for the dimension.
    qngeom::VirtualTopo t(3);
    qnbase::Prop none;
    qnvec::Vector<int> ix;
    std::vector<std::vector<int>> ents;
    EXPECT_EQ(keyOf([&] { t.getImprintComponents(0, 4, none, ix, ents); }), "Internal_geometry_error");
}

// --- End to end ---

// The real edges of g whose two ends lie at height z.
VecInt edgesAtHeight(const Geom& g, double z) {
    Array<double, 2> xyz;
    g.getVtxCoord(xyz);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    VecInt out;
    for (int e = 0; e < g.getNumEdg(); ++e)
        if (std::abs(xyz(2, ev(0, e)) - z) < 1e-9 && std::abs(xyz(2, ev(1, e)) - z) < 1e-9) out.push_back(e);
    return out;
}

// The large box [0, 3] x [0, 3] x [0, 1], plain.
std::shared_ptr<Geom> largeBox() { return csgtest::virtualBlock(DVec3(0, 0, 0), DVec3(3, 3, 1)); }

// The unit box standing in the middle of the large box's top, its bottom edges virtualized by
// the options that set writes (nothing: a plain box).
std::shared_ptr<Geom> smallBox(const std::function<void(qnbase::Prop&, const VecInt&)>& set = nullptr) {
    auto real = parttest::part(qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(2, 2, 2)));
    const VecInt bottom = edgesAtHeight(*real, 1.0);
    auto g = virtualtest::virtualOver(real);
    if (set) csgtest::virtualizeWith(*g, [&](qnbase::Prop& p) { set(p, bottom); });
    return g;
}

// Per physics entity of dimension d of g the set of real entities it holds.
std::vector<std::set<int>> heldSets(const Geom& g, int d) {
    std::vector<std::set<int>> out;
    qngeom::RealEntList reals;
    for (const auto& e : geomvirtual_cast(g).virtualTopoConstRef().ent[static_cast<std::size_t>(d)]) {
        e->getAllRealEnt(false, reals);
        std::set<int> s;
        for (const auto& r : reals) s.insert(r.first);
        out.push_back(s);
    }
    return out;
}

// The part of every real entity of dimension d of the assembly under g.
std::vector<int> partsOf(const Geom& g, int d) {
    const Geom& real = geomvirtual_cast(g).geomRealConstRef().geomReal();
    std::vector<int> out;
    for (const auto& pr : geomassembly_cast(real).getAss2PartIx()[static_cast<std::size_t>(d)]) out.push_back(pr.first);
    return out;
}

// The physics faces of part `part` that hold a real face at height z.
int facesAtHeight(const Geom& g, int part, double z) {
    const Geom& real = geomvirtual_cast(g).geomRealConstRef().geomReal();
    Array<double, 2> xyz;
    real.getVtxCoord(xyz);
    const auto& facVtx = real.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    const std::vector<int> parts = partsOf(g, 2);
    int n = 0;
    for (const std::set<int>& held : heldSets(g, 2)) {
        bool at = false;
        for (int f : held) {
            if (parts[static_cast<std::size_t>(f)] != part) continue;
            bool flat = true;
            for (const auto& [v, m] : facVtx[static_cast<std::size_t>(f)])
                flat = flat && std::abs(xyz(2, v) - z) < 1e-9;
            at = at || flat;
        }
        n += at;
    }
    return n;
}

// The coinciding edges that the translated pair list names run the same way: the oriented
// start of each virtual edge (the start of its first real edge, its end when reversed) is
// the same point on both sides.
void expectPairedEdgesAgree(const Geom& g, const qnbase::Prop& out) {
    ASSERT_TRUE(out.got("pairs1"));
    const Vec2Int lists = out.getVector2Int("pairs1");
    ASSERT_EQ(lists.size(), 4u);
    const Geom& real = geomvirtual_cast(g).geomRealConstRef().geomReal();
    Array<double, 2> xyz;
    real.getVtxCoord(xyz);
    Array<int, 2> ev;
    real.getEdgVtx(ev);
    const auto& list = geomvirtual_cast(g).virtualTopoConstRef().ent[1];
    const auto startOf = [&](int e) {
        qngeom::RealEntList reals;
        list.at(static_cast<std::size_t>(e))->getRealEnt(false, reals);
        const auto [r, dir] = reals.at(0);
        const int v = dir == qngeom::Forward ? ev(0, r) : ev(1, r);
        return DVec3(xyz(0, v), xyz(1, v), xyz(2, v));
    };
    ASSERT_FALSE(lists[0].empty());
    for (std::size_t p = 0; p + 1 < lists[0].size(); ++p)
        for (int j = lists[0][p]; j < lists[0][p + 1]; ++j) {
            const int a = lists[1][static_cast<std::size_t>(j)], b = lists[3][static_cast<std::size_t>(j)];
            const DVec3 d = startOf(a) - startOf(b);
            EXPECT_LT(std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]), 1e-9) << "edges " << a << " and " << b;
        }
}

TEST_F(VirtualImprint, PlainPartnersGivePhysicsCopiesAndASplitFace) {
    // The unit box [1, 2]^2 standing on the large box's top, or hanging under its bottom.
    struct Case {
        const char* what;
        DVec3 largeAt, smallAt;
        double z;
    };
    for (const Case& c : {Case{"on top", DVec3(0, 0, 0), DVec3(1, 1, 1), 1.0},
                          Case{"underneath", DVec3(0, 0, 0), DVec3(1, 1, -1), 0.0}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<Geom>> inputs{csgtest::virtualBlock(c.largeAt, DVec3(3, 3, 1)),
                                                  csgtest::virtualBlock(c.smallAt)};
        const auto before = statesOf(inputs);
        qnbase::Prop options, outputs;
        options.initInt("createpairs", 2);
        std::string file, detail;
        std::shared_ptr<Geom> r;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        ASSERT_TRUE(r->isVirtual());
        const Geom& real = geomvirtual_cast(*r).geomRealConstRef().geomReal();
        csgtest::expectIdentityTopology(geomvirtual_cast(*r).virtualTopoConstRef());
        EXPECT_EQ(countsOf(*r), countsOf(real));
        // The imprint added four edges and four vertices to the large part.
        EXPECT_EQ(countsOf(*r), (std::vector<int>{20, 28, 13, 2}));
        EXPECT_EQ(facesAtHeight(*r, 0, c.z), 2);
        expectPairedEdgesAgree(*r, outputs);
        EXPECT_TRUE(statesOf(inputs) == before);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    }
}

TEST_F(VirtualImprint, BoxesSharingAFaceGroupIntoTheRealAssembly) {
    for (const bool reversedOrder : {false, true}) {
        SCOPED_TRACE(reversedOrder ? "second first" : "first first");
        std::vector<std::shared_ptr<Geom>> inputs{csgtest::virtualBlock(DVec3(0, 0, 0)),
                                                  csgtest::virtualBlock(DVec3(1, 0, 0))};
        if (reversedOrder) std::swap(inputs[0], inputs[1]);
        qnbase::Prop options, outputs;
        const std::shared_ptr<Geom> g = Geom::group(inputs, 3, options, outputs, info);
        csgtest::expectIdentityTopology(geomvirtual_cast(*g).virtualTopoConstRef());
        EXPECT_EQ(countsOf(*g), countsOf(geomvirtual_cast(*g).geomRealConstRef().geomReal()));
        EXPECT_EQ(countsOf(*g), (std::vector<int>{16, 24, 12, 2}));
    }
}

TEST_F(VirtualImprint, IgnoredPartnersArePromotedWhereTheySeparatePhysicsFaces) {
    for (const bool smallFirst : {false, true}) {
        SCOPED_TRACE(smallFirst ? "small first" : "large first");
        std::shared_ptr<Geom> large = largeBox();
        std::shared_ptr<Geom> small = smallBox([](qnbase::Prop& p, const VecInt& bottom) { p.init("ignoedg", bottom); });
        ASSERT_EQ(countsOf(*small)[1], 8);
        std::vector<std::shared_ptr<Geom>> inputs{large, small};
        if (smallFirst) std::swap(inputs[0], inputs[1]);
        const auto before = statesOf(inputs);
        qnbase::Prop options, outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        const int largePart = smallFirst ? 1 : 0, smallPart = 1 - largePart;
        // The large top is the square and the ring; the small box's bottom is a face again.
        EXPECT_EQ(facesAtHeight(*r, largePart, 1.0), 2);
        EXPECT_EQ(facesAtHeight(*r, smallPart, 1.0), 1);
        // Every real edge at the top of the large box is held by a physics edge of its own.
        const Geom& real = geomvirtual_cast(*r).geomRealConstRef().geomReal();
        std::set<int> held;
        for (const auto& s : heldSets(*r, 1)) held.insert(s.begin(), s.end());
        for (int e : edgesAtHeight(real, 1.0)) EXPECT_TRUE(held.count(e)) << "edge " << e;
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

// Per physics entity of dimension d holding a real entity of part `part`: its number of real
// entities.
std::multiset<int> sizesInPart(const Geom& g, int d, int part) {
    const std::vector<int> parts = partsOf(g, d);
    std::multiset<int> out;
    for (const std::set<int>& held : heldSets(g, d))
        if (!held.empty() && parts[static_cast<std::size_t>(*held.begin())] == part)
            out.insert(static_cast<int>(held.size()));
    return out;
}

TEST_F(VirtualImprint, CompositePartnerGivesACompositeCopy) {
    // The unit box on the large box's top (moved to [1, 2]^2 x [0, 1], the large box below z = 0)
    // whose bottom front edge is three collinear real edges, the two inner vertices ignored.
    auto real = virtualtest::unitBox();
    std::vector<int> vertices, edges;
    real->partitionEdgeFromParam(virtualtest::edgeBetween(real->table(), 0, 1), {1.0 / 3, 2.0 / 3}, true, vertices,
                                 edges);
    ASSERT_EQ(vertices.size(), 2u);
    auto small = virtualtest::virtualOver(real);
    csgtest::virtualizeWith(*small, [&](qnbase::Prop& p) { p.init("ignovtx", VecInt(vertices.begin(), vertices.end())); });
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::virtualBlock(DVec3(0, 0, -1), DVec3(3, 3, 1)),
                                              csgtest::shifted(small, DVec3(1, 1, 0))};
    const auto before = statesOf(inputs);
    in.initInt("createpairs", 2);
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    // One composite of three in each part, the other edges plain.
    EXPECT_EQ(sizesInPart(*r, 1, 0).count(3), 1u);
    EXPECT_EQ(sizesInPart(*r, 1, 1).count(3), 1u);
    EXPECT_EQ(countsOf(*r), (std::vector<int>{20, 28, 13, 2}));
    expectPairedEdgesAgree(*r, out);
    EXPECT_TRUE(statesOf(inputs) == before);
}

TEST_F(VirtualImprint, IgnoredCopyStaysIgnoredWhereItSeparatesNothing) {
    // The split-top box's ignored splitting edge imprints on the bottom of a block standing on
    // it: the copy is ignored, and both faces it lies on keep one physics face each.
    for (const bool upperFirst : {false, true}) {
        SCOPED_TRACE(upperFirst ? "block first" : "split-top box first");
        std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::virtualBlock(DVec3(0, 0, 1))};
        if (upperFirst) std::swap(inputs[0], inputs[1]);
        qnbase::Prop options, outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        EXPECT_EQ(countsOf(*r), (std::vector<int>{16, 24, 12, 2}));
        std::multiset<int> faces;
        for (int part = 0; part < 2; ++part) {
            const std::multiset<int> s = sizesInPart(*r, 2, part);
            faces.insert(s.begin(), s.end());
        }
        EXPECT_EQ(faces.count(2), 2u);
        EXPECT_EQ(faces.size(), 12u);
    }
}

TEST_F(VirtualImprint, PartnersThatCannotBeCopiedAreRefused) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Geom>()> large, small;
        const char* key;
        const char* detail;
    };
    const std::vector<Case> cases{
        {"mesh-control partner", largeBox,
         [] {
             return smallBox([](qnbase::Prop& p, const VecInt& bottom) {
                 p.init("ignoedg", VecInt{bottom[0]});
                 p.initInt("keepformesh", 1);
             });
         },
         "Unsupported_operation_on_virtual_geometry", "Imprint with mesh control entity."},
        // The unit box whose top front edge ends in a collapsed short piece, under the middle
        // of the large box's bottom: its merged corner vertex touches the large box.
        {"merged corner vertex", [] { return csgtest::virtualBlock(DVec3(0, 0, 1), DVec3(3, 3, 1)); },
         [] { return csgtest::collapsedEdgeBox(DVec3(1, 1, 0)); },
         "Unsupported_operation_on_virtual_geometry", "Imprint with entity containing collapsed or merged entities."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<Geom>> inputs{c.large(), c.small()};
        const auto before = statesOf(inputs);
        qnbase::Prop options, outputs;
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), c.key);
        EXPECT_EQ(file, "virtualtopo_csg");
        EXPECT_EQ(detail, c.detail);
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

// --- Scripted imprints ---

class VirtualImprintScripted : public VirtualImprint {
protected:
    kerneltest::ScriptedKernelScope kernel;

    void script(const csgtest::KernelGrouping& k, const qnbase::Prop& outputs) {
        kerneltest::KernelAnswer a;
        a.result = k.result;
        a.history = k.history;
        a.outputs = outputs;
        kernel->csgScript.push_back(std::move(a));
    }
};

// The coordinates of the start (end) of real edge e of g.
DVec3 endOf(const Geom& g, int e, bool start) {
    Array<double, 2> xyz;
    g.getVtxCoord(xyz);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    const int v = ev(start ? 0 : 1, e);
    return DVec3(xyz(0, v), xyz(1, v), xyz(2, v));
}

bool near(const DVec3& a, const DVec3& b) { return (a - b).norm() < 1e-9; }

// The physics entity of dimension d of g that holds real entity r.
qngeom::VirtualEntPtr holderOf(const Geom& g, int d, int r) {
    qngeom::RealEntList reals;
    for (const auto& e : geomvirtual_cast(g).virtualTopoConstRef().ent[static_cast<std::size_t>(d)]) {
        e->getAllRealEnt(false, reals);
        for (const auto& [x, dir] : reals)
            if (x == r) return e;
    }
    return nullptr;
}

// Every imprinted edge copy of the large part (paired in the kernel's real list `pairs` with an
// edge of the small part) is a plain entity where it runs as its partner and a one-member
// composite running backwards where it runs against it; answers how many run against.
int expectCopiesFollowTheirPartners(const Geom& r, const Vec2Int& pairs) {
    const Geom& real = geomvirtual_cast(r).geomRealConstRef().geomReal();
    const std::vector<int> parts = partsOf(r, 1);
    int against = 0;
    for (std::size_t j = 0; j < pairs[1].size(); ++j) {
        int copy = pairs[1][j], partner = pairs[3][j];
        if (parts[static_cast<std::size_t>(copy)] != 0) std::swap(copy, partner);
        SCOPED_TRACE("copy " + std::to_string(copy) + ", partner " + std::to_string(partner));
        const bool same = near(endOf(real, copy, true), endOf(real, partner, true));
        EXPECT_TRUE(same || near(endOf(real, copy, true), endOf(real, partner, false)));
        const qngeom::VirtualEntPtr e = holderOf(r, 1, copy);
        EXPECT_TRUE(e);
        if (!e) continue;
        qngeom::RealEntList reals;
        e->getRealEnt(false, reals);
        EXPECT_EQ(reals.size(), 1u);
        if (reals.size() != 1) continue;
        EXPECT_EQ(reals[0].second, same ? qngeom::Forward : qngeom::Reverse);
        EXPECT_EQ(dynamic_cast<const qngeom::CompositeEnt*>(e.get()) != nullptr, !same);
        against += !same;
    }
    return against;
}

TEST_F(VirtualImprintScripted, CopiesRunningAgainstTheirPartnersAreReversedComposites) {
    std::vector<std::shared_ptr<Geom>> inputs{largeBox(), smallBox()};
    csgtest::KernelGrouping k(inputs, info);
    // The same grouping with one imprinted edge of the large top turned round.
    csgtest::KernelGrouping turned(inputs, info);
    const Vec2Int pairs = k.outputs.getVector2Int("pairs1");
    const std::vector<int> edgeParts = [&] {
        std::vector<int> out;
        for (const auto& pr : geomassembly_cast(*turned.result).getAss2PartIx()[1]) out.push_back(pr.first);
        return out;
    }();
    int imprinted = -1;
    for (int e : pairs[1])
        if (edgeParts[static_cast<std::size_t>(e)] == 0) imprinted = e;
    for (int e : pairs[3])
        if (imprinted == -1 && edgeParts[static_cast<std::size_t>(e)] == 0) imprinted = e;
    ASSERT_NE(imprinted, -1);
    dynamic_cast<Geom3Assembly&>(*turned.result).swapEdgOrient(imprinted);

    int againstBefore = -1;
    for (const auto* g : {&k, &turned}) {
        SCOPED_TRACE(g == &k ? "as the kernel made it" : "one copy turned");
        const auto before = statesOf(inputs);
        script(*g, g->outputs);
        qnbase::Prop options, outputs;
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        EXPECT_EQ(countsOf(*r), (std::vector<int>{20, 28, 13, 2}));
        const int against = expectCopiesFollowTheirPartners(*r, pairs);
        if (g == &k)
            againstBefore = against;
        else
            EXPECT_EQ(std::abs(against - againstBefore), 1);
        EXPECT_TRUE(statesOf(inputs) == before);
    }
}

TEST_F(VirtualImprintScripted, AnImprintedEdgeWithoutPairIsRefusedLeavingTheInputs) {
    std::vector<std::shared_ptr<Geom>> inputs{largeBox(), smallBox()};
    csgtest::KernelGrouping k(inputs, info);
    // The kernel's edge pairs without the first.
    Vec2Int pairs = k.outputs.getVector2Int("pairs1");
    ASSERT_GE(pairs[0].size(), 3u);
    pairs[1].erase(pairs[1].begin());
    pairs[3].erase(pairs[3].begin());
    pairs[0].pop_back();
    pairs[2].pop_back();
    qnbase::Prop changed(k.outputs);
    changed.setVector2Int("pairs1", pairs);
    script(k, changed);
    const auto before = statesOf(inputs);
    qnbase::Prop options, outputs;
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "No pair information for real imprinted entity.");
    EXPECT_TRUE(statesOf(inputs) == before);
}

TEST_F(VirtualImprintScripted, CompositePartnerWithoutAMiddleCounterpartGivesOneCopyPerRun) {
    // The small box's bottom front edge is three real edges with its inner vertices ignored;
    // the kernel pairs the middle imprinted edge of the large top with the small box's bottom
    // back edge instead of the middle partner, which so has no counterpart.
    auto real = virtualtest::unitBox();
    std::vector<int> vertices, edges;
    real->partitionEdgeFromParam(virtualtest::edgeBetween(real->table(), 0, 1), {1.0 / 3, 2.0 / 3}, true, vertices,
                                 edges);
    auto small = virtualtest::virtualOver(real);
    csgtest::virtualizeWith(*small, [&](qnbase::Prop& p) { p.init("ignovtx", VecInt(vertices.begin(), vertices.end())); });
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::virtualBlock(DVec3(0, 0, -1), DVec3(3, 3, 1)),
                                              csgtest::shifted(small, DVec3(1, 1, 0))};
    csgtest::KernelGrouping k(inputs, info);
    const Geom& assembly = *k.result;
    const auto& edgeParts = geomassembly_cast(assembly).getAss2PartIx()[1];
    const auto edgeAt = [&](int part, const DVec3& mid) {
        for (int e = 0; e < assembly.getNumEdg(); ++e)
            if (edgeParts[static_cast<std::size_t>(e)].first == part && near(virtualtest::edgeMidpoint(assembly, e), mid))
                return e;
        return -1;
    };
    const int middleCopy = edgeAt(0, DVec3(1.5, 1, 0)), middlePartner = edgeAt(1, DVec3(1.5, 1, 0));
    const int back = edgeAt(1, DVec3(1.5, 2, 0));
    ASSERT_NE(middleCopy, -1);
    ASSERT_NE(middlePartner, -1);
    ASSERT_NE(back, -1);
    Vec2Int pairs = k.outputs.getVector2Int("pairs1");
    bool repaired = false;
    for (std::size_t j = 0; j < pairs[1].size(); ++j)
        for (const auto& [a, b] : {std::pair{1, 3}, std::pair{3, 1}})
            if (pairs[static_cast<std::size_t>(a)][j] == middlePartner) {
                pairs[static_cast<std::size_t>(a)][j] = back;
                repaired = pairs[static_cast<std::size_t>(b)][j] == middleCopy;
            }
    ASSERT_TRUE(repaired);
    qnbase::Prop changed(k.outputs);
    changed.setVector2Int("pairs1", pairs);
    script(k, changed);
    const auto before = statesOf(inputs);
    qnbase::Prop options, outputs;
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
        << file << ": " << detail;
    // The three imprinted edges of the large top lie in three entities: the runs before and
    // after the missing counterpart, and the copy of the back edge.
    std::set<const qngeom::VirtualEnt*> holders;
    for (const double x : {1.0 + 1.0 / 6, 1.5, 2.0 - 1.0 / 6}) {
        const int e = edgeAt(0, DVec3(x, 1, 0));
        ASSERT_NE(e, -1);
        const qngeom::VirtualEntPtr h = holderOf(*r, 1, e);
        ASSERT_TRUE(h);
        qngeom::RealEntList reals;
        h->getRealEnt(false, reals);
        EXPECT_EQ(reals.size(), 1u);
        holders.insert(h.get());
    }
    EXPECT_EQ(holders.size(), 3u);
    EXPECT_TRUE(statesOf(inputs) == before);
}

TEST_F(VirtualImprintScripted, ClosedEdgesWithoutVertexRunForward) {
    // Two coinciding discs bounded by one closed edge without vertex each; the second part's
    // edge comes from no input and is paired with the first's.
    std::vector<std::shared_ptr<Geom>> inputs{virtualtest::virtualOver(virtualtest::ringDisc3()),
                                              virtualtest::virtualOver(virtualtest::ringDisc3())};
    auto assembly = std::make_shared<Geom3Assembly>();
    assembly->initFromParts(2, true, 1e-10, 1e-10, {virtualtest::ringDisc3(), virtualtest::ringDisc3()});
    ASSERT_EQ(countsOf(*assembly), (std::vector<int>{0, 2, 2, 0}));
    const csgtest::Links first{{}, {{0, 0, 1}}, {{0, 0, 1}}, {}}, second{{}, {}, {{0, 1, 1}}, {}};
    kerneltest::KernelAnswer a;
    a.result = assembly;
    a.history = std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{
        csgtest::linkAssoc(first, {0, 1, 1, 0}, {0, 2, 2, 0}), csgtest::linkAssoc(second, {0, 1, 1, 0}, {0, 2, 2, 0})});
    a.outputs.setVector2Int("pairs0", Vec2Int{{}, {}, {}, {}});
    a.outputs.setVector2Int("pairs1", Vec2Int{{0, 1}, {0}, {0, 1}, {1}});
    a.outputs.setVector2Int("pairs2", Vec2Int{{0, 1}, {0}, {0, 1}, {1}});
    kernel->csgScript.push_back(std::move(a));
    const auto before = statesOf(inputs);
    qnbase::Prop options, outputs;
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, options, outputs, info); }, &file, &detail), "")
        << file << ": " << detail;
    EXPECT_EQ(countsOf(*r), (std::vector<int>{0, 2, 2, 0}));
    const qngeom::VirtualEntPtr copy = holderOf(*r, 1, 1);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(dynamic_cast<const qngeom::RealEnt*>(copy.get()));
    EXPECT_TRUE(statesOf(inputs) == before);
}

} // namespace
