// Helpers of the mesh file fuzz targets: fuzzed bytes as an in-memory file named by its
// descriptor path, and the check that a failure carries one of the readers' keys.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "exception.h"

namespace meshfilefuzz {

// An anonymous in-memory file holding the bytes, open until the object goes.
class MemFile {
public:
    MemFile(const void* data, std::size_t size) {
        fd_ = memfd_create("tvmeshfuzz", 0);
        if (fd_ < 0) std::abort();
        const char* p = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, p + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemFile() { close(fd_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    std::u16string path() const {
        const std::string p = "/proc/self/fd/" + std::to_string(fd_);
        return std::u16string(p.begin(), p.end());
    }

private:
    int fd_ = -1;
};

// Runs f; a qnbase::Exception whose key is not one of keys ends the process.
template <class F>
bool run(F f, std::initializer_list<const char*> keys) {
    try {
        f();
        return true;
    } catch (const qnbase::Exception& e) {
        for (const char* k : keys)
            if (e.getMessage(0) == k) return false;
        std::abort();
    }
}

}  // namespace meshfilefuzz
