// The octree's structure (normalisation, distribution, splitting, removal, distance functions),
// its queries and the intersection predicates behind them.
#include "octtree.h"


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "exception.h"
#include "qnnan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

constexpr double kRootDiameter = 3.4641016151377544;

// The axis on which v has the largest absolute component; ties go to the later axis.
int dominantAxis(const DVec3& v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax > ay && ax > az) return 0;
    if (ay > az) return 1;
    return 2;
}

// p projected onto the two axes kept when axis drop is dropped, in ascending order.
DVec2 project(const DVec3& p, int drop) {
    if (drop == 0) return {p.y, p.z};
    if (drop == 1) return {p.x, p.z};
    return {p.x, p.y};
}

// The closest point for a query beyond the edge s + t = 1 and one leg; the two such regions
// are mirror images with s and t swapped. u is the parameter that is 0 on that leg, v the
// other; k and len are v's edge's dot product with d and its squared length.
void edgeRegion(double q0, double q1, double den, double k, double len, double& u, double& v) {
    if (q1 > q0) {
        const double num = q1 - q0;
        if (num >= den)
            u = 1, v = 0;
        else
            u = num / den, v = 1 - num / den;
    } else {
        u = 0;
        v = q1 <= 0 ? 1 : k >= 0 ? 0 : -k / len;
    }
}

double component(const DVec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The exported distance functions forward to these, which the searches call directly so that
// they inline.

inline double segmentDistance2(const DVec3& p, const OctTree::LocalSegment& s, DVec3& closest) {
    const double u = ((p - s.start) * s.dir) / s.len2;
    if (u >= 0 && u <= 1)
        closest = s.start + s.dir * u;
    else if (u < 0)
        closest = s.start;
    else
        closest = s.end;
    return (closest - p).norm2();
}

inline double segmentDistance2(const DVec3& p, const OctTree::LocalSegment& s) {
    DVec3 closest;
    return segmentDistance2(p, s, closest);
}

inline double regionDistance2(const DVec3& d, const DVec3& e0, const DVec3& e1, DVec2& st) {
    const double a = e0 * e0, b = e0 * e1, c = e1 * e1, k0 = e0 * d, k1 = e1 * d, f = d * d;
    double det = a * c - b * b;
    double s = b * k1 - c * k0, t = b * k0 - a * k1;
    const double den = a - 2 * b + c;
    if (s + t <= det) {
        if (s >= 0 && t >= 0) {
            if (det == 0) det = 1;
            s /= det;
            t /= det;
        } else if (s < 0 && (t >= 0 || k1 <= 0)) {
            s = 0;
            t = k1 >= 0 ? 0 : -k1 >= c ? 1 : -k1 / c;
        } else {
            t = 0;
            s = k0 >= 0 ? 0 : -k0 >= a ? 1 : -k0 / a;
        }
    } else if (s < 0) {
        edgeRegion(b + k0, c + k1, den, k1, c, s, t);
    } else if (t < 0) {
        edgeRegion(b + k1, a + k0, den, k0, a, t, s);
    } else {
        const double num = c + k1 - b - k0;
        s = num <= 0 ? 0 : num >= den ? 1 : num / den;
        t = 1 - s;
    }
    st = DVec2{s, t};
    return s * (a * s + b * t + 2 * k0) + t * (b * s + c * t + 2 * k1) + f;
}

inline double cornerDistance2(const DVec3& p0, const DVec3& p1, const DVec3& p2, const DVec3& p, DVec2& st) {
    return regionDistance2(p0 - p, p1 - p0, p2 - p0, st);
}

// x when x > 0, else 0 (also for x not a number), without a branch.
inline double positivePart(double x) {
#ifdef __SSE2__
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(x), _mm_setzero_pd()));
#else
    return x > 0 ? x : 0.0;
#endif
}

inline bool sphereMeetsSegment(const DVec3& c, double r2, const OctTree::LocalSegment& s) {
    return segmentDistance2(c, s) < r2;
}

}  // namespace

// ---- construction ----

OctTree::OctTree() {
    octants.emplace_back();
    levels.push_back(Level{0, 0, 0});
}

OctTree::OctTree(const std::vector<DVec3>& pts, bool flag) : OctTree() {
    DVec3 lo{qnGetInf(), qnGetInf(), qnGetInf()};
    DVec3 hi{-qnGetInf(), -qnGetInf(), -qnGetInf()};
    for (const DVec3& p : pts) {
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
    }
    init(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z, pts);
    realCoordinates = &pts;
    sharedVertexTouches = flag;
}

OctTree::OctTree(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax, int n,
                 const std::vector<DVec3>& pts, bool flag)
    : OctTree() {
    init(xmin, xmax, ymin, ymax, zmin, zmax, pts);
    if (n > 0) triangles.reserve(static_cast<std::size_t>(n));
    sharedVertexTouches = flag;
}

OctTree::~OctTree() = default;

void OctTree::init(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                   const std::vector<DVec3>& pts) {
    // No point at all: the box is empty and starts from the origin.
    if (!(xmin <= xmax)) xmin = xmax = 0;
    if (!(ymin <= ymax)) ymin = ymax = 0;
    if (!(zmin <= zmax)) zmin = zmax = 0;
    double d[3] = {xmax - xmin, ymax - ymin, zmax - zmin};
    double c[3] = {(xmin + xmax) / 2, (ymin + ymax) / 2, (zmin + zmax) / 2};
    double m = std::max({d[0], d[1], d[2]});
    // A box with no positive extent (one point, coincident points) would give infinite scales:
    // every axis gets extent 1 instead, widened upwards from its lower bound.
    m = m > 0 ? m / 50 : 1;
    for (int k = 0; k < 3; ++k) {
        if (m > d[k]) {
            c[k] += (m - d[k]) / 2;
            d[k] = m;
        }
    }
    sx = 2 / d[0], sy = 2 / d[1], sz = 2 / d[2];
    aspect = std::max({sx, sy, sz}) / std::min({sx, sy, sz});
    offset = DVec3{-c[0], -c[1], -c[2]};
    octants.clear();
    freeOctantBlocks.clear();
    leafLists.clear();
    freeLeaves.clear();
    pointLists.clear();
    blockParents.clear();
    levels.clear();
    levels.push_back(Level{tol + 3, 1.0, kRootDiameter});
    octants.emplace_back();
    vertices.resize(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) transform(pts[i], vertices[i]);
}

// ---- filling and editing ----

int OctTree::addVertex(const DVec3& p) {
    DVec3 q;
    transform(p, q);
    vertices.push_back(q);
    return static_cast<int>(vertices.size()) - 1;
}

void OctTree::addPoint(int vertexId, int data) {
    points.push_back(Point{vertexId, data});
    addPointAt(0, static_cast<int>(points.size()) - 1, root());
}

void OctTree::addSegment(int vertex0, int vertex1, int data) {
    segments.push_back(Segment{vertex0, vertex1, data});
    addSegmentAt(0, static_cast<int>(segments.size()) - 1, localSegment(vertex0, vertex1), root());
}

int OctTree::addTriangle(const MeshTri& tri, int data, bool inside) {
    int id;
    if (!freeTriangles.empty()) {
        id = freeTriangles.back();
        freeTriangles.pop_back();
    } else {
        id = static_cast<int>(triangles.size());
        triangles.emplace_back();
    }
    Triangle& t = triangles[static_cast<std::size_t>(id)];
    t.tri = tri;
    t.data = data;
    t.flags = inside ? 2 : 0;
    t.normal = DVec3{0, 0, 0};
    t.init(*this);
    if (triBoxes.size() < triangles.size()) triBoxes.resize(triangles.size());
    triBoxes[static_cast<std::size_t>(id)] = boxOf(tri);
    addTriangleAt(0, id, extentOf(t));
    return id;
}

void OctTree::removeTriangle(int t) {
    Triangle& tr = triangles[static_cast<std::size_t>(t)];
    // A second removal of one slot would hand it out twice.
    if (tr.flags & 1) return;
    freeTriangles.push_back(t);
    tr.flags |= 1;
    removeTriangleAt(0, t, root());
}

void OctTree::setQuadFirstTri(int t) { triangles[static_cast<std::size_t>(t)].flags |= 4; }

void OctTree::calculate(int& octants, int& emptyLeaves) const {
    octants = 0;
    emptyLeaves = 0;
    calculateAt(0, octants, emptyLeaves);
}

// ---- transforms ----

void OctTree::transform(const DVec3& p, DVec3& out) const {
    out = DVec3{(p.x + offset.x) * sx, (p.y + offset.y) * sy, (p.z + offset.z) * sz};
}
void OctTree::transformInv(const DVec3& q, DVec3& out) const {
    out = DVec3{q.x / sx - offset.x, q.y / sy - offset.y, q.z / sz - offset.z};
}
void OctTree::transformUni(const DVec3& v, DVec3& out) const { out = DVec3{sx * v.x, sy * v.y, sz * v.z}; }
void OctTree::transformUniInv(const DVec3& v, DVec3& out) const { out = DVec3{v.x / sx, v.y / sy, v.z / sz}; }

// ---- triangle normal ----

void OctTree::Triangle::init(const OctTree& tree) {
    const DVec3& t0 = tree.vertex(tri[0]);
    const DVec3 e1 = tree.vertex(tri[1]) - t0;
    const DVec3 e2 = tree.vertex(tri[2]) - t0;
    const DVec3 n = qnvec::cross(e1, e2);
    if (n.norm2() > 0) {
        normal = n * (1.0 / n.norm());
        return;
    }
    const DVec3 e = e2.norm2() > e1.norm2() ? e2 : e1;
    if (e.norm2() <= 0) {
        normal = DVec3{1, 0, 0};
        return;
    }
    const double ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
    DVec3 p;
    if (ax > ay)
        p = ax > az ? DVec3{e.y, -e.x, 0} : DVec3{0, -e.z, e.y};
    else
        p = ay > az ? DVec3{-e.y, e.x, 0} : DVec3{0, -e.z, e.y};
    normal = p * (1.0 / p.norm());
}

// ---- octants ----

