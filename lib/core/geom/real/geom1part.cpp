// Geom1Part: construction from coordinates, labels and meshes, deletion, coercion, transform,
// extraction with their association histories, validity, the record "Geom1" and the cast.
#include "geom1part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "../assoc/assocread.h"
#include "assochistory.h"
#include "box.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "prop.h"
#include "tavrelassert.h"
#include "transform.h"

namespace {

// Highest record version that deserializeRaw accepts. Version 0 carries neither the voids flag nor
// attributes, version 1 adds the attributes, and version 2 adds the voids flag and keeps negative
// labels. A new version needs matching branches in both serializeRaw and deserializeRaw.
constexpr int c_version = 2;

// Zero, negative, NaN and infinite tolerances all become 1e-10; a NaN is caught because it fails
// the comparison with 0.
double checkedGTol(double gtol) { return gtol > 0 && std::isfinite(gtol) ? gtol : 1e-10; }

// Coordinates from outside must be finite: a NaN breaks the order of the vertices, an
// infinite one the geometry scale.
void checkCoords(const double* coords, std::size_t n) {
    // The index reported is zero-based. With n == 0 the array is not touched.
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(coords[i]))
            QN_THROW("Internal_geometry_error", "Vertex", static_cast<int>(i), "Vertex coordinate not finite");
}

// Dense labels of n vertices never leave -2n..2n.
void checkLabel(int label, std::size_t n, std::size_t vertex) {
    // Computed in 64 bits because twice the vertex count may not fit an int. For n = 3 the labels
    // -6 to 6 pass and 7 throws.
    const std::int64_t bound = 2 * static_cast<std::int64_t>(n);
    if (label < -bound || label > bound)
        QN_THROW("Internal_geometry_error", "Vertex", static_cast<int>(vertex), "Vertex label out of range");
}

std::string text(int i) { return std::to_string(i); }

// The finite values in ascending order. Values go to n/8 buckets over equal parts of their range
// (a monotone map: the buckets are in the values' order), then each bucket is sorted: about
// two passes over the values for spread coordinates, std::sort within a bucket for clustered
// ones. A range that overflows, or small lists, take std::sort.
std::vector<double> sortedCopy(const double* values, std::size_t n) {
    // On an empty list both iterators equal the end, so the next line must test n before it
    // dereferences them.
    const auto [lo, hi] = std::minmax_element(values, values + n);
    const double range = n ? *hi - *lo : 0.0;
    // The negated comparison catches lists whose values are all equal, where the scale below would
    // divide by zero. An infinite range arises from finite values too: -1e308 and 1e308 differ by
    // more than a double can hold.
    if (n < 1024 || !(range > 0) || !std::isfinite(range)) {
        std::vector<double> out(values, values + n);
        std::sort(out.begin(), out.end());
        return out;
    }
    const double low = *lo;
    const std::size_t buckets = n / 8;
    const double scale = static_cast<double>(buckets) / range;
    // The largest value lands on the index `buckets`, one past the end, and is folded into the
    // last bucket. With n = 1024 and values from 0 to 64 there are 128 buckets and the scale is 2:
    // 10.3 goes to bucket 20, and 64 gives 128, which becomes 127.
    const auto bucketOf = [&](double x) {
        return std::min(static_cast<std::size_t>((x - low) * scale), buckets - 1);
    };
    // Counts are stored one place up, so that the running sum turns start[b] into the first slot
    // of bucket b and start[buckets] into n. Bucket sizes 2, 0, 3 give 0, 2, 2, 5.
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[bucketOf(values[i]) + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    std::vector<double> out(n);
    // Write cursors are a separate copy, because the sorting loop below still needs the unmodified
    // bucket borders.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) out[next[bucketOf(values[i])]++] = values[i];
    for (std::size_t b = 0; b < buckets; ++b) {
        double* first = out.data() + start[b];
        double* last = out.data() + start[b + 1];
        // Up to 16 values are sorted by insertion below, which is the usual case when about eight
        // values fall in each bucket.
        if (last - first > 16) {
            std::sort(first, last);
            continue;
        }
        for (double* i = first + 1; i < last; ++i) {
            const double v = *i;
            double* j = i;
            for (; j > first && v < *(j - 1); --j) *j = *(j - 1);
            *j = v;
        }
    }
    return out;
}

// n vertices in one allocation: each pointer shares ownership of the block, so a million
// vertices cost one allocation instead of a million.
Geom1Part::VertexList makeVertices(std::size_t n) {
    // Since ownership is shared, the whole block stays alive until the last pointer to one of its
    // vertices is gone, even when an edit has dropped all the others.
    auto block = std::make_shared<std::vector<Geom1Vtx>>(n);
    Geom1Part::VertexList out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(block, &(*block)[i]);
    return out;
}

}  // namespace

