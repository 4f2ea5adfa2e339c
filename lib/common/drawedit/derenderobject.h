// DERenderObject, the drawable sketch object made of draw vertices and draw edges, and its
// draw vertex DEVertex.
#pragma once

#include <memory>

#include "deedge.h"
#include "deentity.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tvdrawedit_export.h"

// A draw vertex: a point of a render object with the ids of the draw edges that end at it.
// Its object pointer is a plain back pointer kept valid by the object's copy and move.
class TVDRAWEDIT_API DEVertex : public DESketchPart {
public:
    DEVertex(DERenderObject& object, int id, double x, double y, bool auxiliary, bool draggable, bool pickable,
             bool fixed, bool flag5, bool flag6);

    int getNumberOfRenderVertices() const override { return 1; }
    // The coordinate, as floats.
    void fillRenderVertices(DERenderVerticesCollector& collector) const override;
    const DERenderObject& getObject() const override { return *object_; }
    // The degenerate box at the coordinate.
    DEBoundingBox getBoundingBox() const override;

    int getDrawVertexID() const { return getEntityId(); }
    const qnvec::DVec2& getCoord() const { return coord_; }
    double getXCoord() const { return coord_.x; }
    double getYCoord() const { return coord_.y; }
    // Moves the vertex; a move by more than REL_TOL_CHANGED relative to the old position's
    // distance from the origin reports it as changed (once until clearChanged).
    void setPos(const qnvec::DVec2& p);
    const qnvec::SmallSet<int, 2>& getAdjEdges() const { return adjEdges_; }
    // Appends without a test for duplicates.
    void addAdjEdge(int edgeId) { adjEdges_.insert(edgeId); }

private:
    friend class DERenderObject;

    DERenderObject* object_;
    qnvec::DVec2 coord_;
    qnvec::SmallSet<int, 2> adjEdges_;
};

// A drawable object of draw vertices (held by value) and draw edges (shared). Copies and moves
// re-point every vertex at the new object; a copy shares the edges of its source.
// getDrawVertex, getDrawEdge and getPart do not check their index: callers pass indexes below
// the counts they read first.
class TVDRAWEDIT_API DERenderObject : public DEObject {
public:
    DERenderObject(int id, DEEntityType type, bool editable) : DEObject(id, type), editable_(editable) {}
    DERenderObject(const DERenderObject& other);
    DERenderObject(DERenderObject&& other) noexcept;
    DERenderObject& operator=(const DERenderObject& other);
    DERenderObject& operator=(DERenderObject&& other) noexcept;
    ~DERenderObject() override;

    DEBoundingBox getBoundingBox() const override { return boundingBox_; }
    // Fills every draw vertex's adjacent edge ids from the draw edges.
    virtual void setupVtxToEdgAdj() = 0;
    virtual void drawVertexIDToGeomVertices(int id, qnvec::Vector<int>& result) const = 0;
    virtual void drawEdgeIDToGeomEdges(int id, qnvec::Vector<int>& result) const = 0;
    virtual void geomVertexToDrawVertexIDs(int id, qnvec::Vector<int>& result) const = 0;
    virtual void geomEdgeToDrawEdgeIDs(int id, qnvec::Vector<int>& result) const = 0;
    // Reports a changed part to the manager that owns the object.
    virtual void addChangedEntityToDEM(DESketchPart* part) const = 0;
    virtual bool allowsVertexXYSnapping() const = 0;

    int getObjectID() const { return getEntityId(); }
    bool isEditable() const { return editable_; }
    int getNumberOfDrawVertices() const { return static_cast<int>(drawVertices_.size()); }
    int getNumberOfDrawEdges() const { return static_cast<int>(drawEdges_.size()); }
    DEVertex& getDrawVertex(int index) { return drawVertices_[index]; }
    const DEVertex& getDrawVertex(int index) const { return drawVertices_[index]; }
    DEEdge& getDrawEdge(int index) { return *drawEdges_[index]; }
    const DEEdge& getDrawEdge(int index) const { return *drawEdges_[index]; }
    int getNumberOfParts() const { return getNumberOfDrawVertices() + getNumberOfDrawEdges(); }
    // Vertices first, then edges.
    const DESketchPart& getPart(int index) const;
    // The union of the vertex positions and the edges' stored boxes; the edge boxes are not
    // recomputed.
    void computeBoundingBox();

protected:
    void appendDrawVertex(DEVertex&& vertex);
    void appendDrawEdge(std::shared_ptr<DEEdge> edge);
    const std::shared_ptr<DEEdge>& getDrawEdgePtr(int index) const { return drawEdges_[index]; }

private:
    // The canvas sweep asks for the edge list's lines ahead of reading it.
    friend class DrawEditManagerImpl;

    void repointVertices();

    bool editable_;
    DEBoundingBox boundingBox_;
    qnvec::Vector<DEVertex> drawVertices_;
    qnvec::Vector<std::shared_ptr<DEEdge>> drawEdges_;
};