OctTree::SubOct OctTree::octant(int i) const {
    // The child numbers on the way up, then the centres down from the root's as the splits
    // took them.
    int path[64];
    int depth = 0;
    for (int j = i; j != 0 && depth < 64; j = blockParents[static_cast<std::size_t>((j - 1) / 8)])
        path[depth++] = (j - 1) % 8;
    SubOct o = root();
    while (depth > 0) o = childOf(o, path[--depth]);
    return o;
}

const OctTree::LeafLists& OctTree::noLists() {
    static const LeafLists none;
    return none;
}

int OctTree::newLeafLists() {
    if (freeLeaves.empty()) {
        leafLists.emplace_back();
        return static_cast<int>(leafLists.size()) - 1;
    }
    const int k = freeLeaves.back();
    freeLeaves.pop_back();
    return k;
}

void OctTree::freeLeafLists(int k) {
    if (k < 0) return;
    leafLists[static_cast<std::size_t>(k)] = LeafLists();
    freeLeaves.push_back(k);
}

const OctTree::PointList& OctTree::noPoints() {
    static const PointList none;
    return none;
}

OctTree::PointList::PointList(const PointList& o) {
    const std::size_t n = o.size();
    if (n == 0) return;
    const std::size_t room = roomFor(n);
    d_ = qnvec::QnVecAlloc<std::uint32_t>().allocate(words(room));
    std::memcpy(d_, o.d_, sizeof(std::uint32_t) * (1 + n));
    std::memcpy(d_ + 1 + room, o.codes(), 3 * n);
}

void OctTree::PointList::push(int id, const PointCode& code) {
    static_assert(roomFor(32) == 32, "the rooms of both rules meet at 32 points");
    const std::size_t n = size();
    if (!d_ || n == roomFor(n)) {
        const std::size_t room = roomFor(n + 1);
        std::uint32_t* fresh = qnvec::QnVecAlloc<std::uint32_t>().allocate(words(room));
        if (d_) {
            std::memcpy(fresh + 1, d_ + 1, sizeof(std::uint32_t) * n);
            std::memcpy(fresh + 1 + room, codes(), 3 * n);
            release();
        }
        d_ = fresh;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(n + 1);
    std::memcpy(d_, &count, sizeof count);
    const std::int32_t i = id;
    std::memcpy(d_ + 1 + n, &i, sizeof i);
    std::memcpy(reinterpret_cast<unsigned char*>(d_ + 1 + roomFor(n + 1)) + 3 * n, code.c, 3);
}

void OctTree::PointList::release() {
    if (d_) qnvec::QnVecAlloc<std::uint32_t>().deallocate(d_, words(roomFor(size())));
    d_ = nullptr;
}

void OctTree::addPointAt(int i, int id, const SubOct& o) {
    if (o.isLeaf()) {
        const DVec3& p = vertex(points[static_cast<std::size_t>(id)].vertex);
        // A point lies in its leaf's sphere, except in the root leaf, which takes every point.
        const double scale = codeScale(o);
        PointCode code{};
        for (int a = 0; a < 3; ++a) {
            const double v = (p[a] - o.center[a]) * scale;
            if (!(std::fabs(v) <= 127)) {
                code.c[0] = PointCode::kUnframed;
                break;
            }
            code.c[a] = static_cast<std::int8_t>(std::nearbyint(v));
        }
        if (pointLists.size() <= static_cast<std::size_t>(i)) {
            // As long as the octant array, which grows by a quarter.
            if (pointLists.capacity() < octants.size()) pointLists.reserve(octants.capacity());
            pointLists.resize(octants.size());
        }
        PointList& l = pointLists[static_cast<std::size_t>(i)];
        l.push(id, code);
        if (splitDue(o, static_cast<int>(l.size()))) rehash(i, o);
        return;
    }
    const DVec3& v = vertex(points[static_cast<std::size_t>(id)].vertex);
    for (int k = 0; k < 8; ++k) {
        const SubOct child = childOf(o, k);
        if (child.radius2 > (child.center - v).norm2()) addPointAt(o.firstChild + k, id, child);
    }
}

void OctTree::addSegmentAt(int i, int id, const LocalSegment& segment, const SubOct& o) {
    if (o.isLeaf()) {
        LeafLists& l = lists(i);
        l.segments.push(id);
        if (splitDue(o, l.segments.size())) rehash(i, o);
        return;
    }
    for (int k = 0; k < 8; ++k) {
        const SubOct child = childOf(o, k);
        if (sphereMeetsSegment(child.center, child.radius2, segment))
            addSegmentAt(o.firstChild + k, id, segment, child);
    }
}

OctTree::TriExtent OctTree::extentOf(const Triangle& triangle) const {
    TriExtent e;
    for (int k = 0; k < 3; ++k) e.p[k] = &vertex(triangle.tri[k]);
    const DVec3 &p0 = *e.p[0], &p1 = *e.p[1], &p2 = *e.p[2];
    for (int i = 0; i < 3; ++i) {
        e.lo[i] = std::min({p0[i], p1[i], p2[i]});
        e.hi[i] = std::max({p0[i], p1[i], p2[i]});
    }
    return e;
}

bool OctTree::meets(const Triangle& triangle, const DVec3& c, double r2) const {
    return meets(extentOf(triangle), c, r2);
}

bool OctTree::meets(const TriExtent& e, const DVec3& c, double r2) {
    // The triangle's box and corners answer most tests; the distance decides the rest.
    double box2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double lo = e.lo[i], hi = e.hi[i];
        const double gap = c[i] < lo ? lo - c[i] : c[i] > hi ? c[i] - hi : 0;
        box2 += gap * gap;
    }
    if (box2 >= r2) return false;
    return meetsPastBox(e, c, r2);
}

namespace {

// meetsPastBox of the corners, inline for the insertion; the distance, seldom needed, is not.
inline bool cornersMeet(const DVec3& p0, const DVec3& p1, const DVec3& p2, const DVec3& c, double r2) {
    // The three corners at once: which of them decides is not predictable.
    if (((p0 - c).norm2() < r2) | ((p1 - c).norm2() < r2) | ((p2 - c).norm2() < r2)) return true;
    DVec2 st;
    return regionDistance2(p0 - c, p1 - p0, p2 - p0, st) < r2;
}

}  // namespace

bool OctTree::meetsPastBox(const TriExtent& e, const DVec3& c, double r2) {
    return cornersMeet(*e.p[0], *e.p[1], *e.p[2], c, r2);
}

void OctTree::addTriangleAt(int i, int id, const TriExtent& e) {
    const SubOct o = octant(i);
    if (meets(e, o.center, o.radius2)) insertTriangle(i, id, e, o);
}

OctTree::TriBox OctTree::boxOf(const MeshTri& tri) const {
    const DVec3& t0 = vertex(tri[0]);
    const DVec3& t1 = vertex(tri[1]);
    const DVec3& t2 = vertex(tri[2]);
    // The segment test divides by f; where it is zero or small against e11 * e22 (corners
    // nearly collinear) its plane coordinates are undefined or ill-conditioned and a contact
    // may lie anywhere, so no box may turn the triangle away; nor where a corner lies beyond
    // the grid, or is not a number.
    const DVec3 e1 = t1 - t0, e2 = t2 - t0;
    const double e12 = e1 * e2, e11 = e1 * e1, e22 = e2 * e2;
    const double f = e12 * e12 - e11 * e22;
    const bool conditioned = std::fabs(f) > 1e-8 * e11 * e22 && std::fabs(f) > 1e-300;
    TriBox b;
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min({t0[a], t1[a], t2[a]}), hi = std::max({t0[a], t1[a], t2[a]});
        // Scaling by a power of two is exact; the grid's steps are exact floats.
        const double l = std::floor(lo * 16384), h = std::ceil(hi * 16384);
        const bool bounded = std::fabs(lo) < 1.99 && std::fabs(hi) < 1.99;
        b.lo[a] = bounded ? static_cast<std::int16_t>(l) : TriBox::kOpenLow;
        b.hi[a] = bounded ? static_cast<std::int16_t>(h) : TriBox::kOpenHigh;
    }
    if (!conditioned)
        for (int a = 0; a < 3; ++a) b.lo[a] = TriBox::kOpenLow, b.hi[a] = TriBox::kOpenHigh;
    return b;
}

void OctTree::appendToLeaf(int i, int id) {
    LeafLists& l = lists(i);
    l.triangles.push(id);
    const TriBox& b = triBoxes[static_cast<std::size_t>(id)];
    for (int a = 0; a < 3; ++a) {
        l.lo[a] = std::min(l.lo[a], b.low(a));
        l.hi[a] = std::max(l.hi[a], b.high(a));
    }
}

void OctTree::insertTriangle(int i, int id, const TriExtent& e, const SubOct& o) {
    if (o.isLeaf()) {
        appendToLeaf(i, id);
        if (splitDue(o, lists(i).triangles.size())) rehash(i, o);
        return;
    }
    // Each child's own test, made here on its computed sphere so that only the children
    // taking the triangle are read. The children's centres take two values per axis: the
    // squared gaps of the box test are taken once for each and summed per child, in the order
    // of meets.
    const double r2 = o.childRadius2(*this);
    const double h = o.halfSize / 2;
    const double centre[3] = {o.center.x, o.center.y, o.center.z};
    double at[3][2];
    unsigned past = 0;
#ifdef __SSE2__
    // Both centres of an axis in one register: c < lo exactly when lo - c > 0 (never for a
    // side not a number), and then c - hi < 0, so the gap of meets is the sum of the two
    // differences clamped at zero (the clamp gives zero for a difference not a number).
    __m128d gap2[3];
    for (int a = 0; a < 3; ++a) {
        const __m128d c = _mm_add_pd(_mm_set1_pd(centre[a]), _mm_set_pd(h, -h));
        _mm_storeu_pd(at[a], c);
        const __m128d below = _mm_max_pd(_mm_sub_pd(_mm_set1_pd(e.lo[a]), c), _mm_setzero_pd());
        const __m128d above = _mm_max_pd(_mm_sub_pd(c, _mm_set1_pd(e.hi[a])), _mm_setzero_pd());
        const __m128d gap = _mm_add_pd(below, above);
        gap2[a] = _mm_mul_pd(gap, gap);
    }
    // The sums of child k = x + 2y + 4z in the order of meets, (x + y) + z, two children a
    // register; a child is past the box test when its sum is not at least r2.
    const __m128d y0 = _mm_unpacklo_pd(gap2[1], gap2[1]), y1 = _mm_unpackhi_pd(gap2[1], gap2[1]);
    const __m128d z0 = _mm_unpacklo_pd(gap2[2], gap2[2]), z1 = _mm_unpackhi_pd(gap2[2], gap2[2]);
    const __m128d xy0 = _mm_add_pd(gap2[0], y0), xy1 = _mm_add_pd(gap2[0], y1);
    const __m128d limit = _mm_set1_pd(r2);
    past = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(_mm_add_pd(xy0, z0), limit))) |
           static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(_mm_add_pd(xy1, z0), limit))) << 2 |
           static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(_mm_add_pd(xy0, z1), limit))) << 4 |
           static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(_mm_add_pd(xy1, z1), limit))) << 6;
