// The entry points of the outside cluster library that our code calls (stand-in: a world of
// one node).
#pragma once

#include <string>

#define TVCLUSTER_API __attribute__((visibility("default")))

namespace qncluster {

// Each throws the failure key set for it.
TVCLUSTER_API void initializeCluster();
TVCLUSTER_API void finalizeCluster();
TVCLUSTER_API void abortCluster();

namespace standin {
// How often the entry point named function ("initializeCluster", "finalizeCluster",
// "abortCluster") ran; -1 for another name.
TVCLUSTER_API int calls(const std::string& function);
// Makes every later call of function throw key ("" for none); false for an unknown name.
TVCLUSTER_API bool setFailure(const std::string& function, const std::string& key);
}  // namespace standin

}  // namespace qncluster
