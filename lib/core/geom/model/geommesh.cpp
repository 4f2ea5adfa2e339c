// GeomMesh: the base answers of its slots, the classification of linear entities, the
// edge polygons handed out at once and the copy-mapping driver.
#include "geommesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "copymapping2.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "dom2adj.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "prop.h"
#include "qnnan.h"
#include "runlog.h"

// Groups straight and flat entities, fits circles, spheres and cylinders to sampled entities, and
// works out how source entities map onto target entities when a mesh is copied. Grouping and
// fitting rest on per-entity queries of the mesh; a fit starts from a guess and refines it by
// iteration. A copy request is validated first, then either a given matrix is checked against the
// geometry or a mapping object deduces the transformation from edge and vertex hints. The mapping
// object needs its adjacency before it deduces anything, and its result reaches the output bag at
// the end.
GeomMesh::~GeomMesh() = default;

// Does nothing at this level, so a mesh type that keeps no cached adjacency can leave it as it is.
void GeomMesh::resetAdjCache() {}

// Drawing data has no general answer at this level: a call ends in the exception, so a caller
// never gets a null pointer back from here.
std::shared_ptr<qndatacarrier::RenderDrawGeom> GeomMesh::generateRenderDraw(const std::shared_ptr<GeomMesh>&,
                                                                            int) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

namespace {

// Bounds the sine or cosine of an angle, not a distance, as long as the directions have unit
// length. Since offsets are scaled to length one, the allowed deviation grows with distance: just
// under 1e-4 at distance 1, but just under 0.01 at distance 100.
constexpr double c_linearTol = 1e-4;
// Ten machine epsilons: an offset shorter than this is compared as it is, not scaled.
constexpr double c_shortOffset = 2.220446049250313e-15;

// The offset from the representative's point to the new one, of unit length unless short.
qnvec::DVec3 offset(const LinearEntityData& entity, const LinearEntityData& rep) {
    qnvec::DVec3 w = entity.point - rep.point;
    const double len = w.norm();
    // Coincident points would otherwise lead to a division by zero. Their zero offset passes both
    // the cross and the dot test below, so parallel entities through the same point count as one.
    if (len > c_shortOffset) w *= 1.0 / len;
    return w;
}

// Takes the direction as the line's tangent. The first test accepts parallel and opposite
// directions alike, because the norm of a cross product drops the sign; the second asks that the
// step between the two points runs along the line, which separates parallel but distinct lines.
bool collinear(const LinearEntityData& entity, const LinearEntityData& rep) {
    if (cross(entity.direction, rep.direction).norm() >= c_linearTol) return false;
    return cross(entity.direction, offset(entity, rep)).norm() < c_linearTol;
}

// Takes the direction as the plane's normal, so the offset has to be perpendicular to it, where
// the test for lines wants it parallel. For the normal (0, 0, 1), points (0, 0, 0) and (5, 2, 0)
// give a dot product of 0 and share a plane; (0, 0, 1) gives 1 and does not.
bool coplanar(const LinearEntityData& entity, const LinearEntityData& rep) {
    if (cross(entity.direction, rep.direction).norm() >= c_linearTol) return false;
    return std::abs(dot(entity.direction, offset(entity, rep))) < c_linearTol;
}

} // namespace

// Gives each entity the index of its class in data, or -1 if it is not linear. The first member of
// a class becomes its representative, and later entities are compared with that one alone. For two
// different lines, a curved edge and a repeat of the first line, partition becomes 0, 1, -1, 0 and
// data holds two entries.
void GeomMesh::classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnvec::Vector<int>& partition,
                                      qnvec::Vector<LinearEntityData>& data) const {
    const int sdim = getSdim();
    // Leaves three combinations: edges in 2D, and edges or faces in 3D. The last test also turns
    // away dimension 2 in a 2D geometry, where a domain has no normal to compare.
    if ((sdim != 2 && sdim != 3) || (dim != 1 && dim != 2) || dim >= sdim)
        QN_THROW("Unsupported_operation_on_this_type_of_object");
    bool (*const same)(const LinearEntityData&, const LinearEntityData&) = dim == 1 ? collinear : coplanar;
    partition.assign(ents.size(), -1);
    // Class numbers are indices into data, so entries left from an earlier call would shift them.
    data.clear();
    for (std::size_t i = 0; i < ents.size(); ++i) {
        if (!isEntityLinear(dim, ents[i])) continue;
        LinearEntityData entity;
        getLinearEntityData(dim, ents[i], entity);
        int cls = -1;
        // The scan does not stop at the first match. Closeness within a tolerance is not
        // transitive, so an entity may match several representatives, and then the highest class
        // number wins.
        for (std::size_t k = 0; k < data.size(); ++k)
            if (same(entity, data[k])) cls = static_cast<int>(k);
        if (cls < 0) {
            cls = static_cast<int>(data.size());
            data.push_back(entity);
        }
        partition[i] = cls;
    }
}

// Runs the other overload and writes its result as properties. The keys say "classifyplanar" for
// edges as well as for faces, and points and directions have one row per class, not per entity.
void GeomMesh::classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnbase::Prop& out) const {
    qnvec::Vector<int> partition;
    qnvec::Vector<LinearEntityData> data;
    classifyLinearEntities(dim, ents, partition, data);
    const int sdim = getSdim();
    qnbase::Vec2Double points, directions;
    for (const LinearEntityData& d : data) {
        const double p[3] = {d.point.x, d.point.y, d.point.z}, r[3] = {d.direction.x, d.direction.y, d.direction.z};
        // The iterator pair copies just the first sdim coordinates, so in 2D the rows have two
        // entries and z is dropped.
        points.emplace_back(p, p + sdim);
        directions.emplace_back(r, r + sdim);
    }
    out.setInt("classifyplanar.numpartitions", static_cast<int>(data.size()));
    out.setVectorInt("classifyplanar.partition", partition);
    out.setVector2Double("classifyplanar.points", points);
    out.setVector2Double("classifyplanar.directions", directions);
}