#else
    double gap2[3][2];
    for (int a = 0; a < 3; ++a)
        for (int side = 0; side < 2; ++side) {
            const double c = centre[a] + (side ? h : -h);
            const double gap = positivePart(e.lo[a] - c) + positivePart(c - e.hi[a]);
            at[a][side] = c;
            gap2[a][side] = gap * gap;
        }
    for (int k = 0; k < 8; ++k) {
        const int ix = k & 1, iy = (k >> 1) & 1, iz = (k >> 2) & 1;
        past |= static_cast<unsigned>(!(gap2[0][ix] + gap2[1][iy] + gap2[2][iz] >= r2)) << k;
    }
#endif
    // The children past the box test, in ascending order.
    for (; past != 0; past &= past - 1) {
        const int k = __builtin_ctz(past);
        const int ix = k & 1, iy = (k >> 1) & 1, iz = (k >> 2) & 1;
        const DVec3 c{at[0][ix], at[1][iy], at[2][iz]};
        if (cornersMeet(*e.p[0], *e.p[1], *e.p[2], c, r2))
            insertTriangle(o.firstChild + k, id, e, viewAt(o.firstChild + k, c, o.depth + 1));
    }
}

void OctTree::reAddTriangle(int id, int i) { reAddTriangle(id, i, octant(i)); }

void OctTree::reAddTriangle(int id, int i, const SubOct& o) {
    if (!meets(triangles[static_cast<std::size_t>(id)], o.center, o.radius2)) return;
    if (o.isLeaf()) {
        const LeafLists& l = listsOf(i);
        if (std::find(l.triangles.begin(), l.triangles.end(), id) == l.triangles.end()) appendToLeaf(i, id);
        if (splitDue(o, listsOf(i).triangles.size())) rehash(i, o);
        return;
    }
    for (int k = 0; k < 8; ++k) reAddTriangle(id, o.firstChild + k, childOf(o, k));
}

void OctTree::rehash(int i, const SubOct& leaf) {
    int first;
    if (!freeOctantBlocks.empty()) {
        first = freeOctantBlocks.back();
        freeOctantBlocks.pop_back();
    } else {
        first = static_cast<int>(octants.size());
        // Growth by a quarter: a doubling array could hold twice what the tree needs.
        if (octants.size() + 8 > octants.capacity()) octants.reserve(octants.size() + octants.size() / 4 + 64);
        octants.resize(octants.size() + 8);
        blockParents.resize(blockParents.size() + 1);
    }
    blockParents[static_cast<std::size_t>((first - 1) / 8)] = i;
    // Every child of this depth has the sizes the first split to it gave.
    if (levels.size() == static_cast<std::size_t>(leaf.depth) + 1)
        levels.push_back(Level{leaf.childRadius2(*this), leaf.halfSize / 2, leaf.diameter / 2});
    // The leaf's record as it is now: the view may predate its first entry.
    const int record = node(i).lists;
    LeafLists old = record < 0 ? LeafLists() : std::move(lists(i));
    freeLeafLists(record);
    for (int k = 0; k < 8; ++k) octants[static_cast<std::size_t>(first + k)] = OctNode{};
    OctNode& n = octants[static_cast<std::size_t>(i)];
    n.firstChild = first;
    n.lists = -1;
    const SubOct o = viewAt(i, leaf.center, leaf.depth);
    // Octant i now hands each triangle to its new children on their spheres.
    for (int id : old.triangles) insertTriangle(i, id, extentOf(triangles[static_cast<std::size_t>(id)]), o);
    for (int id : old.segments) {
        const Segment& s = segments[static_cast<std::size_t>(id)];
        addSegmentAt(i, id, localSegment(s.vertex0, s.vertex1), o);
    }
    if (static_cast<std::size_t>(i) < pointLists.size()) {
        const PointList held = std::move(pointLists[static_cast<std::size_t>(i)]);
        for (std::size_t j = 0; j < held.size(); ++j) addPointAt(i, held.ids()[j], o);
    }
}

void OctTree::freeChildren(int i) {
    const int first = node(i).firstChild;
    for (int k = first; k < first + 8; ++k) {
        if (!node(k).isLeaf())
            freeChildren(k);
        freeLeafLists(node(k).lists);
        octants[static_cast<std::size_t>(k)].lists = -1;
        if (static_cast<std::size_t>(k) < pointLists.size()) pointLists[static_cast<std::size_t>(k)].release();
    }
    freeOctantBlocks.push_back(first);
    OctNode& o = octants[static_cast<std::size_t>(i)];
    o.firstChild = -1;
    o.lists = -1;
}

bool OctTree::removeTriangleAt(int i, int id, const SubOct& o) {
    if (o.isLeaf() && listsOf(i).empty() && pointsAt(i).empty()) return true;
    if (!meets(triangles[static_cast<std::size_t>(id)], o.center, o.radius2)) return false;
    if (o.isLeaf()) {
        LeafLists& l = lists(i);
        int* it = std::find(l.triangles.begin(), l.triangles.end(), id);
        // The last id moves into the hole.
        if (it != l.triangles.end()) l.triangles.removeAt(static_cast<std::size_t>(it - l.triangles.begin()));
        return l.empty() && pointsAt(i).empty();
    }
    bool all = true;
    for (int k = 0; k < 8; ++k) all = removeTriangleAt(o.firstChild + k, id, childOf(o, k)) && all;
    if (all) freeChildren(i);
    return all;
}

void OctTree::calculateAt(int i, int& count, int& emptyLeaves) const {
    ++count;
    const OctNode& o = node(i);
    if (o.isLeaf()) {
        if (listsOf(i).triangles.size() == 0) ++emptyLeaves;
        return;
    }
    for (int k = 0; k < 8; ++k) calculateAt(o.firstChild + k, count, emptyLeaves);
}

bool OctTree::findTriIx(int id, std::vector<int>& path, int i) const {
    const OctNode& o = node(i);
    if (o.isLeaf()) {
        const LeafLists& l = listsOf(i);
        if (std::find(l.triangles.begin(), l.triangles.end(), id) == l.triangles.end()) return false;
        path.push_back(i);
        return true;
    }
    bool found = false;
    for (int k = 0; k < 8; ++k) {
        if (findTriIx(id, path, o.firstChild + k) && !found) {
            path.push_back(i);
            found = true;
        }
    }
    return found;
}

// ---- distances ----

double OctTree::pointSegmentDistance2(const DVec3& p, const LocalSegment& s) { return segmentDistance2(p, s); }

double OctTree::pointSegmentDistance2(const DVec3& p, const LocalSegment& s, DVec3& closest) {
    return segmentDistance2(p, s, closest);
}

bool OctTree::sphereSegmentIntersect(const DVec3& c, double r2, const LocalSegment& s) {
    return sphereMeetsSegment(c, r2, s);
}

double OctTree::trianglePointDistance2(const qnvec::Vector<DVec3>& verts, const Triangle& triangle, const DVec3& p,
                                       DVec2& st) {
    return cornerDistance2(verts[static_cast<std::size_t>(triangle.tri[0])],
                           verts[static_cast<std::size_t>(triangle.tri[1])],
                           verts[static_cast<std::size_t>(triangle.tri[2])], p, st);
}

double OctTree::trianglePointDistance2(const DVec3& p0, const DVec3& p1, const DVec3& p2, const DVec3& p, DVec2& st) {
    return cornerDistance2(p0, p1, p2, p, st);
}

double OctTree::trianglePointDistance2Aux(const DVec3& d, const DVec3& e0, const DVec3& e1, DVec2& st) {
    return regionDistance2(d, e0, e1, st);
}

double OctTree::segmentSegmentDistance2(const LocalSegment& s1, const LocalSegment& s2) {
    const DVec3 u = s1.dir, v = s2.dir, w = s1.start - s2.start;
    const double a = s1.len2, b = u * v, c = s2.len2, k0 = u * w, k1 = v * w, D = a * c - b * b;
    double sN, sD, tN, tD;
    if (D < 1e-6) {
        sN = 0, sD = 1, tN = k1, tD = c;
    } else {
        sD = tD = D;
        sN = b * k1 - c * k0;
        tN = a * k1 - b * k0;
        if (sN < 0) {
            sN = 0, tN = k1, tD = c;
        } else if (sN > sD) {
            sN = sD, tN = k1 + b, tD = c;
        }
    }
    if (tN < 0) {
        tN = 0;
        if (-k0 < 0)
            sN = 0;
        else if (-k0 > a)
            sN = sD;
        else
            sN = -k0, sD = a;
    } else if (tN > tD) {
        tN = tD;
        const double g = b - k0;
        if (g < 0)
            sN = 0;
        else if (g > a)
            sN = sD;
        else
            sN = g, sD = a;
    }
    return (w + u * (sN / sD) - v * (tN / tD)).norm2();
}

// ---- intersection predicates ----

