// Value types of mesh elements (edges to hexahedra) with their local numbering tables, and the
// small geometric values of meshing: face parameters, points with parameters, plane
// projections, 2-D metrics and symmetric 3 x 3 matrices.
#pragma once

#include <cmath>
#include <iosfwd>

#include "dvec.h"
#include "tvgeom_export.h"

// Vertex numbers are ints; local index i is vertex i. An element whose vertex 0 is -1 is
// removed. Indices are not checked. Default constructors not said to set members leave them
// uninitialised. Every type is a plain value: trivially copyable and standard-layout.

// An edge: two vertices.
struct MeshEdg {
    static constexpr int numNodes = 2;
    MeshEdg() = default;
    MeshEdg(int a, int b) : v{a, b} {}
    int& operator[](const int& i) { return v[i]; }
    const int& operator[](const int& i) const { return v[i]; }
    // Vertex 1 when a is vertex 0, else vertex 0.
    int getOpposite(int a) const { return a == v[0] ? v[1] : v[0]; }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int v[2];
};

// A triangle, vertices in cyclic order, and one extra word for its user.
struct TVGEOM_API MeshTri {
    static constexpr int numNodes = 3;
    // triRot[i] follows i in the cycle, triRot[i + 1] comes after that.
    static constexpr int triRot[4] = {1, 2, 0, 1};
    MeshTri() : v{0, 0, 0} {}
    MeshTri(int a, int b, int c) : v{a, b, c} {}
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const { return v[0] == a || v[1] == a || v[2] == a; }
    // Compares vertices 0, 1; 2 otherwise.
    int getIndex(int a) const { return a == v[0] ? 0 : a == v[1] ? 1 : 2; }
    // The vertices equal in order (extra words ignored).
    bool operator==(const MeshTri& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
    // Next of vertex 0 is vertex 1, of vertex 1 vertex 2, of anything else vertex 0.
    int& getNext(int a) { return a == v[0] ? v[1] : a == v[1] ? v[2] : v[0]; }
    const int& getNext(int a) const { return a == v[0] ? v[1] : a == v[1] ? v[2] : v[0]; }
    // Previous of vertex 0 is vertex 2, of vertex 1 vertex 0, of anything else vertex 1.
    int& getPrev(int a) { return a == v[0] ? v[2] : a == v[1] ? v[0] : v[1]; }
    const int& getPrev(int a) const { return a == v[0] ? v[2] : a == v[1] ? v[0] : v[1]; }
    // The vertex that is neither a nor b (two distinct vertices of the triangle).
    int getOpposite(int a, int b) const {
        for (int i = 0; i < 2; ++i)
            if (v[i] != a && v[i] != b)
                return v[i];
        return v[2];
    }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[3];
    int extraWord;
};

// A quadrilateral, vertices in cyclic order, and one extra word.
struct TVGEOM_API MeshQuad {
    static constexpr int numNodes = 4;
    MeshQuad() : v{0, 0, 0, 0} {}
    MeshQuad(int a, int b, int c, int d) : v{a, b, c, d} {}
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const { return v[0] == a || v[1] == a || v[2] == a || v[3] == a; }
    // Compares vertices 0, 1, 2; 3 otherwise.
    int getIndex(int a) const { return a == v[0] ? 0 : a == v[1] ? 1 : a == v[2] ? 2 : 3; }
    // Neighbours in the cycle; a vertex that is none of 0, 1, 2 counts as vertex 3.
    int& getNext(int a) { return v[(getIndex(a) + 1) % 4]; }
    int getNext(int a) const { return v[(getIndex(a) + 1) % 4]; }
    int& getPrev(int a) { return v[(getIndex(a) + 3) % 4]; }
    int getPrev(int a) const { return v[(getIndex(a) + 3) % 4]; }
    int& getOpposite(int a) { return v[(getIndex(a) + 2) % 4]; }
    int getOpposite(int a) const { return v[(getIndex(a) + 2) % 4]; }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[4];
    int extraWord;
};

// The tetrahedron's local tables.
struct TVGEOM_API MeshTetTables {
    // Per face: its three local vertices, then the local vertex opposite it.
    static constexpr int triSides[4][4] = {{0, 2, 1, 3}, {2, 0, 3, 1}, {0, 1, 3, 2}, {1, 2, 3, 0}};
    static const MeshEdg edges[6];
};

// A tetrahedron without extra words.
struct TVGEOM_API MeshTetCompact : MeshTetTables {
    static constexpr int numNodes = 4;
    MeshTetCompact() = default;
    MeshTetCompact(int a, int b, int c, int d) : v{a, b, c, d} {}
    // The face's three vertices, then the apex.
    MeshTetCompact(const MeshTri& face, int apex) : v{face[0], face[1], face[2], apex} {}
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const { return v[0] == a || v[1] == a || v[2] == a || v[3] == a; }
    // Compares vertices 0, 1, 2; 3 otherwise.
    int getIndex(int a) const { return a == v[0] ? 0 : a == v[1] ? 1 : a == v[2] ? 2 : 3; }
    // The vertex not in t: tests vertices 0, 3, 1, else answers vertex 2.
    int getOpposite(const MeshTri& t) const;
    // The first face (in triSides order) whose opposite vertex is not one of other's: its
    // vertices into out. No such face throws "Tavrel_assertion_failure".
    void getCommonFace(const MeshTetCompact& other, MeshTri& out) const;
    // At most one vertex of this element is not a vertex of other.
    bool hasCommonFace(const MeshTetCompact& other) const;
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int v[4];
};

// A tetrahedron with an extra word and a second word.
struct TVGEOM_API MeshTet : MeshTetTables {
    static constexpr int numNodes = 4;
    MeshTet() = default;
    MeshTet(int a, int b, int c, int d) : v{a, b, c, d} {}
    MeshTet(const MeshTri& face, int apex) : v{face[0], face[1], face[2], apex} {}
    MeshTet(const MeshTetCompact& t) : v{t[0], t[1], t[2], t[3]} {}
    // Copies the four vertices; the extra words stay.
    MeshTet& operator=(const MeshTetCompact& t) {
        for (int i = 0; i < 4; ++i)
            v[i] = t[i];
        return *this;
    }
    MeshTet(const MeshTet&) = default;
    MeshTet& operator=(const MeshTet&) = default;
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const { return v[0] == a || v[1] == a || v[2] == a || v[3] == a; }
    int getIndex(int a) const { return a == v[0] ? 0 : a == v[1] ? 1 : a == v[2] ? 2 : 3; }
    int getOpposite(const MeshTri& t) const;
    void getCommonFace(const MeshTet& other, MeshTri& out) const;
    bool hasCommonFace(const MeshTet& other) const;
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[4];
    int extraWord;
    int secondWord;
};

// A pyramid: the base quadrilateral in cyclic order (0 to 3), then the apex (4).
struct TVGEOM_API MeshPyr {
    static constexpr int numNodes = 5;
    static const MeshEdg edges[8];
    MeshPyr() = default;
    MeshPyr(int a, int b, int c, int d, int apex) : v{a, b, c, d, apex} {}
    MeshPyr(const MeshQuad& base, int apex) : v{base[0], base[1], base[2], base[3], apex} {}
    // The base made of two triangles sharing one edge (otherwise the base is not set).
    MeshPyr(const MeshTri& t1, const MeshTri& t2, int apex);
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const;
    // Compares vertices 4, 0, 1, 2; 3 otherwise.
    int getIndex(int a) const { return a == v[4] ? 4 : a == v[0] ? 0 : a == v[1] ? 1 : a == v[2] ? 2 : 3; }
    // Side triangle i (0 to 3): vertex i, vertex (i + 1) mod 4, apex.
    void getTriangle(int i, MeshTri& out) const { out = MeshTri(v[i], v[(i + 1) % 4], v[4]); }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[5];
    int extraWord;
};

// A prism: the bottom triangle (0 to 2), then the top one (3 above 0, 4 above 1, 5 above 2).
struct TVGEOM_API MeshPrism {
    static constexpr int numNodes = 6;
    static const MeshEdg edges[9];
    // Local indices of the quadrilateral faces.
    static constexpr int quads[3][4] = {{1, 4, 3, 0}, {5, 4, 1, 2}, {3, 5, 2, 0}};
    MeshPrism() = default;
    MeshPrism(int a, int b, int c, int d, int e, int f) : v{a, b, c, d, e, f} {}
    MeshPrism(const MeshTri& bottom, const MeshTri& top) : v{bottom[0], bottom[1], bottom[2], top[0], top[1], top[2]} {}
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const;
    // Compares vertices 5, 4, 0, 1, 2; 3 otherwise.
    int getIndex(int a) const;
    // The vertex numbers of quadrilateral face i (0 to 2).
    void getQuad(int i, MeshQuad& out) const { out = MeshQuad(v[quads[i][0]], v[quads[i][1]], v[quads[i][2]], v[quads[i][3]]); }
    // The local indices (3, 4, 5) of the top when top is not 0, else (2, 1, 0): indices, not
    // vertex numbers.
    void getTri(int top, MeshTri& out) const { out = top != 0 ? MeshTri(3, 4, 5) : MeshTri(2, 1, 0); }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[6];
    int extraWord;
};

// A hexahedron: the bottom quadrilateral (0 to 3), then the top one (4 above 0 and so on).
struct TVGEOM_API MeshHex {
    static constexpr int numNodes = 8;
    static const MeshEdg edges[12];
    static constexpr int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    MeshHex() = default;
    MeshHex(int a, int b, int c, int d, int e, int f, int g, int h) : v{a, b, c, d, e, f, g, h} {}
    MeshHex(const MeshQuad& bottom, const MeshQuad& top)
        : v{bottom[0], bottom[1], bottom[2], bottom[3], top[0], top[1], top[2], top[3]} {}
    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }
    bool hasVertex(int a) const;
    // Compares vertices 7, 6, 5, 4, 0, 1, 2; 3 otherwise.
    int getIndex(int a) const;
    // The vertex numbers of quadrilateral face i (0 to 5).
    void getQuad(int i, MeshQuad& out) const { out = MeshQuad(v[quads[i][0]], v[quads[i][1]], v[quads[i][2]], v[quads[i][3]]); }
    bool isRemoved() const { return v[0] == -1; }
    void remove() { v[0] = -1; }
    int getExtraWord() const { return extraWord; }
    void setExtraWord(int w) { extraWord = w; }
    int v[8];
    int extraWord;
};

