// Partitioning of domains and faces by tool objects: the partitioning object of one entity, the
// composition with all of them and its history, and the hiding of the new entities left inside
// unchanged ones.
#include "geom.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "faceshapedata.h"
#include "geom3.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "geomvirtual.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "sparse.h"

#include "geomsource.h"

namespace {

using AssocPtr = std::shared_ptr<qngeom::GeomAssoc>;
using GeomPtr = std::shared_ptr<Geom>;

// Undoes the complement that marks a reversing entry: output 3 is stored reversed as ~3 = -4, and
// -4 gives 3 again. A plain minus sign could not mark output 0, whereas ~0 is -1.
int absOut(int o) { return o < 0 ? ~o : o; }

// The entries (input, output) of the map of dimension d, a reversing entry's output complemented.
std::vector<std::pair<int, int>> entriesOf(const qngeom::GeomAssoc& a, int d) {
    std::vector<std::pair<int, int>> pairs;
    a.getAssocMapRef(d).getVectorPair(pairs);
    return pairs;
}

// The outputs |o| of the entries of dimension d, outputs at or above limit (as stored) left out.
std::set<int> outputsOf(const qngeom::GeomAssoc& a, int d, int limit) {
    std::set<int> out;
    for (const auto& [in, o] : entriesOf(a, d))
        if (o < limit) out.insert(absOut(o));
    return out;
}

// The result leads from the inputs of earlier to the outputs of later, so nested calls read from
// right to left.
AssocPtr composed(const qngeom::GeomAssoc& later, const qngeom::GeomAssoc& earlier) {
    auto a = std::make_shared<qngeom::GeomAssoc>();
    a->composeAssoc(later, earlier);
    return a;
}

// The geometry keeps ownership of the history, so the reference must not be used after that
// history has been replaced.
const AssocHistory& historyOf(const Geom& g) {
    const std::shared_ptr<AssocHistory>& h = g.getAssocHistory();
    TAVREL_ASSERT(h);
    return *h;
}

// The one parent map of a tool's history, required with "toolshistory".
const AssocPtr& soleParentMap(const Geom& tool) {
    const AssocHistory& h = historyOf(tool);
    TAVREL_ASSERT(h.getNParents() == 1);
    return h.getParentMap(0);
}

// Every vertex named by the vertex pairs must end as many new edges of r (edges that come from
// no edge of the geometry before) as the pairs name it.
void checkVertexPairs(const Geom& r, const qnbase::Vec2Int& pairs) {
    // Parent 0 has to be the geometry before the partitioning: its edge outputs are the old edges,
    // and its vertex map translates the vertex numbers in the pairs to those of r.
    const qngeom::GeomAssoc& a = *historyOf(r).getParentMap(0);
    std::set<int> oldEdges;
    for (const auto& [in, o] : entriesOf(a, 1)) oldEdges.insert(absOut(o));
    std::map<int, int> image;
    for (const auto& [in, o] : entriesOf(a, 0)) image.emplace(in, absOut(o));
    // Counts how many new edges each result vertex should have. For the lists {1, 2} and {2, 3},
    // vertex 2 is named twice and needs two new edges, vertices 1 and 3 need one each.
    std::map<int, int> count;
    for (const qnbase::VecInt& list : pairs)
        for (int v : list) {
            const auto it = image.find(v);
            TAVREL_ASSERT(it != image.end());
            ++count[it->second];
        }
    const qngeom::AdjList& vtxEdg = r.getDomAdj()->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    for (const auto& [w, n] : count) {
        TAVREL_ASSERT(w >= 0 && static_cast<std::size_t>(w) < vtxEdg.size());
        int fresh = 0;
        for (const qngeom::AdjItem& e : vtxEdg[static_cast<std::size_t>(w)])
            if (!oldEdges.count(e.first)) ++fresh;
        // More new edges than named breaks an assumption of the code and asserts; fewer is an
        // outcome the input can cause and is reported as an error.
        TAVREL_ASSERT(fresh <= n);
        if (fresh < n) QN_THROW("Curve_between_vertices_is_not_inside_face");
    }
}

} // namespace

