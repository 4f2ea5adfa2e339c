// The kernel's mesh import: a table part with polyline edges and mesh faces from a partitioned
// surface mesh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>

#include "exception.h"
#include "importedsurfacemesh.h"
#include "runlog.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelmeshsurf.h"

namespace qntavrel {

using qnvec::DVec3;

namespace {

// Does not return, so code after a failed check can rely on the condition having held. The checks
// of the import share one exception key and differ in the text alone.
[[noreturn]] void meshError(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

std::string sizeText(std::size_t n) { return std::to_string(n); }

// The shapes and indices of the view, before anything is built.
void checkView(const ImportedSurfaceMesh& m) {
    // vertexMap and edgeMap are results, yet they must exist on entry as well: makePartFromMesh
    // writes through both pointers at its very end, after all the work is done.
    if (!m.x || !m.y || !m.z || !m.elemVtx || !m.vertexMap || !m.elemEdg || !m.parEdg || !m.domEdg || !m.edgeMap ||
        !m.elemTri || !m.parTri || !m.domTri || !m.udTri || !m.faces)
        meshError("Imported mesh: an array is missing");
    const std::size_t nP = m.x->size();
    if (m.y->size() != nP || m.z->size() != nP) meshError("Imported mesh: x, y and z differ in length");
    for (std::size_t i = 0; i < nP; ++i)
        if (!std::isfinite((*m.x)[i]) || !std::isfinite((*m.y)[i]) || !std::isfinite((*m.z)[i]))
            meshError("Imported mesh: point " + sizeText(i) + " not finite");
    // Checks one index table and returns the common length of its lists, which then sets the
    // length expected of the arrays that go with it. Each call passes rows of at least 1, so
    // lists[0] exists once the first test has passed. The sign test precedes the cast to size_t,
    // where a negative index would turn into a huge one.
    auto indices = [&](const ImportedSurfaceMesh::IntLists& lists, std::size_t rows, const char* name) {
        if (lists.size() != rows) meshError(std::string("Imported mesh: ") + name + " needs " + sizeText(rows) + " lists");
        for (const auto& l : lists) {
            if (l.size() != lists[0].size()) meshError(std::string("Imported mesh: lists of ") + name + " differ in length");
            for (int p : l)
                if (p < 0 || static_cast<std::size_t>(p) >= nP)
                    meshError(std::string("Imported mesh: ") + name + " point index " + std::to_string(p) + " out of range");
        }
        return lists[0].size();
    };
    indices(*m.elemVtx, 1, "elemVtx");
    const std::size_t nE = indices(*m.elemEdg, 2, "elemEdg");
    const std::size_t nT = indices(*m.elemTri, 3, "elemTri");
    if (m.parEdg->size() != 2 || (*m.parEdg)[0].size() != nE || (*m.parEdg)[1].size() != nE)
        meshError("Imported mesh: parEdg needs 2 lists of " + sizeText(nE));
    for (const auto& l : *m.parEdg)
        for (double s : l)
            if (!std::isfinite(s)) meshError("Imported mesh: parEdg not finite");
    // Curve numbers count from 0. Gaps are not looked for here; makePartFromMesh finds them when a
    // curve turns out to have no elements.
    if (m.domEdg->size() != nE) meshError("Imported mesh: domEdg needs " + sizeText(nE) + " entries");
    for (int c : *m.domEdg)
        if (c < 0) meshError("Imported mesh: domEdg curve number " + std::to_string(c) + " negative");
    if (m.parTri->size() != 6) meshError("Imported mesh: parTri needs 6 lists");
    // There are six lists even when the mesh has no parameters: lists 2k and 2k+1 belong to corner
    // k. They must be all empty or all full, because makePartFromMesh looks at list 0 alone to
    // decide whether parameters exist.
    const bool noPar = std::all_of(m.parTri->begin(), m.parTri->end(), [](const auto& l) { return l.empty(); });
    if (!noPar)
        for (const auto& l : *m.parTri) {
            if (l.size() != nT) meshError("Imported mesh: parTri lists need 0 or " + sizeText(nT) + " entries");
            for (double s : l)
                if (!std::isfinite(s)) meshError("Imported mesh: parTri not finite");
        }
    if (m.domTri->size() != nT) meshError("Imported mesh: domTri needs " + sizeText(nT) + " entries");
    if (m.udTri->size() != 2 || (*m.udTri)[0].size() != nT || (*m.udTri)[1].size() != nT)
        meshError("Imported mesh: udTri needs 2 lists of " + sizeText(nT));
    // Works on a sorted copy, so that repeated numbers become neighbours: {3, 1, 3} turns into {1,
    // 3, 3} and is refused at k = 2. The caller's list keeps its order.
    std::vector<int> faces(m.faces->begin(), m.faces->end());
    std::sort(faces.begin(), faces.end());
    for (std::size_t k = 0; k < faces.size(); ++k)
        if (faces[k] < 0 || (k > 0 && faces[k] == faces[k - 1]))
            meshError("Imported mesh: faces entry " + std::to_string(faces[k]) + " negative or repeated");
}

// Packs a directed pair into one key, a in the high half and b in the low half, so (1, 2) and (2,
// 1) give different keys. The step through uint32_t keeps the sign bits of b from spilling into
// the half that holds a.
std::uint64_t pairKey(int a, int b) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

// The columns of elemEdg that make up one curve; in rising order of index at first, then sorted
// along the curve.
struct Curve {
    std::vector<int> elements;
};

}  // namespace

// Builds the table in dependent steps: vertices, one edge per curve, faces, edge values on the
// faces, vertex parameters, shells with their labels, and last the type. A violated rule throws,
// and as the two result maps are filled at the end, a failed import leaves them as they were.
std::shared_ptr<Tavrel3Part> makePartFromMesh(const ImportedSurfaceMesh& m, qnutil::SimpleProgress& progress) {
    progress.setTaskProgress(0.0);
    checkView(m);
    const auto& X = *m.x;
    const auto& Y = *m.y;
    const auto& Z = *m.z;
    auto point = [&](int p) { return DVec3(X[p], Y[p], Z[p]); };
    const auto& vtxPts = (*m.elemVtx)[0];
    const auto& edgA = (*m.elemEdg)[0];
    const auto& edgB = (*m.elemEdg)[1];
    const auto& domEdg = *m.domEdg;
    const std::size_t nE = domEdg.size();
    const std::size_t nT = m.domTri->size();
    // Looking at one list is enough, since checkView has refused any mix of empty and filled
    // lists.
    const bool withPar = !(*m.parTri)[0].empty();

    Part3Table table;
    std::unordered_map<int, int> vertexAt;
    for (std::size_t k = 0; k < vtxPts.size(); ++k) {
        Part3Table::Vertex v;
        v.point = point(vtxPts[k]);
        // Maps a mesh point to its vertex. Two vertices at one point would leave it open which of
        // them a curve ends at, so that is refused.
        if (!vertexAt.emplace(vtxPts[k], static_cast<int>(k)).second)
            meshError("Imported mesh: two vertices at point " + std::to_string(vtxPts[k]));
        table.vertices.push_back(v);
    }

    // Curves: the elements of each curve number, chained in the order of their parameters.
    const int nCurves = nE == 0 ? 0 : *std::max_element(domEdg.begin(), domEdg.end()) + 1;
    // One entry for each number from 0 to the highest: domEdg {0, 2} makes three curves, and curve
    // 1 is then refused for having no elements.
    std::vector<Curve> curves(static_cast<std::size_t>(nCurves));
    for (std::size_t j = 0; j < nE; ++j) curves[static_cast<std::size_t>(domEdg[j])].elements.push_back(static_cast<int>(j));
    const auto& par0 = (*m.parEdg)[0];
    const auto& par1 = (*m.parEdg)[1];
    for (int c = 0; c < nCurves; ++c) {
        std::vector<int>& els = curves[static_cast<std::size_t>(c)].elements;
        if (els.empty()) meshError("Imported mesh: curve " + std::to_string(c) + " has no edge elements");
        // Orders the elements by start parameter, whatever their order in the mesh. Two elements
        // with equal starts cannot both pass the chain test below, because the second would have
        // to start where the first one ends.
        std::stable_sort(els.begin(), els.end(), [&](int a, int b) { return par0[a] < par0[b]; });
        // Starts with the first element's start point; each element then adds its end point, so n
        // elements give n + 1 points and parameters.
        qnvec::Vector<DVec3> pts{point(edgA[els[0]])};
        qnvec::Vector<double> params{par0[els[0]]};
        for (std::size_t i = 0; i < els.size(); ++i) {
            const int j = els[i];
            // Neighbours must share the mesh point and the exact parameter, without tolerance, and
            // each element must run towards higher parameters. Elements (5, 6) over 0 to 0.4 and
            // (6, 9) over 0.4 to 1 chain into the points 5, 6, 9.
            if ((i > 0 && edgA[j] != edgB[els[i - 1]]) || (i > 0 && par0[j] != par1[els[i - 1]]) || !(par1[j] > par0[j]))
                meshError("Imported mesh: edge elements of curve " + std::to_string(c) + " do not form a chain");
            pts.push_back(point(edgB[j]));
            params.push_back(par1[j]);
        }
        const int first = edgA[els.front()], last = edgB[els.back()];
        Part3Table::Edge e;
        e.curve = std::make_shared<TavrelPolyline3>(pts, params);
        e.t0 = params.front();
        e.t1 = params.back();
        const auto a = vertexAt.find(first), b = vertexAt.find(last);
        // A closed curve may lie without a vertex, and then both ends become -1 together;
        // checkTable refuses an edge with a vertex at one end alone. An open curve needs a vertex
        // at both ends.
        if (first == last) {
            e.start = e.end = a == vertexAt.end() ? -1 : a->second;
        } else {
            if (a == vertexAt.end() || b == vertexAt.end())
                meshError("Imported mesh: open curve " + std::to_string(c) + " does not end at vertices");
            e.start = a->second;
            e.end = b->second;
        }
        // Exactly one edge is added per curve, in order, so the edge index equals the curve
        // number. The edge values and edgeMap below depend on that.
        table.edges.push_back(e);
    }
    progress.setTaskProgress(0.3);

    // The triangles of each listed face.
    const auto& domTri = *m.domTri;
    // An ordered map, so the table's faces follow ascending face numbers and not the order of the
    // list: faces {7, 2} gives face 2 index 0 and face 7 index 1.
    std::map<int, int> faceIndex;
    for (int f : *m.faces) faceIndex.emplace(f, 0);
    {
        int k = 0;
        for (auto& [f, i] : faceIndex) i = k++;
    }
    const std::size_t nF = faceIndex.size();
    std::vector<std::vector<int>> faceTris(nF);
    for (std::size_t t = 0; t < nT; ++t) {
        // Triangles of faces that are not listed are dropped here. They add no sides later either,
        // so an edge between a listed and an unlisted face counts as having one face.
        const auto it = faceIndex.find(domTri[t]);
        if (it != faceIndex.end()) faceTris[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(t));
    }
    auto corner = [&](int t, int k) { return (*m.elemTri)[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)]; };
    auto triArea = [&](int t) {
        return qnvec::cross(point(corner(t, 1)) - point(corner(t, 0)), point(corner(t, 2)) - point(corner(t, 0))).norm() / 2;
    };
    // Directed sides of the faces' triangles: (from, to) -> (face, count).
    std::unordered_map<std::uint64_t, std::vector<int>> sideFaces;
    table.faces.resize(nF);
    std::vector<int> faceNumber(nF);
    for (const auto& [f, i] : faceIndex) faceNumber[static_cast<std::size_t>(i)] = f;
    // Each face gets a surface of its own with its own point numbering, its sense, its labels and
    // its parameter box.
    for (std::size_t i = 0; i < nF; ++i) {
        const std::vector<int>& tris = faceTris[i];
        if (tris.empty()) meshError("Imported mesh: face " + std::to_string(faceNumber[i]) + " has no triangles");
        Part3Table::Face& face = table.faces[i];
        // Local points of the face.
        std::unordered_map<int, int> local;
        qnvec::Vector<DVec3> pts;
        qnvec::Vector<TavrelMeshSurf::Corners> corners;
        qnvec::Vector<TavrelMeshSurf::CornerParams> params;
        std::map<std::pair<int, int>, double> pairArea;
        double parArea = 0.0;
        for (int t : tris) {
            TavrelMeshSurf::Corners c;
            TavrelMeshSurf::CornerParams q{};
            for (int k = 0; k < 3; ++k) {
                const int p = corner(t, k);
                // emplace leaves an existing entry alone, and ins.first points to the right entry
                // in both cases. Corners shared by several triangles are thus stored once per
                // face.
                const auto ins = local.emplace(p, static_cast<int>(pts.size()));
                if (ins.second) pts.push_back(point(p));
                c[k] = ins.first->second;
                if (withPar) {
                    q[2 * k] = (*m.parTri)[static_cast<std::size_t>(2 * k)][static_cast<std::size_t>(t)];
                    q[2 * k + 1] = (*m.parTri)[static_cast<std::size_t>(2 * k + 1)][static_cast<std::size_t>(t)];
                }
                // Side k runs from corner k to the next, and side 2 closes back to corner 0. The
                // direction is kept, as it decides between the edge values 1 and -1.
                sideFaces[pairKey(corner(t, k), corner(t, (k + 1) % 3))].push_back(static_cast<int>(i));
            }
            corners.push_back(c);
            if (withPar) {
                params.push_back(q);
                // Adds twice the signed area of the triangle in the parameter plane: corners
                // (0,0), (1,0), (0,1) give 1, and the opposite order gives -1.
                parArea += (q[2] - q[0]) * (q[5] - q[1]) - (q[3] - q[1]) * (q[4] - q[0]);
            }
            pairArea[{(*m.udTri)[0][static_cast<std::size_t>(t)], (*m.udTri)[1][static_cast<std::size_t>(t)]}] += triArea(t);
        }
        face.surface = std::make_shared<TavrelMeshSurf>(pts, corners, params);
        // A negative sum means that the triangles turn against the surface's parameter directions,
        // which the sense of -1 makes up for. Without parameters the sum stays 0 and the sense is
        // 1.
        face.sense = parArea < 0 ? -1 : 1;
        // The up and down pair that covers the most area; the first one on a tie.
        double best = -1.0;
        for (const auto& [pair, area] : pairArea)
            if (area > best) {
                // best starts below zero so that a face whose triangles all have no area still
                // receives a pair.
                best = area;
                face.up = pair.first;
                face.down = pair.second;
            }
        if (withPar) {
            // The static cast holds because the surface was made as a TavrelMeshSurf a few lines
            // above.
            const auto& s = static_cast<const TavrelMeshSurf&>(*face.surface);
            face.parBox = {s.getParMin(0), s.getParMax(0), s.getParMin(1), s.getParMax(1)};
        } else {
            face.parBox = {0.0, 0.0, 0.0, 0.0};
        }
    }
    progress.setTaskProgress(0.6);

