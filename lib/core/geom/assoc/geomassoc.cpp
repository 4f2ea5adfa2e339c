// The entity association of one operation: construction, queries, serialization and
// composition.
#include "geomassoc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "exception.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// Goes by the entry count alone: a map of 5 rows and 7 columns without entries counts as empty
// here, although its size still matters to the callers that treat diagonal maps separately.
bool hasEntries(const Sparse& s) {
    return s.getNnz() != 0;
}

// An int of the serialized form: the int at pos, which must exist.
int next(const GeomAssoc::IntVector& data, std::size_t& pos, const char* what) {
    if (pos >= data.size())
        QN_THROW("Internal_geometry_error", std::string("association data end before the ") + what);
    return data[pos++];
}

// Returns 0 for a position at or past the end, where the unsigned subtraction would wrap to a huge
// count.
std::size_t left(const GeomAssoc::IntVector& data, std::size_t pos) {
    return pos < data.size() ? data.size() - pos : 0;
}

// A count of the serialized form, each counted item taking at least perItem ints.
int nextCount(const GeomAssoc::IntVector& data, std::size_t& pos, const char* what, std::uint64_t perItem) {
    const int n = next(data, pos, what);
    // The product is formed in 64 bits so that a large count cannot overflow it. With n = 10,
    // perItem = 2 and 15 ints left, 20 > 15 throws. A perItem of 0 leaves just the test for a
    // negative count.
    if (n < 0 || static_cast<std::uint64_t>(n) * perItem > left(data, pos))
        QN_THROW("Internal_geometry_error", std::string("association data: ") + what + " " + std::to_string(n) +
                                                " with " + std::to_string(left(data, pos)) + " ints left");
    return n;
}

// A value as the serialized form stores it: truncated toward zero, within the range of int.
int truncated(double v) {
    // NaN is the one value unequal to itself and becomes 0. The two range tests must come before
    // the cast, since converting a double outside the range of int is undefined. 2.9 gives 2 and
    // -2.9 gives -2.
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Appends one map record: row count, column count, entry count, then for each column its entry
// count followed by its rows, each row followed by its value from version 1 on. A 2x2 identity is
// 2 2 2 1 0 1 1 1 1 in version 1 and 2 2 2 1 0 1 1 in version 0. readMap must follow the same
// layout.
void writeMap(Sparse& s, int version, GeomAssoc::IntVector& out) {
    s.format(1, true);
    const std::uint64_t* colPtr = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    out.push_back(s.getM());
    out.push_back(s.getN());
    out.push_back(static_cast<int>(s.getNnz()));
    out.reserve(out.size() + s.getN() + (version >= 1 ? 2 : 1) * s.getNnz());
    for (int j = 0; j < s.getN(); ++j) {
        out.push_back(static_cast<int>(colPtr[j + 1] - colPtr[j]));
        for (std::uint64_t k = colPtr[j]; k < colPtr[j + 1]; ++k) {
            out.push_back(row[k]);
            if (version >= 1) out.push_back(truncated(val[k]));
        }
    }
}

// Reads a map record, checking every count and row before anything is sized.
void readMap(Sparse& s, int version, const GeomAssoc::IntVector& data, std::size_t& pos) {
    // Rows take no ints of their own in the record, so the remaining length cannot bound this
    // count and just its sign is checked. Each column has at least its entry count, hence perItem
    // 1 on the next line.
    const int m = nextCount(data, pos, "map row count", 0);
    const int n = nextCount(data, pos, "map column count", 1);
    // The stored total is read to step over it and is not relied on; the entries are counted again
    // from the columns below.
    next(data, pos, "map entry count");
    const std::uint64_t perEntry = version >= 1 ? 2 : 1;
    // The columns are checked in a first pass, so that nothing is sized for data that is not there.
    std::size_t scan = pos;
    std::uint64_t nnz = 0;
    for (int j = 0; j < n; ++j) {
        const int c = nextCount(data, scan, "column entry count", perEntry);
        for (int k = 0; k < c; ++k) {
            // No bounds check is needed here, because nextCount has made sure that c * perEntry
            // ints follow the column's count.
            const int r = data[scan];
            if (r < 0 || r >= m)
                QN_THROW("Internal_geometry_error", "association data: row " + std::to_string(r) + " in column " +
                                                        std::to_string(j) + " of a map with " + std::to_string(m) +
                                                        " rows");
            scan += perEntry;
        }
        nnz += static_cast<std::uint64_t>(c);
    }
    Sparse::IntVector rows(nnz);
    Sparse::DoubleVector vals(nnz);
    Sparse::IndexVector starts(static_cast<std::size_t>(n) + 1);
    std::uint64_t w = 0;
    starts[0] = 0;
    for (int j = 0; j < n; ++j) {
        // The second pass reads the ints that the first one has checked, so it indexes data
        // directly and leaves pos just behind the record.
        const int c = data[pos++];
        for (int k = 0; k < c; ++k, ++w) {
            rows[w] = data[pos++];
            // Version 0 stores no values, so each of its entries gets 1, which also means that
            // orientation signs are absent from that layout.
            vals[w] = version >= 1 ? static_cast<double>(data[pos++]) : 1.0;
        }
        starts[j + 1] = w;
    }
    s.flat2sparse(rows, starts, vals, m, n);
}

std::string sizeText(const Sparse& s) {
    return std::to_string(s.getM()) + "x" + std::to_string(s.getN());
}

// The entries of map's columns 1..N-1 all have row 0 (domains that map only to the exterior).
bool onlyToExterior(const Sparse& s) {
    // Column 0 is the exterior itself and is skipped. A map without entries in the other columns
    // also gives true.
    const std::uint64_t* colPtr = s.getColPtr();
    for (int j = 1; j < s.getN(); ++j)
        for (std::uint64_t k = colPtr[j]; k < colPtr[j + 1]; ++k)
            if (s.getRow()[k] != 0) return false;
    return true;
}

}  // namespace