// Triggers the computation for the whole mesh once, then collects the polygons edge by edge. The
// order matters, as the loop relies on what computeEdgePolygons prepared. The list is indexed by
// edge number and ends up empty when there are no edges.
void GeomMesh::getEdgePolygons(qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const {
    computeEdgePolygons();
    const int nEdg = getNumEnt(1);
    polygons.resize(static_cast<std::size_t>(nEdg > 0 ? nEdg : 0));
    for (int i = 0; i < nEdg; ++i) polygons[static_cast<std::size_t>(i)] = getEdgePolygon(i, false);
}

// Estimates a centre and radius from points and their directions: tangents for edges, normals for
// faces. Needs at least one sample in both lists. It returns false just when the directions are
// parallel yet the points stray from a common line or plane by more than tol in sum; guess is then
// left untouched.
bool GeomMesh::guessCurvatureFromSamples(int dim, int sdim, double tol, bool cylinder,
                                         const std::vector<qnvec::DVec3>& pts, const std::vector<qnvec::DVec3>& dirs,
                                         Array<double, 1>& guess) {
    using qnvec::DVec3;
    const int n = static_cast<int>(std::min(pts.size(), dirs.size()));
    // The first sample and the one whose direction turns furthest from it.
    const DVec3 p0 = pts[0];
    DVec3 w0 = dirs[0], p1, w1, axis;
    double best = 0.0;
    // Looks for the widest turn, since two nearly parallel normals would place the centre very
    // inaccurately. The measure is the sine of the angle, so opposite directions count as not
    // turned at all.
    for (int j = 1; j < n; ++j) {
        const DVec3 wj = dirs[static_cast<std::size_t>(j)];
        const DVec3 c = cross(wj, w0);
        const double a = c.norm();
        // The test for j == 1 fills p1, w1 and axis even if no direction turns, when a never
        // exceeds the initial best of 0.
        if (j == 1 || a > best) {
            best = a;
            p1 = pts[static_cast<std::size_t>(j)];
            w1 = wj;
            axis = a > 0.0 ? c * (1.0 / a) : c;
        }
    }
    // Edge directions are tangents, and a quarter turn about the axis makes them normals that
    // point along the radius: the tangent (1, 0, 0) with axis (0, 0, 1) becomes (0, 1, 0). For
    // nearly parallel tangents the axis means little, so they stay as they are, and the
    // straight-line check further down needs them unrotated.
    if (dim == 1 && best > 1e-4) {
        w0 = cross(axis, w0);
        w1 = cross(axis, w1);
    }

    const double inf = qnGetInf();
    DVec3 centre;
    double radius = 0.0, change = 0.0, theta = 0.0, phi = 0.0;
    // Normals this close to parallel meet too far away to give a usable centre, so the entity is
    // taken as flat, which an infinite radius marks from here on.
    if (cross(w1, w0).norm() < 1e-4) {
        radius = inf;
    } else {
        if (cylinder) {
            // Stores the axis as two angles, theta from z and phi in the xy plane. Rounding can
            // push axis.z slightly past 1, for which acos would return NaN, hence the clamp.
            theta = std::acos(std::clamp(axis.z, -1.0, 1.0));
            phi = std::atan2(axis.y, axis.x);
        }
        // An infinite change marks the guess as unrefined: the loop in getCurvatureProperties,
        // which runs until change is at most its tolerance, then takes at least one step.
        change = inf;
        double bestMiss = inf;
        // A normal may point towards the centre or away from it, so the four sign pairs are tried.
        // For each, t is the least-squares distance at which p0 + t*s0*w0 and p1 + t*s1*w1 come
        // closest. Take p0 = w0 = (1, 0) and p1 = w1 = (0, 1): signs -1, -1 give b = (-1, 1), t =
        // 2/2 = 1 and the centre (0, 0), while signs 1, 1 give t = -1 and drop out.
        for (double s0 : {-1.0, 1.0})
            for (double s1 : {-1.0, 1.0}) {
                const DVec3 b = w0 * s0 - w1 * s1;
                const double bb = dot(b, b);
                // Written as a negated comparison so that NaN is skipped along with zero, which
                // appears when both signed normals coincide and no distance can be solved for.
                if (!(bb > 0.0)) continue;
                const double t = -dot(p0 - p1, b) / bb;
                if (!(t > 0.0)) continue;
                const DVec3 q0 = p0 + w0 * (t * s0), q1 = p1 + w1 * (t * s1);
                // Samples on a cylinder may sit at different heights, so the gap along the axis is
                // left out; otherwise a correct sign pair would be judged by how far apart its
                // samples lie.
                const double miss = cylinder && sdim == 3 ? cross(q0 - q1, axis).norm() : (q0 - q1).norm();
                if (miss < bestMiss) {
                    bestMiss = miss;
                    centre = (q0 + q1) * 0.5;
                    radius = t;
                }
            }
    }
    if (qnIsInf(radius)) {
        // Parallel directions: the samples must lie on the line or plane through p0.
        const DVec3 w = w0 * (1.0 / w0.norm());
        // Sums the deviations of the samples instead of taking the largest, so more samples make
        // the check stricter: ten points each off by 2e-7 add up to 2e-6 and fail a tolerance of
        // 1e-6.
        change = 0.0;
        for (int j = 0; j < n; ++j) {
            const DVec3 d = pts[static_cast<std::size_t>(j)] - p0;
            // For a face w is the normal and the dot product is the distance from the plane; for
            // an edge w is the tangent and the cross product is the distance from the line.
            change += dim == 2 ? std::abs(dot(d, w)) : cross(d, w).norm();
        }
        if (change > tol) return false;
        // A flat entity has no centre, so a point on it takes that place.
        centre = p0;
    }
    // The layout is the centre, then theta and phi for a cylinder, then radius and change as the
    // last two. A cylinder in 3D has 7 entries with the radius at 5 and the change at 6; a circle
    // in 2D has 4 with the radius at 2. getCurvatureProperties reads the array by the same
    // positions.
    const int len = sdim + (cylinder ? 4 : 2);
    guess.resize(static_cast<std::uint64_t>(len));
    for (int i = 0; i < len; ++i) guess(static_cast<std::uint64_t>(i)) = 0.0;
    const double c[3] = {centre.x, centre.y, centre.z};
    for (int i = 0; i < sdim; ++i) guess(static_cast<std::uint64_t>(i)) = c[i];
    if (cylinder) {
        guess(static_cast<std::uint64_t>(sdim)) = theta;
        guess(static_cast<std::uint64_t>(sdim) + 1) = phi;
    }
    guess(static_cast<std::uint64_t>(len - 2)) = radius;
    guess(static_cast<std::uint64_t>(len - 1)) = change;
    return true;
}

// Refines the start guess by fixed-point iteration and writes radius, centre and axis. A flat
// entity yields an infinite radius with empty centre and axis lists; the axis is also empty unless
// a cylinder was asked for. Failure to converge is an exception, never a rough result.
void GeomMesh::getCurvatureProperties(int dim, int ent, bool cylinder, qnbase::Prop& out) const {
    const int sdim = getSdim();
    if ((sdim != 2 && sdim != 3) || dim < 1 || dim > sdim - 1)
        QN_THROW("Internal_geometry_error", "Cannot compute curvature properties for entities of this dimension.");
    if (cylinder && sdim != 3) QN_THROW("Internal_geometry_error", "Cannot compute cylindrical curvature properties in 2D.");
    if (ent < 0 || ent >= getNumEnt(dim)) QN_THROW("Invalid_entity_number");
    double bounds[6] = {};
    getBounds(bounds, false);
    double diag = 0.0;
    for (int i = 0; i < sdim; ++i) diag += (bounds[2 * i + 1] - bounds[2 * i]) * (bounds[2 * i + 1] - bounds[2 * i]);
    // Makes the tolerance follow the size of the geometry: a 3 by 4 box has a diagonal of 5 and
    // gives 5e-6. The bounds are read as a lower and an upper value for each coordinate.
    const double tol = 1e-6 * std::sqrt(diag);

    Array<double, 2> points;
    Array<double, 1> p;
    getCurvaturePropertiesStartGuess(dim, ent, tol, cylinder, points, p);
    const std::uint64_t len = p.extent(0);
    // These are unsigned, so for an empty array they wrap round to huge positions. The length is
    // therefore tested before p(iR) is read below.
    const std::uint64_t iR = len - 2, iChange = len - 1;
    // Entity numbers start at 0 in here but at 1 in the message.
    const auto fail = [&] { QN_THROW("Failed_evaluate_principal_curvatures", dim == 2 ? "Face" : "Edge", ent + 1); };
    // A radius that is not a number, or a centre off the finite numbers, is no answer (a
    // sample at the centre would give one).
    const auto centreFinite = [&] {
        for (int i = 0; i < sdim; ++i)
            if (!std::isfinite(p(static_cast<std::uint64_t>(i)))) return false;
        return true;
    };
    if (len != static_cast<std::uint64_t>(sdim + (cylinder ? 4 : 2)) || std::isnan(p(iR))) fail();
    // A flat entity skips the iteration, which could not average distances to an infinitely far
    // centre.
    const bool straight = qnIsInf(p(iR)) != 0;
    qnbase::VecDouble centre, axisOut;
    if (!straight) {
        if (!centreFinite()) fail();
        const std::uint64_t n = points.extent(1);
        // The sum of the sample points does not depend on the centre, so it is formed once ahead
        // of the iteration.
        double s[3] = {};
        for (std::uint64_t k = 0; k < n; ++k)
            for (int i = 0; i < sdim; ++i) s[i] += points(static_cast<std::uint64_t>(i), k);
        qnvec::DVec3 axis;
        if (cylinder) {
            const double theta = p(static_cast<std::uint64_t>(sdim)), phi = p(static_cast<std::uint64_t>(sdim) + 1);
            // Turns the two angles back into a unit vector, the reverse of what
            // guessCurvatureFromSamples stored. The iteration moves the centre and radius while
            // the axis stays as guessed.
            axis = qnvec::DVec3(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta));
        }
        // The negated comparison keeps the loop going for an infinite change, which a fresh guess
        // carries. The step limit bounds slow convergence, and the test after the loop tells the
        // two ways of leaving it apart.
        for (int step = 0; step < 100000 && !(p(iChange) <= tol); ++step) {
            const qnvec::DVec3 c(p(0), p(1), sdim > 2 ? p(2) : 0.0);
            qnvec::DVec3 u;
            double sum = 0.0;
            for (std::uint64_t k = 0; k < n; ++k) {
                qnvec::DVec3 v(points(0, k) - c.x, points(1, k) - c.y, sdim > 2 ? points(2, k) - c.z : 0.0);
                // Removes the part along the axis, so r becomes the distance from the axis instead
                // of from the centre point.
                if (cylinder) v -= axis * dot(axis, v);
                const double r = v.norm();
                u += v * (1.0 / r);
                sum += r;
            }
            const double radius = sum / static_cast<double>(n);
            const double uc[3] = {u.x, u.y, u.z}, cc[3] = {c.x, c.y, c.z};
            double move = 0.0;
            for (int i = 0; i < sdim; ++i) {
                // The new centre is the mean of the samples, each pulled back by the mean radius
                // along its unit vector from the old centre. With samples (3, 0) and (-1, 0) and
                // centre (0, 0), the distances 3 and 1 average to 2, the unit vectors cancel, and
                // the centre becomes (2, 0)/2 = (1, 0). The next step finds distances 2 and 2 and
                // stays there.
                const double next = (s[i] - uc[i] * radius) / static_cast<double>(n);
                // Compares with the copy in cc, because p is overwritten coordinate by coordinate
                // in this loop.
                move += (cc[i] - next) * (cc[i] - next);
                p(static_cast<std::uint64_t>(i)) = next;
            }
            // Adds the centre's movement and the radius's change, both lengths like tol, so the
            // loop cannot end while either is still drifting.
            p(iChange) = std::sqrt(move) + std::abs(p(iR) - radius);
            p(iR) = radius;
            // Has to run in every step: a NaN change would never satisfy the loop's exit test and
            // would use up all the remaining steps.
            if (!std::isfinite(radius) || !std::isfinite(p(iChange)) || !centreFinite()) fail();
        }
        if (!(p(iChange) <= tol)) fail();
        for (int i = 0; i < sdim; ++i) centre.push_back(p(static_cast<std::uint64_t>(i)));
        if (cylinder) axisOut = {axis.x, axis.y, axis.z};
    }
    out.setDouble("curvProp.radius", p(iR));
    out.setVectorDouble("curvProp.center", centre);
    out.setVectorDouble("curvProp.axis", axisOut);
}

