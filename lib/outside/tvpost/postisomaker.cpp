// PostIsoMaker: iso lines and surfaces of a field by linear interpolation along the element
// edges, and filled bands of triangles clipped per band.
#include "postisomaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "exception.h"
#include "postdatacheck.h"
#include "postdata.h"
#include "prop.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

::standin::StandInRecorder& rec() {
    return qnpost::standin::recorder();
}

// The most levels of one call: each costs a few words per level even where no element meets it.
constexpr int c_maxLevels = 1000000;

// How many elements pass between two looks at the cancel flag.
constexpr std::size_t c_pollEvery = 4096;

void pollCancel(const qnutil::CancelFlag* cancel, int line) {
    if (cancel->load(std::memory_order_relaxed) != 0)
        throw qnbase::CancelException(QN_SRC, line, "");
}

// What one call reads of the field, checked.
struct IsoField {
    std::size_t points = 0;
    std::size_t elems = 0;
    std::size_t nodes = 0; // 0 (no elements), 3 or 4
    const PostData::Rows* p = nullptr;
    const PostData::IntRows* t = nullptr;
    const double* f = nullptr;        // the quantity
    std::vector<const double*> extra; // the rows interpolated after the level
    std::vector<double> levels;
    double min = 0;
    double max = 0;
};

IsoField readField(const PostData& data, int n, const std::vector<int>& indices, bool flag,
                   bool trianglesOnly) {
    IsoField field;
    field.points = qnpost::detail::checkPostData(data, QN_SRC, __LINE__).points;
    const PostData::IntRows& t = data.getT();
    const PostData::Rows& p = data.getP();
    const PostData::Rows& d = data.getD();
    if (t.size() != 0 && t.size() != 3 && t.size() != 4)
        QN_THROW("Unsupported_plot_operation", "Rows", static_cast<int>(t.size()),
                 "iso plots of elements of " + std::to_string(t.size()) + " nodes");
    if (trianglesOnly && t.size() == 4)
        QN_THROW("Unsupported_plot_operation", "Rows", 4, "filled iso plots of tetrahedra");
    field.nodes = t.size();
    field.elems = t.empty() ? 0 : t[0].size();
    const std::size_t dims = field.nodes == 4 ? 3 : 2;
    if (field.elems > 0 && p.size() < dims)
        qnpost::detail::invalidPostData(QN_SRC, __LINE__, "P", p.size(),
                                        std::to_string(p.size()) + " coordinate rows for elements of " +
                                            std::to_string(field.nodes) + " nodes");
    if (n < 1 || n > c_maxLevels)
        QN_THROW("Invalid_function_argument", "Levels", n,
                 "from 1 to " + std::to_string(c_maxLevels) + " levels");
    for (std::size_t i = 0; i < std::max<std::size_t>(indices.size(), 1); ++i) {
        const int row = indices.empty() ? 0 : indices[i];
        if (row < 0 || static_cast<std::size_t>(row) >= d.size())
            QN_THROW("Invalid_function_argument", "Row", row,
                     "data row " + std::to_string(row) + " of " + std::to_string(d.size()));
    }
    field.p = &p;
    field.t = &t;
    field.f = d[indices.empty() ? 0 : static_cast<std::size_t>(indices[0])].data();
    if (flag)
        for (std::size_t i = 1; i < indices.size(); ++i)
            field.extra.push_back(d[static_cast<std::size_t>(indices[i])].data());

    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t j = 0; j < field.points; ++j) {
        const double v = field.f[j];
        if (!std::isfinite(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi)
        lo = hi = std::numeric_limits<double>::quiet_NaN();
    field.min = lo;
    field.max = hi;
    field.levels.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        field.levels[static_cast<std::size_t>(k)] = lo + (k + 1) * (hi - lo) / (n + 1);
    return field;
}

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The result being built: rows of P, the elements and the data rows, grouping.
struct Output {
    PostData::Rows p;
    PostData::IntRows t;
    PostData::Rows d;
    PostData::IntVec grouping;
};

// Where level L crosses the edge (i, j): the parameter from the lower node number to the
// higher, so that both elements of an edge find the same point.
struct EdgeCut {
    int from;
    int to;
    double s;
};

EdgeCut cut(int i, int j, const double* f, double level) {
    if (j < i)
        std::swap(i, j);
    return {i, j, (level - f[i]) / (f[j] - f[i])};
}

// The value of row at cut c; a cut at a node (from == to) takes the node's value.
double interpolate(const double* row, const EdgeCut& c) {
    return c.from == c.to ? row[c.from] : row[c.from] + c.s * (row[c.to] - row[c.from]);
}

class Writer {
public:
    Writer(const IsoField& field, Output& out) : field_(field), out_(out), sdim_(field.p->size()) {}

    // Point k of the output at cut c.
    void put(std::size_t k, const EdgeCut& c) {
        for (std::size_t r = 0; r < sdim_; ++r)
            out_.p[r][k] = interpolate((*field_.p)[r].data(), c);
        for (std::size_t x = 0; x < field_.extra.size(); ++x)
            out_.d[x + 1][k] = interpolate(field_.extra[x], c);
    }
    Vec3 point(std::size_t k) const {
        Vec3 v{0, 0, 0};
        for (std::size_t r = 0; r < std::min<std::size_t>(sdim_, 3); ++r)
            v[r] = out_.p[r][k];
        return v;
    }
    Vec3 node(int v) const {
        Vec3 x{0, 0, 0};
        for (std::size_t r = 0; r < std::min<std::size_t>(sdim_, 3); ++r)
            x[r] = (*field_.p)[r][v];
        return x;
    }
    void resize(std::size_t points, std::size_t rowsT, std::size_t elems) {
        out_.p.assign(sdim_, PostData::DoubleVec(points));
        out_.d.assign(1 + field_.extra.size(), PostData::DoubleVec(points));
        out_.t.assign(rowsT, PostData::IntVec(elems));
        out_.grouping.assign(points, 0);
    }

private:
    const IsoField& field_;
    Output& out_;
    std::size_t sdim_;
};

// The levels crossed by an element whose finite values span [lo, hi]: those L with
// lo < L <= hi, as the range [first, end) of level numbers.
std::pair<std::size_t, std::size_t> crossed(const std::vector<double>& levels, double lo, double hi) {
    const std::size_t first =
        static_cast<std::size_t>(std::upper_bound(levels.begin(), levels.end(), lo) - levels.begin());
    std::size_t end = first;
    while (end < levels.size() && levels[end] <= hi)
        ++end;
    return {first, end};
}

// The node values of element e when all are finite.
template <std::size_t N>
bool values(const IsoField& field, std::size_t e, std::array<int, N>& v, std::array<double, N>& f) {
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = (*field.t)[i][e];
        f[i] = field.f[v[i]];
        if (!std::isfinite(f[i]))
            return false;
    }
    return true;
}