GeomAssoc::GeomAssoc() = default;

GeomAssoc::GeomAssoc(int sdim) {
    // A negative dimension leaves the association without maps. Otherwise there is one map for
    // each pair of output and input dimensions, 0 to sdim on both sides.
    if (sdim >= 0) resize(sdim + 1, sdim + 1);
}

// Fills the diagonal maps from (input, output) pairs, one list per dimension; a null list gives a
// map without entries. Here nIn and nOut are the full column and row counts: nothing is added for
// the exterior in the top dimension, unlike in createIdentity.
GeomAssoc::GeomAssoc(const std::vector<const PairList*>& pairs, const std::vector<int>& nIn,
                     const std::vector<int>& nOut) {
    const int dims = static_cast<int>(pairs.size());
    TAVREL_ASSERT(nIn.size() >= pairs.size() && nOut.size() >= pairs.size());
    resize(dims, dims);
    for (int d = 0; d < dims; ++d) {
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        if (pairs[d]) {
            for (const auto& [i, o] : *pairs[d]) {
                TAVREL_ASSERT(i >= 0);
                // A negative output index is the complement of the real one and marks reversed
                // orientation. The pair (4, -3) becomes row ~(-3) = 2, column 4, value -1. The
                // complement is used because index 0 has no negative of its own: ~0 is -1.
                rows.push_back(static_cast<std::uint64_t>(o < 0 ? ~o : o));
                cols.push_back(static_cast<std::uint64_t>(i));
                vals.push_back(o < 0 ? -1.0 : 1.0);
            }
        }
        map(d, d).vectorTripletToSparse(rows, cols, vals, nOut[d], nIn[d]);
    }
}

GeomAssoc::GeomAssoc(int version, const IntVector& data) {
    std::size_t pos = 0;
    fromSerialization(version, data, pos);
    // This constructor takes data to hold exactly one association, so leftover ints are an error.
    // The overload with pos accepts them and leaves pos at the first unread int.
    if (pos != data.size())
        QN_THROW("Internal_geometry_error", "association data: " + std::to_string(data.size() - pos) +
                                                " ints left after the association");
}

GeomAssoc::GeomAssoc(int version, const IntVector& data, std::size_t& pos) {
    fromSerialization(version, data, pos);
}

GeomAssoc::~GeomAssoc() = default;

void GeomAssoc::resize(int outDims, int inDims) {
    // Assigning replaces the whole table, so the maps held before are lost. Negative dimensions
    // are taken as 0.
    assocMaps_.assign(static_cast<std::size_t>(std::max(outDims, 0)),
                      std::vector<Sparse>(static_cast<std::size_t>(std::max(inDims, 0))));
}

bool GeomAssoc::exists(int p, int q) const {
    return p >= 0 && p < static_cast<int>(assocMaps_.size()) && q >= 0 &&
           q < static_cast<int>(assocMaps_[p].size());
}

Sparse& GeomAssoc::map(int p, int q) {
    TAVREL_ASSERT(exists(p, q));
    return assocMaps_[p][q];
}

const Sparse& GeomAssoc::map(int p, int q) const {
    TAVREL_ASSERT(exists(p, q));
    return assocMaps_[p][q];
}

// counts leaves out the exterior, which takes row and column 0 of the top map, so that map is one
// larger: counts {8, 12, 6, 1} give identities of size 8, 12, 6 and 2. An empty counts gives an
// association without maps.
std::shared_ptr<GeomAssoc> GeomAssoc::createIdentity(const std::vector<int>& counts, bool reverseBoundaries) {
    const int sdim = static_cast<int>(counts.size()) - 1;
    auto a = std::make_shared<GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) a->map(d, d).eye(counts[d] + (d == sdim ? 1 : 0));
    // Reversal negates the map one below the top dimension and leaves the others. In one dimension
    // that map would be the vertex map, so sdim must exceed 1.
    if (reverseBoundaries && sdim > 1) a->map(sdim - 1, sdim - 1).scale(-1);
    return a;
}

