// PostDataObjectAlgo of the stand-in post-processing library.
#include "postdataobjectalgo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

#include "exception.h"
#include "standinrecorder.h"

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;

namespace {

using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

::standin::StandInRecorder& rec() { return qnpost::standin::recorder(); }

// The entries of an argument array, for the log.
std::vector<double> entries(const Array<double, 1>& a) { return std::vector<double>(a.data(), a.data() + a.size()); }
std::vector<int> entries(const Array<int, 1>& a) { return std::vector<int>(a.data(), a.data() + a.size()); }

struct P3 {
    double x, y, z;
};
P3 operator-(const P3& p, const P3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
double dot(const P3& p, const P3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
// The order of the factors sets the sign: x cross y gives z, and swapping them gives -z.
P3 cross(const P3& p, const P3& q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }

// The first three entries of a point or direction argument.
P3 point(const Array<double, 1>& a, const char* name) {
    // Entries after the third are ignored; a shorter array is refused with its size in the
    // exception.
    if (a.size() < 3) QN_THROW("Invalid_function_argument", name, static_cast<std::uint64_t>(a.size()));
    return {a(0), a(1), a(2)};
}

// An enumeration variable can hold a number outside its enumerators, so the range is tested on the
// integer value.
void checkType(PostDataInfo::DataType type) {
    const int t = static_cast<int>(type);
    if (t < 0 || t >= PostDataInfo::c_numberOfDataTypes) QN_THROW("Invalid_data_carrier_index", "data type", t);
}

// The vertices (as many as the shortest coordinate row) and triangles of one group as the
// intersections read them. A corner outside the vertices throws "Invalid_data_carrier_index".
class GroupMesh {
public:
    // Vertices and elements are held by reference, so the object must outlive the mesh and keep
    // its groups unchanged while the mesh is in use.
    GroupMesh(const PostDataObject& object, int g)
        : vertices_(object.getVertices(g)), elements_(object.getElementIndices(g)) {
        n_ = vertices_.empty() ? 0 : vertices_[0].size();
        for (const auto& row : vertices_) n_ = std::min(n_, row.size());
        // With fewer than three element rows, as for curves and points, there are no triangles.
        // Rows after the third are ignored, and the shortest of the three sets the count.
        triangles_ = elements_.size() >= 3
                         ? std::min({elements_[0].size(), elements_[1].size(), elements_[2].size()})
                         : 0;
        // Corners are checked once here, so that at and the callers' per-vertex arrays can be
        // indexed without further tests.
        for (std::size_t r = 0; r < 3 && triangles_ > 0; ++r)
            for (std::size_t t = 0; t < triangles_; ++t) {
                const int c = elements_[r][t];
                if (c < 0 || static_cast<std::size_t>(c) >= n_) QN_THROW("Invalid_data_carrier_index", "corner", c);
            }
    }
    std::size_t vertices() const { return n_; }
    std::size_t triangles() const { return triangles_; }
    int corner(std::size_t t, int k) const { return elements_[static_cast<std::size_t>(k)][t]; }
    // Missing coordinate rows read as 0, so a plane mesh lies at z = 0.
    P3 at(int v) const {
        const auto i = static_cast<std::size_t>(v);
        const std::size_t rows = vertices_.size();
        return {rows > 0 ? vertices_[0][i] : 0.0, rows > 1 ? vertices_[1][i] : 0.0, rows > 2 ? vertices_[2][i] : 0.0};
    }

private:
    const Rows& vertices_;
    const IntRows& elements_;
    std::size_t n_;
    std::size_t triangles_;
};

// The row of type in group g's data block when it has a value per vertex, else null.
const std::vector<double>* dataRow(const PostDataObject& object, int g, PostDataInfo::DataType type,
                                   std::size_t vertices) {
    const int r = object.info().getIndex(type);
    const auto& data = object.getGroup(g).data;
    // The type may have no row, the group no data block, or the block fewer rows than the index
    // needs. The caller gets null in each case, and findLineTriangleIntersections turns that into
    // NaN values.
    if (r < 0 || !data || static_cast<std::size_t>(r) >= data->size()) return nullptr;
    const auto& row = (*data)[static_cast<std::size_t>(r)];
    return row.size() >= vertices ? &row : nullptr;
}

// Appends the blocks of g as one new group of object.
void append(PostDataObject& object, const PostDataObject::Group& g) {
    // The vertices are added without a test, so a group must carry them; each of the other blocks
    // is added only when present.
    object.addVertices(g.vertices);
    if (g.elementIndices) object.addElementIndices(g.elementIndices);
    if (g.data) object.addData(g.data);
    if (g.boundaryIndices) object.addBoundaryIndices(g.boundaryIndices);
    if (g.vertexElems) object.addVertexElems(g.vertexElems);
    // Normals and their index go in together as soon as either exists.
    if (g.normals || g.normalIndices) object.addNormals(g.normals, g.normalIndices);
}

// The groups that fill makes, by dimension kind.
class Filler {
public:
    // Groups are collected here first and reach the object only at the end of
    // PostDataObjectAlgo::fill.
    std::vector<PostDataObject::Group> groups;

    // coords appends one vertex to the coordinate rows, so the same code serves any dimension; it
    // must fill exactly dims rows.
    template <class Tri, class Coords>
    void triangulation(const Tri& tri, int dims, Coords coords) {
        const int nv = tri.getNumberOfVertices();
        const int nt = tri.getNumberOfTriangles();
        auto vertices = std::make_shared<Rows>(static_cast<std::size_t>(dims));
        for (auto& row : *vertices) row.reserve(static_cast<std::size_t>(nv));
        for (int i = 0; i < nv; ++i) coords(tri.getVertex(i), *vertices);
        auto elements = std::make_shared<IntRows>(3, std::vector<int>(static_cast<std::size_t>(nt)));
        const int* corners = tri.getTriangleArray();
        // Turns the flat corner array into one row per corner. The corners 0 1 2 2 1 3 become the
        // rows (0, 2), (1, 1) and (2, 3).
        for (int t = 0; t < nt; ++t)
            for (int k = 0; k < 3; ++k) (*elements)[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] = corners[3 * t + k];
        // The fields are set by position: vertices, elements, then empty blocks. fill3 adds the
        // normals to this group afterwards.
        groups.push_back({vertices, elements, {}, {}, {}, {}, {}});
    }

    // A curve becomes a chain of two-node elements joining neighbouring vertices: four vertices
    // give the segments (0, 1), (1, 2) and (2, 3). A single vertex gives a group with two empty
    // element rows.
    template <class Curve, class Coords>
    void curve(const Curve& c, int dims, Coords coords) {
        const int nv = c.getNumberOfVertices();
        auto vertices = std::make_shared<Rows>(static_cast<std::size_t>(dims));
        for (auto& row : *vertices) row.reserve(static_cast<std::size_t>(nv));
        for (int i = 0; i < nv; ++i) coords(c.getVertex(i), *vertices);
        auto elements = std::make_shared<IntRows>(2);
        for (int i = 0; i + 1 < nv; ++i) {
            (*elements)[0].push_back(i);
            (*elements)[1].push_back(i + 1);
        }
        groups.push_back({vertices, elements, {}, {}, {}, {}, {}});
    }

    // Each point becomes an element of one node. Without points no group is made, so a geometry
    // that has none adds no empty group.
    void points(std::shared_ptr<Rows> vertices, int n) {
        if (n <= 0) return;
        auto elements = std::make_shared<IntRows>(1);
        for (int i = 0; i < n; ++i) (*elements)[0].push_back(i);
        groups.push_back({std::move(vertices), elements, {}, {}, {}, {}, {}});
    }
};

// The overloads write to the first one, two or three rows, so the target must have at least that
// many.
void push(Rows& rows, double x) { rows[0].push_back(x); }
void push(Rows& rows, double x, double y) {
    rows[0].push_back(x);
    rows[1].push_back(y);
}
void push(Rows& rows, double x, double y, double z) {
    rows[0].push_back(x);
    rows[1].push_back(y);
    rows[2].push_back(z);
}

void fill3(Filler& f, const qndatacarrier::RenderDrawGeom3D& rd) {
    for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
        const auto& sheet = rd.getSheet(s);
        // Invalid sheets leave no group, so group numbers can differ from sheet numbers.
        if (!sheet.isValid()) continue;
        f.triangulation(sheet, 3, [](const qndatacarrier::VertexN3D& v, Rows& r) { push(r, v.x, v.y, v.z); });
        const int nv = sheet.getNumberOfVertices();
        auto normals = std::make_shared<std::vector<std::vector<float>>>(3);
        // There is one normal per vertex in vertex order, so the index maps each vertex to itself.
        auto index = std::make_shared<std::vector<int>>(static_cast<std::size_t>(nv));
        for (int i = 0; i < nv; ++i) {
            const auto& v = sheet.getVertex(i);
            (*normals)[0].push_back(v.nx);
            (*normals)[1].push_back(v.ny);
            (*normals)[2].push_back(v.nz);
            (*index)[static_cast<std::size_t>(i)] = i;
        }
        // back() is the group that triangulation has just added for this sheet, so the normals
        // must be attached before another group is made.
        f.groups.back().normals = normals;
        f.groups.back().normalIndices = index;
    }
    for (int c = 0; c < rd.getNumberOfCurves(); ++c)
        if (rd.getCurve(c).isValid())
            f.curve(rd.getCurve(c), 3, [](const qndatacarrier::Vertex3D& v, Rows& r) { push(r, v.x, v.y, v.z); });
    // All points share one group, placed after those of the sheets and curves.
    auto points = std::make_shared<Rows>(3);
    for (int p = 0; p < rd.getNumberOfPoints(); ++p) push(*points, rd.getPoint(p).x, rd.getPoint(p).y, rd.getPoint(p).z);
    f.points(points, rd.getNumberOfPoints());
}

void fill2(Filler& f, const qndatacarrier::RenderDrawGeom2D& rd) {
    // Faces and curves have the same vertex type here, so one callable serves both.
    const auto xy = [](const qndatacarrier::Vertex2D& v, Rows& r) { push(r, v.x, v.y); };
    for (int s = 0; s < rd.getNumberOfFaces(); ++s)
        if (rd.getFace(s).isValid()) f.triangulation(rd.getFace(s), 2, xy);
    for (int c = 0; c < rd.getNumberOfCurves(); ++c)
        if (rd.getCurve(c).isValid()) f.curve(rd.getCurve(c), 2, xy);
    auto points = std::make_shared<Rows>(2);
    for (int p = 0; p < rd.getNumberOfPoints(); ++p) push(*points, rd.getPoint(p).x, rd.getPoint(p).y);
    f.points(points, rd.getNumberOfPoints());
}

// In one dimension there are only curves and points, each with a single coordinate row.
void fill1(Filler& f, const qndatacarrier::RenderDrawGeom1D& rd) {
    for (int c = 0; c < rd.getNumberOfCurves(); ++c)
        if (rd.getCurve(c).isValid())
            f.curve(rd.getCurve(c), 1, [](const qndatacarrier::Vertex1D& v, Rows& r) { push(r, v.x); });
    auto points = std::make_shared<Rows>(1);
    for (int p = 0; p < rd.getNumberOfPoints(); ++p) push(*points, rd.getPoint(p).x);
    f.points(points, rd.getNumberOfPoints());
}

// The scripted lists of op, each assigned to its output in order; missing ones become empty.
void scripted(const char* op, std::initializer_list<qnvec::Vector<double>*> outs) {
    PostDataObjectAlgo::Lists lists = rec().result<PostDataObjectAlgo::Lists>(op, {});
    std::size_t k = 0;
    for (auto* out : outs) {
        if (k < lists.size())
            *out = std::move(lists[k]);
        else
            out->clear();
        ++k;
    }
}

}  // namespace

void PostDataObjectAlgo::deform(PostDataObject& object) {
    rec().call("deform", false, false, &object);
}

void PostDataObjectAlgo::fill(PostDataObject& object, const qndatacarrier::RenderDrawGeom& render) {
    rec().call("fill", false, false, &object, &render);
    // Runs before any group is made, so if it throws the object is still as it was.
    render.checkIsRegular();
    Filler f;
    // The concrete dimension decides which blocks are read; a geometry of none of the three kinds
    // adds nothing.
    if (const auto* r3 = dynamic_cast<const qndatacarrier::RenderDrawGeom3D*>(&render))
        fill3(f, *r3);
    else if (const auto* r2 = dynamic_cast<const qndatacarrier::RenderDrawGeom2D*>(&render))
        fill2(f, *r2);
    else if (const auto* r1 = dynamic_cast<const qndatacarrier::RenderDrawGeom1D*>(&render))
        fill1(f, *r1);
    // The new groups come after those the object already has, which are kept.
    for (const auto& g : f.groups) append(object, g);
}

void PostDataObjectAlgo::scaleData(PostDataObject& object, double factor, const Array<int, 1>& groups) {
    // The test for a quiet recorder saves copying the array when nothing is logged.
    if (!rec().quiet()) rec().call("scaleData", false, false, &object, factor, entries(groups));
    const int n = object.getGroups();
    // An empty list selects every group. The flags also make duplicates harmless: groups (1, 1)
    // with factor 2 scale group 1 by 2, not by 4.
    std::vector<char> listed(static_cast<std::size_t>(n), groups.size() == 0 ? 1 : 0);
    for (std::uint64_t i = 0; i < groups.size(); ++i) {
        const int g = groups(i);
        // Checked before anything is built, so a bad group number leaves the object unchanged.
        if (g < 0 || g >= n) QN_THROW("Invalid_data_carrier_index", "group", g);
        listed[static_cast<std::size_t>(g)] = 1;
    }
    // The result is built as a second object with the same type, info and flags, and takes the
    // place of the original only when complete.
    PostDataObject scaled(object.getType(), object.info(), object.getFlags());
    for (int g = 0; g < n; ++g) {
        PostDataObject::Group group = object.getGroup(g);
        if (listed[static_cast<std::size_t>(g)] && group.data) {
            // The rows are copied before scaling because the data block is reached through a
            // shared pointer; changing it in place would also change every other holder.
            auto data = std::make_shared<Rows>(*group.data);
            for (auto& row : *data)
                for (double& v : row) v *= factor;
            group.data = std::move(data);
        }
        append(scaled, group);
    }
    // The constructor above was not given the identifier or the properties, so they are carried
    // over before the assignment replaces the object.
    scaled.setObjectID(object.getObjectID());
    for (const auto& [name, value] : object.getProperties()) scaled.setProperty(name, value);
    object = std::move(scaled);
}

void PostDataObjectAlgo::findPlaneIntersections(const PostDataObject& object, const Array<double, 1>& a,
                                                const Array<double, 1>& b, PostDataObject& target) {
    if (!rec().quiet()) rec().call("findPlaneIntersections", false, false, &object, entries(a), entries(b), &target);
    const P3 origin = point(a, "a");
    const P3 normal = point(b, "b");
    // Only an exactly zero normal is refused. It need not have unit length, because cut uses a
    // ratio of distances in which the length cancels.
    if (dot(normal, normal) == 0.0) QN_THROW("Invalid_function_argument", "b", "zero normal");
    // The section is collected first and appended after the loop. The object may therefore also be
    // the target, and an exception in a later group leaves the target untouched.
    std::vector<PostDataObject::Group> section;
    for (int g = 0; g < object.getGroups(); ++g) {
        const GroupMesh mesh(object, g);
        if (mesh.triangles() == 0) continue;
        std::vector<double> d(mesh.vertices());
        // Signed distance from the plane, multiplied by the length of the normal; negative is
        // below.
        for (std::size_t v = 0; v < d.size(); ++v) d[v] = dot(mesh.at(static_cast<int>(v)) - origin, normal);
        const auto& block = object.getGroup(g).data;
        const std::size_t nrows = block ? block->size() : 0;
        auto vertices = std::make_shared<Rows>(3);
        auto elements = std::make_shared<IntRows>(2);
        auto data = std::make_shared<Rows>(nrows);
        // The point where edge (i, j) crosses the plane, with its data, appended.
        const auto cut = [&](int i, int j) {
            // One end is below the plane and the other is not, so the divisor is never 0. With
            // distances -1 at i and 3 at j, s is -1 / -4 = 0.25, a quarter of the way from i to j.
            const double s = d[static_cast<std::size_t>(i)] / (d[static_cast<std::size_t>(i)] - d[static_cast<std::size_t>(j)]);
            const P3 p = mesh.at(i), q = mesh.at(j);
            push(*vertices, p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.z + s * (q.z - p.z));
            for (std::size_t r = 0; r < nrows; ++r) {
                const auto& row = (*block)[r];
                // Both ends are tested against the larger index, so a row too short for either
                // vertex gives NaN for the cut point instead of half an interpolation.
                const double vi = static_cast<std::size_t>(std::max(i, j)) < row.size() ? row[static_cast<std::size_t>(i)]
                                                                                         : std::numeric_limits<double>::quiet_NaN();
                const double vj = static_cast<std::size_t>(std::max(i, j)) < row.size() ? row[static_cast<std::size_t>(j)]
                                                                                         : std::numeric_limits<double>::quiet_NaN();
                (*data)[r].push_back(vi + s * (vj - vi));
            }
        };
        for (std::size_t t = 0; t < mesh.triangles(); ++t) {
            const int c[3] = {mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2)};
            int edges[2][2];
            int found = 0;
            for (int k = 0; k < 3; ++k) {
                const int i = c[k], j = c[(k + 1) % 3];
                // A vertex on the plane counts as not below. Going round the three corners, the
                // side then changes either twice or not at all, and a triangle lying in the plane
                // gives no segment.
                const bool below_i = d[static_cast<std::size_t>(i)] < 0.0, below_j = d[static_cast<std::size_t>(j)] < 0.0;
                if (below_i != below_j && found < 2) {
                    edges[found][0] = i;
                    edges[found][1] = j;
                    ++found;
                }
            }
            if (found != 2) continue;
            cut(edges[0][0], edges[0][1]);
            cut(edges[1][0], edges[1][1]);
            // Index of the first of the two points just appended.
            const std::size_t k = (*vertices)[0].size() - 2;
            // When the plane only touches a corner and the other two are below, both cuts land on
            // that corner: distances 0, -1, -1 give s = 0 on the first edge and s = 1 on the last.
            const bool degenerate = (*vertices)[0][k] == (*vertices)[0][k + 1] &&
                                    (*vertices)[1][k] == (*vertices)[1][k + 1] &&
                                    (*vertices)[2][k] == (*vertices)[2][k + 1];
            if (degenerate) {
                // Points and data are cut back together, so that the data rows keep one value per
                // point.
                for (auto& row : *vertices) row.resize(k);
                for (auto& row : *data) row.resize(k);
                continue;
            }
            (*elements)[0].push_back(static_cast<int>(k));
            (*elements)[1].push_back(static_cast<int>(k + 1));
        }
        // A group that the plane misses adds nothing, so group numbers in the target need not
        // match those of the object.
        if ((*elements)[0].empty()) continue;
        // A source group without a data block gives a section group without one, not an empty
        // block.
        section.push_back({vertices, elements, block ? data : nullptr, {}, {}, {}, {}});
    }
    for (const auto& g : section) append(target, g);
}

