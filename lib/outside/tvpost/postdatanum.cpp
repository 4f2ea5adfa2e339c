// PostDataNum of the stand-in post-processing library: recorded only, output lists scripted.
#include "postdatanum.h"

#include "postrecord.h"

using qnpost::detail::Bits;
using qnpost::detail::rec;
using qnpost::detail::record;

namespace {

// Logs each operation and, where there is an output list, assigns it the result scripted under the
// operation's name, empty by default. The call is recorded before the result is looked up, and
// nothing is computed from the arguments.
void scripted(const char* op, PostData::DoubleVec& out) { out = rec().result<PostData::DoubleVec>(op, {}); }

}  // namespace

void PostDataNum::accumulate(PostData& ws, const PostData::List& list, const PostData::DoubleVec& values,
                             const std::vector<bool>& flags, bool flag) {
    // Bits wraps the packed flags for the log.
    record("accumulate", &ws, list, values, Bits{flags}, flag);
}

void PostDataNum::getNormalToPointCloud(const PostData& data, const PostData::IntVec& indices,
                                        PostData::DoubleVec& out) {
    record("getNormalToPointCloud", &data, indices);
    // Replaces what out held instead of adding to it; the name is the key of the scripted result,
    // so it matches the recorded one.
    scripted("getNormalToPointCloud", out);
}

void PostDataNum::integrate(const PostData& data, const PostData::IntVec& indices, bool flag,
                            PostData::DoubleVec& out) {
    record("integrate", &data, indices, flag);
    scripted("integrate", out);
}

void PostDataNum::integrateSecondMoments(const PostData& data, const PostData::IntVec& indices,
                                         PostData::DoubleVec& out) {
    record("integrateSecondMoments", &data, indices);
    scripted("integrateSecondMoments", out);
}

void PostDataNum::postGaussIntegrate(const PostData& data, const PostData& other, const PostData::IntVec& indices,
                                     int n, PostData::DoubleVec& out) {
    record("postGaussIntegrate", &data, &other, indices, n);
    scripted("postGaussIntegrate", out);
}

void PostDataNum::preGaussIntegrate(PostData& ws, const PostData& source, int n) {
    // ws is only recorded here, not filled.
    record("preGaussIntegrate", &ws, &source, n);
}

void PostDataNum::spectrum(PostData& ws, const PostData& source, int n) { record("spectrum", &ws, &source, n); }
