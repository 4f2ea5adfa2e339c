// Two-part test assemblies: table parts carrying the real and part mixins, an assembly over
// plain vectors carrying the real and assembly mixins, and table geometries with chosen flags.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "geomassembly.h"
#include "geompart.h"
#include "geomreal.h"
#include "geomutil.h"
#include "model/tablegeom.h"

namespace modeltest {

// The entities sel[d] of table t with everything that bounds them, as a new table geometry.
// labels[d] lists the entities of d taken: the selected ones in request order (repeats
// dropped), then the closure's additions in increasing order; selected domain labels take the
// boundary entities they touch. The new geometry keeps that order; its domains are the selected
// labels, numbered from 1, every other label becoming the outside 0. A number outside the
// table throws "Internal_geometry_error".
inline std::shared_ptr<TableGeom> extractTable(const GeomTable& t, const std::vector<std::vector<int>>& sel,
                                               std::vector<std::vector<int>>& labels) {
    // Dimension top holds domain labels and bnd the entities that separate domains. The table
    // needs sdim of at least 1, since bnd is unsigned and would wrap at 0.
    const auto top = static_cast<std::size_t>(t.sdim), bnd = top - 1;
    if (sel.size() > top + 1) QN_THROW("Internal_geometry_error", "More lists than dimensions");
    // Indexed by dimension, and read only below top, because domains are checked against the label
    // range instead.
    const int sizes[] = {static_cast<int>(t.vtx.size()), static_cast<int>(t.edges.size()),
                         static_cast<int>(t.faces.size())};
    // out keeps the order in which entities were taken and taken answers whether one is already
    // in; the two are filled together in take().
    std::vector<std::vector<int>> out(top + 1);
    std::vector<std::set<int>> taken(top + 1);
    auto take = [&](std::size_t d, int e) {
        // Domain labels run from -nVoids (finite voids) through 0 (outside) to nDom, while other
        // entities are plain indices from 0. With one void and two domains, -1 to 2 are accepted.
        const bool inside = d == top ? e >= -t.nVoids && e <= t.nDom : e >= 0 && e < sizes[d];
        if (!inside) QN_THROW("Internal_geometry_error", "Entity", e, "Entity outside the table");
        // insert() reports true only for a new element, which is what drops repeats without
        // disturbing the order.
        if (taken[d].insert(e).second) out[d].push_back(e);
    };
    // A std::set iterates in increasing order, so additions collected in one are appended sorted.
    auto takeAll = [&](std::size_t d, const std::set<int>& es) {
        for (int e : es) take(d, e);
    };
    // The request goes in before any closure step, so requested entities receive the lowest new
    // numbers.
    for (std::size_t d = 0; d < sel.size(); ++d)
        for (int e : sel[d]) take(d, e);
    std::set<int> more;
    // A boundary entity is needed if either of its sides is a selected label. Selecting 0
    // therefore takes everything that touches the outside.
    for (std::size_t b = 0; b < t.upDown.size(); ++b)
        if (taken[top].count(t.upDown[b][0]) || taken[top].count(t.upDown[b][1])) more.insert(static_cast<int>(b));
    takeAll(bnd, more);
    if (t.sdim == 3) {
        std::set<int> edges, vertices;
        // This loop also sees the faces just added for the selected domains, so it has to come
        // after them and before the edges are closed below.
        for (int f : out[2]) {
            for (const auto& [e, sense] : t.faces[static_cast<std::size_t>(f)].edges) edges.insert(e);
            // The vertex recorded with the face is taken too, since the copy of the face refers to
            // it by number.
            vertices.insert(t.faces[static_cast<std::size_t>(f)].vertex);
        }
        takeAll(1, edges);
        takeAll(0, vertices);
    }
    more.clear();
    // In 1-D, dimension 1 is the domains and there are no edges whose ends could be followed.
    if (t.sdim > 1)
        for (int e : out[1]) {
            more.insert(t.edges[static_cast<std::size_t>(e)].start);
            more.insert(t.edges[static_cast<std::size_t>(e)].end);
        }
    // Vertices already taken are skipped by take(), so overlaps with the request or the faces do
    // no harm.
    takeAll(0, more);

    // Maps old numbers to new ones per dimension. The comparison d == top adds 1 for domains,
    // which count from 1: selecting only domain 2 maps 2 to 1, while the first vertex taken maps
    // to 0.
    std::vector<std::map<int, int>> newOf(top + 1);
    for (std::size_t d = 0; d <= top; ++d)
        for (std::size_t k = 0; k < out[d].size(); ++k) newOf[d][out[d][k]] = static_cast<int>(k) + (d == top);
    GeomTable n;
    n.sdim = t.sdim;
    for (int v : out[0]) n.vtx.push_back(t.vtx[static_cast<std::size_t>(v)]);
    if (t.sdim > 1)
        for (int e : out[1]) {
            // Works on a copy, so the source table stays unchanged. The lookups with at() succeed
            // because the closure took both end vertices.
            TableEdge edge = t.edges[static_cast<std::size_t>(e)];
            edge.start = newOf[0].at(edge.start);
            edge.end = newOf[0].at(edge.end);
            n.edges.push_back(edge);
        }
    if (t.sdim == 3)
        for (int f : out[2]) {
            TableFace face = t.faces[static_cast<std::size_t>(f)];
            // Only the edge number changes; the sense stored beside it is kept.
            for (auto& [e, sense] : face.edges) e = newOf[1].at(e);
            face.vertex = newOf[0].at(face.vertex);
            n.faces.push_back(face);
        }
    // A label that was not selected becomes the outside. With only domain 2 selected, a boundary
    // entity labelled {2, 0} turns into {1, 0}.
    auto label = [&](int l) { return newOf[top].count(l) ? newOf[top].at(l) : 0; };
    for (int b : out[bnd]) {
        const auto& ud = t.upDown[static_cast<std::size_t>(b)];
        n.upDown.push_back({{label(ud[0]), label(ud[1])}});
    }
    // Counts every selected label, so a selected void or the outside becomes an ordinary domain of
    // the new table.
    n.nDom = static_cast<int>(out[top].size());
    // The caller's lists are replaced only here, so an entity refused earlier leaves them
    // untouched.
    labels.swap(out);
    return make(n);
}

// A part: a table geometry with the real and part mixins. extractEntities and
// extractEntitiesExplicit go through extractTable; the explicit form's domain lists hold, per
// boundary entity taken, its up and down label in this part.
class TablePart : public TableGeom, public GeomReal, public GeomPart {
public:
    explicit TablePart(GeomTable t) : TableGeom(std::move(t)) {}