std::shared_ptr<GeomAssoc> GeomAssoc::createGenIdentity(const std::vector<int>& countsIn,
                                                        const std::vector<int>& countsOut) {
    TAVREL_ASSERT(countsIn.size() == countsOut.size());
    const int sdim = static_cast<int>(countsIn.size()) - 1;
    auto a = std::make_shared<GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const int top = d == sdim ? 1 : 0;
        // With differing counts the map is rectangular, with output entities as rows and input
        // entities as columns. The exterior again adds one to both in the top dimension.
        a->map(d, d).eye(countsOut[d] + top, countsIn[d] + top);
    }
    return a;
}

std::shared_ptr<GeomAssoc> GeomAssoc::create2DMap(int offset) const {
    auto a = std::make_shared<GeomAssoc>(2);
    // Shifts three diagonal maps down to dimensions 0 to 2: offset 1 takes the maps (1,1), (2,2)
    // and (3,3). The asserts in map() catch an offset that reaches outside the table.
    for (int i = 0; i < 3; ++i) a->map(i, i) = map(offset + i, offset + i);
    return a;
}

std::shared_ptr<GeomAssoc> GeomAssoc::createEmbedMap() const {
    auto a = std::make_shared<GeomAssoc>(3);
    a->map(0, 0) = map(0, 0);
    a->map(1, 1) = map(1, 1);
    // In 2D the (2,2) map is the domain map, with the exterior at index 0. In 3D the same entities
    // are faces, which have no exterior, so row 0 and column 0 are cut off and face indices start
    // at 0.
    const Sparse& domains = map(2, 2);
    qnvec::Vector<int> rows, cols;
    for (int i = 1; i < domains.getM(); ++i) rows.push_back(i);
    for (int j = 1; j < domains.getN(); ++j) cols.push_back(j);
    a->map(2, 2) = subMatrix(domains, rows, cols);
    // The embedded geometry has no 3D domain, so the top map holds the exterior alone, mapped to
    // itself.
    a->map(3, 3).eye(1);
    return a;
}

std::shared_ptr<GeomAssoc> GeomAssoc::createSectionMap() const {
    const int sdim = getSdim();
    auto a = std::make_shared<GeomAssoc>();
    a->assocMaps_ = assocMaps_;
    for (auto& row : a->assocMaps_)
        for (Sparse& s : row) s = Sparse();
    // Moves each map (p, q) to (p + 1, q + 1) in a table of unchanged size. Row 0 and column 0 of
    // the table stay default maps, and the maps of the last row and column drop out. The source is
    // assocMaps_ of this object, so the moves cannot overwrite one another.
    for (int p = 0; p < sdim; ++p)
        for (int q = 0; q < sdim && q < static_cast<int>(assocMaps_[p].size()) - 1; ++q)
            a->assocMaps_[p + 1][q + 1] = assocMaps_[p][q];
    return a;
}

void GeomAssoc::duplicate(const std::shared_ptr<GeomAssoc>& target) const {
    // A null target is ignored, and so is a target that is this object.
    if (target && target.get() != this) *target = *this;
}

// Builds the map column by column, at most one entry per input entity. A negative image leaves the
// column empty: {2, -1, 0} gives rows {2, 0} and starts {0, 1, 1, 2}. A negative number here means
// "no image", not reversed orientation as in setAssocMapFromLabels.
void GeomAssoc::setAssocMap(int d, const std::vector<int>& inToOut, int nOut) {
    Sparse& s = map(d, d);
    TAVREL_ASSERT(inToOut.size() <= static_cast<std::size_t>(INT_MAX));
    Sparse::IntVector rows;
    Sparse::IndexVector starts(inToOut.size() + 1);
    starts[0] = 0;
    for (std::size_t i = 0; i < inToOut.size(); ++i) {
        if (inToOut[i] >= 0) rows.push_back(inToOut[i]);
        starts[i + 1] = rows.size();
    }
    s.flat2sparse(rows, starts, Sparse::DoubleVector(rows.size(), 1.0), nOut, static_cast<int>(inToOut.size()));
}

void GeomAssoc::setAssocMapFromLabels(int d, const std::vector<int>& labels, int nIn) {
    TAVREL_ASSERT(labels.size() <= static_cast<std::size_t>(INT_MAX));
    setAssocMapFromLabels(d, labels, nIn, static_cast<int>(labels.size()));
}

// Works from the output side: labels[o] names the input entity of output o, complemented if
// reversed. A label of -4 at o = 1 gives row 1, column ~(-4) = 3, value -1. Several outputs may
// share an input, and with nOut above labels.size() the remaining rows get no entry.
void GeomAssoc::setAssocMapFromLabels(int d, const std::vector<int>& labels, int nIn, int nOut) {
    Sparse& s = map(d, d);
    Sparse::IndexVector rows(labels.size()), cols(labels.size());
    Sparse::DoubleVector vals(labels.size());
    for (std::size_t o = 0; o < labels.size(); ++o) {
        rows[o] = o;
        cols[o] = static_cast<std::uint64_t>(labels[o] < 0 ? ~labels[o] : labels[o]);
        vals[o] = labels[o] < 0 ? -1.0 : 1.0;
    }
    s.vectorTripletToSparse(rows, cols, vals, nOut, nIn);
}

