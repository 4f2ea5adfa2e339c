// The element tables of Mesh: types, blocks, counts and the queries over them.
#include "mesh.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "exception.h"
#include "meshdata.h"

namespace {

// Keeps a mesh's elements in one table per element type and answers counts, measures and block
// reads and writes on them. Tables stand in order of type index, and domains_ runs parallel to
// tables_ with one entity number per element, so both must be changed together. Calls by index
// pass through table(), which throws on a bad index; calls by name use findTable. Nodes lie
// interleaved, k per element, and the block methods transpose them to or from one row per node.
// The set methods check their arguments before changing rows and finish with changed().
[[noreturn]] void bad(const std::string& detail) {
    QN_THROW("Internal_error_mesh_processing", detail);
}

// Union-find over n items.
struct Components {
    // Items start as their own roots, which find recognises by parent[x] == x.
    explicit Components(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Halves the path on the way to the root. With parents 3 to 2 to 1 to 0, find(3) links 3 to 1,
    // moves to 1, links it to 0 and returns 0, so later walks are shorter.
    int find(int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    // Links root to root, not item to item, so that whatever already hangs below a moves along.
    // Within one set the root is written onto itself and nothing changes.
    void join(int a, int b) { parent[find(a)] = find(b); }
    std::vector<int> parent;
};

}  // namespace

// Guards loops that index by stored nodes or read entity rows: it throws unless nodes lie in 0 to
// nv - 1 and domains_ matches tables_ row for row. getVolume, getNumMeshVtxSel and getNumConComp
// call it first because their own lookups have no range check.
std::size_t Mesh::checkedVertexCount() const {
    const std::size_t nv = vertexCount();
    for (const auto& t : tables_)
        for (int v : t.nodes)
            if (v < 0 || static_cast<std::size_t>(v) >= nv)
                bad("node " + std::to_string(v) + " of " + std::to_string(nv) + " vertices");
    if (!tables_.empty() && domains_.size() != tables_.size()) bad("entity rows disagree with the element types");
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (domains_[i].size() != static_cast<std::size_t>(elemCount(tables_[i]))) bad("entity row of " + tables_[i].type.getName());
    return nv;
}

int Mesh::elemCount(const TypeTable& t) {
    // Twelve nodes of a three-node type make 4 elements. The division drops a remainder;
    // checkValidMesh is what reports one.
    return static_cast<int>(t.nodes.size() / static_cast<std::size_t>(t.type.getNumNodes()));
}

// Also vouches for domains_[type], which shares the positions of tables_. Methods that need just
// the entity row call it for the check and discard the result.
const Mesh::TypeTable& Mesh::table(int type) const {
    if (type < 0 || static_cast<std::size_t>(type) >= tables_.size())
        bad("type index " + std::to_string(type) + " outside " + std::to_string(tables_.size()) + " types");
    return tables_[static_cast<std::size_t>(type)];
}

// Returns null when the mesh has no table of that name. The pointer aims into tables_, so an
// insertion by addTable invalidates it.
const Mesh::TypeTable* Mesh::findTable(const std::string& name) const {
    for (const auto& t : tables_)
        if (t.type.getName() == name) return &t;
    return nullptr;
}

Mesh::TypeTable* Mesh::findTable(const std::string& name) {
    return const_cast<TypeTable*>(static_cast<const Mesh*>(this)->findTable(name));
}

int Mesh::tableIndex(const TypeTable& t) const {
    // Pointer subtraction gives the position, so t must be the element of tables_ itself, not a
    // copy.
    return static_cast<int>(&t - tables_.data());
}

// Inserts an empty table and an empty entity row at the same position. With type indices 1, 3 and
// 5 present, index 4 lands at position 2 and the table of 5 moves to 3, so type numbers and
// references obtained earlier no longer hold. The dimension check throws before anything changes.
// Whether the name is already present is for the caller to test, as setElemBlk does.
Mesh::TypeTable& Mesh::addTable(const std::string& name) {
    const BMType type = BMType::make(name);
    if (type.getEDim() > sdim_)
        bad("element type " + name + " of dimension " + std::to_string(type.getEDim()) + " in space dimension " +
            std::to_string(sdim_));
    // Rows left from a time without tables would put the new row out of step with its table.
    if (tables_.empty()) domains_.clear();
    std::size_t at = 0;
    while (at < tables_.size() && tables_[at].type.getIndex() < type.getIndex()) ++at;
    tables_.insert(tables_.begin() + static_cast<std::ptrdiff_t>(at), TypeTable{type, {}, {}});
    domains_.insert(domains_.begin() + static_cast<std::ptrdiff_t>(at), IntVec());
    return tables_[at];
}

int Mesh::getNumTypes() const {
    return static_cast<int>(tables_.size());
}

void Mesh::getTypes(qnvec::Vector<std::string>& out) const {
    out.clear();
    for (const auto& t : tables_) out.push_back(t.type.getName());
}

int Mesh::getTypeInd(const std::string& type) const {
    const TypeTable* t = findTable(type);
    return t ? tableIndex(*t) : -1;
}

int Mesh::getNumDom(int type) const {
    (void)table(type);
    const IntVec& ents = domains_[static_cast<std::size_t>(type)];
    // The set drops repeats: entity numbers 2, 2, 5 give 2.
    return static_cast<int>(std::set<int>(ents.begin(), ents.end()).size());
}

int Mesh::getNumVertices(int type) const { return table(type).type.getNumVertices(); }
int Mesh::getNumNodes(int type) const { return table(type).type.getNumNodes(); }
int Mesh::getEDim(int type) const { return table(type).type.getEDim(); }
int Mesh::getElemOrder(int type) const { return table(type).type.getElemOrder(); }
bool Mesh::isSimplexElem(int type) const { return table(type).type.isSimplex(); }
bool Mesh::isBlockElem(int type) const { return table(type).type.isBlock(); }
bool Mesh::isPrismElem(int type) const { return table(type).type.isPrism(); }

int Mesh::getNumElem(int type) const {
    return elemCount(table(type));
}

// An absent type counts as zero elements here, whereas the overloads by index throw.
int Mesh::getNumElem(const std::string& type) const {
    const TypeTable* t = findTable(type);
    return t ? elemCount(*t) : 0;
}

int Mesh::getNumElem(int type, const IntVec& list) const {
    (void)table(type);
    const std::set<int> wanted(list.begin(), list.end());
    int n = 0;
    for (int e : domains_[static_cast<std::size_t>(type)]) n += wanted.count(e) ? 1 : 0;
    return n;
}

int Mesh::getNumIncompleteElem(int type) const {
    const TypeTable& t = table(type);
    // Counts the value 1 exactly, so flags have to be stored as 0 or 1, as setIncompleteElem does.
    return static_cast<int>(std::count(t.incomplete.begin(), t.incomplete.end(), 1));
}

int Mesh::getNumMeshVtx() const {
    return static_cast<int>(vertexCount());
}

// Collects the distinct nodes of the n-dimensional elements whose entity is in list. Triangles 0,
// 1, 2 and 1, 2, 3 give 4, not 6. The full node tuple is taken, so nodes of higher-order elements
// that are not corners count too.
int Mesh::getNumMeshVtxSel(int n, const IntVec& list) const {
    (void)checkedVertexCount();
    const std::set<int> wanted(list.begin(), list.end());
    std::set<int> used;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != n) continue;
        const int k = t.type.getNumNodes();
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (int e = 0; e < elemCount(t); ++e)
            if (wanted.count(ents[static_cast<std::size_t>(e)]))
                used.insert(t.nodes.begin() + e * k, t.nodes.begin() + (e + 1) * k);
    }
    return static_cast<int>(used.size());
}

