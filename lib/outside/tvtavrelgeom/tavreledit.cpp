// Deletion and coercion of the kernel's table parts, and the canonization of its 2-D parts.
#include "tavrel3part.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrel3csg.h"

namespace qntavrel {

namespace {

// One selection option: "all" or a list of indices (other strings select nothing).
struct Selection {
    // When this is set, list stays empty, since readSelection fills one or the other. The string
    // "none" leaves both at their defaults, which is how an option that was not given selects
    // nothing.
    bool all = false;
    std::vector<int> list;
};

// Checks the selection options (absent ones become "none") and "deladjent", then asserts that
// nothing else is left unchecked; returns the value of "deladjent".
int checkDeleteOptions(qnbase::Prop& in, std::initializer_list<const char*> names) {
    // An option that was not given is written back into the caller's in as "none", so
    // readSelection can later ask for its type without a test for presence. Run this before any
    // readSelection on the same names.
    for (const char* name : names) {
        in.check(name, true);
        if (!in.got(name)) in.setString(name, "none");
    }
    // A value stored unchecked is validated here; without one nothing is stored.
    in.check("deladjent", false);
    in.assertChecked();
    // Without the option the value is 1, so entities bordering only deleted domains go too. The
    // callers compare with 0, so any nonzero value has the same effect.
    return in.got("deladjent") ? in.getInt("deladjent") : 1;
}

// Relies on checkDeleteOptions having filled in the absent options: whatever is not a string is
// read as an integer vector.
Selection readSelection(const qnbase::Prop& in, const char* name) {
    Selection s;
    if (in.isString(name))
        s.all = in.getString(name) == "all";
    else
        for (int i : in.getVectorInt(name)) s.list.push_back(i);
    return s;
}

// Throws key with param for the first index outside [lo, hi].
void checkIndices(const std::vector<int>& list, int lo, int hi, const char* key, const char* param) {
    // Both bounds are inclusive and an empty list passes. For a part without entities of the kind,
    // hi is -1 and lo 0, so every index throws. The callers start domains at 1, which rejects the
    // exterior label 0 and the negative void labels.
    for (int i : list)
        if (i < lo || i > hi) QN_THROW(key, param, i);
}

// New index of every kept entity (-1 for the others) and the number kept.
int renumber(const std::vector<char>& keep, std::vector<int>& newIndex) {
    // Kept entities retain their relative order: keep {1, 0, 1, 1} gives newIndex {0, -1, 1, 2}
    // and returns 3. The rebuild functions append rows in the same ascending order, so the
    // position of a row equals its new index. Changing the order in one place breaks the
    // references in the other.
    newIndex.assign(keep.size(), -1);
    int n = 0;
    for (std::size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) newIndex[i] = n++;
    return n;
}

// The history of an edit: entity i of dimension d to newIndex[d][i] (none for -1), old domain
// label l to labels[l + voids], counts the new entities of dimensions 0..sdim - 1.
std::shared_ptr<AssocHistory> editHistory(const std::vector<std::vector<int>>& newIndex, const std::vector<int>& counts,
                                          const std::vector<int>& labels, int voids, int newDomains) {
    // The space dimension follows from the number of index tables, 3 for a 3-D part and 2 for a
    // 2-D one. Domains are no entry of newIndex; they go through their label map below.
    const int sdim = static_cast<int>(newIndex.size());
    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d < sdim; ++d)
        assoc->setAssocMap(d, newIndex[static_cast<std::size_t>(d)], counts[static_cast<std::size_t>(d)]);
    // The new label count is one more than the domains because label 0, the exterior, counts as
    // well. voids gives the shift at which old label 0 sits in labels.
    assoc->setDomainAssocMap(labels, newDomains + 1, voids);
    return std::make_shared<AssocHistory>(assoc);
}

// The coercion's label of old label l: domains stay, voids dissolve except for type -1; every
// label 0 below the space dimension.
std::vector<int> coercedLabels(int type, int sdim, int domains, int voids) {
    // There is one entry per old label from -voids to domains. With two domains and one void the
    // old labels are -1, 0, 1, 2: type -1 yields {-1, 0, 1, 2}, the space dimension yields {0, 0,
    // 1, 2}, and a type between them leaves all four at 0.
    std::vector<int> labels(static_cast<std::size_t>(domains + voids) + 1, 0);
    for (int l = -voids; l <= domains; ++l) {
        int& m = labels[static_cast<std::size_t>(l + voids)];
        if (type == -1)
            m = l;
        else if (type == sdim)
            m = std::max(l, 0);
    }
    return labels;
}

// Both coerce methods accept -1 up to their own space dimension and come here for anything else,
// before the part is touched.
[[noreturn]] void badCoercion() {
    QN_THROW("Internal_error_geometry_decomposition", "Invalid from/to range in coercion");
}

// The table rebuilt from the kept entities: indices renumbered, labels l mapped to
// labels[l + voids], face incidences and vertex parameters of dropped entities left out. An
// edge left on no face lies isolated, as does a vertex left on no edge and inside no face: in
// the exterior, or in their own mapped domain when they were isolated before.
Part3Table rebuild3(const Part3Table& src, const std::vector<std::vector<int>>& newIndex, const std::vector<int>& labels,
                    int type) {
    // Labels run from -V, so the shift by V turns the lowest void label into index 0 of labels.
    const int V = src.numVoids;
    auto mapped = [&](int l) { return labels[static_cast<std::size_t>(l + V)]; };
    Part3Table t;
    t.type = type;
    t.gtol = src.gtol;
    // The counts come from the extreme new labels, not from the source table: labels {-1, 0, 1, 1}
    // give one domain and one void, two old domains having merged into label 1.
    for (int m : labels) {
        t.numDomains = std::max(t.numDomains, m);
        t.numVoids = std::max(t.numVoids, -m);
    }
    const std::vector<int>& vIx = newIndex[0];
    const std::vector<int>& eIx = newIndex[1];
    const std::vector<int>& fIx = newIndex[2];
    // Both flag arrays are indexed by old numbers. The passes must run faces, edges, vertices: the
    // edge pass reads what the face pass stored in edgeOnFace, and the vertex pass reads what the
    // edge pass stored in vertexUsed.
    std::vector<char> edgeOnFace(src.edges.size(), 0), vertexUsed(src.vertices.size(), 0);
    for (std::size_t f = 0; f < src.faces.size(); ++f) {
        if (fIx[f] < 0) continue;
        const Part3Table::Face& s = src.faces[f];
        Part3Table::Face row;
        row.surface = s.surface;
        row.sense = s.sense;
        row.up = mapped(s.up);
        row.down = mapped(s.down);
        row.parBox = s.parBox;
        row.edges.reserve(s.edges.size());
        for (const auto& [e, value] : s.edges) {
            const int ne = eIx[static_cast<std::size_t>(e)];
            if (ne < 0) continue;
            row.edges.emplace_back(ne, value);
            // The flag is set from kept faces alone, so an edge whose faces were all dropped stays
            // at 0 and is recognised as loose in the edge pass.
            edgeOnFace[static_cast<std::size_t>(e)] = 1;
        }
        row.vertexParams.reserve(s.vertexParams.size());
        for (const Part3Table::VertexParam& p : s.vertexParams) {
            const int nv = vIx[static_cast<std::size_t>(p.vertex)];
            if (nv >= 0) row.vertexParams.push_back({nv, p.u, p.v});
        }
        t.faces.push_back(std::move(row));
    }
    t.edges.reserve(src.edges.size());
    for (std::size_t e = 0; e < src.edges.size(); ++e) {
        if (eIx[e] < 0) continue;
        Part3Table::Edge row = src.edges[e];
        // A negative start marks an edge without end vertices, which has nothing to renumber. For
        // the others the callers keep both end vertices of each kept edge, so no -1 from vIx ends
        // up in a row.
        if (row.start >= 0) {
            // The old vertex numbers have to be flagged before the next two statements overwrite
            // them with new ones.
            vertexUsed[static_cast<std::size_t>(row.start)] = vertexUsed[static_cast<std::size_t>(row.end)] = 1;
            row.start = vIx[static_cast<std::size_t>(row.start)];
            row.end = vIx[static_cast<std::size_t>(row.end)];
        }
        // An edge that was isolated already follows its domain through the label map. One that
        // loses its faces here has no domain label to carry over and gets 0; coercion to type 1
        // does this to the edges of the faces it drops.
        if (row.isolated) {
            row.domain = mapped(row.domain);
        } else if (!edgeOnFace[e]) {
            row.isolated = true;
            row.domain = 0;
        }
        t.edges.push_back(std::move(row));
    }
    t.vertices.reserve(src.vertices.size());
    for (std::size_t v = 0; v < src.vertices.size(); ++v) {
        if (vIx[v] < 0) continue;
        const Part3Table::Vertex& s = src.vertices[v];
        Part3Table::Vertex row;
        row.point = s.point;
        row.relTol = s.relTol;
        for (int f : s.faces)
            if (fIx[static_cast<std::size_t>(f)] >= 0) row.faces.push_back(fIx[static_cast<std::size_t>(f)]);
        // A vertex on a kept edge or inside a kept face is not isolated, so it needs no domain.
        // Coercion to type 0 drops all edges and faces, and with them gone each remaining vertex
        // comes out isolated.
        if (s.isolated) {
            row.isolated = true;
            row.domain = mapped(s.domain);
        } else if (!vertexUsed[v] && row.faces.empty()) {
            row.isolated = true;
        }
        t.vertices.push_back(std::move(row));
    }
    return t;
}

// The 2-D counterpart of rebuild3.
Part2Table rebuild2(const Part2Table& src, const std::vector<std::vector<int>>& newIndex, const std::vector<int>& labels,
                    int type) {
    // In 2-D the edges carry the up and down labels that faces carry in 3-D, so there is no face
    // pass and no isolated edge; the vertex pass still has to follow the edge pass because of
    // vertexUsed.
    const int V = src.numVoids;
    auto mapped = [&](int l) { return labels[static_cast<std::size_t>(l + V)]; };
    Part2Table t;
    t.type = type;
    t.gtol = src.gtol;
    for (int m : labels) {
        t.numDomains = std::max(t.numDomains, m);
        t.numVoids = std::max(t.numVoids, -m);
    }
    const std::vector<int>& vIx = newIndex[0];
    std::vector<char> vertexUsed(src.vertices.size(), 0);
    t.edges.reserve(src.edges.size());
    for (std::size_t e = 0; e < src.edges.size(); ++e) {
        if (newIndex[1][e] < 0) continue;
        Part2Table::Edge row = src.edges[e];
        if (row.start >= 0) {
            vertexUsed[static_cast<std::size_t>(row.start)] = vertexUsed[static_cast<std::size_t>(row.end)] = 1;
            row.start = vIx[static_cast<std::size_t>(row.start)];
            row.end = vIx[static_cast<std::size_t>(row.end)];
        }
        row.up = mapped(row.up);
        row.down = mapped(row.down);
        t.edges.push_back(std::move(row));
    }
    t.vertices.reserve(src.vertices.size());
    for (std::size_t v = 0; v < src.vertices.size(); ++v) {
        if (vIx[v] < 0) continue;
        Part2Table::Vertex row = src.vertices[v];
        // The whole old row was copied, so just the domain needs changing: mapped for a vertex
        // isolated before, 0 for one whose edges were all dropped.
        if (row.isolated) {
            row.domain = mapped(row.domain);
        } else if (!vertexUsed[v]) {
            row.isolated = true;
            row.domain = 0;
        }
        t.vertices.push_back(row);
    }
    return t;
}

// The domain mapping arrives in the kernel's own vector type, while the rebuild and history
// helpers take a standard one.
std::vector<int> toStd(const qnvec::Vector<int>& v) { return std::vector<int>(v.begin(), v.end()); }

}  // namespace

