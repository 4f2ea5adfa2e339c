// qnutil::VectorInt, the serializable shared vector of ints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qnvecalloc.h"
#include "serializable.h"
#include "tvutil_export.h"

namespace qnutil {

using IntVectorPtr = std::shared_ptr<qnvec::Vector<int>>;

// A vector of ints held by shared pointer: copies share the vector. Its record is the
// vector as the stream operator for a vector of int writes it; a record without a vector
// is written as an empty vector. Class identifier "VectorInt".
class TVUTIL_API VectorInt : public qnbase::Serializable {
public:
    static constexpr std::uint32_t VERSION = 0;

    VectorInt() = default;
    explicit VectorInt(IntVectorPtr& vector) : values(vector) {}
    VectorInt(const VectorInt& other) = default;
    VectorInt& operator=(const VectorInt& other) = default;
    ~VectorInt() override;

    std::string getClassID() const override { return getStaticClassID(); }
    static std::string getStaticClassID() { return "VectorInt"; }
    static bool isStaticClassID(const std::string& id) { return id == "VectorInt"; }

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads into a new vector; holders of the previous one keep it unchanged.
    void deserializeRaw(ISerialStream& is) override;

    // The values, read and replaced directly by the users of the record; null when none.
    IntVectorPtr values;
};

}  // namespace qnutil
