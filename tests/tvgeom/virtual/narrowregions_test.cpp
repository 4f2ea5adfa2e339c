// Tests of the narrow-region step of virtual 3-D geometries: detection over a face list and the
// step through virtualize.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "detail/geomrenderer.h"
#include "detail/occtmodels.h"
#include "narrowdetector.h"
#include "narrowfaceregion.h"
#include "narrowregionsfixtures.h"
#include "assochistory.h"
#include "box.h"
#include "domadj.h"
#include "freshprocess.h"
#include "geomassoc.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "threadcount.h"
#include "virtualrecords.h"

namespace {

using narrowtest::Failure;
using narrowtest::failureOf;

// What one detector finds on face 0, the reference for the listed calls.
std::string directText(const Geom3Virtual& g, const detailtest::SampledRender& r, double w) {
    qngeom::NarrowFaceRegionsDetector d(g, *r.render, r.points, 0, w, r.arcLengths);
    return detailtest::regionText(d.detect());
}

TEST(NarrowRegionsDetect, ListedFacesGiveTheDetectorsRegionsInFaceOrder) {
    detailtest::initKernel();
    const auto strip = detailtest::stripFace(0.5, 5);
    const auto r = narrowtest::renderWithSheets(*strip.geom, 1.0 / 3);
    const std::string one = directText(*strip.geom, r, 1.0);
    ASSERT_FALSE(one.empty());
    // 19 entries run on the caller, 20 over the team: the same list either way.
    for (std::size_t n : {std::size_t{1}, std::size_t{19}, std::size_t{20}, std::size_t{45}}) {
        SCOPED_TRACE(n);
        const auto found = strip.geom->determineNarrowFaceRegions(std::vector<int>(n, 0), *r.render, r.points, 1.0);
        ASSERT_EQ(found.size(), n);
        for (const auto& list : found) {
            EXPECT_EQ(list->face(), 0);
            EXPECT_EQ(detailtest::regionText(list), one);
        }
    }
    // A face without narrow regions leaves no entry.
    EXPECT_TRUE(strip.geom->determineNarrowFaceRegions(std::vector<int>(25, 0), *r.render, r.points, 0.1).empty());
    EXPECT_TRUE(strip.geom->determineNarrowFaceRegions({}, *r.render, r.points, 1.0).empty());
}

TEST(NarrowRegionsDetect, BadFacesAndRenderDataFailBeforeDetection) {
    detailtest::initKernel();
    const auto strip = detailtest::stripFace(0.5, 5);
    const auto good = narrowtest::renderWithSheets(*strip.geom, 1.0 / 3);
    struct Case {
        std::string name;
        std::vector<int> faces;
        void (*spoil)(detailtest::SampledRender&);
        Failure want;
    };
    const std::vector<Case> cases = {
        {"face below", {0, -1}, [](detailtest::SampledRender&) {}, {"Face_index_not_valid", "geom3virtual", "Face", "0"}},
        {"face past", {1}, [](detailtest::SampledRender&) {}, {"Face_index_not_valid", "geom3virtual", "Face", "2"}},
        {"curve missing", {0}, [](detailtest::SampledRender& r) { r.render->curveVertexNumbers.pop_back(); },
         {"Internal_geometry_error", "geom3virtual", "", ""}},
        {"sheet missing", {0},
         [](detailtest::SampledRender& r) {
             const auto curves = r.render->curveVertexNumbers;
             const auto points = r.render->pointVertexNumbers;
             r.render->allocate(0, 0, static_cast<int>(curves.size()), static_cast<int>(points.size()));
             r.render->curveVertexNumbers = curves;
             r.render->pointVertexNumbers = points;
         },
         {"Internal_geometry_error", "geom3virtual", "", ""}},
        {"point past", {0},
         [](detailtest::SampledRender& r) {
             r.render->curveVertexNumbers[1].push_back(static_cast<int>(r.points.size()));
         },
         {"Internal_geometry_error", "geom3virtual", "", ""}},
        {"point below", {0}, [](detailtest::SampledRender& r) { r.render->curveVertexNumbers[2][0] = -1; },
         {"Internal_geometry_error", "geom3virtual", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detailtest::SampledRender r = good;
        r.render = std::make_shared<qndatacarrier::RenderDraw3D>(*good.render);
        c.spoil(r);
        EXPECT_EQ(failureOf([&] { strip.geom->determineNarrowFaceRegions(c.faces, *r.render, r.points, 1.0); }), c.want);
    }
    EXPECT_EQ(failureOf([&] { strip.geom->determineNarrowFaceRegions({0}, *good.render, good.points, 1.0); }), Failure{});
}

// A list of every face reads every edge's render points; a shorter one only those of the
// listed faces' edges: a spoilt curve elsewhere fails only the full list.
TEST(NarrowRegionsDetect, ShortListsReadOnlyTheirFacesEdges) {
    detailtest::initKernel();
    const auto g = virtualtest::splitTopComposite();
    auto r = narrowtest::renderWithSheets(*g, 0.1);
    r.render = std::make_shared<qndatacarrier::RenderDraw3D>(*r.render);
    const auto& facEdg = g->getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    int far = -1;
    for (int e = 0; e < g->getNumEdg() && far < 0; ++e) {
        bool onFace0 = false;
        for (const auto& [edge, code] : facEdg[0]) onFace0 = onFace0 || edge == e;
        if (!onFace0) far = e;
    }
    ASSERT_GE(far, 0);
    r.render->curveVertexNumbers[static_cast<std::size_t>(far)].push_back(static_cast<int>(r.points.size()));
    EXPECT_EQ(failureOf([&] { g->determineNarrowFaceRegions({0}, *r.render, r.points, 0.5); }), Failure{});
    std::vector<int> all(static_cast<std::size_t>(g->getNumFac()));
    for (int f = 0; f < g->getNumFac(); ++f) all[static_cast<std::size_t>(f)] = f;
    EXPECT_EQ(failureOf([&] { g->determineNarrowFaceRegions(all, *r.render, r.points, 0.5); }).key,
              "Internal_geometry_error");
}

// Two threads detect on one geometry with a composite face at once; each list is short enough
// to run on its caller, so the threads share the geometry's lazy caches.
TEST(NarrowRegionDetectRace, TwoThreadsGiveTheListOfOne) {
    detailtest::initKernel();
    const auto g = virtualtest::splitTopComposite();
    ASSERT_EQ(g->getNumFac(), 6);
    const auto r = narrowtest::renderWithSheets(*g, 0.1);
    const std::vector<int> faces = {0, 1, 2, 3, 4, 5, 5, 4};
    auto text = [&] {
        std::string out;
        for (const auto& list : g->determineNarrowFaceRegions(faces, *r.render, r.points, 1.5))
            out += std::to_string(list->face()) + ": " + detailtest::regionText(list) + "\n";
        return out;
    };
    std::string a, b;
    std::thread t1([&] { a = text(); }), t2([&] { b = text(); });
    t1.join();
    t2.join();
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, text());
}

// --- The step through virtualize ---

// A request of "collfacregions" on every face of m with the kernel's render of it.
qnbase::Prop stepRequest(const occtmodels::Model& m, double width, int force,
                         std::shared_ptr<GeomMesh> meshRender = nullptr) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    m.real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
    qnbase::VecInt all;
    for (int f = 0; f < m.geom->getNumFac(); ++f) all.push_back(f);
    qnbase::Prop in;
    in.init("collfacregions", all);
    in.initInt("forcecollapse", force);
    in.initDouble("collfacnarrowtol", width);
    in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
    in.init("meshrender", std::move(meshRender));
    return in;
}

TEST(NarrowRegionsStep, DefaultWidthIsWrittenBackAndNonFiniteWidthsFail) {
    const occtmodels::Model m = occtmodels::modelOf(BRepPrimAPI_MakeBox(200.0, 100.0, 100.0).Shape());
    const std::uint64_t before = m.geom->calculateCheckSum();
    {
        qnbase::Prop in = stepRequest(m, -1.0, 0), out;
        m.geom->virtualize(in, out);
        EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), 0.2);
        EXPECT_EQ(out.getInt("narrowfound"), 0);
        EXPECT_EQ(out.getInt("narrowcoll"), 0);
        EXPECT_EQ(m.geom->calculateCheckSum(), before);
    }
    // 1e300 is finite, but its square is not.
    for (double w : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        SCOPED_TRACE(w);
        for (int force : {0, 1}) {
            qnbase::Prop in = stepRequest(m, w, force), out;
            EXPECT_EQ(failureOf([&] { m.geom->virtualize(in, out); }),
                      (Failure{"Invalid_property_value", "geom3virtual", "Property_name", "collfacnarrowtol"}));
            EXPECT_EQ(m.geom->calculateCheckSum(), before);
        }
    }
}

