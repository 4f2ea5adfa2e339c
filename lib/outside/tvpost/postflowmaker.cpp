// PostFlowMaker: flow lines by classic RK4 through a linear velocity field on triangles or
// tetrahedra, found by a uniform grid of element boxes.
#include "postflowmaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "exception.h"
#include "postdatacheck.h"
#include "postdata.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "standinrecorder.h"

namespace {

::standin::StandInRecorder& rec() {
    return qnpost::standin::recorder();
}

// Serves twice: as the step count when the property is absent, and as the first argument of the
// global check for it.
constexpr int c_defaultSteps = 1000;
constexpr int c_maxSteps = 1000000;
// Barycentric coordinates down to this count as inside an element.
constexpr double c_inside = 1e-12;

// A null flag means the work cannot be cancelled. The relaxed load is enough because just the
// flag's value matters and no other data is read on the strength of it. The caller passes its own
// line, so the exception names the polling place and not this helper.
void pollCancel(const qnutil::CancelFlag* cancel, int line) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0)
        throw qnbase::CancelException(QN_SRC, line, "");
}

using Vec = std::array<double, 3>;

} // namespace

// The copied field: points, velocities, elements with their inverse affine maps, and a grid
// whose cells list the elements whose boxes meet them (cellStart_ offsets into cellElems_).
struct PostFlowMaker::Field {
    // Filled once by makeField and then read through const methods. The search state, hint,
    // belongs to the caller, so lookups leave the field unchanged.
    std::size_t sdim = 0;
    std::size_t points = 0;
    std::size_t elems = 0;
    std::vector<double> x;  // sdim per point
    std::vector<double> v;  // sdim per point
    std::vector<int> nodes; // sdim + 1 per element
    // Per element: the origin node's coordinates and the inverse of the edge matrix (row i gives
    // barycentric coordinate i + 1); an empty map (NaN) for a degenerate element.
    std::vector<double> maps; // sdim + sdim * sdim per element
    // Lower corner, cell size and cell count per axis. In two dimensions the third axis keeps dims
    // 1, so the same index formula covers both cases.
    Vec lo{0, 0, 0};
    Vec cell{1, 1, 1};
    std::array<std::size_t, 3> dims{1, 1, 1};
    std::vector<std::size_t> cellStart;
    std::vector<int> cellElems;
    // Diagonal of the box around the finite points, and the largest finite speed at a point.
    // Together they give makeFlow its default step.
    double diagonal = 0;
    double maxSpeed = 0;

    std::size_t mapSize() const { return sdim + sdim * sdim; }

