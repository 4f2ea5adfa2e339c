// Association attributes and the adjacency information record.
#include "geomattrib.h"

#include <algorithm>
#include <string>

#include "assocread.h"
#include "exception.h"
#include "geom.h"
#include "geom3.h"
#include "serializable.h"
#include "tavrelassert.h"
#include "vectorint.h"

namespace {

using qngeom::assocread::readCount;

// Reads rows, columns and the elements column by column. The element count rows x columns is
// bounded by what the stream holds before the array is sized; where the stream does not tell,
// the elements are staged in chunks as they arrive.
void readIntArray(ISerialStream& is, Array<int, 2>& a) {
    // The row count is read with an item size of 0, because a row has no byte size until the
    // column count is known. The column count then carries the bound for the whole array: with 2
    // rows and 4-byte ints, a column takes 8 bytes.
    const qnserial::CountRead rows = readCount(is, 0, QN_HERE);
    const qnserial::CountRead cols = readCount(is, sizeof(int) * static_cast<std::uint64_t>(rows.count), QN_HERE);
    // Both counts are widened before the multiplication, so a product beyond 32 bits does not
    // wrap.
    const std::uint64_t total = static_cast<std::uint64_t>(rows.count) * static_cast<std::uint64_t>(cols.count);
    qnvec::Vector<int> staged;
    if (cols.bounded) {
        // With a bounded count the vector is sized once. The reads still go in chunks, because the
        // length of a read is passed as an int while total has 64 bits.
        staged.resize(total);
        for (std::uint64_t done = 0; done < total;) {
            const int k = static_cast<int>(std::min<std::uint64_t>(total - done, qnserial::c_countChunk));
            is.read(staged.data() + done, k);
            done += static_cast<std::uint64_t>(k);
        }
    } else {
        for (std::uint64_t done = 0; done < total;) {
            const int k = static_cast<int>(std::min<std::uint64_t>(total - done, qnserial::c_countChunk));
            // Storage grows one chunk ahead of the data, so a large total from a stream of unknown
            // length does not claim all its memory up front.
            staged.resize(done + static_cast<std::uint64_t>(k));
            is.read(staged.data() + done, k);
            done += static_cast<std::uint64_t>(k);
        }
    }
    // The target is resized only after the elements are staged, so an exception thrown while
    // reading leaves a as it was.
    a.resize(rows.count, cols.count);
    std::copy(staged.begin(), staged.end(), a.data());
}

void writeIntArray(OSerialStream& os, const Array<int, 2>& a) {
    os << static_cast<unsigned>(a.extent(0)) << static_cast<unsigned>(a.extent(1));
    // An array without elements still has its two extents written, so a 2 x 0 array comes back
    // with its 2 rows.
    if (a.size() != 0) os.write(a.data(), a.size());
}

// The record's integer vector of the first field; null when the vector is empty.
const qnvec::Vector<int>* fieldInts(qnbase::Attribute::FieldVector& fields) {
    // A missing field and a field of another type both end as a null pointer here and share one
    // error.
    const auto v = fields.empty() ? nullptr : std::dynamic_pointer_cast<qnutil::VectorInt>(fields[0]);
    if (!v) QN_THROW("Internal_geometry_error", "the attribute's first field is not an integer vector");
    // The raw pointer is owned by the record in fields, so it must be used while that vector still
    // holds the record.
    return v->values && !v->values->empty() ? v->values.get() : nullptr;
}

void checkFormat(int formatVersion) {
    if (formatVersion != 0) QN_THROW("Incompatible_native_file_version", "Version", formatVersion, "attribute format");
}

// The attribute's one field: the value's serialized form of the version, empty without a value.
template <class T> std::shared_ptr<qnbase::Serializable> fieldOf(const std::shared_ptr<T>& value, int version) {
    // The integer vector is created even without a value, because fieldInts throws on a missing
    // field but takes an empty one as no value.
    qnutil::IntVectorPtr ints = std::make_shared<qnvec::Vector<int>>();
    if (value) value->getSerialization(version, *ints);
    return std::make_shared<qnutil::VectorInt>(ints);
}

// Reads the value from the first field with the record's version; an empty field leaves it.
template <class T>
void initValue(std::shared_ptr<T>& value, int formatVersion, int version, qnbase::Attribute::FieldVector& fields) {
    // The format is checked before the fields are looked at, so an unknown layout is reported as a
    // version error and not as a bad field.
    checkFormat(formatVersion);
    // The new object is built completely before value is replaced, so a throwing constructor keeps
    // the old value.
    if (const qnvec::Vector<int>* ints = fieldInts(fields)) value = std::make_shared<T>(version, *ints);
}

}  // namespace

