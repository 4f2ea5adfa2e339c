// DESymbolDataTotalEdgeLength: the total length of a set of edges, shown as a label with an
// arrow to the measured geometry.
#pragma once

#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataTotalEdgeLength : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataTotalEdgeLength)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // Arrow 0 from the label coordinates to the position and label 1 ("L" and the text); the
    // manager is not used.
    void createParts(const DrawEditManager& manager) override;

    // Stored and carried for the constraint-geometry library; the layout does not use them.
    double getLabelDispl() const { return labelDispl_; }
    void setLabelDispl(double v) { assignScalar(labelDispl_, v); }
    double getLabelPos() const { return labelPos_; }
    void setLabelPos(double v) { assignScalar(labelPos_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    // The point on the measured geometry the arrow points at.
    const qnvec::DVec2& getPos() const { return pos_; }
    void setPos(const qnvec::DVec2& p) { pos_ = p; }
    const qnvec::DVec2& getLabelCrd() const { return labelCrd_; }
    void setLabelCrd(const qnvec::DVec2& p) { labelCrd_ = p; }

    // The parts; createParts must have run.
    const DESymbolPartArrow& getArrow() const { return static_cast<const DESymbolPartArrow&>(getPart(0)); }
    const DESymbolPartTextLabel& getTextLabel() const { return static_cast<const DESymbolPartTextLabel&>(getPart(1)); }

private:
    double labelDispl_ = 0;
    double labelPos_ = 0.5;
    std::string text_;
    qnvec::DVec2 pos_{0, 0};
    qnvec::DVec2 labelCrd_{0, 0};
};
