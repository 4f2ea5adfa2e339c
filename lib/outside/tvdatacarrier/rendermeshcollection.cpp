// RenderMeshCollection of the stand-in render-data library.
#include "rendermeshcollection.h"

#include "exception.h"
#include "recordio.h"

namespace qndatacarrier {

RenderMeshCollection::RenderMeshCollection() : RenderMeshCollection(0) {}

// Keeps one mesh list per dimension from 0 to sdim, so sdim 3 makes four lists. The range check
// must precede the resize, where a negative value would turn into a huge size.
RenderMeshCollection::RenderMeshCollection(int sdim) : sdim_(sdim) {
    if (sdim < 0 || sdim > 3) QN_THROW("Invalid entity dimension", "space dimension", sdim);
    meshes_.resize(static_cast<std::size_t>(sdim) + 1);
}

RenderMeshCollection::~RenderMeshCollection() = default;

// The number of lists is not written, since the space dimension implies it. deserializeRaw reads
// in this same order, so both must change together.
void RenderMeshCollection::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    os << record::c_version << sdim_;
    for (const auto& l : meshes_) {
        os << static_cast<int>(l.size());
        for (const auto& m : l) m->serialize(os, prop);
    }
}

void RenderMeshCollection::deserializeRaw(ISerialStream& is) {
    record::Reader in(is, "rendermeshcollection");
    in.version();
    const int sdim = in.integer();
    if (sdim < 0 || sdim > 3) in.fail("space dimension " + std::to_string(sdim));
    // Reading fills a separate collection that is moved in at the end, so an exception midway
    // leaves this object as it was.
    RenderMeshCollection fresh(sdim);
    for (auto& l : fresh.meshes_) {
        in.elements(l, in.count(4, "meshes"), [&](auto& m) {
            // The cast gives null for an object of another type, which keeps null entries out of
            // the lists.
            m = std::dynamic_pointer_cast<RenderDrawGeom>(qnbase::Serializable::deserializePolymorphic(is));
            if (!m) in.fail("a mesh that is no render carrier");
        });
    }
    *this = std::move(fresh);
}

int RenderMeshCollection::getDataCarrierType() const { return 11; }

const std::vector<std::shared_ptr<RenderDrawGeom>>& RenderMeshCollection::list(int dim) const {
    if (dim < 0 || dim > sdim_) QN_THROW("Invalid_data_carrier_index", "dimension", dim);
    return meshes_[static_cast<std::size_t>(dim)];
}

// list is called just for its range check. Null is refused because serializeRaw and clone
// dereference the entries unchecked.
void RenderMeshCollection::addMesh(int dim, const std::shared_ptr<RenderDrawGeom>& mesh) {
    (void)list(dim);
    if (!mesh) QN_THROW("Unsupported_data_carrier_operation", "null carrier");
    meshes_[static_cast<std::size_t>(dim)].push_back(mesh);
}

int RenderMeshCollection::getNumMeshes(int dim) const { return static_cast<int>(list(dim).size()); }

const std::shared_ptr<RenderDrawGeom>& RenderMeshCollection::getMesh(int dim, int i) const {
    const auto& l = list(dim);
    if (i < 0 || static_cast<std::size_t>(i) >= l.size())
        QN_THROW("Invalid_data_carrier_index", "mesh", i);
    return l[static_cast<std::size_t>(i)];
}

// Copying the collection copies only the pointers; the loop then replaces each with its own clone,
// so the two collections share no mesh.
std::shared_ptr<RenderMeshCollection> RenderMeshCollection::clone() const {
    auto copy = std::make_shared<RenderMeshCollection>(*this);
    for (auto& l : copy->meshes_)
        for (auto& m : l) m = m->clone();
    return copy;
}

}  // namespace qndatacarrier
