// DESymbolDataEqualDistance: two distances of equal length, each shown as an arrow between
// leader lines with a label sharing one text.
#pragma once

#include <array>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataEqualDistance : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataEqualDistance)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // For distance k: arrow 3k, leader lines 3k+1 (attached to the straight edges of selections
    // 2k and 2k+1) and label 3k+2.
    void createParts(const DrawEditManager& manager) override;
    // Modes 0 to 5: k = mode / 3 picks the distance; mode % 3 is 0 for a dragged arrow (inside
    // flag and displacement), 2 for a dragged label (label position and displacement), 1 for
    // nothing. Another mode fails with "Internal_geometry_error".
    void computeSymbolProperties(int mode, double x, double y);

    // k is 0 or 1, the distance.
    double getArrowDispl(int k) const { return arrowDispl_[pairIndex(k)]; }
    void setArrowDispl(int k, double v) { assignScalar(arrowDispl_[pairIndex(k)], v); }
    double getLabelPos(int k) const { return labelPos_[pairIndex(k)]; }
    void setLabelPos(int k, double v) { assignScalar(labelPos_[pairIndex(k)], v); }
    bool getArrowInt(int k) const { return arrowInt_[pairIndex(k)]; }
    void setArrowInt(int k, bool v) { assignScalar(arrowInt_[pairIndex(k)], v); }
    const std::string& getLabel() const { return label_; }
    // Marks the symbol modified when the text changes.
    void setLabel(const std::string& label) { assignScalar(label_, label); }
    const qnvec::DVec2& getStartPos(int k) const { return startPos_[pairIndex(k)]; }
    void setStartPos(int k, const qnvec::DVec2& p) { startPos_[pairIndex(k)] = p; }
    const qnvec::DVec2& getEndPos(int k) const { return endPos_[pairIndex(k)]; }
    void setEndPos(int k, const qnvec::DVec2& p) { endPos_[pairIndex(k)] = p; }

    // The present arrows (parts 0 and 3), leader lines (1 and 4) and labels (2 and 5);
    // createParts must have run.
    qnvec::Vector<const DESymbolPartArrow*> getArrows() const { return presentParts<DESymbolPartArrow>({0, 3}, 6); }
    qnvec::Vector<const DESymbolPartLeaderLines*> getLeaderLines() const {
        return presentParts<DESymbolPartLeaderLines>({1, 4}, 6);
    }
    qnvec::Vector<const DESymbolPartTextLabel*> getTextLabels() const {
        return presentParts<DESymbolPartTextLabel>({2, 5}, 6);
    }

private:
    std::array<double, 2> arrowDispl_{0, 0};
    std::array<double, 2> labelPos_{0, 0};
    std::array<bool, 2> arrowInt_{false, false};
    std::string label_;
    std::array<qnvec::DVec2, 2> startPos_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
    std::array<qnvec::DVec2, 2> endPos_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
};
