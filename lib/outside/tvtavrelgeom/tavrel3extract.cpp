// Tavrel3Part::buildExtractedPart: the kernel's new part of an entity extraction.
#include "tavrel3part.h"

#include <algorithm>
#include <string>
#include <utility>

#include "exception.h"

namespace qntavrel {

// Copies the selected entities into a new part with new numbers and mapped domain labels, leaving
// this part unchanged. The passes must run in the order faces, edges, vertices: the face pass
// marks edges that still bound a kept face, the edge pass marks vertices that still end a kept
// edge, and entities without a mark may have to become isolated. Masks or a map of the wrong
// length throw, and out is assigned last, so a failure leaves it as it was. domainMap is only
// read.
void Tavrel3Part::buildExtractedPart(std::shared_ptr<Geom3Part>& out, const std::vector<qnvec::TvBoolVector>& masks,
                                     bool flag, std::vector<int>& domainMap) const {
    const std::size_t nV = table_.vertices.size(), nE = table_.edges.size(), nF = table_.faces.size();
    const int N = table_.numDomains, V = table_.numVoids;
    // The domain mask has one entry more than there are domains, because entry 0 is the exterior.
    const std::size_t sizes[4] = {nV, nE, nF, static_cast<std::size_t>(N) + 1};
    if (masks.size() != 4) QN_THROW("Internal_geometry_error", "Masks", masks.size(), "Four selection masks expected.");
    for (std::size_t d = 0; d < 4; ++d)
        if (masks[d].size() != sizes[d])
            QN_THROW("Internal_geometry_error", "Dimension", d, "Selection mask of another length than the entities.");
    if (domainMap.size() != static_cast<std::size_t>(N) + static_cast<std::size_t>(V) + 1)
        QN_THROW("Internal_geometry_error", "Labels", domainMap.size(), "Domain mapping of another length than the labels.");
    // Labels run from -V for voids up to N, so they are shifted by V. With one void and two
    // domains the map has four entries, and label -1 is at 0, label 0 at 1 and label 2 at 3.
    auto mapped = [&](int label) { return domainMap[static_cast<std::size_t>(label + V)]; };

    Part3Table t;
    t.type = -1;
    t.gtol = table_.gtol;
    // The new counts are the largest labels in the map: -1, 0, 1, 1 gives one domain and one void.
    for (int m : domainMap) {
        t.numDomains = std::max(t.numDomains, m);
        t.numVoids = std::max(t.numVoids, -m);
    }
    // New indices keep the old order, with -1 for entities left out: a mask of 1, 0, 1 gives 0,
    // -1, 1.
    std::vector<int> newIndex[3];
    for (std::size_t d = 0; d < 3; ++d) {
        newIndex[d].assign(sizes[d], -1);
        int n = 0;
        for (std::size_t i = 0; i < sizes[d]; ++i)
            if (masks[d](i)) newIndex[d][i] = n++;
    }
    auto kept = [&](std::size_t d, int i) { return newIndex[d][static_cast<std::size_t>(i)] >= 0; };

    // Where an entity left without faces lies: in the new domain around it when every face it
    // lay on was left out between two selected domains (those domains were joined), else in
    // the exterior.
    auto interior = [&](int face) {
        const Part3Table::Face& f = table_.faces[static_cast<std::size_t>(face)];
        return f.up != f.down && f.up > 0 && f.down > 0 && masks[3](static_cast<std::size_t>(f.up)) &&
               masks[3](static_cast<std::size_t>(f.down));
    };
    // Meant for an entity none of whose faces is kept. Only the upper side of the first face is
    // mapped, which relies on the joined domains sharing one new label.
    auto isolatedIn = [&](const std::vector<int>& faces) {
        if (faces.empty() || !std::all_of(faces.begin(), faces.end(), interior)) return 0;
        return mapped(table_.faces[static_cast<std::size_t>(faces.front())].up);
    };

    std::vector<char> edgeOnFace(nE, 0), vertexOnEdge(nV, 0);
    for (std::size_t f = 0; f < nF; ++f) {
        if (newIndex[2][f] < 0) continue;
        const Part3Table::Face& src = table_.faces[f];
        Part3Table::Face row;
        row.surface = src.surface;
        row.sense = src.sense;
        row.up = mapped(src.up);
        row.down = mapped(src.down);
        row.parBox = src.parBox;
        row.edges.reserve(src.edges.size());
        for (const auto& [e, value] : src.edges) {
            if (!kept(1, e)) continue;
            row.edges.emplace_back(newIndex[1][static_cast<std::size_t>(e)], value);
            edgeOnFace[static_cast<std::size_t>(e)] = 1;
        }
        row.vertexParams.reserve(src.vertexParams.size());
        for (const Part3Table::VertexParam& p : src.vertexParams)
            if (kept(0, p.vertex)) row.vertexParams.push_back({newIndex[0][static_cast<std::size_t>(p.vertex)], p.u, p.v});
        t.faces.push_back(std::move(row));
    }

    std::vector<int> faces;
    for (std::size_t e = 0; e < nE; ++e) {
        if (newIndex[1][e] < 0) continue;
        Part3Table::Edge row = table_.edges[e];
        // A negative start marks an edge without vertices, which must not be used as an index.
        if (row.start >= 0) {
            if (!kept(0, row.start) || !kept(0, row.end)) {
                if (row.start != row.end)
                    QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(e), "Open edge kept without its vertices.");
                // A closed edge can stand without its vertex, so it only loses the reference; an
                // open edge would lose its ends and throws.
                row.start = row.end = -1;
            } else {
                vertexOnEdge[static_cast<std::size_t>(row.start)] = vertexOnEdge[static_cast<std::size_t>(row.end)] = 1;
                row.start = newIndex[0][static_cast<std::size_t>(row.start)];
                row.end = newIndex[0][static_cast<std::size_t>(row.end)];
            }
        }
        if (row.isolated) {
            row.domain = mapped(row.domain);
        } else if (!edgeOnFace[e]) {
            // No kept face uses this edge, so the faces it had in this part decide which domain it
            // now lies in.
            faces.clear();
            for (const auto& item : edgFac_[e]) faces.push_back(item.first);
            row.isolated = true;
            row.domain = isolatedIn(faces);
        }
        t.edges.push_back(std::move(row));
    }