// --- 3-D ---

void Tavrel3Part::keepEdited(Part3Table table, bool deriveType, const std::shared_ptr<AssocHistory>& history) {
    // del passes a table of type -1 and has the real type derived from the new entities, then
    // copied back so that table_ and getType() agree. coerce passes the requested type and leaves
    // it as given. The history is set after the table is in place.
    replaceTable(std::move(table));
    if (deriveType) {
        updateType();
        table_.type = getType();
    }
    setAssocHistory(history);
}

// Deletion marks are worked out from faces to edges to vertices, since each level depends on what
// survives above it. Then the labels on both sides of deleted faces are joined, the survivors
// renumbered and a new table built. The current table is only read until keepEdited, so a throw
// from the checks leaves it as it was.
void Tavrel3Part::del(qnbase::Prop& in, qnbase::Prop&) {
    const int delAdj = checkDeleteOptions(in, {"point", "edge", "face", "subdomain"});
    const Part3Table& src = table_;
    const int nV = getNumVtx(), nE = getNumEdg(), nF = getNumFac(), N = src.numDomains, V = src.numVoids;
    const Selection points = readSelection(in, "point"), edges = readSelection(in, "edge"),
                    faces = readSelection(in, "face"), domains = readSelection(in, "subdomain");
    // The indices go straight into the mark arrays below, so they must be in range before the
    // first mark is set.
    checkIndices(points.list, 0, nV - 1, "Vertex_index_not_valid", "Vertex");
    checkIndices(edges.list, 0, nE - 1, "Edge_index_not_valid", "Edge");
    checkIndices(faces.list, 0, nF - 1, "Face_index_not_valid", "Face");
    checkIndices(domains.list, 1, N, "Domain_index_out_of_range", "Domain");

    // Entry 0 stands for the exterior and is not marked: "all" fills from entry 1, and listed
    // domains start at 1.
    std::vector<bool> delDom(static_cast<std::size_t>(N) + 1, false);
    if (domains.all) std::fill(delDom.begin() + 1, delDom.end(), true);
    for (int d : domains.list) delDom[static_cast<std::size_t>(d)] = true;
    // Zero and negative labels are answered before the array is read, which has no entries for
    // voids.
    auto gone = [&](int label) { return label > 0 && delDom[static_cast<std::size_t>(label)]; };

    std::vector<char> delF(static_cast<std::size_t>(nF), 0), delE(static_cast<std::size_t>(nE), 0),
        delV(static_cast<std::size_t>(nV), 0);
    for (int f : faces.list) delF[static_cast<std::size_t>(f)] = 1;
    for (std::size_t f = 0; f < delF.size(); ++f) {
        const Part3Table::Face& x = src.faces[f];
        // "all" takes just the faces with a domain on both sides, so outer boundaries stay. The
        // adjacency rule needs at least one positive label: with domain 1 deleted, a face labelled
        // 1 and 0 goes, one labelled 1 and 2 stays because domain 2 remains, and one labelled 0
        // and 0 is not affected.
        if (faces.all && x.up > 0 && x.down > 0) delF[f] = 1;
        // A face whose positive labels all name deleted domains.
        if (delAdj != 0 && (x.up > 0 || x.down > 0) && (x.up <= 0 || gone(x.up)) && (x.down <= 0 || gone(x.down)))
            delF[f] = 1;
    }

    for (int e : edges.list) delE[static_cast<std::size_t>(e)] = 1;
    if (edges.all)
        for (std::size_t e = 0; e < delE.size(); ++e)
            if (src.edges[e].isolated && src.edges[e].domain > 0) delE[e] = 1;
    // An edge with faces goes exactly when the last of them goes, whether selected or not.
    // Selecting an edge that still bounds a kept face is an error, because that face would lose
    // part of its boundary. An edge on no face keeps the mark its selection gave it.
    for (std::size_t e = 0; e < delE.size(); ++e) {
        const EdgAdjFac& around = edgFac_[e];
        if ((around.size() == 0)) continue;
        auto kept = std::find_if(around.begin(), around.end(),
                                 [&](const auto& item) { return !delF[static_cast<std::size_t>(item.first)]; });
        if (kept == around.end())
            delE[e] = 1;
        else if (delE[e])
            QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Edge", static_cast<int>(e)}, {"Face", kept->first}},
                     "Edge of a kept face selected for deletion");
    }

    for (int v : points.list) delV[static_cast<std::size_t>(v)] = 1;
    if (points.all)
        for (std::size_t v = 0; v < delV.size(); ++v)
            if (src.vertices[v].isolated && src.vertices[v].domain > 0) delV[v] = 1;
    // Per vertex: a kept edge at it (-1 for none) and whether anything uses it.
    std::vector<int> keptEdge(static_cast<std::size_t>(nV), -1);
    // This separates vertices that merely lost their edges from those that never had one; the
    // latter are not removed as a side effect.
    std::vector<char> used(static_cast<std::size_t>(nV), 0);
    for (std::size_t e = 0; e < delE.size(); ++e) {
        const Part3Table::Edge& x = src.edges[e];
        if (x.start < 0) continue;
        for (int v : {x.start, x.end}) {
            used[static_cast<std::size_t>(v)] = 1;
            if (!delE[e]) keptEdge[static_cast<std::size_t>(v)] = static_cast<int>(e);
        }
    }
    // A kept edge protects its end vertices, and selecting one of them throws. Without a kept
    // edge, a vertex that some edge or face used goes unless a kept face still contains it.
    // Isolated vertices go by selection alone, and a selected vertex inside a kept face is removed
    // without an error.
    for (std::size_t v = 0; v < delV.size(); ++v) {
        const Part3Table::Vertex& x = src.vertices[v];
        if (keptEdge[v] >= 0) {
            if (delV[v])
                QN_THROW("Internal_geometry_error",
                         qnbase::IntParams{{"Vertex", static_cast<int>(v)}, {"Edge", keptEdge[v]}},
                         "Vertex of a kept edge selected for deletion");
            continue;
        }
        const bool inKeptFace =
            std::any_of(x.faces.begin(), x.faces.end(), [&](int f) { return !delF[static_cast<std::size_t>(f)]; });
        if ((used[v] || !x.faces.empty()) && !inKeptFace) delV[v] = 1;
    }

    // Labels joined through the deleted faces.
    qnvec::Vector<std::pair<int, int>> pairs;
    // Removing a face opens the way between its two sides, so each pair tells the mapping which
    // labels now belong together.
    for (std::size_t f = 0; f < delF.size(); ++f)
        if (delF[f]) pairs.emplace_back(src.faces[f].up, src.faces[f].down);
    qnvec::Vector<int> map;
    // The result is read like the labels of a coercion, with old label l at index l + V.
    qngeom::findDomainMapping(pairs, delDom, V, N, map);
    const std::vector<int> labels = toStd(map);

    std::vector<std::vector<int>> newIndex(3);
    std::vector<int> counts(3);
    // From here on the three arrays mean the opposite of their names: 1 is kept and 0 deleted, as
    // renumber expects.
    for (char& x : delV) x = !x;
    for (char& x : delE) x = !x;
    for (char& x : delF) x = !x;
    counts[0] = renumber(delV, newIndex[0]);
    counts[1] = renumber(delE, newIndex[1]);
    counts[2] = renumber(delF, newIndex[2]);
    Part3Table t = rebuild3(src, newIndex, labels, -1);
    // The domain count has to be read from t before the table is moved away in the next statement.
    std::shared_ptr<AssocHistory> history = editHistory(newIndex, counts, labels, V, t.numDomains);
    keepEdited(std::move(t), true, history);
}

