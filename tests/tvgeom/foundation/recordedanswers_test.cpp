// Answers of the box searches, point projections and components on fixed random inputs, compared
// with answers recorded in model/data/recordedanswers.txt: exactly for the searches and the
// components, within the projection tolerance for parameters and distances. Run with
// TV_RECORD_ANSWERS=1 to write the file anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boxisect.h"
#include "dom3adj.h"
#include "geomtestutil.h"
#include "removalevent.h"
#include "tavrelmanifolds.h"

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Serves both as the tolerance given to the sphere and circle projections and as the error allowed
// in their distances. Parameters and positions get the wider 1e-5.
constexpr double c_projTol = 1e-6;

const std::string& answerFile() {
    static const std::string f = std::string(TV_GEOM_TEST_DATA_DIR) + "/recordedanswers.txt";
    return f;
}

// Only the exact value 1 switches recording on. The null test comes first because a std::string
// must not be built from a null pointer.
bool recording() {
    const char* e = std::getenv("TV_RECORD_ANSWERS");
    return e && std::string(e) == "1";
}

// key -> numbers, one line "key n x1 ... xn" each.
using Answers = std::map<std::string, std::vector<double>>;

// Read once, on the first call. A file that cannot be opened gives an empty map, and the
// comparisons then fail on the missing key or the size. If a key stands on several lines, the last
// one counts.
Answers& recorded() {
    static Answers a = [] {
        Answers out;
        std::ifstream in(answerFile());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string key;
            std::size_t n = 0;
            ls >> key >> n;
            std::vector<double> v(n);
            for (auto& x : v) {
                std::string word;
                ls >> word;
                // Numbers are read as words and converted by strtod, since it accepts the nan and
                // inf that printf writes, which stream extraction into a double does not do
                // reliably.
                x = std::strtod(word.c_str(), nullptr);
            }
            out[key] = v;
        }
        return out;
    }();
    return a;
}

void record(const std::string& key, const std::vector<double>& v) {
    // Opened for appending on each call, so the tests can add their answers one after another.
    std::ofstream out(answerFile(), std::ios::app);
    out << key << ' ' << v.size();
    char buf[40];
    for (double x : v) {
        // 17 significant digits bring a double back exactly, which the comparisons with tolerance
        // 0 depend on. The longest such number takes about 25 characters and fits the buffer.
        std::snprintf(buf, sizeof buf, " %.17g", x);
        out << buf;
    }
    out << '\n';
}

// Compares with the recorded numbers: exactly (tol 0) or within tol; NaN matches NaN.
void expectRecorded(const std::string& key, const std::vector<double>& v, double tol) {
    if (recording()) {
        record(key, v);
        return;
    }
    SCOPED_TRACE(key);
    const auto it = recorded().find(key);
    // A failed ASSERT leaves only this function, so the calling test goes on with its next key.
    ASSERT_NE(it, recorded().end());
    const auto& r = it->second;
    ASSERT_EQ(r.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Has to come before the other branches: NaN is unequal to itself, so both the exact and
        // the tolerant comparison would reject a matching pair.
        if (std::isnan(r[i]) || std::isnan(v[i])) {
            EXPECT_TRUE(std::isnan(r[i]) && std::isnan(v[i])) << "entry " << i;
        } else if (tol == 0.0) {
            EXPECT_EQ(r[i], v[i]) << "entry " << i;
        } else {
            EXPECT_NEAR(r[i], v[i], tol) << "entry " << i;
        }
    }
}

// P must consist of doubles only, because its size gives the number of coordinates: 2 for DVec2, 3
// for DVec3. The recorded answers belong to exactly these points, so a change of seed, count or
// order of draws calls for new answers.
template <class P> std::vector<P> randomPoints(int n, double spread, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-spread, spread);
    std::vector<P> out(n);
    for (auto& p : out)
        for (int k = 0; k < int(sizeof(P) / sizeof(double)); ++k)
            p[k] = u(gen);
    return out;
}

