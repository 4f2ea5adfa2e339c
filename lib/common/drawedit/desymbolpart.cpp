// DESymbolPart and its kinds: construction, in-place updates and boxes.
#include "desymbolpart.h"

#include <cmath>
#include <numbers>

#include "deboundingbox.h"
#include "desymboldata.h"

// Keeps the geometry from which a symbol's parts are drawn and computes a box for each kind. A
// part is built once with its id, type and parent; afterwards the layout moves it through
// updatePart, so the object and its address survive a new layout. Boxes are calculated on request
// from the stored points. The constraint glyph alone consults the screen map, because its offset
// is in screen units.
DESymbolPart::DESymbolPart(int id, DEEntityType type, const DESymbolData& parent)
    : DEPart(id, type), parent_(&parent) {}

DESymbolPart::~DESymbolPart() = default;

const DEObject& DESymbolPart::getParent() const { return *parent_; }

DESymbolPartArrow::DESymbolPartArrow(int id, qnvec::DVec2 start, qnvec::DVec2 end, bool internal, bool startHead,
                                     bool endHead, bool radialArrow, float externalLength, const DESymbolData& parent)
    : DESymbolPart(id, ArrowPart, parent),
      start_(start),
      end_(end),
      internal_(internal),
      startHead_(startHead),
      endHead_(endHead),
      externalLength_(externalLength),
      radialArrow_(radialArrow) {}

void DESymbolPartArrow::updatePart(qnvec::DVec2 start, qnvec::DVec2 end, bool internal, float externalLength) {
    start_ = start;
    end_ = end;
    internal_ = internal;
    externalLength_ = externalLength;
}

DEBoundingBox DESymbolPartArrow::calcBoundingBox(const PlaneScreenMap&) const {
    DEBoundingBox box;
    box.expandWithPoint(start_);
    box.expandWithPoint(end_);
    const qnvec::DVec2 d = end_ - start_;
    // A zero-length arrow has no direction to extend along, and dividing by its length would give
    // NaN, so it keeps the plain box.
    const double n = d.norm();
    if (!internal_ && n > 0) {
        // The external length is in model units, as the layouts set it.
        const qnvec::DVec2 reach = d * (static_cast<double>(externalLength_) / n);
        // From (0, 0) to (10, 0) with external length 2 the reach is (2, 0), and the box runs from
        // x = -2 to x = 12.
        box.expandWithPoint(start_ - reach);
        box.expandWithPoint(end_ + reach);
    }
    return box;
}

DESymbolPartCircArrow::DESymbolPartCircArrow(int id, double startAngle, double endAngle, double radius,
                                             qnvec::DVec2 center, bool internal, bool startHead, bool endHead,
                                             double externalLength, const DESymbolData& parent)
    : DESymbolPart(id, CircularArrowPart, parent),
      startAngle_(startAngle),
      endAngle_(endAngle),
      radius_(radius),
      center_(center),
      internal_(internal),
      startHead_(startHead),
      endHead_(endHead),
      externalLength_(externalLength) {}

void DESymbolPartCircArrow::updatePart(double startAngle, double endAngle, double radius, qnvec::DVec2 center,
                                       bool internal) {
    // The head flags and the external length are not parameters here and keep their constructor
    // values.
    startAngle_ = startAngle;
    endAngle_ = endAngle;
    radius_ = radius;
    center_ = center;
    internal_ = internal;
}

DEBoundingBox DESymbolPartCircArrow::calcBoundingBox(const PlaneScreenMap&) const {
    constexpr double pi = std::numbers::pi;
    // Compares plainly, without shifting by whole turns. An arc from pi/4 to 3pi/4 passes pi/2, so
    // its top point joins the box, which the two ends alone would leave too low.
    const auto passes = [this](double a) { return startAngle_ <= a && a <= endAngle_; };
    DEBoundingBox box;
    box.expandWithPoint(center_);
    box.expandWithPoint(center_ + qnvec::DVec2(std::cos(startAngle_), std::sin(startAngle_)) * radius_);
    box.expandWithPoint(center_ + qnvec::DVec2(std::cos(endAngle_), std::sin(endAngle_)) * radius_);
    if (passes(0)) box.expandWithPoint(center_ + qnvec::DVec2(radius_, 0));
    if (passes(pi / 2)) box.expandWithPoint(center_ + qnvec::DVec2(0, radius_));
    // -pi and pi name the same leftmost point, so reaching it at either end of the angle range
    // counts.
    if (passes(-pi) || passes(pi)) box.expandWithPoint(center_ + qnvec::DVec2(-radius_, 0));
    if (passes(-pi / 2)) box.expandWithPoint(center_ + qnvec::DVec2(0, -radius_));
    return box;
}

