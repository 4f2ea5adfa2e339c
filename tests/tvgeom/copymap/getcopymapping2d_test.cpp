// Tests of the 2-D copy-mapping driver through Geom2::getCopyMapping: option checks, the three
// strategies, progress, the automatic edge direction and the array copy.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "copymap/copymapfixture.h"
#include "geom2.h"

namespace {

using namespace copymaptest;

// Four rectangles in two columns: domains 0 and 2 are 1 wide, domains 1 and 3 are 2 wide, and the
// upper row repeats the lower one shifted by (0, 5). One translation therefore carries the pair
// {0, 1} onto {2, 3}, which the array copy needs. The last argument of addPolygon counts from 1,
// while the copy options below count domains from 0.
Part2Table fourDomains() {
    Part2Table t;
    t.type = 2;
    addPolygon(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
    addPolygon(t, {{3, 0}, {5, 0}, {5, 1}, {3, 1}}, 2);
    addPolygon(t, {{0, 5}, {1, 5}, {1, 6}, {0, 6}}, 3);
    addPolygon(t, {{3, 5}, {5, 5}, {5, 6}, {3, 6}}, 4);
    return t;
}

// The "matrixhom" option holds a shared pointer to an array, so the value is copied onto the heap
// and a temporary can be passed in.
std::shared_ptr<Array<double, 2>> matrix(const Array<double, 2>& h) { return std::make_shared<Array<double, 2>>(h); }

// A mapping that succeeds writes all five keys together. "tgtmapsrc" is compared in both
// directions, so a strategy that is not the array copy fails here if it writes that key too.
void expectOutput(const qnbase::Prop& out, bool tgtmapsrc) {
    for (const char* key : {"transfMatr", "translVect", "vtxmap", "edgmap", "matrixhom"}) EXPECT_TRUE(out.got(key)) << key;
    EXPECT_EQ(out.got("tgtmapsrc"), tgtmapsrc);
}

// Each case starts from the same request, edge 0 onto edge 1, and the edit breaks it in one
// respect. The last two cases also switch to domains, because their edge and vertex pairs are read
// when a domain is placed.
TEST(GetCopyMapping2d, RequestFailures) {
    auto sq = part(table2test::square());
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> edit;
        const char* key;
        const char* detail;
    };
    // Every index list is checked for being empty, out of range and repeated entries. The square
    // has four edges, so 4 is the first index past the end and tests the boundary itself.
    const std::vector<Case> cases = {
        {"empty source", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{}); }, "You_must_specify_the_source", ""},
        {"empty source with a matrix",
         [](qnbase::Prop& in) {
             in.set("source", qnbase::VecInt{});
             // The identity matrix is a valid transformation, yet the empty source is still
             // reported: giving a matrix does not excuse the request from naming its entities.
             in.set("matrixhom", matrix(similarity(0, 1, false, 0, 0)));
         },
         "You_must_specify_the_source", ""},
        {"source index = count", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{4}); }, "Failed_to_copy_mesh",
         "Invalid source entity."},
        {"negative source", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{-1}); }, "Failed_to_copy_mesh",
         "Invalid source entity."},
        {"repeated source", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{1, 2, 1}); }, "Failed_to_copy_mesh",
         "Invalid source entity."},
        {"empty target", [](qnbase::Prop& in) { in.set("target", qnbase::VecInt{}); }, "You_must_specify_the_destination",
         ""},
        {"repeated target", [](qnbase::Prop& in) { in.set("target", qnbase::VecInt{0, 0}); }, "Failed_to_copy_mesh",
         "Invalid target entity."},
        {"copy dimension 0", [](qnbase::Prop& in) { in.set("copydimension", 0); }, "Failed_to_copy_mesh",
         "Invalid copy dimension."},
        {"copy dimension 3", [](qnbase::Prop& in) { in.set("copydimension", 3); }, "Failed_to_copy_mesh",
         "Invalid copy dimension."},
        {"matrix 2 x 2", [](qnbase::Prop& in) { in.set("matrixhom", matrix(Array<double, 2>(2, 2))); }, "Failed_to_copy_mesh",
         "Invalid transformation matrix."},
        {"matrix 3 x 4", [](qnbase::Prop& in) { in.set("matrixhom", matrix(Array<double, 2>(3, 4))); }, "Failed_to_copy_mesh",
         "Invalid transformation matrix."},
        {"two source edges of a pair",
         [](qnbase::Prop& in) {
             // The copy dimension moves to 2 and both lists to domain 0, so the request itself is
             // valid and the two-to-one edge pair is the only thing left to refuse.
             in.set("copydimension", 2);
             in.set("source", qnbase::VecInt{0});
             in.set("target", qnbase::VecInt{0});
             in.set("sourceedg", qnbase::VecInt{0, 1});
             in.set("targetedg", qnbase::VecInt{0});
         },
         "Failed_to_determine_entity_mapping", "Only one to one edge map is supported"},
        {"point map of unequal length",
         [](qnbase::Prop& in) {
             in.set("copydimension", 2);
             in.set("source", qnbase::VecInt{0});
             in.set("target", qnbase::VecInt{0});
             in.set("sourcevtx", qnbase::VecInt{0, 1});
             in.set("destinationvtx", qnbase::VecInt{0});
         },
         "Failed_to_determine_entity_mapping", "Incorrect point map."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options are built anew for every case, so an edit cannot leak into the next one.
        qnbase::Prop in = copyOptions({0}, {1}, 1), out;
        c.edit(in);
        expectFailure([&] { sq->getCopyMapping(in, out); }, c.key, c.detail);
        // A refused request must leave the output without a matrix, since callers can take the
        // presence of this key as the sign of a result.
        EXPECT_FALSE(out.got("transfMatr"));
    }
}