void PostDataObjectAlgo::findLineIsosurfaceIntersections(const PostDataObject& object, const Array<double, 1>& a,
                                                         const Array<double, 1>& b, const Array<double, 1>& c,
                                                         qnvec::Vector<double>& out0, qnvec::Vector<double>& out1) {
    if (!rec().quiet())
        rec().call("findLineIsosurfaceIntersections", false, false, &object, entries(a), entries(b), entries(c));
    // Called only for the length check; the returned points are not used.
    point(a, "a");
    point(b, "b");
    if (c.size() < 1) QN_THROW("Invalid_function_argument", "c", static_cast<std::uint64_t>(c.size()));
    // The two outputs are not computed from the object: they take the scripted lists in order.
    scripted("findLineIsosurfaceIntersections", {&out0, &out1});
}

void PostDataObjectAlgo::findLineSphereIntersections(const PostDataObject& object, const Array<double, 1>& a,
                                                     const Array<double, 1>& b, double radius,
                                                     qnvec::Vector<double>& out0, qnvec::Vector<double>& out1,
                                                     qnvec::Vector<double>& out2, qnvec::Vector<double>& out3,
                                                     qnvec::Vector<double>& out4) {
    if (!rec().quiet())
        rec().call("findLineSphereIntersections", false, false, &object, entries(a), entries(b), radius);
    // As above, only the lengths of a and b are checked here.
    point(a, "a");
    point(b, "b");
    // The order in the braces decides which scripted list goes to which output.
    scripted("findLineSphereIntersections", {&out0, &out1, &out2, &out3, &out4});
}