AssocAdjInfo::AssocAdjInfo(const Geom& geom) {
    const int sdim = geom.getSdim();
    std::vector<int> nEnt;
    geom.getNEnt(nEnt);
    nEnt_.assign(nEnt.begin(), nEnt.end());
    nFiniteVoids_ = geom.getNumFiniteVoids();
    geom.getUpDownExt(upDown_);
    geom.getEdgVtx(edgVtx_);
    std::vector<int> parts;
    // Boundary entities are those one dimension below the space: faces in 3D, edges in 2D.
    geom.getEntityPartID(sdim - 1, parts);
    // Consecutive equal part numbers are folded into runs of (first index, part). Parts 1, 1, 2
    // give (0, 1) and (2, 2), and the line after the loop closes them with (3, -1).
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (k == 0 || parts[k] != parts[k - 1]) partRuns_.emplace_back(static_cast<int>(k), parts[k]);
    // The closing run starts at the entity count and covers nothing; getPartIDs takes its start as
    // the end of the run before it. Without boundary entities it is the sole run, (0, -1).
    partRuns_.emplace_back(static_cast<int>(parts.size()), -1);
    // Edge to face adjacency is gathered in 3D only. In other dimensions edgAdjFac_ stays empty
    // and getEdgAdjFac asserts for whatever index it gets.
    if (sdim == 3) {
        std::vector<Geom3::EdgAdjFac> edgFac;
        geom3_cast(geom).getEdgFac(edgFac);
        edgAdjFac_.assign(edgFac.begin(), edgFac.end());
    }
}

// Builds a record from vertices and edges alone: no domains, and the edges in one run of part 0.
// With 4 edges the runs are (0, 0) and (4, -1).
AssocAdjInfo::AssocAdjInfo(int nVtx, const Array<int, 2>& edgVtx)
    : nEnt_{nVtx, static_cast<int>(edgVtx.extent(1)), 0}, edgVtx_(edgVtx),
      partRuns_{{0, 0}, {static_cast<int>(edgVtx.extent(1)), -1}} {
    // Label 0 on both sides of an edge means that it bounds no numbered domain or void; getPartIDs
    // skips such labels.
    upDown_.resize(2, static_cast<std::int64_t>(edgVtx.extent(1)));
    upDown_.fill(0);
}

