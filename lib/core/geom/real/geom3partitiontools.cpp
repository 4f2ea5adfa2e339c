// Geom3: the partitioning tools made from selected faces of 3-D tool objects and from selected
// edges, vertices and vertex pairs on faces of one geometry, and the square covering a box in
// a work plane.
#include "geom3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "box.h"
#include "edgepolygon.h"
#include "exception.h"
#include "faceshapedata.h"
#include "geom2.h"
#include "geom3part.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geomcurve3.h"
#include "geomutil.h"
#include "partitiontools.h"
#include "prop.h"

#include "geom3source.h"

using qnvec::DVec3;

namespace {

// The result is only a direction when v has a non-zero length; callers rule out a zero vector
// first or pass data they take to have length, such as an edge tangent.
DVec3 unit(const DVec3& v) { return v / v.norm(); }

DVec3 column(const Array<double, 2>& a, std::size_t j) { return DVec3(a(0, j), a(1, j), a(2, j)); }

void setColumn(Array<double, 2>& a, std::size_t j, const DVec3& p) {
    a(0, j) = p.x;
    a(1, j) = p.y;
    a(2, j) = p.z;
}

// The work plane of the three points o, p1 and p2.
Array<double, 2> planeOf(const DVec3& o, const DVec3& p1, const DVec3& p2) {
    Array<double, 2> wp(3, 3);
    setColumn(wp, 0, o);
    setColumn(wp, 1, p1);
    setColumn(wp, 2, p2);
    return wp;
}

// Wraps the output-parameter call so that the plane can be passed straight on as an argument. The
// array is sized 3 by 3 beforehand.
Array<double, 2> workPlaneFromBaseNormal(const DVec3& p, const DVec3& n) {
    Array<double, 2> wp(3, 3);
    Geom3::createWorkPlaneFromBaseNormal(p, n, wp);
    return wp;
}

// The face box as 3 rows of (corner, extent).
Array<double, 2> faceBox(const Geom3& g, int face) {
    const std::shared_ptr<qngeom::Box> b = g.getFacBox(face);
    Array<double, 2> out(3, 2);
    for (int i = 0; i < 3; ++i) {
        out(static_cast<std::size_t>(i), 0) = b->getMinCoord(i);
        out(static_cast<std::size_t>(i), 1) = b->getMaxCoord(i) - b->getMinCoord(i);
    }
    return out;
}

// The mean of the face's normals at vertices a and b (at xa and xb), for a plane through the
// chord from a to b. Where the normals cancel (opposite sides of a cylinder), the chord has no
// length or runs along the mean normal, no such plane exists: "Internal_geometry_error".
DVec3 meanNormal(const Geom3& g, int face, int a, int b, const DVec3& xa, const DVec3& xb) {
    DVec3 na, nb;
    g.getFacNormalInVtx(face, a, na);
    g.getFacNormalInVtx(face, b, nb);
    const DVec3 mean = na + nb, chord = xb - xa;
    // Both tests are written as a negated "greater than", so a NaN in a normal or a coordinate
    // throws too. The second one is relative: dividing by both lengths leaves the sine of the
    // angle between chord and mean, so the limit doesn't depend on the size of the geometry. A
    // zero chord gives 0 > 0, which is false, and throws.
    if (!(mean.norm() > 1e-9 && qnvec::cross(chord, mean).norm() > 1e-9 * chord.norm() * mean.norm()))
        QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Vertex", a}, {"Vertex", b}},
                 "No plane through the chord and the mean face normal");
    return unit(mean);
}

// Valid indices run from 0 to getNumFac() - 1. An empty list passes, and the first bad index is
// the one reported.
void checkFaces(const Geom3& g, const std::vector<int>& faces) {
    const int n = g.getNumFac();
    for (int f : faces)
        if (f < 0 || f >= n) QN_THROW("Face_index_not_valid", "Face", f);
}

// The error text knows two cases only: dimension 0 is reported as a vertex and anything else as an
// edge, so call it with dim 0 or 1.
void checkEntities(const Geom3& g, int dim, const std::vector<int>& ents) {
    const int n = g.getNumEnt(dim);
    for (int e : ents)
        if (e < 0 || e >= n) {
            if (dim == 0) QN_THROW("Vertex_index_not_valid", "Vertex", e);
            QN_THROW("Edge_index_not_valid", "Edge", e);
        }
}

