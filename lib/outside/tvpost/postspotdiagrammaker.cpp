// PostSpotDiagramMaker: spots in local coordinates, their reference points and annotations.
#include "postspotdiagrammaker.h"

#include <cmath>
#include <limits>
#include <string>

#include "exception.h"
#include "opticsdatacheck.h"
#include "standinrecorder.h"

namespace {

::standin::StandInRecorder& rec() { return qnpost::standin::recorder(); }

// Stands for "no value" in the results: a spot without points gets it as reference point, mean,
// extremes and size, and arithmetic with it stays NaN.
constexpr double c_nan = std::numeric_limits<double>::quiet_NaN();

// The mean of v, NaN for none (and for a NaN entry).
double mean(const std::vector<double>& v) {
    if (v.empty()) return c_nan;
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

// Smallest and largest of v, NaN for none or when an entry is NaN.
std::pair<double, double> extremes(const std::vector<double>& v) {
    if (v.empty()) return {c_nan, c_nan};
    double lo = v[0], hi = v[0];
    for (double x : v) {
        // The test has to be explicit: std::min and std::max compare with <, which is false for
        // NaN, so a NaN after the first entry would otherwise be passed over silently.
        if (std::isnan(x)) return {c_nan, c_nan};
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

}  // namespace

PostSpotDiagramMaker::PostSpotDiagramMaker(std::shared_ptr<PostData> data, double a, double b, double c, double d,
                                           bool f1, bool f2)
    : data_(std::move(data)), a_(a), b_(b), c_(c), d_(d), f1_(f1), f2_(f2) {
    // The initialiser list has moved from the parameter, so the log and the check below read data_
    // instead.
    rec().call("PostSpotDiagramMaker", false, false, data_, a, b, c, d, f1, f2);
    if (!data_) QN_THROW("Invalid_post_data", "no result data");
    build(*data_, nullptr, 0, 1);
}

// Here the caller picks the coordinate rows m and n and which grouping values become spots, and in
// which order.
PostSpotDiagramMaker::PostSpotDiagramMaker(std::shared_ptr<PostData> data, std::vector<int> indices, int m, int n,
                                           double a, double b, double c, double d, bool f1, bool f2)
    : data_(std::move(data)), a_(a), b_(b), c_(c), d_(d), f1_(f1), f2_(f2) {
    rec().call("PostSpotDiagramMaker", false, false, data_, indices, m, n, a, b, c, d, f1, f2);
    if (!data_) QN_THROW("Invalid_post_data", "no result data");
    build(*data_, &indices, m, n);
}

// Shared by both constructors. Checks the arguments, then sorts the points into spots and fixes
// each spot's reference point, which the annotation methods later subtract. A null listed means
// that no selection was given.
void PostSpotDiagramMaker::build(const PostData& pd, const std::vector<int>* listed, int m, int n) {
    // The first constructor's rows 0 and 1 belong to the data; the second's are its arguments.
    const std::size_t points = qnpost::optics::checkPostData(QN_SRC, __LINE__, pd, listed == nullptr ? 2 : 0);
    const std::size_t prows = pd.getP().size();
    // The signs are tested before the casts, since a negative int would turn into a huge
    // std::size_t.
    if (m < 0 || n < 0 || static_cast<std::size_t>(m) >= prows || static_cast<std::size_t>(n) >= prows)
        QN_THROW("Invalid_function_argument", "P rows " + std::to_string(m) + " and " + std::to_string(n) +
                                                  " outside [0, " + std::to_string(prows) + ")");
    if (!std::isfinite(a_) || !std::isfinite(b_) || !std::isfinite(c_))
        QN_THROW("Invalid_function_argument", "the origin and angle must be finite");
    // Written as !(d_ > 0) so that NaN is rejected along with zero and negative scales.
    if (!(d_ > 0) || !std::isfinite(d_))
        QN_THROW("Invalid_function_argument", "the scale " + std::to_string(d_) + " is not positive and finite");
    rowX_ = m;
    rowY_ = n;

    const auto& grouping = pd.getGrouping();
    // Data with points has at least group 0, even when the grouping is empty; otherwise the count
    // is the largest grouping value plus one.
    int groups = points == 0 ? 0 : 1;
    for (int g : grouping) groups = std::max(groups, g + 1);
    // The spot of each grouping value (-1 for none), and the values in spot order.
    std::vector<int> order;
    // Without a selection each value from 0 to groups - 1 gets a spot, including values that no
    // point carries, so spot number and grouping value agree.
    if (listed == nullptr || listed->empty()) {
        for (int g = 0; g < groups; ++g) order.push_back(g);
    } else {
        // Duplicates are kept, and a value beyond the last group is accepted and yields a spot
        // without points.
        for (int g : *listed) {
            if (g < 0) QN_THROW("Invalid_function_argument", "spot " + std::to_string(g) + " is negative");
            order.push_back(g);
        }
    }
    // Inverts order. With 3 groups and the list {2, 0, 2}, value 0 leads to spot 1, value 2 to
    // spots 0 and 2, and value 1 to none, so its points are skipped below.
    std::vector<std::vector<int>> spotsOf(std::max<std::size_t>(groups, 1));
    for (std::size_t s = 0; s < order.size(); ++s)
        if (order[s] < groups) spotsOf[order[s]].push_back(static_cast<int>(s));

    spots_.assign(order.size(), Spot{});
    const auto& px = pd.getP()[m];
    const auto& py = pd.getP()[n];
    const double cs = std::cos(c_), sn = std::sin(c_);
    for (std::size_t i = 0; i < points; ++i) {
        const int g = grouping.empty() ? 0 : grouping[i];
        if (spotsOf[g].empty()) continue;
        const double x = px[i], y = py[i];
        // With f2_ unset a NaN point stays in its spot and makes the mean, extremes and sizes of
        // that spot NaN.
        if (f2_ && (std::isnan(x) || std::isnan(y))) continue;
        const double dx = x - a_, dy = y - b_;
        for (int s : spotsOf[g]) {
            Spot& spot = spots_[s];
            spot.gx.push_back(x);
            spot.gy.push_back(y);
            // Shift to the origin (a_, b_), rotate the axes by c_, then scale by d_. With the
            // origin at 0, an angle of 90 degrees and scale 2, the point (0, 3) becomes (6, 0) up
            // to rounding.
            spot.lx.push_back(d_ * (cs * dx + sn * dy));
            spot.ly.push_back(d_ * (cs * dy - sn * dx));
        }
    }
    for (Spot& spot : spots_) {
        if (spot.lx.empty()) {
            spot.rx = spot.ry = c_nan;
        } else if (f1_) {
            // The first point in data order that was kept, so f2_ can change which one it is.
            spot.rx = spot.lx[0];
            spot.ry = spot.ly[0];
        } else {
            spot.rx = mean(spot.lx);
            spot.ry = mean(spot.ly);
        }
    }
}

// The caller passes its own line, so the exception names the place of the call rather than this
// helper.
void PostSpotDiagramMaker::checkSpot(int line, const char* what, int s) const {
    if (s < 0 || s >= spotCount())
        throw qnbase::Exception(QN_SRC, line, "Invalid_function_argument",
                                std::string(what) + ": spot " + std::to_string(s) + " outside [0, " +
                                    std::to_string(spotCount()) + ")");
}

PostSpotDiagramMaker::Rows PostSpotDiagramMaker::getAnnotationAverage(std::vector<int> spots, int n) {
    rec().call("getAnnotationAverage", false, false, this, spots, n);
    if (n != 0 && n != 1) QN_THROW("Invalid_function_argument", "coordinates " + std::to_string(n) + " are not 0 or 1");
    // An empty list selects all spots. This comes after the log call, which therefore records the
    // list as it was passed.
    if (spots.empty())
        for (int s = 0; s < spotCount(); ++s) spots.push_back(s);
    for (int s : spots) checkSpot(__LINE__, "getAnnotationAverage", s);
    Rows out;
    for (int s : spots) {
        const Spot& spot = spots_[s];
        out.push_back({static_cast<double>(s), mean(n == 0 ? spot.lx : spot.gx), mean(n == 0 ? spot.ly : spot.gy)});
    }
    return out;
}

// Gives two rows, x and y, of offsets from each spot's own reference point. For n == -1 the spots
// follow one another in spot order with no separator between them.
PostSpotDiagramMaker::Rows PostSpotDiagramMaker::getAnnotationLocalCoords(int n) {
    rec().call("getAnnotationLocalCoords", false, false, this, n);
    if (n != -1) checkSpot(__LINE__, "getAnnotationLocalCoords", n);
    Rows out(2);
    const int first = n == -1 ? 0 : n, end = n == -1 ? spotCount() : n + 1;
    for (int s = first; s < end; ++s) {
        const Spot& spot = spots_[s];
        for (std::size_t i = 0; i < spot.lx.size(); ++i) {
            out[0].push_back(spot.lx[i] - spot.rx);
            out[1].push_back(spot.ly[i] - spot.ry);
        }
    }
    return out;
}

// One row per spot from a to b, both included. Local x values 1, 2 and 6 with their mean 3 as
// reference give -2 and 3 as the x limits.
PostSpotDiagramMaker::Rows PostSpotDiagramMaker::getAnnotationMinMax(int a, int b) {
    rec().call("getAnnotationMinMax", false, false, this, a, b);
    checkSpot(__LINE__, "getAnnotationMinMax", a);
    checkSpot(__LINE__, "getAnnotationMinMax", b);
    if (a > b) QN_THROW("Invalid_function_argument", "spots " + std::to_string(a) + " to " + std::to_string(b));
    Rows out;
    for (int s = a; s <= b; ++s) {
        const Spot& spot = spots_[s];
        auto [xlo, xhi] = extremes(spot.lx);
        auto [ylo, yhi] = extremes(spot.ly);
        out.push_back({xlo - spot.rx, xhi - spot.rx, ylo - spot.ry, yhi - spot.ry});
    }
    return out;
}

PostSpotDiagramMaker::Rows PostSpotDiagramMaker::spotSizes(int n, bool rms) const {
    if (n != -1) checkSpot(__LINE__, rms ? "getAnnotationSpotSizeRMS" : "getAnnotationSpotSizeMax", n);
    Rows out;
    const int first = n == -1 ? 0 : n, end = n == -1 ? spotCount() : n + 1;
    for (int s = first; s < end; ++s) {
        const Spot& spot = spots_[s];
        // Holds squared distances until the root is taken after the loop. Points at (0, 0) and (3,
        // 4) with the first as reference give a maximum of 5 and an RMS of sqrt(25 / 2), about
        // 3.54.
        double size = spot.lx.empty() ? c_nan : 0;
        for (std::size_t i = 0; i < spot.lx.size(); ++i) {
            const double dx = spot.lx[i] - spot.rx, dy = spot.ly[i] - spot.ry;
            const double r2 = dx * dx + dy * dy;
            if (rms)
                size += r2;
            else if (std::isnan(r2))
                size = c_nan;
            else if (r2 > size)
                size = r2;
        }
        // An empty spot keeps its NaN and avoids the division by zero.
        if (!spot.lx.empty()) size = rms ? std::sqrt(size / static_cast<double>(spot.lx.size())) : std::sqrt(size);
        out.push_back({static_cast<double>(s), size});
    }
    return out;
}

PostSpotDiagramMaker::Rows PostSpotDiagramMaker::getAnnotationSpotSizeMax(int n) {
    rec().call("getAnnotationSpotSizeMax", false, false, this, n);
    return spotSizes(n, false);
}

PostSpotDiagramMaker::Rows PostSpotDiagramMaker::getAnnotationSpotSizeRMS(int n) {
    rec().call("getAnnotationSpotSizeRMS", false, false, this, n);
    return spotSizes(n, true);
}

// Applies the same transform as build to the given data, in place. No point is dropped, whatever
// f2_ says, so point numbers keep their meaning; the stored spots are not touched.
void PostSpotDiagramMaker::updatePostDataCoords(std::shared_ptr<PostData> data) {
    rec().call("updatePostDataCoords", false, false, this, data);
    if (!data) QN_THROW("Invalid_post_data", "no result data");
    PostData& pd = *data;
    const std::size_t points =
        qnpost::optics::checkPostData(QN_SRC, __LINE__, pd, static_cast<std::size_t>(std::max(rowX_, rowY_)) + 1);
    const double cs = std::cos(c_), sn = std::sin(c_);
    // The results go into separate rows because px and py refer to the rows of pd, which must stay
    // readable until the loop ends.
    PostData::Rows local(2, PostData::DoubleVec(points));
    const auto& px = pd.getP()[rowX_];
    const auto& py = pd.getP()[rowY_];
    for (std::size_t i = 0; i < points; ++i) {
        const double dx = px[i] - a_, dy = py[i] - b_;
        local[0][i] = d_ * (cs * dx + sn * dy);
        local[1][i] = d_ * (cs * dy - sn * dx);
    }
    pd.getP() = std::move(local);
    // Only the two local rows remain, so the first count becomes 2 while the others are handed
    // back unchanged.
    pd.setCounts(2, pd.getNPoints(), pd.getNPointsD(), pd.getNData(), pd.getNElemsT(), pd.getNRowsT(),
                 pd.getNGroups());
}
