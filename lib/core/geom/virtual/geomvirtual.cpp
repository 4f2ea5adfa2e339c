// GeomVirtual: the factory, the services shared by the 2-D and 3-D virtual geometries and the
// casts to the mixin.
#include "geomvirtual.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "box.h"
#include "exception.h"
#include "geom2.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomcurve3.h"
#include "hashutil.h"
#include "assochistory.h"
#include "domadj.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "geomassoc.h"
#include "geompart.h"
#include "geomreal.h"
#include "itavrelgeomutil.h"
#include "sparse.h"
#include "prop.h"
#include "tavrelassert.h"
#include "virtualedit.h"
#include "virtualtopo.h"

// Runs Boolean operations and entity edits on geometries that lay a virtual topology over a real
// geometry. csgVirtual unwraps its inputs to real geometries, lets Geom::csg combine those, has
// composeVirtTopo build the matching topology and history, and then translates the kernel's pair
// lists into the final virtual numbering. The real result has to be installed before the topology
// is composed, because the composition reads it. virtualizeVirtual edits the object in place with
// the full mesh entities switched on. The coordinate and circle queries resolve a virtual entity
// to its real entities and merge their answers. The casts move between Geom and the mixin while
// sharing ownership.
GeomVirtual::~GeomVirtual() = default;

// Null means that g is no Geom3Virtual or has no render cache; in both cases keepForMesh is
// accepted. The exception is raised only when a cache exists and mesh-control entities are to be
// kept.
Geom3Virtual* GeomVirtual::renderCacheHolder(Geom& g, bool keepForMesh) {
    auto* g3 = dynamic_cast<Geom3Virtual*>(&g);
    if (!g3 || !g3->getVirtRenderCache()) return nullptr;
    if (keepForMesh)
        QN_THROW("Tavrel_assertion_failure", "Mesh-control entities cannot be kept while a render cache exists.");
    return g3;
}