// The entities of selected that the adjacency set lists, ascending and once each.
std::vector<int> adjacentSelected(const qngeom::AdjSet& adjacent, const std::set<int>& selected) {
    std::vector<int> out;
    for (const qngeom::AdjItem& item : adjacent)
        if (selected.count(item.first)) out.push_back(item.first);
    // Sorting is what lets unique drop repeats, which are only removed when they are neighbours.
    // The ascending order also fixes the order of the tools and settles ties in the nearest vertex
    // search.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A planar face waiting to become a square. The candidates of a tool object are collected before
// any geometry is built, so that repeated shapes can be dropped by key; assoc travels along and
// still names the source face.
struct PlaneCandidate {
    DVec3 point, normal;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};

// A cylindrical face waiting to become a tube. The axis has to be of unit length, since the foot
// point and the tube length are computed by scaling it directly. The direction later decides
// whether the boundary orientation of the tube is swapped.
struct CylinderCandidate {
    DVec3 point, axis;
    double radius = 0;
    qngeom::Direction direction = qngeom::Forward;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};

struct SphereCandidate {
    DVec3 center;
    double radius = 0;
    qngeom::Direction direction = qngeom::Forward;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};

}  // namespace

// With "partitionwith" equal to "faces", out gets one geometry per tool object holding just the
// selected faces. Any other value replaces each face by its whole plane, cylinder or sphere, cut
// to a size that covers the domains to partition. That second mode appends to out without clearing
// it, and its results need not match the faces one to one.
void Geom3::createPartitioningSurfFromFac(const std::vector<std::shared_ptr<Geom>>& objects,
                                          const std::vector<std::vector<int>>& domains,
                                          const std::vector<std::shared_ptr<Geom3>>& tools,
                                          const std::vector<std::vector<int>>& faces,
                                          std::vector<std::shared_ptr<Geom3>>& out, const qnbase::Prop& prop) {
    const std::string with = prop.getString("partitionwith");
    if (objects.size() != domains.size())
        QN_THROW("Internal_geometry_error",
                 qnbase::IntParams{{"Objects", static_cast<int>(objects.size())},
                                   {"Domain lists", static_cast<int>(domains.size())}},
                 "One domain list per object to partition expected");
    if (tools.size() != faces.size())
        QN_THROW("Internal_geometry_error",
                 qnbase::IntParams{{"Tool objects", static_cast<int>(tools.size())},
                                   {"Face lists", static_cast<int>(faces.size())}},
                 "One face list per tool object expected");
    // All tools and face indices are checked before out is touched, so a bad index in the last
    // tool leaves out as it was.
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (!tools[i]) QN_THROW("Internal_geometry_error", "Tool object", static_cast<int>(i), "No tool object");
        checkFaces(*tools[i], faces[i]);
    }

    if (with == "faces") {
        out.resize(tools.size());
        for (std::size_t i = 0; i < tools.size(); ++i) {
            std::shared_ptr<qngeom::GeomAssoc> assoc;
            std::shared_ptr<Geom3> surfaces =
                geom3_cast(static_cast<const Geom&>(*tools[i]).extractEntities(2, faces[i], assoc));
            // The index i is recorded as the parent, which ties the extracted faces back to their
            // tool object.
            surfaces->setAssocHistory(partitiontools::oneParent(static_cast<int>(i), assoc));
            out[i] = surfaces;
        }
        return;
    }

    Array<double, 2> box;
    getDomBoundingBox(objects, domains, box, 1.0);
    // The box columns are corner and extent, so mid is the box centre and h half its diagonal: the
    // ball of radius h about mid contains the whole box. For extents 3, 4 and 12 the diagonal is
    // 13 and h is 6.5.
    const DVec3 mid = column(box, 0) + column(box, 1) / 2;
    const double h = column(box, 1).norm() / 2;

    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Geom3& tool = *tools[i];
        const int parent = static_cast<int>(i);
        std::vector<PlaneCandidate> planes;
        std::vector<CylinderCandidate> cylinders;
        std::vector<SphereCandidate> spheres;
        // Planes, cylinders and spheres are sorted into separate lists, so the tools of one object
        // come out grouped by shape and not in the order of faces[i]. A face of any other shape
        // throws before anything is built for this object, but tools of earlier objects are
        // already in out.
        for (int f : faces[i]) {
            qngeom::Direction dir = qngeom::Forward;
            const std::shared_ptr<qngeom::FaceShapeData> shape = tool.getFaceShapeData(f, dir, qngeom::NoShape);
            if (!shape) QN_THROW("Internal_geometry_error");
            switch (shape->getShape()) {
            case qngeom::PlaneShape: {
                const auto& p = static_cast<const qngeom::PlaneData&>(*shape);
                // The three counts are the vertices, edges and faces of the square that will be
                // built, and its single face is traced to f.
                planes.push_back({p.point, p.normal, partitiontools::toolAssoc(tool, {4, 4, 1}, {{}, {}, {f}})});
                break;
            }
            case qngeom::CylinderShape: {
                const auto& c = static_cast<const qngeom::CylinderData&>(*shape);
                // Extruding a circle made of two arcs gives 4 vertices, 6 edges and 2 wall faces;
                // both walls are traced to the same face f.
                cylinders.push_back(
                    {c.point, c.axis, c.radius, dir, partitiontools::toolAssoc(tool, {4, 6, 2}, {{}, {}, {f, f}})});
                break;
            }
            case qngeom::SphereShape: {
                const auto& s = static_cast<const qngeom::SphereData&>(*shape);
                // The sphere is built from 8 patches with 6 vertices and 12 edges, as in an
                // octahedron, and all 8 patches are traced to f.
                spheres.push_back({s.center, s.radius, dir,
                                   partitiontools::toolAssoc(tool, {6, 12, 8}, {{}, {}, std::vector<int>(8, f)})});
                break;
            }
            default:
                QN_THROW("Internal_geometry_error");
            }
        }

        // The key holds the numbers that define the surface. Candidates that are not flagged as a
        // first occurrence are skipped, so several faces lying on one surface don't produce
        // coinciding tools. The history of a kept tool names only the face of its own candidate.
        std::vector<std::array<double, 6>> planeKeys;
        for (const PlaneCandidate& c : planes)
            planeKeys.push_back({c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z});
        const std::vector<bool> freshPlanes = partitiontools::firstOccurrences(planeKeys, 6, 1e-4, 0.01);
        for (std::size_t k = 0; k < planes.size(); ++k) {
            if (!freshPlanes[k]) continue;
            std::shared_ptr<Geom3> tool3 =
                createPartitioningRectangle(box, workPlaneFromBaseNormal(planes[k].point, planes[k].normal));
            tool3->setAssocHistory(partitiontools::oneParent(parent, planes[k].assoc));
            out.push_back(tool3);
        }

        std::vector<std::array<double, 7>> cylinderKeys;
        for (const CylinderCandidate& c : cylinders)
            cylinderKeys.push_back({c.point.x, c.point.y, c.point.z, c.axis.x, c.axis.y, c.axis.z, c.radius});
        const std::vector<bool> freshCylinders = partitiontools::firstOccurrences(cylinderKeys, 7, 1e-4, 0.01);
        for (std::size_t k = 0; k < cylinders.size(); ++k) {
            if (!freshCylinders[k]) continue;
            const CylinderCandidate& c = cylinders[k];
            // Projects the box centre onto the axis, so that the tube can be centred beside the
            // box wherever along the axis c.point happens to lie.
            const DVec3 foot = c.point + c.axis * ((mid - c.point) * c.axis);
            const double dist = (mid - foot).norm();
            // The wall is |dist - radius| away from mid, and the tube is kept only if that is at
            // most h. With h = 5 and dist = 8, a radius of 2 fails because 8 > 7: the tube passes
            // beside the box. With dist = 3 and a radius of 20, the first test fails because 20 >
            // 8: the box lies wholly inside the tube and the wall can't cut it.
            if (!(c.radius <= dist + h && dist <= c.radius + h)) continue;
            // The tube starts 1.2 h before the foot point and is 2.4 h long, so it extends 1.2 h
            // to either side. The box reaches at most h along the axis, which leaves a margin of
            // 0.2 h and keeps the end circles out of the box. For h = 5 the tube is 12 long.
            const Array<double, 2> wp = workPlaneFromBaseNormal(foot - c.axis * (1.2 * h), c.axis);
            std::shared_ptr<Geom3> tube = partitiontools::embedInWorkPlane(partitiontools::circle2(1, c.radius), wp);
            geom3part_cast(std::shared_ptr<Geom>(tube));
            qnbase::Prop opts = partitiontools::workPlaneOpts(wp);
            auto distance = std::make_shared<Array<double, 2>>(1, 1);
            (*distance)(0, 0) = 2.4 * h;
            opts.setArray2DDouble("distance", distance);
            tavrelGeomUtil().extrude(tube, opts, false);
            if (c.direction == qngeom::Forward) tube->swapBndOrient();
            tube->setAssocHistory(partitiontools::oneParent(parent, c.assoc));
            out.push_back(tube);
        }

        std::vector<std::array<double, 4>> sphereKeys;
        for (const SphereCandidate& c : spheres) sphereKeys.push_back({c.center.x, c.center.y, c.center.z, c.radius});
        const std::vector<bool> freshSpheres = partitiontools::firstOccurrences(sphereKeys, 4, 1e-4, 0.01);
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            if (!freshSpheres[k]) continue;
            const SphereCandidate& c = spheres[k];
            std::shared_ptr<Geom3> ball;
            tavrelGeomUtil().createSphere(ball, 2, "bezier");
            // A sphere of radius 1 about the origin is scaled to c.radius and then moved. The
            // order matters because the scaling is about the origin: for radius 2 and centre (5,
            // 0, 0), moving first would carry the centre on to (10, 0, 0).
            Array<double, 2> factors(3, 1), origin(3, 1), move(3, 1);
            factors.fill(c.radius);
            origin.fill(0);
            setColumn(move, 0, c.center);
            qnbase::Prop scaleIn, scaleOut, moveIn, moveOut;
            Geom& g = *ball;
            g.scale(factors, origin, scaleIn, scaleOut);
            g.move(move, moveIn, moveOut);
            if (c.direction == qngeom::Reverse) ball->swapBndOrient();
            ball->setAssocHistory(partitiontools::oneParent(parent, c.assoc));
            out.push_back(ball);
        }
    }
}

