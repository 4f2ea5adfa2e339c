// OctTree, a spatial index over points, segments and triangles that share one vertex array.
// The tree keeps its vertices mapped into the cube [-1, 1] (normalised coordinates); each
// octant is treated as the sphere about its cube, and an entity is stored in every leaf whose
// sphere it meets. Leaves split when one of their lists reaches 32 ids.
//
// Queries walk the octants depth first and test each entity once, whatever the number of
// leaves that hold it, by per-thread checked marks. Const queries may run at once from any
// threads: each marks on marks of its own operating-system thread, inside an OpenMP team too,
// so that several teams can query one tree at once. Changes of the tree, and the three-corner
// checkIntersection, must not overlap with any other use of it.
//
// The octants lie in one array, the eight children of an octant contiguous; a leaf's lists
// lie in a second array, and its points in a third, by octant.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "chunkedvector.h"
#include "dvec.h"
#include "meshelem.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tvboolvectorsparse.h"
#include "tvgeom_export.h"

class TVGEOM_API OctTree {
public:
    enum IntersectionType { NoIntersection = 0, Crossing = 1, VertexTouch = 2, EdgeTouch = 3, Coplanar = 4 };
    using Marks = qnvec::TvBoolVectorSparse<2048>;

    struct TVGEOM_API Triangle {
        MeshTri tri;
        int data = 0;
        // Bit 0 removed, bit 1 inside mark, bit 2 first triangle of a quadrilateral.
        int flags = 0;
        qnvec::DVec3 normal{0, 0, 0};
        void init(const OctTree& tree);
    };
    struct Segment {
        int vertex0;
        int vertex1;
        int data;
    };
    struct Point {
        int vertex;
        int data;
    };
    // Results of the queries.
    struct SegmentTriangleInter {
        int tri;
        IntersectionType type;
        double param;  // along the query segment, 0 at its start and 1 at its end
    };
    struct TriangleSegmentInter {
        int seg;
        IntersectionType type;
    };
    struct TriangleTriangleInter {
        int tri;
        IntersectionType type;
    };
    struct TrianglePointDistance {
        int tri;
        double dist2;  // squared, in real coordinates
    };
    struct ShootHit {
        int tri;
        // 1 when the triangle's normal points along the ray, 0 against it, 2 undecided.
        int side;
        // Along the clipped ray segment (see shoot).
        double param;
    };
    using IdSet = qnvec::SmallSet<int, 10>;
    using SegmentDistanceSet = qnvec::SmallSet<std::pair<int, double>, 10>;
    using TriangleDistanceSet = qnvec::SmallSet<TrianglePointDistance, 48>;
    using SegmentTriangleSet = qnvec::SmallSet<SegmentTriangleInter, 8>;
    using TriangleSegmentSet = qnvec::SmallSet<TriangleSegmentInter, 8>;
    using TriangleTriangleSet = qnvec::SmallSet<TriangleTriangleInter, 16>;

    struct LocalSegment {
        LocalSegment() = default;
        LocalSegment(const qnvec::DVec3& s, const qnvec::DVec3& e) : start(s), end(e), dir(e - s), len2((e - s).norm2()) {}
        qnvec::DVec3 start{0, 0, 0}, end{0, 0, 0}, dir{0, 0, 0};
        double len2 = 0;
    };

    // A real distance about a vertex in normalised units: per axis, and on the most stretched
    // axis for the ball about the vertex.
    struct Reach {
        qnvec::DVec3 q;
        qnvec::DVec3 axes;
        double ball;
        // Whether a sphere of this radius about c can hold an entity within the distance of q.
        // The ball of the largest reach decides; the reach per axis only turns away more of the
        // octants of a stretched box.
        bool admits(const qnvec::DVec3& c, double radius) const {
            const qnvec::DVec3 d = c - q;
            if (std::fabs(d.x) >= radius + axes.x || std::fabs(d.y) >= radius + axes.y ||
                std::fabs(d.z) >= radius + axes.z)
                return false;
            return d.norm2() < (radius + ball) * (radius + ball);
        }
    };

