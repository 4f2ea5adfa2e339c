// qnutil::VectorInt's record.
#include "vectorint.h"

namespace qnutil {

VectorInt::~VectorInt() = default;

void VectorInt::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    if (values) {
        os << *values;
    } else {
        // A null vector is written as an empty one, because deserializeRaw always reads a vector;
        // null therefore comes back as empty.
        os << qnvec::Vector<int>();
    }
}

void VectorInt::deserializeRaw(ISerialStream& is) {
    // Reading into a new vector keeps the old values if the read throws.
    auto fresh = std::make_shared<qnvec::Vector<int>>();
    is >> *fresh;
    values = std::move(fresh);
}

}  // namespace qnutil