    // The cell coordinate of c along axis a, or -1 outside the grid.
    std::ptrdiff_t cellOf(std::size_t a, double c) const {
        // Written as a negated range test so that a NaN coordinate also gives -1. The slack admits
        // rounding at the borders, and the clamp puts the upper border into the last cell: with lo
        // 0, cell 0.5 and dims 4, c = 2.0 gives u = 4 and cell 3, while c = 2.1 gives -1.
        const double u = (c - lo[a]) / cell[a];
        if (!(u >= -1e-9 && u <= static_cast<double>(dims[a]) + 1e-9))
            return -1;
        return std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(u)), 0,
                                          static_cast<std::ptrdiff_t>(dims[a]) - 1);
    }

    // The velocity at p when it lies in an element; hint is the element tried first.
    bool velocity(const double* p, double* out, int& hint) const {
        // Successive lookups along a line mostly stay in one element, so the last hit is tried
        // before the grid. A hint of -1 means no element is known yet.
        if (hint >= 0 && interpolate(static_cast<std::size_t>(hint), p, out))
            return true;
        std::size_t index = 0;
        // The axes run from last to first, which gives (c2 * dims[1] + c1) * dims[0] + c0. This
        // must match the cell number computed in makeField, or lookups would read another cell's
        // list.
        for (std::size_t a = sdim; a-- > 0;) {
            const std::ptrdiff_t c = cellOf(a, p[a]);
            if (c < 0)
                return false;
            index = index * dims[a] + static_cast<std::size_t>(c);
        }
        // A cell lists elements by their boxes, so each candidate still needs the exact test. The
        // hint has already failed and is skipped. An empty cell has equal offsets and runs no
        // iteration.
        for (std::size_t k = cellStart[index]; k < cellStart[index + 1]; ++k) {
            const int e = cellElems[k];
            if (e != hint && interpolate(static_cast<std::size_t>(e), p, out)) {
                hint = e;
                return true;
            }
        }
        return false;
    }

    // Computes barycentric coordinates from the stored map and blends the node velocities with
    // them. For the triangle (0,0), (1,0), (0,1) and p = (0.25, 0.5), the weights are 0.25 for the
    // origin node, then 0.25 and 0.5. On false, out is untouched.
    bool interpolate(std::size_t e, const double* p, double* out) const {
        const double* m = &maps[e * mapSize()];
        std::array<double, 4> lambda{};
        double rest = 1;
        for (std::size_t i = 0; i < sdim; ++i) {
            double s = 0;
            for (std::size_t j = 0; j < sdim; ++j)
                s += m[sdim + i * sdim + j] * (p[j] - m[j]);
            // The negated comparison also rejects NaN, which is how a degenerate element with its
            // NaN map never matches any point.
            if (!(s >= -c_inside))
                return false;
            lambda[i + 1] = s;
            rest -= s;
        }
        // The origin node's weight is what the others leave of 1. Testing it closes off the side
        // opposite that node, which the tests in the loop do not cover.
        if (!(rest >= -c_inside))
            return false;
        lambda[0] = rest;
        const int* n = &nodes[e * (sdim + 1)];
        for (std::size_t j = 0; j < sdim; ++j) {
            double s = 0;
            for (std::size_t i = 0; i <= sdim; ++i)
                s += lambda[i] * v[static_cast<std::size_t>(n[i]) * sdim + j];
            out[j] = s;
        }
        return true;
    }
};

namespace {

// The inverse of the sdim x sdim matrix a (row-major) into inv; false when singular.
bool invert(std::size_t n, const double* a, double* inv) {
    // Callers pass 2 or 3; anything but 2 takes the 3 x 3 path. inv is written only on success,
    // and must not overlap a, which is read while inv is being filled.
    if (n == 2) {
        const double det = a[0] * a[3] - a[1] * a[2];
        // The form !(abs > 0) catches a NaN determinant as well as zero, so elements with
        // non-finite nodes end up as degenerate too.
        if (!(std::abs(det) > 0) || !std::isfinite(det))
            return false;
        inv[0] = a[3] / det;
        inv[1] = -a[1] / det;
        inv[2] = -a[2] / det;
        inv[3] = a[0] / det;
        return true;
    }
    // Cofactors of the first row, used both for the determinant and as the first column of the
    // inverse, which is the transposed cofactor matrix divided by det.
    const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8],
                 c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    if (!(std::abs(det) > 0) || !std::isfinite(det))
        return false;
    inv[0] = c00 / det;
    inv[1] = (a[2] * a[7] - a[1] * a[8]) / det;
    inv[2] = (a[1] * a[5] - a[2] * a[4]) / det;
    inv[3] = c01 / det;
    inv[4] = (a[0] * a[8] - a[2] * a[6]) / det;
    inv[5] = (a[2] * a[3] - a[0] * a[5]) / det;
    inv[6] = c02 / det;
    inv[7] = (a[1] * a[6] - a[0] * a[7]) / det;
    inv[8] = (a[0] * a[4] - a[1] * a[3]) / det;
    return true;
}

// Progress of the element search in a log of run, when given.
class BuildProgress {
public:
    // Without a run there is neither a log nor a cancel flag, and at() then does nothing.
    explicit BuildProgress(qnutil::RunInfo* run) : cancel_(run ? run->adrCancel() : nullptr) {
        if (run)
            log_.emplace(*run, "Flow element search", false, true, false);
    }
    void at(std::size_t done, std::size_t total) {
        // The total is tested to avoid dividing by zero, but cancellation is polled in either
        // case.
        if (log_ && total > 0)
            log_->setProgress(static_cast<double>(done) / static_cast<double>(total));
        pollCancel(cancel_, __LINE__);
    }

private:
    const qnutil::CancelFlag* cancel_;
    std::optional<qnutil::RunLog> log_;
};

} // namespace

