// FreeDEPoint, a set of free points, each its own render object.
#pragma once

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// Point i is drawn as object i holding vertex 0; a point whose object id is below 1 (or
// missing from the id list) gets a placeholder. Drags and moves address a point by its
// object index.
class TVDRAWEDIT_API FreeDEPoint : public FreeDrawEditFeature {
public:
    FreeDEPoint(FreeDrawEditManager& manager, int featureId);
    // Takes the points only.
    FreeDEPoint(FreeDEPoint&& other) noexcept;

    // int n, then n pairs of doubles.
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override { return 4 + 16 * points_.size(); }
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    const qnvec::Vector<qnvec::DVec2>& getPoints() const { return points_; }

private:
    qnvec::Vector<qnvec::DVec2> points_;
    qnvec::Vector<qnvec::DVec2> snapshotPoints_;
};
