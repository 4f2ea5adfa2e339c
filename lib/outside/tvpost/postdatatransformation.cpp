// PostDataTransformation of the stand-in post-processing library: recorded only; grid appends
// to its two changeable arguments, interpolate waits in its latch through the run's cancel flag.
#include "postdatatransformation.h"

#include "postrecord.h"

using qnpost::detail::dense;
using qnpost::detail::rec;
using qnpost::detail::record;

// Both PostData arguments go to the recorder as addresses, which tells it which objects were used.
// This body itself neither reads nor fills ws.
void PostDataTransformation::boundaryGrid(PostData& ws, const PostData& source, int a, int b, bool flag) {
    record("boundaryGrid", &ws, &source, a, b, flag);
}

// Unlike the single sources elsewhere, the list is passed on itself and not as an address, while
// the array goes through dense first.
void PostDataTransformation::extrude(PostData& ws, const PostData::List& list, const Array<double, 1>& v, int n,
                                     bool flag) {
    record("extrude", &ws, list, dense(v), n, flag);
}

// Recording comes first, so the call is logged with ia and rows as the caller passed them, before
// both grow by one entry. With ia = {4, 7} and n = 5, ia ends as {4, 7, 5} and rows gains the row
// {5.0}.
void PostDataTransformation::grid(PostData& ws, const Array<double, 1>& a, const Array<double, 1>& b, int n,
                                  Array<int, 1>& ia, PostData::Rows& rows) {
    record("grid", &ws, dense(a), dense(b), n, dense(ia), rows);
    // A larger array is built and filled beside the old one, because the old values and extent are
    // still read until the move. An empty ia gives an array holding just n.
    Array<int, 1> grown(ia.extent(0) + 1);
    for (std::uint64_t i = 0; i < ia.extent(0); ++i) grown(i) = ia(i);
    grown(ia.extent(0)) = n;
    ia = std::move(grown);
    rows.push_back(PostData::DoubleVec{static_cast<double>(n)});
}

void PostDataTransformation::histogram(PostData& ws, const PostData& source, int n, const PostData::DoubleVec& v,
                                       bool flag) {
    record("histogram", &ws, &source, n, v, flag);
}

void PostDataTransformation::histogram2D(PostData& ws, const PostData& source, int n, const PostData::Rows& rows,
                                         bool flag) {
    record("histogram2D", &ws, &source, n, rows, flag);
}

// This goes to the recorder directly, since the call needs the run's cancel flag and its
// hasjRunnable state. A quiet recorder skips the call altogether, so the cancel flag is then not
// consulted here.
void PostDataTransformation::interpolate(PostData& ws, const PostData& source, qnutil::RunInfo& run) {
    if (!rec().quiet())
        rec().callCancellable("interpolate", run.adrCancel(), false, run.hasjRunnable(), &ws, &source);
}

// p and q, like i and j and the two flags, share a type, so swapping them would still compile.
// Keep the recorded order equal to the parameter order.
void PostDataTransformation::mirror(PostData& ws, const PostData& a, const PostData& b, const Array<double, 1>& p,
                                    const Array<double, 1>& q, const Array<int, 1>& i, const Array<int, 1>& j, bool f1,
                                    bool f2) {
    record("mirror", &ws, &a, &b, dense(p), dense(q), dense(i), dense(j), f1, f2);
}

void PostDataTransformation::mirrorField(PostData& ws, const Array<double, 1>& p, int n, const Array<int, 1>& i,
                                         const Array<int, 1>& j, bool flag) {
    record("mirrorField", &ws, dense(p), n, dense(i), dense(j), flag);
}

void PostDataTransformation::mirrorProjection(PostData& ws, const Array<double, 1>& p, const Array<double, 1>& q) {
    record("mirrorProjection", &ws, dense(p), dense(q));
}

void PostDataTransformation::revolve(PostData& ws, const PostData::List& list, double x, double y,
                                     const Array<double, 1>& p, const Array<double, 1>& q, const Array<double, 2>& m,
                                     bool flag) {
    record("revolve", &ws, list, x, y, dense(p), dense(q), dense(m), flag);
}

void PostDataTransformation::revolveCaps(PostData& ws, const PostData& a, const PostData& b, double x, double y,
                                         const Array<double, 1>& p, const Array<double, 1>& q,
                                         const Array<double, 2>& m) {
    record("revolveCaps", &ws, &a, &b, x, y, dense(p), dense(q), dense(m));
}

void PostDataTransformation::sector(PostData& ws, const PostData::List& list, int a, int b, bool flag,
                                    const Array<double, 1>& p, const Array<double, 2>& m, const Array<int, 1>& i,
                                    const Array<int, 1>& j) {
    record("sector", &ws, list, a, b, flag, dense(p), dense(m), dense(i), dense(j));
}

// The two ints are split by the flag and both double arrays; the record keeps that order, with b
// after m.
void PostDataTransformation::sectorField(PostData& ws, int a, bool flag, const Array<double, 1>& p,
                                         const Array<double, 2>& m, int b, const Array<int, 1>& i,
                                         const Array<int, 1>& j) {
    record("sectorField", &ws, a, flag, dense(p), dense(m), b, dense(i), dense(j));
}
