// Tests of the 3-D copy-mapping driver through Geom3::getCopyMapping: the options it checks, the
// fast face path's output, collecting candidates and the user transformation of edges and faces.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "copymap/copymap3fixture.h"
#include "copymap/copymapfixture.h"
#include "copymap/domaintables.h"
#include "geom3.h"

namespace {

using namespace copymap3test;
using copymaptest::expectFailure;

// The four overloads must give the same kind of output: with the part as its own source or passed
// explicitly, and with or without the candidate store.
TEST(GetCopyMapping3d, FastPathWritesItsOutputForEveryForm) {
    auto p = prism(4, 2, 2);
    std::shared_ptr<qnutil::SimpleProgress> progress;
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        qnbase::Prop in = faceCopyOptions({0}, {1}), out;
        // With the collect flag false the store has to stay empty even when it is passed, as in
        // forms 1 and 3.
        TnVnCopyData data;
        if (form == 0) p->getCopyMapping(in, out);
        if (form == 1) p->getCopyMapping(in, out, progress, data, false);
        if (form == 2) p->getCopyMapping(*p, in, out, progress);
        if (form == 3) p->getCopyMapping(*p, in, out, progress, data, false);
        for (const char* key : {"transfMatr", "translVect", "vtxmap", "edgmap", "matrixhom"}) EXPECT_TRUE(out.got(key)) << key;
        // checkResult returns an empty string when the mapping holds, so a failure prints its own
        // description. The third argument is the destination face.
        EXPECT_EQ(checkResult(*p, *p, 1, out, 1e-6), "");
        EXPECT_TRUE(data.vtxMaps.empty());
    }
}

// The order of the collected candidates matters, since the caller's output is the first of them.
TEST(GetCopyMapping3d, CollectingTakesTheFastCandidateFirst) {
    const Part3Table t = prismTable(5);
    auto a = parttest::part(t);
    auto b = image(t, similarity3(DVec3(0, 1, 1), 1.1, 0.5, DVec3(3, 0, 0)));
    qnbase::Prop in = faceCopyOptions({1}, {1}), out;
    // The edge pair constrains the request, and still at least two candidates are expected,
    // because the general deduction adds its own after the fast one.
    in.set("sourceedg", qnbase::VecInt{6});
    in.set("targetedg", qnbase::VecInt{6});
    std::shared_ptr<qnutil::SimpleProgress> progress;
    TnVnCopyData data;
    b->getCopyMapping(*a, in, out, progress, data, true);
    EXPECT_EQ(checkResult(*a, *b, 1, out, 1e-6), "");
    // The fast path's candidate first, then those of the general deduction; out keeps the first.
    ASSERT_GE(data.vtxMaps.size(), 2u);
    // The arrays of the store run in parallel, entry k of each belonging to candidate k. The
    // assertion stops the test before the loop could index past the end of a shorter one.
    ASSERT_EQ(data.transfMatrs.size(), data.vtxMaps.size());
    // Candidate 0 is left out because it is compared with the output further down, and that output
    // has already been checked.
    for (std::size_t k = 1; k < data.vtxMaps.size(); ++k) {
        // Entry k is packed under the keys the driver itself writes, so the same checker serves
        // the stored candidates.
        qnbase::Prop candidate;
        candidate.setVector2Double("transfMatr", data.transfMatrs[k]);
        candidate.setVectorDouble("translVect", data.translVects[k]);
        candidate.setVectorInt("vtxmap", data.vtxMaps[k]);
        candidate.setVector2Int("edgmap", data.edgMaps[k]);
        EXPECT_EQ(checkResult(*a, *b, 1, candidate, 1e-6), "") << k;
    }
    EXPECT_EQ(data.vtxMaps[0], out.getVectorInt("vtxmap"));
    EXPECT_EQ(data.edgMaps[0], out.getVector2Int("edgmap"));
    EXPECT_EQ(data.transfMatrs[0], out.getVector2Double("transfMatr"));
    EXPECT_EQ(data.translVects[0], out.getVectorDouble("translVect"));
    // Copying a face maps no faces, so the face map is filled with -1, one entry for each face of
    // the source part.
    EXPECT_EQ(data.facMaps[0], qnvec::Vector<int>(static_cast<std::size_t>(a->getNumEnt(2)), -1));
}

