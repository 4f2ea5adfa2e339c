// DESymbolData, the base of constraint and dimension symbols, and the circle-arc record of
// the radius-like symbols.
#pragma once

#include <array>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>

#include "deboundingbox.h"
#include "deentity.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DESymbolPart;
class DrawEditManager;
class OSerialStream;
class ISerialStream;

namespace DESymbolDataUtil {

// The kind of a symbol.
enum DESymbolType : int {
    Distance = 0,
    TotalEdgeLength = 1,
    Angle = 2,
    Position = 3,
    Radius = 4,
    Coincident = 5,
    Perpendicular = 6,
    Tangent = 7,
    Parallel = 8,
    Concentric = 9,
    EqualDistance = 10,
    EqualRadius = 11,
    Square = 12,
    Rectangle = 13,
    Circle = 14,
    Ellipse = 15
};

// A circle arc: centre, radius, start and end angle (radians) and orientation.
struct TVDRAWEDIT_API CircleArc {
    qnvec::DVec2 c;
    double r = 0;
    double sa = 0;
    double ea = 0;
    bool ccw = true;

    CircleArc() = default;
    // ccw is orientation != 0 (a NaN orientation gives true).
    CircleArc(const qnvec::DVec2& center, double radius, double startAngle, double endAngle, double orientation)
        : c(center), r(radius), sa(startAngle), ea(endAngle), ccw(orientation != 0) {}

    // Where the direction from c to p lies on the arc: 0 at the start, 1 at the end.
    double getRelativeAngle(const qnvec::DVec2& p) const;
    // |p - c| / r for a positive radius, else 0.
    double getRelativeRadius(const qnvec::DVec2& p) const;
};

TVDRAWEDIT_API OSerialStream& operator<<(OSerialStream& os, const CircleArc& arc);
TVDRAWEDIT_API ISerialStream& operator>>(ISerialStream& is, CircleArc& arc);
TVDRAWEDIT_API std::ostream& operator<<(std::ostream& os, const CircleArc& arc);

}  // namespace DESymbolDataUtil

// A constraint or dimension symbol: its type, its display parts (shared with copies) and the
// box last computed. The kinds derive from it.
class TVDRAWEDIT_API DESymbolData : public DEObject {
public:
    ~DESymbolData() override;

    // Base fields: id, type, marking, render policy, symbol type, valid, modified.
    void serializeRaw(OSerialStream& os) const override;
    // Reads the base fields and checks the entity and symbol type before storing any.
    void deserializeRaw(ISerialStream& is) override;
    DEBoundingBox getBoundingBox() const override { return boundingBox_; }
    virtual std::shared_ptr<DESymbolData> duplicate() const = 0;
    // Builds or updates the parts from the fields; the box is left alone.
    virtual void createParts(const DrawEditManager& manager) = 0;
    virtual std::string getClassID() const { return getStaticClassID(); }
    // The class identifier, id and valid flag; the kinds append their fields.
    virtual void print(std::ostream& os) const;

    DESymbolDataUtil::DESymbolType getSymbolType() const { return symbolType_; }
    int getNumberOfParts() const { return static_cast<int>(parts_.size()); }
    // The index must be below getNumberOfParts and the entry present.
    const DESymbolPart& getPart(int index) const;
    // Whether index is in the list and its entry present.
    bool hasPart(int index) const {
        return index >= 0 && index < getNumberOfParts() && parts_[static_cast<std::size_t>(index)] != nullptr;
    }
    bool isValid() const { return valid_; }
    void setValid(bool valid) { valid_ = valid; }
    bool isModified() const { return modified_; }
    void clearModified() { modified_ = false; }
    using DEEntity::updateEntityId;
    // Stores the merged boxes of the present parts.
    void computeBoundingBox(const PlaneScreenMap& map);
    // The merged boxes of the present parts whose marking has a bit of include (or include is 0)
    // and none of exclude.
    DEBoundingBox getMarkedBoundingBox(const PlaneScreenMap& map, int include, int exclude) const;

    static std::string getStaticClassID() { return "DESymbolData"; }
    // A new symbol of the kind the identifier names.
    static std::shared_ptr<DESymbolData> create(const std::string& classId);

protected:
    DESymbolData(DESymbolDataUtil::DESymbolType type, int id);
    DESymbolData(const DESymbolData&) = default;
    DESymbolData& operator=(const DESymbolData&) = default;
    DESymbolData(DESymbolData&&) = default;
    DESymbolData& operator=(DESymbolData&&) = default;