OctTree::IntersectionType OctTree::segmentTriangleIntersection(const Triangle& triangle, const LocalSegment& seg,
                                                               double& param) const {
    const DVec3& n = triangle.normal;
    const DVec3& t0 = vertex(triangle.tri[0]);
    const DVec3& t1 = vertex(triangle.tri[1]);
    const DVec3& t2 = vertex(triangle.tri[2]);
    const double c = n * seg.dir;
    const double h = n * (seg.start - t0);
    if (std::fabs(c) >= 1e-5) {
        param = -h / c;
        if (param < -tol || param > 1 + tol) return NoIntersection;
        const DVec3 x = seg.start + seg.dir * param - t0;
        const DVec3 e1 = t1 - t0, e2 = t2 - t0;
        const double e12 = e1 * e2, e11 = e1 * e1, e22 = e2 * e2, e1x = e1 * x, e2x = e2 * x;
        const double f = e12 * e12 - e11 * e22;
        const double s = (e2x * e12 - e1x * e22) / f;
        const double t = (e1x * e12 - e2x * e11) / f;
        if (s < -tol || s > 1 + tol || t < -tol || s + t > 1 + tol) return NoIntersection;
        if (s > tol && s < 1 - tol && t > tol && s + t < 1 - tol) return Crossing;
        if (param >= tol && param <= 1 - tol) return EdgeTouch;
        const bool corner = (s < tol && t < tol) || (s < tol && t > 1 - tol) || (s > 1 - tol && t < tol);
        return corner ? VertexTouch : EdgeTouch;
    }
    if (std::fabs(h) > 1e-8) return NoIntersection;
    const int drop = dominantAxis(n);
    const DVec2 a = project(t0, drop), b = project(t1, drop), d = project(t2, drop);
    const DVec2 p = project(seg.start, drop), q = project(seg.end, drop);
    if (segment2DIntersect(p, q, a, b) || segment2DIntersect(p, q, b, d) || segment2DIntersect(p, q, d, a))
        return Coplanar;
    return NoIntersection;
}

bool OctTree::segment2DIntersect(const DVec2& p0, const DVec2& p1, const DVec2& q0, const DVec2& q1) {
    if ((p0 - q0).norm2() < 1e-16) return true;
    const DVec2 u = p1 - p0, v = q1 - q0, w = p0 - q0;
    const double k = v.x * u.y - v.y * u.x;
    if (std::fabs(k) <= 1e-7) return false;
    const double a = (w.y * v.x - w.x * v.y) / k;
    const double b = (w.x * u.y - w.y * u.x) / k;
    return a >= -1 && a <= 0 && b >= 0 && b <= 1;
}

OctTree::IntersectionType OctTree::triangleIntersection(const Triangle& A, const Triangle& B) const {
    const DVec3& nA = A.normal;
    const DVec3& nB = B.normal;
    int shared[3];
    int numShared = 0;
    for (int i = 0; i < 3; ++i)
        if (B.tri.hasVertex(A.tri[i])) shared[numShared++] = A.tri[i];
    if (numShared == 3) return Coplanar;
    if (numShared == 2) {
        const double cosine = nA * nB;
        if (cosine * cosine < 1 - tol) return EdgeTouch;
        const int drop = dominantAxis(nA);
        int oA = A.tri[0], oB = B.tri[0];
        for (int i = 0; i < 3; ++i) {
            if (A.tri[i] != shared[0] && A.tri[i] != shared[1]) oA = A.tri[i];
            if (B.tri[i] != shared[0] && B.tri[i] != shared[1]) oB = B.tri[i];
        }
        const DVec2 s0 = project(vertex(shared[0]), drop), s1 = project(vertex(shared[1]), drop);
        const bool leftA = project(vertex(oA), drop).inHalfPlane(s0, s1);
        const bool leftB = project(vertex(oB), drop).inHalfPlane(s0, s1);
        return leftA == leftB ? Crossing : EdgeTouch;
    }
    if (numShared == 1) {
        if (sharedVertexTouches) return VertexTouch;
        const int v = shared[0];
        const int ib = B.tri.getIndex(v), ia = A.tri.getIndex(v);
        static constexpr int oppB[3][2] = {{1, 2}, {0, 2}, {1, 0}};
        static constexpr int oppA[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        double param;
        if (segmentTriangleIntersection(A, localSegment(B.tri[oppB[ib][0]], B.tri[oppB[ib][1]]), param) !=
            NoIntersection)
            return Crossing;
        if (segmentTriangleIntersection(B, localSegment(A.tri[oppA[ia][0]], A.tri[oppA[ia][1]]), param) !=
            NoIntersection)
            return Crossing;
        return VertexTouch;
    }

    // Side codes of each triangle's vertices against the other's plane.
    const DVec3 a[3] = {vertex(A.tri[0]), vertex(A.tri[1]), vertex(A.tri[2])};
    const DVec3 b[3] = {vertex(B.tri[0]), vertex(B.tri[1]), vertex(B.tri[2])};
    double dA[3], dB[3];
    const double offA = nA * a[0], offB = nB * b[0];
    for (int k = 0; k < 3; ++k) {
        dB[k] = nA * b[k] - offA;
        dA[k] = nB * a[k] - offB;
    }
    auto code = [](double d, double eps) { return d > eps ? 1 : d < -eps ? 2 : 4; };
    int cA[3], cB[3];
    double eps = 1e-6;
    bool adapted = false;
    for (;;) {
        for (int k = 0; k < 3; ++k) cB[k] = code(dB[k], eps);
        if ((cB[0] == 1 && cB[1] == 1 && cB[2] == 1) || (cB[0] == 2 && cB[1] == 2 && cB[2] == 2)) return NoIntersection;
        for (int k = 0; k < 3; ++k) cA[k] = code(dA[k], eps);
        if ((cA[0] == 1 && cA[1] == 1 && cA[2] == 1) || (cA[0] == 2 && cA[1] == 2 && cA[2] == 2)) return NoIntersection;
        const bool anyZero = cA[0] == 4 || cA[1] == 4 || cA[2] == 4 || cB[0] == 4 || cB[1] == 4 || cB[2] == 4;
        if (!anyZero || adapted) break;
        double sum = 0;
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            if (cA[k] != 4) sum += std::fabs(dA[k]), ++count;
            if (cB[k] != 4) sum += std::fabs(dB[k]), ++count;
        }
        if (count == 0) break;
        eps = sum / count * 0.001;
        adapted = true;
    }
    const bool anyZero = cA[0] == 4 || cA[1] == 4 || cA[2] == 4 || cB[0] == 4 || cB[1] == 4 || cB[2] == 4;
    const DVec3 L = qnvec::cross(nA, nB);
    if (anyZero || L.norm2() < 0.01) {
        const bool aInB = cA[0] == 4 && cA[1] == 4 && cA[2] == 4;
        const bool bInA = cB[0] == 4 && cB[1] == 4 && cB[2] == 4;
        const double cosine = nA * nB;
        const int kind = (aInB || bInA) ? 1 : cosine * cosine > 0.81 ? 2 : 0;
        for (int pass = 0; pass < 2; ++pass) {
            const int drop = dominantAxis(pass == 0 ? nA : nB);
            DVec2 pa[3], pb[3];
            for (int k = 0; k < 3; ++k) pa[k] = project(a[k], drop), pb[k] = project(b[k], drop);
            bool met = false;
            for (int i = 0; i < 3 && !met; ++i)
                for (int j = 0; j < 3 && !met; ++j) {
                    if (i == 2 && j == 2) continue;
                    met = segment2DIntersect(pa[i], pa[(i + 1) % 3], pb[j], pb[(j + 1) % 3]);
                }
            if (met) {
                if (kind == 1) return Crossing;
            } else {
                const double area = qnvec::cross(pa[1] - pa[0], pa[2] - pa[0]);
                const bool bInside = (area > eps && pb[0].inTriangle(pa[0], pa[1], pa[2])) ||
                                     (area < -eps && pb[0].inTriangle(pa[0], pa[2], pa[1]));
                if (!bInside) {
                    const double areaB = qnvec::cross(pb[1] - pb[0], pb[2] - pb[0]);
                    if (std::fabs(areaB) <= eps) return NoIntersection;
                    const bool aInside = areaB > eps ? pa[0].inTriangle(pb[0], pb[1], pb[2])
                                                     : pa[0].inTriangle(pb[0], pb[2], pb[1]);
                    if (!aInside) return NoIntersection;
                }
                if (kind == 1) return Crossing;
            }
            if (!(kind == 0 && pass == 0)) break;
        }
    }

    // Interval test along the line of the two planes.
    const int axis = dominantAxis(L);
    auto interval = [axis](const DVec3* v, const double* d, const int* c, double& lo, double& hi) {
        int l, o0, o1;
        if (c[1] == c[2])
            l = 0, o0 = 1, o1 = 2;
        else if (c[0] == c[1])
            l = 2, o0 = 1, o1 = 0;
        else if (c[1] == 4)
            l = 0, o0 = 1, o1 = 2;
        else
            l = 1, o0 = 0, o1 = 2;
        const double xl = component(v[l], axis);
        const double e0 = xl + (component(v[o0], axis) - xl) * d[l] / (d[l] - d[o0]);
        const double e1 = xl + (component(v[o1], axis) - xl) * d[l] / (d[l] - d[o1]);
        lo = std::min(e0, e1);
        hi = std::max(e0, e1);
    };
    double loA, hiA, loB, hiB;
    interval(a, dA, cA, loA, hiA);
    interval(b, dB, cB, loB, hiB);
    if (hiA < loB || hiB < loA) return NoIntersection;
    return triangleIntersectionCareful(A, B);
}

OctTree::IntersectionType OctTree::triangleIntersectionCareful(const Triangle& A, const Triangle& B) const {
    static constexpr int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    double param;
    for (const auto& e : edges)
        if (segmentTriangleIntersection(B, localSegment(A.tri[e[0]], A.tri[e[1]]), param) != NoIntersection)
            return Crossing;
    for (const auto& e : edges)
        if (segmentTriangleIntersection(A, localSegment(B.tri[e[0]], B.tri[e[1]]), param) != NoIntersection)
            return Crossing;
    return NoIntersection;
}

bool OctTree::inHalfPlane(int vertexId, const DVec3& c0, const DVec3& c1, const DVec3& c2) const {
    const DVec3 n = qnvec::cross(c1 - c0, c2 - c0);
    return n * vertex(vertexId) > n * c0 - tol;
}