    // The mixin reaches the geometry through this accessor; both are the same object here, so it
    // returns itself.
    Geom& geomReal() override { return *this; }
    const Geom& geomReal() const override { return *this; }
    Geom& geomPart() override { return *this; }
    const Geom& geomPart() const override { return *this; }

    // The copy has the dynamic type TablePart, which the assembly relies on when it casts the
    // duplicates of its parts.
    std::shared_ptr<Geom> duplicate() const override {
        auto copy = std::make_shared<TablePart>(table());
        duplicateGeom(*copy);
        return copy;
    }
    void partitionEdgeFromParamReal(int, const std::vector<double>&, bool, std::vector<int>&,
                                    std::vector<int>&) override {
        QN_THROW("Unsupported_operation_on_this_type_of_object");
    }
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override {
        // Checked before the conversion to an unsigned size, which would turn a negative dimension
        // into a huge one.
        if (dim < 0 || dim > getSdim()) QN_THROW("Internal_geometry_error", "Dimension outside the table");
        // Lists for the lower dimensions stay empty; only the last, for dim itself, carries the
        // request.
        std::vector<std::vector<int>> sel(static_cast<std::size_t>(dim) + 1);
        sel.back() = ents;
        return extractTable(table(), sel, labels);
    }
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override {
        auto g = extractTable(table(), entities, map);
        domainMap.clear();
        // The boundary list exists even if the request had fewer lists, because extractTable
        // returns one for each dimension. The labels written here are those of this part, before
        // renumbering, in the same order as the entities in map.
        for (int b : map[static_cast<std::size_t>(getSdim()) - 1]) {
            const auto& ud = table().upDown[static_cast<std::size_t>(b)];
            domainMap.push_back({ud[0], ud[1]});
        }
        return g;
    }
};

// An assembly of table parts over plain vectors. Its counts come from the maps as the concrete
// assemblies' do; initIndexMaps numbers the parts directly and inverts through
// qngeom::initAss2partIx. Slots the tests do not need throw "Unsupported_operation_on_this_type_of_object".
class TableAssembly : public Geom, public GeomReal, public GeomAssembly {
public:
    using Parts = std::vector<std::shared_ptr<TablePart>>;

