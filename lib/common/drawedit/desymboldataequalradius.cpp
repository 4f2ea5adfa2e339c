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

qnvec::Vector<const DESymbolPartArrow*> DESymbolDataEqualRadius::getArrows() const {
    if (getNumberOfParts() < 4) QN_THROW("Tavrel_assertion_failure", "Parts", getNumberOfParts(), "not laid out");
    qnvec::Vector<const DESymbolPartArrow*> out;
    for (int i : {0, 2})
        if (hasPart(i)) out.push_back(static_cast<const DESymbolPartArrow*>(&getPart(i)));
    return out;
}

qnvec::Vector<const DESymbolPartTextLabel*> DESymbolDataEqualRadius::getTextLabels() const {
    if (getNumberOfParts() < 4) QN_THROW("Tavrel_assertion_failure", "Parts", getNumberOfParts(), "not laid out");
    qnvec::Vector<const DESymbolPartTextLabel*> out;
    for (int i : {1, 3})
        if (hasPart(i)) out.push_back(static_cast<const DESymbolPartTextLabel*>(&getPart(i)));
    return out;
}
