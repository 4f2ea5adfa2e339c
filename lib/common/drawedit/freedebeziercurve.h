// FreeDEBezierCurve, the free rational Bezier curve of degree 1, 2 or 3.
#pragma once

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// One render object: edge 0 the curve (straight for degree 1, a rational spline over [0, 1]
// otherwise), vertex 0 at the start point, vertex 1 at the end point, and for degrees 2 and 3
// the inner control points as auxiliary vertices 2 and 3. Drawing, dragging a vertex and the
// end-vertex queries throw "Curve degree not supported" for another degree. A drag or move
// step that would leave a control point infinite or NaN is taken back.
class TVDRAWEDIT_API FreeDEBezierCurve : public FreeDECurveComponent {
public:
    FreeDEBezierCurve(FreeDrawEditManager& manager, int featureId);
    // Takes the lists (degree + 1 control points and weights, as a composite curve holds them).
    FreeDEBezierCurve(FreeDrawEditManager& manager, int featureId, int degree,
                      qnvec::Vector<qnvec::DVec2> controlPoints, qnvec::Vector<double> weights);
    // Take the degree and both lists, not the snapshot.
    FreeDEBezierCurve(FreeDEBezierCurve&& other) noexcept;
    FreeDEBezierCurve& operator=(FreeDEBezierCurve&& other) noexcept;

    // Inbound and outbound: int degree, then per control point x, y and weight;
    // 4 + 24 (degree + 1) bytes.
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override {
        return 4 + 24 * static_cast<std::uint64_t>(controlPoints_.size());
    }
    // A negative degree, or one whose points the block cannot hold, throws
    // "Error_reading_file" (parameter "Count") before anything is sized.
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    // A vertex sets the control point behind it; the edge moves the whole curve.
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The whole curve once an edge or all degree + 1 vertices are selected.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // Only vertices snap.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    // Vertex 0 and vertex 1; null for a placeholder.
    const DEVertex* getStartVertex() const override;
    const DEVertex* getEndVertex() const override;
    // The first and the last snapshot control point; (0, 0) before any snapshot.
    qnvec::DVec2 getOrigStartVertexCoord() const override;
    qnvec::DVec2 getOrigEndVertexCoord() const override;

    int getDegree() const { return degree_; }
    const qnvec::Vector<qnvec::DVec2>& getControlPoints() const { return controlPoints_; }
    const qnvec::Vector<double>& getWeights() const { return weights_; }

private:
    // Throws "Curve degree not supported" unless the degree is 1, 2 or 3.
    void checkDegree() const;

    int degree_ = 0;
    qnvec::Vector<qnvec::DVec2> controlPoints_;
    qnvec::Vector<double> weights_;
    qnvec::Vector<qnvec::DVec2> snapshotControlPoints_;
};