Geom1Part::Geom1Part() = default;
Geom1Part::Geom1Part(int type) : Geom1(type) {}

// Turns loose points into a chain of intervals: sort, merge points that snap together, then number
// the gaps between neighbours. The input order is lost, and a negative n counts as zero points.
Geom1Part::Geom1Part(int type, const double* coords, int n, double gtol) : Geom1(type) {
    setGTol(checkedGTol(gtol));
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    checkCoords(coords, count);
    // The geometric scale of the vertices, as getGScale(BOX0) would find it.
    double scale = 0.0;
    for (std::size_t i = 0; i < count; ++i) scale = std::max(scale, std::fabs(coords[i]));
    // A scale of 1 stands in when all coordinates are zero or there are none, so that the snapping
    // below does not divide by zero.
    const double t = (scale > 0 ? scale : 1.0) * getGTol();
    // Snapping is monotone, so the raw order is an order of vertexCoordLess and the vertices
    // equal under it are neighbours there: sort the raw values, keep the first of each snapped
    // value.
    std::vector<double> sorted = sortedCopy(coords, count);
    // Rounds to the nearest multiple of t. With t = 0.1, 0.52 becomes 0.5 and 0.56 becomes 0.6.
    // Two values closer than t stay apart when a rounding border lies between them, as 0.54 and
    // 0.56 do.
    const auto snapped = [t](double x) { return std::floor(x / t + 0.5) * t; };
    std::size_t kept = 0;
    double last = 0.0;
    // Compacts in place: kept never exceeds k, so no unread value is overwritten. Snapped values
    // serve only for the comparison; the coordinate that survives is the raw, smallest one of its
    // group.
    for (std::size_t k = 0; k < count; ++k) {
        const double s = snapped(sorted[k]);
        if (k == 0 || s != last) sorted[kept++] = sorted[k];
        last = s;
    }
    vertices_ = makeVertices(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        vertices_[i]->setCoord(sorted[i]);
        vertices_[i]->setLabel(0);
    }
    const int m = static_cast<int>(vertices_.size());
    // Gaps are numbered upwards from left to right, as domains 1, 2, ... or, for type 0, as
    // negative voids. Three vertices give (down, up) = (0,1), (1,2), (2,0) normally, and (0,-2),
    // (-2,-1), (-1,0) for type 0, where f is -3. The two outer sides are 0 in both cases.
    const int f = type == 0 ? -m : 0;
    for (int i = 0; i < m; ++i) {
        vertices_[static_cast<std::size_t>(i)]->setDown(i >= 1 ? f + i : 0);
        vertices_[static_cast<std::size_t>(i)]->setUp(i < m - 1 ? f + i + 1 : 0);
    }
    setVoidsLabeled(true);
    resetBoxes();
    setType(type);
}

// Takes the vertices as given, without sorting or merging, so that each label stays with its
// coordinate. labels[0] holds the up labels and labels[1] the down labels, each with at least n
// entries.
Geom1Part::Geom1Part(int type, const double* coords, int n, const std::vector<const int*>& labels, int m,
                     double gtol)
    : Geom1(type) {
    // Has to come first: it guards the conversion of n to an unsigned count and the reads of
    // labels[0] and labels[1].
    if (m != n || labels.size() < 2 || n < 0) QN_THROW("Input_parameters_has_incompatible_sizes");
    setGTol(checkedGTol(gtol));
    const auto count = static_cast<std::size_t>(n);
    checkCoords(coords, count);
    std::vector<std::vector<int>> rows(2, std::vector<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        rows[0][i] = labels[0][i];
        rows[1][i] = labels[1][i];
        checkLabel(rows[0][i], count, i);
        checkLabel(rows[1][i], count, i);
    }
    init(type, std::vector<double>(coords, coords + count), rows);
}

