// DESymbolDataCircle: record and print form.
#include "desymboldatacircle.h"

#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataCircle::DESymbolDataCircle(int id) : DESymbolData(DESymbolDataUtil::Circle, id) {}

void DESymbolDataCircle::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    writeRadiusFields(os, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataCircle::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    readRadiusFields(is, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataCircle::print(std::ostream& os) const {
    DESymbolData::print(os);
    printRadiusFields(os, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataCircle::createParts(const DrawEditManager&) {
    QN_THROW("Internal_geometry_error", "Symbol", getClassID(), "a circle symbol has no parts");
}
