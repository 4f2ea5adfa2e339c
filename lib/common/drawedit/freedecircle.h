// FreeDECircle, a free circle or circular sector.
#pragma once

#include "freedeparamshape.h"
#include "tvdrawedit_export.h"

// Block: centre x, centre y, radius, sweep, start angle. A sweep of 2 pi or more is a full
// circle: four quadrant vertices, the centre (auxiliary, vertex 4) and four clockwise quarter
// arcs. A smaller sweep is a sector: start point, end point, centre, the arc and two radii.
// The drawn form is fixed when the objects are created: a drag that carries a sector's sweep
// to a full turn keeps drawing the sector until the model rebuilds the circle.
class TVDRAWEDIT_API FreeDECircle : public FreeDEParamShape {
public:
    enum FullCircleVtx { Vtx0 = 0, Vtx1 = 1, Vtx2 = 2, Vtx3 = 3 };

    FreeDECircle(FreeDrawEditManager& manager, int featureId);

    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;
    bool allowsVertexXYSnapping() const override { return !isFullCircle(); }

    // The unit direction from the centre to a quadrant vertex of a full circle; (0, 0) for
    // any other value.
    qnvec::DVec2 vertexDirFromCenter(FullCircleVtx vertex) const;

    double getRadius() const { return values_[2]; }
    double getSweep() const { return values_[3]; }
    double getStartAngle() const { return values_[4]; }
    bool isFullCircle() const;

private:
    bool drawnFull() const;
    void dragFull(const DEEntity* entity, const qnvec::DVec2& p);
    void dragSector(const DEEntity* entity, const qnvec::DVec2& p);
    void setStartFrom(const qnvec::DVec2& p);
    void setEndFrom(const qnvec::DVec2& p);
};