// Each case changes one option of a valid request, face 0 onto face 1.
TEST(GetCopyMapping3d, RequestChecks) {
    // A three-sided prism has five faces, three sides and two ends, so index 5 below is the first
    // one out of range.
    auto p = prism(3);
    struct Case {
        const char* name;
        // Applied to a fresh set of options. It can also remove a key, as the first case does to
        // show that the copy dimension has no default.
        std::function<void(qnbase::Prop&)> set;
        const char* key;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"no copy dimension", [](qnbase::Prop& in) { in.remove("copydimension"); }, "Failed_to_copy_mesh",
         "Copy dimension parameter is not provided."},
        {"copy dimension 4", [](qnbase::Prop& in) { in.set("copydimension", 4); }, "Failed_to_copy_mesh",
         "Invalid copy dimension."},
        {"empty source", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{}); }, "You_must_specify_the_source",
         nullptr},
        {"source out of range", [](qnbase::Prop& in) { in.set("source", qnbase::VecInt{5}); }, "Failed_to_copy_mesh",
         "Invalid source entity."},
        {"repeated target", [](qnbase::Prop& in) { in.set("target", qnbase::VecInt{1, 1}); }, "Failed_to_copy_mesh",
         "Invalid target entity."},
        {"matrix of the wrong shape",
         [](qnbase::Prop& in) { in.set("matrixhom", std::make_shared<Array<double, 2>>(3, 3)); },
         "Failed_to_copy_mesh", "Invalid transformation matrix."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop in = faceCopyOptions({0}, {1}), out;
        c.set(in);
        expectFailure([&] { p->getCopyMapping(in, out); }, c.key, c.detail ? c.detail : "");
    }
    // Edges without "arraycopy": nothing to do, nothing written.
    qnbase::Prop in = faceCopyOptions({0}, {1}), out;
    // Only the missing key tells that nothing was mapped: the call returns without an error, so a
    // caller copying edges has to test for the matrix.
    in.set("copydimension", 1);
    p->getCopyMapping(in, out);
    EXPECT_FALSE(out.got("transfMatr"));
}

// The destination is the image of the source under h, so h as the user's matrix fits every face
// and edge with its own index.
TEST(GetCopyMapping3d, UserTransformationOfFacesAndEdges) {
    const Part3Table t = prismTable(4, 1, 2);
    auto a = parttest::part(t);
    const Array<double, 2> h = similarity3(DVec3(1, 0, 0), 0.4, 1.5, DVec3(0, 2, 0));
    auto b = image(t, h);
    std::shared_ptr<qnutil::SimpleProgress> progress;
    {
        qnbase::Prop in = faceCopyOptions({0}, {0}), out;
        in.set("matrixhom", std::make_shared<Array<double, 2>>(h));
        // The call is made on the destination part and takes the source as its first argument.
        b->getCopyMapping(*a, in, out, progress);
        EXPECT_EQ(checkResult(*a, *b, 0, out, 1e-6), "");
        EXPECT_FALSE(out.got("facmap"));
    }
    {
        // An edge onto its image, through the array copy.
        qnbase::Prop in = faceCopyOptions({3}, {3}), out;
        // Dimension 1 alone does nothing in this driver, as the request checks show; together with
        // "arraycopy" the matrix is applied to edges as well.
        in.set("copydimension", 1);
        in.set("copymethod", std::string("arraycopy"));
        in.set("matrixhom", std::make_shared<Array<double, 2>>(h));
        b->getCopyMapping(*a, in, out, progress);
        // The edge map is indexed by destination edge. Its entry 3 holds source edge 3 with
        // direction 1, since the image keeps the numbering and the sense of every edge.
        EXPECT_EQ(out.getVector2Int("edgmap")[3], (qnvec::Vector<int>{3, 1}));
    }
    {
        // A matrix that does not carry the source onto the destination.
        qnbase::Prop in = faceCopyOptions({0}, {0}), out;
        // With angle 0, scale 1 and no shift this is the identity, while the destination was
        // turned by 0.4, scaled by 1.5 and moved. The matrix is well formed and fails only on the
        // geometry.
        in.set("matrixhom", std::make_shared<Array<double, 2>>(similarity3(DVec3(1, 0, 0), 0.0, 1.0, DVec3(0, 0, 0))));
        expectFailure([&] { b->getCopyMapping(*a, in, out, progress); },
                      "Transformation_does_not_map_source_onto_destination");
    }
}

