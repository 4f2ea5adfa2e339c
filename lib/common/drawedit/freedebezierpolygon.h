// FreeDEBezierPolygon, a chain of rational Bezier segments drawn through a composite curve.
#pragma once

#include <memory>

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

class FreeDECompositeCurve;

// The segments become Bezier children of a composite curve made by createObjects, which draws
// the shape and answers its object queries (no objects before createObjects). A closed chain
// gets a straight closing segment from its last point to its first unless that is suppressed
// or there are no points. After every drag the segments' control points are copied back; the
// closing segment is not kept.
class TVDRAWEDIT_API FreeDEBezierPolygon : public FreeDrawEditFeature {
public:
    FreeDEBezierPolygon(FreeDrawEditManager& manager, int featureId);
    // Take the flags and the three lists; the composite curve stays behind.
    FreeDEBezierPolygon(FreeDEBezierPolygon&& other) noexcept;
    FreeDEBezierPolygon& operator=(FreeDEBezierPolygon&& other) noexcept;
    ~FreeDEBezierPolygon() override;

    // Outbound: int k, then k points (x, y): the chain's points with every joint once.
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override;
    // Inbound: int closed, int suppress closing segment, the segment degrees as an int list,
    // int m, then m points (x, y, weight). A negative degree or count, one the block cannot
    // hold, or an m other than the sum of degree + 1 over the segments throws
    // "Error_reading_file" (parameter "Count") before anything is replaced.
    void setProperties(ISerialBinaryByteStream& is) override;
    // The composite's children take and restore their snapshots, so that each drag starts
    // from the current segments.
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateBoundingBox() override;
    // Copies the Bezier children's control points back into the segments' points.
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // Records nothing: the shape is not moved as a selection.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    // Throws "Internal_error": no move entry ever asks for it.
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // The composite's answer; false before createObjects.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;
    int getNumObjects() const override;
    qnvec::Vector<int> getObjectIds() override;
    FreeDERenderObject* getObjectByIndex(int index) const override;

    int isClosed() const { return closed_; }
    int getSuppressClosingSegment() const { return suppressClosingSegment_; }
    const qnvec::Vector<int>& getSegmentDegrees() const { return segmentDegrees_; }
    const qnvec::Vector<qnvec::DVec2>& getPoints() const { return points_; }
    const qnvec::Vector<double>& getPointWeights() const { return pointWeights_; }
    // Null before createObjects.
    const FreeDECompositeCurve* getCompositeCurve() const { return curve_.get(); }

private:
    // The number of points written: every joint once.
    std::size_t writtenPointCount() const;

    std::unique_ptr<FreeDECompositeCurve> curve_;
    int closed_ = 0;
    int suppressClosingSegment_ = 0;
    qnvec::Vector<int> segmentDegrees_;
    qnvec::Vector<qnvec::DVec2> points_;
    qnvec::Vector<double> pointWeights_;
};
