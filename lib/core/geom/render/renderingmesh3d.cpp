// RenderingMesh3D: building from render data, writing back into render data, and assembly
// from a source geometry's meshes.
#include "renderingmesh3d.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom3real.h"
#include "renderdrawgeom.h"
#include "tavrelassert.h"

namespace qngeom {

using qndatacarrier::RenderDrawGeom3D;

namespace {

// Entity numbers carry their direction in the sign: a reversed entity i is stored as ~i, so that
// even number 0 has a reversed form. Thus 3 decodes to 3, -1 to 0 and -4 to 3. Callers test the
// sign themselves before or after decoding, since it is lost here.
int decode(int v) { return v >= 0 ? v : ~v; }

// A cache hint only: results do not depend on it, and a null pointer is skipped so that empty mesh
// slots can be passed.
template <class T> void prefetch(const T* p) {
    if (p) __builtin_prefetch(p);
}

// The transfer walks the embeddings and triangulations in face order, each a few small heap
// blocks: the blocks of the faces ahead are fetched while the current one is written.
void prefetchFace(const std::vector<std::shared_ptr<EmbeddedFaceRenderingMesh>>& faces, int f) {
    // Works in three stages, because each level of pointers must be loaded before the next can be
    // followed: the embedding object 8 faces ahead, its own arrays 4 ahead, and the arrays of its
    // shared mesh 2 ahead. Each stage checks the end of the list and the later two skip empty
    // slots, so the last faces simply fetch less.
    const std::size_t n = faces.size();
    if (static_cast<std::size_t>(f) + 8 < n) prefetch(faces[static_cast<std::size_t>(f) + 8].get());
    if (static_cast<std::size_t>(f) + 4 < n)
        if (const EmbeddedFaceRenderingMesh* E = faces[static_cast<std::size_t>(f) + 4].get()) {
            prefetch(E->mesh.get());
            prefetch(E->points.data());
            prefetch(E->edges.data());
        }
    if (static_cast<std::size_t>(f) + 2 < n)
        if (const EmbeddedFaceRenderingMesh* E = faces[static_cast<std::size_t>(f) + 2].get())
            if (const RenderingMesh3DFac* M = E->mesh.get()) {
                prefetch(M->vertices.data());
                for (const auto& c : M->triCorners) prefetch(c.data());
                prefetch(M->pointVertices.data());
                prefetch(M->edgeVertices.data());
            }
}

// Six floats (min x, max x, min y, max y, min z, max z), empty until widened.
struct Box6 {
    // Minimum above maximum marks the empty box: the first point added replaces both ends of each
    // axis, and merging another empty box of this form changes nothing. A box that nothing was
    // added to is handed out by box() in this inverted state.
    float b[6] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
    void add(float x, float y, float z) {
        b[0] = std::min(b[0], x), b[1] = std::max(b[1], x);
        b[2] = std::min(b[2], y), b[3] = std::max(b[3], y);
        b[4] = std::min(b[4], z), b[5] = std::max(b[5], z);
    }
    void add(const qndatacarrier::BoundingBox3D& o) {
        b[0] = std::min(b[0], o.getMinX()), b[1] = std::max(b[1], o.getMaxX());
        b[2] = std::min(b[2], o.getMinY()), b[3] = std::max(b[3], o.getMaxY());
        b[4] = std::min(b[4], o.getMinZ()), b[5] = std::max(b[5], o.getMaxZ());
    }
    qndatacarrier::BoundingBox3D box() const { return {b[0], b[1], b[2], b[3], b[4], b[5]}; }
};

// Entry 1 of the lists holds edge numbers and entry 2 face numbers; entry 0 is not read. An empty
// outer list is accepted as nothing to do, but a non-empty one needs three entries even when flag
// is set and the faces go unchecked.
void checkLists(const std::vector<std::vector<int>>& lists, int numEdges, int numFaces, bool flag) {
    if (lists.empty()) return;
    TAVREL_ASSERT(lists.size() >= 3);
    for (int e : lists[1]) TAVREL_ASSERT(e >= 0 && e < numEdges);
    if (flag) return;
    for (int f : lists[2]) TAVREL_ASSERT(f >= 0 && f < numFaces);
}

}  // namespace

// Splits one sheet of the render data into a mesh of its own, with local vertex numbers, and finds
// which local vertices lie on the sheet's points and curves by matching global vertex numbers. It
// throws when a point or a curve vertex has no counterpart in the sheet; setFromRenderDrawGeom
// calls it within a try block.
EmbeddedFaceRenderingMesh::EmbeddedFaceRenderingMesh(const RenderDrawGeom3D& rd, int f)
    : mesh(std::make_shared<RenderingMesh3DFac>()) {
    const qndatacarrier::Sheet3D& sheet = rd.getSheet(f);
    const int nv = sheet.getNumberOfVertices(), nt = sheet.getNumberOfTriangles();
    mesh->vertices.resize(static_cast<std::size_t>(nv));
    const float* va = sheet.getVertexArray();
    // Each vertex takes six consecutive floats, the position followed by the normal, so vertex 2
    // starts at float 12.
    for (int k = 0; k < nv; ++k) std::copy(va + 6 * k, va + 6 * k + 6, mesh->vertices[static_cast<std::size_t>(k)].begin());
    const int* ta = sheet.getTriangleArray();
    // The render data interleaves the corners as a0 b0 c0 a1 b1 c1, while the mesh keeps one array
    // per corner. With c = 1 and t = 2 the value comes from index 7.
    for (int c = 0; c < 3; ++c) {
        std::vector<int>& corner = mesh->triCorners[static_cast<std::size_t>(c)];
        corner.resize(static_cast<std::size_t>(nt));
        for (int t = 0; t < nt; ++t) corner[static_cast<std::size_t>(t)] = ta[3 * t + c];
    }
    // Global number -> first local vertex carrying it, for the numbers of the sheet's points
    // and curves only: the others are never looked up.
    const qndatacarrier::Adjacent& sheetPoints = rd.getSheetToPointAdjacent();
    const qndatacarrier::Adjacent& sheetCurves = rd.getSheetToCurveAdjacent();
    const int np = sheetPoints.getNumberOfAdjacents(f), nc = sheetCurves.getNumberOfAdjacents(f);
    std::unordered_map<int, int> local;
    int lo = INT_MAX, hi = INT_MIN;
    // Registers a global number as wanted, with -1 for not yet found, and widens the range lo to
    // hi used to reject other numbers quickly. A number wanted twice, such as an end point shared
    // by two curves, keeps its single entry.
    const auto want = [&](int number) {
        local.emplace(number, -1);
        lo = std::min(lo, number);
        hi = std::max(hi, number);
    };
    for (int j = 0; j < np; ++j) {
        // An out-of-range point is passed over here without an error; the loop that fills
        // pointVertices reports it.
        const int p = sheetPoints.getAdjacents(f)[j];
        if (p >= 0 && static_cast<std::size_t>(p) < rd.pointVertexNumbers.size())
            want(rd.pointVertexNumbers[static_cast<std::size_t>(p)]);
    }
    for (int k = 0; k < nc; ++k) {
        const int c = sheetCurves.getAdjacents(f)[k];
        if (c >= 0 && static_cast<std::size_t>(c) < rd.curveVertexNumbers.size())
            for (int number : rd.curveVertexNumbers[static_cast<std::size_t>(c)]) want(number);
    }
    if (static_cast<std::size_t>(f) < rd.sheetVertexNumbers.size()) {
        const std::vector<int>& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // Interior numbers usually lie beyond every boundary number: no lookup for them.
            if (numbers[i] < lo || numbers[i] > hi) continue;
            const auto it = local.find(numbers[i]);
            // Only the first hit is stored, so with sheet numbers 7, 3, 7 the number 7 maps to
            // local vertex 0.
            if (it != local.end() && it->second < 0) it->second = static_cast<int>(i);
        }
    }
    // Numbers the sheet never carried are dropped, so that a failed find below is the one test for
    // a boundary that is not respected.
    for (auto it = local.begin(); it != local.end();) it = it->second < 0 ? local.erase(it) : std::next(it);
    const std::string face = "Face " + std::to_string(f + 1);

