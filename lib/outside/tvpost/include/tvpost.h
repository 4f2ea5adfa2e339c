// The entry points of the outside post-processing library that our code calls (stand-in).
#pragma once

#include <string>

#define TVPOST_API __attribute__((visibility("default")))

namespace standin {
class StandInRecorder;
}

namespace qnpost {

// Initialises the library; throws the failure key set for it, or the failure scripted for
// "initializePost" in the recorder.
TVPOST_API void initializePost();

namespace standin {
// How often initializePost ran.
TVPOST_API int calls();
// Makes every later initializePost throw key ("" for none).
TVPOST_API void setFailure(const std::string& key);
// The recorder of the library's operations (PostDataObjectAlgo and initializePost): call log,
// scripted results and failures, latches. Logging is on at first.
TVPOST_API ::standin::StandInRecorder& recorder();
}  // namespace standin

}  // namespace qnpost