// Copies the list of shared pointers, so both parts then refer to the same vertices and an edit of
// a vertex through one shows in the other. Use duplicate() for independent vertices.
Geom1Part::Geom1Part(const Geom1Part& other) = default;
Geom1Part& Geom1Part::operator=(const Geom1Part& other) = default;
Geom1Part::~Geom1Part() = default;

// Replaces the vertices by freshly made ones. Finite coordinates and label ranges are not tested
// here; callers run checkCoords and checkLabel beforehand.
void Geom1Part::init(int type, const std::vector<double>& coords, const std::vector<std::vector<int>>& labels) {
    const std::size_t n = coords.size();
    if (labels.size() < 2 || labels[0].size() != n || labels[1].size() < n)
        QN_THROW("Input_parameters_has_incompatible_sizes");
    // The new list is filled completely before the swap, so an exception while it is built leaves
    // the old vertices in place.
    VertexList made = makeVertices(n);
    for (std::size_t i = 0; i < n; ++i) *made[i] = Geom1Vtx(coords[i], labels[0][i], labels[1][i], nullptr);
    vertices_.swap(made);
    resetBoxes();
    setType(type);
}

// Adopts the caller's vertex pointers without cloning them, so the vertices are shared afterwards.
// The resolution tolerance is the one value kept from the present state.
void Geom1Part::initFromEntities(int type, bool voidsLabeled, double gtol, const VertexList& vertices) {
    Geom::init(type, gtol, getResTol());
    setVoidsLabeled(voidsLabeled);
    vertices_ = vertices;
    resetBoxes();
}

// --- Record ---

void Geom1Part::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    prop.check("compat", true);
    const std::string compat = prop.getString("compat");
    // These three compat values select the older layout; any other string gives version 2.
    const int version = compat == "3.5a" || compat == "4.0" || compat == "4.0a" ? 1 : 2;
    os << version;
    os.addComment("version");
    os << getType();
    os.addComment("type");
    if (version == 2) {
        os << voidsAreLabeled();
        os.addComment("voidsLabeled");
    }
    os << getGTol();
    os.addComment("gtol");
    os.addComment("");
    // The count precedes both blocks, since the reader sizes its arrays from it. All coordinates
    // come first and all label pairs after them; deserializeRaw depends on this order.
    os << static_cast<int>(vertices_.size());
    os.addComment("number of vertices");
    os.addComment("Vertex coordinates");
    for (const auto& v : vertices_) {
        os << v->getCoord();
        os.addComment("");
    }
    os.addComment("");
    os.addComment("Vertex up/down");
    for (const auto& v : vertices_) {
        const int up = v->getUp(), down = v->getDown();
        // The older layout has no void numbers, so they collapse to 0: up -2, down 1 is written as
        // 0 1.
        os << (version == 2 ? up : std::max(up, 0)) << (version == 2 ? down : std::max(down, 0));
        os.addComment("");
    }
    serializeAttributes(os, prop);
}

// Reads into a local part and assigns it at the very end, so a bad version, count, coordinate or
// label throws while this object still has its former contents.
void Geom1Part::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version < 0 || version > c_version) QN_THROW("Incompatible_native_file_version", "Version", version);
    int type = -1;
    bool voidsLabeled = false;
    double gtol = 0.0;
    is >> type;
    // For versions 0 and 1 the flag stays false, in line with their lack of void numbers.
    if (version == 2) is >> voidsLabeled;
    is >> gtol;
    // The least a vertex takes in either stream kind: a coordinate and two labels.
    constexpr std::uint64_t c_minVertexBytes = 6;
    const qnserial::CountRead c = qngeom::assocread::readCount(is, c_minVertexBytes, QN_HERE);
    std::vector<double> coords;
    qnserial::readCounted(coords, c, [&](std::size_t first, int n) {
        for (int i = 0; i < n; ++i) is >> coords[first + static_cast<std::size_t>(i)];
    });
    checkCoords(coords.data(), coords.size());
    const std::size_t n = coords.size();
    // Label limits depend on the vertex count, so they can be tested only once the coordinates
    // have been read.
    std::vector<std::vector<int>> labels(2, std::vector<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        is >> labels[0][i] >> labels[1][i];
        checkLabel(labels[0][i], n, i);
        checkLabel(labels[1][i], n, i);
    }
    Geom1Part read;
    read.setGTol(checkedGTol(gtol));
    // The resolution tolerance is not in the record. It is carried over from this object, because
    // the final assignment would otherwise replace it.
    read.setResTol(getResTol());
    read.setVoidsLabeled(voidsLabeled);
    read.init(type, coords, labels);
    if (version > 0) read.deserializeAttributes(is);
    read.updateType();
    *this = read;
}

