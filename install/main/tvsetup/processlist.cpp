// The process list read from /proc.
#include "processlist.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace tvsetup {

namespace {

// Walks the numeric entries of /proc, resolves the exe link of each and hands the path to the
// visitor until it returns true. DirCloser closes the directory on every way out, a throwing
// visitor included.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool isPidName(const char* name) {
    if (*name == '\0') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// The target of /proc/PID/exe, or false when it cannot be read or is empty.
bool readExe(const std::string& pidName, std::string& out) {
    const std::string link = "/proc/" + pidName + "/exe";
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
        if (n <= 0) return false;
        // readlink cuts a long target silently and adds no terminator, so a full buffer may mean a
        // cut path: 256 bytes into 256 are read again with 512.
        if (static_cast<size_t>(n) < buf.size()) {
            out.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

bool forEachOtherProcess(const std::function<bool(const std::string& exePath)>& visit) {
    std::unique_ptr<DIR, DirCloser> dir(opendir("/proc"));
    if (!dir) return false;
    // Kept as text because directory entry names are text too.
    const std::string self = std::to_string(getpid());
    std::string exe;
    for (;;) {
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        if (!isPidName(entry->d_name) || self == entry->d_name) continue;
        if (!readExe(entry->d_name, exe)) continue;
        if (visit(exe)) break;
    }
    return true;
}

}  // namespace tvsetup
