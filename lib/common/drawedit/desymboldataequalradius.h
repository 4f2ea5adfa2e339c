// DESymbolDataEqualRadius: two arcs of equal radius, each with a radial arrow and a label
// sharing one text.
#pragma once

#include <array>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataEqualRadius : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataEqualRadius)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // Arrow 2k and label 2k+1 for arc k; the manager is not used.
    void createParts(const DrawEditManager& manager) override;
    // Mode 2k: arrow k follows the pointer; 2k+1: label k and then its arrow follow it.
    void computeSymbolProperties(int mode, double x, double y);

    // k is 0 or 1, the arc.
    double getLabelRadius(int k) const { return labelRadius_[pairIndex(k)]; }
    void setLabelRadius(int k, double v) { assignScalar(labelRadius_[pairIndex(k)], v); }
    double getArrowAngDispl(int k) const { return arrowAngDispl_[pairIndex(k)]; }
    void setArrowAngDispl(int k, double v) { assignScalar(arrowAngDispl_[pairIndex(k)], v); }
    const std::string& getLabel() const { return label_; }
    void setLabel(const std::string& label) { assignScalar(label_, label); }
    const DESymbolDataUtil::CircleArc& getPosData(int k) const { return posData_[pairIndex(k)]; }
    void setPosData(int k, const DESymbolDataUtil::CircleArc& arc) { posData_[pairIndex(k)] = arc; }

    // The present arrows (parts 0 and 2) and labels (1 and 3); createParts must have run.
    qnvec::Vector<const DESymbolPartArrow*> getArrows() const { return presentParts<DESymbolPartArrow>({0, 2}, 4); }
    qnvec::Vector<const DESymbolPartTextLabel*> getTextLabels() const {
        return presentParts<DESymbolPartTextLabel>({1, 3}, 4);
    }
    qnbase::UString getPrefixForWhenArrowIsOutside() const { return {}; }

private:
    std::array<double, 2> labelRadius_{0.5, 0.5};
    std::array<double, 2> arrowAngDispl_{0, 0};
    std::string label_;
    std::array<DESymbolDataUtil::CircleArc, 2> posData_;
};