// --- Counts and queries ---

std::shared_ptr<Geom> Geom1Part::duplicate() const {
    auto copy = std::make_shared<Geom1Part>();
    copy->vertices_.reserve(vertices_.size());
    for (const auto& v : vertices_) copy->vertices_.push_back(v->duplicate());
    duplicateGeom(*copy);
    return copy;
}

bool Geom1Part::isAssembly() const { return false; }

int Geom1Part::getNumParts() const { return 1; }

// A definite type answers directly. For type -1 the contents decide: at least one domain and no
// isolated vertex.
bool Geom1Part::isSolid() const {
    if (getType() != -1) return getType() == 1;
    if (getNumDom() == 0) return false;
    return getNumIsolEnt(0) == 0;
}

int Geom1Part::getNumFreeIsolEnt(int dim) const {
    if (dim == 0) return getNumIsolEnt(0);
    if (dim == 1) return getNumDom();
    return 0;
}

int Geom1Part::getNumVtx() const { return static_cast<int>(vertices_.size()); }

// The highest label in use, not the number of distinct ones: labels 0, 1 and 3 give 3. Null
// vertices are skipped, and a part without positive labels gives 0.
int Geom1Part::getNumDom() const {
    int n = 0;
    for (const auto& v : vertices_)
        if (v) n = std::max({n, v->getUp(), v->getDown()});
    return n;
}

// Voids are numbered -1, -2, ..., so the lowest label gives their count: a minimum of -2 means 2.
// Starting from 0 keeps the result from going negative.
int Geom1Part::getNumFiniteVoids() const {
    int lo = 0;
    for (const auto& v : vertices_)
        if (v) lo = std::min({lo, v->getUp(), v->getDown()});
    return -lo;
}

void Geom1Part::getUpDownExt(Array<int, 2>& upDown) const { getVtxInt(upDown, true); }

void Geom1Part::getVtxDbl(Array<double, 2>& out) const {
    const int n = getNumVtx();
    out.resize(1, n);
    for (int i = 0; i < n; ++i) out(0, i) = vertices_[static_cast<std::size_t>(i)]->getCoord();
}

// Row 0 is up and row 1 is down, one column per vertex. Without keepNegative every void reads as
// 0, the same as the outside.
void Geom1Part::getVtxInt(Array<int, 2>& out, bool keepNegative) const {
    const int n = getNumVtx();
    out.resize(2, n);
    for (int i = 0; i < n; ++i) {
        const Geom1Vtx& v = *vertices_[static_cast<std::size_t>(i)];
        out(0, i) = keepNegative ? v.getUp() : std::max(v.getUp(), 0);
        out(1, i) = keepNegative ? v.getDown() : std::max(v.getDown(), 0);
    }
}

// The pointer returned refers to the part's own vertex, so a change made through it changes the
// part.
std::shared_ptr<Geom1Vtx> Geom1Part::getVtx(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= vertices_.size()) QN_THROW("Vertex_index_not_valid", "Vertex", i);
    return vertices_[static_cast<std::size_t>(i)];
}

