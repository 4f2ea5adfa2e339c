// FreeDrawEditFeature, the base of the free-drawing shapes, its curve-component base
// FreeDECurveComponent and the render object FreeDERenderObject that the shapes draw.
#pragma once

#include <cstdint>
#include <memory>

#include "derenderobject.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DEEntity;
class FreeDEEdge;
class FreeDrawEditFeature;
class FreeDrawEditManager;
class ISerialStream;
class ISerialBinaryByteStream;
class MoveState;
class OSerialStream;
class OSerialBinaryByteStream;

// A curve object of a free-drawing feature: DEVertex parts by value and FreeDEEdge parts,
// part ids being list indices. Move-only; a move re-points its vertices and edges at the new
// object. Changed parts are reported to the owning feature's manager. The id mappings do
// nothing. Index arguments are not range-checked.
class TVDRAWEDIT_API FreeDERenderObject : public DERenderObject {
public:
    FreeDERenderObject(FreeDrawEditFeature& owner, int objectId, bool editable);
    FreeDERenderObject(FreeDERenderObject&& other) noexcept;
    FreeDERenderObject(const FreeDERenderObject&) = delete;
    FreeDERenderObject& operator=(const FreeDERenderObject&) = delete;
    FreeDERenderObject& operator=(FreeDERenderObject&&) = delete;
    ~FreeDERenderObject() override;

    // Adjacency from the primary (non-auxiliary) edges only, start then end vertex; an end
    // without a vertex (-1) is skipped.
    void setupVtxToEdgAdj() override;
    void drawVertexIDToGeomVertices(int id, qnvec::Vector<int>& result) const override;
    void drawEdgeIDToGeomEdges(int id, qnvec::Vector<int>& result) const override;
    void geomVertexToDrawVertexIDs(int id, qnvec::Vector<int>& result) const override;
    void geomEdgeToDrawEdgeIDs(int id, qnvec::Vector<int>& result) const override;
    void addChangedEntityToDEM(DESketchPart* part) const override;
    bool allowsVertexXYSnapping() const override;

    FreeDrawEditFeature& getOwner() const { return *owner_; }
    int getPrimaryVertexCount() const { return primaryVertexCount_; }
    int getPrimaryEdgeCount() const { return primaryEdgeCount_; }

    // Appends a vertex at (0, 0), fixed exactly when not draggable.
    void createDrawVertex(int vertexId, bool auxiliary, bool draggable, bool pickable);
    // Appends a free edge without geometry, fixed exactly when not draggable.
    void createDrawEdge(int edgeId, bool auxiliary, bool draggable, bool pickable);
    void setVertexData(int vertexId, double x, double y);
    void setVertexData(int vertexId, const qnvec::DVec2& p);
    // The setters below give the edge its geometry and then recompute its box.
    void setDataForStraightEdge(int edgeId, int startVertex, int endVertex);
    void setDataForCircularEdge(int edgeId, int startVertex, int endVertex, const qnvec::DVec2& center,
                                double radius, bool counterClockwise);
    void setDataForSplineEdge(int edgeId, int startVertex, int endVertex, double startParam, double endParam,
                              int degree, const qnvec::Vector<double>& knots,
                              const qnvec::Vector<qnvec::DVec2>& controlPoints, const qnvec::Vector<double>& weights);
    // A rational Bezier segment of degree 2 or 3 over [0, 1]: degree + 1 control points and
    // weights on the clamped knots.
    void setDataForBezierEdge(int edgeId, int startVertex, int endVertex, int degree,
                              const qnvec::Vector<qnvec::DVec2>& controlPoints, const qnvec::Vector<double>& weights);
    void setEdgeStartEnd(int edgeId, int startVertex, int endVertex);
    void copyEdgeData(int edgeId, const FreeDEEdge& source);
    FreeDEEdge& getDrawEdge(int edgeId);
    const FreeDEEdge& getDrawEdge(int edgeId) const;

private:
    friend class FreeDrawEditFeature;

    void repointEdges();

    FreeDrawEditFeature* owner_;
    int primaryVertexCount_ = 0;
    int primaryEdgeCount_ = 0;
};

// A shape drawn without constraints: created by the manager from a type and an id, defined by
// a property block, drawn as render objects (an entry may be an empty placeholder), dragged,
// moved and reported back as a property block. Owns its render objects; move-only.
class TVDRAWEDIT_API FreeDrawEditFeature {
public:
    FreeDrawEditFeature(FreeDrawEditManager& manager, int featureId);
    // Takes over the other's objects one by one; the other keeps empty entries.
    FreeDrawEditFeature(FreeDrawEditFeature&& other) noexcept;
    // Copies the id and appends the other's objects; the manager stays.
    FreeDrawEditFeature& operator=(FreeDrawEditFeature&& other) noexcept;
    FreeDrawEditFeature(const FreeDrawEditFeature&) = delete;
    FreeDrawEditFeature& operator=(const FreeDrawEditFeature&) = delete;
    virtual ~FreeDrawEditFeature();