void GeomAssoc::setAssocMapFromTriplet(int p, int q, const Sparse::IndexVector& rowIdx,
                                       const Sparse::IndexVector& colIdx, const Sparse::DoubleVector& vals, int rows,
                                       int cols) {
    map(p, q).vectorTripletToSparse(rowIdx, colIdx, vals, rows, cols);
}

// Column k takes its row from labels[offset + k]. nOutDom is the full row count, exterior row 0
// included. With labels {5, -1, 2}, offset 1 and nOutDom 3 the rows are {0, 2}; the 5 lies before
// the offset and is not checked.
void GeomAssoc::setDomainAssocMap(const std::vector<int>& labels, int nOutDom, int offset) {
    const int top = getSdim();
    Sparse& s = map(top, top);
    TAVREL_ASSERT(offset >= 0 && static_cast<std::size_t>(offset) <= labels.size());
    const std::size_t n = labels.size() - static_cast<std::size_t>(offset);
    TAVREL_ASSERT(n <= static_cast<std::size_t>(INT_MAX));
    Sparse::IntVector rows(n);
    Sparse::IndexVector starts(n + 1);
    starts[0] = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int label = labels[offset + k];
        if (label >= nOutDom)
            QN_THROW("Internal_error_geometry_decomposition", "Label", label,
                     "domain label not below the " + std::to_string(nOutDom) + " output domains");
        // A negative label means the exterior here, so it is clamped to row 0 and not
        // complemented. Each column therefore has exactly one entry.
        rows[k] = std::max(label, 0);
        starts[k + 1] = k + 1;
    }
    s.flat2sparse(rows, starts, Sparse::DoubleVector(n, 1.0), nOutDom, static_cast<int>(n));
}

bool GeomAssoc::hasMap(int p, int q) const {
    // A diagonal map counts as present even without entries, since its size carries the entity
    // counts. An off-diagonal map counts once it has entries.
    return p == q || hasEntries(map(p, q));
}

Sparse GeomAssoc::getAssocMap(int p, int q, bool withExtra) const {
    const Sparse& s = map(p, q);
    // The extra domain map belongs to the top diagonal map, so other pairs are returned without
    // it. The sum is a new matrix and leaves the stored maps as they are.
    if (withExtra && p == q && p == getSdim() && hasExtraDomainMap()) return s + extraDomainMap_;
    return s;
}

void GeomAssoc::getNumOutputEnt(std::vector<int>& out) const {
    const int sdim = getSdim();
    TAVREL_ASSERT(getInputSdim() >= sdim);
    out.resize(static_cast<std::size_t>(sdim + 1));
    // The top map has one row for the exterior, which is not an entity: a top map with 3 rows
    // reports 2 domains. getNumInputEnt does the same with columns.
    for (int d = 0; d <= sdim; ++d) out[d] = map(d, d).getM() - (d == sdim ? 1 : 0);
}

void GeomAssoc::getNumInputEnt(std::vector<int>& out) const {
    const int inSdim = getInputSdim();
    TAVREL_ASSERT(getSdim() >= inSdim);
    out.resize(static_cast<std::size_t>(inSdim + 1));
    for (int d = 0; d <= inSdim; ++d) out[d] = map(d, d).getN() - (d == inSdim ? 1 : 0);
}

bool GeomAssoc::checkCompat(const std::vector<int>& nOut, const std::vector<int>& nIn, int sdim) const {
    if (nOut.size() != nIn.size()) return false;
    const int last = static_cast<int>(nOut.size()) - 1;
    for (int d = 0; d <= sdim; ++d) {
        if (d > last || !exists(d, d)) return false;
        // The counts come without the exterior, so the last dimension expects one more row and
        // column: nOut {4, 4, 1} needs 2 rows at d = 2. If sdim is below the last dimension, that
        // map is not compared at all.
        const int extra = d == last ? 1 : 0;
        if (assocMaps_[d][d].getM() != nOut[d] + extra || assocMaps_[d][d].getN() != nIn[d] + extra) return false;
    }
    return true;
}

// Finds the input entity of output o from the first stored entry in row o, which must exist. The
// result is -1 when that entry is not the first of its column, that is, when the input has another
// output stored before o.
int GeomAssoc::getInputEntity(const Sparse& s, int o) {
    const std::uint64_t nnz = s.getNnz();
    const int* row = s.getRow();
    std::uint64_t k = 0;
    while (k < nnz && row[k] != o) ++k;
    TAVREL_ASSERT(k < nnz);
    // The column that holds entry k: the last one starting at or before it, which skips the
    // empty columns that start at k too.
    const std::uint64_t* colPtr = s.getColPtr();
    // With column starts {0, 2, 2, 3}, entry k = 2 gives j = 2, past the empty column 1, and 2 is
    // returned. Entry k = 1 gives j = 0, whose start 0 differs from 1, so the result is -1.
    const std::uint64_t* after = std::upper_bound(colPtr, colPtr + s.getN() + 1, k);
    const int j = static_cast<int>(after - colPtr) - 1;
    return colPtr[j] == k ? j : -1;
}

