// DESymbolPart, the base of a symbol's display parts.
#include "desymbolpart.h"

#include "desymboldata.h"

DESymbolPart::DESymbolPart(int id, DEEntityType type, const DESymbolData& parent)
    : DEPart(id, type), parent_(&parent) {}

DESymbolPart::~DESymbolPart() = default;

const DEObject& DESymbolPart::getParent() const { return *parent_; }