// The parameters of a periodic curve moved by whole periods next to the recorded ones.
std::vector<double> unwrapped(const std::string& key, std::vector<double> t, double period) {
    const auto it = recorded().find(key);
    if (recording() || !std::isfinite(period) || it == recorded().end() || it->second.size() != t.size()) return t;
    // Adds the whole number of periods that brings t closest to the recorded value. With period 2
    // pi, a recorded 6.2831 and t = -0.0001, the quotient rounds to 1 and t becomes 6.2831.
    // Without a finite period or a matching record, t is returned unchanged above, and
    // expectRecorded reports what is missing.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] += period * std::round((it->second[i] - t[i]) / period);
    return t;
}

TEST(RecordedAnswers, SurfaceProjections) {
    // Orthonormal axes off the coordinate directions; e1 x e2 is -e3.
    const DVec3 e1 = DVec3(1, 2, 2) / 3.0, e2 = DVec3(2, 1, -2) / 3.0, e3 = DVec3(2, -2, 1) / 3.0;
    const struct {
        const char* name;
        qntavrel::TavrelSphere sphere;
        bool boundedOnly;
    } cases[] = {
        {"sphereFull", {DVec3(0.5, -1, 2), e1, e2, e3, 1.5, 0.0, 2 * M_PI, -M_PI / 2, M_PI / 2}, false},
        {"sphereFullBounded", {DVec3(0.5, -1, 2), e1, e2, e3, 1.5, 0.0, 2 * M_PI, -M_PI / 2, M_PI / 2}, true},
        {"spherePatch", {DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0.5, 2.5, -0.5, 1.0}, true},
        {"spherePatchFree", {DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0.5, 2.5, -0.5, 1.0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = 300;
        // The fixed seed gives every case the same 300 points, so bounded and free answers differ
        // only through the flag.
        auto pts = randomPoints<DVec3>(n, 3.0, 11);
        for (auto& p : pts) p += DVec3(0.5, -1, 2);
        std::vector<DVec2> uv(n);
        std::vector<double> dist(n);
        c.sphere.surfProjectMany(n, pts.data(), uv.data(), dist.data(), c_projTol, inf, c.boundedOnly, false);
        const std::string key = c.name;
        // Compares points and not parameters, so it cannot go through expectRecorded and handles
        // recording itself. The pairs are stored flat, with u of point i at 2i and v at 2i + 1.
        if (recording()) {
            std::vector<double> flat;
            for (const auto& p : uv) flat.insert(flat.end(), {p.x, p.y});
            record(key + ".uv", flat);
            record(key + ".dist", dist);
            continue;
        }
        // Looking up a missing key inserts an empty vector, which the size checks then report. The
        // first reference stays valid through the second lookup, as a std::map does not move its
        // elements.
        const auto& ruv = recorded()[key + ".uv"];
        const auto& rdist = recorded()[key + ".dist"];
        ASSERT_EQ(ruv.size(), 2u * n);
        ASSERT_EQ(rdist.size(), 1u * n);
        // The same surface point at the same distance (parameters may name it differently, as a
        // latitude beyond a pole does), or a strictly nearer point where the recorded answer was
        // not the nearest one; the distance is always that of the point found.
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            DVec3 now, then;
            c.sphere.surfEval0(uv[i], now);
            c.sphere.surfEval0(DVec2(ruv[2 * i], ruv[2 * i + 1]), then);
            // Needs no recorded data: the distance returned must belong to the parameters
            // returned.
            EXPECT_NEAR((now - pts[i]).norm(), dist[i], c_projTol);
            // With a recorded 0.80, an answer of 0.79 passes here as nearer and its position is
            // not compared, while 0.81 goes on and fails the next check.
            if (dist[i] < rdist[i] - c_projTol) continue;
            EXPECT_NEAR(dist[i], rdist[i], c_projTol);
            EXPECT_LT((now - then).norm(), 1e-5);
        }
    }
}

TEST(RecordedAnswers, CurveProjections) {
    const int n = 300;
    {
        const qntavrel::TavrelCircle2 full(DVec2(0.5, 0.25), DVec2(0.6, 0.8), DVec2(-0.8, 0.6), 2.0);
        const qntavrel::TavrelCircle2 arc(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0, 0.5, 3.0);
        const auto pts = randomPoints<DVec2>(n, 3.0, 12);
        for (bool bounded : {true, false}) {
            for (const auto* c : {&full, &arc}) {
                std::vector<double> t(n), dist(n);
                c->curveProjectMany(n, pts.data(), t.data(), dist.data(), c_projTol, inf, bounded, false);
                // The key is built from the curve and the flag, as in circle2ArcFree, so each of
                // the four combinations has its own answers.
                const std::string key = std::string(c == &full ? "circle2Full" : "circle2Arc") +
                                        (bounded ? "Bounded" : "Free");
                // Parameters a whole period apart name the same point of a closed curve, so they
                // are moved next to the recorded ones before they are compared.
                expectRecorded(key + ".t", unwrapped(key + ".t", t, c->getPeriod(0)), 1e-5);
                expectRecorded(key + ".dist", dist, c_projTol);
            }
        }
    }
    {
        const qntavrel::TavrelCircle3 full(DVec3(0, 0, 1), DVec3(1, 2, 2) / 3.0, DVec3(2, 1, -2) / 3.0, 1.5);
        const qntavrel::TavrelCircle3 arc(DVec3(0, 0, 1), DVec3(1, 2, 2) / 3.0, DVec3(2, 1, -2) / 3.0, 1.5, -1.0, 2.0);
        const auto pts = randomPoints<DVec3>(n, 3.0, 13);
        for (const auto* c : {&full, &arc}) {
            std::vector<double> t(n), dist(n);
            c->curveProjectMany(n, pts.data(), t.data(), dist.data(), c_projTol, inf, true, false);
            const std::string key = c == &full ? "circle3Full" : "circle3Arc";
            expectRecorded(key + ".t", unwrapped(key + ".t", t, c->getPeriod(0)), 1e-5);
            expectRecorded(key + ".dist", dist, c_projTol);
        }
    }
    {
        // Degree 3 with 7 control points takes 7 + 3 + 1 = 11 knots. The fourfold end knots clamp
        // the curve to its first and last control points, and the unequal weights make it
        // rational.
        const qnvec::Vector<double> knots = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
        const qnvec::Vector<DVec3> ctrl = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0},
                                           {4, 2, -1}, {5, 0, 0}, {6, 1, 1}};
        const qnvec::Vector<double> w = {1, 1.5, 0.8, 1.2, 1, 0.7, 1};
        const qntavrel::TavrelBSplineCurve3 spline(3, knots, ctrl, w);
        std::mt19937 gen(14);
        std::uniform_real_distribution<double> u(0, 1), e(-0.2, 0.2);
        std::vector<DVec3> pts(n);
        for (auto& p : pts) {
            spline.curveEval0(u(gen), p);
            // Each point leaves the curve by at most 0.2 per axis, so its distance to the curve is
            // at most 0.2 * sqrt(3), about 0.35.
            p += DVec3(e(gen), e(gen), e(gen));
        }
        std::vector<double> t(n), dist(n);
        spline.curveProjectMany(n, pts.data(), t.data(), dist.data(), 1e-7, inf, true, false);
        // Tolerance 0, unlike for the circles: even a change in the last digit, such as from
        // reordered arithmetic, fails here.
        expectRecorded("spline3.t", t, 0.0);
        expectRecorded("spline3.dist", dist, 0.0);
    }
}

