// DESymbolDataSquare: record and print form.
#include "desymboldatasquare.h"

#include <ostream>

#include "exception.h"
#include "serializable.h"

// Carries a square symbol's values through the record stream and the print form, running the base
// class first each time; a request for parts raises an error.
DESymbolDataSquare::DESymbolDataSquare(int id) : DESymbolData(DESymbolDataUtil::Square, id) {}

void DESymbolDataSquare::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << arrowDispl_ << labelPos_ << arrowInt_ << pos_.x << pos_.y << xAxis_.x << xAxis_.y << text_;
}

void DESymbolDataSquare::deserializeRaw(ISerialStream& is) {
    // The fields follow the base data in exactly the order serializeRaw writes them, so a change
    // to one list needs the same change in the other.
    DESymbolData::deserializeRaw(is);
    is >> arrowDispl_ >> labelPos_ >> arrowInt_ >> pos_.x >> pos_.y >> xAxis_.x >> xAxis_.y >> text_;
}

void DESymbolDataSquare::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aDispl:" << arrowDispl_ << " lPos:" << labelPos_ << " int:" << arrowInt_ << " pos:" << pos_
       << " xAxis:" << xAxis_ << " text:" << text_;
}

void DESymbolDataSquare::createParts(const DrawEditManager&) {
    QN_THROW("Internal_geometry_error", "Symbol", getClassID(), "a square symbol has no parts");
}
