// Java methods of post PostDataPlot: render data made from result data, through tvpost's PostDataPlot
// (the rows of its class in postoperations.h).
#include "com_tavrel_nativejni_post_PostDataPlot.h"

namespace {
constexpr const char* file = "postdataplotjni";
}  // namespace

#define QN_POSTOP_PostDataPlot(...) QN_POSTOP_METHOD(PostDataPlot, __VA_ARGS__)
#include "postoperations.h"