bool GeomAssoc::isDimensionallyDiagonal() const {
    if (getSdim() != getInputSdim()) return false;
    for (int p = 0; p <= getSdim(); ++p)
        for (int q = 0; q <= getInputSdim(); ++q)
            if (p != q && hasEntries(assocMaps_[p][q])) return false;
    return true;
}

bool GeomAssoc::isPracticallyEmpty(int d) const {
    const int sdim = getSdim();
    if (sdim == 0) return true;
    TAVREL_ASSERT(sdim == getInputSdim());
    const Sparse& s = map(d, d);
    if (d < sdim) return !hasEntries(s);
    // In the top dimension, domains that map just to the exterior count as no association, so a
    // map with entries can still be practically empty.
    return !hasEntries(s) || onlyToExterior(s);
}

bool GeomAssoc::isPracticallyEmpty() const {
    const int sdim = getSdim();
    const int inSdim = getInputSdim();
    // The map (sdim, sdim) is left out of this scan because it has its own test below, where
    // entries to the exterior may be allowed.
    for (int p = 0; p <= sdim; ++p)
        for (int q = 0; q < inSdim; ++q)
            if (!(p == sdim && q == sdim) && hasEntries(assocMaps_[p][q])) return false;
    if (sdim == 0 || inSdim < sdim) return true;
    if (!exists(sdim, sdim)) return true;
    const Sparse& top = assocMaps_[sdim][sdim];
    if (inSdim > sdim) return !hasEntries(top);
    return !hasEntries(top) || onlyToExterior(top);
}

void GeomAssoc::transpose() {
    for (int p = 0; p <= getSdim(); ++p)
        if (exists(p, p)) assocMaps_[p][p] = ::transpose(assocMaps_[p][p], 1);
    // The extra map is added to the top diagonal map elsewhere, so it has to be transposed along
    // with it for the sizes to keep matching.
    extraDomainMap_ = ::transpose(extraDomainMap_, 1);
}

void GeomAssoc::swapOutEntities(int d, const Vector& flip) {
    // Called for its assert alone: the lines below index the table directly and need d to be a
    // valid dimension.
    map(d, d);
    for (std::size_t q = 0; q < assocMaps_[d].size(); ++q)
        if (static_cast<int>(q) == d || hasEntries(assocMaps_[d][q])) assocMaps_[d][q].rowscale(flip);
}

void GeomAssoc::appendExtraDomainMap() {
    if (!hasExtraDomainMap() || assocMaps_.empty() || assocMaps_.back().empty()) return;
    Sparse& last = assocMaps_.back().back();
    last = last + extraDomainMap_;
    // Once merged, the extra map must be emptied, or getAssocMap and the compositions would add it
    // a second time. It also makes a repeated call do nothing.
    extraDomainMap_.clear();
}

// Versions 0 to 2 store one dimension count and the diagonal maps, so off-diagonal maps are lost
// in them. Version 3 starts with its own number, stores both dimension counts and writes the whole
// table row by row. From version 2 on the extra domain map follows at the end.
void GeomAssoc::getSerialization(int version, IntVector& out) {
    if (version < 0 || version > 3)
        QN_THROW("Internal_geometry_error", "association version " + std::to_string(version) + " cannot be written");
    const int outDims = static_cast<int>(assocMaps_.size());
    if (version >= 3) out.push_back(version);
    out.push_back(outDims);
    if (version >= 3) {
        // Without output dimensions there is no input count in the data. fromSerialization makes
        // the same test before it reads one.
        if (outDims > 0) out.push_back(getInputSdim() + 1);
        for (auto& row : assocMaps_)
            for (Sparse& s : row) writeMap(s, version, out);
    } else {
        for (int p = 0; p < outDims; ++p) {
            if (exists(p, p)) {
                writeMap(assocMaps_[p][p], version, out);
            } else {
                // An empty record stands in for a diagonal map that does not exist, because the
                // reader expects as many records as there are output dimensions.
                Sparse none;
                writeMap(none, version, out);
            }
        }
    }
    if (version >= 2) writeMap(extraDomainMap_, version, out);
}