    // An octant of the tree as a walk sees it: its cube (centre, half size, diagonal), the
    // squared radius of its sphere, its depth below the root, and either its eight children,
    // contiguous in the octant array from firstChild, or, for a leaf, its lists in the leaf
    // array. Only firstChild and lists are stored (OctNode); the sizes are those of its depth
    // and the centre follows from the root's by the additions of the splits, so a view is
    // made from its parent (childOf) or, from an index alone, through the parents (octant).
    struct SubOct {
        qnvec::DVec3 center{0, 0, 0};
        double radius2 = 0;
        double halfSize = 0;
        double diameter = 0;
        int firstChild = -1;
        int lists = -1;
        int depth = 0;
        bool isLeaf() const { return firstChild < 0; }
        // The centre and squared radius of child k as a split gives them, so that a walk can
        // test a child without reading it.
        qnvec::DVec3 childCenter(int k) const {
            const double h = halfSize / 2;
            return center + qnvec::DVec3{(k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h};
        }
        double childRadius2(const OctTree& tree) const { return radius2 / 4 + tree.tol; }
    };

    OctTree(const std::vector<qnvec::DVec3>& points, bool flag = true);
    OctTree(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax, int n,
            const std::vector<qnvec::DVec3>& points, bool flag = true);
    OctTree(const OctTree& other) = default;
    OctTree& operator=(const OctTree&) = delete;
    virtual ~OctTree();

    int addVertex(const qnvec::DVec3& p);
    void addPoint(int vertex, int data);
    void addSegment(int vertex0, int vertex1, int data);
    int addTriangle(const MeshTri& tri, int data, bool inside);
    void removeTriangle(int t);
    void setQuadFirstTri(int t);

    int getData(int t) const { return triangles[static_cast<std::size_t>(t)].data; }
    int getNumPoints() const { return static_cast<int>(vertices.size()); }
    int getNumTri() const { return static_cast<int>(triangles.size()); }
    const MeshTri getTriangle(int t) const { return triangles[static_cast<std::size_t>(t)].tri; }
    void calculate(int& octants, int& emptyLeaves) const;

    static double trianglePointDistance2(const qnvec::DVec3& p0, const qnvec::DVec3& p1, const qnvec::DVec3& p2,
                                         const qnvec::DVec3& p, qnvec::DVec2& st);

    // Near-vertex searches, in real coordinates: the entities closer than x (strictly) to the
    // vertex. They read the real-coordinate array and throw "Internal_geometry_error" when it
    // is absent or shorter than the vertex array. Each query empties its result first.
    void findPointNearVertex(int vertex, double x, IdSet& result) const;
    // The vertex's own segments are found with distance 0.
    void findSegmentNearVertex(int vertex, double x, IdSet& result) const;
    void findSegmentNearVertex(int vertex, double x, SegmentDistanceSet& result) const;
    // The distance to the nearest segment that does not end at the vertex when below x, else x.
    double findShortestSegmentDistanceVertex(int vertex, double x) const;
    // The segments closer than x (strictly, real coordinates) to the vertex, nearest first:
    // visit(id, dist2) is called in ascending dist2, equal distances in ascending id, until it
    // returns false, with the distances of findSegmentNearVertex (the vertex's own segments at
    // 0). Before any distance under an octant is taken, bound(octant) gives a lower bound of
    // the squared distances of the segments held under it that accept(id) takes (infinity
    // turns the octant away), and accept(id) may turn away one segment; the walk orders
    // octants by the larger of that bound and its own. Octants are named by index as
    // summariseSegments gives them. Throws as findSegmentNearVertex. The walk holds a second
    // set of the calling thread's marks: the callbacks may run the other queries of any tree,
    // but no walk.
    template <class Bound, class Accept, class Visit>
    void walkSegmentsNearVertex(int vertex, double x, Bound&& bound, Accept&& accept, Visit&& visit) const;
    // A summary of the segments held under each octant, by octant index (valid while the tree
    // is unchanged): leaf(ids, count) makes a leaf's from its segment ids, and an inner
    // octant's is a value-initialised Summary into which merge(summary, child's summary)
    // folds each child's.
    template <class Summary, class Leaf, class Merge>
    std::vector<Summary> summariseSegments(Leaf&& leaf, Merge&& merge) const;
    void findTriangleNearPoint(int vertex, double x, TriangleDistanceSet& result) const;

