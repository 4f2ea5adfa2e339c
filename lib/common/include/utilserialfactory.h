// qnutil::UtilSerialFactory, the serialization factory of tvutil's own records, and
// qnutil::initializeUtil, the library's initialisation.
#pragma once

#include <memory>
#include <string>

#include <boost/any.hpp>

#include "serializable.h"
#include "tvutil_export.h"

namespace qnutil {

// Makes "VectorInt" records; null for every other class identifier.
class TVUTIL_API UtilSerialFactory : public qnbase::SerialFactory {
public:
    UtilSerialFactory() = default;
    UtilSerialFactory(const UtilSerialFactory&) = default;
    UtilSerialFactory(UtilSerialFactory&&) = default;
    UtilSerialFactory& operator=(const UtilSerialFactory&) = default;
    ~UtilSerialFactory() override;

    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any& arg) override;
    // "VectorInt": an empty arg gives a record without a vector, an arg holding a
    // qnutil::IntVectorPtr one that shares that vector, any other arg throws
    // boost::bad_any_cast. Other identifiers give null without looking at arg.
    static std::shared_ptr<qnbase::Serializable> createStatic(std::string classId, boost::any& arg);
};

// Registers the validators of the options "report" and "simplify" (choices "off" and "on",
// stored as 0 and 1, default "on"), appends a UtilSerialFactory to the serialization
// factories and installs the default record factory of native files. Runs once per process;
// later calls return at once. The first call must complete before another thread calls it.
TVUTIL_API void initializeUtil();

}  // namespace qnutil
