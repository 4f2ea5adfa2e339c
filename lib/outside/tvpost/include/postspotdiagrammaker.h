// PostSpotDiagramMaker: the spots of a spot diagram in local coordinates and their
// annotations (averages, extremes, spot sizes).
#pragma once

#include <memory>
#include <vector>

#include "postdata.h"
#include "tvpost.h"

// A spot is the set of points of one grouping value, its points in point order. The first
// constructor makes one spot per grouping value from 0 to the largest (one spot of every point
// when the grouping is empty; an absent value gives an empty spot) with x and y from P rows 0
// and 1; the second only the spots of the listed grouping values, in list order (every value
// when the list is empty), with x and y from P rows m and n. Annotation methods number the
// spots from 0 in this order.
//
// Local coordinates of a point p are d R(-c) (p - (a, b)): shifted by (a, b), rotated by -c
// radians and scaled by d > 0. A spot's reference point is its first point when f1 is set,
// else its centroid (both local). With f2 set, points with a NaN coordinate are left out;
// without it they stay and make their spot's answers NaN. An empty spot answers NaN.
//
// The spots are read when the maker is made. Every operation is logged in the stand-in's
// recorder. Inconsistent result data throw "Invalid_post_data" naming array and index: P rows
// of unequal length or fewer than the rows read (0 and 1 for the first constructor; the
// maker's two rows for updatePostDataCoords), T indices or grouping values outside the points,
// a grouping of another length, D rows shorter than the points. Spots, the rows m and n and
// modes outside what they name, a d that is not positive and finite, or a non-finite a, b or c
// throw "Invalid_function_argument".
class TVPOST_API PostSpotDiagramMaker {
public:
    using Rows = std::vector<std::vector<double>>;

    PostSpotDiagramMaker(std::shared_ptr<PostData> data, double a, double b, double c, double d, bool f1, bool f2);
    PostSpotDiagramMaker(std::shared_ptr<PostData> data, std::vector<int> indices, int m, int n, double a, double b,
                         double c, double d, bool f1, bool f2);

    int spotCount() const { return static_cast<int>(spots_.size()); }

    // One row [spot, mean x, mean y] per listed spot (every spot when spots is empty), local
    // coordinates for n = 0, global for n = 1.
    Rows getAnnotationAverage(std::vector<int> spots, int n);
    // Two rows: x and y of spot n's points relative to its reference point (local axes); for
    // n = -1 every spot's, in spot order.
    Rows getAnnotationLocalCoords(int n);
    // One row [min x, max x, min y, max y] per spot from a to b (a <= b), relative to the
    // spot's reference point.
    Rows getAnnotationMinMax(int a, int b);
    // One row [spot, size] for spot n, or one per spot for n = -1: the largest distance from
    // the reference point (local units).
    Rows getAnnotationSpotSizeMax(int n);
    // As getAnnotationSpotSizeMax, with the root-mean-square distance.
    Rows getAnnotationSpotSizeRMS(int n);
    // data's P becomes two rows: the local coordinates of its own points (taken from its P rows
    // 0 and 1, or m and n for the second constructor); its space dimension becomes 2.
    void updatePostDataCoords(std::shared_ptr<PostData> data);

private:
    struct Spot {
        std::vector<double> gx, gy;  // global coordinates
        std::vector<double> lx, ly;  // local coordinates
        double rx = 0, ry = 0;       // reference point, local
    };

    void build(const PostData& pd, const std::vector<int>* listed, int m, int n);
    void checkSpot(int line, const char* what, int s) const;
    Rows spotSizes(int n, bool rms) const;

    std::shared_ptr<PostData> data_;
    int rowX_ = 0, rowY_ = 1;
    double a_, b_, c_, d_;
    bool f1_, f2_;
    std::vector<Spot> spots_;
};