namespace {

std::size_t slot(int i) { return static_cast<std::size_t>(i); }

// The real geometry under a Boolean input: the input itself when it is real.
std::shared_ptr<Geom> realOf(const std::shared_ptr<Geom>& g) {
    // A real input is returned as the same shared object, not as a copy, so whatever is done to
    // the result is done to the input.
    if (!g->isVirtual()) return g;
    std::shared_ptr<GeomReal> real = geomvirtual_cast(*g).geomRealPtr();
    if (!real) QN_THROW("Internal_geometry_error", "Real geometry object expected");
    // The aliasing constructor points at the Geom side of the object but shares ownership with the
    // GeomReal pointer, so the real geometry lives as long as the returned pointer.
    return std::shared_ptr<Geom>(real, &real->geomReal());
}

// An absent key and a stored 0 give the same answer, so callers cannot tell them apart.
int intOption(const qnbase::Prop& p, const char* key) { return p.got(key) ? p.getInt(key) : 0; }

// Checks the pair list that the kernel wrote under key: four lists, offsets (lists 0 and 2)
// from 0, non-decreasing and within their entity lists (1 and 3), as many offsets per side,
// and with imprint list 2 equal to list 0.
void checkPairList(const std::string& key, const qnbase::Vec2Int& lists, bool imprint) {
    // Pair p of a side is the slice from offsets[p] up to, but not including, offsets[p + 1] of
    // its entity list. Offsets {0, 2, 3} thus describe two pairs, of two entities and one entity,
    // and need at least three entities. translatePairs indexes without checks of its own and
    // relies on this function having passed.
    const auto fail = [&key](const std::string& what) {
        QN_THROW("Internal_geometry_error", "Key", key, "The pair list " + what + ".");
    };
    if (lists.size() != 4) fail("does not hold four lists");
    for (std::size_t side = 0; side < 2; ++side) {
        const qnbase::VecInt& offsets = lists[2 * side];
        const qnbase::VecInt& entities = lists[2 * side + 1];
        // A side without offsets has no pairs. The size comparison after the loop then demands
        // that the other side has none either.
        if (offsets.empty()) continue;
        if (offsets[0] != 0) fail("does not start its offsets at 0");
        for (std::size_t p = 1; p < offsets.size(); ++p)
            if (offsets[p] < offsets[p - 1]) fail("has decreasing offsets");
        if (offsets.back() < 0 || slot(offsets.back()) > entities.size()) fail("has offsets past its entity list");
    }
    if (lists[0].size() != lists[2].size()) fail("has other numbers of pairs on its two sides");
    // With imprint, translatePairs walks both entity lists with the offsets of list 0. Equal
    // offsets are what keep its reads of list 3 within the bounds checked above.
    if (imprint && lists[0] != lists[2]) fail("pairs the two sides other than one to one");
}

// The pair lists of real entities of dimension k translated to the entities of topo.
qnbase::Vec2Int translatePairs(const qnbase::Vec2Int& lists, int k, const qngeom::VirtualTopo& topo, bool imprint) {
    // Several real entities may belong to one virtual entity, and some have none (-1). The sets
    // remove the duplicates and give ascending order. If real edges 3 and 4 both map to virtual
    // edge 1, the pair side {3, 4} becomes {1}, and its offsets go from {0, 2} to {0, 1}.
    qnbase::Vec2Int out(4);
    const qnbase::VecInt &l0 = lists[0], &l1 = lists[1], &l2 = lists[2], &l3 = lists[3];
    for (std::size_t p = 0; p + 1 < l0.size(); ++p) {
        std::set<int> a, b;
        if (imprint) {
            for (int j = l0[p]; j < l0[p + 1]; ++j) {
                const int u = topo.getVirtEntIx(k, l1[slot(j)]), v = topo.getVirtEntIx(k, l3[slot(j)]);
                // In imprint mode position j on one side belongs to position j on the other, so an
                // entity without a virtual counterpart takes its partner out too. In the other
                // mode the two sides are filtered independently.
                if (u == -1 || v == -1) continue;
                a.insert(u);
                b.insert(v);
            }
        } else {
            for (int j = l0[p]; j < l0[p + 1]; ++j)
                if (const int u = topo.getVirtEntIx(k, l1[slot(j)]); u != -1) a.insert(u);
            for (int j = l2[p]; j < l2[p + 1]; ++j)
                if (const int v = topo.getVirtEntIx(k, l3[slot(j)]); v != -1) b.insert(v);
        }
        // A pair that lost a whole side is dropped, so later pairs move up and a pair index in the
        // result can be lower than in the kernel's list.
        if (a.empty() || b.empty()) continue;
        const auto append = [&out](std::size_t side, const std::set<int>& members) {
            qnbase::VecInt& offsets = out[2 * side];
            // The leading 0 is written with the first surviving pair. When none survives, all four
            // lists stay empty.
            if (offsets.empty()) offsets.push_back(0);
            offsets.push_back(offsets.back() + static_cast<int>(members.size()));
            out[2 * side + 1].insert(out[2 * side + 1].end(), members.begin(), members.end());
        };
        // Both sides are appended together, which keeps the number of pairs equal on the two
        // sides.
        append(0, a);
        append(1, b);
    }
    return out;
}

} // namespace