DESymbolPartLeaderLines::DESymbolPartLeaderLines(int id, const Points& start, const Points& end, const Points& dir,
                                                 bool shouldRescale, const DESymbolData& parent)
    : DESymbolPart(id, LeaderLinesPart, parent), start_(start), end_(end), dir_(dir), rescale_(shouldRescale) {
    markPickable(false);
}

void DESymbolPartLeaderLines::updatePart(const Points& start, const Points& end, const Points& dir) {
    start_ = start;
    end_ = end;
    dir_ = dir;
}

DEBoundingBox DESymbolPartLeaderLines::calcBoundingBox(const PlaneScreenMap&) const {
    DEBoundingBox box;
    for (int i = 0; i < 2; ++i) {
        box.expandWithPoint(start_[i]);
        box.expandWithPoint(end_[i]);
    }
    return box;
}

DESymbolPartTextLabel::DESymbolPartTextLabel(int id, const std::string& text, qnvec::DVec2 pos, qnvec::DVec2 shiftDir,
                                             bool useAnchors, bool shouldTransformShiftVector,
                                             const DESymbolData& parent)
    : DESymbolPart(id, TextLabelPart, parent) {
    // Virtual dispatch inside a constructor stays in this class, so the version below runs even
    // when a derived label is being built.
    updatePart(text, pos);
    shiftDir_ = shiftDir;
    anchors_ = useAnchors;
    transformShift_ = shouldTransformShiftVector;
}

void DESymbolPartTextLabel::updatePart(const std::string& text, qnvec::DVec2 pos) {
    static const std::string degreeTag = "[deg]";
    // The length test comes first: for a text shorter than the tag the unsigned subtraction would
    // wrap around.
    if (text.size() >= degreeTag.size() && text.compare(text.size() - degreeTag.size(), degreeTag.size(), degreeTag) == 0) {
        // "45[deg]" is cut to "45" here and then gets the degree sign appended.
        qnbase::UString t(text.substr(0, text.size() - degreeTag.size()));
        qnbase::UString degree;
        // The sign is the two UTF-8 bytes C2 B0, not ASCII, hence initUtf8 instead of the
        // constructor used for the plain text.
        degree.initUtf8(std::string("\xC2\xB0"));
        t += degree;
        text_ = std::move(t);
    } else {
        text_ = qnbase::UString(text);
    }
    pos_ = pos;
}

DEBoundingBox DESymbolPartTextLabel::calcBoundingBox(const PlaneScreenMap&) const {
    DEBoundingBox box;
    box.expandWithPoint(pos_);
    return box;
}

DESymbolPartConstraint::DESymbolPartConstraint(int id, ConstraintType type, const qnvec::DVec2& basePos,
                                               const qnvec::DVec2& displ, const DESymbolData& parent)
    : DESymbolPart(id, ConstraintPart, parent), type_(type), basePos_(basePos), displ_(displ) {}

void DESymbolPartConstraint::updatePart(qnvec::DVec2 basePos, qnvec::DVec2 displ) {
    basePos_ = basePos;
    displ_ = displ;
}

DEBoundingBox DESymbolPartConstraint::calcBoundingBox(const PlaneScreenMap& map) const {
    // The factor is taken at the base point: with 0.5 a displacement of (10, 0) puts the box 5
    // model units to its right.
    const double f = map.getScreenToWorldFactor(basePos_);
    DEBoundingBox box;
    box.expandWithPoint(basePos_ + displ_ * f);
    return box;
}
