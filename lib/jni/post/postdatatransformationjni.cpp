// Java methods of post PostDataTransformation: geometric transformations of result data, through tvpost's PostDataTransformation
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataTransformation.h"

namespace {
constexpr const char* file = "postdatatransformationjni";
}  // namespace

#define QN_POSTOP_PostDataTransformation(...) QN_POSTOP_METHOD(PostDataTransformation, __VA_ARGS__)
#include "postoperations.h"