// Gives every domain the same tools: 3 domains and 2 tools make 3 lists of 2. As skipFailed is
// false, the first failure is thrown and the local list of failed entities stays empty.
std::shared_ptr<Geom> Geom::partitionDomains(std::shared_ptr<Geom> geometry, const std::vector<int>& domains,
                                             const std::vector<std::shared_ptr<Geom>>& tools, qnbase::Prop& in,
                                             qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    TAVREL_ASSERT(geometry);
    const std::vector<std::vector<GeomPtr>> toolLists(domains.size(), tools);
    std::vector<int> failed;
    return partitionEntities(geometry, geometry->getSdim(), domains, toolLists, false, failed, in, out, runInfo);
}

// Composes the extracted entity with its tools, takes the pieces that came from the entity, and
// gathers the lower-dimensional entities in them that are new or come from a tool. These form the
// object that later cuts the whole geometry. toolAssocs[i] then leads from tool i, or from the
// parent of that tool with "toolshistory", to the object.
void Geom::getPartitioningObjectForEntity(const Geom& geom, int dim, int ent,
                                          const std::vector<std::shared_ptr<Geom>>& tools, qnbase::Prop& in,
                                          qnbase::Prop&, qnutil::RunInfo& runInfo, std::shared_ptr<Geom>& object,
                                          std::vector<std::shared_ptr<qngeom::GeomAssoc>>& toolAssocs) {
    const bool withAssocs = in.getInt("toolsassoc") != 0;
    const bool byParent = withAssocs && in.getInt("toolshistory") != 0;
    const int s = geom.getSdim();

    std::vector<std::vector<int>> labels;
    // The entity is input 0 and tool t is input t + 1. The parent map indices further down rely on
    // this order.
    std::vector<GeomPtr> inputs{geom.extractEntities(dim, {ent}, labels)};
    inputs.insert(inputs.end(), tools.begin(), tools.end());
    qnbase::Prop compIn(in), compOut;
    const GeomPtr k = comp(inputs, s, compIn, compOut, runInfo);
    TAVREL_ASSERT(k);
    const AssocHistory& kh = historyOf(*k);
    std::vector<int> phys;
    k->getNEntPhysics(phys);
    // In the domain dimension the maps also number the outside, as 0, so 4 domains give a limit of
    // 5.
    const auto limit = [&](int d) { return phys[static_cast<std::size_t>(d)] + (d == s ? 1 : 0); };

    // The pieces of the entity; in the domain dimension the outside of the extracted entity is
    // no piece of it.
    std::vector<int> sel;
    for (const auto& [i, o] : entriesOf(*kh.getParentMap(0), dim))
        if (o < limit(dim) && !(dim == s && i == 0)) sel.push_back(absOut(o));
    AssocPtr toPiece;
    const GeomPtr piece = k->extractEntities(dim, sel, toPiece);
    // After the composition the parents of h are those of kh, the entity first and then the tools,
    // but their maps lead straight into piece.
    AssocHistory h(toPiece);
    h.preCompose(kh);
    const qngeom::GeomAssoc& fromEntity = *h.getParentMap(0);

    std::vector<int> counts;
    piece->getNEnt(counts);
    counts[static_cast<std::size_t>(s)] += 1;

    // keep[g] holds the entities of dimension g that go into the object, bnd[g] those that bound a
    // kept entity of higher dimension and therefore come along with it.
    std::vector<std::set<int>> keep(static_cast<std::size_t>(std::max(dim, 0))), bnd(keep.size());
    const std::shared_ptr<qngeom::DomAdj> adj = dim > 1 ? piece->getDomAdj() : nullptr;
    // The dimensions must run downwards, since bnd[g] is complete only once every higher dimension
    // has been handled. If a tool cuts a domain in one face, that face enters keep[2], its edges
    // and vertices enter bnd, and only the face is extracted.
    for (int g = dim - 1; g >= 0; --g) {
        const auto gi = static_cast<std::size_t>(g);
        const std::set<int> own = outputsOf(fromEntity, g, limit(g));
        for (int i = 0; i < piece->getNumEnt(g); ++i)
            if (!own.count(i) && !bnd[gi].count(i)) keep[gi].insert(i);
        // Tool entities are kept even where they coincide with an entity of the original boundary,
        // which the test against own above leaves out.
        for (std::size_t t = 0; t < tools.size(); ++t)
            for (int o : outputsOf(*h.getParentMap(static_cast<int>(t) + 1), g, limit(g)))
                if (!bnd[gi].count(o)) keep[gi].insert(o);
        for (int n = g - 1; n >= 0; --n) {
            const qngeom::AdjList& down = adj->getAdjForDimPair(g, n, qngeom::MergeVoids);
            for (int u : keep[gi])
                for (const qngeom::AdjItem& e : down[static_cast<std::size_t>(u)])
                    bnd[static_cast<std::size_t>(n)].insert(e.first);
        }
    }

    std::vector<GeomPtr> parts;
    std::vector<AssocPtr> partAssocs;
    for (int a = dim - 1; a >= 0; --a) {
        const std::set<int>& ents = keep[static_cast<std::size_t>(a)];
        if (ents.empty()) continue;
        AssocPtr assoc;
        parts.push_back(piece->extractEntities(a, std::vector<int>(ents.begin(), ents.end()), assoc));
        partAssocs.push_back(assoc);
    }

    AssocPtr toObject;
    // No tool left anything in the entity. The object is then an empty part, and its map relates
    // nothing but the outside to the outside.
    if (parts.empty()) {
        tavrelGeomUtil().createEmptyPart(object, s);
        TAVREL_ASSERT(object);
        toObject = std::make_shared<qngeom::GeomAssoc>(s);
        for (int d = 0; d < s; ++d) toObject->setAssocMapFromLabels(d, {}, counts[static_cast<std::size_t>(d)]);
        toObject->setAssocMapFromLabels(s, {0}, counts[static_cast<std::size_t>(s)]);
    } else if (parts.size() == 1) {
        object = parts[0];
        toObject = partAssocs[0];
    } else {
        qnbase::Prop partsIn(in), partsOut;
        object = comp(parts, s, partsIn, partsOut, runInfo);
        TAVREL_ASSERT(object);
        const AssocHistory& oh = historyOf(*object);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Each part covers only one dimension of the kept entities, so the map from piece to
            // object is the sum of the routes through all parts.
            const AssocPtr c = composed(*oh.getParentMap(static_cast<int>(i)), *partAssocs[i]);
            if (!toObject)
                toObject = c;
            else
                toObject->add(*c);
        }
    }

    // The list gets one entry per tool even when no associations are wanted; the entries are then
    // null.
    toolAssocs.assign(tools.size(), nullptr);
    if (!withAssocs) return;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const qngeom::GeomAssoc& fromTool = *h.getParentMap(static_cast<int>(i) + 1);
        // Read from the right: parent of the tool to tool, tool to piece, piece to object.
        toolAssocs[i] = byParent ? composed(*toObject, *composed(fromTool, *soleParentMap(*tools[i])))
                                 : composed(*toObject, fromTool);
    }
}

