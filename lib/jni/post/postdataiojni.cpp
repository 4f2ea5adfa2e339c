// Java methods of post PostDataIO: export of result data, through tvpost's PostDataIO
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataIO.h"

namespace {
constexpr const char* file = "postdataiojni";
}  // namespace

#define QN_POSTOP_PostDataIO(...) QN_POSTOP_METHOD(PostDataIO, __VA_ARGS__)
#include "postoperations.h"
