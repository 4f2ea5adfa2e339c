// FreeDEGeneral, the fixed shape built from generic representations of model geometry.
#pragma once

#include "draweditmanagerupdatedata.h"
#include "freedraweditfeature.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

// One render object per representation (a placeholder where the object id is below 1, or
// missing), its vertices and edges not draggable and fixed. Never dragged or moved; the
// property block is empty.
class TVDRAWEDIT_API FreeDEGeneral : public FreeDrawEditFeature {
public:
    // Throws "Invalid_draw_edit_data" (detail naming the representation, edge and field) for a
    // representation whose counts disagree with its lists or whose edge names a vertex that is
    // neither -1 nor below the vertex count, before building anything; a spline edge the
    // evaluator refuses throws "Tavrel_assertion_failure".
    FreeDEGeneral(FreeDrawEditManager& manager, int featureId,
                  const qnvec::Vector<qnutil::FreeDrawEditGenericRep>& representations,
                  const qnvec::Vector<int>& objectIds);
    FreeDEGeneral(FreeDEGeneral&& other) noexcept = default;
    ~FreeDEGeneral() override;

    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override { return 0; }
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void preDragEntity(const qnvec::DVec2& start) override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    // Throws "Internal_error": a generic shape is never moved.
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;
    bool allowsVertexXYSnapping() const override { return true; }
};