    // The points stay in adjacency order, and entry j of pointVertices belongs to entry j of
    // points. writeFaceToRenderDrawGeom relies on this pairing.
    points.assign(sheetPoints.getAdjacents(f), sheetPoints.getAdjacents(f) + np);
    mesh->pointVertices.resize(static_cast<std::size_t>(np));
    for (int j = 0; j < np; ++j) {
        const int p = points[static_cast<std::size_t>(j)];
        const auto it = p >= 0 && static_cast<std::size_t>(p) < rd.pointVertexNumbers.size()
                            ? local.find(rd.pointVertexNumbers[static_cast<std::size_t>(p)])
                            : local.end();
        if (it == local.end()) QN_THROW(face + " : vertex " + std::to_string(p + 1) + " is not respected in render mesh");
        mesh->pointVertices[static_cast<std::size_t>(j)] = it->second;
    }

    mesh->edgeVertices.resize(static_cast<std::size_t>(nc));
    for (int k = 0; k < nc; ++k) {
        const int c = sheetCurves.getAdjacents(f)[k];
        // Orientation 1 is right for every edge here, because the list below follows the curve's
        // own vertex order. A later reversal changes only this sign, not the list.
        edges.emplace_back(c, 1);
        const std::string notRespected = face + " : edge " + std::to_string(c + 1) + " is not respected in render mesh";
        if (c < 0 || static_cast<std::size_t>(c) >= rd.curveVertexNumbers.size()) QN_THROW(notRespected);
        const std::vector<int>& curveNumbers = rd.curveVertexNumbers[static_cast<std::size_t>(c)];
        std::vector<int>& list = mesh->edgeVertices[static_cast<std::size_t>(k)];
        list.assign(curveNumbers.size(), -1);
        for (std::size_t i = 0; i < curveNumbers.size(); ++i) {
            const auto it = local.find(curveNumbers[i]);
            if (it == local.end()) QN_THROW(notRespected);
            list[i] = it->second;
        }
    }
}

