// DESymbolDataCircle, the size record of a whole circle; it has no display parts.
#pragma once

#include <string>

#include "desymboldata.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataCircle : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataCircle)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // A circle has no parts: always fails.
    void createParts(const DrawEditManager& manager) override;

    double getLabelRadius() const { return labelRadius_; }
    void setLabelRadius(double v) { assignScalar(labelRadius_, v); }
    double getArrowAngDispl() const { return arrowAngDispl_; }
    void setArrowAngDispl(double v) { assignScalar(arrowAngDispl_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    const DESymbolDataUtil::CircleArc& getArc() const { return arc_; }
    void setArc(const DESymbolDataUtil::CircleArc& a) { arc_ = a; }

private:
    double labelRadius_ = 0;
    double arrowAngDispl_ = 0;
    std::string text_;
    DESymbolDataUtil::CircleArc arc_;
};
