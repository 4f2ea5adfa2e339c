// qngeom::CopyMapping3: the arithmetic of the candidate search that never throws (triangle
// frames, vertex keys and their sweep, boxes, auxiliary points of one segment).
#include "copymapping3.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geommesh.h"

namespace qngeom {

using qnvec::DVec3;

namespace {

// The key order of the destination vertex keys: key0, key1, key2, then position.
inline bool keyLess(const CopyMapping3::VertexKey& a, const CopyMapping3::VertexKey& b) {
    // List positions are distinct within one key list, so the last comparison leaves no two
    // entries equivalent, and the sorted order is fully determined even where several destination
    // vertices coincide.
    if (a.key0 != b.key0) return a.key0 < b.key0;
    if (a.key1 != b.key1) return a.key1 < b.key1;
    if (a.key2 != b.key2) return a.key2 < b.key2;
    return a.position < b.position;
}

// Cofactor expansion along the first row. The counting methods below compare the result with
// exactly 0.0 and report no matches for a singular matrix.
inline double det3(const qnvec::Vector<qnvec::Vector<double>>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

// Compares each pair of vertices once and keeps the squared length, so no root is taken. The cost
// grows with the square of the list length, and an empty list or a single vertex gives 0. The
// points (0,0,0), (3,4,0) and (1,0,0) give max(25, 1, 20) = 25.
double CopyMapping3::getSquaredDiameter(const Array<double, 2>& coords, const qnvec::Vector<int>& vertices) {
    double best = 0.0;
    for (std::size_t j = 0; j < vertices.size(); ++j) {
        const int a = vertices[j];
        const double x = coords(0, a), y = coords(1, a), z = coords(2, a);
        for (std::size_t k = j + 1; k < vertices.size(); ++k) {
            const int b = vertices[k];
            const double dx = coords(0, b) - x, dy = coords(1, b) - y, dz = coords(2, b) - z;
            best = std::max(best, dx * dx + dy * dy + dz * dz);
        }
    }
    return best;
}

// Appends to out without clearing it. Order and repetitions follow second: first = {1,2,3} and
// second = {3,5,3,1} append 3, 3, 1.
void CopyMapping3::intersectLists(const qnvec::Vector<int>& first, const qnvec::Vector<int>& second,
                                  qnvec::Vector<int>& out) {
    const std::set<int> in(first.begin(), first.end());
    for (int x : second)
        if (in.count(x)) out.push_back(x);
}

// --- Candidate transformations ---

int CopyMapping3::transformationFromTriangles(const DVec3& s1, const DVec3& s2, const DVec3& s3, const DVec3& p1,
                                              const DVec3& p2, const DVec3& p3, bool mirrored) {
    // Builds the similarity that carries triangle s onto triangle p. A return of 0 rejects the
    // candidate, and every rejection comes before the first write to a member, so the matrix,
    // translation and curInfo_ of the previous candidate then stay as they were.
    const DVec3 a = s2 - s1, b = s3 - s1, c = p2 - p1, e = p3 - p1;
    const double aa = a.norm2(), bb = b.norm2(), cc = c.norm2(), ee = e.norm2();
    // The scale is the ratio of the first sides: lengths 2 and 6 give v = 3.
    const double v = std::sqrt(cc / aa);
    // The allowed difference of the side ratios follows the mesh tolerance but is capped: 1e-6
    // gives 1e-4, while 1e-3 would give 0.1 and is cut to 0.01.
    const double ratioTol = std::min(100.0 * dstMesh_->getResTol(), 0.01);
    // Both tests are written as a negated <=, so that a NaN or an infinity from a side of zero
    // length is rejected too; a plain > would let NaN through.
    if (!(std::fabs(std::sqrt(ee / bb) - v) <= ratioTol)) return 0;
    // Compares the cosines of the angles at the first corner. Two equal side ratios and an equal
    // enclosed angle make the triangles similar within the tolerances.
    if (!(std::fabs((a * b) / std::sqrt(aa * bb) - (c * e) / std::sqrt(cc * ee)) <= 0.01)) return 0;
    // Swapping the factors turns the source normal round, so the resulting matrix has a negative
    // determinant and describes a reflection.
    const DVec3 n = mirrored ? cross(b, a) : cross(a, b);
    // The cross product grows with v squared. Dividing by v leaves the normal scaled by v, as the
    // sides are: for v = 2 it is four times as long before the division and twice as long after
    // it.
    const DVec3 m = cross(c, e) / v;
    // Columns: the two sides and the normal of each triangle.
    const double f[3][3] = {{a.x, b.x, n.x}, {a.y, b.y, n.y}, {a.z, b.z, n.z}};
    const double g[3][3] = {{c.x, e.x, m.x}, {c.y, e.y, m.y}, {c.z, e.z, m.z}};
    double adj[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices bring the cofactor signs with them, so no factor of -1 appears.
            // For i = 0, j = 1 the entry is f[1][2]*f[2][0] - f[1][0]*f[2][2].
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            adj[i][j] = f[i1][j1] * f[i2][j2] - f[i1][j2] * f[i2][j1];
        }
    // Because the third column is the cross product of the first two, the magnitude of det is the
    // squared length of that normal; collinear source points make it vanish.
    const double det = f[0][0] * adj[0][0] + f[0][1] * adj[0][1] + f[0][2] * adj[0][2];
    if (det == 0.0 || !std::isfinite(det)) return 0;
    double inv[3][3], t[3][3];
    // adj holds cofactors, not their transpose, hence the swapped indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i][j] = adj[j][i] / det;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = g[i][0] * inv[0][j] + g[i][1] * inv[1][j] + g[i][2] * inv[2][j];
            if (!std::isfinite(t[i][j])) return 0;
        }
    for (Array<double, 2>* w : {&srcFrame_, &dstFrame_, &srcFrameAdj_, &srcFrameInv_})
        if (w->extent(0) != 3 || w->extent(1) != 3) w->resize(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            srcFrame_(i, j) = f[i][j], dstFrame_(i, j) = g[i][j];
            srcFrameAdj_(i, j) = adj[i][j], srcFrameInv_(i, j) = inv[i][j];
        }
    if (transfMatr_.size() != 3) transfMatr_.assign(3, qnvec::Vector<double>(3, 0.0));
    for (auto& row : transfMatr_)
        if (row.size() != 3) row.assign(3, 0.0);
    translVect_.resize(3);
    const double s[3] = {s1.x, s1.y, s1.z}, p[3] = {p1.x, p1.y, p1.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) transfMatr_[i][j] = t[i][j];
        // The translation is chosen so that s1 lands on p1. With a pure scale of 2, s1.x = 1 and
        // p1.x = 5 give 5 - 2 = 3.
        translVect_[i] = p[i] - (t[i][0] * s[0] + t[i][1] * s[1] + t[i][2] * s[2]);
    }
    curInfo_.handedness = mirrored ? 0 : 1;
    // The call takes no arguments, so it has to come after the frames, matrix, translation and
    // handedness of this candidate are stored.
    curInfo_.orientationCode = getOrientationCode();
    curInfo_.scale = v;
    curInfo_.trace = t[0][0] + t[1][1] + t[2][2];
    return 1;
}

// A quick rejection: maps the source corners with the current transformation and asks whether
// their axis-parallel box reaches the destination extremes on all three axes. No tolerance is
// applied, but equality passes. Without corners the box stays inverted and finite extremes give
// false.
bool CopyMapping3::boxCoversDestination(const qnvec::Vector<DVec3>& corners, const double* extremes) const {
    const auto& m = transfMatr_;
    const auto& t = translVect_;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const DVec3& c : corners)
        for (int i = 0; i < 3; ++i) {
            const double x = m[i][0] * c.x + m[i][1] * c.y + m[i][2] * c.z + t[i];
            lo[i] = std::min(lo[i], x);
            hi[i] = std::max(hi[i], x);
        }
    for (int i = 0; i < 3; ++i) {
        // extremes holds six points of three coordinates. Coordinate i of point i is the low bound
        // and coordinate i of point 3 + i the high one, that is, entries 0, 4, 8 and 9, 13, 17.
        if (lo[i] > extremes[3 * i + i]) return false;
        if (extremes[3 * (3 + i) + i] > hi[i]) return false;
    }
    return true;
}

