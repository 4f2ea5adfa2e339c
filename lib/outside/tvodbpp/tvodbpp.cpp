// tvodbpp_unix_uncompress: a .Z file read whole, decoded and written to a file that replaces
// the target only when complete.
#include "tvodbpp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "fileutil.h"
#include "lzwdecode.h"
#include "replacementfile.h"

namespace {

// The UTF-8 form of a zero-terminated UTF-16 path; false for an unpaired surrogate.
bool utf8Path(const char16_t* path, std::string& out) {
    try {
        out = *qn::UTF8String(std::u16string(path));
        return true;
    } catch (...) {
        return false;
    }
}

// The whole file; false when it cannot be opened or read (a directory included).
bool readFile(const std::string& path, std::vector<unsigned char>& data) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        try {
            data.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            ok = true;
            // The file may change size meanwhile: read to its end, whatever fstat said.
            while (true) {
                if (done == data.size()) data.resize(data.size() + 65536);
                const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    ok = false;
                    break;
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
            }
            data.resize(done);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

int uncompress(const char16_t* source, const char16_t* target) {
    if (source == nullptr || target == nullptr) return TVODBPP_BAD_PATH;
    std::string from;
    std::string to;
    if (!utf8Path(source, from) || !utf8Path(target, to)) return TVODBPP_BAD_PATH;

    std::vector<unsigned char> data;
    if (!readFile(from, data)) return TVODBPP_CANNOT_READ;
    // The header is checked before any file is made.
    tvodbpp::LzwDecoder decoder;
    const tvodbpp::LzwResult header = decoder.decode(data.data(), data.size() < 3 ? data.size() : 3,
                                                     [](const unsigned char*, std::size_t) {});
    if (header.code != TVODBPP_DONE) return header.code;

    qn::ReplacementFile file;
    if (to.empty() || !file.create(to)) return TVODBPP_CANNOT_WRITE;
    std::FILE* out = std::fopen(file.path().c_str(), "wb");
    if (out == nullptr) return TVODBPP_CANNOT_WRITE;
    bool written = true;
    const tvodbpp::LzwResult result = decoder.decode(data.data(), data.size(), [&](const unsigned char* p, std::size_t n) {
        if (written && std::fwrite(p, 1, n, out) != n) written = false;
    });
    if (std::fclose(out) != 0) written = false;
    if (result.code != TVODBPP_DONE) return result.code;
    if (!written || !file.commit()) return TVODBPP_CANNOT_WRITE;
    return TVODBPP_DONE;
}

}  // namespace

TVODBPP_API int tvodbpp_unix_uncompress(const char16_t* source, const char16_t* target) {
    try {
        return uncompress(source, target);
    } catch (...) {
        // Out of memory for the decoder's tables or the path copies.
        return TVODBPP_CANNOT_WRITE;
    }
}
