// tvsetup MODE FOLDER: exits with 1 when another process runs from an executable under
// FOLDER, and with 0 otherwise; it never writes anything.
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "processlist.h"

namespace {

// The uninstaller may keep running from the folder while mode 2 asks.
constexpr std::string_view uninstallerName = "unins000.exe";
constexpr std::string_view deletedMark = " (deleted)";

// Upper-cases a to z only; every other byte, those of non-ASCII characters included, stays.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Decimal reading as the C library's atoi does it: blanks, an optional sign, digits up to
// the first other character; no digits give 0. Saturates instead of overflowing.
long long readMode(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
        } else {
            value = value * 10 + digit;
        }
    }
    return negative ? -value : value;
}

// The folder as the kernel names executables under it, ending in one separator.
std::string canonicalFolder(const std::string& given) {
    std::string folder = given;
    if (char* real = realpath(given.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool endsWithUninstaller(std::string_view upperPath) {
    if (upperPath.size() >= deletedMark.size() && upperPath.substr(upperPath.size() - deletedMark.size()) ==
                                                      upperAscii(deletedMark)) {
        upperPath.remove_suffix(deletedMark.size());
    }
    const std::string name = upperAscii(uninstallerName);
    return upperPath.size() >= name.size() && upperPath.substr(upperPath.size() - name.size()) == name;
}

int run(int argc, char** argv) {
    if (argc != 3) return 0;
    const bool excuseUninstaller = readMode(argv[1]) == 2;
    if (argv[2][0] == '\0') return 0;
    const std::string folder = upperAscii(canonicalFolder(argv[2]));
    bool found = false;
    tvsetup::forEachOtherProcess([&](const std::string& exe) {
        const std::string path = upperAscii(exe);
        if (path.compare(0, folder.size(), folder) != 0) return false;
        if (excuseUninstaller && endsWithUninstaller(path)) return false;
        found = true;
        return true;
    });
    return found ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (...) {
        return 0;
    }
}