    // Numbered by initIndexMaps.
    TableAssembly(int sdim, Parts parts) : sdim_(sdim), parts_(std::move(parts)) { initIndexMaps(); }

    using GeomAssembly::extractAss2PartIxMapping;
    using GeomAssembly::updateAssemIndexMaps;
    using GeomAssembly::updateAssemIndexMapsAux;

    // --- Geom ---
    std::string getClassID() const override { return "TableAssembly"; }
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override { unsupported(); }
    void deserializeRaw(ISerialStream&) override { unsupported(); }
    int getSdim() const override { return sdim_; }
    bool isEntityLinear(int, int) const override { unsupported(); }
    void getLinearEntityData(int, int, LinearEntityData&) const override { unsupported(); }
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int, bool) const override { unsupported(); }
    void getVtxCoord(Array<double, 2>&) const override { unsupported(); }
    // Dimensions outside the geometry count as empty. Domains are handled separately because their
    // map also lists the voids and the outside.
    int getNumEnt(int d) const override {
        if (d < 0 || d > sdim_) return 0;
        if (d == sdim_) return getNumDom();
        return static_cast<std::size_t>(d) < a2p_.size() ? static_cast<int>(a2p_[static_cast<std::size_t>(d)].size()) : 0;
    }
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override { unsupported(); }
    std::shared_ptr<Geom> duplicate() const override {
        // Starts without parts, for which the constructor builds empty maps; duplicateAssembly
        // then fills in parts and maps.
        auto copy = std::make_shared<TableAssembly>(sdim_, Parts{});
        duplicateGeom(*copy);
        duplicateAssembly(*copy);
        return copy;
    }
    bool isVirtual(int, int) const override { return false; }
    bool isVirtual() const override { return false; }
    bool isAssembly() const override { return true; }
    int getNumParts() const override { return static_cast<int>(parts_.size()); }
    void getEntityPartID(int dim, std::vector<int>& v) const override { computeEntityPartID(*this, dim, v); }
    void getEntityIndicesInPart(int dim, std::vector<int>& v) const override {
        computeEntityIndicesInPart(*this, dim, v);
    }
    bool isSolid() const override { return true; }
    int getNumVtx() const override { return getNumEnt(0); }
    int getNumEdg() const override { return getNumEnt(1); }
    // The top-level map has one entry per finite void, one for the outside and one per domain. For
    // assembly3() that is 5 entries, so 5 - 1 - 1 = 3 domains. The size test gives 0 for a map too
    // short to hold even voids and outside.
    int getNumDom() const override {
        const auto top = static_cast<std::size_t>(sdim_);
        if (top >= a2p_.size() || a2p_[top].size() < static_cast<std::size_t>(nVoids_) + 1) return 0;
        return static_cast<int>(a2p_[top].size()) - nVoids_ - 1;
    }
    int getNumFiniteVoids() const override { return nVoids_; }
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>&) const override { unsupported(); }
    void getEdgVtx(Array<int, 2>&) const override { unsupported(); }
    void getUpDownExt(Array<int, 2>&) const override { unsupported(); }
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs&) const override { unsupported(); }
    int getEdgCrvSense(int) const override { unsupported(); }
    int getBndMfdSense(int) const override { unsupported(); }
    void getSubMinMaxCoord(int, Array<double, 2>&, Array<double, 2>&, BoxType) const override { unsupported(); }
    void getEdgParam(Array<double, 2>&) const override { unsupported(); }
    void computeEdgePolygon(int) const override { unsupported(); }
    void transform(const qngeom::Transform&, qnbase::Prop&, qnbase::Prop&) override { unsupported(); }
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override {
        return extractEntitiesAssembly(dim, ents, labels);
    }
    void checkValidityImpl(double) const override {}

    // --- GeomReal ---
    Geom& geomReal() override { return *this; }
    const Geom& geomReal() const override { return *this; }
    void partitionEdgeFromParamReal(int, const std::vector<double>&, bool, std::vector<int>&,
                                    std::vector<int>&) override {
        unsupported();
    }
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override {
        return extractEntitiesExplicitAssembly(entities, map, domainMap);
    }

    // --- GeomAssembly ---
    Geom& geomAssembly() override { return *this; }
    const Geom& geomAssembly() const override { return *this; }
    const qngeom::AssemblyToPartMap& getAss2PartIx() const override { return a2p_; }
    const qngeom::PartToAssemblyMap& getPart2AssIx() const override { return p2a_; }
    const qnvec::Vector<int>& getPartNFiniteVoids() const override { return partVoids_; }
    int& getNFiniteVoidsRef() override { return nVoids_; }
    // Returns shared ownership of the part itself and not a copy, so changes made through it are
    // seen by the assembly.
    std::shared_ptr<GeomPart> getPart(int part) const override { return parts_.at(index(part)); }
    // A geometry of another type, or null, is refused before the slot is touched. The index maps
    // are not renewed, so after putting in a part with different entity counts they no longer
    // match until they are rebuilt.
    void setPart(int part, const std::shared_ptr<Geom>& geom) override {
        auto tablePart = std::dynamic_pointer_cast<TablePart>(geom);
        if (!tablePart) QN_THROW("Internal_geometry_error", "TablePart expected");
        parts_.at(index(part)) = tablePart;
    }
    void duplicateAssembly(GeomAssembly& target) const override {
        // The reference cast throws std::bad_cast if the target is another kind of assembly. The
        // target must be a different object, because its parts are dropped before the source's are
        // read.
        auto& t = dynamic_cast<TableAssembly&>(target);
        t.parts_.clear();
        for (const auto& part : parts_) t.parts_.push_back(std::dynamic_pointer_cast<TablePart>(part->duplicate()));
        // The maps are copied and not rebuilt, so a numbering that differs from the one
        // initIndexMaps gives survives duplication. The dimension is not copied; duplicate()
        // passes it to the constructor.
        t.a2p_ = a2p_;
        t.p2a_ = p2a_;
        t.partVoids_ = partVoids_;
        t.nVoids_ = nVoids_;
    }
    // Builds the part-to-assembly map in locals and moves it into the members at the end. It
    // relies on the parts' own counts alone, so it can be run again after parts have changed. The
    // constructor runs it from its body, when all members are initialised.
    void initIndexMaps() override {
        const auto top = static_cast<std::size_t>(sdim_);
        qngeom::PartToAssemblyMap p2a(top + 1, std::vector<qnvec::Vector<int>>(parts_.size()));
        qnvec::Vector<int> voids;
        int nVoids = 0;
        // The total number of voids has to be known before any label is given, because numbering
        // starts at its negative.
        for (const auto& part : parts_) {
            voids.push_back(part->getNumFiniteVoids());
            nVoids += voids.back();
        }
        // Below the top dimension, numbers run on from part to part. In assembly2() part 0 has
        // edges 0 to 7 and part 1 has 8 to 11.
        for (std::size_t d = 0; d < top; ++d) {
            int next = 0;
            for (std::size_t p = 0; p < parts_.size(); ++p)
                for (int k = 0; k < parts_[p]->getNumEnt(static_cast<int>(d)); ++k) p2a[d][p].push_back(next++);
        }
        // Voids count up from -nVoids to -1 and domains from 1, both across all parts. Each part's
        // list holds its voids, then the shared outside 0, then its domains, so local label l sits
        // at position l + voids[p]. For assembly3() the lists are {0, 1, 2} and {-1, 0, 3}.
        int nextVoid = -nVoids, nextDom = 1;
        for (std::size_t p = 0; p < parts_.size(); ++p) {
            for (int k = 0; k < voids[p]; ++k) p2a[top][p].push_back(nextVoid++);
            // Every part has this entry even without voids or domains; leaving it out would shift
            // the position of all labels behind it.
            p2a[top][p].push_back(0);
            for (int k = 0; k < parts_[p]->getNumDom(); ++k) p2a[top][p].push_back(nextDom++);
        }
        // The inverse map is derived from the finished local p2a and voids, so this comes before
        // the swaps, which leave the old contents in the locals.
        qngeom::initAss2partIx(voids, nVoids, p2a, a2p_);
        p2a_.swap(p2a);
        partVoids_.swap(voids);
        nVoids_ = nVoids;
    }