// Both constructors call this, so the checks are registered before any makeFlow asks prop to check
// the two options. The once flag keeps further makers from registering them again.
void PostFlowMaker::registerOptionChecks() {
    static std::once_flag once;
    std::call_once(once, [] {
        qnbase::Prop::setCheckGlobal(
            "flowstep", new qnbase::ChkDoubleOpenInterval(0.0, std::numeric_limits<double>::infinity()));
        qnbase::Prop::setCheckGlobal("flowsteps", new qnbase::ChkIntInterval(c_defaultSteps, 1, c_maxSteps));
    });
}

// Makes a maker without seeds of its own, so makeFlow takes the start points from its output
// argument. The call is recorded before the null test, hence a rejected call is recorded too.
PostFlowMaker::PostFlowMaker(std::shared_ptr<PostData> data) {
    registerOptionChecks();
    rec().call("PostFlowMaker", false, false, data);
    if (!data)
        QN_THROW("Invalid_function_argument", "Argument", "data", "no result data");
    field_ = makeField(*data, nullptr);
}

// Seeds are checked before the field is built, so bad seed data fails before the costly search
// grid is made. The run supplies both cancellation and the progress log for that build.
PostFlowMaker::PostFlowMaker(std::shared_ptr<PostData> data, std::shared_ptr<PostData> seeds,
                             qnutil::RunInfo& run) {
    registerOptionChecks();
    rec().callCancellable("PostFlowMaker", run.adrCancel(), false, run.hasjRunnable(), data, seeds, &run);
    if (!data)
        QN_THROW("Invalid_function_argument", "Argument", "data", "no result data");
    if (!seeds)
        QN_THROW("Invalid_function_argument", "Argument", "seeds", "no result data");
    const std::size_t nSeeds = qnpost::detail::checkPostData(*seeds, QN_SRC, __LINE__).points;
    const std::size_t sdim = data->getP().size();
    field_ = makeField(*data, &run);
    // Seeds may have more coordinates than the field, and the surplus rows are ignored: three rows
    // in a plane field use the first two. With no seeds the row count does not matter.
    if (nSeeds > 0 && seeds->getP().size() < sdim)
        qnpost::detail::invalidPostData(QN_SRC, __LINE__, "P", seeds->getP().size(),
                                        "seeds of " + std::to_string(seeds->getP().size()) +
                                            " coordinates in " + std::to_string(sdim) + " dimensions");
    hasSeeds_ = true;
    // Copied from one row per coordinate to sdim values per seed, the layout makeFlow reads. The
    // maker therefore does not depend on the seeds object afterwards.
    seeds_.resize(nSeeds * field_->sdim);
    for (std::size_t j = 0; j < nSeeds; ++j)
        for (std::size_t a = 0; a < field_->sdim; ++a)
            seeds_[j * field_->sdim + a] = seeds->getP()[a][j];
}

// Defaulted here, below the definition of Field, because destroying a unique_ptr<Field> needs the
// complete type.
PostFlowMaker::~PostFlowMaker() = default;

