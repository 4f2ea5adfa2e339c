// Fixed inputs for the octree's recorded answers: point sets of several shapes, random
// triangles and segments, a patch of a torus, editing sequences, copies and a box-constructed
// tree, with every query form run over them. Each query becomes one 64-bit digest of its form,
// its arguments, its results in order (doubles by bit pattern) and its returned value; each
// phase ends with a digest of the octants and of calculate's counts. The recorder
// (octtree_recorder.cpp) writes the digests to data/octtree_answers.bin; the suite
// OctTreeRecordedAnswers replays the inputs and compares.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "octtree.h"

namespace octtreeanswers {

using qnvec::DVec3;

// A digest built word by word.
class Digest {
public:
    explicit Digest(std::uint64_t form) { add(form); }
    Digest& add(std::uint64_t v) {
        h_ = (h_ ^ v) * 0x100000001b3ULL;
        h_ ^= h_ >> 31;
        h_ *= 0x9e3779b97f4a7c15ULL;
        return *this;
    }
    Digest& add(int v) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    Digest& add(bool v) { return add(static_cast<std::uint64_t>(v)); }
    Digest& add(double v) { return add(std::bit_cast<std::uint64_t>(v)); }
    Digest& add(const DVec3& p) { return add(p.x).add(p.y).add(p.z); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Random numbers with a conversion of our own, since the standard fixes no distribution's output.
class Bits {
public:
    explicit Bits(std::uint64_t seed) : rng_(seed) {}
    double unit() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }
    double in(double a, double b) { return a + (b - a) * unit(); }
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    DVec3 inBox(const DVec3& lo, const DVec3& hi) { return {in(lo.x, hi.x), in(lo.y, hi.y), in(lo.z, hi.z)}; }

private:
    std::mt19937_64 rng_;
};

// Opens the protected parts that the structure digest and the three-corner search need.
class AnswerTree : public OctTree {
public:
    using OctTree::OctTree;
    using OctTree::setRealCoordinates;

    // The octants depth first: centre, radius2, half size and diameter by bits, the leaf
    // flag, and each leaf's lists in order.
    std::uint64_t structureDigest() const {
        Digest d(0x5354);
        digestOctant(0, d);
        return d.value();
    }

private:
    void digestOctant(int i, Digest& d) const {
        const SubOct& o = octant(i);
        d.add(o.center).add(o.radius2).add(o.halfSize).add(o.diameter).add(o.isLeaf());
        if (!o.isLeaf()) {
            for (int k = 0; k < 8; ++k) digestOctant(octantChild(i, k), d);
            return;
        }
        d.add(octantTriangles(i).size());
        for (int id : octantTriangles(i)) d.add(id);
        d.add(static_cast<int>(octantSegments(i).size()));
        for (int id : octantSegments(i)) d.add(id);
        d.add(static_cast<int>(octantPoints(i).size()));
        for (int id : octantPoints(i)) d.add(id);
    }
};

// Receives the digests in order with a name for each.
using Sink = std::function<void(const std::string& name, std::uint64_t digest)>;

enum Form : std::uint64_t {
    PointNear = 1,
    SegmentNearIds,
    SegmentNearPairs,
    ShortestSegment,
    TriangleNear,
    SegmentReal,
    SegmentVertices,
    TriangleSegments,
    TriangleTriangles,
    CornerTriangles,
    Inside,
    ShootPoint,
    ShootTriangle,
    AddTriangle,
    Structure,
    Accessors,
};

// One scenario: the real coordinates (kept in step with the tree's vertices), the tree, and
// the box the inputs are drawn from.
struct Scene {
    std::string name;
    std::vector<DVec3> real;
    std::unique_ptr<AnswerTree> tree;
    DVec3 lo, hi;
    bool nearSearches = true;
};

class Runner {
public:
    explicit Runner(Sink sink) : sink_(std::move(sink)) {}

