// Replacement of a file by one written completely beside it.
#include "replacementfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <vector>

namespace qn {

namespace {

constexpr int c_maxLinkHops = 40;
constexpr int c_maxNameAttempts = 100;
// Keeps the new file's name within the usual 255-byte name limit.
constexpr std::size_t c_maxBaseBytes = 200;

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that writing through path would reach: symbolic links followed, relative ones
// against the directory of the link.
std::string resolveLinks(std::string path) {
    for (int hop = 0; hop < c_maxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return path;
        std::string link(buffer.data(), static_cast<std::size_t>(n));
        path = (!link.empty() && link[0] == '/') ? link : directoryOf(path) + "/" + link;
    }
    return path;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    if (pending_) ::unlink(path_.c_str());
}

bool ReplacementFile::create(const std::string& target) {
    if (target.empty() || target.back() == '/') return false;
    target_ = resolveLinks(target);
    struct stat st;
    bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return false;
    std::string stem = directoryOf(target_) + "/." + baseOf(target_).substr(0, c_maxBaseBytes) + ".";
#ifdef TV_FIXED_NAME_SEED
    // Fuzz builds try the same names on every run: a name that follows the clock would reach
    // the comparisons that steer a seeded run's mutations. O_EXCL keeps the names apart still.
    std::mt19937_64 random(0);
#else
    std::mt19937_64 random(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           static_cast<std::uint64_t>(::getpid()));
#endif
    for (int attempt = 0; attempt < c_maxNameAttempts; ++attempt) {
        std::string candidate = stem + std::to_string(random() % 1000000000u) + ".tmp";
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (exists) ::fchmod(fd, st.st_mode & 07777);
        ::close(fd);
        path_ = candidate;
        pending_ = true;
        return true;
    }
    return false;
}

bool ReplacementFile::commit() {
    if (!pending_) return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return false;
    pending_ = false;
    return true;
}

}  // namespace qn