    // Resizes the parts list to n entries: existing ones stay, new ones are empty.
    void resizeParts(int n) { parts_.resize(static_cast<std::size_t>(n)); }
    // The entry at index, for the kinds that build their parts.
    std::shared_ptr<DESymbolPart>& partEntry(int index) { return parts_[index]; }
    void setBoundingBox(const DEBoundingBox& box) { boundingBox_ = box; }
    // Copies each coordinate of value that differs from target's (NaN differs from everything)
    // and marks the symbol modified for each one copied.
    void assign(qnvec::DVec2& target, const qnvec::DVec2& value);
    // Sets modified when a scalar layout value changes, then stores it.
    template <class T> void assignScalar(T& target, T value) {
        if (!(target == value)) {
            target = value;
            modified_ = true;
        }
    }
    void setModified() { modified_ = true; }
    // f clamped to [0, 1]; a NaN gives 1.
    static double clampUnit(double f);
    // The unit vector of v, or fallback where that is not finite or vanishes (v is zero, too
    // short or too long to normalise, or not finite): degenerate layouts stay finite.
    static qnvec::DVec2 unitOr(const qnvec::DVec2& v, const qnvec::DVec2& fallback);
    // The present parts at the indices, as the kind P; the list must have at least needed
    // entries (createParts has run).
    template <class P> qnvec::Vector<const P*> presentParts(std::initializer_list<int> indices, int needed) const {
        requireParts(needed);
        qnvec::Vector<const P*> out;
        for (int i : indices)
            if (hasPart(i)) out.push_back(static_cast<const P*>(&getPart(i)));
        return out;
    }
    // Fails with "Tavrel_assertion_failure" unless the parts list has at least needed entries.
    void requireParts(int needed) const;

    using PointPair = std::array<qnvec::DVec2, 2>;
    // The arrow, leader lines and label of a linear dimension, at three part indices from first.
    struct LinearDimension {
        qnvec::DVec2 arrowStart;
        qnvec::DVec2 arrowEnd;
        bool inside = true;
        float externalLength = 0;
        bool startHead = true;
        PointPair lineStart;
        PointPair lineEnd;
        PointPair lineDir;
        qnvec::DVec2 labelPos;
        bool useAnchors = false;
    };
    void layoutLinear(int first, const LinearDimension& d, const std::string& text);
    // Mode 0 (the arrow is dragged) sets inside, mode 2 (the label) the label position, and both
    // then the displacement of a linear dimension measured from p0 along v; a zero v changes
    // nothing.
    void dragLinear(int mode, const qnvec::DVec2& p0, const qnvec::DVec2& v, const qnvec::DVec2& p, bool& inside,
                    double& labelPos, double& displ);
    // Where a leader line ending at end starts once attached to the segment a-b: at end when end
    // lies on the segment, else at the segment end nearer to end (b at a tie).
    static qnvec::DVec2 leaderStartAtEdge(const qnvec::DVec2& end, const qnvec::DVec2& a, const qnvec::DVec2& b);
    // Attaches leader line i (0, 1) to the edge of the symbol's selection first + i when that is
    // an edge selection of an existing object, its part id names one of that object's edges and
    // the edge is straight; selections the manager does not return leave their line alone.
    void attachToSelectedEdges(const DrawEditManager& manager, int first, const PointPair& ends,
                               PointPair& starts) const;
    // The radial arrow at arrowIndex and the label after it, for the radius-like kinds.
    void layoutRadial(int arrowIndex, const DESymbolDataUtil::CircleArc& arc, double angDispl, double labelRadius,
                      const std::string& text, bool useAnchors, bool transformShift);
    // The arrow (and with label also the label radius) of a radius-like kind follows p.
    void dragRadial(bool label, const DESymbolDataUtil::CircleArc& arc, const qnvec::DVec2& p, double& labelRadius,
                    double& angDispl);
    // The record and print form shared by the radius and circle kinds.
    static void writeRadiusFields(OSerialStream& os, double labelRadius, double angDispl,
                                  const DESymbolDataUtil::CircleArc& arc, const std::string& text);
    static void readRadiusFields(ISerialStream& is, double& labelRadius, double& angDispl,
                                 DESymbolDataUtil::CircleArc& arc, std::string& text);
    static void printRadiusFields(std::ostream& os, double labelRadius, double angDispl,
                                  const DESymbolDataUtil::CircleArc& arc, const std::string& text);
    // k for the kinds' paired fields; anything but 0 and 1 fails.
    static std::size_t pairIndex(int k);
    // Hands the symbol's pickability on to its parts; sets bits only.
    void syncPickable();

private:
    qnvec::Vector<std::shared_ptr<DESymbolPart>> parts_;
    DESymbolDataUtil::DESymbolType symbolType_;
    bool valid_ = true;
    bool modified_ = false;
    DEBoundingBox boundingBox_;
};

// The statics and overrides every concrete kind has.
#define DE_SYMBOL_KIND(Kind)                                                                      \
    explicit Kind(int id = -1);                                                                   \
    static std::string getStaticClassID() { return #Kind; }                                      \
    std::string getClassID() const override { return getStaticClassID(); }                      \
    static std::shared_ptr<DESymbolData> create() { return std::make_shared<Kind>(-1); }         \
    std::shared_ptr<DESymbolData> duplicate() const override { return std::make_shared<Kind>(*this); }

TVDRAWEDIT_API OSerialStream& operator<<(OSerialStream& os, const DESymbolData& symbol);
TVDRAWEDIT_API ISerialStream& operator>>(ISerialStream& is, DESymbolData& symbol);
TVDRAWEDIT_API OSerialStream& operator<<(OSerialStream& os, const std::shared_ptr<DESymbolData>& symbol);
TVDRAWEDIT_API ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<DESymbolData>& symbol);
TVDRAWEDIT_API std::ostream& operator<<(std::ostream& os, const DESymbolData& symbol);