// The box type is ignored, as one interval serves them all. The first vertex sets both ends, so
// that the initial zeros do not widen the box; without vertices a default box is returned.
std::shared_ptr<qngeom::Box> Geom1Part::makeBox(BoxType) const {
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (const auto& v : vertices_) {
        if (!v) continue;  // reported by the validity check
        lo = any ? std::min(lo, v->getCoord()) : v->getCoord();
        hi = any ? std::max(hi, v->getCoord()) : v->getCoord();
        any = true;
    }
    return any ? std::make_shared<qngeom::Box>(lo, hi) : std::make_shared<qngeom::Box>();
}

// Measures a domain by the vertices that separate it from something else. A number within range
// can still be absent, as 2 is when only labels 1 and 3 occur, and then it throws as well.
void Geom1Part::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType) const {
    if (dom < 1 || dom > getNumDom()) QN_THROW("Invalid_domain_number", "Domain", dom);
    bool found = false;
    double lo = 0.0, hi = 0.0;
    for (const auto& v : vertices_) {
        // Equal labels on both sides mean the vertex lies inside a region and does not bound it.
        if (v->getUp() == v->getDown() || (v->getUp() != dom && v->getDown() != dom)) continue;
        lo = found ? std::min(lo, v->getCoord()) : v->getCoord();
        hi = found ? std::max(hi, v->getCoord()) : v->getCoord();
        found = true;
    }
    if (!found) QN_THROW("Invalid_domain_number", "Domain", dom);
    min.resize(1, 1);
    max.resize(1, 1);
    min(0, 0) = lo;
    max(0, 0) = hi;
}

// --- Editing ---

void Geom1Part::transform(const qngeom::Transform& t, qnbase::Prop&, qnbase::Prop&) {
    // A mirroring reverses the axis, so what was above a vertex is now below it and the labels
    // must trade places. The list keeps its order, so coordinates that ascended before then
    // descend.
    const bool mirror = !t.isDetPositive();
    for (const auto& v : vertices_) {
        v->transform(t);
        if (mirror) {
            const int up = v->getUp();
            v->setUp(v->getDown());
            v->setDown(up);
        }
    }
    resetBoxes();
}

void Geom1Part::renumberDom(const qnvec::Vector<int>& map, int offset) {
    qngeom::renumberDomainLabels(vertices_, map, offset);
}

// Expects every vertex label to hold the vertex's index in the old list, and the vertices and
// domains to be in their final state. The domain count passed on is one higher than getNumDom() to
// include label 0.
void Geom1Part::setAssocHistoryFromLabels(const std::vector<int>& oldCounts, const qnvec::Vector<int>& domainMap,
                                          int offset) {
    auto assoc = std::make_shared<qngeom::GeomAssoc>(1);
    std::vector<int> labels;
    labels.reserve(vertices_.size());
    for (const auto& v : vertices_) labels.push_back(v->getLabel());
    assoc->setAssocMapFromLabels(0, labels, oldCounts.empty() ? 0 : oldCounts[0]);
    assoc->setDomainAssocMap(std::vector<int>(domainMap.begin(), domainMap.end()), getNumDom() + 1, offset);
    setAssocHistory(std::make_shared<AssocHistory>(assoc));
}