// Builds a square in the work plane, centred where the box centre projects onto it. Its half side
// is twice the largest box extent m, while no point of the box is further than about 0.87 m from
// the centre, so the square covers the section of the box in any orientation. Extents 2, 4 and 1
// give m = 4 and a 16 by 16 square.
std::shared_ptr<Geom3> Geom3::createPartitioningRectangle(const Array<double, 2>& box,
                                                          const Array<double, 2>& workPlane) {
    if (box.extent(0) != 3 || box.extent(1) != 2)
        QN_THROW("Internal_geometry_error",
                 qnbase::IntParams{{"Rows", static_cast<int>(box.extent(0))}, {"Columns", static_cast<int>(box.extent(1))}},
                 "Box of 3 rows (corner, extent) expected");
    if (workPlane.extent(0) != 3 || workPlane.extent(1) != 3) QN_THROW("Work_plane_must_be_3x3");
    double m = 0;
    for (std::size_t i = 0; i < 3; ++i) m = std::max(m, std::abs(box(i, 1)));
    // A box shrunk to a point would give a square without area, so a size of 1 is used instead.
    if (m == 0) m = 1;
    const DVec3 c = column(box, 0) + column(box, 1) / 2;
    const DVec3 p0 = column(workPlane, 0);
    const DVec3 a1 = column(workPlane, 1) - p0, a2 = column(workPlane, 2) - p0;
    const double len1 = a1.norm();
    // Negating the comparison makes a NaN length count as singular as well.
    if (!(len1 > 0)) QN_THROW("Work_plane_is_singular");
    const DVec3 e1 = a1 / len1;
    // Removes from a2 its part along e1, leaving the in-plane direction perpendicular to e1. For
    // a1 = (2, 0, 0) and a2 = (3, 4, 0), v is (0, 4, 0) and e2 is (0, 1, 0).
    const DVec3 v = a2 - e1 * (a2 * e1);
    const double len2 = v.norm();
    // The limit is relative to a2, so it catches nearly parallel directions at any scale. A zero
    // a2 compares 0 > 0 and throws too.
    if (!(len2 > 1e-12 * a2.norm())) QN_THROW("Work_plane_is_singular");
    const DVec3 e2 = v / len2;
    // These are coordinates in the plane's own frame, measured from p0. Any offset of the box
    // centre along the plane normal drops out here.
    const double x = e1 * (c - p0), y = e2 * (c - p0);
    std::shared_ptr<Geom2> square;
    tavrelGeomUtil().createRectangle(square, 2, "bezier", x - 2 * m, x + 2 * m, y - 2 * m, y + 2 * m);
    return partitiontools::embedInWorkPlane(square, workPlane);
}

