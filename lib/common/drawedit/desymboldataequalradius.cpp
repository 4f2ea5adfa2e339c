// DESymbolDataEqualRadius: record, print form, layout and dragging.
#include "desymboldataequalradius.h"

#include <ostream>

#include "deutil.h"
#include "exception.h"
#include "serializable.h"

DESymbolDataEqualRadius::DESymbolDataEqualRadius(int id) : DESymbolData(DESymbolDataUtil::EqualRadius, id) {}

void DESymbolDataEqualRadius::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << labelRadius_[0] << labelRadius_[1] << arrowAngDispl_[0] << arrowAngDispl_[1] << label_ << posData_[0]
       << posData_[1];
}

void DESymbolDataEqualRadius::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> labelRadius_[0] >> labelRadius_[1] >> arrowAngDispl_[0] >> arrowAngDispl_[1] >> label_ >> posData_[0] >>
        posData_[1];
}

void DESymbolDataEqualRadius::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " lr:" << labelRadius_[0] << " " << labelRadius_[1] << " aDispl:" << arrowAngDispl_[0] << " "
       << arrowAngDispl_[1] << " label:" << label_ << " posData:" << posData_[0] << " " << posData_[1];
}

void DESymbolDataEqualRadius::createParts(const DrawEditManager&) {
    resizeParts(4);
    for (int k = 0; k < 2; ++k)
        layoutRadial(2 * k, posData_[k], arrowAngDispl_[k], labelRadius_[k], label_, false, true);
    syncPickable();
}

void DESymbolDataEqualRadius::computeSymbolProperties(int mode, double x, double y) {
    if (mode < 0 || mode > 3) QN_THROW("Internal_geometry_error", "Mode", mode, "no such equal-radius drag mode");
    const std::size_t k = static_cast<std::size_t>(mode / 2);
    dragRadial(mode % 2 == 1, posData_[k], qnvec::DVec2(x, y), labelRadius_[k], arrowAngDispl_[k]);
}

