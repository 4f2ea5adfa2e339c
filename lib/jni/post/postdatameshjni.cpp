// Java methods of post PostDataMesh: result data copied to and read against meshes, through tvpost's PostDataMesh
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataMesh.h"

namespace {
constexpr const char* file = "postdatameshjni";
}  // namespace

#define QN_POSTOP_PostDataMesh(...) QN_POSTOP_METHOD(PostDataMesh, __VA_ARGS__)
#include "postoperations.h"