    // Edge-face values from the sides of the faces' triangles along each curve's first element.
    std::vector<std::vector<std::pair<int, int>>> faceEdges(nF);
    for (int c = 0; c < nCurves; ++c) {
        // One element stands for the whole curve, which presumes that the curve borders the same
        // faces along its full length.
        const int j = curves[static_cast<std::size_t>(c)].elements.front();
        std::map<int, int> value;
        auto visit = [&](int from, int to, int v) {
            const auto it = sideFaces.find(pairKey(from, to));
            if (it == sideFaces.end()) return;
            for (int f : it->second) {
                // A new map entry is 0, meaning not seen yet. Sides that all run one way keep 1 or
                // -1; a face with sides in both directions ends at 2. For the element (4, 7), a
                // triangle side 4 to 7 counts as 1 and a side 7 to 4 as -1.
                int& x = value[f];
                x = x == 0 ? v : x == v ? v : 2;
            }
        };
        visit(edgA[j], edgB[j], 1);
        visit(edgB[j], edgA[j], -1);
        for (const auto& [f, v] : value) faceEdges[static_cast<std::size_t>(f)].emplace_back(c, v);
    }
    for (std::size_t i = 0; i < nF; ++i) table.faces[i].edges = faceEdges[i];

    // Vertex parameters: the vertices of each face's edges.
    for (std::size_t i = 0; i < nF; ++i) {
        Part3Table::Face& face = table.faces[i];
        // checkTable demands parameters for each end vertex of a face's edges. The map keeps one
        // entry per vertex, although a vertex usually ends two edges of the face.
        std::map<int, std::pair<double, double>> vp;
        for (const auto& [edge, value] : face.edges) {
            const Part3Table::Edge& e = table.edges[static_cast<std::size_t>(edge)];
            for (int v : {e.start, e.end}) {
                if (v < 0 || vp.count(v)) continue;
                // Without surface parameters the pair is the vertex index and 0: finite, as
                // checkTable requires, and not tested by checkValidityImpl on such a surface.
                std::pair<double, double> uv{static_cast<double>(v), 0.0};
                if (withPar) {
                    const int p = vtxPts[static_cast<std::size_t>(v)];
                    bool found = false;
                    // The first matching corner wins, so a vertex that meets the face at several
                    // parameter pairs gets the one from its earliest triangle.
                    for (int t : faceTris[i])
                        for (int k = 0; k < 3 && !found; ++k)
                            if (corner(t, k) == p) {
                                uv = {(*m.parTri)[static_cast<std::size_t>(2 * k)][static_cast<std::size_t>(t)],
                                      (*m.parTri)[static_cast<std::size_t>(2 * k + 1)][static_cast<std::size_t>(t)]};
                                found = true;
                            }
                    if (!found) meshError("Imported mesh: vertex " + std::to_string(v) + " is no corner of face " +
                                          std::to_string(faceNumber[i]));
                }
                vp.emplace(v, uv);
            }
        }
        for (const auto& [v, uv] : vp) face.vertexParams.push_back({v, uv.first, uv.second});
    }
    progress.setTaskProgress(0.8);