// "(" and the vertices separated by " " (prisms and hexahedra "; " between bottom and top), ")".
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshTri& e);
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshQuad& e);
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshTet& e);
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshPyr& e);
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshPrism& e);
TVGEOM_API std::ostream& operator<<(std::ostream& os, const MeshHex& e);

namespace qngeom {
// A point (u, v) in the parameter plane of face `face` of a 3-D geometry.
struct Param2d {
    Param2d() : u(0.0), v(0.0), face(-1) {}
    Param2d(double uu, double vv, int f) : u(uu), v(vv), face(f) {}
    // u for 0, v for 1, the face number otherwise.
    double operator[](int k) const { return k == 0 ? u : k == 1 ? v : static_cast<double>(face); }
    double u;
    double v;
    int face;
};
} // namespace qngeom

// A mesh point with face parameters and coordinates.
struct MeshPointV {
    MeshPointV() : par(0.0, 0.0), coord(0.0, 0.0, 0.0) {}
    MeshPointV(const qngeom::Param2d& p, const qnvec::DVec3& c) : par(p.u, p.v), coord(c), face(p.face) {}
    MeshPointV(const qnvec::DVec2& p, const qnvec::DVec3& c, int f) : par(p), coord(c), face(f) {}
    operator qngeom::Param2d() const { return qngeom::Param2d(par.x, par.y, face); }
    operator const qnvec::DVec2&() const { return par; }
    qnvec::DVec2 par;
    qnvec::DVec3 coord;
    int face;
    int secondWord;
};