int CopyMapping3::countMatchedAuxPoints(const qnvec::Vector<DVec3>& srcAuxPoints,
                                        const qnvec::Vector<DVec3>& dstAuxPoints) const {
    if (srcAuxPoints.empty() || dstAuxPoints.empty() || det3(transfMatr_) == 0.0) return 0;
    const auto& m = transfMatr_;
    const auto& t = translVect_;
    qnvec::Vector<DVec3> mapped;
    mapped.reserve(srcAuxPoints.size());
    for (const DVec3& p : srcAuxPoints)
        mapped.push_back({m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t[0],
                          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t[1],
                          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t[2]});
    const double tol2 = resTol_ * resTol_;
    int count = 0;
    // A destination point counts once, however many mapped source points lie near it, because of
    // the break. One source point may still serve several destination points.
    for (const DVec3& q : dstAuxPoints)
        for (const DVec3& p : mapped)
            if ((q - p).norm2() < tol2) {
                ++count;
                break;
            }
    return count;
}

// Prepares the tables for countMatchedVertices. Destination keys are coordinate sums and get
// sorted; source keys hold plain coordinates in list order, since their sums depend on the
// transformation and are formed anew for each candidate.
void CopyMapping3::prepareVertexKeys(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices) {
    srcVertexKeys_.clear();
    dstVertexKeys_.clear();
    for (std::size_t k = 0; k < srcVertices.size(); ++k) {
        const DVec3 p = srcPoint(srcVertices[k]);
        // The order is z, y, x; countMatchedVertices reads x back from key2, y from key1 and z
        // from key0.
        srcVertexKeys_.push_back({p.z, p.y, p.x, static_cast<int>(k)});
    }
    for (std::size_t k = 0; k < dstVertices.size(); ++k) {
        const DVec3 p = dstPoint(dstVertices[k]);
        dstVertexKeys_.push_back({p.x + p.y + p.z, p.x + p.y, p.x, static_cast<int>(k)});
    }
    std::sort(dstVertexKeys_.begin(), dstVertexKeys_.end(), keyLess);
    keyBuckets_.clear();
    const std::size_t nd = dstVertexKeys_.size();
    if (nd > 0) {
        keyBase_ = dstVertexKeys_.front().key0;
        const double range = dstVertexKeys_.back().key0 - keyBase_;
        // One bucket per key on average, but no narrower than the tolerance: 100 keys over a range
        // of 50 give a width of 0.5 and 101 buckets.
        keyWidth_ = std::max(range / static_cast<double>(nd), resTol_);
        // With a zero or non-finite width a single bucket takes the keys, which avoids dividing by
        // zero or converting an unusable number to a bucket count.
        if (!(keyWidth_ > 0.0) || !std::isfinite(keyWidth_) || !std::isfinite(range)) keyWidth_ = HUGE_VAL;
        const auto nb = std::isfinite(keyWidth_) ? static_cast<std::size_t>(range / keyWidth_) + 1 : 1;
        keyBuckets_.assign(nb + 1, static_cast<std::uint32_t>(nd));
        // Running from the last key to the first leaves in a bucket the lowest index that falls
        // into it.
        for (std::size_t k = nd; k-- > 0;) {
            const auto b = std::min(nb - 1, static_cast<std::size_t>(std::max(
                                                0.0, std::floor((dstVertexKeys_[k].key0 - keyBase_) / keyWidth_))));
            keyBuckets_[b] = static_cast<std::uint32_t>(k);
        }
        // An empty bucket takes the start of the next filled one. With five keys, {0, 5, 3, 5}
        // becomes {0, 3, 3, 5}; the extra last entry stands for the end of the keys.
        for (std::size_t b = nb; b-- > 0;) keyBuckets_[b] = std::min(keyBuckets_[b], keyBuckets_[b + 1]);
    }
    vertexKeysReady_ = true;
}

