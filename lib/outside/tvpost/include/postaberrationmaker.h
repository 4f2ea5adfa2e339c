// PostAberrationMaker: Zernike fits of a wavefront given as result data, and series
// evaluation at other points.
#pragma once

#include <memory>
#include <vector>

#include "array.h"
#include "postdata.h"
#include "tvpost.h"

// Terms are Noll-ordered (j from 1) and Noll-normalised: Z_j(rho, theta) = N R_n^|m|(rho)
// (1, cos m theta or sin m theta) with N = sqrt(n + 1) for m = 0 and sqrt(2 (n + 1)) otherwise,
// even j carrying the cosine and odd j the sine; radial orders 0 to 20 (231 terms).
//
// The maker reads the pupil points from P rows 0 and 1 of the result data it is built on (a
// share of it, so that later changes are seen) and keeps the coefficients of its last fit.
// Every operation is logged in the stand-in's recorder. Result data that are inconsistent
// (P rows of unequal length, fewer than two P rows, T indices or grouping values outside the
// points, a grouping of another length, D rows shorter than the points) throw
// "Invalid_post_data" naming the array and index; numbers outside what they name throw
// "Invalid_function_argument". Both come before anything is written.
class TVPOST_API PostAberrationMaker {
public:
    static constexpr int maxOrder = 20;

    explicit PostAberrationMaker(std::shared_ptr<PostData> data);

    // The number of terms up to radial order n: (n + 1)(n + 2) / 2.
    static int termCount(int n);
    // Z_j at the pupil point (x, y) (unit radius, centre 0); j from 1 to termCount(maxOrder).
    static double term(int j, double x, double y);

    // Least-squares coefficients of the terms up to radial order a (0 to 20) to D row b over
    // the points inside the pupil of centre (x[0], x[1]) and radius y[0] > 0 (a point on the
    // rim counts as inside; points with a non-finite value are left out), kept in the maker.
    // Fewer such points than terms, or points on which the terms are not independent, throw
    // "Too_few_points_for_Zernike_fit"; the kept coefficients then stay as they were.
    void zernikeCoeffs(int a, int b, const Array<double, 1>& x, const Array<double, 1>& y);
    // data's D becomes one row: the kept coefficients (empty before the first fit); its data
    // counts follow (one quantity, one value per coefficient).
    void copyZernikeCoeffs(std::shared_ptr<PostData> data);
    // The kept series at data's points (P rows 0 and 1) into D row b (an existing row, its
    // first getP()[0].size() values): terms 1 to a (all when a < 1; a at most the number
    // kept) whose mask bit j - 1 is set (an empty mask: all; terms past its end: left out),
    // over the pupil of centre (v[0], v[1]) and radius v[2] > 0; NaN outside the pupil. mask is
    // read only.
    void zernikeInterp(std::shared_ptr<PostData> data, int a, int b, std::vector<bool>& mask,
                       const Array<double, 1>& v);

    // The kept coefficients, Noll order.
    const std::vector<double>& coefficients() const { return coeffs_; }

private:
    std::shared_ptr<PostData> data_;
    std::vector<double> coeffs_;
};