// Validates the shape of the data, copies points and velocities, inverts each element's edge
// matrix, and then builds the cell lists. The result shares no storage with data.
std::unique_ptr<PostFlowMaker::Field> PostFlowMaker::makeField(const PostData& data, qnutil::RunInfo* run) {
    const std::size_t points = qnpost::detail::checkPostData(data, QN_SRC, __LINE__).points;
    const PostData::Rows& p = data.getP();
    const PostData::IntRows& t = data.getT();
    const PostData::Rows& d = data.getD();
    const std::size_t sdim = p.size();
    if (sdim != 2 && sdim != 3)
        QN_THROW("Unsupported_plot_operation", "Rows", static_cast<int>(sdim),
                 "flow lines in " + std::to_string(sdim) + " dimensions");
    // Just simplices fit the barycentric maps: three nodes per element in a plane, four in space.
    if (t.size() != sdim + 1)
        QN_THROW("Unsupported_plot_operation", "Rows", static_cast<int>(t.size()),
                 "flow lines through elements of " + std::to_string(t.size()) + " nodes in " +
                     std::to_string(sdim) + " dimensions");
    // The first sdim data rows are the velocity components; further rows are ignored.
    if (d.size() < sdim)
        qnpost::detail::invalidPostData(QN_SRC, __LINE__, "D", d.size(),
                                        std::to_string(d.size()) + " data rows for a velocity of " +
                                            std::to_string(sdim) + " components");
    if (points > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        QN_THROW("Unsupported_plot_operation", "Points", points, "more points than an int numbers");

    auto f = std::make_unique<Field>();
    f->sdim = sdim;
    f->points = points;
    f->elems = t[0].size();
    f->x.resize(points * sdim);
    f->v.resize(points * sdim);
    Vec lo{0, 0, 0}, hi{0, 0, 0};
    bool anyPoint = false;
    for (std::size_t j = 0; j < points; ++j) {
        double speed2 = 0;
        bool finite = true;
        for (std::size_t a = 0; a < sdim; ++a) {
            f->x[j * sdim + a] = p[a][j];
            f->v[j * sdim + a] = d[a][j];
            speed2 += d[a][j] * d[a][j];
            finite = finite && std::isfinite(p[a][j]);
        }
        // A point with a non-finite velocity is still stored but is left out of the maximum, since
        // otherwise it would spoil the default step.
        if (std::isfinite(speed2))
            f->maxSpeed = std::max(f->maxSpeed, std::sqrt(speed2));
        // Non-finite points must not enter the box, or lo and the cell sizes would become unusable
        // for every lookup. Their values are already copied at this point.
        if (!finite)
            continue;
        for (std::size_t a = 0; a < sdim; ++a) {
            lo[a] = anyPoint ? std::min(lo[a], p[a][j]) : p[a][j];
            hi[a] = anyPoint ? std::max(hi[a], p[a][j]) : p[a][j];
        }
        anyPoint = true;
    }
    double diag2 = 0;
    for (std::size_t a = 0; a < sdim; ++a)
        diag2 += (hi[a] - lo[a]) * (hi[a] - lo[a]);
    f->diagonal = std::sqrt(diag2);

    // The elements and their maps.
    const std::size_t ms = f->mapSize();
    f->nodes.resize(f->elems * (sdim + 1));
    // NaN is the mark for a degenerate element. The range lambda tests the first entry of the map,
    // and interpolate rejects it by its comparisons.
    f->maps.assign(f->elems * ms, std::numeric_limits<double>::quiet_NaN());
    BuildProgress progress(run);
    // Progress and cancellation are handled once in 16384 elements to keep them cheap. The total
    // is three times the element count, as there are three sweeps: maps, counting, filling.
    const std::size_t every = 1 << 14;
    for (std::size_t e = 0; e < f->elems; ++e) {
        if (e % every == 0)
            progress.at(e, 3 * f->elems);
        for (std::size_t i = 0; i <= sdim; ++i)
            f->nodes[e * (sdim + 1) + i] = t[i][e];
        const double* x0 = &f->x[static_cast<std::size_t>(t[0][e]) * sdim];
        std::array<double, 9> edges{};
        // Edge i fills column i, so the matrix times the weights of nodes 1 to sdim gives p - x0.
        // Row i of the inverse then yields the weight of node i + 1, as interpolate expects.
        for (std::size_t a = 0; a < sdim; ++a)
            for (std::size_t i = 0; i < sdim; ++i)
                edges[a * sdim + i] = f->x[static_cast<std::size_t>(t[i + 1][e]) * sdim + a] - x0[a];
        double* m = &f->maps[e * ms];
        if (invert(sdim, edges.data(), m + sdim))
            std::copy(x0, x0 + sdim, m);
        else
            std::fill(m, m + ms, std::numeric_limits<double>::quiet_NaN());
    }

    // The grid: about one cell per element.
    f->lo = lo;
    // Axes without extent are left out of the volume; one flat axis would otherwise make it zero
    // and leave no usable cell side.
    double volume = 1;
    std::size_t spread = 0;
    for (std::size_t a = 0; a < sdim; ++a)
        if (hi[a] > lo[a]) {
            volume *= hi[a] - lo[a];
            ++spread;
        }
    const double target = static_cast<double>(std::max<std::size_t>(f->elems, 1));
    // Side of a cube holding one element on average. A box of 4 by 2 with 8 elements has volume 8
    // and side 1, hence 4 by 2 cells.
    const double side = spread > 0 ? std::pow(volume / target, 1.0 / static_cast<double>(spread)) : 1.0;
    std::size_t cells = 1;
    for (std::size_t a = 0; a < sdim; ++a) {
        const double extent = hi[a] - lo[a];
        std::size_t n = 1;
        // The clamp bounds the cells along one axis for very thin boxes. A box of 100 by 0.01 with
        // 100 elements has side 0.1 and would ask for 1000 cells along the first axis; it gets
        // 101.
        if (extent > 0 && side > 0)
            n = static_cast<std::size_t>(std::clamp(std::ceil(extent / side), 1.0, 1.0 + target));
        f->dims[a] = n;
        // The size is recomputed from the rounded count so the cells span the box exactly. A flat
        // axis gets size 1 so that cellOf does not divide by zero.
        f->cell[a] = extent > 0 ? extent / static_cast<double>(n) : 1.0;
        cells *= n;
    }
    // Each element's range of cells along each axis.
    auto range = [&](std::size_t e, std::array<std::ptrdiff_t, 3>& c0, std::array<std::ptrdiff_t, 3>& c1) {
        // False leaves the element out of the grid. Both passes rely on getting the same answer
        // for the same element, or the counted room and the filled entries would differ.
        if (std::isnan(f->maps[e * ms]))
            return false;
        for (std::size_t a = 0; a < sdim; ++a) {
            double emin = std::numeric_limits<double>::infinity(), emax = -emin;
            for (std::size_t i = 0; i <= sdim; ++i) {
                const double c = f->x[static_cast<std::size_t>(f->nodes[e * (sdim + 1) + i]) * sdim + a];
                emin = std::min(emin, c);
                emax = std::max(emax, c);
            }
            c0[a] = f->cellOf(a, emin);
            c1[a] = f->cellOf(a, emax);
            if (c0[a] < 0 || c1[a] < 0)
                return false;
        }
        return true;
    };
    // Two passes build the lists in one array: the first counts, the second fills. Counts are kept
    // one slot late, so the running sum turns them into start offsets: counts 2, 0, 1 become 0, 2,
    // 2, 3, and cell 1 is empty.
    f->cellStart.assign(cells + 1, 0);
    std::array<std::ptrdiff_t, 3> c0{0, 0, 0}, c1{0, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::size_t> fill;
        if (pass == 1) {
            for (std::size_t c = 0; c < cells; ++c)
                f->cellStart[c + 1] += f->cellStart[c];
            f->cellElems.resize(f->cellStart[cells]);
            // A separate write position per cell, because cellStart must keep the starts for the
            // lookups. Elements go in by ascending number, so a point on a shared side goes to the
            // lowest-numbered match unless the hint takes it first.
            fill.assign(f->cellStart.begin(), f->cellStart.end() - 1);
        }
        for (std::size_t e = 0; e < f->elems; ++e) {
            if (e % every == 0)
                progress.at((pass + 1) * f->elems + e, 3 * f->elems);
            if (!range(e, c0, c1))
                continue;
            for (std::ptrdiff_t k = c0[2]; k <= c1[2]; ++k)
                for (std::ptrdiff_t j = c0[1]; j <= c1[1]; ++j)
                    for (std::ptrdiff_t i = c0[0]; i <= c1[0]; ++i) {
                        const std::size_t cell =
                            (static_cast<std::size_t>(k) * f->dims[1] + static_cast<std::size_t>(j)) *
                                f->dims[0] +
                            static_cast<std::size_t>(i);
                        if (pass == 0)
                            ++f->cellStart[cell + 1];
                        else
                            f->cellElems[fill[cell]++] = static_cast<int>(e);
                    }
        }
    }
    // Completes the progress even when there are no elements, and polls for cancellation a last
    // time.
    progress.at(1, 1);
    return f;
}

// Traces one line per seed into local buffers and hands the result to prop and out at the end. A
// cancelled or rejected call therefore leaves the arrays of out as they were.
void PostFlowMaker::makeFlow(qnbase::Prop& prop, std::shared_ptr<PostData> out, qnutil::RunInfo& run) {
    const qnutil::CancelFlag* cancel = run.adrCancel();
    rec().callCancellable("makeFlow", cancel, false, run.hasjRunnable(), this, &prop, out, &run);
    if (!out)
        QN_THROW("Invalid_function_argument", "Argument", "out", "no result data to write");
    prop.check("flowstep", false);
    prop.check("flowsteps", false);
    const Field& f = *field_;
    const std::size_t sdim = f.sdim;
    double h = prop.got("flowstep") ? prop.getDouble("flowstep") : 0.0;
    // The default moves at most about a hundredth of the diagonal per step: diagonal 5 and top
    // speed 2 give h = 0.025, a step of 0.05 at most. If no point has a positive finite speed, h
    // stays 0 and each line is just its seed.
    if (!prop.got("flowstep") && f.maxSpeed > 0 && std::isfinite(f.maxSpeed))
        h = 1e-2 * f.diagonal / f.maxSpeed;
    const int steps = prop.got("flowsteps") ? prop.getInt("flowsteps") : c_defaultSteps;
    // A value stored as checked skips the validators: the same bounds once more.
    if (prop.got("flowstep") && !(h > 0 && h < std::numeric_limits<double>::infinity()))
        throw qnbase::Exception(QN_SRC, __LINE__, "Invalid_property_value",
                                qnbase::StringParams{{"Property_name", "flowstep"},
                                                     {"Property_value", std::to_string(h)},
                                                     {"Valid_value", "a real > 0"}});
    if (steps < 1 || steps > c_maxSteps)
        throw qnbase::Exception(QN_SRC, __LINE__, "Invalid_property_value",
                                qnbase::StringParams{{"Property_name", "flowsteps"},
                                                     {"Property_value", std::to_string(steps)},
                                                     {"Valid_value", "an int in [1, 1000000]"}});

    // The seeds: the maker's, or out's points.
    std::vector<double> fromOut;
    // Here out is input and output at once: its points are the seeds and are later replaced by the
    // line points. A second call with the same out would start a line from each point of the first
    // result.
    if (!hasSeeds_) {
        const PostData::Rows& p = out->getP();
        const std::size_t n = p.empty() ? 0 : p[0].size();
        for (std::size_t r = 1; r < p.size(); ++r)
            if (p[r].size() != n)
                qnpost::detail::invalidPostData(QN_SRC, __LINE__, "P", r,
                                                "row " + std::to_string(r) + " has " +
                                                    std::to_string(p[r].size()) + " columns, row 0 " +
                                                    std::to_string(n));
        // Having no points is allowed and gives an empty result, so the row count is tested just
        // when there are seeds.
        if (n > 0 && p.size() < sdim)
            qnpost::detail::invalidPostData(QN_SRC, __LINE__, "P", p.size(),
                                            "seeds of " + std::to_string(p.size()) + " coordinates in " +
                                                std::to_string(sdim) + " dimensions");
        fromOut.resize(n * sdim);
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t a = 0; a < sdim; ++a)
                fromOut[j * sdim + a] = p[a][j];
    }
    const std::vector<double>& seeds = hasSeeds_ ? seeds_ : fromOut;
    const std::size_t nSeeds = seeds.size() / sdim;

    // These three grow together, one entry per line point, and must stay in step: index j means
    // the same point in each.
    std::vector<double> xs;    // sdim per line point
    std::vector<double> speed; // per line point
    std::vector<int> lineOf;
    qnbase::VecInt counts(nSeeds, 0);
    auto norm = [sdim](const double* v) {
        double s = 0;
        for (std::size_t a = 0; a < sdim; ++a)
            s += v[a] * v[a];
        return std::sqrt(s);
    };
    for (std::size_t s = 0; s < nSeeds; ++s) {
        pollCancel(cancel, __LINE__);
        Vec x{0, 0, 0}, v{0, 0, 0};
        std::copy_n(&seeds[s * sdim], sdim, x.begin());
        // The hint starts afresh for each seed and is then shared by all lookups along its line.
        int hint = -1;
        const std::size_t start = speed.size();
        const bool inside = f.velocity(x.data(), v.data(), hint);
        // The seed is kept even when it lies in no element, with NaN as its speed. Each line thus
        // has at least one point, and line numbers match seed numbers.
        xs.insert(xs.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(sdim));
        speed.push_back(inside ? norm(v.data()) : std::numeric_limits<double>::quiet_NaN());
        lineOf.push_back(static_cast<int>(s));
        if (inside && h > 0) {
            Vec k2, k3, k4, y, next, vn;
            // v is the velocity at x and serves as the first slope, so a step needs four lookups
            // and not five. For constant velocity 1, h = 0.1 and x = 0.5, the stages are 0.55,
            // 0.55 and 0.6, and the step ends at 0.5 + 0.1 / 6 * 6 = 0.6.
            for (int step = 0; step < steps; ++step) {
                if ((step & 1023) == 1023)
                    pollCancel(cancel, __LINE__);
                for (std::size_t a = 0; a < sdim; ++a)
                    y[a] = x[a] + 0.5 * h * v[a];
                // Any stage that falls outside the field ends the line at the last accepted point;
                // no shortened step is tried.
                if (!f.velocity(y.data(), k2.data(), hint))
                    break;
                for (std::size_t a = 0; a < sdim; ++a)
                    y[a] = x[a] + 0.5 * h * k2[a];
                if (!f.velocity(y.data(), k3.data(), hint))
                    break;
                for (std::size_t a = 0; a < sdim; ++a)
                    y[a] = x[a] + h * k3[a];
                if (!f.velocity(y.data(), k4.data(), hint))
                    break;
                for (std::size_t a = 0; a < sdim; ++a)
                    next[a] = x[a] + h / 6.0 * (v[a] + 2.0 * k2[a] + 2.0 * k3[a] + k4[a]);
                // The end point must lie in an element as well. Its velocity becomes the first
                // slope of the next step.
                if (!f.velocity(next.data(), vn.data(), hint))
                    break;
                x = next;
                v = vn;
                xs.insert(xs.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(sdim));
                speed.push_back(norm(v.data()));
                lineOf.push_back(static_cast<int>(s));
            }
        }
        counts[s] = static_cast<int>(speed.size() - start);
        // Tested after each line, so that the point numbers and totals cast to int further down
        // fit.
        if (speed.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            QN_THROW("Unsupported_plot_operation", "Points", speed.size(),
                     "more line points than an int numbers");
    }
    // The last chance to cancel; from here on the result is assembled and handed over.
    pollCancel(cancel, __LINE__);

    const std::size_t n = speed.size();
    // A line of c points has c - 1 segments. Counts 3, 1, 2 give 6 points and the segments 0-1,
    // 1-2 and 4-5; the single point in the middle has none.
    std::size_t segments = 0;
    for (int c : counts)
        segments += c > 0 ? static_cast<std::size_t>(c) - 1 : 0;
    PostData::Rows p(sdim, PostData::DoubleVec(n));
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t a = 0; a < sdim; ++a)
            p[a][j] = xs[j * sdim + a];
    PostData::IntRows t(2, PostData::IntVec(segments));
    std::size_t at = 0;
    // Neighbours are joined just within one line, which keeps the end of a line from being tied to
    // the next seed. Writing j + 1 < n avoids unsigned wraparound when n is 0.
    for (std::size_t j = 0; j + 1 < n; ++j)
        if (lineOf[j] == lineOf[j + 1]) {
            t[0][at] = static_cast<int>(j);
            t[1][at] = static_cast<int>(j + 1);
            ++at;
        }
    // The property receives the number of points per line, in seed order, so a reader can split
    // the joined arrays again.
    prop.setVectorInt("flowlines", counts);
    out->getP() = std::move(p);
    out->getT() = std::move(t);
    // The old data rows give way to a single one, the speed at each line point, and the grouping
    // holds each point's line number. Element indices of the former content no longer apply and
    // are cleared.
    out->getD().assign(1, PostData::DoubleVec(speed.begin(), speed.end()));
    out->getGrouping().assign(lineOf.begin(), lineOf.end());
    out->getElind().clear();
    out->setCounts(static_cast<int>(sdim), static_cast<int>(n), static_cast<int>(n), 1,
                   static_cast<int>(segments), 2, static_cast<int>(nSeeds));
}