    // Intersection searches; each returns whether its result is not empty.
    // The segment from a to b (real coordinates) against the stored triangles.
    bool checkIntersection(const qnvec::DVec3& a, const qnvec::DVec3& b, SegmentTriangleSet& result) const;
    // The segment between two stored vertices against the triangles with neither as a corner.
    bool checkIntersection(int vertex0, int vertex1, SegmentTriangleSet& result) const;
    // A triangle on stored vertices against the stored segments, and against the triangles.
    bool checkIntersection(const MeshTri& tri, TriangleSegmentSet& result) const;
    bool checkIntersection(const MeshTri& tri, TriangleTriangleSet& result) const;
    // The triangle with three corners in real coordinates against the stored triangles. The
    // corners are vertices of the tree during the call, so it must not overlap with any other
    // use of the tree; the vertex array is as before afterwards, also when the search throws.
    bool checkIntersection(const qnvec::DVec3* corners, TriangleTriangleSet& result);

    // Whether p (real coordinates, within the normalising box) lies inside the closed set of
    // stored triangles: on the side into which the normal of the nearest triangle along a ray
    // points, or the nearest triangle carries the inside mark.
    bool isInside(const qnvec::DVec3& p) const;
    // Rays from p in pseudo-random directions (the same ones at every call) until one meets
    // the triangles only by proper crossings, at most 30; hits are that ray's contacts sorted
    // by param, which runs along the ray segment clipped to the box [-1.001, 1.001]
    // (normalised). True when every hit's side is decided.
    bool shoot(const qnvec::DVec3& p, std::vector<ShootHit>& hits) const;
    // The ray from the point s, u of triangle t along its normal (against it with flip);
    // contacts with t itself are left out. False, with hits untouched, for a triangle of no
    // area.
    bool shoot(int t, double s, double u, bool flip, std::vector<ShootHit>& hits) const;

protected:
    OctTree();
    void init(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
              const std::vector<qnvec::DVec3>& points);
    void setRealCoordinates(const std::vector<qnvec::DVec3>& points) { realCoordinates = &points; }

    void transform(const qnvec::DVec3& p, qnvec::DVec3& out) const;
    void transformInv(const qnvec::DVec3& q, qnvec::DVec3& out) const;
    void transformUni(const qnvec::DVec3& v, qnvec::DVec3& out) const;
    void transformUniInv(const qnvec::DVec3& v, qnvec::DVec3& out) const;

    static double pointSegmentDistance2(const qnvec::DVec3& p, const LocalSegment& segment);
    static double pointSegmentDistance2(const qnvec::DVec3& p, const LocalSegment& segment, qnvec::DVec3& closest);
    // The squared distance from p to the segment, as every near search takes it.
    static double nearDistance2(const qnvec::DVec3& p, const LocalSegment& s) {
        const double u = ((p - s.start) * s.dir) / s.len2;
        const qnvec::DVec3 closest = u >= 0 && u <= 1 ? s.start + s.dir * u : u < 0 ? s.start : s.end;
        return (closest - p).norm2();
    }
    static bool sphereSegmentIntersect(const qnvec::DVec3& c, double r2, const LocalSegment& segment);
    static double trianglePointDistance2(const qnvec::Vector<qnvec::DVec3>& vertices, const Triangle& triangle,
                                         const qnvec::DVec3& p, qnvec::DVec2& st);
    static double trianglePointDistance2Aux(const qnvec::DVec3& d, const qnvec::DVec3& e0, const qnvec::DVec3& e1,
                                            qnvec::DVec2& st);
    static double segmentSegmentDistance2(const LocalSegment& first, const LocalSegment& second);

    IntersectionType segmentTriangleIntersection(const Triangle& triangle, const LocalSegment& segment,
                                                 double& param) const;
    IntersectionType triangleIntersection(const Triangle& first, const Triangle& second) const;
    IntersectionType triangleIntersectionCareful(const Triangle& first, const Triangle& second) const;
    static bool segment2DIntersect(const qnvec::DVec2& p0, const qnvec::DVec2& p1, const qnvec::DVec2& q0,
                                   const qnvec::DVec2& q1);
    bool inHalfPlane(int vertex, const qnvec::DVec3& c0, const qnvec::DVec3& c1, const qnvec::DVec3& c2) const;
    bool pointInTet(int vertex, const std::array<qnvec::DVec3, 4>& corners) const;

    // The calling thread's marks, cleared for ids 0 to n - 1; the walk's own set of them.
    Marks& clearChecked(std::size_t n) const;
    Marks& clearWalkChecked(std::size_t n) const;
    // Searches the stored triangles for contacts with the segment (normalised).
    bool checkIntersectionAux(const LocalSegment& segment, SegmentTriangleSet& result) const;

    LocalSegment localSegment(int vertex0, int vertex1) const {
        return LocalSegment(vertices[static_cast<std::size_t>(vertex0)], vertices[static_cast<std::size_t>(vertex1)]);
    }
    const qnvec::DVec3& vertex(int i) const { return vertices[static_cast<std::size_t>(i)]; }

