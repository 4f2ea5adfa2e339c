// FreeDELineSegment, the free straight segment between two points.
#pragma once

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// One render object: vertex 0 at the start point, vertex 1 at the end point, edge 0 straight
// between them. An end that is not editable is neither draggable nor pickable; the edge is
// draggable only when both ends are.
class TVDRAWEDIT_API FreeDELineSegment : public FreeDrawEditFeature {
public:
    FreeDELineSegment(FreeDrawEditManager& manager, int featureId);

    // 40 bytes: int start editable, start x, y, int end editable, end x, y.
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override { return 40; }
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The whole segment once an edge or both vertices are selected.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // Only the end vertices snap.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    const qnvec::DVec2& getStartPoint() const { return startPoint_; }
    const qnvec::DVec2& getEndPoint() const { return endPoint_; }

private:
    int startEditable_ = 0;
    int endEditable_ = 0;
    qnvec::DVec2 startPoint_{0, 0};
    qnvec::DVec2 endPoint_{0, 0};
    qnvec::DVec2 snapshotStart_{0, 0};
    qnvec::DVec2 snapshotEnd_{0, 0};
};
