// DESymbolData, the base of constraint and dimension symbols.
#include "desymboldata.h"

#include "desymbolpart.h"

DESymbolData::DESymbolData(DESymbolDataUtil::DESymbolType type, int id)
    : DEObject(id, CgSymbolObject), symbolType_(type) {}

DESymbolData::~DESymbolData() = default;