    void run() {
        uniform();
        clustered();
        narrow();
        flat();
        pile();
        torusPatch();
        editing();
        copies();
        boxConstructed();
    }

private:
    void put(const Scene& s, const std::string& what, std::uint64_t digest) { sink_(s.name + "/" + what, digest); }

    // Random triangles of about `size` across and segments of about that length, all on new
    // vertices appended to the scene's real coordinates.
    static void fill(Scene& s, Bits& bits, int triangles, int segments, double size, std::vector<MeshTri>& tris) {
        const std::size_t first = s.real.size();
        for (int i = 0; i < triangles; ++i) {
            const DVec3 c = bits.inBox(s.lo, s.hi);
            for (int k = 0; k < 3; ++k)
                s.real.push_back(c + DVec3{bits.in(-size, size), bits.in(-size, size), bits.in(-size, size)});
        }
        for (int i = 0; i < segments; ++i) {
            const DVec3 c = bits.inBox(s.lo, s.hi);
            s.real.push_back(c);
            s.real.push_back(c + DVec3{bits.in(-size, size), bits.in(-size, size), bits.in(-size, size)});
        }
        for (int i = 0; i < triangles; ++i) {
            const int v = static_cast<int>(first) + 3 * i;
            tris.push_back(MeshTri(v, v + 1, v + 2));
        }
    }

    // Builds the scene's tree over its real coordinates: points on the first `points`
    // vertices, then the triangles, then segments on the vertex pairs after the triangles.
    void build(Scene& s, int points, const std::vector<MeshTri>& tris, int segFirst, int segments, Bits& bits) {
        s.tree = std::make_unique<AnswerTree>(s.real, true);
        for (int i = 0; i < points; ++i) s.tree->addPoint(i, 1000 + i);
        Digest ids(AddTriangle);
        for (std::size_t i = 0; i < tris.size(); ++i) {
            ids.add(s.tree->addTriangle(tris[i], static_cast<int>(i), bits.below(8) == 0));
            if (bits.below(16) == 0) s.tree->setQuadFirstTri(static_cast<int>(i));
        }
        put(s, "add triangles", ids.value());
        for (int i = 0; i < segments; ++i) s.tree->addSegment(segFirst + 2 * i, segFirst + 2 * i + 1, i);
    }

    void structure(const Scene& s, const std::string& phase) {
        put(s, phase + " structure", s.tree->structureDigest());
        int octants = 0, empty = 0;
        s.tree->calculate(octants, empty);
        Digest d(Accessors);
        d.add(octants).add(empty).add(s.tree->getNumTri()).add(s.tree->getNumPoints());
        for (int t = 0; t < s.tree->getNumTri(); ++t) {
            const MeshTri tri = s.tree->getTriangle(t);
            d.add(tri[0]).add(tri[1]).add(tri[2]).add(s.tree->getData(t));
        }
        put(s, phase + " counts", d.value());
    }

    // The distances of a query: per scene extent e, below and above the leaf sizes, and the
    // exact distance to another vertex.
    static double radius(const Scene& s, Bits& bits, int v) {
        const DVec3 d = s.hi - s.lo;
        const double e = std::max({d.x, d.y, d.z});
        static constexpr double f[5] = {0.002, 0.01, 0.04, 0.15, 0.5};
        const int k = bits.below(6);
        if (k < 5) return e * f[k];
        const DVec3& o = s.real[static_cast<std::size_t>(bits.below(static_cast<int>(s.real.size())))];
        const double x = std::sqrt((o - s.real[static_cast<std::size_t>(v)]).norm2());
        return x > 0 ? x : e * 0.01;
    }