// Runs each strategy twice, with and without a progress object, and expects the same keys, the
// same progress total and the same matrix.
TEST(GetCopyMapping2d, EdgeChainDomainAndArrayCopyWriteTheirOutputWithProgress) {
    auto src = part(polygonTable(starPoints(11, 9)));
    // The destination is the image of the source under the very matrix that the last case passes
    // in as "matrixhom", so that case has a transformation that really fits.
    auto dst = image(polygonTable(starPoints(11, 9)), similarity(0.9, 2.0, true, 3, 1));
    auto four = part(fourDomains());
    struct Case {
        const char* name;
        std::shared_ptr<Tavrel2Part> from, to;
        qnbase::Prop in;
        bool tgtmapsrc;
    };
    std::vector<Case> cases;
    cases.push_back({"edge chain", src, dst, copyOptions({0, 1}, {0}, 1, "same"), false});
    cases.push_back({"edge chain auto", src, dst, copyOptions({3}, {3}, 1, "auto"), false});
    cases.push_back({"domain", src, dst, copyOptions({0}, {0}, 2), false});
    // The targets are listed as {3, 2} although the shift (0, 5) takes domain 0 to 2 and domain 1
    // to 3. The strategy has to find the pairing itself and report it in "tgtmapsrc".
    cases.push_back({"array copy", four, four, copyOptions({0, 1}, {3, 2}, 2), true});
    // This changes the case pushed just before, so it must stay directly behind that push_back;
    // the same holds for the matrix below.
    cases.back().in.set("copymethod", std::string("arraycopy"));
    cases.push_back({"matrix", src, dst, copyOptions({0}, {0}, 2), false});
    cases.back().in.set("matrixhom", matrix(similarity(0.9, 2.0, true, 3, 1)));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto progress = std::make_shared<SumProgress>();
        // The driver takes the pointer to the base class, while the pointer to SumProgress is kept
        // to read the sum afterwards. Both own the same object.
        std::shared_ptr<qnutil::SimpleProgress> p = progress;
        qnbase::Prop out;
        c.to->getCopyMapping(*c.from, c.in, out, p);
        expectOutput(out, c.tgtmapsrc);
        // All strategies have to report the same total of 0.85, so a new branch that skips or
        // repeats a progress step shows up here.
        EXPECT_NEAR(progress->value, 0.85, 1e-12);
        // An empty progress pointer is allowed and must not change the result; the matrices of the
        // two runs are compared exactly.
        std::shared_ptr<qnutil::SimpleProgress> none;
        qnbase::Prop again;
        c.to->getCopyMapping(*c.from, c.in, again, none);
        EXPECT_EQ(again.getVector2Double("transfMatr"), out.getVector2Double("transfMatr"));
    }
    // The driver may not alter the caller's options: after two runs "copymethod" still reads as it
    // was set. Index 3 is the array copy case, so inserting a case before it means changing this
    // index.
    EXPECT_EQ(cases[3].in.getString("copymethod"), "arraycopy");
}

