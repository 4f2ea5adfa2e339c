// PostDataNum, the stand-in post-processing library's integration and accumulation of result data.
#pragma once

#include <vector>

#include "postdata.h"
#include "tvpost.h"

// Recorded only: each operation logs its arguments (objects as #N, the flags of accumulate
// as booleans) and then throws the failure scripted for it, if any. An output list becomes
// the operation's next scripted PostData::DoubleVec (empty by default); nothing else changes.
class TVPOST_API PostDataNum {
public:
    static void accumulate(PostData& ws, const PostData::List& list, const PostData::DoubleVec& values,
                           const std::vector<bool>& flags, bool flag);
    static void getNormalToPointCloud(const PostData& data, const PostData::IntVec& indices,
                                      PostData::DoubleVec& out);
    static void integrate(const PostData& data, const PostData::IntVec& indices, bool flag, PostData::DoubleVec& out);
    static void integrateSecondMoments(const PostData& data, const PostData::IntVec& indices,
                                       PostData::DoubleVec& out);
    static void postGaussIntegrate(const PostData& data, const PostData& other, const PostData::IntVec& indices,
                                   int n, PostData::DoubleVec& out);
    static void preGaussIntegrate(PostData& ws, const PostData& source, int n);
    static void spectrum(PostData& ws, const PostData& source, int n);
};
