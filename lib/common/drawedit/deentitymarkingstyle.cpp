// The global table of marking styles and its lookup.
#include "deentitymarkingstyle.h"

#include <vector>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "exception.h"

namespace {

using qnutil::Color;

// One row of a style table: it fits when every bit of mask is set in the marking, and bits outside
// mask are ignored. Rows are tried in the order they were pushed, so a row with more bits must
// stand before any row whose mask it contains, or it could not be reached.
struct StyleEntry {
    int mask;
    DEEntityMarkingStyle style;
};

// A style that is not auxiliary keeps the struct's line width 2, pattern 0 and factor 1. Point
// size and symbol color stay at their defaults either way.
DEEntityMarkingStyle colored(const Color& point, const Color& line, bool auxiliary, int drawOrder) {
    DEEntityMarkingStyle s;
    s.pointColor = point;
    s.lineColor = line;
    if (auxiliary) {
        s.lineWidth = 1;
        s.linePattern = 2;
        s.lineFactor = 0.5f;
    }
    s.drawOrder = drawOrder;
    return s;
}

// Sets the symbol color alone, so drawOrder stays 1 even for the hovered and selected symbol rows.
DEEntityMarkingStyle symbolColored(const Color& symbol) {
    DEEntityMarkingStyle s;
    s.symbolColor = symbol;
    return s;
}

struct StyleTable {
    // Both vectors are filled only in the constructor. The lookup hands out references into them,
    // so a push_back after that could reallocate and leave those references dangling.
    std::vector<StyleEntry> sketchParts;
    std::vector<StyleEntry> symbolParts;
    DEEntityMarkingStyle sketchPartDefault;
    DEEntityMarkingStyle textLabelDefault = symbolColored(Color(29, 70, 110, 255));
    DEEntityMarkingStyle dimensionDefault = symbolColored(Color(94, 162, 248, 255));
    DEEntityMarkingStyle constraintDefault = symbolColored(Color(0, 162, 40, 255));

