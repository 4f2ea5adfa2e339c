// Helpers of the mesh file reader tests: a scratch folder, STL files written from triangle
// lists, and the files of installed Debian packages found through dpkg.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace meshfiles {

using Facet = std::array<std::array<float, 3>, 3>;

// A folder of its own, removed with its files when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        char name[] = "/tmp/tvmeshfileXXXXXX";
        dir_ = mkdtemp(name) ? name : "/tmp";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

private:
    std::string dir_;
};

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void putWord(std::string& out, uint32_t w, bool bigEndian) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((w >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xff));
}

// A binary STL of the facets (normals zero) with the given 80-byte header start.
inline std::string binaryStl(const std::vector<Facet>& facets, bool bigEndian = false, const std::string& header = "",
                             int64_t count = -1) {
    std::string out = header.substr(0, 80);
    out.resize(80, ' ');
    putWord(out, static_cast<uint32_t>(count < 0 ? facets.size() : count), bigEndian);
    for (const Facet& f : facets) {
        for (int i = 0; i < 3; ++i) putWord(out, 0, bigEndian);
        for (const auto& v : f)
            for (float c : v) {
                uint32_t w;
                std::memcpy(&w, &c, 4);
                putWord(out, w, bigEndian);
            }
        out.append(2, '\0');
    }
    return out;
}

inline std::string asciiStl(const std::vector<Facet>& facets, const std::string& name = "test") {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(9);
    s << "solid " << name << "\n";
    for (const Facet& f : facets) {
        s << "  facet normal 0 0 0\n    outer loop\n";
        for (const auto& v : f) s << "      vertex " << v[0] << " " << v[1] << " " << v[2] << "\n";
        s << "    endloop\n  endfacet\n";
    }
    s << "endsolid " << name << "\n";
    return s.str();
}

// The facets of a mesh given by points and corner triples.
inline std::vector<Facet> facetsOf(const std::vector<std::array<float, 3>>& pts,
                                   const std::vector<std::array<int, 3>>& tris) {
    std::vector<Facet> out;
    for (const auto& t : tris) out.push_back({pts[t[0]], pts[t[1]], pts[t[2]]});
    return out;
}

// The unit cube (corner i at (i & 1, i >> 1 & 1, i >> 2 & 1)) as 12 outward facets.
inline std::vector<Facet> cube(float size = 1, float shift = 0) {
    std::vector<std::array<float, 3>> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({size * float(i & 1) + shift, size * float((i >> 1) & 1), size * float((i >> 2) & 1)});
    return facetsOf(p, {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                        {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
}

// The path of the installed file of package whose path ends in "/" + name, or "".
inline std::string debianFile(const std::string& package, const std::string& name) {
    const std::string cmd = "dpkg -L " + package + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string found;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.size() > name.size() && line.compare(line.size() - name.size() - 1, std::string::npos, "/" + name) == 0 &&
            std::filesystem::is_regular_file(line))
            found = line;
    }
    pclose(p);
    return found;
}

// A tool on the PATH, or "".
inline std::string tool(const std::string& name) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
    return "";
}

}  // namespace meshfiles
