// Java methods of post PostDataNum: integration and accumulation of result data, through tvpost's PostDataNum
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataNum.h"

namespace {
constexpr const char* file = "postdatanumjni";
}  // namespace

#define QN_POSTOP_PostDataNum(...) QN_POSTOP_METHOD(PostDataNum, __VA_ARGS__)
#include "postoperations.h"