    // Writes exactly getPropertiesStreamSize bytes.
    virtual void getProperties(OSerialBinaryByteStream& os) = 0;
    virtual std::uint64_t getPropertiesStreamSize() const = 0;
    // Replaces every defining parameter; leaves the render objects alone. A short block fails
    // in the stream, a bad count with "Error_reading_file" (parameter "Count").
    virtual void setProperties(ISerialBinaryByteStream& is) = 0;
    virtual void setPropertiesPreTransformation() = 0;
    virtual void restorePropertiesPreTransformation() = 0;
    // Object ids beyond the list count as 0, a placeholder (objectIdAt).
    virtual void createObjects(const qnvec::Vector<int>& objectIds) = 0;
    virtual void updateObjects() = 0;
    // Recomputes the box of every present object.
    virtual void updateBoundingBox();
    virtual void updateFeatureProps() = 0;
    virtual void preDragEntity(const qnvec::DVec2& start);
    virtual void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position,
                            const qnvec::DVec2& start, bool firstModifier, bool secondModifier) = 0;
    virtual void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds,
                                   const qnvec::Vector<int>& vertexIds, MoveState& moveState) = 0;
    virtual void moveObject(int objectIndex, const qnvec::DVec2& offset) = 0;
    virtual bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) = 0;
    virtual int getFeatureId() const;
    // Entries, placeholders included.
    virtual int getNumObjects() const;
    // The entity ids of the present objects, in list order.
    virtual qnvec::Vector<int> getObjectIds();
    // The entry (null for a placeholder); an index outside the list throws
    // "Tavrel_assertion_failure".
    virtual FreeDERenderObject* getObjectByIndex(int index) const;
    virtual bool allowsVertexXYSnapping() const;

    FreeDrawEditManager& getDrawEditManager() const { return *manager_; }

    // The block that reports the feature: exactly getPropertiesStreamSize bytes as
    // getProperties writes them. A shape whose writing does not fill that size exactly throws
    // "Tavrel_assertion_failure".
    qnvec::Vector<unsigned char> writePropertyBlock();

protected:
    // Reads a count of elements of bytesPerElement bytes each through the checked-count
    // reader; a negative count or one that cannot fit in what remains throws
    // "Error_reading_file" (parameter "Count") before anything is sized.
    static int readCount(ISerialStream& is, std::uint64_t bytesPerElement);
    // A list of ints: its checked count, then the ints.
    static void readIntList(ISerialStream& is, qnvec::Vector<int>& list);
    static void writeIntList(OSerialStream& os, const qnvec::Vector<int>& list);
    // A list of points: its checked count, then x and y of each.
    static void readPointList(ISerialStream& is, qnvec::Vector<qnvec::DVec2>& points);
    static void writePointList(OSerialStream& os, const qnvec::Vector<qnvec::DVec2>& points);
    // ids[index], or 0 (a placeholder) beyond the list.
    static int objectIdAt(const qnvec::Vector<int>& ids, int index);
    // Both coordinates of the point, or of every point, are finite.
    static bool isFinite(const qnvec::DVec2& p);
    static bool allFinite(const qnvec::Vector<qnvec::DVec2>& points);
    // The move rule of a shape that moves whole once an edge or `count` of its vertices are
    // selected: until then the selected vertices are dragged one by one.
    void addWholeWhenComplete(const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                              std::size_t count, MoveState& moveState);

    // p and q meet within 1e-10 in x and in y, a tolerance relative to the larger side of the
    // box of the feature's one render object once that object exists and has a valid box.
    bool pointsCoincide(const qnvec::DVec2& p, const qnvec::DVec2& q) const;

    // The list of render objects; shapes fill and resize it.
    qnvec::Vector<std::unique_ptr<FreeDERenderObject>>& objectList() { return objects_; }
    const qnvec::Vector<std::unique_ptr<FreeDERenderObject>>& objectList() const { return objects_; }
    // Object 0, or null for a placeholder or before any object is made.
    FreeDERenderObject* drawnObject() const { return objects_.empty() ? nullptr : objects_[0].get(); }
    // Appends a new present object of this feature and returns it.
    FreeDERenderObject& appendObject(int objectId);
    // For a shape drawn as one object: the object under the first id, or null after making
    // the list one placeholder when that id is 0.
    FreeDERenderObject* appendSingleObject(const qnvec::Vector<int>& objectIds);

private:
    void adoptObjects(FreeDrawEditFeature& from, bool append);

    FreeDrawEditManager* manager_;
    int featureId_;
    qnvec::Vector<std::unique_ptr<FreeDERenderObject>> objects_;
};

// A shape that can be a piece of a composite curve; its primary vertices run along the curve.
class TVDRAWEDIT_API FreeDECurveComponent : public FreeDrawEditFeature {
public:
    using FreeDrawEditFeature::FreeDrawEditFeature;
    FreeDECurveComponent(FreeDECurveComponent&& other) noexcept = default;
    FreeDECurveComponent& operator=(FreeDECurveComponent&& other) noexcept = default;

    virtual const DEVertex* getStartVertex() const = 0;
    virtual const DEVertex* getEndVertex() const = 0;
    virtual qnvec::DVec2 getOrigStartVertexCoord() const = 0;
    virtual qnvec::DVec2 getOrigEndVertexCoord() const = 0;
    virtual bool isCircularArc() const { return false; }

    // The last point meets the first (pointsCoincide); false for an empty list.
    bool endPointsCoincide(const qnvec::Vector<qnvec::DVec2>& points) const;
};