    // n rounds of every query form on the scene's tree (the near searches only where the
    // scene has real coordinates for them).
    void queries(Scene& s, const std::string& phase, Bits& bits, int n, AnswerTree* tree = nullptr) {
        AnswerTree& t = tree ? *tree : *s.tree;
        const int nv = t.getNumPoints();
        const std::string p = phase + " q";
        for (int i = 0; i < n; ++i) {
            const std::string at = p + std::to_string(i) + " ";
            const int v = bits.below(nv);
            int w = bits.below(nv);
            if (w == v) w = (v + 1) % nv;
            int u = bits.below(nv);
            if (u == v || u == w) u = (std::max(v, w) + 1) % nv;
            if (s.nearSearches) {
                const double x = radius(s, bits, v);
                {
                    OctTree::IdSet ids;
                    t.findPointNearVertex(v, x, ids);
                    Digest d(PointNear);
                    d.add(v).add(x).add(ids.size());
                    for (int id : ids) d.add(id);
                    put(s, at + "findPointNearVertex", d.value());
                }
                {
                    OctTree::IdSet ids;
                    t.findSegmentNearVertex(v, x, ids);
                    Digest d(SegmentNearIds);
                    d.add(v).add(x).add(ids.size());
                    for (int id : ids) d.add(id);
                    put(s, at + "findSegmentNearVertex ids", d.value());
                }
                {
                    OctTree::SegmentDistanceSet pairs;
                    t.findSegmentNearVertex(v, x, pairs);
                    Digest d(SegmentNearPairs);
                    d.add(v).add(x).add(pairs.size());
                    for (const auto& e : pairs) d.add(e.first).add(e.second);
                    put(s, at + "findSegmentNearVertex pairs", d.value());
                }
                {
                    Digest d(ShortestSegment);
                    d.add(v).add(x).add(t.findShortestSegmentDistanceVertex(v, x));
                    put(s, at + "findShortestSegmentDistanceVertex", d.value());
                }
                {
                    OctTree::TriangleDistanceSet found;
                    t.findTriangleNearPoint(v, x, found);
                    Digest d(TriangleNear);
                    d.add(v).add(x).add(found.size());
                    for (const auto& e : found) d.add(e.tri).add(e.dist2);
                    put(s, at + "findTriangleNearPoint", d.value());
                }
            }
            const DVec3 a = bits.inBox(s.lo, s.hi);
            const DVec3 b = bits.below(2) ? bits.inBox(s.lo, s.hi) : a + (bits.inBox(s.lo, s.hi) - a) * 0.05;
            {
                OctTree::SegmentTriangleSet found;
                const bool r = t.checkIntersection(a, b, found);
                Digest d(SegmentReal);
                d.add(a).add(b).add(r).add(found.size());
                for (const auto& e : found) d.add(e.tri).add(static_cast<int>(e.type)).add(e.param);
                put(s, at + "checkIntersection segment", d.value());
            }
            {
                OctTree::SegmentTriangleSet found;
                const bool r = t.checkIntersection(v, w, found);
                Digest d(SegmentVertices);
                d.add(v).add(w).add(r).add(found.size());
                for (const auto& e : found) d.add(e.tri).add(static_cast<int>(e.type)).add(e.param);
                put(s, at + "checkIntersection vertices", d.value());
            }
            // A stored triangle's own corners, or three vertices drawn at random.
            MeshTri tri(v, w, u);
            if (t.getNumTri() > 0 && bits.below(2)) tri = t.getTriangle(bits.below(t.getNumTri()));
            {
                OctTree::TriangleSegmentSet found;
                const bool r = t.checkIntersection(tri, found);
                Digest d(TriangleSegments);
                d.add(tri[0]).add(tri[1]).add(tri[2]).add(r).add(found.size());
                for (const auto& e : found) d.add(e.seg).add(static_cast<int>(e.type));
                put(s, at + "checkIntersection triangle segments", d.value());
            }
            {
                OctTree::TriangleTriangleSet found;
                const bool r = t.checkIntersection(tri, found);
                Digest d(TriangleTriangles);
                d.add(tri[0]).add(tri[1]).add(tri[2]).add(r).add(found.size());
                for (const auto& e : found) d.add(e.tri).add(static_cast<int>(e.type));
                put(s, at + "checkIntersection triangle triangles", d.value());
            }
            if (i % 3 == 0) {
                const DVec3 c0 = bits.inBox(s.lo, s.hi);
                const DVec3 span = (s.hi - s.lo) * 0.1;
                const DVec3 corners[3] = {c0, c0 + DVec3{span.x * bits.unit(), span.y * bits.unit(), 0},
                                          c0 + DVec3{0, span.y * bits.unit(), span.z * bits.unit()}};
                OctTree::TriangleTriangleSet found;
                const bool r = t.checkIntersection(corners, found);
                Digest d(CornerTriangles);
                d.add(corners[0]).add(corners[1]).add(corners[2]).add(r).add(found.size()).add(t.getNumPoints());
                for (const auto& e : found) d.add(e.tri).add(static_cast<int>(e.type));
                put(s, at + "checkIntersection corners", d.value());
            }
            if (i % 4 == 0) {
                const DVec3 q = bits.inBox(s.lo, s.hi);
                Digest d(Inside);
                d.add(q).add(t.isInside(q));
                put(s, at + "isInside", d.value());
                std::vector<OctTree::ShootHit> hits;
                Digest e(ShootPoint);
                e.add(q).add(t.shoot(q, hits)).add(static_cast<int>(hits.size()));
                for (const auto& h : hits) e.add(h.tri).add(h.side).add(h.param);
                put(s, at + "shoot point", e.value());
            }
            if (i % 4 == 2 && t.getNumTri() > 0) {
                const int tr = bits.below(t.getNumTri());
                const double a0 = bits.unit() * 0.6, a1 = bits.unit() * 0.4;
                const bool flip = bits.below(2) != 0;
                std::vector<OctTree::ShootHit> hits{OctTree::ShootHit{-7, 2, 0.5}};
                Digest d(ShootTriangle);
                d.add(tr).add(a0).add(a1).add(flip).add(t.shoot(tr, a0, a1, flip, hits)).add(static_cast<int>(hits.size()));
                for (const auto& h : hits) d.add(h.tri).add(h.side).add(h.param);
                put(s, at + "shoot triangle", d.value());
            }
        }
    }