// Places an existing face mesh again without copying its vertices: the new embedding shares the
// mesh and differs only in its points, edges, transform and orientation. The new points and edges
// must keep the order of the source's, since the shared mesh's vertex lists are matched to them by
// index.
EmbeddedFaceRenderingMesh::EmbeddedFaceRenderingMesh(const EmbeddedFaceRenderingMesh& source, const Transform* t,
                                                     bool flip, std::vector<int> pointsIn,
                                                     std::vector<std::pair<int, int>> edgesIn)
    : mesh(source.mesh),
      points(std::move(pointsIn)),
      edges(std::move(edgesIn)),
      transform(source.transform),
      orientation(flip ? -source.orientation : source.orientation) {
    // Multiplying from the left applies t after the placement the source already had, so repeated
    // assemblies accumulate in order. A null t keeps the source's placement.
    if (t) transform.leftMultiplication(*t);
}

// Takes over the caller's mesh pointer, which is null afterwards, and copies the lists. The
// transform and orientation keep their default values.
EmbeddedFaceRenderingMesh::EmbeddedFaceRenderingMesh(std::shared_ptr<RenderingMesh3DFac>&& meshIn,
                                                     const std::vector<int>& pointsIn,
                                                     const std::vector<std::pair<int, int>>& edgesIn)
    : mesh(std::move(meshIn)), points(pointsIn), edges(edgesIn) {}

// Builds everything the render data holds by listing each edge and face number. The slots are
// sized first because setFromRenderDrawGeom asserts their number and does not grow them. A curve
// or sheet that cannot be taken over leaves its slot null.
RenderingMesh3D::RenderingMesh3D(const RenderDrawGeom3D& rd, const Counts& counts, bool edgesOnlyIn)
    : edgesOnly(edgesOnlyIn) {
    TAVREL_ASSERT(rd.getNumberOfPoints() == counts[0]);
    TAVREL_ASSERT(rd.getNumberOfCurves() == counts[1]);
    TAVREL_ASSERT(rd.getNumberOfSheets() == counts[2]);
    edgeMeshes.resize(static_cast<std::size_t>(counts[1]));
    faceMeshes.resize(static_cast<std::size_t>(counts[2]));
    std::vector<std::vector<int>> lists(3);
    for (int e = 0; e < counts[1]; ++e) lists[1].push_back(e);
    for (int f = 0; f < counts[2]; ++f) lists[2].push_back(f);
    setFromRenderDrawGeom(rd, counts, edgesOnly, lists);
}

// Creates only empty slots, to be filled later as assembleFromGeom does; negative counts are taken
// as zero.
RenderingMesh3D::RenderingMesh3D(bool edgesOnlyIn, int numEdges, int numFaces)
    : edgesOnly(edgesOnlyIn),
      edgeMeshes(static_cast<std::size_t>(std::max(numEdges, 0))),
      faceMeshes(static_cast<std::size_t>(std::max(numFaces, 0))) {}

// Replaces the listed slots by meshes read from the render data, edges before faces, because a
// face is accepted only if each adjacent edge has a mesh. With flag set it stops after the edges.
// Slots that are not listed, or whose data is unusable, keep what they had.
void RenderingMesh3D::setFromRenderDrawGeom(const RenderDrawGeom3D& rd, const Counts& counts, bool flag,
                                            const std::vector<std::vector<int>>& lists) {
    TAVREL_ASSERT(edgeMeshes.size() == static_cast<std::size_t>(counts[1]));
    TAVREL_ASSERT(faceMeshes.size() == static_cast<std::size_t>(counts[2]));
    if (lists.empty()) return;
    // Every number is checked before any slot changes: a listed entity outside the slots
    // (or the render data) would otherwise write outside the vectors.
    checkLists(lists, std::min(counts[1], rd.getNumberOfCurves()), std::min(counts[2], rd.getNumberOfSheets()), flag);

    const qndatacarrier::Adjacent& curvePoints = rd.getCurveToPointAdjacent();
    for (int e : lists[1]) {
        const qndatacarrier::Curve3D& curve = rd.getCurve(e);
        // Edges without exactly two end entries are left out, in line with toRenderDrawGeom, which
        // asserts two ends for every edge mesh it writes.
        if (!curve.isValid() || curvePoints.getNumberOfAdjacents(e) != 2) continue;
        // A new object is built instead of overwriting the old one, since assembleFromGeom can
        // make several meshes share one polyline.
        auto edge = std::make_shared<RenderingMesh3DEdg>();
        edge->vertices.resize(static_cast<std::size_t>(curve.getNumberOfVertices()));
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) {
            const qndatacarrier::Vertex3D& v = curve.getVertex(i);
            edge->vertices[static_cast<std::size_t>(i)] = {v.x, v.y, v.z};
        }
        edgeMeshes[static_cast<std::size_t>(e)] = std::move(edge);
    }
    if (flag) return;

    TAVREL_ASSERT(rd.curveVertexNumbers.size() == edgeMeshes.size());
    TAVREL_ASSERT(rd.sheetVertexNumbers.size() == faceMeshes.size());
    const qndatacarrier::Adjacent& sheetCurves = rd.getSheetToCurveAdjacent();
    for (int f : lists[2]) {
        if (!rd.getSheet(f).isValid()) continue;
        try {
            // The check is against the edge slots as they are now, so an edge that was filled by
            // an earlier call counts too. Without it, writeFaceToRenderDrawGeom would later meet a
            // face whose edge has no mesh and fail its assertion.
            for (int k = 0; k < sheetCurves.getNumberOfAdjacents(f); ++k) {
                const int c = sheetCurves.getAdjacents(f)[k];
                if (c < 0 || static_cast<std::size_t>(c) >= edgeMeshes.size() || !edgeMeshes[static_cast<std::size_t>(c)])
                    QN_THROW("Face " + std::to_string(f + 1) + " : adjacent edge " + std::to_string(c + 1) +
                             " is not in Rendering Mesh");
            }
            faceMeshes[static_cast<std::size_t>(f)] = std::make_shared<EmbeddedFaceRenderingMesh>(rd, f);
        } catch (const qnbase::Exception&) {
            // The face keeps its previous slot content and is rendered again later.
        }
    }
}