template <std::size_t N> std::pair<double, double> span(const std::array<double, N>& f) {
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    return {*lo, *hi};
}

// Whether the element touches level only at fewer vertices than a face has, all of them on
// the level and the others below: its cut would be a point or an edge of no area.
template <std::size_t N> bool touches(const std::array<double, N>& f, double level) {
    std::size_t above = 0;
    for (double x : f) {
        if (x > level)
            return false;
        above += x == level;
    }
    return above < N - 1;
}

// Output points are numbered by int.
void checkSize(std::size_t points) {
    if (points > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        QN_THROW("Unsupported_plot_operation", "Points", points, "more output points than an int numbers");
}

// Element e of N nodes: its nodes, their values and the levels it crosses, [k0, k1).
template <std::size_t N> struct Cell {
    std::array<int, N> v;
    std::array<double, N> f;
    std::size_t k0 = 0;
    std::size_t k1 = 0;
};

// Calls fn(cell) for each element whose values are all finite, in element order, looking at
// the cancel flag as it goes.
template <std::size_t N, class Fn>
void forEachCell(const IsoField& field, const qnutil::CancelFlag* cancel, Fn&& fn) {
    Cell<N> c;
    for (std::size_t e = 0; e < field.elems; ++e) {
        if (e % c_pollEvery == 0)
            pollCancel(cancel, __LINE__);
        if (!values(field, e, c.v, c.f))
            continue;
        const auto [lo, hi] = span(c.f);
        std::tie(c.k0, c.k1) = crossed(field.levels, lo, hi);
        fn(static_cast<const Cell<N>&>(c));
    }
}

// The way up a cell: from its first node of least value to its first node of greatest value.
template <std::size_t N> Vec3 rising(const Writer& w, const Cell<N>& c) {
    std::size_t vmin = 0, vmax = 0;
    for (std::size_t i = 1; i < N; ++i) {
        if (c.f[i] < c.f[vmin])
            vmin = i;
        if (c.f[i] > c.f[vmax])
            vmax = i;
    }
    return sub(w.node(c.v[vmax]), w.node(c.v[vmin]));
}

// Level counts per element range, then the points, segments or triangles in level order.
void isoElements(const IsoField& field, Output& out, const qnutil::CancelFlag* cancel) {
    const bool tets = field.nodes == 4;
    const std::size_t nLevels = field.levels.size();
    // Pass 1: the pieces (segments, triangles) and points per level.
    std::vector<std::size_t> pieces(nLevels + 1, 0);
    std::vector<std::size_t> pointsPerLevel(nLevels + 1, 0);
    if (tets)
        forEachCell<4>(field, cancel, [&](const Cell<4>& c) {
            for (std::size_t k = c.k0; k < c.k1; ++k) {
                if (touches(c.f, field.levels[k]))
                    continue;
                int above = 0;
                for (double x : c.f)
                    above += x >= field.levels[k];
                pieces[k] += above == 2 ? 2 : 1;
                pointsPerLevel[k] += above == 2 ? 4 : 3;
            }
        });
    else
        forEachCell<3>(field, cancel, [&](const Cell<3>& c) {
            for (std::size_t k = c.k0; k < c.k1; ++k) {
                if (touches(c.f, field.levels[k]))
                    continue;
                ++pieces[k];
                pointsPerLevel[k] += 2;
            }
        });
    // Offsets.
    std::size_t totalPieces = 0;
    std::size_t totalPoints = 0;
    std::vector<std::size_t> pieceAt(nLevels), pointAt(nLevels);
    for (std::size_t k = 0; k < nLevels; ++k) {
        pieceAt[k] = totalPieces;
        pointAt[k] = totalPoints;
        totalPieces += pieces[k];
        totalPoints += pointsPerLevel[k];
    }
    checkSize(totalPoints);
    Writer w(field, out);
    w.resize(totalPoints, tets ? 3 : 2, totalPieces);
    for (std::size_t k = 0; k < nLevels; ++k) {
        std::fill_n(out.d[0].begin() + static_cast<std::ptrdiff_t>(pointAt[k]), pointsPerLevel[k],
                    field.levels[k]);
        std::fill_n(out.grouping.begin() + static_cast<std::ptrdiff_t>(pointAt[k]), pointsPerLevel[k],
                    static_cast<int>(k));
    }
    // Pass 2.
    if (tets)
        forEachCell<4>(field, cancel, [&](const Cell<4>& cell) {
            if (cell.k0 == cell.k1)
                return;
            const auto& [v, f, k0, k1] = cell;
            const Vec3 up = rising(w, cell);
            for (std::size_t k = k0; k < k1; ++k) {
                const double level = field.levels[k];
                if (touches(f, level))
                    continue;
                std::array<std::size_t, 4> a, b; // above, below
                std::size_t na = 0, nb = 0;
                for (std::size_t i = 0; i < 4; ++i)
                    (f[i] >= level ? a[na++] : b[nb++]) = i;
                std::array<EdgeCut, 4> c;
                std::size_t nc = 0;
                if (na == 1 || nb == 1) {
                    const std::size_t odd = na == 1 ? a[0] : b[0];
                    for (std::size_t i = 0; i < 4; ++i)
                        if (i != odd)
                            c[nc++] = cut(v[odd], v[i], field.f, level);
                } else {
                    c = {cut(v[a[0]], v[b[0]], field.f, level), cut(v[a[0]], v[b[1]], field.f, level),
                         cut(v[a[1]], v[b[1]], field.f, level), cut(v[a[1]], v[b[0]], field.f, level)};
                    nc = 4;
                }
                const std::size_t base = pointAt[k];
                for (std::size_t i = 0; i < nc; ++i)
                    w.put(base + i, c[i]);
                pointAt[k] += nc;
                const Vec3 q0 = w.point(base);
                for (std::size_t tri = 0; tri + 2 < nc; ++tri) {
                    std::size_t i1 = base + tri + 1, i2 = base + tri + 2;
                    // Normal towards the higher values.
                    if (dot(cross(sub(w.point(i1), q0), sub(w.point(i2), q0)), up) < 0)
                        std::swap(i1, i2);
                    const std::size_t at = pieceAt[k]++;
                    out.t[0][at] = static_cast<int>(base);
                    out.t[1][at] = static_cast<int>(i1);
                    out.t[2][at] = static_cast<int>(i2);
                }
            }
        });
    else
        forEachCell<3>(field, cancel, [&](const Cell<3>& cell) {
            if (cell.k0 == cell.k1)
                return;
            const auto& [v, f, k0, k1] = cell;
            const Vec3 n0 = w.node(v[0]);
            const Vec3 normal = cross(sub(w.node(v[1]), n0), sub(w.node(v[2]), n0));
            const Vec3 up = rising(w, cell);
            for (std::size_t k = k0; k < k1; ++k) {
                const double level = field.levels[k];
                if (touches(f, level))
                    continue;
                const bool a0 = f[0] >= level, a1 = f[1] >= level, a2 = f[2] >= level;
                const std::size_t odd = a0 == a1 ? 2 : (a0 == a2 ? 1 : 0);
                const std::size_t o1 = (odd + 1) % 3, o2 = (odd + 2) % 3;
                const std::size_t base = pointAt[k];
                w.put(base, cut(v[odd], v[o1], field.f, level));
                w.put(base + 1, cut(v[odd], v[o2], field.f, level));
                pointAt[k] += 2;
                // The higher values on the left of the segment, seen along the normal.
                std::size_t i0 = base, i1 = base + 1;
                if (dot(cross(sub(w.point(i1), w.point(i0)), up), normal) < 0)
                    std::swap(i0, i1);
                const std::size_t at = pieceAt[k]++;
                out.t[0][at] = static_cast<int>(i0);
                out.t[1][at] = static_cast<int>(i1);
            }
        });
}

// Each triangle clipped to every band it meets: the bounds min, the levels, max.
void isoBands(const IsoField& field, Output& out, const qnutil::CancelFlag* cancel) {
    std::vector<double> bounds;
    bounds.reserve(field.levels.size() + 2);
    bounds.push_back(field.min);
    bounds.insert(bounds.end(), field.levels.begin(), field.levels.end());
    bounds.push_back(field.max);
    const std::size_t nBands = field.levels.size() + 1;
    const std::size_t sdim = field.p->size();
    const std::size_t nExtra = field.extra.size();
    // Per band: its points (sdim coordinates, then the extra values) and its triangles.
    struct Band {
        std::vector<double> coords;
        std::vector<double> extra;
        std::vector<int> tri;
        std::size_t points = 0;
    };
    std::vector<Band> bands(nBands);
    for (std::size_t e = 0; e < field.elems; ++e) {
        if (e % c_pollEvery == 0)
            pollCancel(cancel, __LINE__);
        std::array<int, 3> v;
        std::array<double, 3> f;
        if (!values(field, e, v, f))
            continue;
        const auto [lo, hi] = span(f);
        std::size_t b0, b1;
        if (lo < hi) {
            // Bands [B_b, B_b+1] with B_b < hi and B_b+1 > lo.
            b0 = static_cast<std::size_t>(std::upper_bound(bounds.begin() + 1, bounds.end(), lo) -
                                          bounds.begin()) -
                 1;
            b1 = static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end() - 1, hi) -
                                          bounds.begin());
            b1 = std::min(b1, nBands);
        } else {
            // A flat triangle lies in the band at or below its value (the last one at max).
            b0 = static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end() - 1, lo) -
                                          bounds.begin());
            b0 = b0 == 0 ? 0 : std::min(b0 - 1, nBands - 1);
            b1 = b0 + 1;
        }
        for (std::size_t b = b0; b < b1; ++b) {
            const double bl = bounds[b], bh = bounds[b + 1];
            // The polygon: each vertex inside the band, then the band's bounds crossed on the
            // way to the next vertex, in order.
            std::array<EdgeCut, 6> poly;
            std::size_t np = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                const std::size_t j = (i + 1) % 3;
                if (f[i] >= bl && f[i] <= bh)
                    poly[np++] = {v[i], v[i], 0.0};
                const double from = f[i], to = f[j];
                const double first = from < to ? bl : bh, second = from < to ? bh : bl;
                for (double level : {first, second}) {
                    if ((from < level && level < to) || (to < level && level < from))
                        poly[np++] = cut(v[i], v[j], field.f, level);
                }
            }
            if (np < 3)
                continue;
            Band& band = bands[b];
            const int base = static_cast<int>(band.points);
            for (std::size_t i = 0; i < np; ++i) {
                const EdgeCut& c = poly[i];
                for (std::size_t r = 0; r < sdim; ++r)
                    band.coords.push_back(interpolate((*field.p)[r].data(), c));
                for (std::size_t x = 0; x < nExtra; ++x)
                    band.extra.push_back(interpolate(field.extra[x], c));
            }
            band.points += np;
            for (std::size_t i = 1; i + 1 < np; ++i) {
                band.tri.push_back(base);
                band.tri.push_back(base + static_cast<int>(i));
                band.tri.push_back(base + static_cast<int>(i) + 1);
            }
        }
    }
    std::size_t totalPoints = 0, totalTri = 0;
    for (const Band& band : bands) {
        totalPoints += band.points;
        totalTri += band.tri.size() / 3;
    }
    checkSize(totalPoints);
    out.p.assign(sdim, PostData::DoubleVec(totalPoints));
    out.d.assign(1 + nExtra, PostData::DoubleVec(totalPoints));
    out.t.assign(3, PostData::IntVec(totalTri));
    out.grouping.assign(totalPoints, 0);
    std::size_t at = 0, atTri = 0;
    for (std::size_t b = 0; b < nBands; ++b) {
        const Band& band = bands[b];
        for (std::size_t k = 0; k < band.points; ++k) {
            for (std::size_t r = 0; r < sdim; ++r)
                out.p[r][at + k] = band.coords[k * sdim + r];
            for (std::size_t x = 0; x < nExtra; ++x)
                out.d[x + 1][at + k] = band.extra[k * nExtra + x];
            out.d[0][at + k] = static_cast<double>(b);
            out.grouping[at + k] = static_cast<int>(b);
        }
        for (std::size_t q = 0; q < band.tri.size() / 3; ++q)
            for (std::size_t r = 0; r < 3; ++r)
                out.t[r][atTri + q] = band.tri[3 * q + r] + static_cast<int>(at);
        at += band.points;
        atTri += band.tri.size() / 3;
    }
}