    StyleTable() {
        const Color darkGreen(0, 102, 0, 255);
        const Color green(0, 178, 0, 255);
        const Color pink(255, 153, 153, 255);
        const Color darkRed(153, 0, 0, 255);
        const Color clientGreen(0, 153, 0, 255);
        const Color assocSelected(57, 201, 187, 255);
        auto both = [this](int mask, const Color& c, bool aux, int order) {
            sketchParts.push_back({mask, colored(c, c, aux, order)});
        };
        auto pair = [this](int mask, const Color& point, const Color& line, bool aux, int order) {
            sketchParts.push_back({mask, colored(point, line, aux, order)});
        };
        // Suppressed outranks all other marks: marking 268 (Selected 4, Suppressed 8, Hovered 256)
        // stops at this row with draw order 1.
        both(Suppressed, Color::SUPPRESSED, false, 1);
        // Hover rows stand before selection rows. Marking 262 (Default 2, Selected 4, Hovered 256)
        // therefore gets red and order 4 from the plain Hovered row; dark green needs HoverGroup
        // as well.
        both(HoverGroup | Hovered | Auxiliary | Selected, darkGreen, true, 4);
        both(HoverGroup | Hovered | Selected, darkGreen, false, 4);
        both(Hovered | Auxiliary, Color::RED, true, 4);
        both(Hovered, Color::RED, false, 4);
        both(HoverGroup | SelectedSiblingHovered | Auxiliary, green, true, 4);
        both(HoverGroup | SelectedSiblingHovered, green, false, 4);
        both(SelectedSiblingHovered | Auxiliary, pink, true, 4);
        both(SelectedSiblingHovered, pink, false, 4);
        both(HoverGroup | SiblingHovered | Auxiliary, pink, true, 4);
        both(HoverGroup | SiblingHovered, pink, false, 4);
        both(SiblingHovered | Auxiliary, pink, true, 4);
        both(SiblingHovered, pink, false, 4);
        both(AssocHovered | Auxiliary, darkRed, true, 4);
        both(AssocHovered, darkRed, false, 4);
        both(ClientMark | Auxiliary | Selected, clientGreen, true, 3);
        both(ClientMark | Selected, clientGreen, false, 3);
        both(ClientMark | Auxiliary, Color::RED, true, 3);
        both(ClientMark, Color::RED, false, 3);
        both(Auxiliary | Selected, Color::BLUE, true, 3);
        both(Selected, Color::BLUE, false, 3);
        pair(Highlighted | Auxiliary, Color(224, 173, 22, 255), Color(255, 200, 58, 255), true, 2);
        pair(Highlighted, Color(224, 173, 22, 255), Color(255, 200, 58, 255), false, 2);
        both(AssocSelected | Auxiliary, assocSelected, true, 3);
        both(AssocSelected, assocSelected, false, 3);
        pair(CreationFlag5 | Auxiliary, Color(255, 13, 189, 255), Color(255, 27, 222, 255), true, 0);
        pair(Fixed | Auxiliary, Color(95, 75, 55, 255), Color(92, 84, 76, 255), true, 0);
        // Catches the auxiliary parts that no earlier row took, ahead of the plain rows. Marking
        // 2178 (Default 2, Auxiliary 128, CreationFlag6 2048) ends here with draw order 0, so
        // CreationFlag6 has no effect on an auxiliary part.
        pair(Auxiliary, Color(208, 159, 8, 255), Color(184, 167, 151, 255), true, 0);
        pair(CreationFlag5, Color(167, 9, 173, 255), Color(199, 24, 206, 255), false, 1);
        pair(Fixed, Color(20, 20, 20, 255), Color(55, 55, 55, 255), false, 1);
        pair(CreationFlag6, Color(100, 120, 100, 255), Color(141, 168, 140, 255), false, 1);

        auto symbol = [this](int mask, const Color& c) { symbolParts.push_back({mask, symbolColored(c)}); };
        // No symbol row tests Auxiliary, so that bit does not change a symbol part's style.
        symbol(Suppressed, Color::SUPPRESSED);
        symbol(HoverGroup | Hovered | Selected, darkGreen);
        symbol(Hovered, Color::RED);
        symbol(HoverGroup | SelectedSiblingHovered | Selected, green);
        symbol(SelectedSiblingHovered, pink);
        symbol(SiblingHovered, pink);
        symbol(Selected, Color::BLUE);
        symbol(Highlighted, Color(255, 200, 58, 255));
        DEEntityMarkingStyle assoc;
        assoc.pointColor = assocSelected;
        assoc.lineColor = assocSelected;
        symbolParts.push_back({AssocSelected, assoc});
        symbol(CreationFlag5, Color(199, 24, 206, 255));
        symbol(Fixed, Color(35, 96, 0, 255));
    }
};

// Built on first use, so that a lookup during another library's start-up finds it complete.
const StyleTable& styleTable() {
    static const StyleTable table;
    return table;
}

// Returns null when no row fits and leaves the fallback to the caller, because it differs by kind
// of entity. A row with mask 0 would match every marking.
const DEEntityMarkingStyle* firstMatch(const std::vector<StyleEntry>& entries, int marking) {
    for (const StyleEntry& e : entries)
        if ((marking & e.mask) == e.mask) return &e.style;
    return nullptr;
}

// The two equality types count as dimensions here, so their parts fall back to dimensionDefault
// and not to constraintDefault.
bool isDimensionType(int type) {
    using namespace DESymbolDataUtil;
    return type == Distance || type == TotalEdgeLength || type == Angle || type == Radius ||
           type == EqualDistance || type == EqualRadius;
}

}  // namespace

const DEEntityMarkingStyle& getEntityGlobalMarkingStyle(const DEEntity& entity) {
    const int type = entity.getEntityType();
    const int marking = entity.getMarking();
    const StyleTable& table = styleTable();
    // An entity type is a single bit, so at most one of the three mask tests holds. None (1) is in
    // none of the masks and reaches the final throw.
    if ((type & DEObjectTypes) != 0) QN_THROW("Fetch the DEObject's marking style is not used and supported.");
    if ((type & DESymbolPartTypes) != 0) {
        if (const DEEntityMarkingStyle* s = firstMatch(table.symbolParts, marking)) return *s;
        // A text label is answered before its parent is looked at, so its default is the same for
        // dimensions and constraints.
        if (type == TextLabelPart) return table.textLabelDefault;
        // The cast gives null for an entity that has a symbol part type but is not a DESymbolPart;
        // the && then skips the parent lookup and constraintDefault is returned.
        const auto* part = dynamic_cast<const DESymbolPart*>(&entity);
        return part && isDimensionType(part->getSymbolParent().getSymbolType()) ? table.dimensionDefault
                                                                                : table.constraintDefault;
    }
    if ((type & DESketchPartTypes) != 0) {
        if (const DEEntityMarkingStyle* s = firstMatch(table.sketchParts, marking)) return *s;
        return table.sketchPartDefault;
    }
    QN_THROW("Unknown entity type to get the marking style");
}
