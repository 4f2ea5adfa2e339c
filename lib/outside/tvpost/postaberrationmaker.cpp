// PostAberrationMaker: Noll-ordered Zernike terms, their least-squares fit by Householder QR,
// and series evaluation.
#include "postaberrationmaker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "exception.h"
#include "opticsdatacheck.h"
#include "standinrecorder.h"

namespace {

using Rec = ::standin::StandInRecorder;

// A packed mask, logged as a list of booleans.
struct MaskArg {
    // The caller's mask is held by reference, so a MaskArg is built inside the logging call and
    // must not outlive it.
    const std::vector<bool>& bits;
};

void recordArg(Rec::Args& a, const MaskArg& m) {
    a.raw("[");
    for (std::size_t i = 0; i < m.bits.size(); ++i) {
        if (i) a.raw(", ");
        // Indexing a vector<bool> can yield a proxy object; the cast hands add a plain bool.
        a.add(static_cast<bool>(m.bits[i]));
    }
    a.raw("]");
}

}  // namespace

// This overload stands at global scope, not in the unnamed namespace: lookup by argument type
// searches the namespace the type belongs to and ignores names visible only through a
// using-directive.
static void recordArg(Rec::Args& a, const Array<double, 1>& v) {
    a.raw("[");
    for (std::uint64_t i = 0; i < v.size(); ++i) {
        if (i) a.raw(", ");
        a.add(v(i));
    }
    a.raw("]");
}