void GeomAssoc::fromSerialization(int version, const IntVector& data, std::size_t& pos) {
    if (version < 0 || version > 3)
        QN_THROW("Incompatible_native_file_version", "Version", version, "association");
    if (version >= 3) {
        const int stored = next(data, pos, "version");
        TAVREL_ASSERT(stored >= 3);
        if (stored > 3) QN_THROW("Incompatible_native_file_version", "Version", stored, "association");
        version = stored;
    }
    // Each output dimension takes a map record of three ints or more, except in the version 3
    // layout, where the dimensions and the input dimensions together are bounded below.
    const int outDims = nextCount(data, pos, "output dimension count", version >= 3 ? 1 : 3);
    if (version >= 3) {
        const int inDims = outDims > 0 ? nextCount(data, pos, "input dimension count", 0) : 0;
        // A map record takes at least three ints, so 4 x 4 maps need 48 or more. The check comes
        // before resize, which would otherwise allocate a table as large as the data claim.
        if (static_cast<std::uint64_t>(outDims) * static_cast<std::uint64_t>(inDims) * 3 > left(data, pos))
            QN_THROW("Internal_geometry_error", "association data: " + std::to_string(outDims) + " x " +
                                                    std::to_string(inDims) + " maps with " +
                                                    std::to_string(left(data, pos)) + " ints left");
        resize(outDims, inDims);
        for (auto& row : assocMaps_)
            for (Sparse& s : row) readMap(s, version, data, pos);
    } else {
        // The older layouts have no input count, so the table is made square and its off-diagonal
        // maps stay empty.
        resize(outDims, outDims);
        for (int p = 0; p < outDims; ++p) readMap(assocMaps_[p][p], version, data, pos);
    }
    if (version >= 2) {
        readMap(extraDomainMap_, version, data, pos);
    } else {
        // Resets the member explicitly, so that an extra map held before the call does not survive
        // data that have none.
        extraDomainMap_ = Sparse();
    }
}

void GeomAssoc::toStream(std::ostream& os) const {
    for (int p = 0; p <= getSdim(); ++p)
        for (int q = 0; q <= getInputSdim(); ++q)
            if (p == q || hasEntries(assocMaps_[p][q]))
                os << "Assoc map for dimensions (" << p << "," << q << "):\n" << assocMaps_[p][q] << "\n";
    if (hasExtraDomainMap()) os << "Extra domain map:\n" << extraDomainMap_ << "\n";
}

void GeomAssoc::sizeToStream(std::ostream& os) const {
    std::string text;
    for (int p = 0; p <= getSdim(); ++p) {
        if (p > 0) text += ' ';
        // Lists the diagonal maps as rows x columns, for example "8x8 12x12 2x2". An output
        // dimension without a diagonal map shows as 0x0, so positions still match dimensions.
        text += exists(p, p) ? sizeText(assocMaps_[p][p]) : "0x0";
    }
    os << text;
}

// Adds in place over the dimensions of this object, so other must have at least these, or the
// assert in map() fails. Values accumulate: two entries of 1 at the same place give 2, with no
// sign() step as in sum.
void GeomAssoc::add(const GeomAssoc& other) {
    for (int p = 0; p <= getSdim(); ++p)
        for (int q = 0; q <= getInputSdim(); ++q) {
            const Sparse& o = other.map(p, q);
            Sparse& s = assocMaps_[p][q];
            if (p == q) {
                s = s + o;
            } else if (hasEntries(o)) {
                // An off-diagonal map without entries may also lack the proper size, so it is
                // replaced by the other map and not added to it.
                s = hasEntries(s) ? s + o : o;
            }
        }
    if (other.hasExtraDomainMap())
        extraDomainMap_ = hasExtraDomainMap() ? extraDomainMap_ + other.extraDomainMap_ : other.extraDomainMap_;
}

void GeomAssoc::sum(const GeomAssoc& a, const GeomAssoc& b) {
    // The result is built apart and moved in at the end, so a or b may be this object.
    GeomAssoc r;
    r.resize(a.getSdim() + 1, a.getInputSdim() + 1);
    for (int p = 0; p <= r.getSdim(); ++p)
        for (int q = 0; q <= r.getInputSdim(); ++q) {
            const Sparse& x = a.map(p, q);
            const Sparse& y = b.map(p, q);
            Sparse& s = r.assocMaps_[p][q];
            if (p == q || (hasEntries(x) && hasEntries(y))) {
                s = x + y;
            } else if (hasEntries(x)) {
                s = x;
            } else if (hasEntries(y)) {
                s = y;
            }
            // Applied to each map after the addition, but not to the extra domain map below.
            s.sign();
        }
    if (a.hasExtraDomainMap() && b.hasExtraDomainMap()) {
        r.extraDomainMap_ = a.extraDomainMap_ + b.extraDomainMap_;
    } else if (a.hasExtraDomainMap()) {
        r.extraDomainMap_ = a.extraDomainMap_;
    } else if (b.hasExtraDomainMap()) {
        r.extraDomainMap_ = b.extraDomainMap_;
    }
    *this = std::move(r);
}

std::shared_ptr<GeomAssoc> GeomAssoc::addMany(const std::vector<std::shared_ptr<GeomAssoc>>& list) {
    TAVREL_ASSERT(!list.empty());
    for (const auto& a : list) TAVREL_ASSERT(a != nullptr);
    auto r = std::make_shared<GeomAssoc>();
    const GeomAssoc& first = *list[0];
    r->resize(first.getSdim() + 1, first.getInputSdim() + 1);
    // A single term is copied without going through the matrix sum, and with no terms the target
    // stays a default map.
    auto collect = [&](const std::vector<const Sparse*>& terms, Sparse& target) {
        if (terms.size() == 1) {
            target = *terms[0];
        } else if (terms.size() > 1) {
            target = ::addMany(terms);
        }
    };
    for (int p = 0; p <= r->getSdim(); ++p)
        for (int q = 0; q <= r->getInputSdim(); ++q) {
            // The terms are pointers into the maps of list, not copies, so the sum reads the
            // operands in place. The first association sets the shape; a later one lacking one of
            // its dimension pairs fails the assert in map().
            std::vector<const Sparse*> terms;
            for (const auto& a : list) {
                const Sparse& s = a->map(p, q);
                if (p == q || hasEntries(s)) terms.push_back(&s);
            }
            collect(terms, r->assocMaps_[p][q]);
        }
    std::vector<const Sparse*> extras;
    for (const auto& a : list)
        if (a->hasExtraDomainMap()) extras.push_back(&a->extraDomainMap_);
    collect(extras, r->extraDomainMap_);
    return r;
}