// out takes the result; its other members are emptied, the counts set to match.
void store(PostData& out, Output&& result, int groups) {
    const int sdim = static_cast<int>(result.p.size());
    const int points =
        result.p.empty() ? static_cast<int>(result.grouping.size()) : static_cast<int>(result.p[0].size());
    const int rowsT = static_cast<int>(result.t.size());
    const int elems = result.t.empty() ? 0 : static_cast<int>(result.t[0].size());
    const int rowsD = static_cast<int>(result.d.size());
    out.getP() = std::move(result.p);
    out.getD() = std::move(result.d);
    out.getT() = std::move(result.t);
    out.getGrouping() = std::move(result.grouping);
    out.getElind().clear();
    out.setCounts(sdim, points, points, rowsD, elems, rowsT, groups);
}

void checkOut(const std::shared_ptr<PostData>& out) {
    if (!out)
        QN_THROW("Invalid_function_argument", "Argument", "out", "no result data to write");
}

} // namespace

PostIsoMaker::PostIsoMaker(std::shared_ptr<PostData> data) : data_(std::move(data)) {
    rec().call("PostIsoMaker", false, false, data_);
    if (!data_)
        QN_THROW("Invalid_function_argument", "Argument", "data", "no result data");
}

void PostIsoMaker::clear() {
    rec().call("clear", false, false, this);
}