    const std::vector<qnvec::DVec3>* realCoordinates = nullptr;
    bool sharedVertexTouches = true;
    double tol = 1e-8;
    qnvec::Vector<qnvec::DVec3> vertices;
    qnvec::Vector<Triangle> triangles;
    qnvec::Vector<Segment> segments;
    qnvec::Vector<Point> points;
    qnvec::Vector<int> freeTriangles;
    double sx = 1, sy = 1, sz = 1;
    double aspect = 1;
    qnvec::DVec3 offset{0, 0, 0};

    // Read access to the octants: the root is octant 0, the children of octant i are
    // octantChild(i, 0) to octantChild(i, 7); the lists of an inner octant are empty.
    // octant(i) walks up through the parents to make its view: walks carry views down instead.
    SubOct octant(int i) const;
    int numOctants() const { return static_cast<int>(octants.size()); }
    int octantChild(int i, int k) const { return node(i).firstChild + k; }
    // A leaf's ids in order, valid until the tree changes.
    template <class Size>
    struct IdSpan {
        const int* first;
        const int* last;
        Size size() const { return static_cast<Size>(last - first); }
        bool empty() const { return first == last; }
        const int* begin() const { return first; }
        const int* end() const { return last; }
    };
    IdSpan<int> octantTriangles(int i) const { return listsOf(i).triangles.span<int>(); }
    IdSpan<std::size_t> octantSegments(int i) const { return listsOf(i).segments.span<std::size_t>(); }
    IdSpan<std::size_t> octantPoints(int i) const {
        const PointList& p = pointsAt(i);
        return IdSpan<std::size_t>{p.ids(), p.ids() + p.size()};
    }
    // Adds triangle id to the leaves under octant i whose spheres it meets and that do not
    // hold it yet.
    void reAddTriangle(int id, int i = 0);
    // Appends the octants (by index) that hold triangle id under octant i: each leaf holding
    // it, and each inner octant after the entries of its first child that holds it.
    bool findTriIx(int id, std::vector<int>& path, int i = 0) const;

private:
    static constexpr float kNoBox = std::numeric_limits<float>::infinity();
    // The box of a triangle's normalised corners on a grid of 2^-14, rounded outwards; a side
    // beyond the grid's +-1.99 or not a number is open, and the box is unbounded for a
    // triangle whose segment test has no defined plane coordinates (see boxOf).
    struct TriBox {
        static constexpr std::int16_t kOpenLow = -32768, kOpenHigh = 32767;
        static constexpr float kStep = 1.0f / 16384;
        std::int16_t lo[3];
        std::int16_t hi[3];
        float low(int a) const { return lo[a] == kOpenLow ? -kNoBox : lo[a] * kStep; }
        float high(int a) const { return hi[a] == kOpenHigh ? kNoBox : hi[a] * kStep; }
    };
    // Ids on the heap, each with Bytes bytes of payload (kept apart from the ids, in the same
    // block), in 16 bytes: a leaf has few entries, and most leaves have one or two lists.
    template <int Bytes>
    class IdBlock {
    public:
        IdBlock() = default;
        IdBlock(const IdBlock& o) {
            if (o.size_ == 0) return;
            reallocate(o.size_, o);
        }
        IdBlock(IdBlock&& o) noexcept : d_(o.d_), size_(o.size_), cap_(o.cap_) {
            o.d_ = nullptr;
            o.size_ = o.cap_ = 0;
        }
        IdBlock& operator=(IdBlock&& o) noexcept {
            if (this != &o) {
                release();
                d_ = o.d_, size_ = o.size_, cap_ = o.cap_;
                o.d_ = nullptr;
                o.size_ = o.cap_ = 0;
            }
            return *this;
        }
        IdBlock& operator=(const IdBlock&) = delete;
        ~IdBlock() { release(); }