// With both a matrix and "arraycopy" in the request, the matrix decides. The missing "tgtmapsrc"
// is the proof, since the array copy would have written it.
TEST(GetCopyMapping2d, TheUserMatrixWinsAndItsDomainBoundaryLeavesSharedEdgesOut) {
    auto two = part(table2test::twoSquares());
    // The rectangle spans 2 by 1 and covers both unit squares, so the identity carries the union
    // of the two source domains onto this one domain.
    auto rect = part(table2test::square({0, 0}, {2, 1}));
    qnbase::Prop in = copyOptions({0, 1}, {0}, 2), out;
    in.set("copymethod", std::string("arraycopy"));
    in.set("matrixhom", matrix(similarity(0, 1, false, 0, 0)));
    std::shared_ptr<qnutil::SimpleProgress> none;
    rect->getCopyMapping(*two, in, out, none);
    expectOutput(out, false);
    const qnbase::Vec2Int em = out.getVector2Int("edgmap");
    // The bottom of the rectangle carries the squares' bottom edges; edge 3 between the squares
    // is on no destination edge.
    EXPECT_EQ(em[0], (qnbase::VecInt{0, 1, 1, 1}));
    // A chain is a flat list of pairs, source edge then direction 1 or -1. The step of 2 visits
    // the edge indices only; {0, 1, 1, 1} reads as edge 0 forward, then edge 1 forward.
    for (const auto& chain : em)
        for (std::size_t k = 0; k < chain.size(); k += 2) EXPECT_NE(chain[k], 3);
}