bool OctTree::pointInTet(int vertexId, const std::array<DVec3, 4>& c) const {
    // Quick rejection against the box of all four corners widened by tol, which turns away
    // no vertex that passes the half-space tests.
    const DVec3& p = vertex(vertexId);
    for (int axis = 0; axis < 3; ++axis) {
        double lo = component(c[0], axis), hi = lo;
        for (int k = 1; k < 4; ++k) {
            lo = std::min(lo, component(c[k], axis));
            hi = std::max(hi, component(c[k], axis));
        }
        const double x = component(p, axis);
        if (x < lo - tol || x > hi + tol) return false;
    }
    return inHalfPlane(vertexId, c[0], c[1], c[2]) && inHalfPlane(vertexId, c[0], c[3], c[1]) &&
           inHalfPlane(vertexId, c[1], c[3], c[2]) && inHalfPlane(vertexId, c[2], c[3], c[0]);
}

// ---- checked marks ----

namespace {

// The marks of the calling operating-system thread; a thread runs one query at a time, so one
// set serves every tree and every team the thread is part of.
OctTree::Marks& threadMarks() {
    thread_local OctTree::Marks marks;
    return marks;
}

// The walk's marks, apart from the queries' so that a walk's callbacks can query.
OctTree::Marks& threadWalkMarks() {
    thread_local OctTree::Marks marks;
    return marks;
}

}  // namespace

OctTree::Marks& OctTree::clearChecked(std::size_t n) const {
    Marks& marks = threadMarks();
    marks.clear(static_cast<std::uint32_t>(n));
    return marks;
}

OctTree::Marks& OctTree::clearWalkChecked(std::size_t n) const {
    Marks& marks = threadWalkMarks();
    marks.clear(static_cast<std::uint32_t>(n));
    return marks;
}

// ---- near-vertex searches ----

void OctTree::requireRealCoordinates() const {
    if (realCoordinates == nullptr)
        QN_THROW("Internal_geometry_error", "octree near-vertex search without real coordinates");
    if (realCoordinates->size() < vertices.size())
        QN_THROW("Internal_geometry_error", "octree near-vertex search: " + std::to_string(realCoordinates->size()) +
                                                " real coordinates for " + std::to_string(vertices.size()) +
                                                " vertices");
}

OctTree::Reach OctTree::reachOf(int vertexId, double x) const {
    return Reach{vertex(vertexId), DVec3{x * sx, x * sy, x * sz}, x * std::max({sx, sy, sz})};
}

namespace {

// The margin of segment contacts beyond the boxes of the segment and the triangle, in
// normalised units (the root cube is 2 wide).
constexpr double kSegmentMargin = 1e-4;
// Half the largest extent of a segment whose box is worth testing triangles against.
constexpr double kShortSegment = 0.05;

// The reach on each axis, in normalised units, of a real distance x about the normalised
// point n: wide enough that no point or box within x in real coordinates, normalised with
// rounding, falls outside it.
inline DVec3 nearMarginAt(const DVec3& n, const DVec3& scaled) {
    return DVec3{scaled.x * (1 + 1e-9) + 1e-9 * (1 + std::fabs(n.x)), scaled.y * (1 + 1e-9) + 1e-9 * (1 + std::fabs(n.y)),
                 scaled.z * (1 + 1e-9) + 1e-9 * (1 + std::fabs(n.z))};
}

bool beyond(const DVec3& q, const DVec3& p0, const DVec3& p1, const DVec3& p2, double x) {
    for (int i = 0; i < 3; ++i)
        if (q[i] + x <= std::min({p0[i], p1[i], p2[i]}) || q[i] - x >= std::max({p0[i], p1[i], p2[i]})) return true;
    return false;
}

}  // namespace

template <class Admit>
void OctTree::collectLeaves(int i, Admit&& admit, LeafList& found, LeafList* where) const {
    collectLeavesOf(
        i,
        [&](const SubOct& o, double r2) {
            unsigned bits = 0;
            for (int k = 0; k < 8; ++k)
                if (admit(o.childCenter(k), r2)) bits |= 1u << k;
            return bits;
        },
        found, where);
}

template <class AdmitChildren>
void OctTree::collectLeavesOf(int i, AdmitChildren&& admit, LeafList& found, LeafList* where) const {
    // Level by level: each pass replaces every inner octant of the frontier by its admitted
    // children in place, which keeps the frontier in depth-first order, and fetches their
    // records for the next pass, so that the loads of one level overlap.
    qnvec::SmallSet<Placed, 256> frontier, next;
    const SubOct start = octant(i);
    frontier.insert(Placed{start.center, i, start.depth});
    for (bool inner = true; inner;) {
        inner = false;
        next.clear();
        for (const Placed& p : frontier) {
            const SubOct o = viewAt(p.index, p.center, p.depth);
            if (o.isLeaf()) {
                next.insert(p);
                continue;
            }
            inner = true;
            for (unsigned bits = admit(o, o.childRadius2(*this)); bits != 0; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                next.insert(Placed{o.childCenter(k), o.firstChild + k, o.depth + 1});
                __builtin_prefetch(&octants[static_cast<std::size_t>(o.firstChild + k)]);
            }
        }
        std::swap(frontier, next);
    }
    for (const Placed& p : frontier) {
        const int j = p.index;
        // An empty leaf has no record and nothing to test.
        const int lists = node(j).lists;
        if (lists < 0) continue;
        found.insert(lists);
        if (where) where->insert(j);
        const LeafLists& leaf = leafLists[static_cast<std::size_t>(lists)];
        __builtin_prefetch(&leaf);
        __builtin_prefetch(reinterpret_cast<const char*>(&leaf + 1) - 1);
    }
}

void OctTree::collectNear(const Reach& reach, LeafList& found, LeafList* where) const {
    // The eight children of an octant share one radius: its root is taken once.
    double lastR2 = -1, radius = 0;
    collectLeaves(
        0,
        [&](const DVec3& c, double r2) {
            if (r2 != lastR2) lastR2 = r2, radius = std::sqrt(r2);
            return reach.admits(c, radius);
        },
        found, where);
}

void OctTree::collectPointLeaves(const Reach& reach, PlacedList& found) const {
    // As collectLeaves, level by level in depth-first order; the points of a leaf lie apart
    // from its record.
    qnvec::SmallSet<Placed, 256> frontier, next;
    frontier.insert(Placed{DVec3{0, 0, 0}, 0, 0});
    double lastR2 = -1, radius = 0;
    for (bool inner = true; inner;) {
        inner = false;
        next.clear();
        for (const Placed& p : frontier) {
            const SubOct o = viewAt(p.index, p.center, p.depth);
            if (o.isLeaf()) {
                next.insert(p);
                continue;
            }
            inner = true;
            const double r2 = o.childRadius2(*this);
            if (r2 != lastR2) lastR2 = r2, radius = std::sqrt(r2);
            // reach.admits for each child, from the two offsets of the children's centres on
            // each axis, each taken once.
            const double h = o.halfSize / 2;
            double d[3][2];
            bool near[3][2];
            for (int a = 0; a < 3; ++a)
                for (int side = 0; side < 2; ++side) {
                    d[a][side] = (o.center[a] + (side ? h : -h)) - reach.q[a];
                    near[a][side] = !(std::fabs(d[a][side]) >= radius + reach.axes[a]);
                }
            const double limit = (radius + reach.ball) * (radius + reach.ball);
            for (int k = 0; k < 8; ++k) {
                const int bx = k & 1, by = (k >> 1) & 1, bz = (k >> 2) & 1;
                if (!near[0][bx] || !near[1][by] || !near[2][bz]) continue;
                if (d[0][bx] * d[0][bx] + d[1][by] * d[1][by] + d[2][bz] * d[2][bz] < limit) {
                    next.insert(Placed{o.childCenter(k), o.firstChild + k, o.depth + 1});
                    __builtin_prefetch(&octants[static_cast<std::size_t>(o.firstChild + k)]);
                    if (static_cast<std::size_t>(o.firstChild + k) < pointLists.size())
                        __builtin_prefetch(&pointLists[static_cast<std::size_t>(o.firstChild + k)]);
                }
            }
        }
        std::swap(frontier, next);
    }
    for (const Placed& leaf : frontier) {
        const PointList& p = pointsAt(leaf.index);
        if (p.empty()) continue;
        found.insert(leaf);
        // The first three lines of the block: all of it for most leaves.
        const char* c = static_cast<const char*>(p.block());
        __builtin_prefetch(c);
        __builtin_prefetch(c + 64);
        __builtin_prefetch(c + 128);
    }
}

void OctTree::collectMeeting(const Triangle& triangle, LeafList& found) const {
    collectLeaves(
        0, [e = extentOf(triangle)](const DVec3& c, double r2) { return meets(e, c, r2); }, found);
}