void PostIsoMaker::makeIso(std::shared_ptr<PostData> out, int n, const std::vector<int>& indices, bool flag,
                           qnbase::Prop& prop, qnutil::RunInfo& run) const {
    const qnutil::CancelFlag* cancel = run.adrCancel();
    rec().callCancellable("makeIso", cancel, false, run.hasjRunnable(), this, out, n, indices, flag, &prop,
                          &run);
    checkOut(out);
    const IsoField field = readField(*data_, n, indices, flag, false);
    Output result;
    isoElements(field, result, cancel);
    pollCancel(cancel, __LINE__);
    prop.setVectorDouble("isolevels", qnbase::VecDouble(field.levels.begin(), field.levels.end()));
    store(*out, std::move(result), n);
}

void PostIsoMaker::makeIsoFilled(std::shared_ptr<PostData> out, int n, const std::vector<int>& indices,
                                 bool flag, qnbase::Prop& prop, qnutil::RunInfo& run) const {
    const qnutil::CancelFlag* cancel = run.adrCancel();
    rec().callCancellable("makeIsoFilled", cancel, false, run.hasjRunnable(), this, out, n, indices, flag,
                          &prop, &run);
    checkOut(out);
    const IsoField field = readField(*data_, n, indices, flag, true);
    Output result;
    isoBands(field, result, cancel);
    pollCancel(cancel, __LINE__);
    prop.setVectorDouble("isolevels", qnbase::VecDouble(field.levels.begin(), field.levels.end()));
    store(*out, std::move(result), n + 1);
}