// Reaches the general deduction in two ways: by a request the fast path cannot answer, and by
// "arraycopy", which goes past it.
TEST(GetCopyMapping3d, GeneralStrategyAfterTheFastPath) {
    std::shared_ptr<qnutil::SimpleProgress> progress;
    {
        // A face far away in another geometry: the fast path finds no relation, silently, and the
        // general deduction maps it.
        const Part3Table t = prismTable(3);
        auto a = parttest::part(t);
        auto b = image(t, similarity3(DVec3(0, 0, 1), 0.3, 1.0, DVec3(5, 0, 0)));
        // Face 1 of one prism goes onto face 0 of the other, which is turned and 5 away, so the
        // two faces share nothing that would relate them.
        qnbase::Prop in = faceCopyOptions({1}, {0}), out;
        b->getCopyMapping(*a, in, out, progress);
        EXPECT_EQ(checkResult(*a, *b, 0, out, 1e-6), "");
        EXPECT_FALSE(out.got("facmap"));
    }
    auto p = prism(4);
    // Vertex pairs: two are accepted, three refused; edge pairs one to one only. The array copy
    // takes the general strategy even where the fast path would succeed.
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> set;
        // A null key marks a case that must succeed; for the others key and detail are the
        // expected error.
        const char* key;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"two vertex pairs",
         [](qnbase::Prop& in) {
             in.set("sourcevtx", qnbase::VecInt{0, 1});
             in.set("destinationvtx", qnbase::VecInt{4, 5});
         },
         nullptr, nullptr},
        {"three vertex pairs",
         [](qnbase::Prop& in) {
             in.set("sourcevtx", qnbase::VecInt{0, 1, 2});
             in.set("destinationvtx", qnbase::VecInt{4, 5, 6});
         },
         "Failed_to_determine_entity_mapping", "Unsupported number of points in point map."},
        {"vertex lists of different length",
         [](qnbase::Prop& in) {
             in.set("sourcevtx", qnbase::VecInt{0, 1});
             in.set("destinationvtx", qnbase::VecInt{4});
         },
         "Failed_to_determine_entity_mapping", "Incorrect point map."},
        {"two source edges", [](qnbase::Prop& in) { in.set("sourceedg", qnbase::VecInt{0, 1}); },
         "Failed_to_determine_entity_mapping", "Only one to one edge map is supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop in = faceCopyOptions({0}, {1}), out;
        // Without this the fast path could answer first, and the limits on vertex and edge pairs
        // would not be tested.
        in.set("copymethod", std::string("arraycopy"));
        c.set(in);
        if (!c.key) {
            p->getCopyMapping(in, out);
            EXPECT_EQ(checkResult(*p, *p, 1, out, 1e-6), "");
            const qnbase::VecInt vtx = out.getVectorInt("vtxmap");
            // The vertex map is indexed by destination vertex and holds the source vertex: the
            // pairs 0 to 4 and 1 to 5 are read back as entries 4 and 5.
            EXPECT_EQ(vtx[4], 0);
            EXPECT_EQ(vtx[5], 1);
        } else {
            expectFailure([&] { p->getCopyMapping(in, out); }, c.key, c.detail);
        }
    }
}

// Six boxes in one part: three side by side, three translated copies; box k is domain k with
// faces 6 k to 6 k + 5.
Part3Table sixBoxes() {
    // The boxes are 1, 2 and 3 deep in y, from 1 + x / 3 with x = 0, 3, 6, so no two boxes of a
    // row are congruent. Box k matches box k + 3 through the shift (0, 5, 0). The order of merging
    // fixes the indices that the tests use.
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    for (const DVec3& at : {DVec3(3, 0, 0), DVec3(6, 0, 0), DVec3(0, 5, 0), DVec3(3, 5, 0), DVec3(6, 5, 0)})
        t = parttest::merge(t, qntavrel::makeBlock(at, at + DVec3(1, 1 + at.x / 3, 1)));
    return t;
}