// Coercion decides by target type which entities survive, then renumbers, rebuilds and records
// history by the same helpers as del. Type -1 keeps all entities and labels and changes just the
// type.
void Tavrel3Part::coerce(int type, qnbase::Prop& in, qnbase::Prop&) {
    if (in.got("repairtol")) in.check("repairtol", false);
    in.assertChecked();
    if (type < -1 || type > 3) badCoercion();
    std::shared_ptr<AssocHistory> prior;
    if (type == 3 && getType() >= 0 && getType() < 3) {
        // Going from a lower type to a solid needs domains first, otherwise every face would have
        // nonpositive labels and be dropped below. The history of this step is copied because
        // keepEdited installs a new one over it.
        solidify();
        if (std::shared_ptr<AssocHistory> h = getAssocHistory()) prior = std::make_shared<AssocHistory>(*h);
    }
    // The table is bound and its counts read after solidify, which may have changed both.
    const Part3Table& src = table_;
    const int N = src.numDomains, V = src.numVoids;
    const std::vector<int> labels = coercedLabels(type, 3, N, V);
    auto mapped = [&](int l) { return labels[static_cast<std::size_t>(l + V)]; };
    std::vector<char> keepV(src.vertices.size(), 1), keepE(src.edges.size(), 1), keepF(src.faces.size(), 1);
    if (type == 0 || type == 1) std::fill(keepF.begin(), keepF.end(), 0);
    if (type == 0) std::fill(keepE.begin(), keepE.end(), 0);
    // A face stays if a domain lies on at least one side. Void labels have been mapped to 0 by
    // now, so a face between a void and the exterior is dropped.
    if (type == 3)
        for (std::size_t f = 0; f < keepF.size(); ++f) keepF[f] = mapped(src.faces[f].up) > 0 || mapped(src.faces[f].down) > 0;
    // Edges: to 3 those on a kept face or isolated inside a domain; to 2 those on a face.
    if (type == 3 || type == 2)
        for (std::size_t e = 0; e < keepE.size(); ++e) {
            const EdgAdjFac& around = edgFac_[e];
            if (type == 2)
                keepE[e] = !(around.size() == 0);
            else if ((around.size() == 0))
                keepE[e] = src.edges[e].isolated && mapped(src.edges[e].domain) > 0;
            else
                keepE[e] = std::any_of(around.begin(), around.end(),
                                       [&](const auto& item) { return keepF[static_cast<std::size_t>(item.first)] != 0; });
        }
    // Vertices: on a kept edge, inside a kept face (a face at all for 2), isolated inside a
    // domain for 3; every vertex for 0 and -1.
    if (type >= 1) {
        // The edge decisions must be final here, as a vertex survives through its kept edges. For
        // type 1 that is the sole reason to stay, so isolated vertices are dropped.
        std::vector<char> onEdge(src.vertices.size(), 0);
        for (std::size_t e = 0; e < keepE.size(); ++e)
            if (keepE[e] && src.edges[e].start >= 0)
                onEdge[static_cast<std::size_t>(src.edges[e].start)] = onEdge[static_cast<std::size_t>(src.edges[e].end)] = 1;
        for (std::size_t v = 0; v < keepV.size(); ++v) {
            const Part3Table::Vertex& x = src.vertices[v];
            bool keep = onEdge[v];
            if (type == 2) keep = keep || !x.faces.empty();
            if (type == 3)
                keep = keep || (x.isolated && mapped(x.domain) > 0) ||
                       std::any_of(x.faces.begin(), x.faces.end(), [&](int f) { return keepF[static_cast<std::size_t>(f)] != 0; });
            keepV[v] = keep;
        }
    }
    std::vector<std::vector<int>> newIndex(3);
    std::vector<int> counts(3);
    counts[0] = renumber(keepV, newIndex[0]);
    counts[1] = renumber(keepE, newIndex[1]);
    counts[2] = renumber(keepF, newIndex[2]);
    Part3Table t = rebuild3(src, newIndex, labels, type);
    std::shared_ptr<AssocHistory> history = editHistory(newIndex, counts, labels, V, t.numDomains);
    keepEdited(std::move(t), false, history);
    // For all types but -1 the label map has turned the voids into 0, so none remain labelled.
    if (type != -1) setVoidsLabeled(false);
    // The history now set covers the coercion alone, from the solidified table to the new one.
    // Putting the solidify step in front makes it start from the entities the caller knew.
    if (prior) getAssocHistory()->preCompose(*prior);
}