// Condenses a long list into its length and an order-dependent hash. The product wraps modulo 2^64
// by the rules of unsigned arithmetic, and the shift by 12 leaves 52 bits, which a double holds
// exactly. If only the second number differs, the count of entries is still the same.
std::vector<double> hashOf(const std::vector<std::int64_t>& v) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t x : v) {
        h ^= static_cast<std::uint64_t>(x);
        h *= 1099511628211ull;
    }
    return {static_cast<double>(v.size()), static_cast<double>(h >> 12)};
}

std::vector<qngeom::Box3> randomBox3s(int n, unsigned seed) {
    std::mt19937 gen(seed);
    // The mean side is 1 / cbrt(n), so the overlap of two boxes has a chance near (2 / cbrt(n))^3
    // = 8 / n. A box therefore meets about 8 others whatever n is, leaving aside the border of the
    // unit cube.
    std::uniform_real_distribution<double> pos(0, 1), side(0, 2 / std::cbrt(static_cast<double>(n)));
    std::vector<qngeom::Box3> out;
    for (int i = 0; i < n; ++i) {
        const DVec3 lo(pos(gen), pos(gen), pos(gen));
        out.push_back(geomtest::box3(lo, lo + DVec3(side(gen), side(gen), side(gen))));
    }
    return out;
}

