// PostDataParticle of the stand-in post-processing library: recorded only.
#include "postdataparticle.h"

#include "postrecord.h"

using qnpost::detail::dense;
using qnpost::detail::record;

// Neither body here touches the contents of ws or source itself: both go to record as addresses,
// so no null can arise from these references.
void PostDataParticle::concatParticles(PostData& ws, const PostData& source, int a, int b, bool flag) {
    record("concatParticles", &ws, &source, a, b, flag);
}

void PostDataParticle::sphereLineIntersections(PostData& ws, const PostData& source, const Array<double, 1>& centre,
                                               double radius, const PostData::IntVec& indices, bool flag) {
    // Only centre passes through dense first; radius, indices and flag are handed on as they came.
    record("sphereLineIntersections", &ws, &source, dense(centre), radius, indices, flag);
}
