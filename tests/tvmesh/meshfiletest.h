// Helpers of the mesh file tests: library start-up, a mesh's surface cells as corner
// coordinates, meshio runs through the committed script, and the two-solid triangle soup.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "initializegeom.h"
#include "mesh.h"
#include "meshfiletestutil.h"
#include "meshfixtures.h"
#include "utilserialfactory.h"

namespace meshfiletest {

inline void init() {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    qnmesh::initializeMesh();
}

// One surface cell: "triangle" or "quad" and its corners (x, y, z each) in cyclic order,
// rotated to start at its least corner so that equal cells compare equal.
struct Cell {
    std::string type;
    std::vector<std::array<double, 3>> corners;
    bool operator<(const Cell& o) const { return std::tie(type, corners) < std::tie(o.type, o.corners); }
    bool operator==(const Cell& o) const { return type == o.type && corners == o.corners; }
};

inline Cell cell(std::string type, std::vector<std::array<double, 3>> c) {
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    return {std::move(type), std::move(c)};
}

inline std::ostream& operator<<(std::ostream& os, const Cell& c) {
    os << c.type;
    for (const auto& p : c.corners) os << " (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    return os;
}

// The elements of dimension 2 of a mesh, sorted; quads in cyclic order, or split into the two
// triangles (0, 1, 2) and (1, 3, 2) of their tensor order; coordinates optionally as floats.
inline std::vector<Cell> surfaceCells(const Mesh& m, bool splitQuads = false, bool asFloat = false) {
    Mesh::DoubleRows xyz;
    m.getVtxCoord(xyz);
    auto pt = [&](int v) {
        std::array<double, 3> p{0, 0, 0};
        for (std::size_t d = 0; d < xyz.size() && d < 3; ++d) {
            const double c = xyz[d][static_cast<std::size_t>(v)];
            p[d] = asFloat ? static_cast<double>(static_cast<float>(c)) : c;
        }
        return p;
    };
    std::vector<Cell> out;
    qnvec::Vector<std::string> types;
    m.getTypes(types);
    for (int t = 0; t < static_cast<int>(types.size()); ++t) {
        if (m.getEDim(t) != 2) continue;
        const int n = m.getNumElem(t), k = m.getNumNodes(t), corners = m.getNumVertices(t);
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n)));
        std::vector<JArray<int>> views;
        for (auto& r : rows) views.emplace_back(r.data(), n);
        m.getElemBlk(types[static_cast<std::size_t>(t)], 0, JArray<JArray<int>>(views.data(), k));
        for (int e = 0; e < n; ++e) {
            auto c = [&](int i) { return pt(rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(e)]); };
            if (corners == 3) {
                out.push_back(cell("triangle", {c(0), c(1), c(2)}));
            } else if (splitQuads) {
                out.push_back(cell("triangle", {c(0), c(1), c(2)}));
                out.push_back(cell("triangle", {c(1), c(3), c(2)}));
            } else {
                out.push_back(cell("quad", {c(0), c(1), c(3), c(2)}));
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string scriptPath() { return std::string(TV_TVMESH_TEST_DIR) + "/meshio_files.py"; }

inline bool haveMeshio() {
    return std::system("/usr/bin/python3 -c 'import meshio' >/dev/null 2>&1") == 0;
}

// The cells of a file as meshio reads it, sorted; empty when the run failed.
inline std::vector<Cell> meshioCells(const std::string& path) {
    const std::string cmd = "/usr/bin/python3 " + scriptPath() + " read '" + path + "' 2>/dev/null";
    std::vector<Cell> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[4096];
    std::size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
    if (pclose(p) != 0) return {};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream is(line);
        std::string type;
        is >> type;
        std::vector<std::array<double, 3>> c;
        std::array<double, 3> q;
        while (is >> q[0] >> q[1] >> q[2]) c.push_back(q);
        out.push_back(cell(type, c));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Writes meshio's four files of the mesh's vertices and surface elements into dir.
inline bool meshioWrite(const Mesh& m, const meshfiles::ScratchDir& dir) {
    Mesh::DoubleRows xyz;
    m.getVtxCoord(xyz);
    std::ostringstream s;
    s.precision(17);
    const std::size_t n = xyz.empty() ? 0 : xyz[0].size();
    s << "points " << n << "\n";
    for (std::size_t i = 0; i < n; ++i)
        s << xyz[0][i] << " " << (xyz.size() > 1 ? xyz[1][i] : 0.0) << " " << (xyz.size() > 2 ? xyz[2][i] : 0.0) << "\n";
    qnvec::Vector<std::string> types;
    m.getTypes(types);
    for (int t = 0; t < static_cast<int>(types.size()); ++t) {
        if (m.getEDim(t) != 2) continue;
        const int ne = m.getNumElem(t), k = m.getNumNodes(t);
        const bool quad = m.getNumVertices(t) == 4;
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(ne)));
        std::vector<JArray<int>> views;
        for (auto& r : rows) views.emplace_back(r.data(), ne);
        m.getElemBlk(types[static_cast<std::size_t>(t)], 0, JArray<JArray<int>>(views.data(), k));
        s << (quad ? "quad " : "triangle ") << ne << "\n";
        for (int e = 0; e < ne; ++e) {
            const int order[4] = {0, 1, 3, 2};
            for (int i = 0; i < (quad ? 4 : 3); ++i) s << rows[static_cast<std::size_t>(quad ? order[i] : i)][static_cast<std::size_t>(e)] << " ";
            s << "\n";
        }
    }
    const std::string in = dir.write("meshio_input.txt", s.str());
    const std::string cmd = "/usr/bin/python3 " + scriptPath() + " write '" + in + "' '" + dir.path("") + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Two solids of loose triangles: a unit tetrahedron's surface (entity 0) and a unit cube's
// surface moved by 3 along x (entity 1), no vertex shared between triangles.
inline std::shared_ptr<Mesh> twoSolidSoup() {
    std::vector<std::vector<double>> pts;
    meshfixtures::ElementList tris{"tri", {}, {}, {}};
    auto add = [&](const std::array<std::array<double, 3>, 3>& t, int entity) {
        std::vector<int> nodes;
        for (const auto& p : t) {
            nodes.push_back(static_cast<int>(pts.size()));
            pts.push_back({p[0], p[1], p[2]});
        }
        tris.nodes.push_back(nodes);
        tris.entities.push_back(entity);
    };
    const std::array<double, 3> o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    add({o, y, x}, 0);
    add({o, x, z}, 0);
    add({o, z, y}, 0);
    add({x, y, z}, 0);
    for (const auto& f : meshfiles::cube(1, 3)) {
        std::array<std::array<double, 3>, 3> t;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) t[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = f[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
        add(t, 1);
    }
    return meshfixtures::build(3, pts, {tris});
}

}  // namespace meshfiletest