// --- 2-D ---

void Tavrel2Part::keepEdited(Part2Table table, bool deriveType, const std::shared_ptr<AssocHistory>& history) {
    // The table is checked before anything is replaced, so a rejected one leaves the part alone.
    // The type is saved first because the table is moved from in the exchange.
    checkTable(table);
    const int type = table.type;
    Part2Table before = std::exchange(table_, std::move(table));
    // Entities, adjacency and boxes are all derived from table_, so they are renewed before
    // setType looks at them.
    rebuildEntities();
    resetAdjCache();
    resetBoxes();
    try {
        // The type is checked against the new entities.
        setType(type);
    } catch (...) {
        // If the new entities do not fit the type, the old table is put back and the error passed
        // on; the history has not been replaced at that point.
        setTable(std::move(before));
        throw;
    }
    if (deriveType) {
        updateType();
        table_.type = getType();
    }
    setAssocHistory(history);
}

// The steps are those of the 3-D deletion with edges in the role of faces. A selected edge can
// therefore go without a check against something it bounds, while vertices of kept edges remain
// protected.
void Tavrel2Part::del(qnbase::Prop& in, qnbase::Prop&) {
    const int delAdj = checkDeleteOptions(in, {"point", "edge", "subdomain"});
    const Part2Table& src = table_;
    const int nV = getNumVtx(), nE = getNumEdg(), N = src.numDomains, V = src.numVoids;
    const Selection points = readSelection(in, "point"), edges = readSelection(in, "edge"),
                    domains = readSelection(in, "subdomain");
    checkIndices(points.list, 0, nV - 1, "Vertex_index_not_valid", "Vertex");
    checkIndices(edges.list, 0, nE - 1, "Edge_index_not_valid", "Edge");
    checkIndices(domains.list, 1, N, "Domain_index_out_of_range", "Domain");

    std::vector<bool> delDom(static_cast<std::size_t>(N) + 1, false);
    if (domains.all) std::fill(delDom.begin() + 1, delDom.end(), true);
    for (int d : domains.list) delDom[static_cast<std::size_t>(d)] = true;
    auto gone = [&](int label) { return label > 0 && delDom[static_cast<std::size_t>(label)]; };

    std::vector<char> delE(static_cast<std::size_t>(nE), 0), delV(static_cast<std::size_t>(nV), 0);
    for (int e : edges.list) delE[static_cast<std::size_t>(e)] = 1;
    // "all" takes the edges between two domains. By the adjacency rule, deleting domain 2 removes
    // an edge labelled 2 and 0 but keeps one labelled 1 and 2.
    for (std::size_t e = 0; e < delE.size(); ++e) {
        const Part2Table::Edge& x = src.edges[e];
        if (edges.all && x.up > 0 && x.down > 0) delE[e] = 1;
        if (delAdj != 0 && (x.up > 0 || x.down > 0) && (x.up <= 0 || gone(x.up)) && (x.down <= 0 || gone(x.down)))
            delE[e] = 1;
    }
    for (int v : points.list) delV[static_cast<std::size_t>(v)] = 1;
    if (points.all)
        for (std::size_t v = 0; v < delV.size(); ++v)
            if (src.vertices[v].isolated && src.vertices[v].domain > 0) delV[v] = 1;
    std::vector<int> keptEdge(static_cast<std::size_t>(nV), -1);
    std::vector<char> used(static_cast<std::size_t>(nV), 0);
    for (std::size_t e = 0; e < delE.size(); ++e) {
        const Part2Table::Edge& x = src.edges[e];
        if (x.start < 0) continue;
        for (int v : {x.start, x.end}) {
            used[static_cast<std::size_t>(v)] = 1;
            if (!delE[e]) keptEdge[static_cast<std::size_t>(v)] = static_cast<int>(e);
        }
    }
    for (std::size_t v = 0; v < delV.size(); ++v) {
        if (keptEdge[v] >= 0) {
            if (delV[v])
                QN_THROW("Internal_geometry_error",
                         qnbase::IntParams{{"Vertex", static_cast<int>(v)}, {"Edge", keptEdge[v]}},
                         "Vertex of a kept edge selected for deletion");
            continue;
        }
        // The vertex has no kept edge at this point. If it ever had an edge it goes along with it;
        // an isolated one keeps the mark from its selection.
        if (used[v]) delV[v] = 1;
    }

    // The labels on the two sides of each deleted edge are joined, as those of deleted faces are
    // in 3-D.
    qnvec::Vector<std::pair<int, int>> pairs;
    for (std::size_t e = 0; e < delE.size(); ++e)
        if (delE[e]) pairs.emplace_back(src.edges[e].up, src.edges[e].down);
    qnvec::Vector<int> map;
    qngeom::findDomainMapping(pairs, delDom, V, N, map);
    const std::vector<int> labels = toStd(map);

    std::vector<std::vector<int>> newIndex(2);
    std::vector<int> counts(2);
    // The marks are turned into keep flags for renumber, so the names read inverted from here.
    for (char& x : delV) x = !x;
    for (char& x : delE) x = !x;
    counts[0] = renumber(delV, newIndex[0]);
    counts[1] = renumber(delE, newIndex[1]);
    Part2Table t = rebuild2(src, newIndex, labels, -1);
    std::shared_ptr<AssocHistory> history = editHistory(newIndex, counts, labels, V, t.numDomains);
    keepEdited(std::move(t), true, history);
}

