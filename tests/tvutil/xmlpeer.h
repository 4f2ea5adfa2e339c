// Runs the peers of the XML writer (xmllint and the Python oracle oracles/xmlpeer.py) on
// files and gives random texts and the structure dumps that the oracle prints.
#pragma once

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace xmlpeer {

// Runs a shell command; returns its standard output, and its exit status in status.
inline std::string run(const std::string& command, int& status) {
    std::string text;
    status = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        status = pclose(p);
    }
    return text;
}

inline std::string oracle() {
    return std::string("/usr/bin/python3 ") + TV_TEST_DATA_DIR + "/../oracles/xmlpeer.py";
}

// A fresh temporary file name; the caller removes the file.
inline std::string tempPath() {
    char path[] = "/tmp/tvxmlpeerXXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
}

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

inline std::string hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline std::string lstrip(std::string s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return s.substr(i);
}

inline std::string strip(std::string s) {
    s = lstrip(s);
    while (!s.empty() && isSpace(s.back())) s.pop_back();
    return s;
}

// Line ends as an XML parser hands them on: CR LF and a lone CR become LF.
inline std::string normaliseLineEnds(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Valid UTF-8 with markup characters, TAB, LF and CR, as the writer must escape or pass.
inline std::string randomText(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {"a", "Zeta", " ", "\t", "\n", "\r\n", "\r", "&", "<", ">",
                                                    "\"", "'", "]]>", "\xC3\xA9", "\xE4\xB8\xAD",
                                                    "\xF0\x9F\x98\x80", "1.5e-3", "&amp;", "x y"};
    std::string s;
    const int n = static_cast<int>(rng() % 7);
    for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
    return s;
}

}  // namespace xmlpeer
