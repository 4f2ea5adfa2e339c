// DESymbolDataEllipse: record and print form.
#include "desymboldataellipse.h"

#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataEllipse::DESymbolDataEllipse(int id) : DESymbolData(DESymbolDataUtil::Ellipse, id) {}

void DESymbolDataEllipse::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << visible_[0] << visible_[1] << pos_.x << pos_.y << axis_[0].x << axis_[0].y << axis_[1].x << axis_[1].y
       << text_[0] << text_[1];
}

void DESymbolDataEllipse::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> visible_[0] >> visible_[1] >> pos_.x >> pos_.y >> axis_[0].x >> axis_[0].y >> axis_[1].x >> axis_[1].y >>
        text_[0] >> text_[1];
}

void DESymbolDataEllipse::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " visible:" << visible_[0] << " " << visible_[1] << " pos:" << pos_ << " axis:" << axis_[0] << " "
       << axis_[1] << " text:" << text_[0] << " " << text_[1];
}

void DESymbolDataEllipse::createParts(const DrawEditManager&) {
    QN_THROW("Internal_geometry_error", "Symbol", getClassID(), "an ellipse symbol has no parts");
}