// Joins the nodes of an element to its first node, then counts the roots among the used vertices.
// Triangles 0, 1, 2 and 2, 3, 4 share vertex 2 and make one component; a triangle 5, 6, 7 adds a
// second. The lock is held throughout, so concurrent callers wait and then read the cached number.
int Mesh::getNumConComp() const {
    std::lock_guard<std::mutex> lock(cache_->mutex);
    // A negative value means not computed yet; zero is a real result, for a mesh without elements.
    if (cache_->conComp >= 0) return cache_->conComp;
    const std::size_t nv = checkedVertexCount();
    Components c(nv);
    // A vertex that no element uses is its own root and would count as a component without this
    // mark.
    std::vector<char> used(nv, 0);
    for (const auto& t : tables_) {
        const int k = t.type.getNumNodes();
        for (std::size_t i = 0; i < t.nodes.size(); i += static_cast<std::size_t>(k)) {
            for (int j = 0; j < k; ++j) {
                used[static_cast<std::size_t>(t.nodes[i + j])] = 1;
                if (j) c.join(t.nodes[i], t.nodes[i + j]);
            }
        }
    }
    int n = 0;
    for (std::size_t v = 0; v < nv; ++v)
        if (used[v] && c.find(static_cast<int>(v)) == static_cast<int>(v)) ++n;
    cache_->conComp = n;
    return n;
}