// Clears the flag on both levels, the embedding and its mesh. A mesh can be shared by several
// embeddings, so the second reset is seen by all of them.
void RenderingMesh3D::clearDetachedFlags() {
    for (const auto& face : faceMeshes) {
        if (!face) continue;
        face->detached = false;
        if (face->mesh) face->mesh->detached = false;
    }
}

// Rebuilds the render data from scratch and numbers the vertices globally as it goes: first the
// points, then the interior vertices of each edge, then those of each face. Steps must stay in
// this order, because edges look up the numbers of their end points and faces those of their
// points and edges. Entities without a mesh are returned in missing.
void RenderingMesh3D::toRenderDrawGeom(const RenderingMesh3D& mesh, const Geom& geom, RenderDrawGeom3D& rd,
                                       std::vector<std::vector<int>>& missing) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    Array<int, 2> upDown;
    geom.getUpDown(upDown, false);
    const int nv = geom.getNumEnt(0), ne = geom.getNumEnt(1), nf = geom.getNumEnt(2), nd = geom.getNumEnt(3);
    TAVREL_ASSERT(mesh.edgeMeshes.size() == static_cast<std::size_t>(ne));
    TAVREL_ASSERT(mesh.faceMeshes.size() == static_cast<std::size_t>(nf));

    rd.allocate(nd, nf, ne, nv);
    rd.setBoundingBox3D(qndatacarrier::BoundingBox3D(
        geom.getMinCoord(0, GeomMesh::BOX1), geom.getMaxCoord(0, GeomMesh::BOX1), geom.getMinCoord(1, GeomMesh::BOX1),
        geom.getMaxCoord(1, GeomMesh::BOX1), geom.getMinCoord(2, GeomMesh::BOX1), geom.getMaxCoord(2, GeomMesh::BOX1)));
    // The number arrays are sized before anything is written, since the edge and face writers
    // index them by entity and expect each entry to be still empty.
    rd.pointVertexNumbers.assign(static_cast<std::size_t>(nv), -1);
    rd.curveVertexNumbers.assign(static_cast<std::size_t>(ne), {});
    rd.sheetVertexNumbers.assign(static_cast<std::size_t>(nf), {});

    // Returns a reference into the adjacency object, which adj keeps alive for the whole function;
    // the pointers taken from it below depend on that.
    const auto list = [&](int a, int b) -> const AdjList& { return adj->getAdjForDimPair(a, b, DropVoids); };
    if (ne > 0 && nf > 0) {
        rd.setCurveToPointAdjacent(list(1, 0));
        rd.setPointToCurveAdjacent(list(0, 1));
    }
    if (nf > 0) {
        rd.setSheetToCurveAdjacent(list(2, 1));
        rd.setSheetToPointAdjacent(list(2, 0));
        rd.setPointToSheetAdjacent(list(0, 2));
        rd.setCurveToSheetAdjacent(list(1, 2));
    }
    if (nd > 0) {
        rd.setSolidToSheetAdjacent(list(3, 2));
        rd.setSolidToCurveAdjacent(list(3, 1));
        rd.setSolidToPointAdjacent(list(3, 0));
        rd.setPointToSolidAdjacent(list(0, 3));
        rd.setCurveToSolidAdjacent(list(1, 3));
        rd.setSheetToSolidAdjacent(list(2, 3));
    }

    // Indexed by dimension like the lists of setFromRenderDrawGeom: edges go to entry 1 and faces
    // to entry 2, while entries 0 and 3 stay empty.
    missing.assign(4, {});
    Array<double, 2> coords;
    geom.getVtxCoord(coords);
    for (int i = 0; i < nv; ++i) {
        rd.point(i) = {coords(0, static_cast<std::uint64_t>(i)), coords(1, static_cast<std::uint64_t>(i)),
                       coords(2, static_cast<std::uint64_t>(i))};
        rd.pointVertexNumbers[static_cast<std::size_t>(i)] = i;
    }
    // Points took the numbers 0 to nv - 1, so the first interior vertex gets nv. The writers
    // advance this counter by reference, which keeps the numbers unique across edges and faces.
    int counter = nv;

    const AdjList* edgeVertices = ne > 0 ? &list(1, 0) : nullptr;
    for (int e = 0; e < ne; ++e) {
        if (static_cast<std::size_t>(e) + 8 < mesh.edgeMeshes.size())
            prefetch(mesh.edgeMeshes[static_cast<std::size_t>(e) + 8].get());
        if (static_cast<std::size_t>(e) + 4 < mesh.edgeMeshes.size())
            if (const RenderingMesh3DEdg* p = mesh.edgeMeshes[static_cast<std::size_t>(e) + 4].get())
                prefetch(p->vertices.data());
        if (!mesh.edgeMeshes[static_cast<std::size_t>(e)]) {
            missing[1].push_back(e);
            continue;
        }
        const AdjSet& ends = (*edgeVertices)[static_cast<std::size_t>(e)];
        TAVREL_ASSERT(ends.size() == 2);
        // The end with orientation 1 is the start. For the entries (4, -1) and (9, 1) the start is
        // 9 and the end 4, whichever comes first in the set.
        const int start = ends[0].second == 1 ? ends[0].first : ends[1].first;
        const int end = ends[0].second == 1 ? ends[1].first : ends[0].first;
        TAVREL_ASSERT(start >= 0 && start < nv && end >= 0 && end < nv);
        const int startNumber = rd.pointVertexNumbers[static_cast<std::size_t>(start)];
        const int endNumber = rd.pointVertexNumbers[static_cast<std::size_t>(end)];
        TAVREL_ASSERT(startNumber >= 0 && endNumber >= 0);
        writeEdgeToRenderDrawGeom(mesh, rd, e, startNumber, endNumber, counter);
    }

    const AdjList* faceEdges = nf > 0 ? &list(2, 1) : nullptr;
    for (int f = 0; f < nf; ++f) {
        prefetchFace(mesh.faceMeshes, f);
        if (mesh.faceMeshes[static_cast<std::size_t>(f)]) {
            writeFaceToRenderDrawGeom(mesh, rd, upDown, f, counter);
            continue;
        }
        // In an edges-only mesh, absent faces are expected and therefore not reported.
        if (!mesh.edgesOnly) missing[2].push_back(f);
        // A face without a mesh still gets a box, the union of the boxes of its written curves.
        // Its sheet is not marked valid, so the solid boxes below skip it and cover that region
        // through the edges instead.
        Box6 box;
        for (const auto& [e, o] : (*faceEdges)[static_cast<std::size_t>(f)])
            if (e >= 0 && e < ne && rd.getCurve(e).isValid()) box.add(rd.getCurve(e).getBoundingBox());
        rd.sheet(f).setBoundingBox(box.box());
    }

    // With nothing missing the outer list itself becomes empty, which is the form that
    // setFromRenderDrawGeom treats as nothing to do.
    if (std::all_of(missing.begin(), missing.end(), [](const std::vector<int>& l) { return l.empty(); }))
        missing.clear();

    if (nd > 0) {
        const AdjList& domFaces = list(3, 2);
        const AdjList& domEdges = list(3, 1);
        // The solid boxes come last because they are merged from the boxes of sheets and curves
        // written above. Edges are included so that a solid still gets an extent where its faces
        // have no mesh.
        for (int j = 0; j < nd; ++j) {
            Box6 box;
            for (const auto& [f, o] : domFaces[static_cast<std::size_t>(j)])
                if (f >= 0 && f < nf && rd.getSheet(f).isValid()) box.add(rd.getSheet(f).getBoundingBox());
            for (const auto& [e, o] : domEdges[static_cast<std::size_t>(j)])
                if (e >= 0 && e < ne && rd.getCurve(e).isValid()) box.add(rd.getCurve(e).getBoundingBox());
            rd.setBoundingBoxSolid(j, box.box());
        }
    }
}

