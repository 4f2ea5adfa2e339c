// DESymbolDataSquare, the size record of a whole square; it has no display parts.
#pragma once

#include <string>

#include "desymboldata.h"
#include "tvdrawedit_export.h"

// Holds the scalars, text and two plane vectors of a square symbol behind plain accessors, and
// adds them to the base record when it is written, read or printed.
class TVDRAWEDIT_API DESymbolDataSquare : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataSquare)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // A square has no parts: always fails.
    void createParts(const DrawEditManager& manager) override;

    double getArrowDispl() const { return arrowDispl_; }
    // Numbers and the flag are set through assignScalar, whereas text, position and axis are
    // assigned directly.
    void setArrowDispl(double v) { assignScalar(arrowDispl_, v); }
    double getLabelPos() const { return labelPos_; }
    void setLabelPos(double v) { assignScalar(labelPos_, v); }
    bool getArrowInt() const { return arrowInt_; }
    void setArrowInt(bool v) { assignScalar(arrowInt_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    const qnvec::DVec2& getPos() const { return pos_; }
    void setPos(const qnvec::DVec2& p) { pos_ = p; }
    const qnvec::DVec2& getXAxis() const { return xAxis_; }
    void setXAxis(const qnvec::DVec2& a) { xAxis_ = a; }

private:
    double arrowDispl_ = 0;
    double labelPos_ = 0;
    bool arrowInt_ = false;
    std::string text_;
    qnvec::DVec2 pos_{0, 0};
    // The zero vector has no direction, so the default cannot serve as an axis until setXAxis or
    // deserializeRaw supplies one.
    qnvec::DVec2 xAxis_{0, 0};
};