// The projection onto the plane of the axes a and b.
struct TVGEOM_API MeshProjection {
    MeshProjection() : a(0.0, 0.0, 0.0), b(0.0, 0.0, 0.0) {}
    MeshProjection(const qnvec::DVec3& aa, const qnvec::DVec3& bb) : a(aa), b(bb) {}
    // A unit pair perpendicular to normal, (a, b, normal) right-handed.
    explicit MeshProjection(const qnvec::DVec3& normal);
    qnvec::DVec2 operator()(const qnvec::DVec3& p) const { return qnvec::DVec2(a * p, b * p); }
    qnvec::DVec3 invert(const qnvec::DVec2& q) const { return a * q.x + b * q.y; }
    qnvec::DVec3 a;
    qnvec::DVec3 b;
};

// The symmetric 2 x 2 matrix M with rows (a, b) and (b, c).
struct LocalMetric {
    LocalMetric() = default;
    LocalMetric(double aa, double bb, double cc) : a(aa), b(bb), c(cc) {}
    double* ptr() { return &a; }
    const double* ptr() const { return &a; }
    void setIdentity() { a = 1.0, b = 0.0, c = 1.0; }
    bool isIdentity() const { return a == 1.0 && b == 0.0 && c == 1.0; }
    LocalMetric operator*(double s) const { return LocalMetric(s * a, s * b, s * c); }
    LocalMetric operator+(const LocalMetric& o) const { return LocalMetric(a + o.a, b + o.b, c + o.c); }
    // M^-1 into out (not checked for a zero determinant); returns out.
    LocalMetric& getInverse(LocalMetric& out) const {
        const double det = a * c - b * b;
        out = LocalMetric(c / det, -b / det, a / det);
        return out;
    }
    void transform(qnvec::DVec2& x) const { x = qnvec::DVec2(a * x.x + b * x.y, b * x.x + c * x.y); }
    void transform(const qnvec::DVec2& in, qnvec::DVec2& out) const {
        out = qnvec::DVec2(a * in.x + b * in.y, b * in.x + c * in.y);
    }
    void transform(qnvec::DVec2* x, int n) const {
        for (int i = 0; i < n; ++i)
            transform(x[i]);
    }
    // |M x|^2 and |M x|.
    double getLength2(const qnvec::DVec2& x) const {
        qnvec::DVec2 y;
        transform(x, y);
        return y.norm2();
    }
    double getLength(const qnvec::DVec2& x) const { return std::sqrt(getLength2(x)); }
    double a;
    double b;
    double c;
};

// A symmetric 3 x 3 matrix stored as its upper triangle row by row.
struct TVGEOM_API SymMatrix3 {
    SymMatrix3(const qnvec::DVec3& diag, const qnvec::DVec3& off)
        : m00(diag.x), m01(off.x), m02(off.y), m11(diag.y), m12(off.z), m22(diag.z) {}
    double det() const {
        return m00 * m11 * m22 + 2.0 * m01 * m02 * m12 - m00 * m12 * m12 - m11 * m02 * m02 - m22 * m01 * m01;
    }
    // The smallest eigenvalue, in closed form.
    double eig() const;
    // x = M^-1 rhs by the adjugate (not checked for a zero determinant).
    void solve(const qnvec::DVec3& rhs, qnvec::DVec3& x) const;
    double m00, m01, m02, m11, m12, m22;
};
