// DESymbolDataDistance: the distance between two points, optionally measured along a direction,
// shown as an arrow between leader lines with a label.
#pragma once

#include <array>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataDistance : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataDistance)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // Arrow 0, leader lines 1 (attached to the straight edges of selections 0 and 1) and label 2.
    void createParts(const DrawEditManager& manager) override;
    // Mode 0: the arrow is dragged (inside flag and displacement); 2: the label (label position
    // and displacement). Any other mode fails with "Internal_geometry_error".
    void computeSymbolProperties(int mode, double x, double y);

    // Signed distance of the arrow from the measured points along the left normal, model units;
    // NaN: not placed yet.
    double getArrowDispl() const { return arrowDispl_; }
    void setArrowDispl(double v) { assignScalar(arrowDispl_, v); }
    double getLabelPos() const { return labelPos_; }
    void setLabelPos(double v) { assignScalar(labelPos_, v); }
    bool getArrowInt() const { return arrowInt_; }
    void setArrowInt(bool v) { assignScalar(arrowInt_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    // k is 0 or 1, the measured point.
    const qnvec::DVec2& getPos(int k) const { return pos_[pairIndex(k)]; }
    void setPos(int k, const qnvec::DVec2& p) { pos_[pairIndex(k)] = p; }
    // A unit measuring direction, or (0, 0) for the line through the two points.
    const qnvec::DVec2& getDir() const { return dir_; }
    void setDir(const qnvec::DVec2& d) { dir_ = d; }

    // The parts; createParts must have run.
    const DESymbolPartArrow& getArrow() const { return static_cast<const DESymbolPartArrow&>(getPart(0)); }
    const DESymbolPartLeaderLines& getLeaderLines() const {
        return static_cast<const DESymbolPartLeaderLines&>(getPart(1));
    }
    const DESymbolPartTextLabel& getTextLabel() const { return static_cast<const DESymbolPartTextLabel&>(getPart(2)); }

private:
    double arrowDispl_ = 0;
    double labelPos_ = 0.5;
    bool arrowInt_ = true;
    std::string text_;
    std::array<qnvec::DVec2, 2> pos_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
    qnvec::DVec2 dir_{0, 0};
};
