// Named selections: removal of entities and the native record.
#include "selectionserializable.h"

#include <algorithm>
#include <utility>

#include "assocread.h"
#include "exception.h"

// Keeps a labelled list of entity numbers of one dimension, removes entities from it, and writes
// and reads it as a versioned record. The reader takes the fields in the order in which the writer
// puts them out, so the two must change together.
SelectionSerializable::SelectionSerializable() = default;

SelectionSerializable::SelectionSerializable(std::string label, std::string tag, int dim, std::vector<int> entities)
    : label_(std::move(label)), tag_(std::move(tag)), dim_(dim), entities_(std::move(entities)) {}

SelectionSerializable::~SelectionSerializable() = default;

void SelectionSerializable::removeEntities(const std::vector<int>& list) {
    // Sorting a copy lets the list come in any order and with repeats. Entities {5, 2, 7, 2} with
    // list {2, 9} become {5, 7}: both 2s go, the unknown 9 is ignored, and the order of the rest
    // is kept.
    std::vector<int> removed = list;
    std::sort(removed.begin(), removed.end());
    entities_.erase(std::remove_if(entities_.begin(), entities_.end(),
                                   [&](int e) { return std::binary_search(removed.begin(), removed.end(), e); }),
                    entities_.end());
}

void SelectionSerializable::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    os << static_cast<unsigned>(VERSION);
    os.addComment("Version");
    os << label_;
    os.addComment("Label");
    os << tag_;
    os.addComment("Geometry/mesh tag");
    os << dim_;
    os.addComment("Dimension");
    // The count precedes the numbers because the reader needs it to know where the list ends.
    os << static_cast<int>(entities_.size());
    os.addComment("Number of entities");
    os.addComment("Entities");
    for (int e : entities_) {
        os << e;
        os.addComment("");
    }
}

void SelectionSerializable::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version != 0) QN_THROW("Incompatible_native_file_version", "Version", version, "selection");
    std::string label, tag;
    int dim = 0;
    is >> label >> tag >> dim;
    const qnserial::CountRead c = qngeom::assocread::readCount(is, sizeof(int), QN_HERE);
    // Everything is read into locals first, so a read that throws leaves the object as it was.
    std::vector<int> entities;
    // The pointer is taken from data() on each call, so it stays right if the vector grew between
    // two blocks.
    qnserial::readCounted(entities, c, [&](std::size_t first, int n) { is.read(entities.data() + first, n); });
    label_ = std::move(label);
    tag_ = std::move(tag);
    dim_ = dim;
    entities_ = std::move(entities);
}
