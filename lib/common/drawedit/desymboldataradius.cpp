// DESymbolDataRadius: layout and dragging; its record and print form are the circle's.
#include "desymboldataradius.h"

#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataRadius::DESymbolDataRadius(int id) : DESymbolData(DESymbolDataUtil::Radius, id) {}

void DESymbolDataRadius::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    writeRadiusFields(os, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataRadius::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    readRadiusFields(is, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataRadius::print(std::ostream& os) const {
    DESymbolData::print(os);
    printRadiusFields(os, labelRadius_, arrowAngDispl_, arc_, text_);
}

void DESymbolDataRadius::createParts(const DrawEditManager&) {
    resizeParts(2);
    layoutRadial(0, arc_, arrowAngDispl_, labelRadius_, text_, true, false);
    syncPickable();
}

void DESymbolDataRadius::computeSymbolProperties(int mode, double x, double y) {
    if (mode != 0 && mode != 1) QN_THROW("Internal_geometry_error", "Mode", mode, "no such radius drag mode");
    dragRadial(mode == 1, arc_, qnvec::DVec2(x, y), labelRadius_, arrowAngDispl_);
}