void GeomVirtual::csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool group, qnbase::Prop& in,
                             qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    // The object itself receives the result and its previous geometry is replaced. The inputs must
    // be non-null and of this object's dimension, and at least one of them must be virtual.
    Geom& self = geomVirtual();
    const int sdim = self.getSdim();
    bool virtualInput = false;
    for (const auto& g : inputs) {
        TAVREL_ASSERT(g && g->getSdim() == sdim);
        virtualInput = virtualInput || g->isVirtual();
    }
    if (!virtualInput)
        QN_THROW("Unsupported_operation_on_virtual_geometry",
                 "A Boolean operation on virtual geometries needs a virtual input.");
    const bool imprint = group && intOption(in, "imprint") != 0;
    const bool solidify = intOption(in, "solidify") == 1;
    // The caller's own request is read before the next statement overwrites the key, so that only
    // the lists asked for are translated at the end.
    const int requested = group ? intOption(in, "createpairs") : 0;
    // Bit k asks for the pairs of dimension k, as the test in the translation loop shows; 7 sets
    // bits 0, 1 and 2. The composition for an imprint receives these lists through out, whatever
    // the caller requested. The changed value stays in the caller's property.
    if (imprint) in.setInt("createpairs", 7);

    std::vector<std::shared_ptr<Geom>> realInputs;
    realInputs.reserve(inputs.size());
    for (const auto& g : inputs) realInputs.push_back(realOf(g));
    std::shared_ptr<Geom> result = Geom::csg(realInputs, sdim, group, in, out, runInfo);
    std::shared_ptr<GeomReal> realResult = geomreal_cast(result);

    std::shared_ptr<Geom> empty;
    if (group) {
        if (sdim == 2)
            empty = std::make_shared<Geom2Assembly>();
        else
            empty = std::make_shared<Geom3Assembly>();
    } else {
        tavrelGeomUtil().createEmptyPart(empty, sdim);
    }
    // The virtual side starts from an empty geometry of the right kind, an assembly for a group
    // and a part otherwise. The real result replaces that empty geometry in the next statement.
    initVirtual(geomreal_cast(empty));
    setGeomReal(realResult);

    GeomRealCopyWrapper wrapper(geomRealRef());
    composeVirtTopo(wrapper, out, inputs, group, imprint, solidify);
    useFullMeshGeometry(false);

    if (requested > 0) {
        // This has to follow composeVirtTopo, which reads out with the kernel's real indices and
        // ends by renumbering the virtual entities. The lists are collected first and stored after
        // the loop, so a list that fails its check leaves all of them untranslated in out.
        std::vector<std::pair<std::string, qnbase::Vec2Int>> translated;
        for (int k = 0; k < sdim; ++k) {
            const std::string key = "pairs" + std::to_string(k);
            // With requested equal to 5, for example, dimensions 0 and 2 are handled and dimension
            // 1 is skipped. A requested list that the kernel did not write is skipped as well.
            if (!(requested & (1 << k)) || !out.got(key)) continue;
            const qnbase::Vec2Int lists = out.getVector2Int(key);
            checkPairList(key, lists, imprint);
            translated.emplace_back(key, translatePairs(lists, k, virtualTopoConstRef(), imprint));
        }
        for (const auto& [key, lists] : translated) out.setVector2Int(key, lists);
    }
    self.setType(-1);
    self.updateType();
}