// --- Copy mapping ---

namespace {

// What the copy-mapping drivers read of a request, validated: the entity dimension, the hint
// flag, the same-geometry flag, the array-copy choice, the source and target entities and the
// user's homogeneous matrix (empty unless "matrixhom" is given).
struct CopyRequest {
    int dim = 0;
    bool hint = false;
    bool sameGeometry = false;
    bool arrayCopy = false;
    qnbase::VecInt source;
    qnbase::VecInt target;
    qnbase::Array2DDoublePtr matrix;
};

// The entity list name of in: not empty (emptyKey), every index within the entities of dim of
// geom and none twice ("Failed_to_copy_mesh" with invalidDetail).
qnbase::VecInt readCopyEntities(const qnbase::Prop& in, const char* name, const GeomMesh& geom, int dim,
                                const char* emptyKey, const char* invalidDetail) {
    qnbase::VecInt list = in.getVectorInt(name);
    if (list.empty()) throw qnbase::Exception(QN_SRC, __LINE__, emptyKey);
    const int n = geom.getNumEnt(dim);
    // One flag per entity finds repeats in a single pass.
    std::vector<char> seen(static_cast<std::size_t>(std::max(n, 0)), 0);
    for (int i : list) {
        // The range tests come first, so seen is indexed by valid numbers alone. In the list 2, 0,
        // 2 the second 2 is refused with the same message as a number out of range.
        if (i < 0 || i >= n || seen[static_cast<std::size_t>(i)]) QN_THROW("Failed_to_copy_mesh", invalidDetail);
        seen[static_cast<std::size_t>(i)] = 1;
    }
    return list;
}

// The common reading of both drivers, after the options were checked: "copydimension" (1 to
// the destination's space dimension), "showmappinghint", "isSeparateSrcTgtMesh", "source",
// "copymethod", "target" and the shape of "matrixhom", failing in that order.
CopyRequest readCopyRequest(const GeomMesh& destination, const GeomMesh& source, const qnbase::Prop& in) {
    CopyRequest r;
    const int sdim = destination.getSdim();
    r.dim = in.getInt("copydimension");
    if (r.dim < 1 || r.dim > sdim) QN_THROW("Failed_to_copy_mesh", "Invalid copy dimension.");
    r.hint = in.getInt("showmappinghint") > 0;
    // Lets a caller state that source and target count as different meshes even though one object
    // stands for both.
    const bool separate = in.got("isSeparateSrcTgtMesh") && in.getInt("isSeparateSrcTgtMesh") != 0;
    // Compares addresses, so two equal but distinct objects count as different geometries.
    r.sameGeometry = &source == &destination && !separate;
    r.source = readCopyEntities(in, "source", source, r.dim, "You_must_specify_the_source", "Invalid source entity.");
    r.arrayCopy = in.got("copymethod") && in.getString("copymethod") == "arraycopy";
    r.target = readCopyEntities(in, "target", destination, r.dim, "You_must_specify_the_destination",
                                "Invalid target entity.");
    if (in.got("matrixhom")) {
        r.matrix = in.getArray2DDouble("matrixhom");
        // A homogeneous matrix has one row and one column more than the space dimension: 3 by 3 in
        // 2D, 4 by 4 in 3D. The null test goes first, since the extents are read through the
        // pointer.
        const auto n = static_cast<std::uint64_t>(sdim + 1);
        if (!r.matrix || r.matrix->extent(0) != n || r.matrix->extent(1) != n)
            QN_THROW("Failed_to_copy_mesh", "Invalid transformation matrix.");
    }
    return r;
}

// An absent direction is neither "same" nor "auto", so the edge maps built below give it the value
// -1.
std::string directionOf(const qnbase::Prop& in) { return in.got("direction") ? in.getString("direction") : std::string(); }

}  // namespace

