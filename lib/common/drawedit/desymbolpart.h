// DESymbolPart, the base of the display parts (arrows, labels, leader lines, glyphs) of a
// constraint or dimension symbol.
#pragma once

#include "deentity.h"
#include "tvdrawedit_export.h"

class DESymbolData;

// A pickable part of a symbol; its id is its index in the parent's parts list. The parent is
// not owned and outlives the part.
class TVDRAWEDIT_API DESymbolPart : public DEPart {
public:
    DESymbolPart(int id, DEEntityType type, const DESymbolData& parent);
    ~DESymbolPart() override;

    const DEObject& getParent() const override;
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override = 0;
    const DESymbolData& getSymbolParent() const { return *parent_; }

private:
    const DESymbolData* parent_;
};
