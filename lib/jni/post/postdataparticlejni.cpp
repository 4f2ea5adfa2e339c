// Java methods of post PostDataParticle: particle operations on result data, through tvpost's PostDataParticle
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataParticle.h"

namespace {
constexpr const char* file = "postdataparticlejni";
}  // namespace

#define QN_POSTOP_PostDataParticle(...) QN_POSTOP_METHOD(PostDataParticle, __VA_ARGS__)
#include "postoperations.h"