// Takes one of three routes after the request is read. A given matrix is checked and applied;
// domains and array copies go through the general deduction with optional edge and vertex pairs;
// what remains is a copy onto one edge, whose transformation follows from an edge map that is
// filled in here.
void GeomMesh::getCopyMapping2d(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                                std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                                bool collectCandidates) const {
    for (const char* name : {"edim", "source", "target", "direction", "matrixhom", "copydimension", "showmappinghint"})
        in.check(name, true);
    const CopyRequest r = readCopyRequest(*this, source, in);
    // Accepts a missing progress object. The steps add up to 0.85 on each route that completes
    // (0.02, 0.29, 0.07 and 0.47 in varying order), so a new step has to be balanced against the
    // others.
    auto advance = [&](double x) {
        if (progress) progress->increaseTaskProgress(x);
    };
    advance(0.02);
    const int sdim = getSdim();
    const int nDstEdg = getNumEnt(1);

    if (r.matrix) {
        const Array<double, 2>& m = *r.matrix;
        const std::shared_ptr<qngeom::DomAdj> dstAdj = getDomAdj(), srcAdj = source.getDomAdj();
        advance(0.29);
        // Lists of domains carry an extra row 0 for the outside, so domain 0 is in row 1; edges
        // are looked up under their own number.
        const int off = r.dim == sdim ? 1 : 0;
        const qngeom::AdjList& dstDown = dstAdj->getAdjForDimPair(r.dim, 0, qngeom::MergeVoids);
        const qngeom::AdjList& srcDown = srcAdj->getAdjForDimPair(r.dim, 0, qngeom::MergeVoids);
        qnvec::Vector<int> dstVertices, srcVertices;
        for (const qngeom::AdjItem& v : dstDown[static_cast<std::size_t>(r.target[0] + off)]) dstVertices.push_back(v.first);
        // A set, because neighbouring source entities share vertices and each should be checked
        // once.
        std::set<int> srcSet;
        for (int s : r.source)
            for (const qngeom::AdjItem& v : srcDown[static_cast<std::size_t>(s + off)]) srcSet.insert(v.first);
        srcVertices.assign(srcSet.begin(), srcSet.end());
        // The edge map stays empty: the matrix settles which edges correspond.
        qngeom::CopyMapping2 mapping(source, *this, r.sameGeometry, r.source, r.target, {});
        mapping.setAdjacency(qngeom::dom2adj_cast(srcAdj), qngeom::dom2adj_cast(dstAdj));
        mapping.setShowMappingHint(r.hint);
        advance(0.07);
        if (r.dim == 2) {
            const qngeom::CopyAdjTable& sa = mapping.getSrcAdj();
            const qngeom::CopyAdjTable& da = mapping.getDstAdj();
            // The edges of the source domains: A all of them, B those met twice or lying inside.
            std::set<int> a, b;
            qnvec::Vector<int> srcEdges;
            for (int s : r.source)
                for (const qngeom::AdjItem& e : sa(2, 1)[static_cast<std::size_t>(s + 1)]) {
                    srcEdges.push_back(e.first);
                    // An edge met a second time lies between two source domains. With domains
                    // bounded by edges 1, 2, 3 and 3, 4, 5, edge 3 ends up in b and the boundary
                    // is 1, 2, 4, 5. Interior edges are left out of it, since the target is one
                    // domain and may lack them.
                    if (a.count(e.first)) {
                        b.insert(e.first);
                    } else {
                        a.insert(e.first);
                        if (e.second == 2) b.insert(e.first);
                    }
                }
            qnvec::Vector<int> dstEdges;
            for (const qngeom::AdjItem& e : da(2, 1)[static_cast<std::size_t>(r.target[0] + 1)]) dstEdges.push_back(e.first);
            const double tol = mapping.getPointTol(srcEdges, dstEdges);
            // The matrix is tested on the vertices before the mapping adopts it, and the edge map
            // is deduced after that, as it depends on the matrix.
            mapping.checkTransformation(m, srcVertices, dstVertices, tol);
            mapping.setHomMatrix(m);
            qnvec::Vector<int> all(a.begin(), a.end()), boundary;
            for (int e : a)
                if (!b.count(e)) boundary.push_back(e);
            mapping.deduceEdgeMap(all, dstEdges, boundary, sa(1, 0), da(1, 0), sa(0, 1));
        } else {
            // For edge copies the entities are themselves the edges, so no edge lists have to be
            // collected for the tolerance.
            const double tol = mapping.getPointTol(r.source, r.target);
            mapping.checkTransformation(m, srcVertices, dstVertices, tol);
            mapping.setHomMatrix(m);
            mapping.checkEdgeTransformation(m, r.source, r.target, false);
        }
        mapping.setOutput(out);
        advance(0.47);
        return;
    }

    const std::string direction = directionOf(in);
    if (r.dim == 2 || r.arrayCopy) {
        for (const char* name : {"sourceedg", "targetedg", "sourcevtx", "destinationvtx"}) in.check(name, true);
        // One row per target edge, all of them empty: nothing is prescribed, and pairs given by
        // the user are added afterwards.
        const qnvec::Vector<qnvec::Vector<int>> edgMap(static_cast<std::size_t>(std::max(nDstEdg, 0)));
        qngeom::CopyMapping2 mapping(source, *this, r.sameGeometry, r.source, r.target, edgMap);
        mapping.setShowMappingHint(r.hint);
        advance(0.07);
        mapping.setAdjacency(qngeom::dom2adj_cast(source.getDomAdj()), qngeom::dom2adj_cast(getDomAdj()));
        advance(0.29);
        // Either key is enough to enter. The missing one is then read as an empty list and fails
        // the size test, so half a pair is reported and not passed over.
        if (in.got("sourceedg") || in.got("targetedg")) {
            const qnbase::VecInt se = in.got("sourceedg") ? in.getVectorInt("sourceedg") : qnbase::VecInt();
            const qnbase::VecInt te = in.got("targetedg") ? in.getVectorInt("targetedg") : qnbase::VecInt();
            if (se.size() != 1 || te.size() != 1)
                QN_THROW("Failed_to_determine_entity_mapping", "Only one to one edge map is supported");
            mapping.setEdgeMapFromProp(se[0], te[0], direction);
        }
        if (in.got("sourcevtx")) {
            const qnbase::VecInt sv = in.getVectorInt("sourcevtx");
            const qnbase::VecInt dv = in.got("destinationvtx") ? in.getVectorInt("destinationvtx") : qnbase::VecInt();
            if (sv.size() != dv.size()) QN_THROW("Failed_to_determine_entity_mapping", "Incorrect point map.");
            mapping.setVertexMapFromProp(sv, dv);
        }
        if (r.arrayCopy) mapping.mapMultipleEntities(r.dim);
        else mapping.deduceMapping(copyData, collectCandidates);
        advance(0.47);
        mapping.setOutput(out);
        if (r.arrayCopy) mapping.setTgtMapSrcProp(out);
        return;
    }

    const bool automatic = direction == "auto";
    qnvec::Vector<qnvec::Vector<int>> edgMap(static_cast<std::size_t>(std::max(nDstEdg, 0)));
    // Picks one edge of the source chain to carry the direction. Going by the smallest number
    // makes the choice independent of the order in which the sources are listed.
    const int smallest = *std::min_element(r.source.begin(), r.source.end());
    auto& chain = edgMap[static_cast<std::size_t>(r.target[0])];
    // Each source edge adds two entries, its number and its direction, where 0 leaves the
    // direction open. Sources 5 and 3 with "same" give 5, 0, 3, 1.
    for (int s : r.source) {
        chain.push_back(s);
        chain.push_back(s != smallest ? 0 : direction == "same" ? 1 : automatic ? 0 : -1);
    }
    const std::shared_ptr<qngeom::DomAdj> srcAdj = source.getDomAdj();
    auto mapping = std::make_shared<qngeom::CopyMapping2>(source, *this, r.sameGeometry, r.source, r.target, edgMap);
    mapping->setShowMappingHint(r.hint);
    advance(0.07);
    mapping->setAdjacency(qngeom::dom2adj_cast(srcAdj), qngeom::dom2adj_cast(getDomAdj()));
    advance(0.29);
    mapping->checkInput(qngeom::dom2adj_cast(srcAdj));
    // An empty or non-finite transformation is no result.
    auto deduce = [&] {
        if (!mapping->deduceTransformation()) QN_THROW("Failed_to_deduce_transformation");
    };
    // With a stated direction one pass is enough. "auto" instead computes both directions below
    // and compares them.
    if (!automatic) {
        mapping->initPointMap(0);
        deduce();
        mapping->setOutput(out);
        advance(0.47);
        return;
    }
    mapping->initPointMap(1);
    deduce();
    mapping->setOutput(out);
    const qnbase::Vec2Double ma = out.getVector2Double("transfMatr");
    const qnbase::VecDouble ta = out.getVectorDouble("translVect");
    // Takes a copy because the second pass writes its result into the same bag.
    const qnbase::Prop first(out);
    // Clears what the first pass deduced. The edge map has to be set again before the points are
    // initialised, or the second pass would start without the chain.
    mapping->resetMaps();
    mapping->setEdgeMap(edgMap);
    mapping->initPointMap(-1);
    deduce();
    advance(0.47);
    mapping->setOutput(out);
    const qnbase::Vec2Double mb = out.getVector2Double("transfMatr");
    const qnbase::VecDouble tb = out.getVectorDouble("translVect");
    // Prefers the direction whose matrix does not turn the first axis backwards, provided its
    // edges check out. The small negative bound lets a quarter turn through whose zero was rounded
    // to something like -1e-17. If the first matrix fails that test, it is kept just when the
    // second one does not fit the edges.
    const bool firstWins =
        ma[0][0] >= -1e-10 ? mapping->checkEdgeMapping(ma, ta) : !mapping->checkEdgeMapping(mb, tb);
    // At this point out holds the second result, so nothing needs copying when that one wins.
    if (firstWins) out.copy(first);
}