// Pins the limit of the automatic direction from both sides: at -1e-10 the first orientation is
// kept, at -2e-10 the reversed one replaces it.
TEST(GetCopyMapping2d, AutomaticDirectionKeepsTheFirstResultUpToMinusOneETen) {
    // Source edge (0, 0) -> (1, 0); destination edge (0, 0) -> (dx, 1): the first orientation's
    // T[0][0] is exactly dx.
    auto src = part(polygonTable({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    for (double dx : {-1e-10, -2e-10}) {
        SCOPED_TRACE(dx);
        Part2Table t;
        // The destination is a single free edge without domains. Its vertices are filled in before
        // segment() gets the table and refers to them by index.
        t.type = 1;
        t.vertices = {{{0, 0}}, {{dx, 1}}};
        t.edges = {table2test::segment(t, 0, 1, 0, 0)};
        auto dst = part(t);
        qnbase::Prop in = copyOptions({0}, {0}, 1, "auto"), out;
        std::shared_ptr<qnutil::SimpleProgress> none;
        dst->getCopyMapping(*src, in, out, none);
        const qnbase::Vec2Double m = out.getVector2Double("transfMatr");
        const qnbase::VecInt vm = out.getVectorInt("vtxmap");
        // The exact comparison is sound because dx comes from the same literal. With -2e-10 the
        // reversed edge points along (2e-10, -1), so its T[0][0] is positive.
        if (dx == -1e-10) {
            EXPECT_EQ(m[0][0], -1e-10);  // first result: start onto start
            EXPECT_EQ(vm, (qnbase::VecInt{0, 1}));
        } else {
            EXPECT_EQ(vm, (qnbase::VecInt{1, 0}));  // second result: start onto end
        }
    }
}

// The source line is cut at 1 and 2.5, with edge 1 first, then edge 0, then edge 2 along the line.
// The driver must sort the chain itself, as neither the table nor the request lists the edges in
// that order.
TEST(GetCopyMapping2d, EdgeChainsRecoverRotationsScalesAndTranslations) {
    // Three source edges from (0, 0) to (3, 0), listed out of order; one destination edge, the
    // image of that segment.
    Part2Table line;
    line.type = 1;
    line.vertices = {{{0, 0}}, {{1, 0}}, {{2.5, 0}}, {{3, 0}}};
    line.edges = {table2test::segment(line, 1, 2, 0, 0), table2test::segment(line, 0, 1, 0, 0),
                  table2test::segment(line, 2, 3, 0, 0)};
    auto src = part(line);
    // The fixed seed makes each run draw the same sequence. The expected values are computed from
    // the drawn matrix, not from stored numbers.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> angle(-3, 3), scale(0.5, 3), shift(-20, 20);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const double s = scale(rng);
        const Array<double, 2> h = similarity(angle(rng), s, false, shift(rng), shift(rng));
        Part2Table seg;
        seg.type = 1;
        seg.vertices = {{{0, 0}}, {{3, 0}}};
        seg.edges = {table2test::segment(seg, 0, 1, 0, 0)};
        auto dst = image(seg, h);
        // Odd rounds ask for "same" and must return the drawn matrix for every angle. Even rounds
        // use "auto", where an angle with a negative cosine leads to the reversed map.
        qnbase::Prop in = copyOptions({2, 0, 1}, {0}, 1, k % 2 ? "same" : "auto"), out;
        std::shared_ptr<qnutil::SimpleProgress> none;
        dst->getCopyMapping(*src, in, out, none);
        // "auto" keeps the forward result when its T[0][0] is not below -1e-10; on a straight
        // edge the reversed one maps as well, so it stays otherwise.
        if (k % 2 || h(0, 0) >= -1e-10) {
            // The tolerance grows with the scale because the matrix entries do.
            EXPECT_LT(maxDiff(h, out.getVector2Double("transfMatr"), out.getVectorDouble("translVect")), 1e-9 * s);
            EXPECT_EQ(out.getVectorInt("vtxmap"), (qnbase::VecInt{0, 3}));
            // The chain follows the destination edge from its start: source edges 1, 0, 2, each
            // run forward. The vertex map {0, 3} names the source vertex behind each destination
            // vertex.
            EXPECT_EQ(out.getVector2Int("edgmap")[0], (qnbase::VecInt{1, 1, 0, 1, 2, 1}));
        } else {
            // Reversing a straight edge adds half a turn to the rotation and keeps the scale. The
            // shift is left at zero because only the first matrix column is compared below, and
            // that does not depend on it.
            const Array<double, 2> r = similarity(std::atan2(h(1, 0), h(0, 0)) + std::numbers::pi, s, false, 0, 0);
            const auto m = out.getVector2Double("transfMatr");
            EXPECT_LT(std::fabs(m[0][0] - r(0, 0)) + std::fabs(m[1][0] - r(1, 0)), 1e-9 * s);
            EXPECT_EQ(out.getVectorInt("vtxmap"), (qnbase::VecInt{3, 0}));
            // The same chain seen from the other end: the order of the edges is reversed and every
            // direction changes sign.
            EXPECT_EQ(out.getVector2Int("edgmap")[0], (qnbase::VecInt{2, -1, 0, -1, 1, -1}));
        }
    }
}

// The eight placements are four turns, each with and without a reflection. Every case pins one of
// them and checks the edge it fixes.
TEST(GetCopyMapping2d, UserEdgeAndVertexPairsFixTheDomainPlacement) {
    // A square onto its copy turned by 0.3: of the eight placements the user's pair leaves one.
    const Part2Table t = table2test::square();
    auto src = part(t);
    auto dst = image(t, similarity(0.3, 2.0, false, 1, 1));
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> edit;
        // The destination edge whose entry in "edgmap" is checked, followed by the expected entry
        // as source edge and direction.
        int dstEdge;
        qnbase::VecInt chain;
    };
    const std::vector<Case> cases = {
        {"edge pair, same",
         [](qnbase::Prop& in) {
             in.set("sourceedg", qnbase::VecInt{1});
             in.set("targetedg", qnbase::VecInt{3});
             in.set("direction", std::string("same"));
         },
         3, {1, 1}},
        {"edge pair, opposite",
         [](qnbase::Prop& in) {
             // The same pair of edges as in the case before, with only the direction changed, so
             // the expected sign turns from 1 to -1 while the source edge stays 1.
             in.set("sourceedg", qnbase::VecInt{1});
             in.set("targetedg", qnbase::VecInt{3});
             in.set("direction", std::string("opposite"));
         },
         3, {1, -1}},
        {"edge pair, auto",
         [](qnbase::Prop& in) {
             in.set("sourceedg", qnbase::VecInt{2});
             in.set("targetedg", qnbase::VecInt{0});
         },
         0, {2, 1}},
        {"vertex pairs",
         [](qnbase::Prop& in) {
             // Source vertices 3 and 2 go to destination vertices 1 and 2. Two pairs fix both
             // which edge lands on destination edge 1 and its sense: source edge 2, run backwards.
             in.set("sourcevtx", qnbase::VecInt{3, 2});
             in.set("destinationvtx", qnbase::VecInt{1, 2});
         },
         1, {2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop in = copyOptions({0}, {0}, 2), out;
        c.edit(in);
        std::shared_ptr<qnutil::SimpleProgress> none;
        dst->getCopyMapping(*src, in, out, none);
        EXPECT_EQ(out.getVector2Int("edgmap")[static_cast<std::size_t>(c.dstEdge)], c.chain);
        const qnbase::Vec2Double m = out.getVector2Double("transfMatr");
        // The length of the first matrix column is the scale, whichever turn or reflection was
        // chosen, so one check of 2.0 serves all cases.
        EXPECT_NEAR(std::hypot(m[0][0], m[1][0]), 2.0, 1e-9);
    }
}

// A closed edge starts and ends in the same vertex, so its two ends give neither a direction nor a
// length from which to build a transformation.
TEST(GetCopyMapping2d, EdgeStrategyWithoutTransformationFails) {
    Part2Table circle;
    circle.type = 2;
    circle.numDomains = 1;
    circle.vertices = {{{1, 0}}};
    Part2Table::Edge c;
    // Both ends are vertex 0 at (1, 0), and the parameter range below is one full turn.
    c.start = c.end = 0;
    c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    c.up = 1;
    circle.edges.push_back(c);
    auto round = part(circle);
    // "auto" has a second orientation to try, but on a closed edge this does not help, and the
    // failure must be the same as for a fixed direction.
    for (const char* direction : {"same", "auto"}) {
        SCOPED_TRACE(direction);
        qnbase::Prop in = copyOptions({0}, {0}, 1, direction), out;
        expectFailure([&] { round->getCopyMapping(in, out); }, "Failed_to_deduce_transformation");
        EXPECT_FALSE(out.got("transfMatr"));
    }
}

// Without a user pair all eight placements of the square fit. Collecting returns every one, while
// the output keeps the first.
TEST(GetCopyMapping2d, CollectedCandidatesOfASquare) {
    const Part2Table t = table2test::square();
    auto src = part(t);
    auto dst = image(t, similarity(1.2, 1.0, false, 5, 5));
    qnbase::Prop in = copyOptions({0}, {0}, 2), out;
    std::shared_ptr<qnutil::SimpleProgress> none;
    TnVnCopyData data;
    dst->getCopyMapping(*src, in, out, none, data, true);
    EXPECT_EQ(data.vtxMaps.size(), 8u);
    EXPECT_EQ(out.getVectorInt("vtxmap"), data.vtxMaps[0]);
    // The same geometry as source and destination, kept apart by "isSeparateSrcTgtMesh".
    qnbase::Prop self = copyOptions({0}, {0}, 2), selfOut;
    // Here source and destination are the same domain of the same part, and the flag asks for them
    // to be treated as two meshes. The count must match that of two separate parts.
    self.set("isSeparateSrcTgtMesh", 1);
    TnVnCopyData selfData;
    src->getCopyMapping(self, selfOut, none, selfData, true);
    EXPECT_EQ(selfData.vtxMaps.size(), 8u);
}

// Even threads copy domain 0 onto domain 2, odd ones run the array copy. Nothing is asked of the
// shared part before the threads start, so their first requests meet on a part in its initial
// state.
TEST(GetCopyMapping2dRace, EightThreadsOnOneSharedPart) {
    auto shared = part(fourDomains());
    auto probe = [&](int k, qnbase::Prop& out) {
        qnbase::Prop in = k % 2 ? copyOptions({0, 1}, {3, 2}, 2) : copyOptions({0}, {2}, 2);
        if (k % 2) in.set("copymethod", std::string("arraycopy"));
        shared->getCopyMapping(in, out);
    };
    // The reference results come from a part of their own, queried by one thread. Using the shared
    // part here would warm it up and take away the point of the test.
    qnbase::Prop expected[2];
    {
        auto fresh = part(fourDomains());
        for (int k = 0; k < 2; ++k) {
            qnbase::Prop in = k % 2 ? copyOptions({0, 1}, {3, 2}, 2) : copyOptions({0}, {2}, 2);
            if (k % 2) in.set("copymethod", std::string("arraycopy"));
            fresh->getCopyMapping(in, expected[k]);
        }
    }
    // The vector has its full size before the threads start, so each thread writes to its own
    // element and nothing is reallocated.
    std::vector<qnbase::Prop> outs(8);
    std::vector<std::thread> threads;
    // The loop counter is captured by value because it moves on while the thread runs; everything
    // else is shared by reference and outlives the join.
    for (int k = 0; k < 8; ++k) threads.emplace_back([&, k] { probe(k, outs[static_cast<std::size_t>(k)]); });
    for (auto& t : threads) t.join();
    for (int k = 0; k < 8; ++k) {
        // Exact equality is intended: the result may not depend on which thread came first.
        EXPECT_EQ(outs[k].getVector2Double("transfMatr"), expected[k % 2].getVector2Double("transfMatr"));
        EXPECT_EQ(outs[k].getVectorInt("vtxmap"), expected[k % 2].getVectorInt("vtxmap"));
        EXPECT_EQ(outs[k].getVector2Int("edgmap"), expected[k % 2].getVector2Int("edgmap"));
    }
}

}  // namespace