// Copies one polyline into its curve and gives its vertices global numbers. The caller supplies
// the end numbers, so curves that meet at a point share that point's number. The numbers must
// still be empty, so an edge can be written only once per allocation.
void RenderingMesh3D::writeEdgeToRenderDrawGeom(const RenderingMesh3D& mesh, RenderDrawGeom3D& rd, int e,
                                                int startNumber, int endNumber, int& counter) {
    TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < mesh.edgeMeshes.size() && mesh.edgeMeshes[static_cast<std::size_t>(e)]);
    TAVREL_ASSERT(static_cast<std::size_t>(e) < rd.curveVertexNumbers.size() && e < rd.getNumberOfCurves());
    std::vector<int>& numbers = rd.curveVertexNumbers[static_cast<std::size_t>(e)];
    TAVREL_ASSERT(numbers.empty());
    const auto& vertices = mesh.edgeMeshes[static_cast<std::size_t>(e)]->vertices;
    qndatacarrier::Curve3D& curve = rd.curve(e);
    const int n = static_cast<int>(vertices.size());
    curve.reserve(n);
    numbers.resize(vertices.size());
    Box6 box;
    for (int i = 0; i < n; ++i) {
        const auto& v = vertices[static_cast<std::size_t>(i)];
        curve.appendVertex(v[0], v[1], v[2]);
        box.add(v[0], v[1], v[2]);
        // Only interior vertices draw from the counter. With 4 vertices, ends 2 and 5 and the
        // counter at 10, the numbers are 2, 10, 11, 5 and the counter ends at 12.
        numbers[static_cast<std::size_t>(i)] = i == 0 ? startNumber : i == n - 1 ? endNumber : counter++;
    }
    curve.setBoundingBox(box.box());
    curve.setValid(true);
}