namespace {

// The boundary edge components of a set of faces: the edges met by an odd number of them, one
// component per connected piece, each ordered into a chain (the vertex at which each edge is
// entered) or a loop. closed is set for a component whose every vertex lies on exactly two of
// its edges.
void boundaryComponents(const qngeom::DomAdj& adj, const qnbase::VecInt& faces,
                        qnvec::Vector<qngeom::CopyMapping3::EdgeComponent>& out, qnvec::TvBoolVector& closed) {
    const qngeom::AdjList& facEdg = adj.getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const qngeom::AdjList& edgVtx = adj.getAdjForDimPair(1, 0, qngeom::MergeVoids);
    std::set<int> boundary;
    for (int f : faces) {
        // Collects each face's edges in a set first, so an edge listed twice by one face is still
        // counted once for it.
        std::set<int> t;
        for (const qngeom::AdjItem& e : facEdg[static_cast<std::size_t>(f)]) t.insert(e.first);
        // Toggles membership: erase returns 0 when the edge was absent, and it is inserted then.
        // Faces with edges 1, 2, 3 and 3, 4, 5 leave 1, 2, 4, 5, because 3 goes in and comes out
        // again.
        for (int e : t)
            if (!boundary.erase(e)) boundary.insert(e);
    }
    std::map<int, int> comp;
    const int n = adj.getMfdConComp(1, boundary, comp);
    std::vector<std::set<int>> pieces(static_cast<std::size_t>(std::max(n, 0)));
    // Components are numbered from 1, the pieces from 0.
    for (const auto& [e, c] : comp) pieces[static_cast<std::size_t>(c - 1)].insert(e);
    out.clear();
    closed = qnvec::TvBoolVector();
    for (const std::set<int>& piece : pieces) {
        qngeom::EdgeChain chain;
        std::vector<int> vertices;
        adj.getConsecutiveEdges(piece, chain, vertices);
        qngeom::CopyMapping3::EdgeComponent c;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            c.edges.push_back(chain[k].first);
            c.directions.push_back(static_cast<int>(chain[k].second));
            // The vertex list may be shorter than the chain; -1 fills in so that the three lists
            // of a component keep equal length.
            c.vertices.push_back(k < vertices.size() ? vertices[k] : -1);
        }
        std::map<int, int> onEdges;
        for (int e : piece)
            for (const qngeom::AdjItem& v : edgVtx[static_cast<std::size_t>(e)]) ++onEdges[v.first];
        // Starts as true, so a piece whose edges have no vertices counts as closed.
        bool loop = true;
        for (const auto& [v, k] : onEdges) loop = loop && k == 2;
        // The two results run in parallel: closed[i] describes out[i].
        closed.push_back(loop);
        out.push_back(std::move(c));
    }
}

}  // namespace