        int size() const { return static_cast<int>(size_); }
        bool empty() const { return size_ == 0; }
        const int* data() const { return d_; }
        const int* begin() const { return d_; }
        const int* end() const { return d_ + size_; }
        int* begin() { return d_; }
        int* end() { return d_ + size_; }
        template <class Size>
        IdSpan<Size> span() const {
            return IdSpan<Size>{d_, d_ + size_};
        }
        // The payload of entry j; the payloads of a block lie after its ids.
        const unsigned char* extra(std::size_t j) const { return payload(d_, cap_) + Bytes * j; }
        const unsigned char* extraEnd() const { return payload(d_, cap_) + Bytes * std::size_t{size_}; }
        void push(int id, const void* bytes = nullptr) {
            if (size_ == cap_) reallocate(cap_ < 4 ? 4 : cap_ + cap_ / 2, *this);
            d_[size_] = id;
            if constexpr (Bytes > 0) std::memcpy(payload(d_, cap_) + Bytes * std::size_t{size_}, bytes, Bytes);
            ++size_;
        }
        // Moves the last entry into place j.
        void removeAt(std::size_t j) {
            --size_;
            d_[j] = d_[size_];
            if constexpr (Bytes > 0)
                std::memmove(payload(d_, cap_) + Bytes * j, payload(d_, cap_) + Bytes * std::size_t{size_}, Bytes);
        }
        void release() {
            if (d_) qnvec::QnVecAlloc<int>().deallocate(d_, words(cap_));
            d_ = nullptr;
            size_ = cap_ = 0;
        }

    private:
        static std::size_t words(std::uint32_t n) { return n + (std::size_t{n} * Bytes + 3) / 4; }
        static unsigned char* payload(int* d, std::uint32_t cap) { return reinterpret_cast<unsigned char*>(d + cap); }
        static const unsigned char* payload(const int* d, std::uint32_t cap) {
            return reinterpret_cast<const unsigned char*>(d + cap);
        }
        // Moves from's entries into a block of room n.
        void reallocate(std::uint32_t n, const IdBlock& from) {
            const std::uint32_t count = from.size_;
            int* fresh = qnvec::QnVecAlloc<int>().allocate(words(n));
            std::copy(from.d_, from.d_ + count, fresh);
            if constexpr (Bytes > 0)
                if (count > 0) std::memcpy(payload(fresh, n), payload(from.d_, from.cap_), std::size_t{count} * Bytes);
            if (&from == this) release();
            d_ = fresh;
            cap_ = n;
            size_ = count;
        }
        int* d_ = nullptr;
        std::uint32_t size_ = 0;
        std::uint32_t cap_ = 0;
    };
    // A point's normalised coordinates in its leaf's frame: (p - centre) 127 / radius of the
    // leaf's sphere, rounded, per axis; kUnframed on the first axis where they do not fit.
    struct PointCode {
        static constexpr std::int8_t kUnframed = -128;
        std::int8_t c[3];
    };
    // A leaf's point ids in the order of insertion, each with its code, in one heap block
    // behind one pointer: the count, the ids, then the codes. The block's room follows from
    // its count (roomFor), so it is not stored; up to a split it is what the heap hands out
    // for the count, and the block grows a granule at a time: a leaf holds few points, and a
    // point sits in about three leaves.
    class PointList {
    public:
        PointList() = default;
        PointList(const PointList& o);
        PointList(PointList&& o) noexcept : d_(o.d_) { o.d_ = nullptr; }
        PointList& operator=(PointList&& o) noexcept {
            if (this != &o) {
                release();
                d_ = o.d_;
                o.d_ = nullptr;
            }
            return *this;
        }
        PointList& operator=(const PointList&) = delete;
        ~PointList() { release(); }

        std::size_t size() const {
            std::uint32_t n = 0;
            if (d_) std::memcpy(&n, d_, sizeof n);
            return n;
        }
        // A block is made by the first push and holds at least one point until released.
        bool empty() const { return d_ == nullptr; }
        const int* ids() const { return d_ ? reinterpret_cast<const int*>(d_ + 1) : nullptr; }
        // The codes, three bytes a point in list order.
        const std::int8_t* codes() const {
            return reinterpret_cast<const std::int8_t*>(d_ + 1 + roomFor(size()));
        }
        const void* block() const { return d_; }
        void push(int id, const PointCode& code);
        void release();