    // Shells: faces joined through edges. A shell is closed when each of its edges has two face
    // sides in it (a value 2 counts twice).
    std::vector<int> parent(nF);
    // Union-find over the faces, each one its own group at the start. root() shortens the path
    // while it climbs, which keeps repeated look-ups cheap.
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int f) {
        while (parent[static_cast<std::size_t>(f)] != f)
            f = parent[static_cast<std::size_t>(f)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(f)])];
        return f;
    };
    std::vector<int> sides(table.edges.size(), 0), edgeFace(table.edges.size(), -1);
    for (std::size_t i = 0; i < nF; ++i)
        for (const auto& [edge, value] : table.faces[i].edges) {
            sides[static_cast<std::size_t>(edge)] += value == 2 ? 2 : 1;
            // Remembers the first face met on each edge; later faces of that edge are joined to
            // its group.
            int& other = edgeFace[static_cast<std::size_t>(edge)];
            if (other < 0)
                other = static_cast<int>(i);
            else
                parent[static_cast<std::size_t>(root(static_cast<int>(i)))] = root(other);
        }
    // Needs a second pass, because the roots are final only after all joins. One edge with a side
    // count other than 2 opens the whole shell.
    std::vector<char> open(nF, 0);
    for (std::size_t i = 0; i < nF; ++i)
        for (const auto& [edge, value] : table.faces[i].edges)
            if (sides[static_cast<std::size_t>(edge)] != 2) open[static_cast<std::size_t>(root(static_cast<int>(i)))] = 1;
    // The signed volume of the closed shells, each triangle taken with the normal towards its
    // face's up side.
    double volume = 0.0;
    for (std::size_t i = 0; i < nF; ++i) {
        if (open[static_cast<std::size_t>(root(static_cast<int>(i)))]) continue;
        const Part3Table::Face& face = table.faces[i];
        for (int t : faceTris[i]) {
            const DVec3 a = point(corner(t, 0)), b = point(corner(t, 1)), c = point(corner(t, 2));
            // Six times this is the triple product, so v is the signed volume of the tetrahedron
            // from the origin to the triangle: unit points on x, y and z give 1/6. Over a closed
            // shell the sum does not depend on where the origin lies.
            const double v = a * qnvec::cross(b, c) / 6;
            const bool reversed = (*m.udTri)[0][static_cast<std::size_t>(t)] == face.down &&
                                  (*m.udTri)[1][static_cast<std::size_t>(t)] == face.up && face.up != face.down;
            volume += reversed ? -v : v;
        }
    }
    int maxLabel = 0, minLabel = 0;
    for (std::size_t i = 0; i < nF; ++i) {
        Part3Table::Face& face = table.faces[i];
        if (open[static_cast<std::size_t>(root(static_cast<int>(i)))]) {
            // An open shell encloses nothing, so both sides of its faces get label 0. For closed
            // shells the sign of the total decides, so either all their faces are swapped or none.
            face.up = face.down = 0;
        } else if (volume < 0) {
            std::swap(face.up, face.down);
        }
        maxLabel = std::max({maxLabel, face.up, face.down});
        minLabel = std::min({minLabel, face.up, face.down});
    }
    // The counts follow from the extreme labels: labels -1, 0, 1 and 2 give two domains and one
    // void. checkTable then refuses the table if a label in between is not used.
    table.numDomains = maxLabel;
    table.numVoids = -minLabel;
    table.type = -1;
    auto part = std::make_shared<Tavrel3Part>(table);
    part->updateType();
    // The first part serves to find the type. It is built again with that type in the table, since
    // duplicate() takes the type of its copy from there.
    if (part->getType() != -1) {
        table.type = part->getType();
        part = std::make_shared<Tavrel3Part>(table);
    }

    auto& vertexMap = *m.vertexMap;
    // Vertices were added in the order of elemVtx, so their map is the identity.
    vertexMap.resize(vtxPts.size());
    std::iota(vertexMap.begin(), vertexMap.end(), 0);
    auto& edgeMap = *m.edgeMap;
    edgeMap.assign(domEdg.begin(), domEdg.end());
    progress.setTaskProgress(1.0);
    return part;
}

}  // namespace qntavrel