// Writes one placed face: its transformed vertices, its triangles with the right winding, and a
// global number for each vertex. All edges of the face must have been written before, since their
// numbers are reused along the boundary to join neighbouring faces.
void RenderingMesh3D::writeFaceToRenderDrawGeom(const RenderingMesh3D& mesh, RenderDrawGeom3D& rd,
                                                const Array<int, 2>& upDown, int f, int& counter) {
    TAVREL_ASSERT(f >= 0 && static_cast<std::size_t>(f) < mesh.faceMeshes.size() && mesh.faceMeshes[static_cast<std::size_t>(f)]);
    TAVREL_ASSERT(f < rd.getNumberOfSheets() && static_cast<std::size_t>(f) < rd.sheetVertexNumbers.size());
    TAVREL_ASSERT(upDown.extent(0) == 2 && static_cast<std::uint64_t>(f) < upDown.extent(1));
    const EmbeddedFaceRenderingMesh& E = *mesh.faceMeshes[static_cast<std::size_t>(f)];
    TAVREL_ASSERT(E.mesh);
    const RenderingMesh3DFac& M = *E.mesh;
    const int nv = static_cast<int>(M.vertices.size());
    const int nt = static_cast<int>(M.triCorners[0].size());
    TAVREL_ASSERT(M.triCorners[1].size() == M.triCorners[0].size() && M.triCorners[2].size() == M.triCorners[0].size());

    qndatacarrier::Sheet3D& sheet = rd.sheet(f);
    // upDown counts domains from 1, the render data from 0; a 0 in the table thus becomes -1.
    sheet.setUpSolid(upDown(0, static_cast<std::uint64_t>(f)) - 1);
    sheet.setDownSolid(upDown(1, static_cast<std::uint64_t>(f)) - 1);
    sheet.allocate(nv, nt);
    Box6 box;
    // The affine map as plain numbers; an identity placement copies the floats unchanged.
    const Array<double, 2>& H = E.transform.ref();
    double A[3][3], t[3];
    // The comparison is exact on purpose of the shortcut: only a true identity skips the
    // arithmetic and the renormalisation, which could alter the last bits of the normals.
    bool identity = true;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            A[r][c] = H(static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(c));
            identity = identity && A[r][c] == (r == c ? 1.0 : 0.0);
        }
        t[r] = H(static_cast<std::uint64_t>(r), 3);
        identity = identity && t[r] == 0.0;
    }
    const float sign = E.orientation == -1 ? -1.0f : 1.0f;
    for (int k = 0; k < nv; ++k) {
        const auto& v = M.vertices[static_cast<std::size_t>(k)];
        if (identity) {
            sheet.setVertex(k, v[0], v[1], v[2], sign * v[3], sign * v[4], sign * v[5]);
            box.add(v[0], v[1], v[2]);
            continue;
        }
        double p[3], n[3];
        for (int r = 0; r < 3; ++r) {
            p[r] = A[r][0] * v[0] + A[r][1] * v[1] + A[r][2] * v[2] + t[r];
            // The normal is turned by the matrix itself, without the translation. That is correct
            // only for rotations, mirrorings and uniform scaling, which is why assembleFromGeom
            // rejects a transform that is not isotropic.
            n[r] = (A[r][0] * v[3] + A[r][1] * v[4] + A[r][2] * v[5]) * sign;
        }
        // Normalised again: a uniformly scaled placement must not scale the normals.
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal is left as it is, since dividing by its length would give NaN.
        if (len > 0)
            for (double& x : n) x /= len;
        const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]), z = static_cast<float>(p[2]);
        sheet.setVertex(k, x, y, z, static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
        box.add(x, y, z);
    }
    sheet.setBoundingBox(box.box());
    // The winding must agree with the normals. A mirroring turns the winding over while the matrix
    // carries the normal along, and orientation -1 negates the normal; either one alone calls for
    // a swap of two corners, and both together cancel out.
    const bool flip = (!identity && E.transform.getDet() < 0) != (E.orientation == -1);
    for (int t = 0; t < nt; ++t) {
        const int a = M.triCorners[0][static_cast<std::size_t>(t)], b = M.triCorners[1][static_cast<std::size_t>(t)],
                  c = M.triCorners[2][static_cast<std::size_t>(t)];
        if (flip)
            sheet.setTriangle(t, a, c, b);
        else
            sheet.setTriangle(t, a, b, c);
    }

    // Local vertex -> global number, built in place in the sheet's numbers (-1: not yet mapped).
    std::vector<int>& global = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
    global.assign(static_cast<std::size_t>(nv), -1);
    const auto mapped = [&](int k) { return k >= 0 && k < nv && global[static_cast<std::size_t>(k)] >= 0; };
    // Each local vertex may be numbered only once; a second attempt means that the point and edge
    // lists of the mesh overlap, and is asserted.
    const auto insert = [&](int k, int number) {
        TAVREL_ASSERT(k >= 0 && k < nv && global[static_cast<std::size_t>(k)] < 0);
        global[static_cast<std::size_t>(k)] = number;
    };
    TAVREL_ASSERT(E.points.size() == M.pointVertices.size());
    for (std::size_t j = 0; j < E.points.size(); ++j) {
        const int p = E.points[j];
        TAVREL_ASSERT(p >= 0 && static_cast<std::size_t>(p) < rd.pointVertexNumbers.size());
        const int number = rd.pointVertexNumbers[static_cast<std::size_t>(p)];
        TAVREL_ASSERT(number >= 0);
        insert(M.pointVertices[j], number);
    }
    TAVREL_ASSERT(E.edges.size() == M.edgeVertices.size());
    for (std::size_t k = 0; k < E.edges.size(); ++k) {
        const auto [c, o] = E.edges[k];
        TAVREL_ASSERT(o != 0);
        TAVREL_ASSERT(c >= 0 && static_cast<std::size_t>(c) < mesh.edgeMeshes.size() &&
                      mesh.edgeMeshes[static_cast<std::size_t>(c)] && rd.getCurve(c).isValid());
        // L gives the local vertices along the edge, numbers the global ones in the curve's order.
        // The ends must already be numbered through the points above, so only the interior is
        // inserted.
        const std::vector<int>& L = M.edgeVertices[k];
        const std::vector<int>& numbers = rd.curveVertexNumbers[static_cast<std::size_t>(c)];
        TAVREL_ASSERT(!L.empty() && mapped(L.front()));
        TAVREL_ASSERT(L.size() == numbers.size());
        const std::size_t size = L.size();
        // With o equal to -1 the curve runs against the list and is read from its far end: for 5
        // vertices, m = 1, 2, 3 take numbers 3, 2, 1. Lists of one or two vertices have no
        // interior.
        for (std::size_t m = 1; m + 1 < size; ++m) insert(L[m], numbers[o == -1 ? size - 1 - m : m]);
        TAVREL_ASSERT(mapped(L.back()));
    }
    // Whatever is still -1 lies inside the face and belongs to no other entity, so it gets a fresh
    // number.
    for (int& g : global)
        if (g < 0) g = counter++;
    sheet.setValid(true);
    sheet.setComplete(true);
}

