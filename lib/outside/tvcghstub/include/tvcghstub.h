// The constraint-geometry stand-in: its change record CGDEMUpdateData, its manager
// implementation and the entry points that the sketch manager and the tests call by name.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "desymboldata.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "freedraweditmanager.h"

// The library is opened by name; its entry points and classes are visible to the loader.
#define TVCGHSTUB_API __attribute__((visibility("default")))

namespace tvcghstub {

// Class identifier "CGDEMUpdateData", data type CGData: after the common part the visible-object
// and generic-feature maps in FreeDEMUpdateData's form, the list of constraint types, then the
// symbols: their count and per symbol its feature id and index, its selections (count, then
// kind, object id, part id and coordinate each) and the symbol in its shared-pointer record
// form, whose entity id is the symbol id. A full update. Counts are checked before anything is
// sized ("Invalid_draw_edit_data", "Count"); a selection kind other than -1, 0 and 1, an empty
// symbol and a negative or repeated symbol id fail with "Invalid_draw_edit_data" as well.
class TVCGHSTUB_API CGDEMUpdateData : public qnutil::DrawEditManagerUpdateData {
public:
    struct Symbol {
        int featureId = -1;
        int index = -1;
        qnvec::Vector<DrawEditManager::EntitySelection> selections;
        std::shared_ptr<DESymbolData> symbol;
    };

    explicit CGDEMUpdateData(int revision);
    ~CGDEMUpdateData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override;
    // True unless the record was made by getChanges (true) of the implementation; the flag is
    // not part of the stream, so a record read back is a full update.
    bool fullUpdate() const override;
    // next when it is a constraint-geometry record or a full update, else null.
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>& next) const override;
    int getNumConstraintsToCreate() const override;
    // An index outside the list throws "Tavrel_assertion_failure".
    int getConstraintType(int index) const override;

    FreeDEMUpdateData::VisibleObjectMap visibleObjectIds;
    FreeDEMUpdateData::GenericFeatureMap genericFeatures;
    qnvec::Vector<int> constraintTypes;
    qnvec::Vector<Symbol> symbols;
    bool full = true;

private:
    static void readSymbols(ISerialStream& is, qnvec::Vector<Symbol>& out);
};

// A free-drawing manager that takes constraint-geometry records only (and supports
// constraints): it applies a record as the free-drawing record of generic features with the
// same revision, so that the sketch shows fixed objects, and holds copies of the record's
// symbols. After a record, and on the first symbol query after the screen map changed, it lays
// out every symbol that has parts and bounds it when a screen map is set; the shape symbols
// (types 12 to 15) are held without parts.
class TVCGHSTUB_API CGDrawEditManager : public FreeDrawEditManager {
public:
    using FreeDrawEditManager::FreeDrawEditManager;

    bool isCompatible(const qnutil::DrawEditManagerUpdateData& data) const override;
    // A kind-0 record of another class throws "Tavrel_assertion_failure". A record that fails
    // leaves objects and symbols as they were. A record that is not a full update adds or
    // replaces its symbols (as model symbols) and leaves everything else. Applied symbols count
    // as unmodified.
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override;
    // true: a record that is not a full update of the committed temporary symbols (NotPickable
    // cleared) and the symbols modified since the last record (whose modified flag it clears),
    // or null when there are none; false: null.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getChanges(bool full) override;
    // A temporary symbol of the type over the picks, measured from the picked geometry, marked
    // NotPickable and NotDraggable and laid out, under a fresh id; -1 for a type it does not
    // build and for picks it cannot build from. Built: 400 position, 401 to 403 distances (free,
    // along x, along y), 405 angle (two straight edges, or a vertex between two), 407 coincident,
    // 408 perpendicular, 409 tangent, 410 equal distance (four picks), 414 total edge length,
    // 415 concentric, 416 parallel, 417 equal radius (two arcs) and 418 radius.
    int createTempSymbol(DEConstraintType type,
                         const qnvec::Vector<DrawEditManager::EntitySelection>& selections) override;
    // Any id but a temporary symbol's throws "Internal_geometry_error".
    void deleteTempSymbol(int symbolId) override;
    // The part index is the kind's mode; a simple constraint takes the pointer as its place.
    // Then the symbol is laid out again. An unknown id throws "Internal_geometry_error".
    void computeSymbolProperties(int symbolId, int partId, double x, double y) override;
    // A vertex's edges, by its object's adjacency; none for anything else.
    void findAdjacentEdges(const DrawEditManager::EntitySelection& selection,
                           qnvec::Vector<DrawEditManager::EntitySelection>& out) const override;
    // An edge's start and end vertex; kind -1 where there is none.
    void findAdjacentVertices(const DrawEditManager::EntitySelection& selection, DrawEditManager::EntitySelection& first,
                              DrawEditManager::EntitySelection& second) const override;
    bool supportsConstraints() const override { return true; }
    // Ascending.
    const std::set<int>& getSymbolIds() const override;
    // An unknown id throws "Internal_geometry_error".
    DESymbolData& getSymbolDataFromId(int symbolId) override;
    std::set<int> getSymbolIdsForFeature(int featureId) const override;
    // (-1, -1) for a temporary symbol; an unknown id throws "Internal_geometry_error".
    std::pair<int, int> getFeatureForSymbolId(int symbolId) const override;
    // As the record gave them, kind -1 entries kept; none for an unknown id.
    void getSymbolSelections(int symbolId, qnvec::Vector<DrawEditManager::EntitySelection>& out) const override;

private:
    using SymbolTable = std::map<int, CGDEMUpdateData::Symbol>;
    // Lays the symbols out when a record brought them or the screen map changed since.
    void refreshLayout(bool force) const;
    void layOut(DESymbolData& symbol) const;
    // The point of a pick: a vertex's coordinate, an edge's middle; false when it does not resolve.
    bool pickPoint(const DrawEditManager::EntitySelection& pick, qnvec::DVec2& point) const;
    void applySymbols(const CGDEMUpdateData& d);
    const CGDEMUpdateData::Symbol& entryOf(int symbolId) const;

    SymbolTable symbols_;
    std::set<int> symbolIds_;
    std::set<int> tempIds_;
    mutable const PlaneScreenMap* laidOutWith_ = nullptr;
};

}  // namespace tvcghstub

extern "C" {
// Registers and keeps both factories; counts its calls.
TVCGHSTUB_API void initLibrary();
// Test hooks: the number of initLibrary calls, and releasing both factories.
TVCGHSTUB_API int tvcghstubInitCalls();
TVCGHSTUB_API void tvcghstubReleaseFactories();
}