// Builds one partitioning object per entity, composes the geometry with all of them in a single
// step, rewrites the history in terms of the caller's geometry and tools, and finally hides
// superfluous new entities if "checkignore" is set. With skipFailed a failure yields null and the
// entities concerned in failed, which must be empty on entry: entries already there also lead to
// null.
std::shared_ptr<Geom> Geom::partitionEntities(std::shared_ptr<Geom>& geometry, int dim,
                                              const std::vector<int>& entities,
                                              const std::vector<std::vector<std::shared_ptr<Geom>>>& toolLists,
                                              bool skipFailed, std::vector<int>& failed, qnbase::Prop& in,
                                              qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    TAVREL_ASSERT(geometry);
    if (toolLists.size() != entities.size())
        QN_THROW("Internal_geometry_error", "One tool list per entity expected.");
    const std::size_t n = entities.size();
    const int s = geometry->getSdim();
    // The one part of an assembly that holds every entity, checked before anything is composed.
    const bool assembly = geometry->isAssembly();
    int part = -1;
    if (assembly) {
        if (entities.empty()) QN_THROW("Internal_geometry_error", "No entity to partition.");
        std::vector<int> partOf;
        geometry->getEntityPartID(dim, partOf);
        for (int e : entities) {
            if (e < 0 || static_cast<std::size_t>(e) >= partOf.size())
                QN_THROW("Internal_geometry_error", "Entity", e, "Entity outside the assembly.");
            const int p = partOf[static_cast<std::size_t>(e)];
            if (part >= 0 && p != part) QN_THROW("Internal_geometry_error", "Entities belong to different parts.");
            part = p;
        }
    }
    std::vector<GeomPtr> objects(n);
    std::vector<std::vector<AssocPtr>> toolAssocs(n);
    for (std::size_t k = 0; k < n; ++k) {
        try {
            getPartitioningObjectForEntity(*geometry, dim, entities[k], toolLists[k], in, out, runInfo, objects[k],
                                           toolAssocs[k]);
        } catch (qnbase::Exception& e) {
            // Going on with the next entity lets the caller learn of all failures in one call;
            // nothing is composed afterwards.
            if (skipFailed) {
                failed.push_back(entities[k]);
                continue;
            }
            // The message numbers faces from 1, so index 0 is reported as face 1.
            if (dim == 2) e.add(QN_SRC, __LINE__, "Failed_to_partition_face", "Face", entities[k] + 1);
            throw;
        }
    }
    if (skipFailed && !failed.empty()) return nullptr;

    qnbase::Prop compIn(in), compOut;
    GeomPtr r;
    if (assembly) {
        r = compAssemblyPart(geometry, part, objects, compIn, compOut, runInfo);
    } else {
        // The geometry is input 0 and the object of entity k is input k + 1; the history is read
        // below by these positions.
        std::vector<GeomPtr> inputs{geometry};
        inputs.insert(inputs.end(), objects.begin(), objects.end());
        r = comp(inputs, s, compIn, compOut, runInfo);
    }
    TAVREL_ASSERT(r);
    out.set("usedrepairtol", compOut.getDouble("usedrepairtol"));
    out.set("usedabsrepairtol", compOut.getDouble("usedabsrepairtol"));

    const AssocHistory& rh = historyOf(*r);
    // Held as a shared pointer of its own, because setAssocHistory below replaces the history that
    // rh refers to.
    const AssocPtr a0 = rh.getParentMap(0);
    // The partitioning objects are unknown to the caller, so their parent maps are dropped and
    // only the map from the geometry stays.
    if (in.getInt("toolsassoc") == 0) {
        r->setAssocHistory(std::make_shared<AssocHistory>(a0));
    } else {
        const bool byParent = in.getInt("toolshistory") != 0;
        // maps[t] for the running tool number t from 1; groups by tool position or tool parent.
        std::vector<AssocPtr> maps{a0};
        std::map<int, std::vector<std::size_t>> groups;
        for (std::size_t k = 0; k < n; ++k) {
            const std::vector<GeomPtr>& tools = toolLists[k];
            for (std::size_t l = 0; l < tools.size(); ++l) {
                const AssocPtr& t = toolAssocs[k][l];
                TAVREL_ASSERT(t);
                int group = static_cast<int>(l);
                if (byParent) {
                    const AssocHistory& th = historyOf(*tools[l]);
                    TAVREL_ASSERT(th.getNParents() == 1);
                    group = th.getParentIndex(0);
                    TAVREL_ASSERT(group >= 0);
                }
                // For two entities with two tools each, grouping by position puts maps 1 and 3 in
                // group 0 and maps 2 and 4 in group 1.
                groups[group].push_back(maps.size());
                maps.push_back(composed(*rh.getParentMap(static_cast<int>(k) + 1), *t));
            }
        }
        std::vector<AssocPtr> parents{a0};
        int next = 0;
        for (const auto& [group, numbers] : groups) {
            // The map iterates in ascending order, and group g must become parent g + 1. A gap in
            // the numbers would shift every later parent, hence the error.
            if (group != next)
                QN_THROW("Tavrel_assertion_failure", "Group", next, "Tool group without tools.");
            ++next;
            // Works on a copy, so that adding the other maps of the group leaves the entry in maps
            // as it was.
            auto p = std::make_shared<qngeom::GeomAssoc>(*maps[numbers[0]]);
            for (std::size_t i = 1; i < numbers.size(); ++i) p->add(*maps[numbers[i]]);
            parents.push_back(p);
        }
        r->setAssocHistory(std::make_shared<AssocHistory>(parents));
    }

    if (s == 3 && dim == 2 && in.got("partobjtovtxpair")) checkVertexPairs(*r, in.getVector2Int("partobjtovtxpair"));

    const bool hide = in.getInt("checkignore") != 0;
    if (!hide || dim < 2) return r;
    const std::vector<int> hidden = hiddenAfterPartition(*r, dim);
    if (hidden.empty()) return r;
    // Taken before the virtualization, because v can be r itself, whose history is read again
    // afterwards.
    const std::shared_ptr<AssocHistory> before = r->getAssocHistory();
    qnbase::Prop ops, opsOut;
    ops.set(dim == 2 ? "ignovtx" : "ignoedg", qnbase::VecInt(hidden.begin(), hidden.end()));
    GeomPtr v = r;
    // Entities are ignored through the virtual interface, so a real result is first wrapped in a
    // virtual geometry; a virtual one is changed in place.
    if (!r->isVirtual()) {
        v = geom_cast(GeomVirtual::createGeomVirtual(s));
        geomvirtual_cast(*v).initVirtual(geomreal_cast(r));
    }
    geomvirtual_cast(*v).virtualizeVirtual(ops, opsOut);
    const std::shared_ptr<AssocHistory> after = v->getAssocHistory();
    TAVREL_ASSERT(after);
    // Puts the earlier history in front, so the parents are again the geometry and, if requested,
    // the tool groups.
    after->preCompose(*before);
    return v;
}