void GeomVirtual::composeVirtTopo(GeomRealCopyWrapper& real, const qnbase::Prop& outProp,
                                  const std::vector<std::shared_ptr<Geom>>& inputs, bool group, bool imprint,
                                  bool solidify) {
    Geom& self = geomVirtual();
    const int sdim = self.getSdim();
    const std::size_t n = inputs.size();
    std::shared_ptr<Geom> before;
    // Without inputs the operation works on this object itself. The copy preserves the old
    // real-to-virtual relation, which the history needs after the topology has been replaced.
    if (n == 0) before = self.duplicate();

    std::vector<std::shared_ptr<qngeom::DomAdj>> inputAdj;
    for (const auto& g : inputs) inputAdj.push_back(realOf(g)->getDomAdj());
    const Geom& result = real.geomReal().geomReal();
    const std::shared_ptr<AssocHistory> realHistory = result.getAssocHistory();
    if (!realHistory) QN_THROW("Internal_geometry_error", "The real result of the operation carries no history.");
    GeomReal::MultipleImages maps;
    GeomReal::getRealOpMultipleInputAssoc(*realHistory, inputAdj, *result.getDomAdj(), result.hasCadRep(), maps);
    // The single-input branch reads maps[0] and the history pairs parents with inputs by position,
    // so the counts must agree. With n equal to 0 there is no input list to compare with.
    if (n > 0 && maps.size() != n)
        QN_THROW("Internal_geometry_error", "Inputs", static_cast<int>(n),
                 "The history of the real result has another number of parents than the operation has inputs.");

    std::vector<int> resultCounts;
    result.getNEnt(resultCounts);
    // The single-input branch does no partitioning of its own and keeps this identity as its link
    // in the history. The other branch replaces it with the association returned by the
    // composition.
    std::shared_ptr<qngeom::GeomAssoc> own = qngeom::GeomAssoc::createIdentity(resultCounts, false);

    // A single input that is not solidified can keep its topology and only needs its real indices
    // renamed. Several inputs, solidify, and the case without inputs go through the full
    // composition.
    if (n != 1 || solidify) {
        std::vector<std::shared_ptr<qngeom::VirtualTopo>> topos;
        for (const auto& g : inputs) {
            if (g->isVirtual()) {
                topos.push_back(geomvirtual_cast(*g).virtualTopo());
            } else {
                // A real input gets a topology initialised from itself, so the composition
                // receives one topology per input, in input order.
                auto t = std::make_shared<qngeom::VirtualTopo>();
                t->init(*g);
                topos.push_back(t);
            }
        }
        own = virtualTopo()->composeVirtTopo(topos, real, group, imprint, solidify, outProp, maps);
        // The composition may have made its own copy of the real geometry through the wrapper.
        // That copy must then become the real geometry here, or the topology would refer to
        // entities of another object.
        if (real.hasCopy()) setGeomReal(real.getCopy());
    } else {
        const std::shared_ptr<Geom>& input = inputs[0];
        input->duplicateGeom(self);
        std::shared_ptr<qngeom::VirtualTopo> topo;
        if (input->isVirtual()) {
            // The topology is copied because the entity maps applied below change it, and the
            // input must keep its own.
            topo = std::make_shared<qngeom::VirtualTopo>(geomvirtual_cast(*input).virtualTopoConstRef());
        } else {
            topo = std::make_shared<qngeom::VirtualTopo>();
            topo->init(*input);
        }
        setVirtualTopo(topo);
        useFullMeshGeometry(true);
        // The copied topology still refers to the real entities of the input. The maps turn those
        // references into entities of the real result, and the real entity counts are then taken
        // from that result.
        topo->applyEntityMaps(maps[0]);
        topo->updateNumRealEnt(real.geomReal());
        topo->changed = true;
    }

    // The history: input virtual -> input real -> real result -> own partitioning -> virtual
    // result -> canonical virtual result.
    AssocHistory history(*realHistory);
    if (n > 0) {
        std::vector<std::shared_ptr<qngeom::GeomAssoc>> toReal;
        for (const auto& g : inputs) {
            if (g->isVirtual()) {
                const qngeom::VirtualTopo& t = geomvirtual_cast(*g).virtualTopoConstRef();
                auto a = std::make_shared<qngeom::GeomAssoc>(g->getSdim());
                for (int d = 0; d <= g->getSdim(); ++d) t.getRealToVirtMap(d, a->getAssocMapRef(d));
                // getRealToVirtMap fills the map from real to virtual. The history runs from the
                // virtual input down to the real one, hence the transposition.
                a->transpose();
                toReal.push_back(a);
            } else {
                std::vector<int> counts;
                g->getNEnt(counts);
                // A real input contributes an identity, which keeps one entry per parent in input
                // order.
                toReal.push_back(qngeom::GeomAssoc::createIdentity(counts, false));
            }
        }
        history.preCompose(toReal);
    } else {
        std::shared_ptr<qngeom::GeomAssoc> a = geomvirtual_cast(*before).getRealToVirtAssoc();
        a->transpose();
        history.preCompose(AssocHistory(a));
    }
    AssocHistory withOwn(own);
    withOwn.preCompose(history);
    // This association must be taken before canonizeEnt renumbers the entities below. That
    // renumbering is added as the last link, from oldToNew.
    AssocHistory toVirtual(getRealToVirtAssoc());
    toVirtual.preCompose(withOwn);

    qngeom::VirtualTopo& topo = *virtualTopo();
    std::vector<std::vector<int>> oldToNew(slot(sdim + 1));
    std::vector<int> counts(slot(sdim + 1));
    for (int d = 0; d <= sdim; ++d) {
        topo.canonizeEnt(d, oldToNew[slot(d)]);
        // The count is read after the dimension has been renumbered, so it describes the numbering
        // that the last link leads to.
        counts[slot(d)] = topo.getNEntMesh(d);
    }
    auto canonical = std::make_shared<AssocHistory>(GeomReal::geomAssocFromMapping(oldToNew, counts));
    canonical->preCompose(toVirtual);
    self.setAssocHistory(canonical);
}