    // A scene of points over a box with random triangles and segments.
    void standard(Scene& s, std::uint64_t seed, int points, int triangles, int segments, double size,
                  const std::function<DVec3(Bits&)>& point, int rounds) {
        Bits bits(seed);
        for (int i = 0; i < points; ++i) s.real.push_back(point(bits));
        std::vector<MeshTri> tris;
        fill(s, bits, triangles, segments, size, tris);
        build(s, points, tris, points + 3 * triangles, segments, bits);
        structure(s, "built");
        queries(s, "built", bits, rounds);
    }

    void uniform() {
        Scene s{"uniform", {}, nullptr, {0, 0, 0}, {1, 1, 1}};
        standard(s, 11, 4000, 1500, 800, 0.03, [&](Bits& b) { return b.inBox(s.lo, s.hi); }, 900);
    }

    void clustered() {
        Scene s{"clustered", {}, nullptr, {-2, -1, 0}, {2, 1, 3}};
        Bits centres(12);
        std::vector<DVec3> c;
        for (int k = 0; k < 6; ++k) c.push_back(centres.inBox(s.lo, s.hi));
        standard(s, 13, 4000, 1200, 600, 0.02,
                 [&](Bits& b) {
                     const DVec3& m = c[static_cast<std::size_t>(b.below(6))];
                     const double r = 0.05 * b.unit() * b.unit();
                     return m + DVec3{b.in(-r, r), b.in(-r, r), b.in(-r, r)};
                 },
                 700);
    }

    // All of it within 1e-3 of a point far from the origin.
    void narrow() {
        Scene s{"narrow", {}, nullptr, {100, -50, 7}, {100.001, -49.999, 7.001}};
        standard(s, 14, 2500, 800, 400, 3e-5, [&](Bits& b) { return b.inBox(s.lo, s.hi); }, 500);
    }

