// FreeDECompositeCurve, a chain of curve pieces joined end to start and drawn as one object.
#pragma once

#include <memory>

#include "deentity.h"
#include "dvec.h"
#include "freedraweditfeature.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class FreeDEEdge;

// The pieces are children: complete curve components of their own, feature id = their index,
// each drawing a private object of id 1. The composite's one object mirrors them: their
// primary vertices in order with every joint once (and, for a closed loop whose ends meet, the
// last piece's end folded onto vertex 0, unless that piece is a closed polygon or a closed
// interpolation curve, which ends at its own vertex 0), all their primary edges in order, then
// every piece's auxiliary vertices and edges. A piece hands over to the next at its last
// primary vertex (its end vertex; a closed interpolation curve's start, its only primary
// vertex). Drags, moves and snapping questions on a part go to the piece that owns it; a
// moved joint drags the neighbouring piece's end along, across the fold between the last
// piece and the first exactly when the object has one.
//
// Inbound block: int closed, int n, then per child its type (4 polygon, 5 circular arc, 7
// Bezier curve, 10 interpolation curve) and its own inbound block. Outbound block: int
// closed, int n, then each child's outbound block. Another child type throws "Feature type
// cannot be part of a Composite Curve"; the children read until then stay. The part lists are
// fixed by createObjects.
class TVDRAWEDIT_API FreeDECompositeCurve : public FreeDrawEditFeature {
public:
    // A closed composite (the manager's).
    FreeDECompositeCurve(FreeDrawEditManager& manager, int featureId);
    FreeDECompositeCurve(FreeDrawEditManager& manager, int featureId, int closed);
    // Take over everything: the children, their drawn object and the parts it mirrors, so that
    // the moved-to composite draws and drags as the other did. The assignment drops the
    // objects this composite drew before.
    FreeDECompositeCurve(FreeDECompositeCurve&& other) noexcept;
    FreeDECompositeCurve& operator=(FreeDECompositeCurve&& other) noexcept;
    ~FreeDECompositeCurve() override;

    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override;
    void setProperties(ISerialBinaryByteStream& is) override;
    // Recomputes whether the ends meet from the children's snapshots, then lets every child
    // take a new one.
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    // Redraws every child and copies their geometry into the composite's object.
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // Registers the owning children (and the neighbours of a moved joint) in the move state;
    // the composite records no entry of its own.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    // Never called by the manager (no entry of its own): throws "Internal_error".
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // The owning child's answer for its part.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    // Appends a Bezier child (feature id = its index) with copies of the lists, and takes its
    // snapshot.
    void addChildBezierCurve(int degree, const qnvec::Vector<qnvec::DVec2>& controlPoints,
                             const qnvec::Vector<double>& weights);
    int getNumChildren() const { return static_cast<int>(children_.size()); }
    // Not range-checked.
    FreeDECurveComponent* getChildFeatureByIndex(int i) const { return children_[i].get(); }
    // The child owning an edge or a vertex of the composite object.
    FreeDECurveComponent* getChildFeatureOwningThePart(const RDEntity& part) const;
    bool endPointsCoincide() const { return endPointsCoincide_; }
    bool isClosed() const { return closed_ != 0; }
    // The composite vertex id of each child's vertex 0.
    const qnvec::Vector<int>& getChildVertexOffsets() const { return childVertexOffset_; }

private:
    // A new child of a composite's child type; another type throws.
    std::unique_ptr<FreeDECurveComponent> createNewChild(int childFeatureId, int childType);
    void initEndPointsCoincide();
    // The child before and after c along the chain, -1 when there is none.
    int previousChild(int c) const;
    int nextChild(int c) const;
    void moveAdjacentFeatureVertex(int child, bool next, const qnvec::DVec2& start, bool firstModifier,
                                   bool secondModifier);
    void moveNextAdjacentFeatureVertex(int child, const qnvec::DVec2& start, bool firstModifier, bool secondModifier);
    void movePreviousAdjacentFeatureVertex(int child, const qnvec::DVec2& start, bool firstModifier,
                                           bool secondModifier);
    // The number of primary child vertices that the composite mirrors for child j, as the
    // layout of createObjects fixed it.
    int lastMirroredVertex(int j, const FreeDERenderObject& s) const;
    void mirrorVertex(FreeDERenderObject& o, int child, const DEVertex& v);
    void mirrorEdge(FreeDERenderObject& o, int child, const FreeDEEdge& e);

    int closed_ = 1;
    bool endPointsCoincide_ = false;
    // createObjects folded the last child's end onto vertex 0. Later snapshots may see the ends
    // differently (their tolerance scales with the drawn box); the part lists and the
    // wrap-around of drags and moves stay as built.
    bool folded_ = false;
    qnvec::Vector<std::unique_ptr<FreeDECurveComponent>> children_;
    qnvec::Vector<int> edgeChild_;
    qnvec::Vector<int> vertexChild_;
    qnvec::Vector<const FreeDEEdge*> edgeOrigin_;
    qnvec::Vector<const DEVertex*> vertexOrigin_;
    qnvec::Vector<int> childVertexOffset_;
};