AssocAdjInfo::AssocAdjInfo(ISerialStream& is, int version) {
    if (version > 5) QN_THROW("Incompatible_native_file_version", "Version", version, "adjacency info");
    is >> nEnt_;
    // Records below version 5 hold no void count, so nothing is read for it and the member keeps
    // its initial value.
    if (version >= 5) {
        is >> nFiniteVoids_;
        // The count serves as an index offset in getPartIDs, so a negative one is refused at once.
        if (nFiniteVoids_ < 0)
            QN_THROW("Internal_geometry_error", "adjacency info with " + std::to_string(nFiniteVoids_) + " finite voids");
    }
    readIntArray(is, upDown_);
    readIntArray(is, edgVtx_);
    // A set takes at least one int in the stream, its own pair count, and that is the item size
    // used to bound the number of sets.
    const qnserial::CountRead sets = readCount(is, sizeof(int), QN_HERE);
    qnserial::readCounted(edgAdjFac_, sets, [&](std::size_t first, int n) {
        for (std::size_t s = first; s < first + static_cast<std::size_t>(n); ++s) {
            const qnserial::CountRead pairs = readCount(is, 2 * sizeof(int), QN_HERE);
            // Pairs are read into an indexable vector first, because they arrive by position while
            // the set accepts them only through insert.
            std::vector<std::pair<int, int>> read;
            qnserial::readCounted(read, pairs, [&](std::size_t f, int k) {
                for (std::size_t i = f; i < f + static_cast<std::size_t>(k); ++i) is >> read[i].first >> read[i].second;
            });
            FaceSet& set = edgAdjFac_[s];
            set.clear();
            for (const auto& p : read) set.insert(p);
        }
    });
    const qnserial::CountRead runs = readCount(is, 2 * sizeof(int), QN_HERE);
    qnserial::readCounted(partRuns_, runs, [&](std::size_t first, int n) {
        for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i)
            is >> partRuns_[i].first >> partRuns_[i].second;
    });
}

// Writes the layout that the reading constructor expects for version 5, in the same order. The
// version number itself is not written, so the caller has to keep it and pass it back in.
void AssocAdjInfo::serialize(OSerialStream& os) const {
    os.addComment("Adjacency info");
    os << nEnt_ << nFiniteVoids_;
    writeIntArray(os, upDown_);
    writeIntArray(os, edgVtx_);
    os << static_cast<unsigned>(edgAdjFac_.size());
    for (const FaceSet& set : edgAdjFac_) {
        os << static_cast<unsigned>(set.size());
        for (const auto& p : set) os << p.first << p.second;
    }
    os << static_cast<unsigned>(partRuns_.size());
    for (const auto& r : partRuns_) os << r.first << r.second;
    os.addComment("");
}

int AssocAdjInfo::getNEnt(int d) const {
    TAVREL_ASSERT(d >= 0 && d < static_cast<int>(nEnt_.size()));
    return nEnt_[d];
}

const AssocAdjInfo::FaceSet& AssocAdjInfo::getEdgAdjFac(int edge) const {
    TAVREL_ASSERT(edge >= 0 && static_cast<std::size_t>(edge) < edgAdjFac_.size());
    return edgAdjFac_[edge];
}

// Domain parts are indexed by label + nFiniteVoids_. With 1 void and 2 domains there are 4
// entries: label -1 at 0, label 0 at 1, and domains 1 and 2 at 2 and 3. Entries that no boundary
// entity refers to stay 0.
void AssocAdjInfo::getPartIDs(std::vector<int>& domainParts, std::vector<int>& boundaryParts) const {
    const std::uint64_t n = upDown_.extent(1);
    if (nEnt_.empty()) QN_THROW("Internal_geometry_error", "adjacency info without entity counts");
    if (n != 0 && upDown_.extent(0) < 2)
        QN_THROW("Internal_geometry_error", "adjacency info: up/down array with " +
                                                std::to_string(upDown_.extent(0)) + " rows");
    // The runs are checked before they serve as loop bounds below: starts lie in 0 to n and rise
    // strictly. A start equal to n is allowed for the closing run.
    for (std::size_t j = 0; j < partRuns_.size(); ++j) {
        const std::int64_t start = partRuns_[j].first;
        if (start < 0 || static_cast<std::uint64_t>(start) > n || (j > 0 && start <= partRuns_[j - 1].first))
            QN_THROW("Internal_geometry_error", "adjacency info: part run " + std::to_string(j) + " starts at " +
                                                    std::to_string(start) + " of " + std::to_string(n) +
                                                    " boundary entities");
    }
    // Entities ahead of the first run, if it starts above 0, keep part 0.
    boundaryParts.assign(n, 0);
    for (std::size_t j = 0; j < partRuns_.size(); ++j) {
        const std::uint64_t end = j + 1 < partRuns_.size() ? static_cast<std::uint64_t>(partRuns_[j + 1].first) : n;
        for (std::uint64_t k = static_cast<std::uint64_t>(partRuns_[j].first); k < end; ++k)
            boundaryParts[k] = partRuns_[j].second;
    }
    // The last entity count is the number of domains. It is held in 64 bits so that adding the
    // voids and 1 cannot overflow an int.
    const std::int64_t domains = nEnt_.back();
    if (domains < 0) QN_THROW("Internal_geometry_error", "adjacency info with " + std::to_string(domains) + " domains");
    domainParts.assign(static_cast<std::size_t>(domains + nFiniteVoids_ + 1), 0);
    for (std::uint64_t k = 0; k < n; ++k)
        for (int side = 0; side < 2; ++side) {
            const int label = upDown_(side, k);
            if (label == 0) continue;
            if (label < -nFiniteVoids_ || label > domains)
                QN_THROW("Internal_geometry_error", "adjacency info: label " + std::to_string(label) +
                                                        " of boundary entity " + std::to_string(k) + " outside -" +
                                                        std::to_string(nFiniteVoids_) + " .. " +
                                                        std::to_string(domains));
            // When boundary entities of different parts touch the same domain, the one with the
            // highest index decides.
            domainParts[static_cast<std::size_t>(label + nFiniteVoids_)] = boundaryParts[k];
        }
}