void PostDataObjectAlgo::findLineTriangleIntersections(const PostDataObject& object, const Array<double, 1>& a,
                                                       const Array<double, 1>& b, PostDataInfo::DataType type1,
                                                       PostDataInfo::DataType type2, qnvec::Vector<double>& out0,
                                                       qnvec::Vector<double>& out1,
                                                       std::vector<qnvec::Vector<double>>& rows) {
    if (!rec().quiet())
        rec().call("findLineTriangleIntersections", false, false, &object, entries(a), entries(b),
                   static_cast<int>(type1), static_cast<int>(type2));
    const P3 p = point(a, "a");
    // b is a second point on the line, not a direction. A hit lies at a + t (b - a), so t is 0 at
    // a and 1 at b. t is not limited to that range, so hits before a and past b count too.
    const P3 dir = point(b, "b") - p;
    checkType(type1);
    checkType(type2);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // (t, group, value of type1, value of type2), in the order found.
    std::vector<std::tuple<double, int, double, double>> hits;
    for (int g = 0; g < object.getGroups(); ++g) {
        const GroupMesh mesh(object, g);
        // Looked up once per group; a null row gives NaN for that type without dropping the hit.
        const std::vector<double>* row1 = dataRow(object, g, type1, mesh.vertices());
        const std::vector<double>* row2 = dataRow(object, g, type2, mesh.vertices());
        for (std::size_t t = 0; t < mesh.triangles(); ++t) {
            const int i0 = mesh.corner(t, 0), i1 = mesh.corner(t, 1), i2 = mesh.corner(t, 2);
            const P3 v0 = mesh.at(i0);
            const P3 e1 = mesh.at(i1) - v0, e2 = mesh.at(i2) - v0, s = p - v0;
            // Solves for t and the weights u and v with cross products. For the triangle (0,0,0),
            // (1,0,0), (0,1,0) and the line from (0.25, 0.5, 1) to (0.25, 0.5, -1), det is 2, u is
            // 0.25, v is 0.5 and t is 0.5.
            const P3 pv = cross(dir, e2);
            const double det = dot(e1, pv);
            // det is 0 when the line runs parallel to the triangle, the triangle has no area, or a
            // and b coincide. Its sign is not tested, so triangles are hit from either side.
            if (det == 0.0) continue;
            const double u = dot(s, pv) / det;
            // The negated form also rejects NaN. The limits are inclusive, so a line through an
            // edge shared by two triangles can give a hit for each of them.
            if (!(u >= 0.0 && u <= 1.0)) continue;
            const P3 q = cross(s, e1);
            const double v = dot(dir, q) / det;
            if (!(v >= 0.0 && u + v <= 1.0)) continue;
            const auto at = [&](const std::vector<double>* row) {
                if (!row) return nan;
                const auto& r = *row;
                // The weights of the three corners add up to 1. With u = 0.25, v = 0.5 and corner
                // values 4, 8 and 16, the result is 1 + 2 + 8 = 11.
                return (1.0 - u - v) * r[static_cast<std::size_t>(i0)] + u * r[static_cast<std::size_t>(i1)] +
                       v * r[static_cast<std::size_t>(i2)];
            };
            hits.emplace_back(dot(e2, q) / det, g, at(row1), at(row2));
        }
    }
    // Sorts by position along the line. The stable sort keeps hits with equal t in group and
    // triangle order, so the output is repeatable.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& x, const auto& y) { return std::get<0>(x) < std::get<0>(y); });
    // Four parallel lists with one entry per hit; the group number is stored as a double to fit
    // the list type.
    Lists lists(4);
    for (auto& l : lists) l.reserve(hits.size());
    for (const auto& [t, g, x1, x2] : hits) {
        lists[0].push_back(t);
        lists[1].push_back(static_cast<double>(g));
        lists[2].push_back(x1);
        lists[3].push_back(x2);
    }
    // The computed lists serve as the default, so a scripted result takes their place.
    lists = rec().result<Lists>("findLineTriangleIntersections", std::move(lists));
    // The first two lists go to out0 and out1 and the others to rows: for computed hits, the
    // values of type1 and type2. A scripted result may have another number of lists, so each
    // access is guarded and a missing one leaves its output empty.
    Lists rest(lists.size() > 2 ? lists.size() - 2 : 0);
    for (std::size_t k = 2; k < lists.size(); ++k) rest[k - 2] = std::move(lists[k]);
    out0 = lists.size() > 0 ? std::move(lists[0]) : qnvec::Vector<double>();
    out1 = lists.size() > 1 ? std::move(lists[1]) : qnvec::Vector<double>();
    // Replaces the earlier contents of rows and moves the lists in instead of copying them.
    rows.assign(std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
}