void GeomVirtual::virtualizeVirtual(qnbase::Prop& in, qnbase::Prop& out) {
    for (const char* key : {"ignofac", "ignoedg", "ignovtx", "compedg", "compfac", "compdom", "colledg", "collfac",
                            "collfacregions", "collfactovtxtol", "collfacnarrowtol", "mergvtx", "mergedgkeep",
                            "mergedgremove", "ignoadj", "ignomerged", "forcekeepvtx", "forcecollapse"})
        in.check(key, true);
    in.check("keepformesh", false);
    in.check("render", true);
    in.check("meshrender", true);
    // The properties are checked before the edit starts, so an exception raised here leaves the
    // geometry as it was.
    in.assertChecked();

    Geom& g = geomVirtual();
    // The adjacency is taken before body switches to the full mesh geometry, so it describes the
    // geometry as it stood on entry.
    std::shared_ptr<qngeom::DomAdj> physAdj = g.getDomAdj();
    const auto body = [&] {
        g.setType(-1);
        useFullMeshGeometry(true);
        virtualizeAux(in, out, physAdj);
        useFullMeshGeometry(false);
        setupArcLengthParameters();
        g.updateType();
    };
    if (g.getSdim() == 3)
        qngeom::VirtualEdit::run(geom3virtual_cast(g), body);
    else
        qngeom::VirtualEdit::run(geom2virtual_cast(g), body);
}

// Dimension 2 gives the planar class and every other value the 3-D one; the dimension is not
// validated here. The new object is set up over an empty real part.
std::shared_ptr<GeomVirtual> GeomVirtual::createGeomVirtual(int sdim) {
    std::shared_ptr<GeomVirtual> g;
    if (sdim == 2)
        g = std::make_shared<Geom2Virtual>();
    else
        g = std::make_shared<Geom3Virtual>();
    std::shared_ptr<Geom> part;
    tavrelGeomUtil().createEmptyPart(part, sdim);
    std::shared_ptr<GeomReal> real = std::dynamic_pointer_cast<GeomReal>(part);
    if (!real) QN_THROW("Internal_geometry_error", "Real geometry object expected");
    g->initVirtual(real);
    return g;
}

std::shared_ptr<qngeom::GeomAssoc> GeomVirtual::getRealToVirtAssoc() const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    auto assoc = std::make_shared<qngeom::GeomAssoc>(topo.sdim);
    for (int d = 0; d <= topo.sdim; ++d) topo.getRealToVirtMap(d, assoc->getAssocMapRef(d));
    return assoc;
}

const GeomVirtual& GeomVirtual::getMeshGeometryVirtual(const std::vector<std::vector<int>>& keep,
                                                       std::shared_ptr<Geom>& holder) const {
    // When the mesh and the current entity counts agree, the object itself is returned and holder
    // is left alone. Otherwise the reference points into the copy owned by holder, so the caller
    // must keep holder for as long as the reference is used.
    if (!virtualTopoConstRef().meshEntCountsDiffer()) return *this;
    std::shared_ptr<Geom> copy = geomVirtual().duplicateVirt();
    GeomVirtual& v = geomvirtual_cast(*copy);
    if (keep.empty()) {
        v.useFullMeshGeometry(true);
    } else {
        std::vector<qnvec::Vector<int>> lists;
        for (const auto& k : keep) lists.emplace_back(k.begin(), k.end());
        v.virtualTopo()->buildPhysicsEnt(lists, false, v);
    }
    holder = copy;
    return v;
}

void GeomVirtual::getSubMinMaxCoordVirtual(int dom, Array<double, 2>& min, Array<double, 2>& max,
                                           GeomMesh::BoxType type) const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    qngeom::RealEntList reals;
    // Domains are numbered from 1 here and from 0 in the topology, and the real geometry again
    // expects 1-based numbers. Domain 3 is looked up as index 2, and a real index 4 found there is
    // queried as 5.
    topo.getAllRealEnt(topo.sdim, dom - 1, reals, false);
    const Geom& real = geomRealConstRef().geomReal();
    bool first = true;
    for (const auto& r : reals) {
        if (r.first < 0) continue;
        Array<double, 2> lo, hi;
        real.getSubMinMaxCoord(r.first + 1, lo, hi, type);
        // The first box is taken over whole, so the contents of min and max on entry do not
        // influence the union. If no real domain is found, both arrays keep what the caller
        // passed.
        if (first) {
            min = lo;
            max = hi;
            first = false;
            continue;
        }
        for (std::uint64_t i = 0; i < min.extent(0) && i < lo.extent(0); ++i)
            for (std::uint64_t j = 0; j < min.extent(1) && j < lo.extent(1); ++j) {
                min(i, j) = std::min(min(i, j), lo(i, j));
                max(i, j) = std::max(max(i, j), hi(i, j));
            }
    }
}