// Changes the type of the part and records how old vertices and domains relate to the new ones.
// Types range from -1 to 1; the steps below rely on the vertex labels being set before any vertex
// is removed.
void Geom1Part::coerce(int toType, qnbase::Prop& in, qnbase::Prop&) {
    if (in.got("repairtol")) in.check("repairtol", false);
    in.assertChecked();
    if (toType < -1 || toType > 1)
        QN_THROW("Internal_error_geometry_decomposition", "Invalid from/to range in coercion");
    std::shared_ptr<AssocHistory> prior;
    const bool solidified = getType() == 0 && toType == 1;
    if (solidified) {
        solidify();
        // A copy is needed because the history is replaced further down; the copy is then composed
        // in front, so that the result reaches back to the part as it was before solidify().
        if (std::shared_ptr<AssocHistory> h = getAssocHistory()) prior = std::make_shared<AssocHistory>(*h);
    }
    for (std::size_t i = 0; i < vertices_.size(); ++i) vertices_[i]->setLabel(static_cast<int>(i));
    std::vector<int> oldCounts;
    getNEnt(oldCounts);
    const int d = getNumDom();
    // One entry per label from 0 to d. With two domains the map is 0, 1, 2 when they survive and
    // 0, 0, 0 when the part is reduced to points.
    qnvec::Vector<int> map(static_cast<std::size_t>(d) + 1, 0);
    if (toType != 0)
        for (int k = 0; k <= d; ++k) map[static_cast<std::size_t>(k)] = k;
    if (toType == 0) {
        for (const auto& v : vertices_) {
            v->setUp(0);
            v->setDown(0);
        }
        setVoidsLabeled(false);
    } else if (toType == 1) {
        // The survivors keep their old indices as labels: if the middle one of three goes, labels
        // 0 and 2 remain, and the history is built from these.
        vertices_.erase(std::remove_if(vertices_.begin(), vertices_.end(), [](const auto& v) { return v->isIsolated(); }),
                        vertices_.end());
        for (const auto& v : vertices_) {
            v->setUp(std::max(v->getUp(), 0));
            v->setDown(std::max(v->getDown(), 0));
        }
        setVoidsLabeled(false);
    }
    Geom::init(toType, getGTol(), getResTol());
    setAssocHistoryFromLabels(oldCounts, map, 0);
    if (prior) getAssocHistory()->preCompose(*prior);
}

// Deletes the chosen vertices and domains, merges the regions that are no longer separated, and
// renumbers the rest. Domain numbers start at 1 and vertex indices at 0.
void Geom1Part::del(qnbase::Prop& in, qnbase::Prop&) {
    for (const char* name : {"point", "subdomain"}) {
        in.check(name, true);
        if (!in.got(name)) in.set(name, std::string("none"));
    }
    if (in.got("compat")) in.check("compat", false);
    in.assertChecked();

    // The old counts must be taken now; they size the maps and serve as the offset for the history
    // after everything has been renumbered.
    std::vector<int> oldCounts;
    getNEnt(oldCounts);
    const int d = getNumDom(), v = getNumFiniteVoids();
    const int n = getNumVtx();
    // With compat 4.2a the part keeps its type, and vertices are removed along with deleted
    // domains only when that type is 1.
    const bool compat42 = in.isString("compat") && in.getString("compat") == "4.2a";
    const bool cascade = !compat42 || getType() == 1;

    // Indexed by domain number. Entry 0, the outside, stays false throughout, which is why the
    // fill for "all" starts at the second entry.
    std::vector<bool> deletedDom(static_cast<std::size_t>(d) + 1, false);
    if (in.isString("subdomain")) {
        if (in.getString("subdomain") == "all") std::fill(deletedDom.begin() + 1, deletedDom.end(), true);
    } else {
        for (int dom : in.getVectorInt("subdomain")) {
            if (dom < 1 || dom > d) QN_THROW("Domain_index_out_of_range", "Domain", dom);
            deletedDom[static_cast<std::size_t>(dom)] = true;
        }
    }
    std::vector<bool> marked(static_cast<std::size_t>(n), false);
    if (in.isString("point")) {
        // For points, "all" means only those with a domain on both sides; the vertices on the
        // outer ends or next to a void stay.
        if (in.getString("point") == "all")
            for (int i = 0; i < n; ++i)
                marked[static_cast<std::size_t>(i)] =
                    vertices_[static_cast<std::size_t>(i)]->getUp() > 0 && vertices_[static_cast<std::size_t>(i)]->getDown() > 0;
    } else {
        for (int i : in.getVectorInt("point")) {
            if (i < 0 || i >= n) QN_THROW("Vertex_index_out_of_range", "Vertex", i);
            marked[static_cast<std::size_t>(i)] = true;
        }
    }

    for (int i = 0; i < n; ++i) vertices_[static_cast<std::size_t>(i)]->setLabel(i);
    if (cascade)
        for (int i = 0; i < n; ++i) {
            const Geom1Vtx& x = *vertices_[static_cast<std::size_t>(i)];
            const int up = x.getUp(), down = x.getDown();
            // Vertices without a domain on either side are not swept away here; they go only if
            // named in the input.
            if (up <= 0 && down <= 0) continue;
            // A vertex goes when nothing that remains touches it. Take intervals 1 and 2 side by
            // side and delete 1: the left end (down 0, up 1) goes, but the middle vertex (down 1,
            // up 2) stays as the end of 2. Testing for positive labels first also keeps void
            // numbers from being used as indices.
            if ((up <= 0 || deletedDom[static_cast<std::size_t>(up)]) && (down <= 0 || deletedDom[static_cast<std::size_t>(down)]))
                marked[static_cast<std::size_t>(i)] = true;
        }
    qnvec::Vector<std::pair<int, int>> pairs;
    VertexList kept;
    kept.reserve(vertices_.size());
    for (int i = 0; i < n; ++i) {
        const auto& x = vertices_[static_cast<std::size_t>(i)];
        if (marked[static_cast<std::size_t>(i)]) {
            x->setLabel(-1);
            // Removing a vertex opens the wall between its two sides; these label pairs tell
            // findDomainMapping which regions meet.
            pairs.emplace_back(x->getUp(), x->getDown());
        } else {
            kept.push_back(x);
        }
    }
    qnvec::Vector<int> map;
    qngeom::findDomainMapping(pairs, deletedDom, v, d, map);
    // Must precede renumberDom, which works on vertices_: only the surviving vertices are to be
    // relabelled.
    vertices_.swap(kept);
    renumberDom(map, v);

    // In this mode the type stays solid, so vertices left without a domain on either side are
    // removed in a second pass, with a second renumbering.
    if (compat42 && getType() == 1) {
        qnvec::Vector<std::pair<int, int>> isolated;
        kept.clear();
        for (const auto& x : vertices_) {
            if (x->getUp() <= 0 && x->getDown() <= 0)
                isolated.emplace_back(x->getUp(), x->getDown());
            else
                kept.push_back(x);
        }
        const int lo = *std::min_element(map.begin(), map.end()), hi = *std::max_element(map.begin(), map.end());
        qnvec::Vector<int> second;
        qngeom::findDomainMapping(isolated, {}, -lo, hi, second);
        vertices_.swap(kept);
        renumberDom(second, -lo);
        // Chains the two maps so that each old label leads straight to its final one. Labels are
        // shifted by -lo to index the second map: with lo = -1, a first result of 2 reads
        // second[3].
        for (auto& m : map) m = second[static_cast<std::size_t>(m - lo)];
    }

    resetBoxes();
    if (!compat42) {
        // Clears the type first, since a deletion may leave contents that no longer fit the old
        // one; updateType() then works from what remains.
        Geom::init(-1, getGTol(), getResTol());
        updateType();
    }
    setAssocHistoryFromLabels(oldCounts, map, v);
}

