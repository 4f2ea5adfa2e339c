// Tests of narrow-region detection on plates with many faces: the models' counts, and the same
// regions from one thread and from a team of four.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "detail/occtmodels.h"
#include "domadj.h"
#include "freshprocess.h"
#include "geomassoc.h"
#include "narrowregionsfixtures.h"
#include "parallel.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "threadcount.h"

namespace {

std::array<int, 3> occtCounts(const TopoDS_Shape& s) {
    std::array<int, 3> out{};
    const TopAbs_ShapeEnum kinds[3] = {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE};
    for (int k = 0; k < 3; ++k) {
        TopTools_IndexedMapOfShape all;
        TopExp::MapShapes(s, kinds[k], all);
        out[static_cast<std::size_t>(k)] = all.Extent();
    }
    return out;
}

std::array<int, 3> counts(const Geom3Virtual& g) { return {g.getNumVtx(), g.getNumEdg(), g.getNumFac()}; }

// Open CASCADE's counts: the chamfered and the filleted box hold 10 vertices, 15 edges and 7
// faces, one of them slanted, the box with two slivers 15, 25 and 12 with two; the combs
// 8 + 8k vertices, 12 + 12k edges and 6 + 5k faces; the boss plates one chamfer and one fillet
// face per boss.
TEST(NarrowRegionsTeams, PlateModelsKeepOpenCascadesCounts) {
    for (const occtmodels::Model& m : {occtmodels::chamferBox(), occtmodels::filletBox()}) {
        EXPECT_EQ(counts(*m.geom), (std::array<int, 3>{10, 15, 7}));
        EXPECT_EQ(counts(*m.geom), occtCounts(m.shape));
        EXPECT_EQ(occtmodels::slantedFaces(m).size(), 1u);
    }
    {
        const occtmodels::Model m = occtmodels::twoSliversBox();
        EXPECT_EQ(counts(*m.geom), (std::array<int, 3>{15, 25, 12}));
        EXPECT_EQ(counts(*m.geom), occtCounts(m.shape));
        EXPECT_EQ(occtmodels::slantedFaces(m).size(), 2u);
    }
    for (int k : {1, 4, 8}) {
        SCOPED_TRACE("comb " + std::to_string(k));
        const occtmodels::Model m = occtmodels::combPlate(k);
        EXPECT_EQ(counts(*m.geom), (std::array<int, 3>{8 + 8 * k, 12 + 12 * k, 6 + 5 * k}));
        EXPECT_EQ(counts(*m.geom), occtCounts(m.shape));
    }
    for (int n : {1, 4, 16}) {
        SCOPED_TRACE("bosses " + std::to_string(n));
        const occtmodels::Model m = occtmodels::bossPlate(n);
        EXPECT_EQ(counts(*m.geom), occtCounts(m.shape));
        EXPECT_EQ(occtmodels::slantedFaces(m).size(), static_cast<std::size_t>(2 * n));
        EXPECT_EQ(m.geom->getNumFac(), 6 + 7 * n);
    }
}

// The number of edges that the detection lists for a face list shorter than the face count:
// the edges of the listed faces (the comb has no seams).
std::size_t listedEdges(const Geom3Virtual& g, const std::vector<int>& faces) {
    const qngeom::AdjList& facEdg = g.getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    std::set<int> edges;
    for (int f : faces)
        for (const auto& [e, code] : facEdg[static_cast<std::size_t>(f)]) edges.insert(e);
    return edges.size();
}

// A list of n faces of g listing m edges, found among shuffles of the faces with a fixed seed;
// empty when none was found.
std::vector<int> faceListWith(const Geom3Virtual& g, std::size_t n, std::size_t m) {
    std::vector<int> all(static_cast<std::size_t>(g.getNumFac()));
    for (std::size_t f = 0; f < all.size(); ++f) all[f] = static_cast<int>(f);
    std::mt19937 random(84);
    for (int attempt = 0; attempt < 3000; ++attempt) {
        std::shuffle(all.begin(), all.end(), random);
        std::vector<int> faces(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        std::sort(faces.begin(), faces.end());
        if (listedEdges(g, faces) == m) return faces;
    }
    return {};
}

// A face list on a comb of `teeth` teeth.
struct CombList {
    int teeth;
    std::vector<int> faces;
};

// Regions per face of the lists, then counts, checksum and history of "collfacregions" with
// force on every face of a comb of 5 teeth, as text.
std::string combText(const std::vector<CombList>& lists) {
    std::ostringstream text;
    for (const CombList& l : lists) {
        const occtmodels::Model comb = occtmodels::combPlate(l.teeth);
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        comb.real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
        const std::vector<qnvec::DVec3> points = rd->getAllVertices();
        const auto found = comb.geom->determineNarrowFaceRegions(l.faces, *rd, points, 0.15);
        EXPECT_FALSE(found.empty());
        for (const auto& list : found) text << list->face() << ": " << detailtest::regionText(list) << "\n";
    }
    const occtmodels::Model m = occtmodels::combPlate(5);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render;
    m.real->generateRenderDrawGeom(render, true, {{}, {}, {}}, 0);
    qnbase::VecInt all(static_cast<std::size_t>(m.geom->getNumFac()));
    for (std::size_t f = 0; f < all.size(); ++f) all[f] = static_cast<int>(f);
    qnbase::Prop in, out;
    in.init("collfacregions", all);
    in.initInt("forcecollapse", 1);
    in.initDouble("collfacnarrowtol", 0.15);
    in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(render));
    in.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
    m.geom->virtualize(in, out);
    EXPECT_GT(out.getInt("narrowcoll"), 0);
    text << out.getInt("narrowfound") << " " << out.getInt("narrowcoll") << " " << m.geom->getNumVtx() << " "
         << m.geom->getNumEdg() << " " << m.geom->getNumFac() << " " << m.geom->calculateCheckSum() << "\n";
    std::vector<std::pair<int, int>> pairs;
    for (int d = 0; d < 3; ++d) {
        m.geom->getAssocHistory()->getParentMap(0)->getAssocMapRef(d).getVectorPair(pairs);
        for (const auto& [a, b] : pairs) text << a << ">" << b << " ";
        text << "\n";
    }
    return text.str();
}

// On a team of four, face lists of 19 and 20 faces and lists of 49 and 50 edges (either side of
// the parallel face loop and of the parallel arc lengths) give what one thread gives. 20 faces
// of the comb of 4 teeth list more than 50 edges, so the comb of 3 with its 48 edges gives the
// parallel face loop over serial arc lengths.
void combOnOneAndFour() {
    omp_set_num_threads(4);
    ASSERT_EQ(AVAILABLETHREADS(), 4);
    std::vector<CombList> lists;
    for (const auto& [teeth, n, m] : std::vector<std::array<int, 3>>{{4, 19, 49}, {4, 19, 50}, {4, 20, 51}, {3, 20, 48}}) {
        const occtmodels::Model comb = occtmodels::combPlate(teeth);
        lists.push_back({teeth, faceListWith(*comb.geom, static_cast<std::size_t>(n), static_cast<std::size_t>(m))});
        ASSERT_EQ(lists.back().faces.size(), static_cast<std::size_t>(n)) << n << " faces, " << m << " edges";
    }
    std::string one;
    {
        const qnbase::ScopedTeamSize serial(1);
        one = combText(lists);
    }
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(combText(lists), one);
}

TEST(NarrowRegionsTeams, CombListsGiveTheSameRegionsAndStepOnOneThreadAndFour) {
    detailtest::initKernel();
    IN_FRESH_PROCESS(combOnOneAndFour());
}

} // namespace
