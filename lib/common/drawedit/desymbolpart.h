// DESymbolPart, the base of the display parts of a constraint or dimension symbol, and its five
// kinds: straight and circular arrows, leader lines, text labels and constraint glyphs.
#pragma once

#include <array>
#include <string>

#include "deentity.h"
#include "dvec.h"
#include "tvdrawedit_export.h"
#include "ustring.h"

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

// A straight dimension arrow; an external one points inwards from beyond its two points.
class TVDRAWEDIT_API DESymbolPartArrow : public DESymbolPart {
public:
    DESymbolPartArrow(int id, qnvec::DVec2 start, qnvec::DVec2 end, bool internal, bool startHead, bool endHead,
                      bool radialArrow, float externalLength, const DESymbolData& parent);

    // The head and radial flags keep their constructor values.
    virtual void updatePart(qnvec::DVec2 start, qnvec::DVec2 end, bool internal, float externalLength);
    // Internal: the box of the points; external: reaches externalLength beyond each of them.
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;

    const qnvec::DVec2& getStart() const { return start_; }
    const qnvec::DVec2& getEnd() const { return end_; }
    bool isInternal() const { return internal_; }
    bool hasStartHead() const { return startHead_; }
    bool hasEndHead() const { return endHead_; }
    float getExternalLength() const { return externalLength_; }
    bool isRadialArrow() const { return radialArrow_; }

private:
    qnvec::DVec2 start_;
    qnvec::DVec2 end_;
    bool internal_;
    bool startHead_;
    bool endHead_;
    float externalLength_;
    bool radialArrow_;
};

// An arrow along the counter-clockwise arc from startAngle to endAngle.
class TVDRAWEDIT_API DESymbolPartCircArrow : public DESymbolPart {
public:
    DESymbolPartCircArrow(int id, double startAngle, double endAngle, double radius, qnvec::DVec2 center,
                          bool internal, bool startHead, bool endHead, double externalLength,
                          const DESymbolData& parent);

    virtual void updatePart(double startAngle, double endAngle, double radius, qnvec::DVec2 center, bool internal);
    // The centre, both arc ends and every axis extreme the arc passes (angles in about [-pi, pi]).
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;

    double getStartAngle() const { return startAngle_; }
    double getEndAngle() const { return endAngle_; }
    double getRadius() const { return radius_; }
    const qnvec::DVec2& getCenter() const { return center_; }
    bool isInternal() const { return internal_; }
    bool hasStartHead() const { return startHead_; }
    bool hasEndHead() const { return endHead_; }
    double getExternalLength() const { return externalLength_; }

private:
    double startAngle_;
    double endAngle_;
    double radius_;
    qnvec::DVec2 center_;
    bool internal_;
    bool startHead_;
    bool endHead_;
    double externalLength_;
};

// The two extension lines of a dimension; never pickable.
class TVDRAWEDIT_API DESymbolPartLeaderLines : public DESymbolPart {
public:
    using Points = std::array<qnvec::DVec2, 2>;

    DESymbolPartLeaderLines(int id, const Points& start, const Points& end, const Points& dir, bool shouldRescale,
                            const DESymbolData& parent);

    virtual void updatePart(const Points& start, const Points& end, const Points& dir);
    // The box of the start and end points.
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;

    int getNLines() const { return 2; }
    const Points& getStart() const { return start_; }
    const Points& getEnd() const { return end_; }
    const Points& getDir() const { return dir_; }
    bool shouldRescale() const { return rescale_; }

private:
    Points start_;
    Points end_;
    Points dir_;
    bool rescale_;
};

// The value text of a dimension at its anchor position.
class TVDRAWEDIT_API DESymbolPartTextLabel : public DESymbolPart {
public:
    DESymbolPartTextLabel(int id, const std::string& text, qnvec::DVec2 pos, qnvec::DVec2 shiftDir, bool useAnchors,
                          bool shouldTransformShiftVector, const DESymbolData& parent);

    // ASCII text; a trailing "[deg]" becomes the degree sign.
    virtual void updatePart(const std::string& text, qnvec::DVec2 pos);
    // The point box at the anchor position.
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;

    const qnbase::UString& getText() const { return text_; }
    const qnvec::DVec2& getPos() const { return pos_; }
    const qnvec::DVec2& getShiftDir() const { return shiftDir_; }
    bool useAnchors() const { return anchors_; }
    bool shouldTransformShiftVector() const { return transformShift_; }

private:
    qnbase::UString text_;
    qnvec::DVec2 pos_;
    qnvec::DVec2 shiftDir_;
    bool anchors_ = false;
    bool transformShift_ = false;
};

// The glyph of a geometric constraint, offset from its model point by screen units.
class TVDRAWEDIT_API DESymbolPartConstraint : public DESymbolPart {
public:
    enum ConstraintType : int { Coincident = 0, Concentric = 1, Parallel = 2, Perpendicular = 3, Position = 4, Tangent = 5 };

    DESymbolPartConstraint(int id, ConstraintType type, const qnvec::DVec2& basePos, const qnvec::DVec2& displ,
                           const DESymbolData& parent);

    // The type keeps its constructor value.
    virtual void updatePart(qnvec::DVec2 basePos, qnvec::DVec2 displ);
    // The point box at basePos + displ scaled to model units at basePos; empty where the map
    // gives no screen factor (0 or NaN), since the glyph then has no finite place.
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;

    ConstraintType getType() const { return type_; }
    const qnvec::DVec2& getBasePos() const { return basePos_; }
    const qnvec::DVec2& getDispl() const { return displ_; }

private:
    ConstraintType type_;
    qnvec::DVec2 basePos_;
    qnvec::DVec2 displ_;
};
