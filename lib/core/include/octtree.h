// OctTree, a spatial index over points, segments and triangles that share one vertex array.
// The tree keeps its vertices mapped into the cube [-1, 1] (normalised coordinates); each
// octant is treated as the sphere about its cube, and an entity is stored in every leaf whose
// sphere it meets. Leaves split when one of their lists reaches 32 ids.
#pragma once

#include <array>
#include <functional>
#include <vector>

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
    struct LocalSegment {
        LocalSegment() = default;
        LocalSegment(const qnvec::DVec3& s, const qnvec::DVec3& e) : start(s), end(e), dir(e - s), len2((e - s).norm2()) {}
        qnvec::DVec3 start{0, 0, 0}, end{0, 0, 0}, dir{0, 0, 0};
        double len2 = 0;
    };

    struct TVGEOM_API SubOct {
        SubOct() = default;
        SubOct(const SubOct& other);
        SubOct(SubOct&& other) noexcept = default;
        SubOct& operator=(const SubOct& other);
        SubOct& operator=(SubOct&& other) noexcept = default;
        ~SubOct() = default;

        void addPoint(const OctTree& tree, int id);
        void addSegment(const OctTree& tree, int id, const LocalSegment& segment);
        void addTriangle(const OctTree& tree, int id);
        void reAddTriangle(const OctTree& tree, int id);
        void rehash(const OctTree& tree);
        bool removeTriangle(const OctTree& tree, int id);
        void calculate(int& octants, int& emptyLeaves) const;
        bool findTriIx(int id, std::vector<const SubOct*>& path) const;
        bool isLeaf() const { return children.empty(); }

        qnvec::DVec3 center{0, 0, 0};
        double radius2 = 0;
        double diameter = 0;
        double halfSize = 0;
        qnvec::SmallSet<int, 32> triangles;
        qnvec::Vector<int> segments;
        qnvec::Vector<int> points;
        qnvec::Vector<SubOct> children;

    private:
        bool splitDue(int count) const { return count >= 32 && radius2 > 1e-6; }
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
    static bool sphereSegmentIntersect(const qnvec::DVec3& c, double r2, const LocalSegment& segment);
    static double trianglePointDistance2(const qnvec::Vector<qnvec::DVec3>& vertices, const Triangle& triangle,
                                         const qnvec::DVec3& p, qnvec::DVec2& st);
    static double trianglePointDistance2Aux(const qnvec::DVec3& d, const qnvec::DVec3& e0, const qnvec::DVec3& e1,
                                            qnvec::DVec2& st);
    static double segmentSegmentDistance2(const LocalSegment& first, const LocalSegment& second);

    IntersectionType segmentTriangleIntersection(const Triangle& triangle, const LocalSegment& segment, double& param);
    IntersectionType triangleIntersection(const Triangle& first, const Triangle& second);
    IntersectionType triangleIntersectionCareful(const Triangle& first, const Triangle& second);
    static bool segment2DIntersect(const qnvec::DVec2& p0, const qnvec::DVec2& p1, const qnvec::DVec2& q0,
                                   const qnvec::DVec2& q1);
    bool inHalfPlane(int vertex, const qnvec::DVec3& c0, const qnvec::DVec3& c1, const qnvec::DVec3& c2) const;
    bool pointInTet(int vertex, const std::array<qnvec::DVec3, 4>& corners) const;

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
    qnvec::Vector<Marks> checked;
    qnvec::Vector<int> freeTriangles;
    double sx = 1, sy = 1, sz = 1;
    double aspect = 1;
    qnvec::DVec3 offset{0, 0, 0};
    SubOct root;
};
