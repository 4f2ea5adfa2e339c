// The record of qnbase::Attribute and the creation of attributes by class identifier.
#include "attribute.h"

#include "exception.h"
#include "prop.h"
#include "serialstream.h"

namespace qnbase {

namespace {

// Attributes being read on this thread, one inside another's fields.
thread_local int readDepth = 0;

// The constructor throws before it counts, and the destructor does not run for a guard that was
// never built, so readDepth stays balanced on failure. Exactly c_maxNesting reads may be open at
// once; the next one reports c_maxNesting + 1.
class DepthGuard {
public:
    DepthGuard() {
        if (readDepth >= Attribute::c_maxNesting)
            QN_THROW("Invalid_attribute_data", "Nesting_depth", readDepth + 1);
        ++readDepth;
    }
    ~DepthGuard() { --readDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

Attribute::~Attribute() = default;

void Attribute::serializeRaw(OSerialStream& os, Prop&) const {
    os << VERSION;
    os << getVersion();
    os.addComment("version");
    const int n = getNofFields();
    os << n;
    os.addComment("nof attribute fields");
    for (int i = 0; i < n; ++i) {
        // A fresh Prop per field keeps what one field's serialize puts there from reaching the
        // next.
        Prop empty;
        getField(i)->serialize(os, empty);
    }
}

void Attribute::deserializeRaw(ISerialStream& is) {
    DepthGuard guard;
    int formatVersion = 0;
    int version = 0;
    is >> formatVersion >> version;
    // Each field is at least its class identifier's length.
    const qnserial::CountRead n = qnserial::readCheckedCount(is, 4);
    if (n.status != qnserial::CountStatus::ok)
        QN_THROW("Invalid_attribute_data", "Count", n.count);
    // The fields are gathered locally and init runs only after the last one was read, so a failed
    // read never hands over a partial list.
    FieldVector fields;
    qnserial::readCounted(fields, n, [&](std::size_t first, int count) {
        for (int i = 0; i < count; ++i)
            fields[first + static_cast<std::size_t>(i)] = Serializable::deserializePolymorphic(is);
    });
    init(formatVersion, version, fields);
}

std::shared_ptr<Attribute> Attribute::create(const std::string& classId, boost::any& value) {
    std::shared_ptr<Serializable> object = Serializable::create(classId, value);
    // An object whose class is no Attribute gives a null cast and ends in the same error, naming
    // its identifier.
    std::shared_ptr<Attribute> attribute = std::dynamic_pointer_cast<Attribute>(object);
    if (!attribute)
        QN_THROW("Unknown_attribute", classId);
    return attribute;
}

// Reads the identifier first, as it decides which class then reads the record.
std::shared_ptr<Attribute> Attribute::deserializePolymorphic(ISerialStream& is) {
    std::string id;
    is >> id;
    boost::any none;
    std::shared_ptr<Attribute> attribute = create(id, none);
    attribute->deserializeRaw(is);
    return attribute;
}

} // namespace qnbase