// Maps faces onto faces by matching their boundary edges. It tries, in order, the identity for a
// target without vertices, the given vertex pairs, a search without hints, and the user's edge map
// with its direction tried both ways or taken as stated. Success means out is filled and the
// mapping returned; failure is an exception, which getCopyMapping3d turns into a move to the
// general strategy.
std::shared_ptr<qngeom::CopyMapping3> GeomMesh::getCopyMapping3dAux(const GeomMesh& source, qnbase::Prop& in,
                                                                    qnbase::Prop& out,
                                                                    std::shared_ptr<qnutil::SimpleProgress>&,
                                                                    TnVnCopyData&) const {
    const bool hint = in.getInt("showmappinghint") > 0;
    const qnbase::VecInt src = readCopyEntities(in, "source", source, 2, "You_must_specify_the_source",
                                                "Invalid source entity.");
    const qnbase::VecInt tgt = readCopyEntities(in, "target", *this, 2, "You_must_specify_the_destination",
                                                "Invalid target entity.");
    const bool separate = in.got("isSeparateSrcTgtMesh") && in.getInt("isSeparateSrcTgtMesh") != 0;
    const bool sameGeometry = &source == this && !separate;
    const qnbase::VecInt srcEdg = in.got("sourceedg") ? in.getVectorInt("sourceedg") : qnbase::VecInt();
    const qnbase::VecInt tgtEdg = in.got("targetedg") ? in.getVectorInt("targetedg") : qnbase::VecInt();
    const std::string direction = directionOf(in);
    const int nDstEdg = getNumEnt(1), nSrcEdg = source.getNumEnt(1);

    qnvec::Vector<qnvec::Vector<int>> edgMap(static_cast<std::size_t>(std::max(nDstEdg, 0)));
    bool userMap = false, directionGiven = false;
    if (tgtEdg.size() > 1)
        QN_THROW("Failed_to_determine_entity_mapping", "Only one destination edge can be specified");
    if (tgtEdg.size() == 1) {
        if (srcEdg.empty()) QN_THROW("Failed_to_determine_entity_mapping", "No source edge was specified.");
        if (tgtEdg[0] < 0 || tgtEdg[0] >= nDstEdg)
            QN_THROW("Failed_to_determine_entity_mapping", "Incorrect specification of targetedg");
        for (int e : srcEdg)
            if (e < 0 || e >= nSrcEdg)
                QN_THROW("Failed_to_determine_entity_mapping", "Incorrect specification of sourceedg");
        // The same scheme as for a single edge in 2D: the smallest source edge carries the
        // direction and the others get 0.
        const int smallest = *std::min_element(srcEdg.begin(), srcEdg.end());
        auto& entry = edgMap[static_cast<std::size_t>(tgtEdg[0])];
        for (int e : srcEdg) {
            entry.push_back(e);
            entry.push_back(e != smallest ? 0 : direction == "same" ? 1 : direction == "auto" ? 0 : -1);
        }
        userMap = true;
        directionGiven = direction != "auto";
        // Changes the input: whoever reads "edgmap" from in afterwards finds the map built from
        // the edge pair.
        in.setVector2Int("edgmap", edgMap);
    } else if (in.got("edgmap")) {
        const qnbase::Vec2Int given = in.getVector2Int("edgmap");
        for (std::size_t e = 0; e < given.size(); ++e) {
            // Empty rows are skipped before the range test, so a list longer than the number of
            // edges is accepted as long as its surplus rows are empty.
            if (given[e].empty()) continue;
            if (e >= edgMap.size())
                QN_THROW("Failed_to_determine_entity_mapping", "Incorrect specification of targetedg");
            // A row holds pairs of edge number and direction, so an odd length cannot be split;
            // the loop below reads k + 1 and relies on this.
            if (given[e].size() % 2 != 0)
                QN_THROW("Failed_to_determine_entity_mapping", "Incorrect specification of sourceedg");
            for (std::size_t k = 0; k < given[e].size(); k += 2) {
                if (given[e][k] < 0 || given[e][k] >= nSrcEdg)
                    QN_THROW("Failed_to_determine_entity_mapping", "Incorrect specification of sourceedg");
                // One nonzero direction anywhere in the map is enough for the direction to count
                // as given.
                directionGiven = directionGiven || given[e][k + 1] != 0;
            }
            edgMap[e] = given[e];
            userMap = true;
        }
    }

    auto mapping = std::make_shared<qngeom::CopyMapping3>(source, *this, sameGeometry, src, tgt, edgMap);
    mapping->setShowMappingHint(hint);
    const std::shared_ptr<qngeom::DomAdj> srcAdj = source.getDomAdj(), dstAdj = getDomAdj();
    // The adjacency comes first, since the boundary entities are collected from it, and the input
    // check follows once they are known.
    mapping->setAdjacency(qngeom::dom3adj_cast(srcAdj), qngeom::dom3adj_cast(dstAdj));
    mapping->collectBoundaryEntities();
    mapping->checkInput();

    // Without vertices there are no point pairs to deduce a transformation from, so the identity
    // is the one candidate, and it is accepted only if it verifies.
    if (mapping->destinationHasNoVertices()) {
        mapping->setIdentity();
        mapping->checkCurrentTransformation();
        if (!mapping->verifyTransformation())
            QN_THROW("Failed_to_determine_entity_mapping",
                     "Identity transformation did not fit for destination face without vertices.");
        mapping->setOutput(out);
        return mapping;
    }

    qnvec::Vector<qngeom::CopyMapping3::EdgeComponent> srcComps, dstComps;
    qnvec::TvBoolVector srcClosed, dstClosed;
    boundaryComponents(*srcAdj, src, srcComps, srcClosed);
    boundaryComponents(*dstAdj, tgt, dstComps, dstClosed);
    mapping->setEdgeComponents(srcComps, dstComps, srcClosed, dstClosed);

    const qnbase::VecInt srcVtx = in.got("sourcevtx") ? in.getVectorInt("sourcevtx") : qnbase::VecInt();
    const qnbase::VecInt dstVtx = in.got("destinationvtx") ? in.getVectorInt("destinationvtx") : qnbase::VecInt();
    if (srcVtx.size() != dstVtx.size()) QN_THROW("Failed_to_determine_entity_mapping", "Incorrect point map.");
    const int nSrcVtx = source.getNumEnt(0), nDstVtx = getNumEnt(0);
    for (int v : srcVtx)
        if (v < 0 || v >= nSrcVtx) QN_THROW("Failed_to_determine_entity_mapping", "Incorrect point map.");
    for (int v : dstVtx)
        if (v < 0 || v >= nDstVtx) QN_THROW("Failed_to_determine_entity_mapping", "Incorrect point map.");
    // Testing one list is enough, as both were found to have the same length. Vertex pairs settle
    // the transformation by themselves, ahead of any edge map.
    if (!dstVtx.empty()) {
        mapping->deduceTransformationFromVertices(srcVtx, dstVtx);
        mapping->setOutput(out);
        return mapping;
    }

    // Tries the cheaper clues first: an edge common to both sides, then vertices matched by
    // distance or by connecting edges, then side faces between the two. The first clue found
    // decides; if its transformation does not verify, the later ones are not tried.
    if (!userMap) {
        int r = 0;
        bool applies = true;
        if (mapping->mapCommonEdge()) {
            r = mapping->mapEdgeComponents(0);
        } else if (mapping->matchVerticesByDistance() || mapping->matchVerticesByConnectingEdges()) {
            mapping->chooseFixedEdgePair();
            r = mapping->fitAndCheckTransformation(-1);
        } else if (mapping->mapEdgesAcrossSideFaces()) {
            r = mapping->deduceTransformation();
        } else {
            applies = false;
        }
        if (applies) {
            // Finding a transformation is not enough: it also has to verify on the faces before it
            // is written out.
            if (r != 0 && mapping->verifyTransformation()) {
                mapping->setOutput(out);
                return mapping;
            }
            mapping->resetMaps();
            mapping->setEdgeMap(edgMap);
        }
        if (hint) throw qnbase::Exception(QN_SRC, __LINE__, "Unable_to_determine_relation_for_boundaries._Try_to_specify_a_mapping");
        throw qnbase::Exception(QN_SRC, __LINE__, "Unable_to_determine_relation_for_boundaries");
    }

    // The edges are known but not their direction, so both are tried. The first result has to be
    // saved and the maps reset before the second attempt, which would otherwise build on the
    // first.
    if (!directionGiven) {
        const int r1 = mapping->mapEdgeComponents(1);
        qnbase::Vec2Double ma;
        if (r1 == 1) {
            mapping->setOutput(out);
            ma = out.getVector2Double("transfMatr");
            mapping->resetMaps();
            mapping->setEdgeMap(edgMap);
        }
        // Copied before the second attempt, whose success overwrites out.
        const qnbase::Prop kept(out);
        const int r2 = mapping->mapEdgeComponents(-1);
        if (r2 == 1) mapping->setOutput(out);
        if (r1 == 1) {
            // If both directions fit, the first is restored when its matrix does not flip the
            // first axis; a leading entry of 1 keeps the first, one of -1 leaves the second in
            // place. If just the first fits, out still holds it.
            if (r2 == 1 && ma[0][0] >= 0.0) out.copy(kept);
            return mapping;
        }
        if (r2 == 1) return mapping;
        QN_THROW("Failed_to_determine_entity_mapping", "Source and destination faces are not compatible.");
    }
    if (mapping->mapEdgeComponents(0) != 1)
        QN_THROW("Failed_to_determine_entity_mapping", "Source and destination faces are not compatible.");
    mapping->setOutput(out);
    return mapping;
}