// The chamfer of the box is a strip 0.03 sqrt 2 wide: the step removes it as a face collapse
// leaves the box's own counts, and the holder's real geometry stays as it was.
TEST(NarrowRegionsStep, ChamferStripIsCollapsed) {
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        const occtmodels::Model m = occtmodels::chamferedBox(0.03);
        ASSERT_EQ(m.geom->getNumFac(), 7);
        const std::uint64_t realBefore = m.real->calculateCheckSum();
        qnbase::Prop in = stepRequest(m, 0.1, force), out;
        m.geom->virtualize(in, out);
        EXPECT_GE(out.getInt("narrowfound"), 1);
        EXPECT_EQ(out.getInt("narrowcoll"), out.getInt("narrowfound"));
        EXPECT_EQ(out.getVectorInt("facprocessed").size(), 1u);
        EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), 0.1);
        EXPECT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}),
                  (std::vector<int>{8, 12, 6}));
        EXPECT_EQ(m.real->calculateCheckSum(), realBefore);
        ASSERT_NE(m.geom->getAssocHistory(), nullptr);
    }
}

// The strip is cut out of the top face and collapsed: two vertices split into the side edge and
// merged away again, the two cut edges collapsed and the strip's long sides merged.
TEST(NarrowRegionsStep, LedgeStripIsCutOutAndCollapsed) {
    const occtmodels::Model m = occtmodels::ledgePlate();
    ASSERT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}),
              (std::vector<int>{16, 24, 11}));
    const std::uint64_t realBefore = m.real->calculateCheckSum();
    const auto renderer = std::make_shared<detailtest::GeomRenderer>();
    qnbase::Prop in = stepRequest(m, 0.15, 0, renderer), out;
    m.geom->virtualize(in, out);
    EXPECT_GE(renderer->calls, 1);
    EXPECT_EQ(out.getInt("narrowfound"), 1);
    EXPECT_EQ(out.getInt("narrowcoll"), 1);
    EXPECT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}),
              (std::vector<int>{16, 25, 11}));
    EXPECT_EQ(m.real->calculateCheckSum(), realBefore);
}