    // The edges at each vertex, for the vertices that keep none of theirs.
    std::vector<std::vector<int>> vertexEdges;
    for (std::size_t v = 0; v < nV; ++v) {
        if (newIndex[0][v] < 0) continue;
        const Part3Table::Vertex& src = table_.vertices[v];
        Part3Table::Vertex row;
        row.point = src.point;
        row.isolated = src.isolated;
        row.domain = src.domain;
        row.relTol = src.relTol;
        if (src.isolated) {
            row.domain = mapped(src.domain);
        } else if (!vertexOnEdge[v]) {
            // Built at the first vertex that needs it and then reused, so an extraction in which
            // no vertex loses its edges skips the work.
            if (vertexEdges.empty()) {
                vertexEdges.resize(nV);
                for (std::size_t e = 0; e < nE; ++e) {
                    const Part3Table::Edge& edge = table_.edges[e];
                    if (edge.start < 0) continue;
                    vertexEdges[static_cast<std::size_t>(edge.start)].push_back(static_cast<int>(e));
                    // A closed edge is entered once at its vertex.
                    if (edge.end != edge.start) vertexEdges[static_cast<std::size_t>(edge.end)].push_back(static_cast<int>(e));
                }
            }
            // The vertex touched its own faces and those of its edges, often the same ones several
            // times, hence the sorting and removal of duplicates.
            faces = src.faces;
            for (int e : vertexEdges[v])
                for (const auto& item : edgFac_[static_cast<std::size_t>(e)]) faces.push_back(item.first);
            std::sort(faces.begin(), faces.end());
            faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
            for (int f : faces)
                if (kept(2, f)) row.faces.push_back(newIndex[2][static_cast<std::size_t>(f)]);
            // A vertex whose edges are gone but which still lies on a kept face is listed on that
            // face; only without such a face does it become isolated.
            if (row.faces.empty()) {
                row.isolated = true;
                row.domain = isolatedIn(faces);
            }
            t.vertices.push_back(std::move(row));
            continue;
        }
        for (int f : src.faces)
            if (kept(2, f)) row.faces.push_back(newIndex[2][static_cast<std::size_t>(f)]);
        t.vertices.push_back(std::move(row));
    }

    auto part = std::make_shared<Tavrel3Part>(std::move(t));
    // The new part has this mark only if the caller asks for it and this part has it too.
    part->cadRep_ = flag && cadRep_;
    part->setResTol(getResTol());
    part->setVoidsLabeled(true);
    // The table was given type -1 above, so this call comes once all entities are in place.
    part->updateType();
    out = std::move(part);
}

}  // namespace qntavrel