namespace {

// The general strategy of the 3-D driver: the user's edge pair and vertex pairs, the face inner
// points, then one transformation for several entities ("arraycopy") or the deduction for one
// destination entity; the output unless the fast face path wrote it.
void generalCopyMapping3d(const GeomMesh& destination, const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                          std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                          bool collectCandidates, const CopyRequest& r, bool outputDone) {
    for (const char* name : {"sourcevtx", "destinationvtx"}) in.check(name, true);
    const std::string direction = directionOf(in);
    const qnvec::Vector<qnvec::Vector<int>> edgMap(static_cast<std::size_t>(std::max(destination.getNumEnt(1), 0)));
    qngeom::CopyMapping3 mapping(source, destination, r.sameGeometry, r.source, r.target, edgMap);
    mapping.setShowMappingHint(r.hint);
    mapping.setAdjacency(qngeom::dom3adj_cast(source.getDomAdj()), qngeom::dom3adj_cast(destination.getDomAdj()));
    if (in.got("sourceedg") || in.got("targetedg")) {
        const qnbase::VecInt se = in.got("sourceedg") ? in.getVectorInt("sourceedg") : qnbase::VecInt();
        const qnbase::VecInt te = in.got("targetedg") ? in.getVectorInt("targetedg") : qnbase::VecInt();
        if (se.size() != 1 || te.size() != 1)
            QN_THROW("Failed_to_determine_entity_mapping", "Only one to one edge map is supported");
        mapping.setEdgeMapFromProp(se[0], te[0], direction, r.dim, false);
    }
    if (in.got("sourcevtx")) {
        const qnbase::VecInt sv = in.getVectorInt("sourcevtx");
        const qnbase::VecInt dv = in.got("destinationvtx") ? in.getVectorInt("destinationvtx") : qnbase::VecInt();
        if (sv.size() != dv.size()) QN_THROW("Failed_to_determine_entity_mapping", "Incorrect point map.");
        // At most two pairs are taken here, unlike in 2D, where equal lengths are the sole
        // condition.
        if (sv.size() > 2) QN_THROW("Failed_to_determine_entity_mapping", "Unsupported number of points in point map.");
        mapping.setVertexMapFromProp(sv, dv, r.dim);
    }
    if (r.dim > 1) {
        // One flag and one point per source face, whatever the lists held: missing flags -1,
        // missing points (0, 0, 0).
        qnvec::Vector<int> isSet;
        qnvec::Vector<qnvec::Vector<double>> points;
        if (in.got("faceInnerPointsIsSet")) {
            isSet = in.getVectorInt("faceInnerPointsIsSet");
            if (in.got("faceInnerPoints")) points = in.getVector2Double("faceInnerPoints");
        }
        const auto n = static_cast<std::size_t>(std::max(source.getNumEnt(2), 0));
        // resize also cuts lists that are too long, so both match the number of source faces
        // exactly.
        isSet.resize(n, -1);
        points.resize(n, qnvec::Vector<double>{0.0, 0.0, 0.0});
        mapping.setFaceInnerPoints(points, isSet);
    }
    // Runs even if the output is already done, because the deduction also receives copyData and
    // can add to the candidates collected there.
    if (r.arrayCopy) mapping.mapMultipleEntities(r.dim, progress);
    else mapping.deduceMapping(copyData, collectCandidates, r.dim, progress);
    if (!outputDone) {
        // A copy of domains is described by its face map, copies of lower dimension by the usual
        // output.
        if (r.dim == 3) mapping.setFacMapProp(out);
        else mapping.setOutput(out);
    }
    if (r.arrayCopy) mapping.setTgtMapSrcProp(out);
}

}  // namespace

