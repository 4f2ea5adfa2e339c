// FreeDERectangle and FreeDESquare, free rotated boxes dragged by corners and sides.
#pragma once

#include "freedeparamshape.h"
#include "tvdrawedit_export.h"

// Corners in rotated coordinates 0 (-, -), 1 (+, -), 2 (+, +), 3 (-, +), the centre as
// auxiliary vertex 4; straight edges 0 from 1 to 0, 1 from 2 to 1, 2 from 3 to 2, 3 from 0
// to 3. u = (cos angle, sin angle) is the rotated x axis, v = (-sin angle, cos angle) the y axis.
class TVDRAWEDIT_API FreeDEBoxShape : public FreeDEParamShape {
public:
    using FreeDEParamShape::FreeDEParamShape;

    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    bool allowsVertexXYSnapping() const override { return false; }

    virtual double getWidth() const = 0;
    virtual double getHeight() const = 0;
    virtual double getAngle() const = 0;

protected:
    qnvec::DVec2 axisU() const;
    qnvec::DVec2 axisV() const;
    qnvec::DVec2 vertexAt(int id) const;
    void setVertex(int id, const qnvec::DVec2& p);
    // Redraws the edges after vertices were placed one by one.
    void refreshEdges();
    // The dragged side's vertices rebuilt at signed distance s along the side's normal from
    // the opposite side, which keeps its midpoint and direction and spans `other`.
    void rebuildFromSide(int side, double s, double other);
    // Restores `before` and redraws when the step left a value not finite.
    void finishStep(const Values& before);
};

// Block: centre x, centre y, width, height, angle. The second modifier keeps the snapshot's
// proportions, the first mirrors about the centre; with a snapshot width or height of 0 the
// proportional modes act as the plain ones.
class TVDRAWEDIT_API FreeDERectangle : public FreeDEBoxShape {
public:
    FreeDERectangle(FreeDrawEditManager& manager, int featureId);

    // From the vertices: width |v0 v1|, height |v0 v3|, centre vertex 4; the angle stays.
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    double getWidth() const override { return values_[2]; }
    double getHeight() const override { return values_[3]; }
    double getAngle() const override { return values_[4]; }

private:
    void dragCorner(int corner, const qnvec::DVec2& p, bool symmetric, bool proportional);
    void dragSide(int side, const qnvec::DVec2& p, bool symmetric, bool proportional);
};

// Block: centre x, centre y, side, angle. Only the first modifier (symmetric) is used.
class TVDRAWEDIT_API FreeDESquare : public FreeDEBoxShape {
public:
    FreeDESquare(FreeDrawEditManager& manager, int featureId);

    // side |v0 v1|, centre vertex 4.
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The centre always; the rest only while the square stands at a multiple of 45 degrees.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    double getWidth() const override { return values_[2]; }
    double getHeight() const override { return values_[2]; }
    double getAngle() const override { return values_[3]; }
};
