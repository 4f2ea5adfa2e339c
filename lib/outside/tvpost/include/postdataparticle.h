// PostDataParticle, the stand-in post-processing library's particle operations on result data.
#pragma once

#include "array.h"
#include "postdata.h"
#include "tvpost.h"

// Recorded only: each operation logs its arguments and then throws the failure scripted for
// it, if any; nothing is changed.
class TVPOST_API PostDataParticle {
public:
    static void concatParticles(PostData& ws, const PostData& source, int a, int b, bool flag);
    static void sphereLineIntersections(PostData& ws, const PostData& source, const Array<double, 1>& centre,
                                        double radius, const PostData::IntVec& indices, bool flag);
};