// --- Extraction ---

std::shared_ptr<Geom1Part> Geom1Part::extractEntity(int dim, int index) const {
    auto out = std::make_shared<Geom1Part>(getType());
    if (dim == 1) {
        if (index < 1 || index > getNumDom()) QN_THROW("Internal_geometry_error", "Invalid domain number.");
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            const Geom1Vtx& v = *vertices_[i];
            if (v.getUp() != index && v.getDown() != index) continue;
            std::shared_ptr<Geom1Vtx> copy = v.duplicate();
            // The chosen domain becomes 1 and everything else 0. For index 3, a vertex with up 3,
            // down 2 becomes up 1, down 0.
            copy->setUp(v.getUp() == index ? 1 : 0);
            copy->setDown(v.getDown() == index ? 1 : 0);
            copy->setLabel(static_cast<int>(i));
            out->vertices_.push_back(std::move(copy));
        }
    } else if (dim == 0) {
        if (index < 0 || index >= getNumVtx()) QN_THROW("Internal_geometry_error", "Invalid vertex index.");
        std::shared_ptr<Geom1Vtx> copy = vertices_[static_cast<std::size_t>(index)]->duplicate();
        copy->setUp(0);
        copy->setDown(0);
        copy->setLabel(index);
        out->vertices_.push_back(std::move(copy));
    } else {
        QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    }
    out->setGTol(getGTol());
    out->setResTol(getResTol());
    out->resetBoxes();
    // The dimension doubles as the type: an extracted domain is a solid (1), an extracted vertex a
    // point object (0).
    out->setType(dim);
    out->setVoidsLabeled(true);
    return out;
}

