// The entry points of the outside post-processing library that our code calls (stand-in).
#pragma once

#include <string>

#define TVPOST_API __attribute__((visibility("default")))

namespace qnpost {

// Initialises the library; throws the failure key set for it.
TVPOST_API void initializePost();

namespace standin {
// How often initializePost ran.
TVPOST_API int calls();
// Makes every later initializePost throw key ("" for none).
TVPOST_API void setFailure(const std::string& key);
}  // namespace standin

}  // namespace qnpost