// Looks two dimensions below the partitioned entities: at vertices for faces, at edges for
// domains. A candidate comes from no entity of the old geometry and has exactly two neighbours one
// dimension up, so it merely separates these two. It returns an empty list for dim below 2.
std::vector<int> Geom::hiddenAfterPartition(const Geom& result, int dim) {
    std::vector<int> hidden;
    if (dim < 2) return hidden;
    const qngeom::GeomAssoc& a = *historyOf(result).getParentMap(0);
    std::set<int> old;
    for (const auto& [in, o] : entriesOf(a, dim - 2)) old.insert(absOut(o));
    std::set<int> oldFaces;
    if (dim == 3)
        for (const auto& [in, o] : entriesOf(a, 2)) oldFaces.insert(absOut(o));
    const std::shared_ptr<qngeom::DomAdj> adj = result.getDomAdj();
    const qngeom::AdjList& up = adj->getAdjForDimPair(dim - 2, dim - 1, qngeom::MergeVoids);
    const int m = result.getNumEnt(dim - 2);
    // Remembers the answer per face, since a face is asked about again for each of its candidate
    // edges.
    std::map<int, bool> newCylinder;
    const auto isNewCylinder = [&](int f) {
        const auto it = newCylinder.find(f);
        if (it != newCylinder.end()) return it->second;
        bool yes = false;
        // Faces that come from the old geometry count as not new without a shape query.
        if (!oldFaces.count(f)) {
            qngeom::Direction dir = qngeom::Forward;
            yes = geom3_cast(result).getFaceShapeData(f, dir, qngeom::CylinderShape) != nullptr;
        }
        newCylinder.emplace(f, yes);
        return yes;
    };
    for (int x = 0; x < m; ++x) {
        if (old.count(x) || static_cast<std::size_t>(x) >= up.size()) continue;
        const qngeom::AdjSet& around = up[static_cast<std::size_t>(x)];
        if (around.size() != 2) continue;
        if (dim != 3) {
            hidden.push_back(x);
            continue;
        }
        std::vector<int> faces;
        for (const qngeom::AdjItem& f : around) faces.push_back(f.first);
        // One neighbour that is old or no cylinder is enough to hide the edge; only two new
        // cylinder faces need the closer look below.
        if (!isNewCylinder(faces[0]) || !isNewCylinder(faces[1])) {
            hidden.push_back(x);
            continue;
        }
        const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        // Between two new cylinder faces the edge is hidden only if neither has another new edge.
        // If new edges 5 and 6 both separate the same two faces, 6 keeps 5 visible and 5 keeps 6
        // visible.
        bool furtherNew = false;
        for (int f : faces)
            for (const qngeom::AdjItem& e : facEdg[static_cast<std::size_t>(f)])
                if (e.first != x && !old.count(e.first)) furtherNew = true;
        if (!furtherNew) hidden.push_back(x);
    }
    return hidden;
}