// Block matrix product: the map (p, k) is the sum over l of later(p, l) * earlier(l, k). later is
// the left factor because columns are inputs and rows outputs. If earlier takes input 5 to 2 with
// -1 and later takes 2 to 7 with -1, the entry at row 7, column 5 is 1.
void GeomAssoc::composeMaps(const GeomAssoc& later, const GeomAssoc& earlier, bool withExtra) {
    GeomAssoc r;
    r.resize(later.getSdim() + 1, earlier.getInputSdim() + 1);
    const int lTop = later.getSdim();
    const int eTop = earlier.getSdim();
    for (int p = 0; p <= lTop; ++p)
        for (int k = 0; k <= earlier.getInputSdim(); ++k) {
            Sparse total;
            bool used = false;
            for (int l = 0; l <= eTop; ++l) {
                // Diagonal maps take part even without entries, so that the product still gets its
                // proper size. Off-diagonal ones without entries are skipped, as they add nothing
                // and may have no matching size.
                const bool lUsed = later.exists(p, l) && (l == p || hasEntries(later.assocMaps_[p][l]));
                const bool eUsed = earlier.exists(l, k) && (k == l || hasEntries(earlier.assocMaps_[l][k]));
                if (!lUsed || !eUsed) continue;
                const Sparse& lm = later.assocMaps_[p][l];
                const Sparse& em = earlier.assocMaps_[l][k];
                // The extra map joins a factor just where that factor is the top diagonal map of
                // its association, the one place where the sizes agree.
                const bool lExtra = withExtra && p == lTop && l == p && later.hasExtraDomainMap();
                const bool eExtra = withExtra && l == eTop && k == l && earlier.hasExtraDomainMap();
                Sparse term = lExtra || eExtra
                                  ? (lExtra ? lm + later.extraDomainMap_ : lm) * (eExtra ? em + earlier.extraDomainMap_ : em)
                                  : lm * em;
                total = used ? total + term : std::move(term);
                used = true;
            }
            if (used) {
                // The sign is taken once the contributions of the intermediate dimensions have
                // been summed, not per term, so opposite contributions can still cancel.
                total.sign();
                r.assocMaps_[p][k] = std::move(total);
            }
        }
    // Moves the maps and nothing else: extraDomainMap_ of this object keeps its value, and the
    // callers decide what becomes of it. Since r was filled first, this object may be an operand.
    assocMaps_ = std::move(r.assocMaps_);
}

void GeomAssoc::composeAssoc(const GeomAssoc& later, const GeomAssoc& earlier) {
    const int n = later.getSdim();
    const bool square = n == earlier.getSdim() && n == earlier.getInputSdim();
    if (!later.hasExtraDomainMap() && !earlier.hasExtraDomainMap()) {
        composeMaps(later, earlier, false);
        TAVREL_ASSERT(square);
        extraDomainMap_ = Sparse();
        return;
    }
    // This may be either operand: what the extra domain maps need is copied first.
    const Sparse xl = later.extraDomainMap_;
    const Sparse xe = earlier.extraDomainMap_;
    // The top maps are copied for the same reason: composeMaps may overwrite them when this object
    // is an operand.
    const Sparse lTop = later.exists(n, n) ? later.assocMaps_[n][n] : Sparse();
    const Sparse eTop = earlier.exists(n, n) ? earlier.assocMaps_[n][n] : Sparse();
    const bool earlierHasTop = earlier.getSdim() == n;
    composeMaps(later, earlier, false);
    TAVREL_ASSERT(square);
    // With L, E the top maps and XL, XE the extra maps, (L + XL)(E + XE) = LE + XL(E + XE) + L XE.
    // LE is already in the composed top map, so the remaining terms form the new extra map.
    // Without XL just L XE remains.
    if (hasEntries(xl)) {
        extraDomainMap_ = xl * (earlierHasTop && hasEntries(xe) ? eTop + xe : eTop);
        if (hasEntries(xe)) extraDomainMap_ = extraDomainMap_ + lTop * xe;
    } else {
        extraDomainMap_ = lTop * xe;
    }
}

void GeomAssoc::composeAssoc(const GeomAssoc& later, const GeomAssoc& earlier, bool withExtra) {
    // With withExtra the extra maps are folded into the top product, while extraDomainMap_ of this
    // object is left as it was. The overload without the flag keeps the two parts separate
    // instead.
    composeMaps(later, earlier, withExtra);
}