protected:
    void adj(const DimPairs&, AdjGraphs&, bool) const override { unsupported(); }

private:
    // Being marked noreturn, it can form the whole body of a slot with a return type, with no
    // dummy value to return.
    [[noreturn]] static void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }
    // The sign is tested first, since a negative number would otherwise convert to a large
    // unsigned index. getPart and setPart both go through here.
    std::size_t index(int part) const {
        if (part < 0 || static_cast<std::size_t>(part) >= parts_.size())
            QN_THROW("Internal_geometry_error", "Part", part, "Part outside the assembly");
        return static_cast<std::size_t>(part);
    }
    std::shared_ptr<qngeom::Box> makeBox(BoxType) const override { unsupported(); }
    void checkType(int) const override {}
    // This and the next two hand out the members for writing. The maps and void counts describe
    // the same numbering, so a change to one has to be matched in the others.
    qngeom::AssemblyToPartMap& getAss2PartIxRef() override { return a2p_; }
    qngeom::PartToAssemblyMap& getPart2AssIxRef() override { return p2a_; }
    qnvec::Vector<int>& getPartNFiniteVoidsRef() override { return partVoids_; }

    int sdim_;
    // Shared with whoever supplied them; only duplicate() makes separate parts.
    Parts parts_;
    // Indexed by dimension, then by entity; the sizes of its lists are where the entity counts
    // come from.
    qngeom::AssemblyToPartMap a2p_;
    // Indexed by dimension, part and position within the part; for domains the position is the
    // local label plus the part's number of voids.
    qngeom::PartToAssemblyMap p2a_;
    qnvec::Vector<int> partVoids_;
    // The sum of partVoids_, used by getNumDom() to separate voids from domains.
    int nVoids_ = 0;
};