// Translates the points and edges of a source face into the numbers of the output geometry, in the
// same order, so that they still match the shared mesh's lists. It returns false if a point or
// edge has no image or the output edge has no mesh; the two lists may then be partly filled and
// must not be used.
bool RenderingMesh3D::mapFaceEmbedding(const RenderingMesh3D& inputMesh,
                                       const std::vector<std::vector<InverseEntityMap>>& inverseMaps,
                                       const std::pair<int, int>& source, const RenderingMesh3D& outputMesh,
                                       std::vector<int>& points, std::vector<std::pair<int, int>>& edges) {
    points.clear();
    edges.clear();
    // Only the face number matters here; the caller handles a reversed face by its sign.
    const int v = source.first, face = decode(source.second);
    TAVREL_ASSERT(face >= 0 && static_cast<std::size_t>(face) < inputMesh.faceMeshes.size() &&
                  inputMesh.faceMeshes[static_cast<std::size_t>(face)]);
    const EmbeddedFaceRenderingMesh& E = *inputMesh.faceMeshes[static_cast<std::size_t>(face)];
    TAVREL_ASSERT(E.mesh && E.points.size() == E.mesh->pointVertices.size());
    TAVREL_ASSERT(E.edges.size() == E.mesh->edgeVertices.size());
    TAVREL_ASSERT(inverseMaps.size() >= 2 && v >= 0 && static_cast<std::size_t>(v) < inverseMaps[0].size() &&
                  static_cast<std::size_t>(v) < inverseMaps[1].size());
    const InverseEntityMap& vertexMap = inverseMaps[0][static_cast<std::size_t>(v)];
    const InverseEntityMap& edgeMap = inverseMaps[1][static_cast<std::size_t>(v)];
    for (int p : E.points) {
        const auto it = vertexMap.find(p);
        if (it == vertexMap.end()) return false;
        points.push_back(it->second);
    }
    for (const auto& [g, o] : E.edges) {
        const auto it = edgeMap.find(g);
        if (it == edgeMap.end()) return false;
        const int t = it->second, u = decode(t);
        if (u < 0 || static_cast<std::size_t>(u) >= outputMesh.edgeMeshes.size() ||
            !outputMesh.edgeMeshes[static_cast<std::size_t>(u)])
            return false;
        // A reversed image turns the orientation round: for t = -4 and o = 1 the entry is (3, -1).
        // This fits the reversed polyline that assembleFromGeom stores for such an edge.
        edges.emplace_back(u, t >= 0 ? o : -o);
    }
    return true;
}

