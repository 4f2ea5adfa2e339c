// DESymbolDataRadius: the radius dimension of an arc, a radial arrow and a label.
#pragma once

#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataRadius : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataRadius)

    // The same record and print form as the circle's.
    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // Arrow 0 and label 1; the manager is not used.
    void createParts(const DrawEditManager& manager) override;
    // Mode 0: the arrow follows the pointer; 1: the label and then the arrow follow it.
    void computeSymbolProperties(int mode, double x, double y);

    double getLabelRadius() const { return labelRadius_; }
    void setLabelRadius(double v) { assignScalar(labelRadius_, v); }
    double getArrowAngDispl() const { return arrowAngDispl_; }
    void setArrowAngDispl(double v) { assignScalar(arrowAngDispl_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    const DESymbolDataUtil::CircleArc& getArc() const { return arc_; }
    void setArc(const DESymbolDataUtil::CircleArc& a) { arc_ = a; }

    // The parts; createParts must have run.
    const DESymbolPartArrow& getArrow() const { return static_cast<const DESymbolPartArrow&>(getPart(0)); }
    const DESymbolPartTextLabel& getTextLabel() const { return static_cast<const DESymbolPartTextLabel&>(getPart(1)); }
    qnbase::UString getPrefixForWhenArrowIsOutside() const { return qnbase::UString("R"); }

private:
    double labelRadius_ = 0.5;
    double arrowAngDispl_ = 0;
    std::string text_;
    DESymbolDataUtil::CircleArc arc_;
};
