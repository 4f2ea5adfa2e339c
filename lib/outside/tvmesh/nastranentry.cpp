// qnmesh::NastranEntry, one entry of a Nastran file.
#include "nastranentry.h"

#include <limits>

#include "exception.h"

namespace qnmesh {

namespace {

// Holds one entry as an id, a tag, a dimension, entity numbers and an ordered list of tagged
// properties, each of one of four kinds. Every indexed getter goes through property() for the
// range check, and the four value getters then go through typed(), which throws when the stored
// kind differs. kindName() only words that failure.
const char* kindName(std::size_t kind) {
    static const char* const names[] = {"int", "double", "string", "double array"};
    return kind < 4 ? names[kind] : "unknown";
}

}  // namespace

NastranEntry::NastranEntry() = default;

NastranEntry::NastranEntry(int id, std::string tag, int dim, std::vector<int> entities)
    : id_(id), tag_(std::move(tag)), dim_(dim), entities_(std::move(entities)) {}

NastranEntry::~NastranEntry() = default;

void NastranEntry::setModelTag(std::string tag) {
    modelTag_ = std::move(tag);
}

// Shifts in two passes: the first throws before anything is changed, so a failure leaves every
// entity as it was. The sum is formed in long long because an int sum could overflow: 2147483640
// plus 10 gives 2147483650, above the limit of 2147483647.
void NastranEntry::updateEntities(int n) {
    for (int e : entities_) {
        const long long shifted = static_cast<long long>(e) + n;
        if (shifted < std::numeric_limits<int>::min() || shifted > std::numeric_limits<int>::max())
            QN_THROW("Internal_error_mesh_processing",
                     "entity " + std::to_string(e) + " plus " + std::to_string(n) + " outside int");
    }
    for (int& e : entities_) e += n;
}

void NastranEntry::addProperty(std::string tag, Value value) {
    properties_.emplace_back(std::move(tag), std::move(value));
}

// The sign is tested before the cast to size_t, which would turn -1 into a huge index.
const std::pair<std::string, NastranEntry::Value>& NastranEntry::property(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= properties_.size())
        QN_THROW("Internal_error_mesh_processing",
                 "property index " + std::to_string(i) + " outside " + std::to_string(properties_.size()) + " properties");
    return properties_[static_cast<std::size_t>(i)];
}

const std::string& NastranEntry::getPropertyTag(int i) const {
    return property(i).first;
}

namespace {

// T alone decides whether the value is accepted; wanted is the matching position in kindName's
// table and serves the message. The result refers into the entry, so a later addProperty may leave
// it dangling.
template <class T>
const T& typed(const NastranEntry::Value& v, int i, std::size_t wanted) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    QN_THROW("Internal_error_mesh_processing", "property " + std::to_string(i) + " is of kind " + kindName(v.index()) +
                                                   ", not " + kindName(wanted));
}

}  // namespace

int NastranEntry::getIntProperty(int i) const {
    return typed<int>(property(i).second, i, 0);
}

double NastranEntry::getDblProperty(int i) const {
    return typed<double>(property(i).second, i, 1);
}

const std::string& NastranEntry::getStrProperty(int i) const {
    return typed<std::string>(property(i).second, i, 2);
}

const std::vector<double>& NastranEntry::getDblArrProperty(int i) const {
    return typed<std::vector<double>>(property(i).second, i, 3);
}

}  // namespace qnmesh