namespace {

// Whether the box [lo, hi] comes within r of q on every axis.
inline bool within(const DVec3& q, const DVec3& r, const DVec3& lo, const DVec3& hi) {
    return q.x + r.x >= lo.x && q.x - r.x <= hi.x && q.y + r.y >= lo.y && q.y - r.y <= hi.y && q.z + r.z >= lo.z &&
           q.z - r.z <= hi.z;
}

// within(q, r, lo, hi) as a prefilter of forTriangles, which also takes it on the triangles'
// grid boxes in grid units: a lower side passes when its code is at most floor((q + r) 2^14),
// an upper side when at least ceil((q - r) 2^14) (scaling by a power of two is exact), with
// bounds clamped so that open sides pass and a side not a number passes nothing.
class WithinBox {
public:
    WithinBox(const DVec3& q, const DVec3& r) : q_(q), r_(r) {
        for (int a = 0; a < 3; ++a) {
            const double up = std::floor((q[a] + r[a]) * 16384), down = std::ceil((q[a] - r[a]) * 16384);
            upper_[a] = up != up ? -40000 : up <= -32768 ? -32768 : up >= 32767 ? 32767 : static_cast<int>(up);
            lower_[a] = down != down ? 40000 : down >= 32767 ? 32767 : down <= -32768 ? -32768 : static_cast<int>(down);
        }
    }
    bool operator()(const DVec3& lo, const DVec3& hi) const { return within(q_, r_, lo, hi); }
    bool grid(const std::int16_t* lo, const std::int16_t* hi) const {
        return lo[0] <= upper_[0] && hi[0] >= lower_[0] && lo[1] <= upper_[1] && hi[1] >= lower_[1] &&
               lo[2] <= upper_[2] && hi[2] >= lower_[2];
    }

private:
    DVec3 q_, r_;
    int upper_[3], lower_[3];
};

// The prefilter of forTriangles that admits everything: the triangles' boxes are not read.
struct AnyBox {
    bool operator()(const DVec3&, const DVec3&) const { return true; }
};

// Whether the segment meets the box [lo - m, hi + m] (slabs; params widened by 1e-6). The
// reciprocals of the direction are taken once per segment; their rounding moves a param by
// a few units in the last place, far less than the widening.
class SegmentSlabs {
public:
    SegmentSlabs(const OctTree::LocalSegment& s, double m) : start_(s.start), m_(m) {
        for (int a = 0; a < 3; ++a) {
            flat_[a] = std::fabs(s.dir[a]) < 1e-12;
            inv_[a] = flat_[a] ? 0 : 1 / s.dir[a];
        }
    }
    bool meets(const DVec3& lo, const DVec3& hi) const {
        double t0 = -1e-6, t1 = 1 + 1e-6;
        for (int a = 0; a < 3; ++a) {
            const double p = start_[a], l = lo[a] - m_, h = hi[a] + m_;
            if (flat_[a]) {
                if (p < l || p > h) return false;
                continue;
            }
            double u0 = (l - p) * inv_[a], u1 = (h - p) * inv_[a];
            if (u0 > u1) std::swap(u0, u1);
            t0 = std::max(t0, u0 - 1e-9);
            t1 = std::min(t1, u1 + 1e-9);
            if (!(t0 <= t1)) return false;
        }
        return true;
    }

private:
    DVec3 start_;
    double m_;
    double inv_[3];
    bool flat_[3];
};

// The segment's box on the grid boxes of the triangles, then the segment itself (slabs) on
// those the box keeps; a leaf's box passes when both pass.
struct BoxThenSlabs {
    const WithinBox& box;
    const SegmentSlabs& slabs;
    bool operator()(const DVec3& lo, const DVec3& hi) const { return box(lo, hi) && slabs.meets(lo, hi); }
    bool grid(const std::int16_t* lo, const std::int16_t* hi) const { return box.grid(lo, hi); }
    bool fine(const DVec3& lo, const DVec3& hi) const { return slabs.meets(lo, hi); }
};

// The children of an octant whose spheres the segment meets (sphereMeetsSegment of each
// child's centre and squared radius), as bits. With SSE2 two children that differ only in x
// are tested in one register, by the same operations in the same order as the distance of
// segmentDistance2, and without branches.
class SegmentChildren {
public:
    explicit SegmentChildren(const OctTree::LocalSegment& s) : s_(s) {}
    unsigned operator()(const OctTree::SubOct& o, double r2) const {
        const double h = o.halfSize / 2;
#ifdef __SSE2__
        const __m128d sx = _mm_set1_pd(s_.start.x), sy = _mm_set1_pd(s_.start.y), sz = _mm_set1_pd(s_.start.z);
        const __m128d ex = _mm_set1_pd(s_.end.x), ey = _mm_set1_pd(s_.end.y), ez = _mm_set1_pd(s_.end.z);
        const __m128d dx = _mm_set1_pd(s_.dir.x), dy = _mm_set1_pd(s_.dir.y), dz = _mm_set1_pd(s_.dir.z);
        const __m128d len2 = _mm_set1_pd(s_.len2), limit = _mm_set1_pd(r2);
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
        // Children 2m and 2m + 1: x is the centre's x - h and + h.
        const __m128d px = _mm_add_pd(_mm_set1_pd(o.center.x), _mm_set_pd(h, -h));
        const __m128d wx = _mm_sub_pd(px, sx);
        auto pick = [](__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); };
        unsigned bits = 0;
        for (int m = 0; m < 4; ++m) {
            const __m128d py = _mm_set1_pd(o.center.y + ((m & 1) ? h : -h));
            const __m128d pz = _mm_set1_pd(o.center.z + ((m & 2) ? h : -h));
            const __m128d wy = _mm_sub_pd(py, sy), wz = _mm_sub_pd(pz, sz);
            const __m128d dot =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(wx, dx), _mm_mul_pd(wy, dy)), _mm_mul_pd(wz, dz));
            const __m128d u = _mm_div_pd(dot, len2);
            const __m128d along = _mm_and_pd(_mm_cmpge_pd(u, zero), _mm_cmple_pd(u, one));
            const __m128d before = _mm_cmplt_pd(u, zero);
            const __m128d cx = pick(along, _mm_add_pd(sx, _mm_mul_pd(u, dx)), pick(before, sx, ex));
            const __m128d cy = pick(along, _mm_add_pd(sy, _mm_mul_pd(u, dy)), pick(before, sy, ey));
            const __m128d cz = pick(along, _mm_add_pd(sz, _mm_mul_pd(u, dz)), pick(before, sz, ez));
            const __m128d gx = _mm_sub_pd(cx, px), gy = _mm_sub_pd(cy, py), gz = _mm_sub_pd(cz, pz);
            const __m128d d2 =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(gx, gx), _mm_mul_pd(gy, gy)), _mm_mul_pd(gz, gz));
            bits |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(d2, limit))) << (2 * m);
        }
        return bits;
#else
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= static_cast<unsigned>(sphereMeetsSegment(o.childCenter(k), r2, s_)) << k;
        return bits;
#endif
    }

private:
    const OctTree::LocalSegment& s_;
};

// The children of an octant that the reach admits (Reach::admits of each child's centre and
// the root of the children's squared radius), as bits; with SSE2 two children that differ
// only in x in one register, by the same operations and without branches.
class NearChildren {
public:
    explicit NearChildren(const OctTree::Reach& reach) : reach_(reach) {}
    unsigned operator()(const OctTree::SubOct& o, double r2) const {
        const double radius = std::sqrt(r2);
        const double h = o.halfSize / 2;
#ifdef __SSE2__
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d rx = _mm_set1_pd(radius + reach_.axes.x), ry = _mm_set1_pd(radius + reach_.axes.y),
                      rz = _mm_set1_pd(radius + reach_.axes.z);
        const __m128d ball = _mm_set1_pd((radius + reach_.ball) * (radius + reach_.ball));
        const __m128d dx = _mm_sub_pd(_mm_add_pd(_mm_set1_pd(o.center.x), _mm_set_pd(h, -h)), _mm_set1_pd(reach_.q.x));
        const __m128d fx = _mm_andnot_pd(sign, dx);
        unsigned bits = 0;
        for (int m = 0; m < 4; ++m) {
            const __m128d dy = _mm_set1_pd((o.center.y + ((m & 1) ? h : -h)) - reach_.q.y);
            const __m128d dz = _mm_set1_pd((o.center.z + ((m & 2) ? h : -h)) - reach_.q.z);
            const __m128d out = _mm_or_pd(_mm_or_pd(_mm_cmpge_pd(fx, rx), _mm_cmpge_pd(_mm_andnot_pd(sign, dy), ry)),
                                          _mm_cmpge_pd(_mm_andnot_pd(sign, dz), rz));
            const __m128d n2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
            bits |= static_cast<unsigned>(_mm_movemask_pd(_mm_andnot_pd(out, _mm_cmplt_pd(n2, ball)))) << (2 * m);
        }
        return bits;
#else
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<unsigned>(reach_.admits(o.childCenter(k), radius)) << k;
        return bits;
#endif
    }

private:
    const OctTree::Reach& reach_;
};

}  // namespace

template <class Near, class Test>
void OctTree::forTriangles(const LeafList& found, Marks& marks, const DVec3* coords, int corners, Near&& near,
                           Test&& test) const {
    auto leaf = [&](int j) -> const LeafLists& { return leafLists[static_cast<std::size_t>(found[j])]; };
    // The ids lie apart from the records, which the walk fetched: their loads overlap.
    for (int j = 0; j < found.size(); ++j) {
        const IdBlock<0>& ids = leaf(j).triangles;
        if (ids.empty()) continue;
        __builtin_prefetch(ids.begin());
        __builtin_prefetch(ids.end() - 1);
    }
    if constexpr (std::is_same_v<std::decay_t<Near>, AnyBox>) {
        // No box turns anything away; an empty leaf has nothing to test.
        auto skip = [&](const LeafLists& l) { return l.triangles.size() == 0; };
        // Without boxes: the next leaf's unmarked records and the current one's corners are
        // fetched first.
        auto fetch = [&](const LeafLists& l, int count) {
            for (int id : l.triangles) {
                if (marks.test(id)) continue;
                if (count == 0) {
                    __builtin_prefetch(&triangles[static_cast<std::size_t>(id)]);
                    continue;
                }
                const MeshTri& t = triangles[static_cast<std::size_t>(id)].tri;
                for (int k = 0; k < count; ++k) __builtin_prefetch(&coords[t[k]]);
            }
        };
        // Each leaf's verdict is taken once, when its records are fetched.
        bool skipNext = found.size() > 0 && skip(leaf(0));
        if (found.size() > 0 && !skipNext) fetch(leaf(0), 0);
        for (int j = 0; j < found.size(); ++j) {
            const bool skipThis = skipNext;
            if (j + 1 < found.size()) {
                skipNext = skip(leaf(j + 1));
                if (!skipNext) fetch(leaf(j + 1), 0);
            }
            if (skipThis) continue;
            fetch(leaf(j), corners);
            for (int id : leaf(j).triangles) {
                if (marks.test(id)) continue;
                marks.mark(id);
                test(id);
            }
        }
        return;
    }
    // The boxes of every leaf in reach, then the candidates of all leaves, each marked at its
    // first meeting, so that the loads of each stage overlap; the tests run in the order of
    // the leaves and their lists.
    // Each leaf's verdict is taken once, in the first stage.
    qnvec::SmallSet<bool, 64> inReach;
    for (int j = 0; j < found.size(); ++j) {
        const LeafLists& l = leaf(j);
        const bool in = near(l.low(), l.high());
        inReach.insert(in);
        if (!in) continue;
        for (int id : l.triangles) __builtin_prefetch(&triBoxes[static_cast<std::size_t>(id)]);
    }
    qnvec::SmallSet<int, 256> candidates;
    for (int j = 0; j < found.size(); ++j) {
        if (!inReach[j]) continue;
        const LeafLists& l = leaf(j);
        for (int id : l.triangles) {
            const TriBox& b = triBoxes[static_cast<std::size_t>(id)];
            bool in;
            if constexpr (requires { near.grid(b.lo, b.hi); }) {
                in = near.grid(b.lo, b.hi);
                if constexpr (requires { near.fine(DVec3{}, DVec3{}); })
                    in = in && near.fine(DVec3{b.low(0), b.low(1), b.low(2)}, DVec3{b.high(0), b.high(1), b.high(2)});
            } else
                in = near(DVec3{b.low(0), b.low(1), b.low(2)}, DVec3{b.high(0), b.high(1), b.high(2)});
            if (!in || marks.test(id)) continue;
            marks.mark(id);
            candidates.insert(id);
            __builtin_prefetch(&triangles[static_cast<std::size_t>(id)]);
        }
    }
    for (int id : candidates) {
        const MeshTri& t = triangles[static_cast<std::size_t>(id)].tri;
        for (int k = 0; k < corners; ++k) __builtin_prefetch(&coords[t[k]]);
    }
    for (int id : candidates) test(id);
}

