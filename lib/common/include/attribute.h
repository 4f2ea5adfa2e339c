// qnbase::Attribute, the serializable base of the attributes that geometry objects carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/any.hpp>

#include "qnvecalloc.h"
#include "serializable.h"
#include "tvutil_export.h"

namespace qnbase {

// An attribute: a serializable object with a version of its own, an ordered list of
// serializable fields and one value read and set as a boost::any. Kinds supply the version,
// the fields and the value; this base writes and reads the record
//   format version (VERSION), version (comment "version"), field count (comment
//   "nof attribute fields"), then each field as a complete serialized object,
// and rebuilds the kind through init. The base holds no state.
class TVUTIL_API Attribute : public Serializable {
public:
    using FieldVector = qnvec::Vector<std::shared_ptr<Serializable>>;

    // Format version of the attribute record.
    static constexpr std::uint32_t VERSION = 0;

    Attribute() = default;
    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;
    ~Attribute() override;

    // Writes the record; prop is not passed on to the fields.
    void serializeRaw(OSerialStream& os, Prop& prop) const override;
    // Reads the record and calls init with the format version (unchecked), the version and the
    // fields in order. A negative field count, or one beyond what the stream can still hold,
    // throws "Invalid_attribute_data" (parameter "Count"); attributes nested more than
    // c_maxNesting deep in one another's fields throw "Invalid_attribute_data" (parameter
    // "Nesting_depth"). Errors of the fields and of init pass through; fields already read are
    // released.
    void deserializeRaw(ISerialStream& is) override;

    // The kind's own version.
    virtual int getVersion() const = 0;
    virtual int getNofFields() const = 0;
    // The field at index, 0 to getNofFields() - 1.
    virtual std::shared_ptr<Serializable> getField(int index) const = 0;
    // Rebuilds the attribute from what was read.
    virtual void init(int formatVersion, int version, FieldVector& fields) = 0;
    virtual boost::any getVal() = 0;
    virtual void setVal(boost::any value) = 0;

    // A new attribute of the class, made by the registered factories from the identifier and
    // value: "Unknown_class" when no factory knows it, "Unknown_attribute" (detail = the
    // identifier) when the object made is not an attribute.
    static std::shared_ptr<Attribute> create(const std::string& classId, boost::any& value);
    // Reads a class identifier, creates the attribute with an empty value and lets it read its
    // record.
    static std::shared_ptr<Attribute> deserializePolymorphic(ISerialStream& is);

    // How deep attributes may nest through their fields when read.
    static constexpr int c_maxNesting = 64;
};

} // namespace qnbase