namespace qngeom {

AssocAttrib::AssocAttrib() = default;

// The attribute keeps its own copy, so later changes to the caller's map do not reach it. setVal,
// in contrast, takes over the pointer it is given.
AssocAttrib::AssocAttrib(const std::shared_ptr<GeomAssoc>& value)
    : value_(value ? std::make_shared<GeomAssoc>(*value) : nullptr) {}

AssocAttrib::~AssocAttrib() = default;

std::shared_ptr<qnbase::Serializable> AssocAttrib::getField(int) const {
    // The index is ignored because there is one field. The 3 is the serialized form requested, and
    // init needs that number back as version to decode the integers.
    return fieldOf(value_, 3);
}

void AssocAttrib::init(int formatVersion, int version, FieldVector& fields) {
    initValue(value_, formatVersion, version, fields);
}

boost::any AssocAttrib::getVal() {
    // The caller gets the shared pointer, not a copy, so changes made through it show in the
    // attribute.
    return value_;
}

void AssocAttrib::setVal(boost::any value) {
    // The cast demands exactly this shared pointer type; anything else in value, even a pointer to
    // const, throws boost::bad_any_cast and leaves value_ alone.
    value_ = boost::any_cast<std::shared_ptr<GeomAssoc>>(value);
}

ExtAssocAttrib::ExtAssocAttrib() = default;

ExtAssocAttrib::ExtAssocAttrib(const std::shared_ptr<GeomAssoc>& value) : AssocAttrib(value) {}

ExtAssocAttrib::~ExtAssocAttrib() = default;

AssocHistoryAttrib::AssocHistoryAttrib() = default;

// The history object is copied here too, and a null pointer gives an attribute without a value.
AssocHistoryAttrib::AssocHistoryAttrib(const std::shared_ptr<AssocHistory>& value)
    : value_(value ? std::make_shared<AssocHistory>(*value) : nullptr) {}

AssocHistoryAttrib::~AssocHistoryAttrib() = default;

std::shared_ptr<qnbase::Serializable> AssocHistoryAttrib::getField(int) const {
    return fieldOf(value_, 2);
}

void AssocHistoryAttrib::init(int formatVersion, int version, FieldVector& fields) {
    initValue(value_, formatVersion, version, fields);
}

boost::any AssocHistoryAttrib::getVal() {
    return value_;
}

void AssocHistoryAttrib::setVal(boost::any value) {
    // As with the map attribute, the held type must match exactly, and the pointer is shared
    // afterwards.
    value_ = boost::any_cast<std::shared_ptr<AssocHistory>>(value);
}

}  // namespace qngeom