    private:
        // The room of a block for n points. Up to the 32 points at which a leaf splits: 4 + 7 n
        // bytes rounded up to what the heap hands out (16-byte granules less an 8-byte header,
        // at least 24), in points. Beyond, in the leaves that no longer split: n rounded up to
        // a quarter of its power of two, so that a growing block is copied a bounded number of
        // times a point. Every count from n up to roomFor(n) gives roomFor(n) again.
        static constexpr std::size_t roomFor(std::size_t n) {
            if (n <= 32) {
                const std::size_t chunk = std::max<std::size_t>(24, ((4 + 7 * n + 8 + 15) & ~std::size_t{15}) - 8);
                return (chunk - 4) / 7;
            }
            const std::size_t m = n - 1;
            const std::size_t step = (std::size_t{1} << (std::bit_width(m) - 1)) / 4;
            return (m / step + 1) * step;
        }
        static std::size_t words(std::size_t room) { return 1 + room + (3 * room + 3) / 4; }
        std::uint32_t* d_ = nullptr;
    };
    // A leaf's ids, each list in the order of insertion, and the union of the boxes of every
    // triangle the leaf has taken (kept while they are removed, so it only grows). Empty
    // leaves, and leaves that hold only points (see pointLists), have none.
    struct LeafLists {
        float lo[3] = {kNoBox, kNoBox, kNoBox};
        float hi[3] = {-kNoBox, -kNoBox, -kNoBox};
        IdBlock<0> triangles;
        IdBlock<0> segments;
        bool empty() const { return triangles.empty() && segments.empty(); }
        qnvec::DVec3 low() const { return qnvec::DVec3{lo[0], lo[1], lo[2]}; }
        qnvec::DVec3 high() const { return qnvec::DVec3{hi[0], hi[1], hi[2]}; }
    };
    // The scale of a leaf's point codes.
    static double codeScale(const SubOct& o) { return 127 / std::sqrt(o.radius2); }
    // Octant i's points; none for an inner octant.
    const PointList& pointsAt(int i) const {
        return static_cast<std::size_t>(i) < pointLists.size() ? pointLists[static_cast<std::size_t>(i)] : noPoints();
    }
    static const PointList& noPoints();
    TriBox boxOf(const MeshTri& tri) const;
    // Leaves met by a walk, as indices into leafLists.
    using LeafList = qnvec::SmallSet<int, 64>;
    // An octant's index and the centre and depth of its view, as a walk carries them.
    struct Placed {
        qnvec::DVec3 center;
        int index;
        int depth;
    };
    using PlacedList = qnvec::SmallSet<Placed, 64>;
    // The leaves with points under the root whose spheres the reach admits, in depth-first
    // order; their point blocks are fetched.
    void collectPointLeaves(const Reach& reach, PlacedList& leaves) const;

    const LeafLists& listsOf(int i) const {
        const int k = node(i).lists;
        return k < 0 ? noLists() : leafLists[static_cast<std::size_t>(k)];
    }
    const LeafLists& leafAt(int k) const { return k < 0 ? noLists() : leafLists[static_cast<std::size_t>(k)]; }
    // Leaf i's lists, made when it takes its first entry.
    LeafLists& lists(int i) {
        int& k = octants[static_cast<std::size_t>(i)].lists;
        if (k < 0) k = newLeafLists();
        return leafLists[static_cast<std::size_t>(k)];
    }
    // Returns leaf record k, if any, to the free store with its storage.
    void freeLeafLists(int k);
    static const LeafLists& noLists();
    int newLeafLists();
    bool splitDue(const SubOct& o, int count) const { return count >= 32 && o.radius2 > 1e-6; }
    // A triangle's normalised corners and their box, taken once for the many sphere tests of
    // one insertion or walk.
    struct TriExtent {
        const qnvec::DVec3* p[3];
        double lo[3];
        double hi[3];
    };
    TriExtent extentOf(const Triangle& triangle) const;
    // Whether the triangle (normalised vertices) meets the sphere of squared radius r2 about c.
    bool meets(const Triangle& triangle, const qnvec::DVec3& c, double r2) const;
    static bool meets(const TriExtent& e, const qnvec::DVec3& c, double r2);
    // The part of meets after the test of the triangle's box.
    static bool meetsPastBox(const TriExtent& e, const qnvec::DVec3& c, double r2);
    // The recursive steps take the view o of octant i, which they hand down to the children.
    void addPointAt(int i, int id, const SubOct& o);
    void addSegmentAt(int i, int id, const LocalSegment& segment, const SubOct& o);
    void addTriangleAt(int i, int id, const TriExtent& e);
    // Hands a triangle that meets octant i's sphere to the leaves whose spheres it meets.
    void insertTriangle(int i, int id, const TriExtent& e, const SubOct& o);
    void reAddTriangle(int id, int i, const SubOct& o);
    void appendToLeaf(int i, int id);
    // Splits leaf i, of view o.
    void rehash(int i, const SubOct& o);
    bool removeTriangleAt(int i, int id, const SubOct& o);
    // Returns the eight children of octant i and the subtrees below them to the free stores.
    void freeChildren(int i);
    void calculateAt(int i, int& octants, int& emptyLeaves) const;

