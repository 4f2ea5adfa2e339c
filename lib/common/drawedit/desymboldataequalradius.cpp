// DESymbolDataEqualRadius: record, print form, layout and dragging.
#include "desymboldataequalradius.h"

#include <algorithm>
#include <cmath>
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
    for (int k = 0; k < 2; ++k) {
        const DESymbolDataUtil::CircleArc& arc = posData_[k];
        const double theta = DEUtil::calculateMidAngleAfterDisplacement(arc, arrowAngDispl_[k]);
        const qnvec::DVec2 dir(std::cos(theta), std::sin(theta));
        const qnvec::DVec2 p = arc.c + dir * arc.r;
        std::shared_ptr<DESymbolPart>& arrow = partEntry(2 * k);
        if (arrow != nullptr)
            static_cast<DESymbolPartArrow&>(*arrow).updatePart(arc.c, p, true, 0.0f);
        else
            arrow = std::make_shared<DESymbolPartArrow>(2 * k, arc.c, p, true, false, true, true, 0.0f, *this);
        const qnvec::DVec2 q = arc.c + dir * (labelRadius_[k] * arc.r);
        std::shared_ptr<DESymbolPart>& label = partEntry(2 * k + 1);
        if (label != nullptr)
            static_cast<DESymbolPartTextLabel&>(*label).updatePart(label_, q);
        else
            label = std::make_shared<DESymbolPartTextLabel>(2 * k + 1, label_, q, qnvec::DVec2(0, 0), false, true, *this);
    }
    syncPickable();
}

void DESymbolDataEqualRadius::computeSymbolProperties(int mode, double x, double y) {
    if (mode < 0 || mode > 3) QN_THROW("Internal_geometry_error", "Mode", mode, "no such equal-radius drag mode");
    const std::size_t k = static_cast<std::size_t>(mode / 2);
    const DESymbolDataUtil::CircleArc& arc = posData_[k];
    const qnvec::DVec2 p(x, y);
    if (mode % 2 == 1) {
        double g = arc.getRelativeRadius(p);
        if (!(g < 1)) g = 1;
        assignScalar(labelRadius_[k], g);
    }
    double f = arc.getRelativeAngle(p);
    f = std::isnan(f) ? 1.0 : std::clamp(f, 0.0, 1.0);
    assignScalar(arrowAngDispl_[k], f - 0.5);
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