    // Points in a plane, the triangles and segments close to it.
    void flat() {
        Scene s{"flat", {}, nullptr, {-1, -1, 0.25}, {1, 1, 0.25}};
        standard(s, 15, 3000, 900, 500, 0.02, [&](Bits& b) { return b.inBox(s.lo, s.hi); }, 600);
    }

    // Hundreds of points on one spot: the leaves at the deepest level keep growing.
    void pile() {
        Scene s{"pile", {}, nullptr, {0, 0, 0}, {1, 1, 1}};
        const DVec3 spot{0.3, 0.6, 0.45};
        standard(s, 16, 1500, 300, 200, 0.01,
                 [&](Bits& b) { return b.below(5) ? spot : b.inBox(s.lo, s.hi); }, 400);
    }

    // A patch of the benchmark's torus, its triangles and their edges as segments.
    void torusPatch() {
        Scene s{"torus", {}, nullptr, {0, 0, 0}, {0, 0, 0}};
        const int around = 1000, tube = 500, ni = 60, nj = 80;
        const double R = 1, r = 0.35, pi = 3.141592653589793;
        for (int i = 0; i <= ni; ++i)
            for (int j = 0; j <= nj; ++j) {
                const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
                s.real.push_back({(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a), r * std::sin(b)});
            }
        s.lo = s.hi = s.real[0];
        for (const DVec3& p : s.real) {
            s.lo = DVec3{std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z)};
            s.hi = DVec3{std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z)};
        }
        auto at = [&](int i, int j) { return i * (nj + 1) + j; };
        s.tree = std::make_unique<AnswerTree>(s.real, true);
        for (int v = 0; v < static_cast<int>(s.real.size()); v += 3) s.tree->addPoint(v, v);
        Digest ids(AddTriangle);
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nj; ++j) {
                ids.add(s.tree->addTriangle(MeshTri(at(i, j), at(i + 1, j), at(i + 1, j + 1)), 2 * j, false));
                ids.add(s.tree->addTriangle(MeshTri(at(i, j), at(i + 1, j + 1), at(i, j + 1)), 2 * j + 1, false));
                s.tree->addSegment(at(i, j), at(i + 1, j + 1), i);
            }
        put(s, "add triangles", ids.value());
        structure(s, "built");
        Bits bits(17);
        queries(s, "built", bits, 900);
    }

    // Triangles removed and added again in turns, slots reused, queries between.
    void editing() {
        Scene s{"editing", {}, nullptr, {-1, 0, 0}, {1, 2, 0.5}};
        Bits bits(18);
        for (int i = 0; i < 1500; ++i) s.real.push_back(bits.inBox(s.lo, s.hi));
        std::vector<MeshTri> tris;
        fill(s, bits, 1200, 300, 0.05, tris);
        // Spare vertices for the triangles added later.
        std::vector<MeshTri> later;
        fill(s, bits, 600, 0, 0.05, later);
        build(s, 1500, tris, 1500 + 3 * 1200, 300, bits);
        structure(s, "built");
        std::size_t next = 0;
        for (int round = 0; round < 6; ++round) {
            Digest ids(AddTriangle);
            for (int k = 0; k < 150; ++k) {
                const int t = bits.below(s.tree->getNumTri());
                s.tree->removeTriangle(t);
                ids.add(t);
            }
            // Removing a whole region collapses its subtrees.
            if (round == 3)
                for (int t = 0; t < s.tree->getNumTri(); ++t) {
                    const MeshTri tri = s.tree->getTriangle(t);
                    if (s.real[static_cast<std::size_t>(tri[0])].x < -0.2) s.tree->removeTriangle(t);
                }
            structure(s, "removed " + std::to_string(round));
            queries(s, "removed " + std::to_string(round), bits, 120);
            for (int k = 0; k < 100 && next < later.size(); ++k, ++next)
                ids.add(s.tree->addTriangle(later[next], 5000 + static_cast<int>(next), bits.below(4) == 0));
            put(s, "edits " + std::to_string(round), ids.value());
            structure(s, "added " + std::to_string(round));
            queries(s, "added " + std::to_string(round), bits, 120);
        }
        // Vertices added after building, kept in step with the real coordinates.
        for (int k = 0; k < 40; ++k) {
            const DVec3 p = bits.inBox(s.lo, s.hi);
            s.real.push_back(p);
            s.tree->addVertex(p);
        }
        const int nv = s.tree->getNumPoints();
        for (int k = 0; k < 13; ++k) {
            s.tree->addTriangle(MeshTri(nv - 40 + 3 * k, nv - 39 + 3 * k, nv - 38 + 3 * k), k, false);
            s.tree->addPoint(nv - 40 + 3 * k, k);
        }
        structure(s, "grown");
        queries(s, "grown", bits, 200);
    }

    // A copy answers as the tree, and editing one leaves the other as it was.
    void copies() {
        Scene s{"copies", {}, nullptr, {0, 0, 0}, {3, 1, 1}};
        Bits bits(19);
        for (int i = 0; i < 2000; ++i) s.real.push_back(bits.inBox(s.lo, s.hi));
        std::vector<MeshTri> tris;
        fill(s, bits, 900, 300, 0.05, tris);
        build(s, 2000, tris, 2000 + 3 * 900, 300, bits);
        AnswerTree copy(*s.tree);
        put(s, "copy's structure", copy.structureDigest());
        queries(s, "copy", bits, 200, &copy);
        for (int k = 0; k < 300; ++k) copy.removeTriangle(bits.below(copy.getNumTri()));
        put(s, "edited copy's structure", copy.structureDigest());
        structure(s, "original after the copy's edits");
        queries(s, "original", bits, 200);
        queries(s, "edited copy", bits, 200, &copy);
    }

    // A tree from the box constructor without real coordinates: intersection searches only.
    void boxConstructed() {
        Scene s{"box", {}, nullptr, {-3, -3, -1}, {3, 3, 1}};
        s.nearSearches = false;
        Bits bits(20);
        std::vector<MeshTri> tris;
        fill(s, bits, 1500, 400, 0.2, tris);
        s.tree = std::make_unique<AnswerTree>(s.lo.x, s.hi.x, s.lo.y, s.hi.y, s.lo.z, s.hi.z, 1500, s.real, false);
        Digest ids(AddTriangle);
        for (const MeshTri& t : tris) ids.add(s.tree->addTriangle(t, 0, bits.below(8) == 0));
        put(s, "add triangles", ids.value());
        for (int i = 0; i < 400; ++i) s.tree->addSegment(3 * 1500 + 2 * i, 3 * 1500 + 2 * i + 1, i);
        structure(s, "built");
        queries(s, "built", bits, 800);
    }

    Sink sink_;
};

// The answers file: "OTA1", the number of digests (64 bits), the digests, little-endian.
inline std::vector<std::uint64_t> readAnswers(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    std::uint64_t n = 0;
    if (!in.read(magic, 4) || std::string(magic, 4) != "OTA1" || !in.read(reinterpret_cast<char*>(&n), 8) ||
        n > (1u << 20))
        return {};
    std::vector<std::uint64_t> out(n);
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(8 * n))) return {};
    return out;
}

inline bool writeAnswers(const std::string& file, const std::vector<std::uint64_t>& digests) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::uint64_t n = digests.size();
    out.write("OTA1", 4);
    out.write(reinterpret_cast<const char*>(&n), 8);
    out.write(reinterpret_cast<const char*>(digests.data()), static_cast<std::streamsize>(8 * n));
    return static_cast<bool>(out);
}

}  // namespace octtreeanswers