std::uint64_t Mesh::getSizeInMemory() const {
    // Sums sizes rather than capacities and leaves out the object behind cache_, so the result is
    // an estimate.
    std::uint64_t bytes = sizeof(Mesh);
    for (const auto& r : vertices_) bytes += r.size() * sizeof(double);
    for (const auto& r : domains_) bytes += r.size() * sizeof(int);
    for (const auto& r : upDown_) bytes += r.size() * sizeof(int);
    for (const auto& t : tables_) bytes += (t.nodes.size() + t.incomplete.size()) * sizeof(int);
    return bytes;
}

const Mesh::IntVec& Mesh::getGeomDom(int type) const {
    (void)table(type);
    return domains_[static_cast<std::size_t>(type)];
}

// Types below the space dimension are skipped because their entity numbers are not domain numbers.
// The set returns the domains ascending and without repeats.
Mesh::IntVec Mesh::getIncompleteDomains() const {
    std::set<int> doms;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != sdim_) continue;
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (std::size_t e = 0; e < t.incomplete.size(); ++e)
            if (t.incomplete[e]) doms.insert(ents[e]);
    }
    return IntVec(doms.begin(), doms.end());
}

bool Mesh::hasIncompleteDomains() const {
    return !getIncompleteDomains().empty();
}

// Writes the first n flags and leaves the rest of the view alone; entities outside that range are
// ignored. For dim equal to sdim_ entity 3 sets flags[2], for another dim it sets flags[3].
void Mesh::meshedDomains(int dim, int n, const JArray<int>& flags) const {
    if (n < 0 || n > flags.size())
        bad("meshedDomains: n " + std::to_string(n) + " beyond the view's count " + std::to_string(flags.size()));
    for (int k = 0; k < n; ++k) flags[k] = 0;
    // Domains count from 1, other entities from 0: flags[k] is the (k + 1)-th entity.
    const int first = dim == sdim_ ? 1 : 0;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        for (int e : domains_[static_cast<std::size_t>(tableIndex(t))]) {
            const int k = e - first;
            if (k >= 0 && k < n) flags[k] = 1;
        }
    }
}

// Coordinates beyond sdim_ stay 0, so elementMeasure can use the same formulas in one, two and
// three dimensions. v is not checked here; getVolume has tested the nodes beforehand.
qnvec::DVec3 Mesh::vertex(int v) const {
    qnvec::DVec3 p{0.0, 0.0, 0.0};
    double* c[3] = {&p.x, &p.y, &p.z};
    for (int d = 0; d < sdim_; ++d) *c[d] = vertices_[static_cast<std::size_t>(d)][static_cast<std::size_t>(v)];
    return p;
}