// Works as in 3-D with one level less: edges hold the domain labels, and type 2 is the solid one.
void Tavrel2Part::coerce(int type, qnbase::Prop& in, qnbase::Prop&) {
    if (in.got("repairtol")) in.check("repairtol", false);
    in.assertChecked();
    if (type < -1 || type > 2) badCoercion();
    std::shared_ptr<AssocHistory> prior;
    if (type == 2 && getType() >= 0 && getType() < 2) {
        // Edges need domains beside them to survive the test for type 2 below, so they are made
        // first; the table is read and its history copied only afterwards.
        solidify();
        if (std::shared_ptr<AssocHistory> h = getAssocHistory()) prior = std::make_shared<AssocHistory>(*h);
    }
    const Part2Table& src = table_;
    const int N = src.numDomains, V = src.numVoids;
    const std::vector<int> labels = coercedLabels(type, 2, N, V);
    auto mapped = [&](int l) { return labels[static_cast<std::size_t>(l + V)]; };
    std::vector<char> keepV(src.vertices.size(), 1), keepE(src.edges.size(), 1);
    if (type == 0) std::fill(keepE.begin(), keepE.end(), 0);
    if (type == 2)
        for (std::size_t e = 0; e < keepE.size(); ++e) keepE[e] = mapped(src.edges[e].up) > 0 || mapped(src.edges[e].down) > 0;
    if (type >= 1) {
        std::vector<char> onEdge(src.vertices.size(), 0);
        for (std::size_t e = 0; e < keepE.size(); ++e)
            if (keepE[e] && src.edges[e].start >= 0)
                onEdge[static_cast<std::size_t>(src.edges[e].start)] = onEdge[static_cast<std::size_t>(src.edges[e].end)] = 1;
        // For type 1 a vertex must lie on an edge. Type 2 also keeps isolated vertices inside a
        // domain, but not those in the exterior or in a void, whose labels map to 0. Types 0 and
        // -1 skip this block and keep all vertices.
        for (std::size_t v = 0; v < keepV.size(); ++v)
            keepV[v] = onEdge[v] || (type == 2 && src.vertices[v].isolated && mapped(src.vertices[v].domain) > 0);
    }
    std::vector<std::vector<int>> newIndex(2);
    std::vector<int> counts(2);
    counts[0] = renumber(keepV, newIndex[0]);
    counts[1] = renumber(keepE, newIndex[1]);
    Part2Table t = rebuild2(src, newIndex, labels, type);
    std::shared_ptr<AssocHistory> history = editHistory(newIndex, counts, labels, V, t.numDomains);
    keepEdited(std::move(t), false, history);
    if (type != -1) setVoidsLabeled(false);
    // As in 3-D, the solidify step is placed before the coercion, so the combined history leads
    // from the original entities to the final ones.
    if (prior) getAssocHistory()->preCompose(*prior);
}

// --- Canonization of 2-D parts ---

void canonize2(Tavrel2Part& part, bool intersect, bool solidify) {
    // With both flags set the message names the self intersection. The throw comes before the part
    // is changed.
    if (intersect || solidify)
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Space dimension", 2,
                 intersect ? "Self intersection of 2-D parts is not offered" : "Solidification of 2-D parts is not offered");
    // Edges merge only through vertices that the call's own face merging left with two edges,
    // and a 2-D part has no faces: the table and type stay, split edges stay split.
    const std::vector<int> counts = {part.getNumVtx(), part.getNumEdg(), part.getNumDom()};
    // Nothing was renumbered, so each vertex, edge and domain maps to itself. The part's previous
    // history is replaced, so that what a caller reads afterwards describes this call.
    part.setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)));
}

}  // namespace qntavrel