// Tries the face search first where it applies, then follows the matrix if there is one, and
// otherwise falls back on the general strategy. With a matrix neither copyData nor the progress
// object is used.
void GeomMesh::getCopyMapping3d(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                                std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                                bool collectCandidates) const {
    for (const char* name : {"edim", "source", "target"}) in.check(name, true);
    in.check("edgmap", false);
    for (const char* name : {"sourceedg", "targetedg", "direction", "faceInnerPointsIsSet", "matrixhom", "showmappinghint"})
        in.check(name, true);
    in.checkAllNoDefaults();
    if (!in.got("copydimension")) QN_THROW("Failed_to_copy_mesh", "Copy dimension parameter is not provided.");
    const CopyRequest r = readCopyRequest(*this, source, in);
    // A plain edge copy leaves here with out untouched, matrix or not; from this point on,
    // dimension 1 implies an array copy.
    if (r.dim == 1 && !r.arrayCopy) return;

    bool outputDone = false;
    if (r.dim != 3 && !r.arrayCopy && !r.matrix) {
        // Errors about the user's edge and vertex lists raised in the search are caught as well;
        // generalCopyMapping3d reads those lists again and applies its own checks. Exceptions of
        // other types pass through.
        try {
            getCopyMapping3dAux(source, in, out, progress, copyData);
            // One result is enough unless candidates are wanted. In that case the result becomes a
            // candidate, with -1 for each source face in its face map, and the general strategy
            // goes on to look for more.
            if (!collectCandidates) return;
            copyData.vtxMaps.push_back(out.getVectorInt("vtxmap"));
            copyData.edgMaps.push_back(out.getVector2Int("edgmap"));
            copyData.facMaps.push_back(qnvec::Vector<int>(static_cast<std::size_t>(std::max(source.getNumEnt(2), 0)), -1));
            copyData.transfMatrs.push_back(out.getVector2Double("transfMatr"));
            copyData.translVects.push_back(out.getVectorDouble("translVect"));
            // Set last, after the output has been read back for the candidate, so an exception on
            // the way leaves it false and the general strategy writes the output itself.
            outputDone = true;
        } catch (const qnbase::Exception&) {
            // The general strategy decides alone.
        }
    }

    if (r.matrix) {
        const Array<double, 2>& m = *r.matrix;
        const std::shared_ptr<qngeom::DomAdj> dstAdj = getDomAdj(), srcAdj = source.getDomAdj();
        // Rows of domain lists are shifted by one (row 0 is the outside).
        const std::size_t off = r.dim == getSdim() ? 1 : 0;
        const qngeom::AdjList& dstDown = dstAdj->getAdjForDimPair(r.dim, 0, qngeom::MergeVoids);
        const qngeom::AdjList& srcDown = srcAdj->getAdjForDimPair(r.dim, 0, qngeom::MergeVoids);
        qnvec::Vector<int> dstVertices, srcVertices;
        for (const qngeom::AdjItem& v : dstDown[static_cast<std::size_t>(r.target[0]) + off]) dstVertices.push_back(v.first);
        std::set<int> srcSet;
        for (int s : r.source)
            for (const qngeom::AdjItem& v : srcDown[static_cast<std::size_t>(s) + off]) srcSet.insert(v.first);
        srcVertices.assign(srcSet.begin(), srcSet.end());
        qnvec::Vector<int> srcEdges, dstEdges, boundary;
        if (r.dim == 1) {
            dstEdges = {r.target[0]};
            // For edges, the sources are their own boundary, so each is a required edge in the
            // deduction below.
            srcEdges = boundary = r.source;
        } else {
            const qngeom::AdjList& dstEdg = dstAdj->getAdjForDimPair(r.dim, 1, qngeom::MergeVoids);
            const qngeom::AdjList& srcEdg = srcAdj->getAdjForDimPair(r.dim, 1, qngeom::MergeVoids);
            for (const qngeom::AdjItem& e : dstEdg[static_cast<std::size_t>(r.target[0]) + off]) dstEdges.push_back(e.first);
            // A all edges of the source entities, B those met twice or lying inside one.
            std::set<int> a, b;
            for (int s : r.source)
                for (const qngeom::AdjItem& e : srcEdg[static_cast<std::size_t>(s) + off]) {
                    if (a.count(e.first)) {
                        b.insert(e.first);
                    } else {
                        a.insert(e.first);
                        if (e.second == 2) b.insert(e.first);
                    }
                }
            srcEdges.assign(a.begin(), a.end());
            // Domains need no required edges: the face map covers their boundaries.
            if (r.dim == 2)
                for (int e : a)
                    if (!b.count(e)) boundary.push_back(e);
        }
        qngeom::CopyMapping3 mapping(source, *this, r.sameGeometry, r.source, r.target, {});
        mapping.setShowMappingHint(r.hint);
        mapping.setAdjacency(qngeom::dom3adj_cast(srcAdj), qngeom::dom3adj_cast(dstAdj));
        // The tolerance comes from this mesh's own scale and resolution, where the 2D route asks
        // the mapping for one based on the edges involved.
        const double tol = 10.0 * getGScale(BOX0) * getResTol();
        mapping.checkTransformation(m, srcVertices, dstVertices, tol);
        mapping.setHomMatrix(m);
        // Needs the matrix to be set already, since the edges are paired by where it takes them.
        mapping.deduceEdgeMap(srcEdges, dstEdges, boundary, mapping.getSrcAdj()(1, 0), mapping.getDstAdj()(1, 0),
                              mapping.getSrcAdj()(0, 1));
        if (r.dim == 3) {
            // The lists as given: setFaceInnerPoints refuses short ones.
            mapping.setFaceInnerPoints(in.getVector2Double("faceInnerPoints"), in.getVectorInt("faceInnerPointsIsSet"));
            // Comes after the inner points are set, and its face map is what setFacMapProp writes
            // next.
            mapping.mapBoundaries(r.source, r.target);
            mapping.setFacMapProp(out);
        } else {
            mapping.setOutput(out);
        }
        return;
    }
    if (!r.arrayCopy && r.dim <= 1) return;
    generalCopyMapping3d(*this, source, in, out, progress, copyData, collectCandidates, r, outputDone);
}