namespace {

Rec& rec() { return qnpost::standin::recorder(); }

// One term: radial order n, azimuthal order m (signed: negative for the sine), its
// normalisation and the coefficients of R_n^|m| / rho^|m| as a polynomial in rho^2, highest
// power first.
struct Term {
    int n = 0;
    int m = 0;
    double norm = 1;
    std::vector<double> poly;
};

// Multiplies and divides in turn. After step i, r is the binomial of n - k + i over i, so each
// division is exact. For n = 5, k = 2, r goes 1, 4, 10; k = 0 gives 1.
std::int64_t binomial(int n, int k) {
    std::int64_t r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

std::vector<Term> makeTerms() {
    const int count = PostAberrationMaker::termCount(PostAberrationMaker::maxOrder);
    std::vector<Term> terms(count);
    for (int j = 1; j <= count; ++j) {
        // The loop finds the smallest n whose orders 0 to n hold at least j terms. For j = 8 the
        // totals 1, 3 and 6 are too small and 10 is enough, so n = 3.
        int n = 0;
        while ((n + 1) * (n + 2) / 2 < j) ++n;
        const int k = j - n * (n + 1) / 2 - 1;  // position within the order
        // |m| has the parity of n and, zero apart, comes in pairs: for n = 2, k = 0, 1, 2 gives 0,
        // 2, 2; for n = 3, k = 0 to 3 gives 1, 1, 3, 3. With j = 8, k is 1 and |m| is 1.
        const int am = (n % 2 == 0) ? 2 * ((k + 1) / 2) : 2 * (k / 2) + 1;
        Term& t = terms[j - 1];
        t.n = n;
        // The two terms of a pair have neighbouring j, so the parity of j gives one the cosine and
        // the other the sine.
        t.m = am == 0 ? 0 : (j % 2 == 0 ? am : -am);
        // These factors give each term a mean square of 1 over the unit disc.
        t.norm = std::sqrt(am == 0 ? n + 1.0 : 2.0 * (n + 1));
        const int top = (n - am) / 2;
        // For j = 8 (n = 3, |m| = 1) top is 1 and the coefficients are 3 and -2, that is 3 rho^2 -
        // 2, which evalTerm multiplies by rho^|m|.
        for (int s = 0; s <= top; ++s) {
            // (n - s)! / (s! ((n + |m|)/2 - s)! ((n - |m|)/2 - s)!)
            const double c = static_cast<double>(binomial(n - s, s) * binomial(n - 2 * s, (n + am) / 2 - s));
            t.poly.push_back(s % 2 == 0 ? c : -c);
        }
    }
    return terms;
}

// The table is built on the first call, which the language makes safe across threads, and is only
// read after that. Term j is at index j - 1.
const std::vector<Term>& terms() {
    static const std::vector<Term> t = makeTerms();
    return t;
}

// Works in Cartesian coordinates throughout: Horner's rule in rho^2 for the radial part and
// repeated complex multiplication for the angular part. No angle is taken, so the pupil centre
// needs no special case. The Horner loop relies on poly having its highest power first.
double evalTerm(const Term& t, double x, double y) {
    const double r2 = x * x + y * y;
    double radial = 0;
    for (double c : t.poly) radial = radial * r2 + c;
    // rho^|m| (cos |m| theta, sin |m| theta) as the real and imaginary parts of (x + iy)^|m|.
    double re = 1, im = 0;
    for (int i = 0, am = std::abs(t.m); i < am; ++i) {
        const double r = re * x - im * y;
        im = re * y + im * x;
        re = r;
    }
    return t.norm * radial * (t.m < 0 ? im : re);
}

// The line comes from the caller, so that the exception points at the operation that was given the
// bad pupil.
void checkPupil(int line, const char* what, double cx, double cy, double radius) {
    if (!std::isfinite(cx) || !std::isfinite(cy))
        throw qnbase::Exception(QN_SRC, line, "Invalid_function_argument",
                                std::string(what) + ": the pupil centre is not finite");
    // Written as a negated comparison so that a NaN radius fails as well.
    if (!(radius > 0) || !std::isfinite(radius))
        throw qnbase::Exception(QN_SRC, line, "Invalid_function_argument",
                                std::string(what) + ": the pupil radius " + std::to_string(radius) +
                                    " is not positive and finite");
}

// The least-squares solution of A c = f, A given by columns (rows points, cols terms), by
// Householder QR; false when a column is dependent on the ones before it.
bool leastSquares(std::vector<std::vector<double>>& cols, std::vector<double>& f, std::vector<double>& out) {
    // Works in place: cols ends up with the reflection vectors on and below the diagonal and the
    // triangular factor above it, and f is transformed too. There must be at least as many rows as
    // columns, which zernikeCoeffs checks before calling.
    const std::size_t rows = f.size();
    const std::size_t n = cols.size();
    double scale = 0;
    for (const auto& c : cols)
        for (double v : c) scale = std::max(scale, std::abs(v));
    // The tolerance follows the largest entry and the number of rows, so scaling the whole matrix
    // does not change which columns count as dependent.
    const double tol = 1e-12 * scale * std::sqrt(static_cast<double>(rows));
    std::vector<double> diag(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double>& a = cols[k];
        double norm = 0;
        for (std::size_t i = k; i < rows; ++i) norm += a[i] * a[i];
        norm = std::sqrt(norm);
        // The negated test also stops on a NaN norm, and on an all-zero matrix, where norm and
        // tolerance are both 0.
        if (!(norm > tol)) return false;
        // alpha takes the sign opposite to a[k], so the subtraction below adds magnitudes and
        // loses no digits.
        const double alpha = a[k] > 0 ? -norm : norm;
        // v = a[k..] - alpha e_k, kept in a[k..]; H = I - 2 v v^T / (v^T v).
        a[k] -= alpha;
        // a[k] has already been reduced by alpha, so a[k] + alpha restores the old value. For the
        // column (3, 4), norm is 5, alpha is -5, a[k] becomes 8 and vv is 25 + 30 + 25 = 80, which
        // equals 8^2 + 4^2.
        const double vv = norm * norm - 2 * alpha * (a[k] + alpha) + alpha * alpha;
        auto reflect = [&](std::vector<double>& b) {
            double dot = 0;
            for (std::size_t i = k; i < rows; ++i) dot += a[i] * b[i];
            const double s = 2 * dot / vv;
            for (std::size_t i = k; i < rows; ++i) b[i] -= s * a[i];
        };
        for (std::size_t c = k + 1; c < n; ++c) reflect(cols[c]);
        reflect(f);
        // The diagonal is kept apart because a[k] now holds part of the reflection vector.
        diag[k] = alpha;
    }
    out.assign(n, 0);
    // Back substitution runs from the last unknown to the first, since each row needs the ones
    // after it. The test decrements k, which keeps the unsigned counter from wrapping inside the
    // loop. diag[k] is nonzero because each norm passed the tolerance.
    for (std::size_t k = n; k-- > 0;) {
        double s = f[k];
        for (std::size_t c = k + 1; c < n; ++c) s -= cols[c][k] * out[c];
        out[k] = s / diag[k];
    }
    return true;
}

}  // namespace

PostAberrationMaker::PostAberrationMaker(std::shared_ptr<PostData> data) : data_(std::move(data)) {
    // Logged before the null check, so a refused construction also appears in the log.
    rec().call("PostAberrationMaker", false, false, data_);
    if (!data_) QN_THROW("Invalid_post_data", "no result data");
}

int PostAberrationMaker::termCount(int n) { return (n + 1) * (n + 2) / 2; }

// j counts from 1, and x and y are already in pupil units, with the rim at radius 1.
double PostAberrationMaker::term(int j, double x, double y) {
    if (j < 1 || j > termCount(maxOrder))
        QN_THROW("Invalid_function_argument", "Zernike term " + std::to_string(j) + " outside [1, " +
                                                  std::to_string(termCount(maxOrder)) + "]");
    return evalTerm(terms()[j - 1], x, y);
}

void PostAberrationMaker::zernikeCoeffs(int a, int b, const Array<double, 1>& x, const Array<double, 1>& y) {
    rec().call("zernikeCoeffs", false, false, this, a, b, x, y);
    const PostData& pd = *data_;
    const std::size_t points = qnpost::optics::checkPostData(QN_SRC, __LINE__, pd, 2);
    if (a < 0 || a > maxOrder)
        QN_THROW("Invalid_function_argument", "radial order " + std::to_string(a) + " outside [0, 20]");
    if (b < 0 || static_cast<std::size_t>(b) >= pd.getD().size())
        QN_THROW("Invalid_function_argument",
                 "D row " + std::to_string(b) + " outside [0, " + std::to_string(pd.getD().size()) + ")");
    if (x.size() < 2) QN_THROW("Invalid_function_argument", "the pupil centre needs two values");
    if (y.size() < 1) QN_THROW("Invalid_function_argument", "the pupil radius needs one value");
    checkPupil(__LINE__, "zernikeCoeffs", x(0), x(1), y(0));

    const auto& px = pd.getP()[0];
    const auto& py = pd.getP()[1];
    const auto& values = pd.getD()[b];
    const double inv = 1 / y(0);
    std::vector<double> ux, uy, f;
    for (std::size_t i = 0; i < points; ++i) {
        // Maps the pupil to the unit disc: with centre (1, 0) and radius 2, the point (2, 0)
        // becomes (0.5, 0).
        const double u = (px[i] - x(0)) * inv;
        const double v = (py[i] - x(1)) * inv;
        // Points on the rim are kept. The negated comparison also drops NaN coordinates, and a
        // non-finite value is left out because a single one would spoil the whole fit.
        if (!(u * u + v * v <= 1) || !std::isfinite(values[i])) continue;
        ux.push_back(u);
        uy.push_back(v);
        f.push_back(values[i]);
    }
    const int count = termCount(a);
    // A fit needs at least one point per term, so order 2 needs 6. This also gives leastSquares
    // its precondition on the number of rows.
    if (f.size() < static_cast<std::size_t>(count))
        QN_THROW("Too_few_points_for_Zernike_fit", std::to_string(f.size()) + " points inside the pupil for " +
                                                       std::to_string(count) + " terms");
    std::vector<std::vector<double>> cols(count, std::vector<double>(f.size()));
    for (int j = 0; j < count; ++j)
        for (std::size_t i = 0; i < f.size(); ++i) cols[j][i] = evalTerm(terms()[j], ux[i], uy[i]);
    std::vector<double> c;
    if (!leastSquares(cols, f, c))
        QN_THROW("Too_few_points_for_Zernike_fit", "the terms are dependent on the " + std::to_string(ux.size()) +
                                                       " points inside the pupil");
    // Stored only after a successful fit, so a call that throws leaves the earlier coefficients in
    // place.
    coeffs_ = std::move(c);
}

void PostAberrationMaker::copyZernikeCoeffs(std::shared_ptr<PostData> data) {
    rec().call("copyZernikeCoeffs", false, false, this, data);
    if (!data) QN_THROW("Invalid_post_data", "no result data");
    // The whole of D is replaced by one row with an entry per coefficient, not per point.
    // checkPostData therefore accepts the object afterwards only if it has no more points than
    // coefficients.
    PostData::Rows rows(1, PostData::DoubleVec(coeffs_.begin(), coeffs_.end()));
    data->getD() = std::move(rows);
    data->setCounts(data->getSDim(), data->getNPoints(), static_cast<int>(coeffs_.size()), 1, data->getNElemsT(),
                    data->getNRowsT(), data->getNGroups());
}

void PostAberrationMaker::zernikeInterp(std::shared_ptr<PostData> data, int a, int b, std::vector<bool>& mask,
                                        const Array<double, 1>& v) {
    rec().call("zernikeInterp", false, false, this, data, a, b, MaskArg{mask}, v);
    if (!data) QN_THROW("Invalid_post_data", "no result data");
    PostData& pd = *data;
    const std::size_t points = qnpost::optics::checkPostData(QN_SRC, __LINE__, pd, 2);
    const int kept = static_cast<int>(coeffs_.size());
    if (a > kept)
        QN_THROW("Invalid_function_argument",
                 "term " + std::to_string(a) + " past the " + std::to_string(kept) + " coefficients kept");
    if (b < 0 || static_cast<std::size_t>(b) >= pd.getD().size())
        QN_THROW("Invalid_function_argument",
                 "D row " + std::to_string(b) + " outside [0, " + std::to_string(pd.getD().size()) + ")");
    if (v.size() < 3) QN_THROW("Invalid_function_argument", "the pupil needs three values, has " + std::to_string(v.size()));
    checkPupil(__LINE__, "zernikeInterp", v(0), v(1), v(2));

    // a is the last term to use; a value below 1 takes every kept coefficient.
    const int last = a < 1 ? kept : a;
    std::vector<int> used;
    // An empty mask selects every term, while terms past the end of a shorter mask are off. With
    // six coefficients, a = 0 and the mask true, false, true, terms 1 and 3 are used.
    for (int j = 1; j <= last; ++j)
        if (mask.empty() || (static_cast<std::size_t>(j - 1) < mask.size() && mask[j - 1])) used.push_back(j);
    const auto& px = pd.getP()[0];
    const auto& py = pd.getP()[1];
    // The row is overwritten in place; the check above made it at least as long as the points.
    auto& out = pd.getD()[b];
    const double inv = 1 / v(2);
    for (std::size_t i = 0; i < points; ++i) {
        const double u = (px[i] - v(0)) * inv;
        const double w = (py[i] - v(1)) * inv;
        // Points outside the pupil, and those with a NaN coordinate, get NaN instead of an
        // extrapolated value.
        if (!(u * u + w * w <= 1)) {
            out[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        double s = 0;
        for (int j : used) s += coeffs_[j - 1] * evalTerm(terms()[j - 1], u, w);
        out[i] = s;
    }
}