// Fills out[i] with one tool per selected edge on faces[i], in ascending edge order. On a planar
// face the tool is a curve, a line or a circle; on a curved face it is a square in a plane through
// the edge. An edge shared by two selected faces gets a tool in both lists.
void Geom3::createPartitioningObjectsFromEdg(const std::vector<int>& faces, const std::vector<int>& edges,
                                             std::vector<std::vector<std::shared_ptr<Geom3>>>& out) const {
    checkFaces(*this, faces);
    checkEntities(*this, 1, edges);
    out.resize(faces.size());
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const qngeom::AdjList& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    Array<double, 2> coords;
    getVtxCoord(coords);
    const std::set<int> selected(edges.begin(), edges.end());
    // Collects the edges met on some face, for the check at the end. As it is a set, edges must
    // not contain repeats: the list {3, 3} would count as one used edge against two selected ones
    // and throw.
    std::set<int> used;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const int f = faces[i];
        const std::vector<int> own = adjacentSelected(facEdg[static_cast<std::size_t>(f)], selected);
        if (own.empty()) QN_THROW("Each_selected_edge_must_be_adjacent_to_a_selected_face");
        used.insert(own.begin(), own.end());
        const Array<double, 2> box = faceBox(*this, f);
        Array<double, 2> wide(3, 2);
        for (std::size_t r = 0; r < 3; ++r) {
            // Widens the box by 20 percent about its centre, so that a line tool runs past the
            // border of the face. A corner at 0 with extent 10 becomes a corner at -1 with extent
            // 12, covering -1 to 11. A flat direction with extent 0 stays flat.
            wide(r, 0) = box(r, 0) - (1.2 - 1) / 2 * box(r, 1);
            wide(r, 1) = box(r, 1) * 1.2;
        }
        std::vector<std::shared_ptr<Geom3>>& tools = out[i];
        tools.assign(own.size(), nullptr);
        const bool planar = isEntityLinear(2, f);
        for (std::size_t k = 0; k < own.size(); ++k) {
            const int e = own[k];
            const bool straight = isEntityLinear(1, e);
            const qngeom::AdjSet& ends = edgVtx[static_cast<std::size_t>(e)];
            std::shared_ptr<Geom3> tool;
            std::shared_ptr<qngeom::GeomAssoc> assoc;
            if (planar && straight) {
                LinearEntityData line;
                getLinearEntityData(1, e, line);
                tool = geom3_cast(partitiontools::lineTool(wide, line));
                assoc = partitiontools::toolAssoc(*this, {2, 0, 0}, {{}, {e}, {}});
            } else if (planar) {
                const std::shared_ptr<CircularEdgeData> circle = getCircularData(e, qngeom::getCircularEdgeRelTol());
                if (!circle) QN_THROW("Edge_adjacent_to_planar_face_must_be_straight_or_circular");
                TAVREL_ASSERT(ends.size() == 2);
                int start = -1;
                // The end whose second value is 1 is taken as the start of the edge; it is paired
                // below with the tangent at parameter 0.
                for (const qngeom::AdjItem& item : ends)
                    if (item.second == 1) start = item.first;
                TAVREL_ASSERT(start >= 0);
                const DVec3 c = circle->center;
                const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(e, false);
                TAVREL_ASSERT(polygon);
                const double s0 = 0;
                DVec3 p, tangent;
                polygon->edgeChainEval(1, &s0, 1, &p, &tangent, nullptr, nullptr);
                // The origin is the circle's centre, the first axis points to the start vertex and
                // the second follows the edge's tangent there. The circle's parametrization is
                // thereby lined up with the edge, in both starting point and sense. Both offsets
                // are made unit length so that the radius comes only from circle2.
                const Array<double, 2> wp = planeOf(c, c + unit(column(coords, static_cast<std::size_t>(start)) - c),
                                                    c + unit(tangent));
                tool = partitiontools::embedInWorkPlane(partitiontools::circle2(1, circle->radius), wp);
                assoc = partitiontools::toolAssoc(*this, {2, 0, 0}, {{}, {e, e}, {}});
            } else {
                Array<double, 2> wp;
                if (straight) {
                    TAVREL_ASSERT(ends.size() == 2);
                    const int a = ends.begin()[0].first, b = ends.begin()[1].first;
                    const DVec3 xa = column(coords, static_cast<std::size_t>(a));
                    const DVec3 xb = column(coords, static_cast<std::size_t>(b));
                    const DVec3 n = meanNormal(*this, f, a, b, xa, xb);
                    const DVec3 d = unit(xb - xa);
                    // The plane's normal is perpendicular to both the edge and the mean face
                    // normal, so the plane contains the edge and cuts through the face instead of
                    // touching it. An edge along x on a face with normal z gives the normal (0,
                    // -1, 0), the plane of x and z.
                    wp = workPlaneFromBaseNormal(xa, unit(qnvec::cross(d, n)));
                } else {
                    wp = planarEdgeWorkPlane(e, true);
                }
                // The unwidened box is enough here, as the square already extends well beyond it.
                tool = createPartitioningRectangle(box, wp);
                assoc = partitiontools::toolAssoc(*this, {4, 4, 1}, {{}, {}, {}});
            }
            tool->setAssocHistory(partitiontools::oneParent(0, assoc));
            tools[k] = tool;
        }
    }
    // Each face has been checked for an edge of its own; this is the converse, that no selected
    // edge was left without a face.
    if (used.size() != edges.size()) QN_THROW("Each_selected_edge_must_be_adjacent_to_a_selected_face");
}