// Whether a transformed source vertex counts depends only on the sorted destination keys: among
// those whose key0 lies within the tolerance of its own, the first whose key1 and key2 lie
// within it decides. So each vertex is looked up on its own, in list order, and the count stops
// once the required score is out of reach, which a sorted sweep would only reach later.
int CopyMapping3::countMatchedVertices(int required) const {
    if (!vertexKeysReady_ || det3(transfMatr_) == 0.0) return 0;
    const auto& m = transfMatr_;
    const double t0 = translVect_[0], t1 = translVect_[1], t2 = translVect_[2];
    // The rows of the sheared keys: k0 = x' + y' + z', k1 = x' + y', k2 = x'.
    const double r2[3] = {m[0][0], m[0][1], m[0][2]};
    // Summing the matrix rows beforehand yields the sheared keys of a vertex directly, without
    // forming y' and z' first.
    const double r1[3] = {r2[0] + m[1][0], r2[1] + m[1][1], r2[2] + m[1][2]};
    const double r0[3] = {r1[0] + m[2][0], r1[1] + m[2][1], r1[2] + m[2][2]};
    const double c2 = t0, c1 = t0 + t1, c0 = t0 + t1 + t2;
    const double tol = resTol_;
    const VertexKey* keys = dstVertexKeys_.data();
    const std::size_t nd = dstVertexKeys_.size();
    const int n = static_cast<int>(srcVertexKeys_.size());
    // The first destination key whose key0 is not below lo, as a binary search finds it: from
    // the start of lo's bucket, stepped to the exact place.
    const std::size_t nb = keyBuckets_.empty() ? 0 : keyBuckets_.size() - 1;
    const double first = nd ? keys[0].key0 : 0.0, inv = 1.0 / keyWidth_;
    auto firstKeyNotBelow = [&](double lo) -> std::size_t {
        if (nd == 0 || !(lo > first)) return 0;
        const double f = std::floor((lo - keyBase_) * inv);
        // The bucket gives just a starting place. It was filled by division and is read here by
        // multiplying with a reciprocal, so rounding may shift it; the two loops below step to the
        // exact key.
        std::size_t pos = !(f < static_cast<double>(nb)) ? nd : keyBuckets_[static_cast<std::size_t>(std::max(f, 0.0))];
        while (pos > 0 && !(keys[pos - 1].key0 < lo)) --pos;
        while (pos < nd && keys[pos].key0 < lo) ++pos;
        return pos;
    };
    int count = 0;
    for (int l = 0; l < n; ++l) {
        // Gives up once the vertices left cannot bring the count near required. With n = 10 and
        // required = 8, four misses give 6 + 0 + 1 = 7 and the result is 0. The extra 1 leaves
        // slack, so a count returned at the end can still be below required.
        if ((n - l) + count + 1 < required) return 0;
        const VertexKey& s = srcVertexKeys_[static_cast<std::size_t>(l)];
        const double x = s.key2, y = s.key1, z = s.key0;
        const double k0 = r0[0] * x + r0[1] * y + r0[2] * z + c0;
        const double k1 = r1[0] * x + r1[1] * y + r1[2] * z + c1;
        const double k2 = r2[0] * x + r2[1] * y + r2[2] * z + c2;
        std::size_t pos = firstKeyNotBelow(k0 - tol);
        for (; pos < nd && keys[pos].key0 <= k0 + tol; ++pos) {
            const VertexKey& d = keys[pos];
            if (std::fabs(d.key1 - k1) <= tol && std::fabs(d.key2 - k2) <= tol) {
                // The sum test is stricter than the box test before it: with a tolerance of 1,
                // differences of 0.5, 0.4 and 0.3 pass the box but add up to 1.2 and do not count.
                // The search for this vertex ends either way.
                if (std::fabs(d.key0 - k0) + std::fabs(d.key1 - k1) + std::fabs(d.key2 - k2) < tol) ++count;
                break;
            }
        }
    }
    return count;
}