std::shared_ptr<CircularEdgeData> GeomVirtual::getCircularDataVirtual(int edge, qngeom::Direction& dir,
                                                                   double relTol) const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    qngeom::RealEntList reals;
    topo.getRealEnt(1, edge, reals, false);
    // The virtual edge is circular only if each of its real edges is circular and all share one
    // circle within the tolerance. In any other case the result is null and dir stays unchanged.
    if (reals.empty()) return nullptr;
    const Geom& real = geomRealConstRef().geomReal();
    const int sdim = real.getSdim();
    std::vector<std::shared_ptr<CircularEdgeData>> parts;
    qngeom::Direction firstDir = qngeom::Forward;
    for (std::size_t i = 0; i < reals.size(); ++i) {
        if (reals[i].first < 0) return nullptr;
        std::shared_ptr<CircularEdgeData> c;
        if (sdim == 2) {
            qngeom::Direction d = qngeom::Forward;
            c = dynamic_cast<const Geom2&>(real).getCircularData(reals[i].first, d, relTol);
            if (i == 0) firstDir = d;
        } else {
            c = dynamic_cast<const Geom3&>(real).getCircularData(reals[i].first, relTol);
        }
        if (!c) return nullptr;
        parts.push_back(c);
    }
    // The scale is the largest magnitude among the radii and centre coordinates. A radius of 2
    // with centre (-5, 1) gives 5. It is passed to the hash map together with the relative
    // tolerance.
    double scale = 0.0;
    for (const auto& c : parts) {
        scale = std::max(scale, c->radius);
        for (int k = 0; k < sdim; ++k) scale = std::max(scale, std::fabs(c->center[k]));
    }
    CoordHashMap circles(4, scale, static_cast<unsigned>(parts.size()), false, relTol, 0.1);
    qnvec::DVec3 centre(0, 0, 0);
    double radius = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double key[4] = {parts[i]->radius, parts[i]->center[0], parts[i]->center[1],
                               sdim == 2 ? 0.0 : parts[i]->center[2]};
        // A part that matches no stored circle lies on another circle.
        if (circles.insert(key, static_cast<int>(i), true).second && i > 0) return nullptr;
        // The parts agree only within the tolerance, so the result uses the mean centre and mean
        // radius instead of favouring one part.
        centre += parts[i]->center;
        radius += parts[i]->radius;
    }
    const double n = static_cast<double>(parts.size());
    // The direction comes from the first real edge alone and is flipped when the virtual edge runs
    // through it backwards: Forward with -1 gives Reverse. In 3-D dir is not written.
    if (sdim == 2)
        dir = reals.front().second == -1 ? (firstDir == qngeom::Forward ? qngeom::Reverse : qngeom::Forward) : firstDir;
    return std::make_shared<CircularEdgeData>(centre / n, radius / n);
}

namespace {

GeomVirtual* asVirtual(Geom& g) {
    if (g.getSdim() <= 1 || !g.isVirtual()) return nullptr;
    // GeomVirtual is reached through the dynamic type of g, so the cast can still give null after
    // the checks above. The callers turn null into an exception.
    return dynamic_cast<GeomVirtual*>(&g);
}

} // namespace

std::shared_ptr<GeomVirtual> geomvirtual_cast(std::shared_ptr<Geom>& g) {
    GeomVirtual* v = g ? asVirtual(*g) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Virtual geometry object expected");
    // The result shares ownership with g, so the geometry stays alive even if the caller releases
    // g.
    return std::shared_ptr<GeomVirtual>(g, v);
}

GeomVirtual& geomvirtual_cast(Geom& g) {
    GeomVirtual* v = asVirtual(g);
    if (!v) QN_THROW("Internal_geometry_error", "Virtual geometry object expected");
    return *v;
}

// Constness is removed only to reuse the lookup above, which does not modify the object, and the
// returned reference is const again.
const GeomVirtual& geomvirtual_cast(const Geom& g) { return geomvirtual_cast(const_cast<Geom&>(g)); }

std::shared_ptr<Geom> geom_cast(const std::shared_ptr<GeomVirtual>& g) {
    if (!g) QN_THROW("Internal_geometry_error", "Geom object expected");
    return std::shared_ptr<Geom>(g, &g->geomVirtual());
}
