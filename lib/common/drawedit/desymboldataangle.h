// DESymbolDataAngle: the angle between two edges, shown as a circular arrow around their
// intersection between leader lines, with a label.
#pragma once

#include <array>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "tvdrawedit_export.h"

class TVDRAWEDIT_API DESymbolDataAngle : public DESymbolData {
public:
    DE_SYMBOL_KIND(DESymbolDataAngle)

    void serializeRaw(OSerialStream& os) const override;
    void deserializeRaw(ISerialStream& is) override;
    void print(std::ostream& os) const override;
    // Circular arrow 0, leader lines 1 (attached to the straight edges) and label 2; the manager
    // is not used.
    void createParts(const DrawEditManager& manager) override;
    // Mode 0: the arrow is dragged (arrow radius and inside flag); 2: the label (arrow radius and
    // label position). With almost parallel edges every call first sets the label position to 0
    // and mode 2 changes nothing else. Any other mode then fails with "Internal_geometry_error".
    void computeSymbolProperties(int mode, double x, double y);

    // Radius of the arc around the intersection; NaN: not placed yet.
    double getArrowRadius() const { return arrowRadius_; }
    void setArrowRadius(double v) { assignScalar(arrowRadius_, v); }
    double getLabelPos() const { return labelPos_; }
    void setLabelPos(double v) { assignScalar(labelPos_, v); }
    bool getArrowInt() const { return arrowInt_; }
    void setArrowInt(bool v) { assignScalar(arrowInt_, v); }
    const std::string& getText() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    bool getAlmostParallel() const { return almostParallel_; }
    void setAlmostParallel(bool v) { almostParallel_ = v; }
    const qnvec::DVec2& getIsect() const { return isect_; }
    void setIsect(const qnvec::DVec2& p) { isect_ = p; }
    // k is 0 or 1, the edge; the arc runs counter-clockwise from direction 0 to direction 1.
    const qnvec::DVec2& getDir(int k) const { return dir_[pairIndex(k)]; }
    void setDir(int k, const qnvec::DVec2& d) { dir_[pairIndex(k)] = d; }
    void setEdgeStraight(int k, bool v) { edgeStraight_[pairIndex(k)] = v; }
    void setEdgeStart(int k, const qnvec::DVec2& p) { edgeStart_[pairIndex(k)] = p; }
    void setEdgeEnd(int k, const qnvec::DVec2& p) { edgeEnd_[pairIndex(k)] = p; }
    // Exchanges the start points of the two edges and their end points.
    void swapEdgeStartEnd();

    // The parts; createParts must have run.
    const DESymbolPartCircArrow& getCircArrow() const { return static_cast<const DESymbolPartCircArrow&>(getPart(0)); }
    const DESymbolPartLeaderLines& getLeaderLines() const {
        return static_cast<const DESymbolPartLeaderLines&>(getPart(1));
    }
    const DESymbolPartTextLabel& getTextLabel() const { return static_cast<const DESymbolPartTextLabel&>(getPart(2)); }

private:
    double arrowRadius_ = 0;
    double labelPos_ = 0.5;
    bool arrowInt_ = true;
    std::string text_;
    bool almostParallel_ = false;
    qnvec::DVec2 isect_{0, 0};
    std::array<qnvec::DVec2, 2> dir_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
    std::array<bool, 2> edgeStraight_{false, false};
    std::array<qnvec::DVec2, 2> edgeStart_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
    std::array<qnvec::DVec2, 2> edgeEnd_{qnvec::DVec2(0, 0), qnvec::DVec2(0, 0)};
};