// Measures by corner nodes alone: the linear form of the type picks the formula, so a curved
// higher-order element gets the measure of its straight-sided shape. This relies on corners coming
// first among an element's nodes. Lengths and absolute values make the result independent of
// orientation.
double Mesh::elementMeasure(const TypeTable& t, int e) const {
    using qnvec::DVec3;
    const int k = t.type.getNumNodes();
    const int* nd = t.nodes.data() + static_cast<std::ptrdiff_t>(e) * k;
    auto p = [&](int i) { return vertex(nd[i]); };
    auto cross = [](const DVec3& a, const DVec3& b) {
        return DVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto sub = [](const DVec3& a, const DVec3& b) { return DVec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](const DVec3& a, const DVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto len = [&](const DVec3& a) { return std::sqrt(dot(a, a)); };
    auto tri = [&](int a, int b, int c) { return 0.5 * len(cross(sub(p(b), p(a)), sub(p(c), p(a)))); };
    auto tet = [&](int a, int b, int c, int d) {
        return std::fabs(dot(sub(p(b), p(a)), cross(sub(p(c), p(a)), sub(p(d), p(a))))) / 6.0;
    };
    const std::string lin = t.type.linear().getName();
    // With measure 1, getVolume yields the number of vertex elements in a point entity.
    if (lin == "vtx") return 1.0;
    if (lin == "edg") return len(sub(p(1), p(0)));
    if (lin == "tri") return tri(0, 1, 2);
    // Tensor order makes 0 and 3 opposite corners. Corners (0,0), (2,0), (0,1), (2,1) give two
    // triangles of area 1, together 2.
    if (lin == "quad") return tri(0, 1, 3) + tri(0, 3, 2);
    if (lin == "tet") return tet(0, 1, 2, 3);
    if (lin == "pyr") return tet(0, 1, 3, 4) + tet(0, 3, 2, 4);
    // The three tets fill the prism between triangles 0, 1, 2 and 3, 4, 5. For a unit right
    // triangle and height 1 they have volume 1/6 apiece, together 1/2.
    if (lin == "prism") return tet(0, 1, 2, 3) + tet(1, 2, 3, 4) + tet(2, 3, 4, 5);
    // hex in tensor order: six tets around the diagonal 0-7.
    return tet(0, 1, 3, 7) + tet(0, 1, 5, 7) + tet(0, 2, 3, 7) + tet(0, 2, 6, 7) + tet(0, 4, 5, 7) + tet(0, 4, 6, 7);
}

// Adds up the element measures per entity of dimension n. Entities without elements end at 0, and
// entries of the view beyond the entity count stay as they are.
void Mesh::getVolume(const JArray<double>& out, int n) const {
    (void)checkedVertexCount();
    const int count = getNumEnt(n);
    if (count > out.size())
        bad("getVolume: " + std::to_string(count) + " entities beyond the view's count " + std::to_string(out.size()));
    for (int k = 0; k < count; ++k) out[k] = 0.0;
    const int first = n == sdim_ ? 1 : 0;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != n) continue;
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (int e = 0; e < elemCount(t); ++e) {
            const int k = ents[static_cast<std::size_t>(e)] - first;
            if (k >= 0 && k < count) out[k] += elementMeasure(t, e);
        }
    }
}

void Mesh::getBndUpDown(Array<int, 2>& out) const {
    // Anything but two rows counts as no data and gives a 2 by 0 result.
    const std::size_t m = upDown_.size() == 2 ? upDown_[0].size() : 0;
    out.resize(2, static_cast<std::int64_t>(m));
    for (std::size_t i = 0; i < m; ++i) {
        out(0, i) = upDown_[0][i];
        out(1, i) = upDown_[1][i];
    }
}

Mesh::IntRows& Mesh::getUpDownRef() {
    changed();
    return upDown_;
}

void Mesh::getVtxCoord(DoubleRows& coords) const {
    (void)vertexCount();
    coords = vertices_;
}

// Throws Invalid_mesh for the first broken rule. The order matters: the number of vertex rows is
// settled before nv is taken from the first one, and the number of entity rows before domains_ is
// indexed.
void Mesh::checkValidMesh() const {
    auto invalid = [](const std::string& detail) { QN_THROW("Invalid_mesh", detail); };
    if (sdim_ < 0 || sdim_ > 3) invalid("space dimension " + std::to_string(sdim_));
    if (vertices_.size() != static_cast<std::size_t>(sdim_)) invalid("vertex rows");
    const std::size_t nv = vertices_.empty() ? 0 : vertices_[0].size();
    for (const auto& r : vertices_)
        if (r.size() != nv) invalid("vertex rows of unequal length");
    if (!tables_.empty() && domains_.size() != tables_.size()) invalid("entity rows");
    for (const auto& t : tables_) {
        const std::size_t k = static_cast<std::size_t>(t.type.getNumNodes());
        // Rounds down: 7 nodes of a three-node type give 2 here and then fail the remainder test.
        const std::size_t ne = t.nodes.size() / k;
        const std::string& name = t.type.getName();
        if (t.type.getEDim() > sdim_) invalid(name + " elements above the space dimension");
        if (t.nodes.size() % k) invalid(name + " node table");
        if (t.incomplete.size() != ne) invalid(name + " incomplete flags");
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        if (ents.size() != ne) invalid(name + " entity row");
        for (int v : t.nodes)
            if (v < 0 || static_cast<std::size_t>(v) >= nv) invalid(name + " node " + std::to_string(v));
        // Entity 0 is therefore valid on a boundary element and rejected on a domain element.
        const int first = t.type.getEDim() == sdim_ ? 1 : 0;
        for (int e : ents)
            if (e < first) invalid(name + " entity " + std::to_string(e));
    }
    if (!upDown_.empty() && (upDown_.size() != 2 || upDown_[0].size() != upDown_[1].size()))
        invalid("up/down rows");
}