// Reuses the meshes of the input geometries for the output, one result per cache position. Edges
// are placed first, because mapFaceEmbedding accepts a face only when its output edges have
// meshes. Entities that cannot be carried over keep a null slot, which toRenderDrawGeom later
// reports as missing.
std::vector<std::shared_ptr<RenderingMesh3D>> RenderingMesh3D::assembleFromGeom(
    const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
    const std::vector<EntityMap>& entityMaps, const std::vector<std::vector<InverseEntityMap>>& inverseMaps,
    bool useTransform) {
    std::vector<std::shared_ptr<RenderingMesh3D>> cache;
    int n = -1;
    for (const auto& input : inputs) {
        const auto& meshes = input->getRenderingMeshCache();
        // Finds the highest cache position filled in any input, scanning down only as far as the
        // best so far. Caches with positions 0 and 2 filled and with only 0 filled give n = 2,
        // hence three results.
        for (int k = static_cast<int>(meshes.size()) - 1; k > n; --k)
            if (meshes[static_cast<std::size_t>(k)]) {
                n = k;
                break;
            }
    }
    if (n < 0) return cache;
    const Transform* T = nullptr;
    if (useTransform) {
        T = output.getTransformFromParentGeom();
        // Returns the still empty cache: without a usable transform nothing is carried over.
        if (!T || !T->isIsotropic()) return cache;
    }
    TAVREL_ASSERT(entityMaps.size() >= 3);
    const int numEdges = output.getNumEdg(), numFaces = output.getNumFac();
    cache.resize(static_cast<std::size_t>(n) + 1);
    for (const auto& input : inputs) {
        const auto& meshes = input->getRenderingMeshCache();
        // The test of meshes[k] must come first: an input's cache can be longer than the result
        // through empty trailing positions, and cache[k] would then be read past its end. The
        // first input with a mesh at k decides edgesOnly.
        for (std::size_t k = 0; k < meshes.size(); ++k)
            if (meshes[k] && !cache[k]) cache[k] = std::make_shared<RenderingMesh3D>(meshes[k]->edgesOnly, numEdges, numFaces);
    }
    // Null when the input has no mesh at position k. When it is not null, cache[k] exists too, as
    // the loop above created it, so the code below uses cache[k] unchecked.
    const auto inputMesh = [&](int v, std::size_t k) -> const RenderingMesh3D* {
        const auto& meshes = inputs[static_cast<std::size_t>(v)]->getRenderingMeshCache();
        return k < meshes.size() ? meshes[k].get() : nullptr;
    };

    const EntityMap& faceMap = entityMaps[2];
    const AdjList& edgeFaces = output.getDomAdj()->getAdjForDimPair(1, 2, DropVoids);
    for (const auto& [E, sources] : entityMaps[1]) {
        TAVREL_ASSERT(sources.size() == 1);
        const auto [v, s] = sources[0];
        TAVREL_ASSERT(v >= 0 && static_cast<std::size_t>(v) < inputs.size() && E >= 0 && E < numEdges);
        // An edge is carried over only if each adjacent face has a single source in the face map;
        // otherwise that face could not reuse its mesh along this edge. An edge without adjacent
        // faces passes.
        bool copied = true;
        for (const auto& [face, o] : edgeFaces[static_cast<std::size_t>(E)]) {
            const auto it = faceMap.find(face);
            if (it == faceMap.end() || it->second.size() != 1) copied = false;
        }
        if (!copied) continue;
        const int g = decode(s);
        for (std::size_t k = 0; k < cache.size(); ++k) {
            const RenderingMesh3D* in = inputMesh(v, k);
            if (!in || g >= static_cast<int>(in->edgeMeshes.size()) || !in->edgeMeshes[static_cast<std::size_t>(g)]) continue;
            const std::shared_ptr<RenderingMesh3DEdg>& polyline = in->edgeMeshes[static_cast<std::size_t>(g)];
            // An unmoved edge in the same direction can share the input's polyline. All other
            // cases work on a copy, so that the input geometry's cache stays unchanged.
            if (!useTransform && s >= 0) {
                cache[k]->edgeMeshes[static_cast<std::size_t>(E)] = polyline;
                continue;
            }
            auto copy = std::make_shared<RenderingMesh3DEdg>(*polyline);
            if (s < 0) std::reverse(copy->vertices.begin(), copy->vertices.end());
            if (useTransform)
                for (auto& p : copy->vertices) {
                    qnvec::DVec3 q(p[0], p[1], p[2]);
                    T->transformPoint(q);
                    p = {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
                }
            cache[k]->edgeMeshes[static_cast<std::size_t>(E)] = std::move(copy);
        }
    }

    std::vector<int> points;
    std::vector<std::pair<int, int>> edges;
    for (const auto& [F, sources] : faceMap) {
        TAVREL_ASSERT(sources.size() == 1);
        const auto [v, s] = sources[0];
        TAVREL_ASSERT(v >= 0 && static_cast<std::size_t>(v) < inputs.size() && F >= 0 && F < numFaces);
        const int g = decode(s);
        for (std::size_t k = 0; k < cache.size(); ++k) {
            const RenderingMesh3D* in = inputMesh(v, k);
            if (!in || g >= static_cast<int>(in->faceMeshes.size()) || !in->faceMeshes[static_cast<std::size_t>(g)]) continue;
            const EmbeddedFaceRenderingMesh& embedding = *in->faceMeshes[static_cast<std::size_t>(g)];
            TAVREL_ASSERT(embedding.mesh && embedding.points.size() == embedding.mesh->pointVertices.size());
            TAVREL_ASSERT(embedding.edges.size() == embedding.mesh->edgeVertices.size());
            // A failure affects only this cache position; the face may still be carried over at
            // another one.
            if (!mapFaceEmbedding(*in, inverseMaps, sources[0], *cache[k], points, edges)) continue;
            // The lists are copied into the new embedding, so both buffers can be used again in
            // the next round. A negative s flips the orientation, and the vertices remain shared
            // with the input.
            cache[k]->faceMeshes[static_cast<std::size_t>(F)] =
                std::make_shared<EmbeddedFaceRenderingMesh>(embedding, useTransform ? T : nullptr, s < 0, points, edges);
        }
    }
    return cache;
}

}  // namespace qngeom
