// The entry points of the outside solver library that our code calls (stand-in).
#pragma once

#include <string>

#define TVSOLVER_API __attribute__((visibility("default")))

namespace qnsolver {

// Initialises the library; throws the failure key set for it.
TVSOLVER_API void initializeSolver();

namespace standin {
// How often initializeSolver ran.
TVSOLVER_API int calls();
// Makes every later initializeSolver throw key ("" for none).
TVSOLVER_API void setFailure(const std::string& key);
}  // namespace standin

}  // namespace qnsolver