// --- Blocks ---

namespace {

// Elements per step of the blocked copies between node rows and the interleaved node table:
// the step's part of the table and of every row stays in the first-level cache.
constexpr std::int64_t kBlock = 512;

// Copies between k rows of len nodes and the table of k nodes per element (the rows' element
// i at table[i * k]): element by element when k is one of the usual node counts, so that the
// table is read or written in order, else by blocks of elements.
template <bool ToTable, std::size_t... J>
void copyElementsFixed(int* table, int* const* rows, std::int64_t len, std::index_sequence<J...>) {
    // The folds below expand to k plain assignments per element. For k = 3, element 2 starts at
    // table + 6, so r[0][2], r[1][2] and r[2][2] pair with table[6], table[7] and table[8].
    constexpr std::int64_t k = sizeof...(J);
    int* const r[k] = {rows[J]...};
    for (std::int64_t i = 0; i < len; ++i) {
        int* e = table + i * k;
        if constexpr (ToTable)
            ((e[J] = r[J][i]), ...);
        else
            ((r[J][i] = e[J]), ...);
    }
}

// ToTable true fills the table from the rows, false fills the rows from the table. The other side
// is merely read, which lets getElemBlk pass in the nodes of a const mesh.
template <bool ToTable>
void copyElements(int* table, int k, int* const* rows, std::int64_t len) {
    switch (k) {
    case 1: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<1>());
    case 2: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<2>());
    case 3: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<3>());
    case 4: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<4>());
    case 5: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<5>());
    case 6: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<6>());
    case 8: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<8>());
    case 9: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<9>());
    case 10: return copyElementsFixed<ToTable>(table, rows, len, std::make_index_sequence<10>());
    default:
        break;
    }
    // Reached by node counts without a case, such as 7. With len 1000 the steps cover elements 0
    // to 511 and 512 to 999.
    for (std::int64_t b = 0; b < len; b += kBlock)
        for (int j = 0; j < k; ++j) {
            const std::int64_t end = std::min(b + kBlock, len);
            for (std::int64_t i = b; i < end; ++i) {
                if constexpr (ToTable)
                    table[i * k + j] = rows[j][i];
                else
                    rows[j][i] = table[i * k + j];
            }
        }
}

// Whether every value is at least 0 and below n (at most INT_MAX): as unsigned values below
// n, compared four at a time.
bool allBelow(const int* v, std::int64_t len, std::size_t n) {
    using U4 = std::uint32_t __attribute__((vector_size(16)));
    // One unsigned comparison covers both ends of the range: with n = 5, the value -1 becomes
    // 4294967295 and fails just as 5 does.
    const auto top = static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
    const U4 limit = {top, top, top, top};
    U4 outside = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= len; i += 4) {
        U4 x;
        // Copied by memcpy because v need not be aligned to 16 bytes.
        std::memcpy(&x, v + i, sizeof x);
        // A failing lane turns to all ones and the or keeps it so; the result is looked at once,
        // after the loop.
        outside |= reinterpret_cast<U4>(x >= limit);
    }
    bool ok = (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
    // Takes the last values, three at most, one by one. An empty input passes.
    for (; i < len; ++i) ok &= static_cast<std::uint32_t>(v[i]) < top;
    return ok;
}

}  // namespace

// Row r receives node r of the elements from n on. Fewer than k rows are allowed, and their
// lengths may differ.
void Mesh::getElemBlk(const std::string& type, int n, const JArray<JArray<int>>& rows) const {
    const TypeTable* t = findTable(type);
    if (!t) bad("no elements of type " + type);
    const int k = t->type.getNumNodes();
    const std::int64_t count = elemCount(*t);
    if (rows.size() > k) bad("element block of " + std::to_string(rows.size()) + " rows for " + type);
    // The rows before the first one that reaches past the elements are written, then it fails.
    std::int64_t good = 0, longest = 0;
    while (good < rows.size() && n >= 0 && n + rows[good].size() <= count) longest = std::max(longest, rows[good++].size());
    // A negative n leaves good at 0, so nothing is copied and max just keeps the pointer at the
    // table's start.
    int* nodes = const_cast<int*>(t->nodes.data()) + static_cast<std::int64_t>(std::max(n, 0)) * k;
    // copyElements moves whole elements, so it needs k rows of one length. Otherwise the loops
    // below end each row at its own length.
    if (good == k && std::all_of(rows.data(), rows.data() + good, [&](const JArray<int>& r) { return r.size() == longest; })) {
        std::vector<int*> out(static_cast<std::size_t>(k));
        for (int r = 0; r < k; ++r) out[static_cast<std::size_t>(r)] = rows[r].data();
        copyElements<false>(nodes, k, out.data(), longest);
    } else {
        for (std::int64_t b = 0; b < longest; b += kBlock)
            for (std::int64_t r = 0; r < good; ++r) {
                int* out = rows[r].data();
                const std::int64_t end = std::min(b + kBlock, rows[r].size());
                for (std::int64_t i = b; i < end; ++i) out[i] = nodes[i * k + r];
            }
    }
    if (good < rows.size())
        bad("element block row " + std::to_string(good) + " past the " + std::to_string(count) + " elements");
}