TEST(GetCopyMapping3d, DomainWithoutVerticesThroughInnerPoints) {
    // The shell between two tori onto a copy: the identity alone, the faces found through their
    // inner points; without them no candidate completes its face map.
    auto a = parttest::part(domaintables::torusShell());
    // A part of its own built from the same table, so source and destination coincide in space
    // without being the same geometry.
    auto b = parttest::part(domaintables::torusShell());
    std::shared_ptr<qnutil::SimpleProgress> progress;
    qnbase::Prop in = faceCopyOptions({0}, {0}), out;
    in.set("copydimension", 3);
    // The faces have no vertices to identify them by, so the first request fails. The same options
    // are then completed and used again.
    expectFailure([&] { b->getCopyMapping(*a, in, out, progress); },
                  "Transformation_does_not_map_source_onto_destination", "Source and destination are not compatible.");
    // Flags and points are parallel lists with one entry for each of the two faces; a flag of 1
    // says that the point is given.
    in.set("faceInnerPointsIsSet", qnbase::VecInt{1, 1});
    in.setVector2Double("faceInnerPoints", qnbase::Vec2Double{{4, 0, 0}, {0, 3.5, 0}});
    b->getCopyMapping(*a, in, out, progress);
    EXPECT_EQ(out.getVectorInt("facmap"), (qnbase::VecInt{0, 1}));
    // The matrix is compared exactly, so the identity has to come out without rounding errors.
    EXPECT_EQ(out.getVector2Double("transfMatr"), (qnbase::Vec2Double{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
}

// Face 6 k + 4 is the bottom of box k: the sources belong to boxes 0, 1, 2 and the targets 34, 28,
// 22 to boxes 5, 4, 3.
TEST(GetCopyMapping3d, ArrayCopyOfThreeBoxes) {
    // The bottoms of the three boxes onto the copies' bottoms, listed in reverse.
    auto p = parttest::part(sixBoxes());
    qnbase::Prop in = faceCopyOptions({4, 10, 16}, {34, 28, 22}), out;
    in.set("copymethod", std::string("arraycopy"));
    p->getCopyMapping(in, out);
    // Entry i is the position in the source list that belongs to target i. Target 34 on box 5
    // comes from box 2, which stands at position 2, and so on down to 0.
    EXPECT_EQ(out.getVectorInt("tgtmapsrc"), (qnbase::VecInt{2, 1, 0}));
    const qnbase::VecDouble tv = out.getVectorDouble("translVect");
    EXPECT_NEAR(tv[1], 5.0, 1e-9);
    for (const char* key : {"transfMatr", "vtxmap", "edgmap", "matrixhom"}) EXPECT_TRUE(out.got(key)) << key;
    // The face map belongs to copies of domains; an array copy of faces must not write it.
    EXPECT_FALSE(out.got("facmap"));
}

// Covers the face map for a single domain and for an array copy, and the treatment of the optional
// inner points.
TEST(GetCopyMapping3d, DomainsWriteTheFaceMap) {
    auto p = parttest::part(sixBoxes());
    const int nFaces = p->getNumEnt(2);
    {
        // One box onto its copy; an inner-point flag list one short is padded.
        qnbase::Prop in = faceCopyOptions({1}, {4}), out;
        in.set("copydimension", 3);
        // Each flag is -1, so no inner point is given and the list of points itself can be absent.
        in.set("faceInnerPointsIsSet", qnbase::VecInt(static_cast<std::size_t>(nFaces - 1), -1));
        p->getCopyMapping(in, out);
        const qnbase::VecInt fm = out.getVectorInt("facmap");
        ASSERT_EQ(fm.size(), static_cast<std::size_t>(nFaces));
        // The face map is indexed by source face and holds the destination face, the other way
        // round from the vertex and edge maps. Box 1 has faces 6 to 11 and box 4 has 24 to 29,
        // hence the offset 18: face 8 gives 8 / 6 = 1 and maps to 26. Faces of other boxes stay at
        // -1.
        for (int f = 0; f < nFaces; ++f) EXPECT_EQ(fm[f], f / 6 == 1 ? f + 18 : -1) << f;
        EXPECT_NEAR(out.getVectorDouble("translVect")[1], 5.0, 1e-9);
    }
    {
        // The array copy of the three boxes onto the copies listed in reverse.
        qnbase::Prop in = faceCopyOptions({0, 1, 2}, {5, 4, 3}), out;
        in.set("copydimension", 3);
        in.set("copymethod", std::string("arraycopy"));
        p->getCopyMapping(in, out);
        // As for the faces, target domain 5 belongs to the source at position 2.
        EXPECT_EQ(out.getVectorInt("tgtmapsrc"), (qnbase::VecInt{2, 1, 0}));
        EXPECT_TRUE(out.got("facmap"));
    }
    {
        // A given inner point of two coordinates is refused.
        qnbase::Prop in = faceCopyOptions({1}, {4}), out;
        in.set("copydimension", 3);
        // The flag is for face 0, which lies on box 0 and not on the copied box 1. The malformed
        // point is refused all the same.
        in.set("faceInnerPointsIsSet", qnbase::VecInt{1});
        in.setVector2Double("faceInnerPoints", qnbase::Vec2Double{{0.5, 0.5}});
        expectFailure([&] { p->getCopyMapping(in, out); }, "Internal_mesh_error");
    }
}

// Eight threads on one fresh part: its adjacency and edge polygons are built lazily by the
// first requests.
TEST(GetCopyMapping3dRace, EightThreadsOnOneSharedPart) {
    // Even requests are plain face copies; odd ones add a map of two source edges to one target
    // edge, a form that the general strategy refuses in the test above.
    auto request = [](int k) {
        qnbase::Prop in = faceCopyOptions({0}, {1});
        if (k % 2) {
            in.set("sourceedg", qnbase::VecInt{0, 1});
            in.set("targetedg", qnbase::VecInt{12});
        }
        return in;
    };
    // Three points each, as flat x, y, z triples. The step (1, 0, 0) becomes (0, 1, 0) and (0, 1,
    // 0) becomes (-1, 0, 0), so q is p after a quarter turn about z and the shift (1, 1, 1).
    const std::vector<double> p = {0, 0, 0, 1, 0, 0, 0, 1, 0}, q = {1, 1, 1, 1, 2, 1, 0, 1, 1};
    qnbase::Prop expected[2];
    Array<double, 2> expectedH;
    {
        // The references come from a separate part with the same arguments, so that the shared one
        // reaches the threads without an earlier request.
        auto fresh = prism(4, 2, 2);
        for (int k = 0; k < 2; ++k) {
            qnbase::Prop in = request(k);
            fresh->getCopyMapping(in, expected[k]);
        }
        ASSERT_TRUE(fresh->getTransformation(p, q, expectedH, false));
    }
    auto shared = prism(4, 2, 2);
    std::vector<qnbase::Prop> outs(8);
    std::vector<Array<double, 2>> hs(8);
    // The elements are int because std::vector<bool> packs several flags into one word, and
    // threads writing neighbouring flags would then race.
    std::vector<int> ok(8, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            qnbase::Prop in = request(k);
            // Each thread uses two entry points of the part in turn, so calls of getTransformation
            // can overlap with mapping requests of other threads.
            ok[static_cast<std::size_t>(k)] = shared->getTransformation(p, q, hs[static_cast<std::size_t>(k)], false);
            shared->getCopyMapping(in, outs[static_cast<std::size_t>(k)]);
        });
    for (auto& t : threads) t.join();
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(ok[k]);
        // All sixteen entries of the homogeneous matrix must equal the single-threaded result
        // exactly.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(hs[k](i, j), expectedH(i, j));
        EXPECT_EQ(outs[k].getVector2Double("transfMatr"), expected[k % 2].getVector2Double("transfMatr"));
        EXPECT_EQ(outs[k].getVectorInt("vtxmap"), expected[k % 2].getVectorInt("vtxmap"));
        EXPECT_EQ(outs[k].getVector2Int("edgmap"), expected[k % 2].getVector2Int("edgmap"));
    }
}

// Eight threads with array copies of faces and of domains on one fresh part of six boxes.
TEST(GetCopyMapping3dRace, ArrayCopiesOnOneSharedPart) {
    auto request = [](int k) {
        // Odd requests pair the domains, even ones the bottom faces of the same boxes, so both
        // kinds of array copy work on one part at once.
        qnbase::Prop in = k % 2 ? faceCopyOptions({0, 1, 2}, {5, 4, 3}) : faceCopyOptions({4, 10, 16}, {34, 28, 22});
        if (k % 2) in.set("copydimension", 3);
        in.set("copymethod", std::string("arraycopy"));
        return in;
    };
    qnbase::Prop expected[2];
    {
        auto fresh = parttest::part(sixBoxes());
        for (int k = 0; k < 2; ++k) {
            qnbase::Prop in = request(k);
            fresh->getCopyMapping(in, expected[k]);
        }
    }
    // Built after the references and not queried before the threads start.
    auto shared = parttest::part(sixBoxes());
    std::vector<qnbase::Prop> outs(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            qnbase::Prop in = request(k);
            shared->getCopyMapping(in, outs[static_cast<std::size_t>(k)]);
        });
    for (auto& t : threads) t.join();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const qnbase::Prop& e = expected[k % 2];
        EXPECT_EQ(outs[k].getVector2Double("transfMatr"), e.getVector2Double("transfMatr"));
        EXPECT_EQ(outs[k].getVectorInt("tgtmapsrc"), e.getVectorInt("tgtmapsrc"));
        EXPECT_EQ(outs[k].getVectorInt("vtxmap"), e.getVectorInt("vtxmap"));
        EXPECT_EQ(outs[k].getVector2Int("edgmap"), e.getVector2Int("edgmap"));
        // Only the odd requests copy domains and therefore have a face map to compare.
        if (k % 2) {
            EXPECT_EQ(outs[k].getVectorInt("facmap"), e.getVectorInt("facmap"));
        }
    }
}

