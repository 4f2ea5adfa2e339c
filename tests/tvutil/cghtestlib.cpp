// A stand-in constraint-geometry library for the tests: its "initLibrary" registers a factory
// of minimal "CGDEMUpdateData" records, and "releaseFactory" lets that factory go.
#include <memory>

#include "cgrecordtestutil.h"
#include "draweditmanagerupdatedata.h"

#define CGHTEST_API __attribute__((visibility("default")))

namespace {

std::shared_ptr<cgtest::CGRecordFactory> factory;
int initCount = 0;

} // namespace

extern "C" CGHTEST_API void initLibrary() {
    ++initCount;
    factory = std::make_shared<cgtest::CGRecordFactory>();
    qnutil::DrawEditManagerUpdateData::registerCGFactory(factory);
}

extern "C" CGHTEST_API void releaseFactory() {
    factory.reset();
}

extern "C" CGHTEST_API int initCalls() {
    return initCount;
}