// Overwrites elements from n on and appends past the end, adding the table for a new type. With 10
// elements, n = 8 and rows of 5, elements 8 and 9 are replaced and 3 are added. The checks,
// including the dimension check in addTable, precede the first change, so a rejected block leaves
// the mesh as it was.
void Mesh::setElemBlk(const std::string& type, int n, const JArray<JArray<int>>& rows) {
    const BMType bm = BMType::make(type);
    const TypeTable* existing = findTable(type);
    const int k = bm.getNumNodes();
    const std::int64_t count = existing ? elemCount(*existing) : 0;
    const std::size_t nv = vertexCount();
    if (rows.size() > k) bad("element block of " + std::to_string(rows.size()) + " rows for " + type);
    // n equal to count appends; a larger n would leave a gap of elements without nodes.
    if (n < 0 || n > count) bad("element block from " + std::to_string(n) + " past the " + std::to_string(count) + " elements");
    std::int64_t end = count;
    for (std::int64_t r = 0; r < rows.size(); ++r) {
        const JArray<int>& row = rows[r];
        end = std::max(end, n + row.size());
        const int* in = row.data();
        // The quick test decides; the loop finds the first offending node for the message.
        if (!allBelow(in, row.size(), nv))
            for (std::int64_t i = 0; i < row.size(); ++i)
                if (in[i] < 0 || static_cast<std::size_t>(in[i]) >= nv)
                    bad("element block node " + std::to_string(in[i]) + " of " + std::to_string(nv) + " vertices");
    }
    if (end > count) {
        // Growing: every row given, all of one length.
        if (rows.size() != k) bad("element block growing " + type + " needs " + std::to_string(k) + " rows");
        for (std::int64_t r = 0; r < rows.size(); ++r)
            if (rows[r].size() != rows[0].size()) bad("element block growing " + type + " with rows of unequal length");
    }
    // Keeps end * k within int, the type of element counts. For k = 10 the limit is 214748364
    // elements.
    if (end > std::numeric_limits<int>::max() / k) bad("element block too large");
    // References into tables_ and domains_ are taken from here on, because addTable may move the
    // contents of both.
    TypeTable& t = existing ? *findTable(type) : addTable(type);
    IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
    t.nodes.resize(static_cast<std::size_t>(end * k), 0);
    t.incomplete.resize(static_cast<std::size_t>(end), 0);
    // Present entries stay; new elements get the lowest valid entity number until setElemEntityBlk
    // assigns another.
    ents.resize(static_cast<std::size_t>(end), bm.getEDim() == sdim_ ? 1 : 0);
    std::int64_t longest = 0;
    for (std::int64_t r = 0; r < rows.size(); ++r) longest = std::max(longest, rows[r].size());
    int* nodes = t.nodes.data() + static_cast<std::int64_t>(n) * k;
    if (rows.size() == k && std::all_of(rows.data(), rows.data() + k, [&](const JArray<int>& r) { return r.size() == longest; })) {
        std::vector<int*> in(static_cast<std::size_t>(k));
        for (int r = 0; r < k; ++r) in[static_cast<std::size_t>(r)] = rows[r].data();
        copyElements<true>(nodes, k, in.data(), longest);
    } else {
        // Nodes for which no row is given keep their values.
        for (std::int64_t b = 0; b < longest; b += kBlock)
            for (std::int64_t r = 0; r < rows.size(); ++r) {
                const int* in = rows[r].data();
                const std::int64_t stop = std::min(b + kBlock, rows[r].size());
                for (std::int64_t i = b; i < stop; ++i) nodes[i * k + r] = in[i];
            }
    }
    changed();
}

