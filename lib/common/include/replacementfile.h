// qn::ReplacementFile, a new file written beside a target that replaces it only when complete.
#pragma once

#include <string>

#include "tvutil_export.h"

namespace qn {

// Made by create, beside the target with its symbolic links followed, with the target's
// permission bits when it exists (else those a new file gets). Removed again on destruction
// unless commit has moved it over the target.
class TVUTIL_API ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // target is a UTF-8 path. False when the new file cannot be made (no such directory, no
    // right to write there, a target that is a directory).
    bool create(const std::string& target);
    // The new file's path, for opening it.
    const std::string& path() const { return path_; }
    // Renames the new file over the target; false when that fails.
    bool commit();

private:
    std::string path_;
    std::string target_;
    bool pending_ = false;
};

}  // namespace qn