void OctTree::findPointNearVertex(int vertexId, double x, IdSet& result) const {
    result.clear();
    requireRealCoordinates();
    Marks& marks = clearChecked(points.size());
    const std::vector<DVec3>& real = *realCoordinates;
    const DVec3& q = real[static_cast<std::size_t>(vertexId)];
    PlacedList found;
    collectPointLeaves(reachOf(vertexId, x), found);
    // The codes beside the ids turn away the points farther than x on some axis, with a margin
    // for the rounding of the normalisation, and then those whose distance, less that margin
    // on every axis, is still x or more; the real coordinates decide. A code lies within half
    // a unit of its point's coordinate; a unit covers that and the rounding of the query's
    // own coordinates in the leaf's frame.
    const DVec3 n = vertex(vertexId);
    const double ax = std::fabs(x);
    const DVec3 r = nearMarginAt(n, DVec3{ax * sx, ax * sy, ax * sz});
    // The normalisation's rounding for a coordinate within r of n is at most r less the reach
    // itself (and the reach's own rounding, which the shrink of the inverse scales covers).
    const double margin[3] = {r.x - ax * sx, r.y - ax * sy, r.z - ax * sz};
    const double shrunk[3] = {1 / (sx * (1 + 2e-7)), 1 / (sy * (1 + 2e-7)), 1 / (sz * (1 + 2e-7))};
    const double x2 = x * x;
    // Every leaf's candidates in order, each at its first meeting: a point is marked when it
    // first becomes a candidate, so the candidates are few and the result is in the order of
    // the leaves and their lists.
    qnvec::SmallSet<int, 256> candidates;
    for (const Placed& leaf : found) {
        const PointList& l = pointLists[static_cast<std::size_t>(leaf.index)];
        const std::size_t count = l.size();
        const SubOct o = viewAt(leaf.index, leaf.center, leaf.depth);
        const double scale = codeScale(o), unit = 1 / scale;
        const double t[3] = {(n.x - o.center.x) * scale, (n.y - o.center.y) * scale, (n.z - o.center.z) * scale};
        // The codes within box of t on every axis: from low to low + span, in whole units.
        int low[3];
        unsigned span[3];
        for (int a = 0; a < 3; ++a) {
            const double box = r[a] * scale + 1;
            const double down = std::ceil(t[a] - box), up = std::floor(t[a] + box);
            low[a] = down >= -128 ? (down <= 128 ? static_cast<int>(down) : 128) : -128;
            const int high = up <= 127 ? (up >= -129 ? static_cast<int>(up) : -129) : 127;
            // Nothing is within box when high < low.
            span[a] = high >= low[a] ? static_cast<unsigned>(high - low[a]) : 0;
            if (high < low[a]) low[a] = 1000;
        }
        const int* ids = l.ids();
        const std::int8_t* codes = l.codes();
        for (std::size_t j = 0; j < count; ++j) {
            const std::int8_t* code = codes + 3 * j;
            const bool inBox = static_cast<unsigned>(code[0] - low[0]) <= span[0] &&
                               static_cast<unsigned>(code[1] - low[1]) <= span[1] &&
                               static_cast<unsigned>(code[2] - low[2]) <= span[2];
            if (!inBox && code[0] != PointCode::kUnframed) continue;
            if (inBox && code[0] != PointCode::kUnframed) {
                const double d[3] = {std::fabs(code[0] - t[0]), std::fabs(code[1] - t[1]), std::fabs(code[2] - t[2])};
                double g2 = 0;
                for (int a = 0; a < 3; ++a) {
                    const double g = std::max(0.0, (d[a] - 1) * unit - margin[a]) * shrunk[a];
                    g2 += g * g;
                }
                if (g2 >= x2) continue;
            }
            if (marks.test(ids[j])) continue;
            marks.mark(ids[j]);
            candidates.insert(ids[j]);
            __builtin_prefetch(&points[static_cast<std::size_t>(ids[j])]);
        }
    }
    for (int id : candidates)
        __builtin_prefetch(&real[static_cast<std::size_t>(points[static_cast<std::size_t>(id)].vertex)]);
    for (int id : candidates) {
        const int v = points[static_cast<std::size_t>(id)].vertex;
        if ((real[static_cast<std::size_t>(v)] - q).norm2() < x2) result.insert(id);
    }
}

void OctTree::segmentNear(int vertexId, double x, Marks& marks, SegmentDistanceSet& result) const {
    const std::vector<DVec3>& real = *realCoordinates;
    const DVec3& q = real[static_cast<std::size_t>(vertexId)];
    LeafList found;
    collectNear(reachOf(vertexId, x), found);
    for (int k : found) {
        const LeafLists& l = leafLists[static_cast<std::size_t>(k)];
        if (!l.segments.empty()) __builtin_prefetch(l.segments.data());
    }
    for (int k : found)
        for (int id : leafLists[static_cast<std::size_t>(k)].segments) {
            if (marks.test(id)) continue;
            marks.mark(id);
            const Segment& s = segments[static_cast<std::size_t>(id)];
            const double d2 = segmentDistance2(
                q, LocalSegment(real[static_cast<std::size_t>(s.vertex0)], real[static_cast<std::size_t>(s.vertex1)]));
            if (d2 < x * x) result.insert({id, d2});
        }
}

void OctTree::findSegmentNearVertex(int vertexId, double x, IdSet& result) const {
    result.clear();
    requireRealCoordinates();
    SegmentDistanceSet found;
    segmentNear(vertexId, x, clearChecked(segments.size()), found);
    for (const auto& f : found) result.insert(f.first);
}

void OctTree::findSegmentNearVertex(int vertexId, double x, SegmentDistanceSet& result) const {
    result.clear();
    requireRealCoordinates();
    segmentNear(vertexId, x, clearChecked(segments.size()), result);
}

double OctTree::shortestSegmentAt(int i, int vertexId, double best, Marks& marks, const SubOct& o) const {
    const std::vector<DVec3>& real = *realCoordinates;
    if (o.isLeaf()) {
        const DVec3& q = real[static_cast<std::size_t>(vertexId)];
        double best2 = best * best;
        bool kept = false;
        for (int id : listsOf(i).segments) {
            const Segment& s = segments[static_cast<std::size_t>(id)];
            if (s.vertex0 == vertexId || s.vertex1 == vertexId || marks.test(id)) continue;
            marks.mark(id);
            const double d2 = segmentDistance2(
                q, LocalSegment(real[static_cast<std::size_t>(s.vertex0)], real[static_cast<std::size_t>(s.vertex1)]));
            if (d2 < best2) best2 = d2, kept = true;
        }
        return kept ? std::sqrt(best2) : best;
    }
    const double radius = std::sqrt(o.childRadius2(*this));
    Reach reach = reachOf(vertexId, best);
    for (int k = 0; k < 8; ++k) {
        if (!reach.admits(o.childCenter(k), radius)) continue;
        const double d = shortestSegmentAt(o.firstChild + k, vertexId, best, marks, childOf(o, k));
        if (d < best) {
            best = d;
            reach = reachOf(vertexId, best);
        }
    }
    return best;
}

double OctTree::findShortestSegmentDistanceVertex(int vertexId, double x) const {
    requireRealCoordinates();
    return shortestSegmentAt(0, vertexId, x, clearChecked(segments.size()), root());
}

void OctTree::findTriangleNearPoint(int vertexId, double x, TriangleDistanceSet& result) const {
    result.clear();
    requireRealCoordinates();
    Marks& marks = clearChecked(triangles.size());
    const std::vector<DVec3>& real = *realCoordinates;
    const DVec3& q = real[static_cast<std::size_t>(vertexId)];
    LeafList found;
    const Reach reach = reachOf(vertexId, x);
    collectLeavesOf(0, NearChildren(reach), found);
    const DVec3 n = vertex(vertexId);
    const DVec3 r = nearMarginAt(n, DVec3{std::fabs(x) * sx, std::fabs(x) * sy, std::fabs(x) * sz});
    const WithinBox near(n, r);
    forTriangles(found, marks, real.data(), 3, near, [&](int id) {
        const MeshTri& t = triangles[static_cast<std::size_t>(id)].tri;
        const DVec3& p0 = real[static_cast<std::size_t>(t[0])];
        const DVec3& p1 = real[static_cast<std::size_t>(t[1])];
        const DVec3& p2 = real[static_cast<std::size_t>(t[2])];
        // A triangle whose box lies x or more beside q on some axis is farther than x.
        if (beyond(q, p0, p1, p2, x)) return;
        DVec2 st;
        const double d2 = cornerDistance2(p0, p1, p2, q, st);
        if (d2 < x * x) result.insert({id, d2});
    });
}