// --- Auxiliary points ---

void CopyMapping3::addAuxPointsForSegment(const GeomMesh& mesh, const CopyAdjTable& table, const DVec3& a,
                                          const DVec3& b, int axis, const qnvec::Vector<int>& lineVertices,
                                          const qnvec::Vector<int>& edges, qnvec::Vector<DVec3>& out) const {
    // Adds points beside the middle of segment a-b, half its length away, on the sides where the
    // touching edges run. The segment must have a length, and its direction a nonzero component
    // along axis, since both are divisors.
    const double tol = resTol_, tol2 = tol * tol;
    const double len = (b - a).norm();
    const DVec3 u = (b - a) / len;
    const double half = len / 2;
    std::set<int> touching;
    const AdjList& vtxEdg = table(0, 1);
    for (int v : lineVertices)
        if (v >= 0 && static_cast<std::size_t>(v) < vtxEdg.size())
            for (const AdjItem& e : vtxEdg[static_cast<std::size_t>(v)]) touching.insert(e.first);
    // Off the line through a with direction u, measured along axis.
    auto offLine = [&](const DVec3& x) { return (u * (x[axis] / u[axis]) - x).norm2() > tol2; };
    // Set even when the point turns out to be a duplicate, so the substitute at the end is added
    // only if no edge showed a side.
    bool produced = false;
    for (int e : edges) {
        if (!touching.count(e)) continue;
        const double total = arcLength(mesh, e);
        auto sample = [&](double f) {
            double p[3];
            pointAt(mesh, e, f * total, p);
            return DVec3(p[0], p[1], p[2]) - a;
        };
        qnvec::Vector<DVec3> offsets;
        const DVec3 mid = sample(0.5);
        if (mid.norm2() < tol2) continue;
        if (offLine(mid)) {
            offsets.push_back(mid);
        } else {
            // A middle sample on the line may belong to a curve that merely crosses it there.
            // Samples at 0.3 and 0.8 tell this from an edge running along the line, which
            // contributes nothing.
            const DVec3 x3 = sample(0.3);
            if (x3.norm2() < tol2) continue;
            if (offLine(x3)) offsets.push_back(x3);
            const DVec3 x8 = sample(0.8);
            // Leaving here also drops an offset already taken from the 0.3 sample, because the
            // loop over offsets is skipped.
            if (x8.norm2() < tol2) continue;
            if (offLine(x8)) offsets.push_back(x8);
        }
        for (const DVec3& x : offsets) {
            // Removes the part along u and normalizes the rest. For a at the origin, b = (2,0,0)
            // and a sample (1,3,0), n becomes (0,1,0) and the new point is (1,1,0).
            DVec3 n = x / x.norm();
            n -= u * (u * n);
            n /= n.norm();
            const DVec3 q = a + u * half + n * half;
            produced = true;
            if (std::none_of(out.begin(), out.end(), [&](const DVec3& o) { return (o - q).norm2() < tol2; }))
                out.push_back(q);
        }
    }
    if (produced) return;
    // No edge gave a side, so a perpendicular is derived from u alone and depends on nothing else.
    // For u = (0.8, 0.6, 0) and axis 0, rest is 0.36 and w = (-0.45, 0.6, 0), whose product with u
    // is 0.
    DVec3 w = u;
    double rest = 0.0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) rest += u[i] * u[i];
    w[axis] = -rest / u[axis];
    // If u runs along the axis itself, w vanishes and another coordinate is filled instead: 1 for
    // axis 0, 0 for axis 1, 1 for axis 2.
    if (w.norm2() < tol2) w[std::abs(axis - 1)] = u[axis];
    out.push_back(a + u * half + w * (half / w.norm()));
}

} // namespace qngeom
