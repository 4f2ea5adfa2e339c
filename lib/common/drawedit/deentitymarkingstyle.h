// DEEntityMarkingStyle, the drawing attributes of a sketch entity, and the lookup that gives
// the display client the style of an entity's current kind and marking.
#pragma once

#include "color.h"
#include "deentity.h"
#include "tvdrawedit_export.h"

// Plain drawing attributes, copied by value.
struct TVDRAWEDIT_API DEEntityMarkingStyle {
    float pointSize = 6;
    qnutil::Color pointColor{100, 100, 100, 255};
    float lineWidth = 2;
    qnutil::Color lineColor{141, 148, 140, 255};
    int linePattern = 0;
    float lineFactor = 1;
    qnutil::Color symbolColor{0, 162, 40, 255};
    // 0 auxiliary-only styles, 1 plain, 2 highlighted, 3 selected, 4 hovered.
    int drawOrder = 1;
};

// The style of a vertex, edge or symbol part: the first entry of its kind's table whose mask
// bits are all set in the marking, else its kind's default (for a symbol part, by its parent's
// symbol type). The reference stays valid while the library is loaded. Throws
// "Fetch the DEObject's marking style is not used and supported." for objects and
// "Unknown entity type to get the marking style" for any other type.
TVDRAWEDIT_API const DEEntityMarkingStyle& getEntityGlobalMarkingStyle(const DEEntity& entity);