void Mesh::getElemEntityBlk(const std::string& type, int n, const JArray<int>& view) const {
    const TypeTable* t = findTable(type);
    if (!t) bad("no elements of type " + type);
    const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(*t))];
    // The view's size is 64 bits wide, so the sum cannot wrap round. An empty view at n equal to
    // the element count passes.
    if (n < 0 || n + view.size() > static_cast<std::int64_t>(ents.size()))
        bad("entity block past the " + std::to_string(ents.size()) + " elements");
    for (std::int64_t i = 0; i < view.size(); ++i) view[i] = ents[static_cast<std::size_t>(n + i)];
}

void Mesh::setElemEntityBlk(const std::string& type, int n, const JArray<int>& view) {
    TypeTable* t = findTable(type);
    if (!t) bad("no elements of type " + type);
    IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(*t))];
    if (n < 0 || n + view.size() > static_cast<std::int64_t>(ents.size()))
        bad("entity block past the " + std::to_string(ents.size()) + " elements");
    const int first = t->type.getEDim() == sdim_ ? 1 : 0;
    // One pass checks and a second writes, so a bad number leaves the row unchanged.
    for (std::int64_t i = 0; i < view.size(); ++i)
        if (view[i] < first) bad("entity number " + std::to_string(view[i]) + " for " + type);
    for (std::int64_t i = 0; i < view.size(); ++i) ents[static_cast<std::size_t>(n + i)] = view[i];
    changed();
}

void Mesh::setIncompleteElem(const std::string& type, int elem, bool incomplete) {
    TypeTable* t = findTable(type);
    if (!t || elem < 0 || elem >= elemCount(*t)) bad("incomplete element " + std::to_string(elem) + " of " + type);
    t->incomplete[static_cast<std::size_t>(elem)] = incomplete ? 1 : 0;
    changed();
}

// Rows are checked one at a time, so the rows ahead of one that runs too far are already filled
// when it throws. Fewer rows than sdim_ fetch the leading coordinates.
void Mesh::getMeshVertexBlk(int n, const JArray<JArray<double>>& rows) const {
    const std::int64_t nv = static_cast<std::int64_t>(vertexCount());
    if (rows.size() > sdim_) bad("vertex block of " + std::to_string(rows.size()) + " rows");
    for (std::int64_t d = 0; d < rows.size(); ++d) {
        const JArray<double>& row = rows[d];
        if (n < 0 || n + row.size() > nv) bad("vertex block row " + std::to_string(d) + " past the " + std::to_string(nv) + " vertices");
        std::copy_n(vertices_[static_cast<std::size_t>(d)].data() + n, row.size(), row.data());
    }
}

// Follows the rule of setElemBlk: replacing may use some of the rows, appending needs a full set
// of equal length. With 4 vertices, n = 3 and rows of 3, vertex 3 is replaced and vertices 4 and 5
// are added.
void Mesh::setMeshVertexBlk(int n, const JArray<JArray<double>>& rows) {
    const std::int64_t nv = static_cast<std::int64_t>(vertexCount());
    if (rows.size() > sdim_) bad("vertex block of " + std::to_string(rows.size()) + " rows");
    if (n < 0 || n > nv) bad("vertex block from " + std::to_string(n) + " past the " + std::to_string(nv) + " vertices");
    std::int64_t end = nv;
    for (std::int64_t d = 0; d < rows.size(); ++d) end = std::max(end, n + rows[d].size());
    if (end > nv) {
        if (rows.size() != sdim_) bad("vertex block growing needs " + std::to_string(sdim_) + " rows");
        for (std::int64_t d = 0; d < rows.size(); ++d)
            if (rows[d].size() != rows[0].size()) bad("vertex block growing with rows of unequal length");
        if (end > std::numeric_limits<int>::max()) bad("vertex block too large");
    }
    // The coordinate rows have to stay equally long, as checkValidMesh demands, so they are
    // resized together.
    for (auto& r : vertices_) r.resize(static_cast<std::size_t>(end), 0.0);
    for (std::int64_t d = 0; d < rows.size(); ++d)
        std::copy_n(rows[d].data(), rows[d].size(), vertices_[static_cast<std::size_t>(d)].data() + n);
    changed();
}
