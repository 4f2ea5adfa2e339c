// Surface meshes of test models: STL files read with bit-identical points welded, and the
// openscad models of models/ made at test time.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "meshimporttables.h"

#ifndef TV_MESH_MODEL_DIR
#error "TV_MESH_MODEL_DIR must name the folder of the .scad models"
#endif

namespace stlmodels {

using meshtables::Mesh;

// Welds points by their bit patterns: -0 and 0 stay apart, as the files give them.
class Welder {
public:
    explicit Welder(Mesh& mesh) : mesh_(mesh) {}
    int add(const std::array<double, 3>& p) {
        std::array<std::uint64_t, 3> key;
        std::memcpy(key.data(), p.data(), sizeof key);
        const auto ins = index_.emplace(key, static_cast<int>(mesh_.pts.size()));
        if (ins.second) mesh_.pts.push_back(p);
        return ins.first->second;
    }
    // Triangles whose welded corners repeat are no triangles and are left out.
    void triangle(const std::array<std::array<double, 3>, 3>& c) {
        const std::array<int, 3> t{add(c[0]), add(c[1]), add(c[2])};
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) mesh_.tris.push_back(t);
    }

private:
    Mesh& mesh_;
    std::map<std::array<std::uint64_t, 3>, int> index_;
};

// The triangles of an ASCII STL (its "vertex x y z" lines, three per facet) or of a binary one
// (80 header bytes, a count, 50 bytes per facet); false when the file cannot be read.
inline bool readStl(const std::string& path, Mesh& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out = Mesh();
    Welder weld(out);
    const bool ascii = bytes.rfind("solid", 0) == 0 && bytes.find("facet", 0) != std::string::npos &&
                       bytes.find("vertex") != std::string::npos;
    if (ascii) {
        std::istringstream text(bytes);
        text.imbue(std::locale::classic());
        std::string word;
        std::array<std::array<double, 3>, 3> c;
        int k = 0;
        while (text >> word)
            if (word == "vertex") {
                text >> c[k][0] >> c[k][1] >> c[k][2];
                if (!text) return false;
                if (++k == 3) {
                    weld.triangle(c);
                    k = 0;
                }
            }
        return k == 0;
    }
    if (bytes.size() < 84) return false;
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    if (bytes.size() < 84 + 50ull * n) return false;
    for (std::uint32_t f = 0; f < n; ++f) {
        std::array<std::array<double, 3>, 3> c;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                float x;
                std::memcpy(&x, bytes.data() + 84 + 50ull * f + 12 + 12 * k + 4 * i, 4);
                c[k][i] = x;
            }
        weld.triangle(c);
    }
    return true;
}

inline bool haveOpenscad() { return std::system("command -v openscad > /dev/null 2>&1") == 0; }

// The mesh of models/NAME.scad through openscad; false when openscad is absent or fails.
inline bool scadModel(const std::string& name, Mesh& out) {
    if (!haveOpenscad()) return false;
    const std::filesystem::path stl = std::filesystem::temp_directory_path() /
                                      ("tvmodel_" + name + "_" + std::to_string(::getpid()) + ".stl");
    const std::string cmd = "openscad -o '" + stl.string() + "' '" + TV_MESH_MODEL_DIR + "/" + name +
                            ".scad' > /dev/null 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0 && readStl(stl.string(), out);
    std::filesystem::remove(stl);
    return ok;
}

// The model with every triangle's corners in reverse order.
inline Mesh inverted(Mesh m) {
    for (auto& t : m.tris) std::swap(t[1], t[2]);
    return m;
}

// Whether p lies inside the closed mesh: the parity of a ray's crossings (a direction in no
// axis plane, so that the models' faces are not grazed).
inline bool insideMesh(const Mesh& m, const std::array<double, 3>& p) {
    const double d[3] = {0.5234, 0.6123, 0.5931};
    int crossings = 0;
    for (const auto& t : m.tris) {
        const auto& a = m.pts[t[0]];
        const auto& b = m.pts[t[1]];
        const auto& c = m.pts[t[2]];
        double e1[3], e2[3], s[3];
        for (int i = 0; i < 3; ++i) {
            e1[i] = b[i] - a[i];
            e2[i] = c[i] - a[i];
            s[i] = p[i] - a[i];
        }
        const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
        if (std::abs(det) < 1e-300) continue;
        const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t2 = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && t2 > 0) ++crossings;
    }
    return crossings % 2 == 1;
}

}  // namespace stlmodels
