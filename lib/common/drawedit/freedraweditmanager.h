// FreeDrawEditManager, the implementation for sketches drawn without constraints, its feature
// types, and the move state that its features fill.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "draweditmanagerimpl.h"
#include "freedraweditfeature.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DESketchPart;
class DrawEditManager;
class ISerialBinaryByteStream;

// The first int of a feature's byte block. 1 has no class; FreeDEGeneral has no value (it is
// made from generic representations only).
enum FreeDrawEditFeatureType : int {
    Rectangle = 0,
    Square = 2,
    Circle = 3,
    Polygon = 4,
    CircularArc = 5,
    Point = 6,
    BezierCurve = 7,
    Ellipse = 8,
    LineSegment = 9,
    InterpolationCurve = 10,
    CompositeCurve = 11
};

// The entries of a running move, per feature (ordered by address).
class TVDRAWEDIT_API MoveState {
public:
    struct Entry {
        // Object indices of the feature to translate whole.
        qnvec::Vector<int> objectIndices;
        // Ids of the vertices of object 0 to drag one by one.
        std::set<int> vertexIds;
        // The positions of those vertices when the move started, by ascending id.
        qnvec::Vector<qnvec::DVec2> startPositions;
    };

    // The feature's entry, inserted empty when missing.
    Entry& getEntry(FreeDrawEditFeature* feature) { return entries_[feature]; }
    const std::map<FreeDrawEditFeature*, Entry>& getEntries() const { return entries_; }
    std::map<FreeDrawEditFeature*, Entry>& getEntries() { return entries_; }
    void clear() { entries_.clear(); }

private:
    std::map<FreeDrawEditFeature*, Entry> entries_;
};

// The free-drawing implementation; it starts empty, without features or objects. Object ids
// are positive and odd; the object table maps each to its feature and the object's index
// there. Applying a record builds the new features aside and swaps them in only when all are
// built: a failure leaves features, table and revision as they were. Applying a record ends a
// running drag or move. The drag and move arguments are checked against the table and the
// objects' part lists ("Tavrel_assertion_failure") before any state changes.
class TVDRAWEDIT_API FreeDrawEditManager : public DrawEditManagerImpl {
public:
    explicit FreeDrawEditManager(DrawEditManager& manager);
    ~FreeDrawEditManager() override;

    // True for every record kind except 0.
    bool isCompatible(const qnutil::DrawEditManagerUpdateData& data) const override;
    // Rebuilds every feature from a FreeDEMUpdateData (any other class throws
    // "Tavrel_assertion_failure", as does a negative revision) unless the facade's revision is
    // not below the record's; then sets the facade's revision and fires one allEntitiesChanged.
    // A byte block of an unknown type throws "Unknown FreeDrawEditFeatureType"; an object id
    // that is not positive and odd (or is 2^31 - 1) throws "Tavrel_assertion_failure".
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override;
    // Empty for false; for true a FreeDEMUpdateData of the facade's revision holding the
    // property block of the dragged feature, or of every moved feature, without a type in front.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getChanges(bool full) override;
    void getFeatureIds(qnvec::Vector<int>& out) const override;
    bool featureExists(int featureId) const override;
    // Leaves out unchanged for an unknown feature.
    void getFeatureObjectIds(int featureId, qnvec::Vector<int>& out) const override;
    // A negative id throws "Tavrel_assertion_failure".
    bool objectExists(int objectId) const override;
    // An id without an object throws "Tavrel_assertion_failure".
    FreeDERenderObject& getObject(int objectId) override;
    const FreeDERenderObject& getObject(int objectId) const override;
    int getObjectIdVecSize() const override;
    void advanceToExistingObject(int& objectId) const override;
    bool supportsConstraints() const override { return false; }
    const std::set<int>& getSymbolIds() const override;
    // The symbol operations throw "Internal_geometry_error": free drawing has no symbols.
    DESymbolData& getSymbolDataFromId(int symbolId) override;
    std::set<int> getSymbolIdsForFeature(int featureId) const override;
    std::pair<int, int> getFeatureForSymbolId(int symbolId) const override;
    void dragDrawVertexStart(int objectId, int vertexId) override;
    void dragDrawEdgeStart(int objectId, int edgeId, const qnvec::DVec2& start) override;
    bool dragModify(int modifiers) override;
    void drag(const qnvec::DVec2& position) override;
    void dragFinish() override;
    bool isMovable(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities) const override;
    // Throws "Tavrel_assertion_failure" unless idle.
    void moveStart(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities, int objectId, int startKind,
                   int partId, const qnvec::DVec2& start) override;
    void move(const qnvec::DVec2& position) override;
    // Throws "Tavrel_assertion_failure" when idle.
    void moveFinish() override;
    bool allowSnapping() const override;
    int createTempSymbol(DEConstraintType type,
                         const qnvec::Vector<DrawEditManager::EntitySelection>& selections) override;
    void deleteTempSymbol(int symbolId) override;
    void computeSymbolProperties(int symbolId, int partId, double x, double y) override;
    void getSymbolSelections(int symbolId, qnvec::Vector<DrawEditManager::EntitySelection>& out) const override;
    void findAdjacentEdges(const DrawEditManager::EntitySelection& selection,
                           qnvec::Vector<DrawEditManager::EntitySelection>& out) const override;
    void findAdjacentVertices(const DrawEditManager::EntitySelection& selection,
                              DrawEditManager::EntitySelection& first,
                              DrawEditManager::EntitySelection& second) const override;
    // The vertex's coordinate and, per adjacent edge that starts or ends at it, the direction
    // continuing that edge beyond the vertex (source 6).
    void setPreviousVertex(const DEVertex& vertex, qnvec::DVec2& position,
                           qnvec::Vector<DirectionData>& directions) const override;