// Base (TableGeom or TablePart) reporting itself virtual or an assembly as asked.
template <class Base>
class Flagged : public Base {
public:
    // The table is passed on unchanged; the flags affect only the two queries below and not the
    // geometry.
    Flagged(GeomTable t, bool isVirtual, bool isAssembly)
        : Base(std::move(t)), virtual_(isVirtual), assembly_(isAssembly) {}
    using Base::isVirtual;
    // Overriding this form alone would hide the overload that takes arguments; the
    // using-declaration keeps both callable.
    bool isVirtual() const override { return virtual_; }
    bool isAssembly() const override { return assembly_; }

private:
    bool virtual_;
    bool assembly_;
};

// a with the entities of b appended behind its own (b's indices shifted, its domain labels
// mapped by labelOf); counts of domains and voids are the caller's.
inline GeomTable join(GeomTable a, const GeomTable& b, const std::function<int(int)>& labelOf) {
    // The offsets are taken before anything is appended, as the sizes of a grow afterwards. With 8
    // vertices in a, vertex 0 of b becomes 8.
    const int nv = static_cast<int>(a.vtx.size()), ne = static_cast<int>(a.edges.size());
    a.vtx.insert(a.vtx.end(), b.vtx.begin(), b.vtx.end());
    // Loops over copies so that the numbers can be shifted without altering b.
    for (TableEdge e : b.edges) {
        e.start += nv;
        e.end += nv;
        a.edges.push_back(e);
    }
    for (TableFace f : b.faces) {
        for (auto& [e, sense] : f.edges) e += ne;
        f.vertex += nv;
        a.faces.push_back(f);
    }
    // Only b's labels are mapped; those of a keep their meaning. Entities that coincide in space
    // are not merged.
    for (const auto& ud : b.upDown) a.upDown.push_back({{labelOf(ud[0]), labelOf(ud[1])}});
    return a;
}