// Joins each selected vertex of a face to its nearest selected neighbour on that face. pairs[i]
// lists the vertices flat, and entries 2k and 2k + 1 belong to tools[i][k], since both are made by
// walking the same ordered set. The pairs need not form one connected chain: points at 0, 1, 10
// and 11 on a line give only the pairs 0-1 and 10-11.
void Geom3::createPartitioningObjectsFromVtx(const std::vector<int>& faces, const std::vector<int>& vertices,
                                             std::vector<std::vector<std::shared_ptr<Geom>>>& tools,
                                             std::vector<std::vector<int>>& pairs) const {
    checkFaces(*this, faces);
    checkEntities(*this, 0, vertices);
    tools.clear();
    pairs.clear();
    tools.reserve(faces.size());
    pairs.reserve(faces.size());
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const qngeom::AdjList& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    Array<double, 2> coords;
    getVtxCoord(coords);
    const std::set<int> selected(vertices.begin(), vertices.end());
    std::set<int> used;
    for (int f : faces) {
        const std::vector<int> own = adjacentSelected(facVtx[static_cast<std::size_t>(f)], selected);
        if (own.size() < 2) QN_THROW("Each_selected_face_must_be_adjacent_to_at_least_two_selected_vertices");
        used.insert(own.begin(), own.end());
        std::set<std::pair<int, int>> facePairs;
        for (int v : own) {
            const DVec3 xv = column(coords, static_cast<std::size_t>(v));
            int nearest = -1;
            double best = std::numeric_limits<double>::infinity();
            for (int w : own) {
                if (w == v) continue;
                const double d = (column(coords, static_cast<std::size_t>(w)) - xv).norm2();
                // The squared distance is enough for comparing. The strict test keeps the first of
                // several equally near vertices, which is the one with the lowest index because
                // own is ascending. With at least two vertices in own, nearest is always set.
                if (nearest < 0 || d < best) {
                    nearest = w;
                    best = d;
                }
            }
            // Storing the smaller index first lets the set merge two vertices that choose each
            // other, which would otherwise give the same tool twice.
            facePairs.insert({std::min(v, nearest), std::max(v, nearest)});
        }
        std::vector<int> flat;
        for (const auto& [a, b] : facePairs) {
            flat.push_back(a);
            flat.push_back(b);
        }
        pairs.push_back(flat);
        tools.push_back(createPartitioningObjectsFromVtxPairs(f, coords, facePairs));
    }
    // As with edges, vertices must be free of repeats, because the set counts each one once.
    if (used.size() != vertices.size()) QN_THROW("Each_selected_vertex_must_be_adjacent_to_a_selected_face");
}