// ---- intersection searches ----

bool OctTree::checkIntersectionAux(const LocalSegment& segment, SegmentTriangleSet& result) const {
    result.clear();
    Marks& marks = clearChecked(triangles.size());
    LeafList found;
    collectLeavesOf(0, SegmentChildren(segment), found);
    // A contact lies within the tolerances of the predicate of both the segment and the
    // triangle (in the plane case within 1e-5 of the plane); kSegmentMargin covers them.
    const DVec3 mid = (segment.start + segment.end) * 0.5;
    const DVec3 half{std::fabs(segment.end.x - segment.start.x) * 0.5 + kSegmentMargin,
                     std::fabs(segment.end.y - segment.start.y) * 0.5 + kSegmentMargin,
                     std::fabs(segment.end.z - segment.start.z) * 0.5 + kSegmentMargin};
    const WithinBox box(mid, half);
    auto test = [&](int id) {
        double param = 0;  // a contact in the triangle's plane has none
        const IntersectionType type = segmentTriangleIntersection(triangles[static_cast<std::size_t>(id)], segment, param);
        if (type != NoIntersection) result.insert({id, type, param});
    };
    // The box of a long segment (rays) turns away little: its leaves' and triangles' boxes are
    // tested against the segment itself.
    const SegmentSlabs slabs(segment, kSegmentMargin);
    auto alongRay = [&](const DVec3& lo, const DVec3& hi) { return slabs.meets(lo, hi); };
    // A short segment's box turns most triangles away on their grid boxes; of those it keeps,
    // the segment itself turns away most before their exact tests.
    const BoxThenSlabs near{box, slabs};
    if (std::max({half.x, half.y, half.z}) < kShortSegment)
        forTriangles(found, marks, vertices.data(), 1, near, test);
    else
        forTriangles(found, marks, vertices.data(), 1, alongRay, test);
    return result.size() > 0;
}

bool OctTree::checkIntersection(const DVec3& a, const DVec3& b, SegmentTriangleSet& result) const {
    DVec3 start, end;
    transform(a, start);
    transform(b, end);
    return checkIntersectionAux(LocalSegment(start, end), result);
}

bool OctTree::checkIntersection(int vertex0, int vertex1, SegmentTriangleSet& result) const {
    SegmentTriangleSet all;
    checkIntersectionAux(localSegment(vertex0, vertex1), all);
    result.clear();
    for (const SegmentTriangleInter& c : all) {
        const MeshTri& t = triangles[static_cast<std::size_t>(c.tri)].tri;
        if (!t.hasVertex(vertex0) && !t.hasVertex(vertex1)) result.insert(c);
    }
    return result.size() > 0;
}

OctTree::Triangle OctTree::queryTriangle(const MeshTri& tri) const {
    Triangle t;
    t.tri = tri;
    t.init(*this);
    return t;
}

bool OctTree::checkIntersection(const MeshTri& tri, TriangleSegmentSet& result) const {
    result.clear();
    if (segments.empty()) return false;
    Marks& marks = clearChecked(segments.size());
    const Triangle triangle = queryTriangle(tri);
    LeafList found;
    collectMeeting(triangle, found);
    for (int k : found)
        for (int id : leafLists[static_cast<std::size_t>(k)].segments) {
            if (marks.test(id)) continue;
            marks.mark(id);
            const Segment& s = segments[static_cast<std::size_t>(id)];
            double param;
            const IntersectionType type = segmentTriangleIntersection(triangle, localSegment(s.vertex0, s.vertex1), param);
            if (type != NoIntersection) result.insert({id, type});
        }
    return result.size() > 0;
}

bool OctTree::checkIntersection(const MeshTri& tri, TriangleTriangleSet& result) const {
    result.clear();
    Marks& marks = clearChecked(triangles.size());
    const Triangle triangle = queryTriangle(tri);
    LeafList found;
    collectMeeting(triangle, found);
    forTriangles(found, marks, vertices.data(), 3, AnyBox(), [&](int id) {
        const IntersectionType type = triangleIntersection(triangle, triangles[static_cast<std::size_t>(id)]);
        if (type != NoIntersection) result.insert({id, type});
    });
    return result.size() > 0;
}

bool OctTree::checkIntersection(const DVec3* corners, TriangleTriangleSet& result) {
    const std::size_t n = vertices.size();
    struct CutBack {
        qnvec::Vector<DVec3>& v;
        std::size_t n;
        ~CutBack() { v.resize(n); }
    } cutBack{vertices, n};
    for (int k = 0; k < 3; ++k) {
        DVec3 q;
        transform(corners[k], q);
        vertices.push_back(q);
    }
    const int first = static_cast<int>(n);
    return checkIntersection(MeshTri(first, first + 1, first + 2), result);
}

// ---- inside test and rays ----

namespace {

constexpr double kRayBox = 1.001;

// The ray segment from p along the unit direction dir, 3 long, with its end clipped into the
// box [-1.001, 1.001] on every axis.
OctTree::LocalSegment raySegment(const DVec3& p, const DVec3& dir) {
    double c = 1;
    for (int i = 0; i < 3; ++i) {
        const double e = p[i] + 3 * dir[i];
        if (e > kRayBox) c = std::min(c, (kRayBox - p[i]) / (e - p[i]));
        if (e < -kRayBox) c = std::min(c, (p[i] + kRayBox) / (p[i] - e));
    }
    return OctTree::LocalSegment(p, p + dir * (3 * c));
}

// Uniform numbers in [0, 1) from the minimal-standard engine, two engine outputs each.
class RayRandom {
public:
    double next() {
        constexpr double range = 2147483646.0;
        const double g1 = static_cast<double>(step()) - 1;
        const double g2 = static_cast<double>(step()) - 1;
        return (g1 + g2 * range) / (range * range);
    }

private:
    std::uint64_t step() {
        state_ = state_ * 48271 % 2147483647;
        return state_;
    }
    std::uint64_t state_ = 1;
};

}  // namespace

bool OctTree::isInside(const DVec3& p) const {
    // Offsets of the ray ends on the box faces: attempt i uses T[i / 6] and T[i / 6 + 1].
    static constexpr double T[6] = {0.0255405, -0.03314602, -0.51357, 0.0022468, 0.1774126, -0.3141127};
    DVec3 P;
    transform(p, P);
    SegmentTriangleSet contacts;
    for (int i = 0; i < 30; ++i) {
        const int d = i % 6, k = i / 6;
        const double face = d < 3 ? kRayBox : -kRayBox;
        DVec3 E;
        if (d % 3 == 0)
            E = DVec3{face, P.y + T[k], P.z + T[k + 1]};
        else if (d % 3 == 1)
            E = DVec3{P.x + T[k], face, P.z + T[k + 1]};
        else
            E = DVec3{P.x + T[k], P.y + T[k + 1], face};
        if (!checkIntersectionAux(LocalSegment(P, E), contacts)) return false;
        const SegmentTriangleInter* nearest = &contacts[0];
        for (const SegmentTriangleInter& c : contacts)
            if (c.param < nearest->param) nearest = &c;
        const Triangle& t = triangles[static_cast<std::size_t>(nearest->tri)];
        if (t.flags & 2) return true;
        if (nearest->type == Crossing) {
            const double np = t.normal * P, n0 = t.normal * vertex(t.tri[0]);
            if (np > n0 + 16 * tol) return true;
            if (np < n0 - 16 * tol) return false;
        }
    }
    return true;
}

bool OctTree::collectHits(const SegmentTriangleSet& contacts, const DVec3& dir, int skip,
                          std::vector<ShootHit>& hits) const {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(contacts.size()));
    for (int i = 0; i < contacts.size(); ++i)
        if (contacts[i].tri != skip) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return contacts[a].param < contacts[b].param; });
    hits.clear();
    bool decided = true;
    for (int i : order) {
        const SegmentTriangleInter& c = contacts[i];
        int side = 2;
        if (c.type == Crossing) {
            const MeshTri& t = triangles[static_cast<std::size_t>(c.tri)].tri;
            const DVec3 n = qnvec::cross(vertex(t[1]) - vertex(t[0]), vertex(t[2]) - vertex(t[0]));
            if (n.norm2() > 1e-20) {
                const double w = (n * (1.0 / n.norm())) * dir;
                side = w > 1e-10 ? 1 : w < -1e-10 ? 0 : 2;
            }
        }
        decided = decided && side != 2;
        hits.push_back(ShootHit{c.tri, side, c.param});
    }
    return decided;
}

bool OctTree::shoot(const DVec3& p, std::vector<ShootHit>& hits) const {
    DVec3 P;
    transform(p, P);
    RayRandom random;
    SegmentTriangleSet contacts;
    DVec3 dir;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const double x = 2 * random.next() - 1;
        const double y = 2 * random.next() - 1;
        double z = 2 * random.next() - 1;
        if (std::fabs(z) < 1e-5) z += 0.1;
        dir = DVec3{x, y, z};
        dir = dir * (1.0 / dir.norm());
        checkIntersectionAux(raySegment(P, dir), contacts);
        if (std::all_of(contacts.begin(), contacts.end(),
                        [](const SegmentTriangleInter& c) { return c.type == Crossing; }))
            break;
    }
    return collectHits(contacts, dir, -1, hits);
}

bool OctTree::shoot(int t, double s, double u, bool flip, std::vector<ShootHit>& hits) const {
    const MeshTri& tri = triangles[static_cast<std::size_t>(t)].tri;
    const DVec3& t0 = vertex(tri[0]);
    const DVec3 e1 = vertex(tri[1]) - t0, e2 = vertex(tri[2]) - t0;
    const DVec3 n = qnvec::cross(e1, e2);
    if (n.norm2() <= 1e-20) return false;
    DVec3 dir = n * ((flip ? -1.0 : 1.0) / n.norm());
    SegmentTriangleSet contacts;
    checkIntersectionAux(raySegment(t0 + e1 * s + e2 * u, dir), contacts);
    return collectHits(contacts, dir, t, hits);
}