// The inner table as the cavity (finite void -1) of the outer one's domain 1.
inline GeomTable withCavity(const GeomTable& outer, const GeomTable& inner) {
    // The inner table's domain becomes void -1, and its outside becomes domain 1 of the outer
    // table: {1, 0} turns into {-1, 1}. This expects an inner table with a single domain lying
    // inside the outer domain 1.
    GeomTable t = join(outer, inner, [](int l) { return l == 1 ? -1 : 1; });
    // The number of domains stays that of the outer table, as the inner one adds only a void.
    t.nVoids = 1;
    return t;
}

// Two tables side by side as domains 1 and 2.
inline GeomTable sideBySide(const GeomTable& a, const GeomTable& b) {
    // Domain 1 of b becomes 2 and its outside remains the common outside 0, so each table may
    // bring just one domain of its own.
    GeomTable t = join(a, b, [](int l) { return l == 1 ? 2 : l; });
    t.nDom = 2;
    return t;
}

// 3-D: part 0 two unit cubes side by side (domains 1 and 2: 16 vertices, 24 edges, 12 faces),
// part 1 the cube [5, 8] x [0, 3]^2 around the cavity [6, 7] x [1, 2]^2, its finite void (16,
// 24, 12; one domain). The assembly: voids -1, domains 1, 2 (part 0) and 3 (part 1).
inline std::shared_ptr<TableAssembly> assembly3() {
    // The cubes span x from 0 to 1 and from 2 to 3, so they do not touch and their 8 vertices, 12
    // edges and 6 faces simply double.
    auto part0 = std::make_shared<TablePart>(sideBySide(box3(), box3({2, 0, 0}, {3, 1, 1})));
    auto part1 = std::make_shared<TablePart>(withCavity(box3({5, 0, 0}, {8, 3, 3}), box3({6, 1, 1}, {7, 2, 2})));
    // The constructor numbers the parts in this order, giving the assembly 32 vertices, 48 edges
    // and 24 faces.
    return std::make_shared<TableAssembly>(3, TableAssembly::Parts{part0, part1});
}

// 2-D: part 0 the square [2, 4] x [0, 2] around the hole [2.5, 3.5] x [0.5, 1.5], its finite
// void (8 vertices, 8 edges, one domain), part 1 the unit square (4, 4, one domain).
inline std::shared_ptr<TableAssembly> assembly2() {
    // This time the part with the void comes first. The domain lists are {-1, 0, 1} for part 0 and
    // {0, 2} for part 1, so label 1 of part 1 is domain 2 of the assembly.
    auto part0 = std::make_shared<TablePart>(withCavity(rect2({2, 0}, {4, 2}), rect2({2.5, 0.5}, {3.5, 1.5})));
    // The unit square ends at x = 1 and part 0 starts at x = 2, so the parts stay apart.
    auto part1 = std::make_shared<TablePart>(rect2());
    return std::make_shared<TableAssembly>(2, TableAssembly::Parts{part0, part1});
}

}  // namespace modeltest