    DrawEditManager& getManager() const { return manager_; }
    int getInteractionState() const { return interactionState_; }

private:
    using FeatureMap = std::map<int, std::unique_ptr<FreeDrawEditFeature>>;
    // An object id, its feature and its index among the feature's objects.
    struct TableEntry {
        int id;
        FreeDrawEditFeature* feature;
        int index;
        // The feature's object at index, owned by the feature.
        FreeDERenderObject* object;
    };
    // Sorted by id, each id once.
    using ObjectTable = qnvec::Vector<TableEntry>;

    // A new feature of the type. Every shape type has its case here; any other type throws
    // "Unknown FreeDrawEditFeatureType".
    std::unique_ptr<FreeDrawEditFeature> createInstance(int featureId, FreeDrawEditFeatureType type);
    // The table of the features' present objects; an id that is not positive and odd throws.
    static ObjectTable buildObjectTable(const FeatureMap& features, int& numObjects);
    // Hands the table's objects to the base, which counts and sweeps them.
    void listExistingObjects();
    void createObjectIdToFeatAndIndex();
    // On the feature stored under featureId: setProperties, createObjects, updateObjects,
    // updateBoundingBox.
    static void addFreeDrawEditFeature(FreeDrawEditFeature& feature, const qnvec::Vector<int>& objectIds,
                                       ISerialBinaryByteStream& is);
    std::unique_ptr<FreeDrawEditFeature> addFreeDrawEditGenericFeature(
        int featureId, const qnvec::Vector<int>& objectIds,
        const qnvec::Vector<qnutil::FreeDrawEditGenericRep>& representations);
    // The position of the first entry whose id is not below id. Walks in id order (the
    // existing-object iteration) find it next to the previous answer without a search.
    std::size_t lowerBound(int id) const;
    // The table entry of an existing object; throws "Tavrel_assertion_failure" otherwise.
    const TableEntry& entryOf(int objectId) const;
    void dragStartOn(int objectId, DESketchPart& part, const qnvec::DVec2& start);
    void dragUpdate();
    // Fills the move state of the entries and the start positions of the moved vertices.
    void beginMove(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities);
    void moveUpdate();
    void endInteraction();

    DrawEditManager& manager_;
    FeatureMap features_;
    ObjectTable objectIdToFeatAndIndex_;
    mutable std::size_t tableHint_ = 0;
    int interactionState_ = 0;
    qnvec::DVec2 dragStart_;
    qnvec::DVec2 dragPosition_;
    int dragModifiers_ = 0;
    FreeDrawEditFeature* dragFeature_ = nullptr;
    FreeDERenderObject* dragObject_ = nullptr;
    DESketchPart* dragPart_ = nullptr;
    MoveState moveState_;
    std::set<FreeDrawEditFeature*> movedFeatures_;
    qnvec::Vector<FreeDERenderObject*> movedObjects_;
};