// A later iteration renders through "meshrender": without one the call fails and the geometry
// is as it was.
TEST(NarrowRegionsStep, LaterIterationWithoutRendererLeavesTheGeometry) {
    const occtmodels::Model m = occtmodels::ledgePlate();
    const std::uint64_t before = m.geom->calculateCheckSum();
    const std::vector<int> counts = {m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()};
    qnbase::Prop in = stepRequest(m, 0.15, 0), out;
    const Failure f = failureOf([&] { m.geom->virtualize(in, out); });
    EXPECT_EQ(f.key, "Internal_geometry_error");
    EXPECT_EQ(f.file, "geom3virtual");
    EXPECT_EQ(m.geom->calculateCheckSum(), before);
    EXPECT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}), counts);
}

// The strip of slotPlate tops a thin wall: without force its face is left out whole and
// nothing changes; with force the strip goes and the geometry stays valid.
TEST(NarrowRegionsStep, ThinWallStripGoesOnlyWithForce) {
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        const occtmodels::Model m = occtmodels::slotPlate();
        const std::uint64_t before = m.geom->calculateCheckSum(), realBefore = m.real->calculateCheckSum();
        const std::vector<int> counts = {m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()};
        const auto renderer = std::make_shared<detailtest::GeomRenderer>();
        qnbase::Prop in = stepRequest(m, 0.15, force, renderer), out;
        ASSERT_EQ(failureOf([&] { m.geom->virtualize(in, out); }), Failure{});
        EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), 0.15);
        if (force == 0) {
            EXPECT_EQ(out.getInt("narrowfound"), 0);
            EXPECT_EQ(m.geom->calculateCheckSum(), before);
            EXPECT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}), counts);
        } else {
            EXPECT_GE(out.getInt("narrowfound"), 1);
            EXPECT_EQ(out.getInt("narrowcoll"), out.getInt("narrowfound"));
            EXPECT_NE(m.geom->calculateCheckSum(), before);
            EXPECT_NO_THROW(m.geom->checkValidity());
        }
        EXPECT_EQ(m.real->calculateCheckSum(), realBefore);
    }
}

