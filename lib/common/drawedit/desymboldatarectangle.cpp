// DESymbolDataRectangle: record and print form.
#include "desymboldatarectangle.h"

#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataRectangle::DESymbolDataRectangle(int id) : DESymbolData(DESymbolDataUtil::Rectangle, id) {}

void DESymbolDataRectangle::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    for (std::size_t k = 0; k < 2; ++k) os << arrowDispl_[k] << labelPos_[k] << arrowInt_[k];
    os << visible_[0] << visible_[1] << pos_.x << pos_.y << axis_[0].x << axis_[0].y << axis_[1].x << axis_[1].y
       << text_[0] << text_[1];
}

void DESymbolDataRectangle::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    for (std::size_t k = 0; k < 2; ++k) is >> arrowDispl_[k] >> labelPos_[k] >> arrowInt_[k];
    is >> visible_[0] >> visible_[1] >> pos_.x >> pos_.y >> axis_[0].x >> axis_[0].y >> axis_[1].x >> axis_[1].y >>
        text_[0] >> text_[1];
}

void DESymbolDataRectangle::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aDispl:" << arrowDispl_[0] << " " << arrowDispl_[1] << " lPos:" << labelPos_[0] << " " << labelPos_[1]
       << " int:" << arrowInt_[0] << " " << arrowInt_[1] << " visible:" << visible_[0] << " " << visible_[1]
       << " pos:" << pos_ << " axis:" << axis_[0] << " " << axis_[1] << " text:" << text_[0] << " " << text_[1];
}

void DESymbolDataRectangle::createParts(const DrawEditManager&) {
    QN_THROW("Internal_geometry_error", "Symbol", getClassID(), "a rectangle symbol has no parts");
}