// Returns one tool per pair, in the order of the set: a straight segment where the face is flat
// and passes through both vertices, otherwise a disk standing across the face with the chord as
// its diameter.
std::vector<std::shared_ptr<Geom>> Geom3::createPartitioningObjectsFromVtxPairs(
    int face, const Array<double, 2>& coords, const std::set<std::pair<int, int>>& pairs) const {
    checkFaces(*this, {face});
    const auto nCols = static_cast<long long>(coords.extent(1));
    if (coords.extent(0) != 3)
        QN_THROW("Internal_geometry_error", "Rows", static_cast<int>(coords.extent(0)),
                 "Vertex coordinates of 3 rows expected");
    // Pairs are checked against the columns of coords and then against the vertex count, because
    // coords comes from the caller and may have a different size.
    for (const auto& [a, b] : pairs)
        if (a < 0 || b < 0 || a >= nCols || b >= nCols)
            QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Vertex", a}, {"Vertex", b}},
                     "Vertex pair outside the vertex coordinates");
    const int nVtx = getNumVtx();
    for (const auto& [a, b] : pairs)
        for (int v : {a, b})
            if (v >= nVtx) QN_THROW("Vertex_index_not_valid", "Vertex", v);
    const bool planar = isEntityLinear(2, face);
    const bool virtualFace = isVirtual(2, face);
    // In a virtual geometry, a planar face that is not itself virtual is evaluated through its
    // index in the underlying real geometry. The vertex parameters are still asked for with the
    // original index.
    const int evalFace = isVirtual() && planar && !virtualFace
                             ? geom3virtual_cast(static_cast<const Geom&>(*this)).getRealFacIx(face)
                             : face;
    const double g = getTrueGScale(BOX1);
    // Gives the squared distance between a vertex's stored position and the point the face yields
    // at that vertex's parameters, which is how far the vertex lies off the surface.
    auto onFace = [&](int vertex) {
        qnvec::DVec2 uv;
        getVtxParFac(face, vertex, uv);
        DVec3 p;
        evalCoordFac(qngeom::Param2d(uv.x, uv.y, evalFace), p);
        return (p - column(coords, static_cast<std::size_t>(vertex))).norm2();
    };
    std::vector<std::shared_ptr<Geom>> out;
    out.reserve(pairs.size());
    for (const auto& [a, b] : pairs) {
        const DVec3 xa = column(coords, static_cast<std::size_t>(a)), xb = column(coords, static_cast<std::size_t>(b));
        if (!((xb - xa).norm() > 0))
            QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Vertex", a}, {"Vertex", b}},
                     "Vertex pair at one point");
        // Both sides are squared, so the limit on the distance is 1e-7 times g: for g = 10 a
        // vertex may lie up to 1e-6 off the face. For a virtual face the short-circuit skips the
        // evaluation altogether. A planar face that misses the limit is handled like a curved one.
        if (planar && (virtualFace || 100 * std::max(onFace(a), onFace(b)) <= 1e-12 * g * g)) {
            Array<double, 2> ctrl(2, 4);
            // Each row is a control point with its weight in the fourth column. Two points of
            // weight 1 make a plain straight segment from a to b.
            const double rows[2][4] = {{xa.x, xa.y, xa.z, 1}, {xb.x, xb.y, xb.z, 1}};
            for (std::size_t r = 0; r < 2; ++r)
                for (std::size_t k = 0; k < 4; ++k) ctrl(r, k) = rows[r][k];
            std::shared_ptr<Geom3> segment;
            tavrelGeomUtil().createBezierGeom(segment, 1, ctrl);
            out.push_back(segment);
            continue;
        }
        const DVec3 n = meanNormal(*this, face, a, b, xa, xb);
        const DVec3 c = (xa + xb) / 2;
        const double r = (xb - c).norm();
        // The circle is centred on the chord's midpoint, so its rim passes through both vertices:
        // ends at (0, 0, 0) and (4, 0, 0) give the centre (2, 0, 0) and r = 2. n need not be
        // perpendicular to the chord; meanNormal has made sure that the two are not parallel,
        // which is all the plane needs.
        const Array<double, 2> wp = planeOf(c, c + (xb - c) / r, c + n);
        out.push_back(partitiontools::embedInWorkPlane(partitiontools::circle2(2, r), wp));
    }
    return out;
}
