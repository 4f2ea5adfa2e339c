// qnutil::readWholeFile, which reads a file's whole content into memory.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace qnutil {

enum class WholeFileRead { done, notOpened, failed };

// Replaces bytes by the content of the file at path (a name for the operating system): done,
// notOpened when the file cannot be opened, failed when reading it fails part way (bytes then
// holds what was read). An empty file is done with no bytes.
inline WholeFileRead readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return WholeFileRead::notOpened;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    return in.bad() ? WholeFileRead::failed : WholeFileRead::done;
}

}  // namespace qnutil