std::shared_ptr<Geom> Geom1Part::extractEntities(int dim, const std::vector<int>& ents,
                                                 std::vector<std::vector<int>>& labels) const {
    if (ents.size() != 1) QN_THROW("Unsupported_operation_on_this_type_of_object");
    std::shared_ptr<Geom1Part> out = extractEntity(dim, ents[0]);
    std::vector<std::vector<int>> maps(2);
    if (dim == 1) {
        // The map below has room for exactly two end vertices; a domain touched by further
        // vertices, such as one lying inside it, stops here.
        TAVREL_ASSERT(out->getNumVtx() == 2);
        maps[0] = {out->vertices_[0]->getLabel(), out->vertices_[1]->getLabel()};
        // Each entry gives the source number of a new entity, with the outside first. Domain 3
        // between vertices 2 and 3 yields vertex map 2, 3 and domain map 0, 3.
        maps[1] = {0, ents[0]};
    } else {
        maps[0] = {ents[0]};
        maps[1] = {0};
    }
    labels.swap(maps);
    return out;
}

// --- Validity and meshes ---

void Geom1Part::checkValidityImpl(double) const {
    // Findings are gathered over all vertices and thrown together, so one run reports every one of
    // them. Names in this report count vertices from 1, unlike the zero-based indices in the other
    // errors here.
    const int v = getNumFiniteVoids();
    qnbase::StringParams problems;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const std::string name = "Vertex " + text(static_cast<int>(i) + 1);
        const auto& x = vertices_[i];
        if (!x) {
            problems.emplace_back(name, "Missing representation");
            continue;
        }
        if (x->getUp() < -v || x->getDown() < -v)
            problems.emplace_back(name, "Invalid domain number, up " + text(x->getUp()) + ", down " + text(x->getDown()) +
                                            ". There are " + text(v) + " finite voids");
    }
    checkType(getType());
    if (!problems.empty()) QN_THROW("The_checked_geometry_is_invalid", problems);
}

// Picks one mesh point per vertex through pointIndices[0], with x taken from coords[0]. The order
// of the indices becomes the order of the vertices; nothing is sorted or merged.
void Geom1Part::fromMesh1(const std::vector<std::vector<double>>& coords,
                          const std::vector<std::vector<int>>& pointIndices, const std::vector<int>&,
                          const std::vector<std::vector<int>>& labels, double gtol) {
    const std::size_t n = pointIndices.empty() ? 0 : pointIndices[0].size();
    if (labels.size() < 2 || labels[0].size() < n || labels[1].size() < n)
        QN_THROW("Input_parameters_has_incompatible_sizes");
    const std::size_t nPoints = coords.empty() ? 0 : coords[0].size();
    // Filled aside and swapped in after the last check, so a bad index, coordinate or label leaves
    // the part's vertices unchanged.
    VertexList made(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int p = pointIndices[0][i];
        if (p < 0 || static_cast<std::size_t>(p) >= nPoints)
            QN_THROW("Internal_geometry_error", "Vertex", static_cast<int>(i), "Mesh point index outside the mesh");
        const double x = coords[0][static_cast<std::size_t>(p)];
        if (!std::isfinite(x))
            QN_THROW("Internal_geometry_error", "Vertex", static_cast<int>(i), "Vertex coordinate not finite");
        checkLabel(labels[0][i], n, i);
        checkLabel(labels[1][i], n, i);
        made[i] = std::make_shared<Geom1Vtx>(x, labels[0][i], labels[1][i], nullptr);
    }
    vertices_.swap(made);
    updateType();
    setGTol(checkedGTol(gtol));
    resetBoxes();
}

// The class ID is tested first, and that test is what justifies the unchecked static cast. A null
// pointer throws too.
std::shared_ptr<Geom1Part> geom1part_cast(const std::shared_ptr<Geom>& g) {
    if (!g || !Geom1Part::isStaticClassID(g->getClassID()))
        QN_THROW("Internal_geometry_error", "Geom1Part object expected");
    return std::static_pointer_cast<Geom1Part>(g);
}