    // Appends the leaves under octant i reached through children for which admit (centre,
    // squared radius) holds, in depth-first order, each child's record fetched before it is
    // read; with where, the octant of each leaf as well.
    template <class Admit>
    void collectLeaves(int i, Admit&& admit, LeafList& leaves, LeafList* where = nullptr) const;
    // As collectLeaves, with admit (octant, children's squared radius) giving the children of
    // an inner octant to enter as bits 0 to 7, so that it may test the eight together.
    template <class AdmitChildren>
    void collectLeavesOf(int i, AdmitChildren&& admit, LeafList& leaves, LeafList* where = nullptr) const;
    void collectNear(const Reach& reach, LeafList& leaves, LeafList* where = nullptr) const;
    void collectMeeting(const Triangle& triangle, LeafList& leaves) const;
    // Tests the triangles of the leaves with test (id) in order, each at its first meeting.
    // The prefilter near (lo, hi) turns away leaves and triangles whose boxes lie out of
    // reach, which the test would turn away as well; the next leaf's boxes and the current
    // candidates' records and corners in coords are fetched first.
    template <class Near, class Test>
    void forTriangles(const LeafList& leaves, Marks& marks, const qnvec::DVec3* coords, int corners, Near&& near,
                      Test&& test) const;
    void segmentNear(int vertex, double x, Marks& marks, SegmentDistanceSet& result) const;
    double shortestSegmentAt(int i, int vertex, double best, Marks& marks, const SubOct& o) const;

    void requireRealCoordinates() const;
    Reach reachOf(int vertex, double x) const;
    Triangle queryTriangle(const MeshTri& tri) const;
    // The ray hits of the contacts, sorted by param, leaving out triangle skip; true when
    // every side is decided.
    bool collectHits(const SegmentTriangleSet& contacts, const qnvec::DVec3& dir, int skip,
                     std::vector<ShootHit>& hits) const;

    // What an octant stores: its children or its lists.
    struct OctNode {
        int firstChild = -1;
        int lists = -1;
        bool isLeaf() const { return firstChild < 0; }
    };
    // The sizes that every octant of one depth shares, as the splits compute them.
    struct Level {
        double radius2;
        double halfSize;
        double diameter;
    };
    const OctNode& node(int i) const { return octants[static_cast<std::size_t>(i)]; }
    // The view of child k of the octant of view o.
    SubOct childOf(const SubOct& o, int k) const { return viewAt(o.firstChild + k, o.childCenter(k), o.depth + 1); }
    SubOct viewAt(int i, const qnvec::DVec3& center, int depth) const {
        const OctNode& n = node(i);
        const Level& l = levels[static_cast<std::size_t>(depth)];
        SubOct o;
        o.center = center;
        o.radius2 = l.radius2;
        o.halfSize = l.halfSize;
        o.diameter = l.diameter;
        o.firstChild = n.firstChild;
        o.lists = n.lists;
        o.depth = depth;
        return o;
    }
    SubOct root() const { return viewAt(0, qnvec::DVec3{0, 0, 0}, 0); }