TEST(RecordedAnswers, BoxTreeQueries) {
    const auto boxes = randomBox3s(20000, 21);
    const qnvec::Vector<qngeom::Box3> all(boxes.begin(), boxes.end());
    const qngeom::BoxTree tree(all);
    std::vector<std::int64_t> seen;
    qnvec::Vector<int> out;
    for (const auto& q : randomBox3s(2000, 22)) {
        out.clear();
        tree.calculateIntersectionsFor(q, out);
        // The -1 is no box index and separates the queries, so a hit that moves from one query to
        // the next changes the hash. The hits are not sorted, so their order is part of the
        // answer.
        seen.push_back(-1);
        seen.insert(seen.end(), out.begin(), out.end());
    }
    expectRecorded("boxTree", hashOf(seen), 0.0);
}

TEST(RecordedAnswers, SweepWithRemovals) {
    using namespace qngeom;
    const auto boxes = randomBox3s(5000, 23);
    // Two groups that meet themselves and each other.
    std::shared_ptr<BoundingBox> groups[2] = {std::make_shared<BoundingBox>(3, 0, 0.0),
                                              std::make_shared<BoundingBox>(3, 1, 0.0)};
    // The relation is entered from both sides and for each group with itself, so pairs within a
    // group and across the two are both reported.
    groups[0]->addIsect(*groups[0]);
    groups[0]->addIsect(*groups[1]);
    groups[1]->addIsect(*groups[0]);
    groups[1]->addIsect(*groups[1]);
    EventPoints events;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const DVec3 lo(boxes[i].getMinCoord(0), boxes[i].getMinCoord(1), boxes[i].getMinCoord(2));
        const DVec3 hi(boxes[i].getMaxCoord(0), boxes[i].getMaxCoord(1), boxes[i].getMaxCoord(2));
        // Every seventh box gets a tolerance of 1e-3, so the sweep also meets pairs of unequal
        // tolerance. The modulus is odd while groups alternate by i % 2, so both groups contain
        // such boxes.
        auto m = std::make_shared<BoundingBox>(i, i % 7 == 0 ? 1e-3 : 0.0, Box(lo, hi));
        m->setId(i);
        m->belongsTo(groups[i % 2]);
        // Each box gives two events that share it: one for its start, and one whose build erases
        // it from the active set of its group.
        events.push_back(std::make_shared<bounds::EventPointStart>(m));
        events.push_back(std::make_shared<geomtest::EventPointEnd>(m));
    }
    // The events have to be sorted before the sweep. The axis returned goes into the hash below,
    // so a different choice of axis is noticed even if the pairs agree.
    const int axis = queueSort(3, events);
    bounds::BoxPairs pairs;
    queueSweep(2, events, pairs);
    // The active sets order boxes by address, so the pairs of one event come in no fixed order:
    // the ordered pairs are compared as a sorted list.
    std::vector<std::pair<int, int>> ordered;
    // First and second keep their places, so a pair reported the other way round counts as a
    // change.
    for (const auto& p : pairs) ordered.emplace_back(p.first->getId(), p.second->getId());
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::int64_t> seen{axis};
    for (const auto& [a, b] : ordered) {
        seen.push_back(a);
        seen.push_back(b);
    }
    expectRecorded("sweep", hashOf(seen), 0.0);
}