// One case for each relation between two faces that the driver has to recognise, all sent through
// the same overload, even where source and destination are one part.
TEST(GetCopyMapping3d, StrategyFixturesMapThroughTheDriver) {
    const Part3Table t4 = prismTable(4), t5 = prismTable(5);
    // The box and its copy are built from one table, so their faces lie in the same place but
    // belong to different parts.
    auto prism5 = parttest::part(t5), box = parttest::part(t4), copy = parttest::part(t4);
    struct Case {
        const char* name;
        std::shared_ptr<Tavrel3Part> source, destination;
        int sourceFace, destinationFace;
        // Vertex pairs in matching order; empty lists mean that the case sets no pairs.
        std::vector<int> sourceVertices, destinationVertices;
    };
    const std::vector<Case> cases = {
        {"top onto bottom through connecting edges", prism5, prism5, 0, 1, {}, {}},
        {"a side face onto its neighbour through the common edge", box, box, 3, 2, {}, {}},
        {"coincident faces of two geometries", box, copy, 0, 0, {}, {}},
        {"vertex pairs turning the square", box, copy, 0, 0, {0, 1}, {1, 2}},
    };
    std::shared_ptr<qnutil::SimpleProgress> progress;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop in = faceCopyOptions({c.sourceFace}, {c.destinationFace}), out;
        // The keys are set only for a case with pairs, so the other requests go out without them
        // instead of with empty lists.
        if (!c.sourceVertices.empty()) {
            in.set("sourcevtx", qnbase::VecInt(c.sourceVertices.begin(), c.sourceVertices.end()));
            in.set("destinationvtx", qnbase::VecInt(c.destinationVertices.begin(), c.destinationVertices.end()));
        }
        c.destination->getCopyMapping(*c.source, in, out, progress);
        // The pairs 0 to 1 and 1 to 2 turn the square by one corner. The checker needs no expected
        // numbers for this, as it tests the returned mapping against the two parts.
        EXPECT_EQ(checkResult(*c.source, *c.destination, c.destinationFace, out, 1e-6), "");
    }
}

}  // namespace
