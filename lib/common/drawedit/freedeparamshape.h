// FreeDEParamShape, the common ground of the shapes defined by a centre and a few doubles.
#pragma once

#include <array>
#include <optional>

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// The property block is the leading doubles themselves (centre x, centre y, then the shape's
// own values); a move shifts the snapshot centre. A drag step whose values are not all finite
// is taken back (dragStepDone), so the shape keeps and shows what it had.
class TVDRAWEDIT_API FreeDEParamShape : public FreeDrawEditFeature {
public:
    FreeDEParamShape(FreeDrawEditManager& manager, int featureId, int count);

    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override { return 8 * static_cast<std::uint64_t>(count_); }
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    // Whole object always.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;

    qnvec::DVec2 getCentre() const { return {values_[0], values_[1]}; }

protected:
    using Values = std::array<double, 6>;

    void setCentre(const qnvec::DVec2& c) {
        values_[0] = c.x;
        values_[1] = c.y;
    }
    // Restores `before` when a value went infinite or NaN; true when the step stands.
    bool dragStepDone(const Values& before);
    qnvec::DVec2 centreVertex(int vertexId) const;

    // The round shapes are drawn either full (rim vertices 0 to 3, rim edges 0 to 3, the
    // auxiliary centre as vertex 4) or as a sector (vertices 0 to 2, edges 0 to 2). These make
    // the one object in the form `full` asks for (nothing for a placeholder), tell whether the
    // drawn object has the full form (`full` before there is one), and give that drawn form
    // when entity is one of its vertices or edges.
    void createRoundObject(const qnvec::Vector<int>& objectIds, bool full);
    bool drawnInFullForm(bool full) const;
    std::optional<bool> drawnFormOfPart(const DEEntity* entity, bool full) const;

    int count_;
    Values values_{};
    Values snapshot_{};
};