// Relates the outputs of two associations that share their input: the map (p, p) is the sum over l
// of a(p, l) times the transpose of b(p, l). Rows are outputs of a and columns outputs of b, with
// an entry where both come from a common input entity. Off-diagonal maps of the result stay empty.
void GeomAssoc::composeAncestorMaps(const GeomAssoc& a, const GeomAssoc& b, bool withExtra) {
    GeomAssoc r;
    r.resize(a.getSdim() + 1, a.getInputSdim() + 1);
    for (int p = 0; p <= a.getSdim(); ++p) {
        // The shared input entities are the columns of both maps, so the counts must agree for the
        // product to exist. A dimension where they differ keeps a default map.
        if (!a.exists(p, p) || !b.exists(p, p) || a.assocMaps_[p][p].getN() != b.assocMaps_[p][p].getN()) continue;
        Sparse& target = r.assocMaps_[p][p];
        bool assigned = false;
        for (int l = 0; l <= a.getInputSdim(); ++l) {
            if (!b.exists(p, l)) continue;
            const Sparse& am = a.assocMaps_[p][l];
            const Sparse& bm = b.assocMaps_[p][l];
            if (l != p && !(hasEntries(am) && hasEntries(bm))) continue;
            const Sparse factorA =
                withExtra && p == a.getSdim() && l == p && a.hasExtraDomainMap() ? am + a.extraDomainMap_ : am;
            const Sparse factorB =
                withExtra && p == b.getSdim() && l == p && b.hasExtraDomainMap() ? bm + b.extraDomainMap_ : bm;
            if (p == a.getSdim() && l == a.getInputSdim()) {
                auto density = [](const Sparse& s) {
                    return s.getN() == 0 ? 0.0 : static_cast<double>(s.getNnz()) / s.getN();
                };
                // Entries per column of the two factors multiply to the work each shared input
                // causes. At 200 and 100 this is 20000; with at most 1500 rows it exceeds both
                // 10000 and 15000, so the product is skipped.
                const double expected = density(factorB) * density(factorA);
                if (expected > 10000 && expected > 10.0 * std::max(factorA.getM(), factorB.getM())) {
                    if (!assigned) {
                        // The skipped product still leaves a map of the right size. If an earlier
                        // l has already filled the target, that sum is kept.
                        target.zeros(factorA.getM(), factorB.getM(), 0, false);
                        assigned = true;
                    }
                    continue;
                }
            }
            Sparse term = factorA * ::transpose(factorB, 1);
            target = assigned ? target + term : std::move(term);
            assigned = true;
        }
    }
    // The extra map of this object, not that of a or b, is carried over, because the move below
    // replaces the whole object.
    r.extraDomainMap_ = extraDomainMap_;
    *this = std::move(r);
}

// Gives for each input edge the output edges it became, as a chain that follows the direction of
// the input edge. An input edge without an image gets an empty chain, and one with a single image
// needs no ordering.
std::vector<EdgeChain> GeomAssoc::getEdgInToOutPartMerg(const DomAdj& inAdj, const DomAdj& outAdj) const {
    const int numIn = inAdj.getNumEnt(1);
    std::vector<std::map<int, Direction>> images(static_cast<std::size_t>(numIn));
    std::vector<std::pair<int, int>> pairs;
    map(1, 1).getVectorPair(pairs);
    for (const auto& [in, row] : pairs) {
        TAVREL_ASSERT(in >= 0 && in < numIn);
        // A negative row is the complement of the output edge and marks it as reversed: -6 stands
        // for edge 5, reversed.
        if (row < 0) images[in][~row] = Reverse;
        else images[in][row] = Forward;
    }
    inAdj.getAdjForDimPair(1, 0, MergeVoids);
    outAdj.getAdjForDimPair(1, 0, MergeVoids);
    outAdj.getAdjForDimPair(0, 1, MergeVoids);

    std::vector<EdgeChain> result(static_cast<std::size_t>(numIn));
    for (int e = 0; e < numIn; ++e) {
        const auto& image = images[e];
        if (image.size() == 1) {
            result[e].emplace_back(image.begin()->first, image.begin()->second);
        } else if (image.size() > 1) {
            // The map yields the edges in index order, which says nothing about their order along
            // the curve, so the adjacency of the output geometry has to arrange them.
            std::set<int> edges;
            for (const auto& entry : image) edges.insert(entry.first);
            EdgeChain chain;
            std::vector<int> vertices;
            TAVREL_ASSERT(!outAdj.getConsecutiveEdges(edges, chain, vertices));
            auto it = image.find(chain.front().first);
            TAVREL_ASSERT(it != image.end());
            // The chain may have been walked from either end. Its first edge settles this: if its
            // direction in the chain differs from the one recorded in the association, the chain
            // runs against the input edge and is turned round as a whole.
            if (it->second != chain.front().second) DomAdj::reverseOrdering(chain, vertices);
            result[e] = std::move(chain);
        }
    }
    return result;
}

}  // namespace qngeom