TEST(RecordedAnswers, Components) {
    // A grid of n x n quadrilaterals, numbered as the adjacency benchmark numbers them.
    const int n = 60;
    AdjacencyGraph<int> vtxEdg, edgFac, facFac, facDom;
    const int nH = n * (n + 1);
    auto vtx = [&](int i, int j) { return j * (n + 1) + i; };
    auto hEdge = [&](int i, int j) { return j * n + i; };
    // Vertical edges follow the nH = 60 * 61 = 3660 horizontal ones, column by column: vEdge(1, 0)
    // is 3660 + 60 = 3720.
    auto vEdge = [&](int i, int j) { return nH + i * n + j; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            vtxEdg.records.push_back({vtx(i, j), hEdge(i, j), 1});
            vtxEdg.records.push_back({vtx(i + 1, j), hEdge(i, j), -1});
            // The loop also serves the vertical edges with the roles swapped: here j is the
            // column, from 0 to n, and i the row. Every edge gets 1 at its lower end and -1 at its
            // upper end.
            vtxEdg.records.push_back({vtx(j, i), vEdge(j, i), 1});
            vtxEdg.records.push_back({vtx(j, i + 1), vEdge(j, i), -1});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int f = j * n + i;
            // The signs follow the boundary counterclockwise: bottom and right forward, top and
            // left backward. An inner edge thus gets opposite signs from its two faces.
            edgFac.records.push_back({hEdge(i, j), f, 1});
            edgFac.records.push_back({hEdge(i, j + 1), f, -1});
            edgFac.records.push_back({vEdge(i, j), f, -1});
            edgFac.records.push_back({vEdge(i + 1, j), f, 1});
            // Each neighbour pair is entered from both of its faces, and the border tests keep
            // rows and columns from wrapping round.
            if (i > 0) facFac.records.push_back({f, f - 1, 1});
            if (i + 1 < n) facFac.records.push_back({f, f + 1, 1});
            if (j > 0) facFac.records.push_back({f, f - n, 1});
            if (j + 1 < n) facFac.records.push_back({f, f + n, 1});
            facDom.records.push_back({f, 1, 1});
        }
    std::mt19937 rng(31);
    // Shuffled so that the answers cannot lean on sorted records. The same generator later draws
    // the dense selection, so changing the graphs or their order here changes that set as well.
    for (auto* g : {&vtxEdg, &edgFac, &facFac, &facDom}) std::shuffle(g->records.begin(), g->records.end(), rng);
    std::vector<qngeom::AdjGraphPtr> graphs{
        std::make_shared<AdjacencyGraph<int>>(vtxEdg), std::make_shared<AdjacencyGraph<int>>(edgFac),
        std::make_shared<AdjacencyGraph<int>>(facDom), std::make_shared<AdjacencyGraph<int>>(facFac)};
    // Read by columns, (0,1), (1,2), (2,3) and (2,2), which has to match the order of graphs;
    // there facDom stands before facFac.
    const qngeom::DimPairs pairs{{0, 1, 2, 2}, {1, 2, 3, 2}};
    const qngeom::Dom3Adj adj(3, std::vector<int>{(n + 1) * (n + 1), 2 * nH, n * n, 1}, pairs, graphs, 0);

    // About half of the faces, and a sparse selection that is renumbered compactly.
    std::bernoulli_distribution half(0.55);
    std::set<int> dense, sparse;
    for (int f = 0; f < n * n; ++f) {
        if (half(rng)) dense.insert(f);
        // Picks 21 faces, from 0 to 3460. Their numbers differ by multiples of 173 and those of
        // neighbours by 1 or 60, so no two of them are adjacent.
        if (f % 173 == 0) sparse.insert(f);
    }
    const struct {
        const char* name;
        const std::set<int>* set;
        bool manifold;  // joined through an edge of exactly two of the set, else when adjacent
    } cases[] = {{"compFaces", &dense, false},
                 {"compSparse", &sparse, false},
                 {"compManifold", &dense, true},
                 {"compSparseManifold", &sparse, true}};
    for (const auto& c : cases) {
        std::map<int, int> map;
        const int count = c.manifold ? adj.getMfdConComp(2, *c.set, map)
                                     : adj.getAdjConComp(2, *c.set, map, std::vector<int>{});
        std::vector<double> out{static_cast<double>(count)};
        // The map runs by ascending face number, so the list has a fixed order. It stores the
        // component numbers themselves, so renumbering the components fails even where the
        // grouping stays the same.
        for (const auto& [e, comp] : map) {
            out.push_back(e);
            out.push_back(comp);
        }
        expectRecorded(c.name, out, 0.0);
    }
}

}  // namespace