    // Octant 0 is the root; a split appends or reuses a block of eight, so that the children
    // of an octant lie from 1 + 8 b for a block b.
    qnvec::Vector<OctNode> octants;
    // By block of eight children, the octant whose split made them.
    qnvec::Vector<int> blockParents;
    // By depth, from the root's.
    qnvec::Vector<Level> levels;
    qnvec::Vector<int> freeOctantBlocks;
    // Chunked: the leaf records are most of the tree's heap, which a doubling vector could
    // hold twice over.
    qnvec::ChunkedVector<LeafLists, 8> leafLists;
    qnvec::Vector<int> freeLeaves;
    // By triangle id.
    qnvec::Vector<TriBox> triBoxes;
    // The points of each leaf by octant index, apart from the leaf records, so that a leaf
    // that holds only points has no record; as long as the octant array or shorter.
    qnvec::Vector<PointList> pointLists;
};

template <class Bound, class Accept, class Visit>
void OctTree::walkSegmentsNearVertex(int vertexId, double x, Bound&& bound, Accept&& accept, Visit&& visit) const {
    requireRealCoordinates();
    const std::vector<qnvec::DVec3>& real = *realCoordinates;
    const qnvec::DVec3& q = real[static_cast<std::size_t>(vertexId)];
    const qnvec::DVec3& n = vertex(vertexId);
    const double x2 = x * x;
    Marks& marks = clearWalkChecked(segments.size());
    const double inverseScale[3] = {1 / sx, 1 / sy, 1 / sz};
    // The heap holds octants (id -1 - index) by the bound of their segments' distances and,
    // for each opened leaf, the nearest segment not yet handed out of its run (its accepted
    // segments sorted by distance and id). At equal keys an octant opens before any segment is
    // handed out, and segments come in ascending id.
    struct Entry {
        double key;
        int id;
        int next;  // a segment's place in runs
        bool operator>(const Entry& o) const { return key > o.key || (key == o.key && id > o.id); }
    };
    struct Run {
        double d2;
        int id;
        int end;  // one past the last place of this run
        bool operator<(const Run& o) const { return d2 < o.d2 || (d2 == o.d2 && id < o.id); }
    };
    // The walks of one thread one after the other share their storage.
    thread_local std::vector<Entry> heap;
    thread_local std::vector<Run> runs;
    heap.clear();
    runs.clear();
    auto push = [&](const Entry& e) {
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    };
    if (x2 > 0) {
        const double b = bound(0);
        if (b < x2) push({std::max(b, 0.0), -1, 0});
    }
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const Entry top = heap.back();
        heap.pop_back();
        if (!(top.key < x2)) break;
        if (top.id >= 0) {
            if (!visit(top.id, top.key)) return;
            const std::size_t k = static_cast<std::size_t>(top.next);
            if (top.next + 1 < runs[k].end) push({runs[k + 1].d2, runs[k + 1].id, top.next + 1});
            continue;
        }
        const SubOct o = octant(-1 - top.id);
        if (!o.isLeaf()) {
            // Every segment held under a child meets the child's sphere (the root holds what
            // its sphere does not meet, so it is not bounded); the eight children share one
            // radius. The margin covers the rounding of the normalisation.
            const double r = std::sqrt(o.childRadius2(*this));
            for (int k = o.firstChild; k < o.firstChild + 8; ++k) {
                const SubOct c = childOf(o, k - o.firstChild);
                if (c.isLeaf() && leafAt(c.lists).segments.empty()) continue;
                double b = 0;
                for (int a = 0; a < 3; ++a) {
                    const double gap = std::fabs(n[a] - c.center[a]) - r - 1e-9 * (1 + std::fabs(n[a]) + r);
                    if (gap > 0) b += (gap * inverseScale[a]) * (gap * inverseScale[a]);
                }
                if (!(b < x2)) continue;
                b = std::max(b, bound(k));
                if (b < x2) push({b, -1 - k, 0});
            }
            continue;
        }
        const std::size_t begin = runs.size();
        for (int id : leafAt(o.lists).segments) {
            if (marks.test(id)) continue;
            marks.mark(id);
            if (!accept(id)) continue;
            const Segment& s = segments[static_cast<std::size_t>(id)];
            const double d2 = nearDistance2(
                q, LocalSegment(real[static_cast<std::size_t>(s.vertex0)], real[static_cast<std::size_t>(s.vertex1)]));
            if (d2 < x2) runs.push_back({d2, id, 0});
        }
        if (runs.size() == begin) continue;
        std::sort(runs.begin() + static_cast<std::ptrdiff_t>(begin), runs.end());
        for (std::size_t k = begin; k < runs.size(); ++k) runs[k].end = static_cast<int>(runs.size());
        push({runs[begin].d2, runs[begin].id, static_cast<int>(begin)});
    }
}

template <class Summary, class Leaf, class Merge>
std::vector<Summary> OctTree::summariseSegments(Leaf&& leaf, Merge&& merge) const {
    std::vector<Summary> out(octants.size());
    auto at = [&](auto&& self, int i) -> void {
        const OctNode& o = node(i);
        if (o.isLeaf()) {
            const IdBlock<0>& ids = leafAt(o.lists).segments;
            out[static_cast<std::size_t>(i)] = leaf(ids.data(), static_cast<std::size_t>(ids.size()));
            return;
        }
        Summary s{};
        for (int k = o.firstChild; k < o.firstChild + 8; ++k) {
            self(self, k);
            merge(s, out[static_cast<std::size_t>(k)]);
        }
        out[static_cast<std::size_t>(i)] = std::move(s);
    };
    at(at, 0);
    return out;
}