// Zero and negative widths other than -1 are kept and find nothing.
TEST(NarrowRegionsStep, ZeroAndNegativeWidthsFindNothing) {
    for (double w : {0.0, -0.5, -2.0}) {
        SCOPED_TRACE(w);
        const occtmodels::Model m = occtmodels::ledgePlate();
        const std::uint64_t before = m.geom->calculateCheckSum();
        qnbase::Prop in = stepRequest(m, w, 1, std::make_shared<detailtest::GeomRenderer>()), out;
        m.geom->virtualize(in, out);
        EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), w);
        EXPECT_EQ(out.getInt("narrowfound"), 0);
        EXPECT_EQ(m.geom->calculateCheckSum(), before);
    }
}

// The split box with its middle top edge kept for meshing: the composite top face lies next to
// mesh control, so without force it is left as it is (the width keeps its value) and with force
// the step fails naming it; the geometry is as it was either way.
TEST(NarrowRegionsStep, FaceNextToMeshControl) {
    detailtest::initKernel();
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        const auto g = virtualtest::virtualOver(virtualtest::boxWithSplitTop());
        {
            qnbase::Prop in, out;
            in.init("ignoedg", qnbase::VecInt{14});
            in.initInt("keepformesh", 1);
            g->virtualize(in, out);
        }
        ASSERT_EQ(g->getNumFac(), 6);
        int top = -1;
        for (int f = 0; f < g->getNumFac(); ++f)
            if (g->getFacBox(f)->getMinCoord(2) > 1.0 - 1e-9) top = f;
        ASSERT_GE(top, 0);
        const std::uint64_t before = g->calculateCheckSum();
        const auto r = narrowtest::renderWithSheets(*g, 0.1);
        qnbase::Prop in, out;
        in.init("collfacregions", qnbase::VecInt{top});
        in.initInt("forcecollapse", force);
        in.initDouble("collfacnarrowtol", 2.0);
        in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(r.render));
        in.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
        const Failure f = failureOf([&] { g->virtualize(in, out); });
        if (force == 0) {
            EXPECT_EQ(f, Failure{});
            EXPECT_EQ(out.getInt("narrowfound"), 0);
            EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), 2.0);
        } else {
            EXPECT_EQ(f, (Failure{"Failed_to_determine_narrow_face_region", "geom3virtual", "Face",
                                  std::to_string(top + 1)}));
        }
        EXPECT_EQ(g->calculateCheckSum(), before);
    }
}

