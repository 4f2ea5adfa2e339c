// The serialization factory of tvutil's own records and the library's initialisation.
#include "utilserialfactory.h"

#include "filehandler.h"
#include "prop.h"
#include "vectorint.h"

namespace qnutil {

UtilSerialFactory::~UtilSerialFactory() = default;

// Forwards to the static version, so creation through a factory object and direct calls follow the
// same rules.
std::shared_ptr<qnbase::Serializable> UtilSerialFactory::create(std::string classId, boost::any& arg) {
    return createStatic(std::move(classId), arg);
}

std::shared_ptr<qnbase::Serializable> UtilSerialFactory::createStatic(std::string classId, boost::any& arg) {
    // Any class id other than VectorInt's yields null instead of an exception.
    if (!VectorInt::isStaticClassID(classId)) return nullptr;
    if (arg.empty()) return std::make_shared<VectorInt>();
    // The cast throws boost::bad_any_cast unless arg holds exactly an IntVectorPtr; casting to a
    // reference reads the pointer in place.
    auto& vector = boost::any_cast<IntVectorPtr&>(arg);
    return std::make_shared<VectorInt>(vector);
}

namespace {

// Set before the registrations in initializeUtil, so a repeated call returns early and does not
// add a second factory.
bool initialized = false;

// Allocates a new check on each call, so "report" and "simplify" do not share one object.
qnbase::Check* offOnChoice() {
    return new qnbase::ChkStringToIndex("on", qnbase::VecStr{"off", "on"}, qnbase::VecStr{"Off", "On"});
}

}  // namespace

void initializeUtil() {
    if (initialized) return;
    initialized = true;
    qnbase::Prop::setCheckGlobal("report", offOnChoice());
    qnbase::Prop::setCheckGlobal("simplify", offOnChoice());
    qnbase::Serializable::addFactory(std::make_shared<UtilSerialFactory>());
    std::shared_ptr<qnbase::RecordFactory> records = std::make_shared<qnbase::RecordFactory>();
    qnbase::FileHandler::setFactory(records);
}

}  // namespace qnutil