// What a team of `team` threads makes of the ledge strip and of face lists of 19 and 20 entries
// (serpentine faces of 48 and 52 edges, below and above the parallel arc-length lists): regions per face, then counts, checksum and history of the
// step, as text written to `file`. Run in a fresh process, as the team size is read once.
void teamText(int team, const std::string& file) {
    omp_set_num_threads(team);
    ASSERT_EQ(AVAILABLETHREADS(), team);
    std::ostringstream text;
    for (int legs : {12, 13}) {
        const auto serp = detailtest::serpentine(legs, 1.0, 10.0);
        const auto r = narrowtest::renderWithSheets(*serp.geom, 0.2);
        for (std::size_t n : {std::size_t{19}, std::size_t{20}}) {
            for (const auto& list : serp.geom->determineNarrowFaceRegions(std::vector<int>(n, 0), *r.render, r.points, 1.5))
                text << list->face() << ": " << detailtest::regionText(list) << "\n";
        }
    }
    const occtmodels::Model m = occtmodels::ledgePlate();
    qnbase::Prop in = stepRequest(m, 0.15, 0, std::make_shared<detailtest::GeomRenderer>()), out;
    m.geom->virtualize(in, out);
    text << m.geom->getNumVtx() << " " << m.geom->getNumEdg() << " " << m.geom->getNumFac() << " "
         << m.geom->calculateCheckSum() << "\n";
    std::vector<std::pair<int, int>> pairs;
    for (int d = 0; d < 3; ++d) {
        m.geom->getAssocHistory()->getParentMap(0)->getAssocMapRef(d).getVectorPair(pairs);
        for (const auto& [a, b] : pairs) text << a << ">" << b << " ";
        text << "\n";
    }
    std::ofstream(file) << text.str();
}

std::string readAll(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NarrowRegionsTeams, OneThreadAndFourGiveTheSameRegionsAndStep) {
    const std::string one = testing::TempDir() + "narrowteam1.txt", four = testing::TempDir() + "narrowteam4.txt";
    IN_FRESH_PROCESS(teamText(1, one));
    IN_FRESH_PROCESS(teamText(4, four));
    const std::string a = readAll(one);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readAll(four));
    std::remove(one.c_str());
    std::remove(four.c_str());
}

} // namespace

namespace {

// A face collapse and the narrow-region step in one call: the history after the call maps the
// geometry the call began with, every one of its faces, not the geometry between the steps. The
// step reads render data of the geometry it meets, so they come from a copy collapsed alone.
TEST(NarrowRegionsStep, HistoryReachesBackPastAnEarlierStepOfTheCall) {
    const occtmodels::Model m = occtmodels::twoSliversBox();
    const std::vector<int> slivers = occtmodels::slantedFaces(m);
    ASSERT_EQ(slivers.size(), 2u);
    const int faces = m.geom->getNumFac();
    const auto collapse = [&](qnbase::Prop& p) {
        p.init("collfac", qnbase::VecInt{slivers[0]});
        p.initInt("forcecollapse", 0);
    };
    const auto probe = std::make_shared<Geom3Virtual>();
    m.geom->duplicateTo(*probe, true);
    {
        qnbase::Prop in, out;
        collapse(in);
        probe->virtualize(in, out);
    }
    ASSERT_EQ(probe->getNumFac(), faces - 1);
    const std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd = detailtest::GeomRenderer().render(*probe, 0);

    qnbase::Prop in, out;
    collapse(in);
    qnbase::VecInt afterCollapse;
    for (int f = 0; f + 1 < faces; ++f) afterCollapse.push_back(f);
    in.init("collfacregions", afterCollapse);
    in.initDouble("collfacnarrowtol", 0.1);
    in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
    in.init("meshrender", std::shared_ptr<GeomMesh>());
    const Failure f = failureOf([&] { m.geom->virtualize(in, out); });
    ASSERT_EQ(f, Failure{}) << f.key << " " << f.file << " " << f.firstParam << " " << f.firstValue;
    ASSERT_EQ(out.getVectorInt("collapsedfac"), qnbase::VecInt{slivers[0]});
    ASSERT_EQ(out.getInt("narrowcoll"), 1);
    EXPECT_EQ(m.geom->getNumFac(), faces - 2);

    const std::shared_ptr<AssocHistory> h = m.geom->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    std::vector<std::pair<int, int>> pairs;
    h->getParentMap(0)->getAssocMapRef(2).getVectorPair(pairs);
    std::vector<int> olds;
    for (const auto& [old, row] : pairs) {
        EXPECT_LT(row, m.geom->getNumFac());
        olds.push_back(old);
    }
    std::sort(olds.begin(), olds.end());
    olds.erase(std::unique(olds.begin(), olds.end()), olds.end());
    std::vector<int> every(static_cast<std::size_t>(faces));
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(olds, every);
}

}  // namespace
