// DEOperationCreateCGSymbol, the operation that places constraint and dimension symbols from
// picked vertices and edges, and the type rules that decide which picks form which symbol.
#pragma once

#include "deentity.h"
#include "deoperation.h"
#include "draweditmanager.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

// Mode 1. The picks are the selected vertex and edge parts in selection order. Creation kind 0
// waits until the picks fit the given DEConstraintType; kind 1 infers a dimension type from the
// picks and the pointer, kind 2 a constraint type from the picks. Once the picks are complete
// the manager builds a temporary symbol that follows the pointer; a click on empty space
// commits it (the manager's changes go to the advisor, then operationCompleted). Equal
// distances (410) and equal radii (417) are built in two halves. In kinds 1 and 2 parts of
// existing symbols can be dragged. A symbol id that the manager no longer knows (a record
// replaced its implementation) is forgotten. "Unknown cgId" comes from hovering, pressing,
// clicking and activating in kind 0 with a type outside the known ones, and from placing a
// temporary symbol of a kind that cannot be placed; the manager implementation's own failures
// pass through.
class TVDRAWEDIT_API DEOperationCreateCGSymbol : public DEOperation {
public:
    DEOperationCreateCGSymbol(DrawEditManager& manager, DESelectionState& selectionState,
                              const DEOperationInput& input);
    ~DEOperationCreateCGSymbol() override;

    // Unselects symbols and what may not be picked, then builds the symbol of the preselection;
    // in kind 0 a complete one-step symbol is committed at once (operationCompletedAtStart).
    void activate() override;
    // Deletes the temporary symbols.
    void deactivate() override;
    // True only for a pointer move that dragged a symbol part.
    bool handleEntityEvent(const DEEntityEvent& event) override;
    void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                   const qnvec::Vector<RDEntity>& parts, bool select) override;
    // Select all (2) and deselect all (3) after the temporary symbols are dropped; 6 asks the
    // client to delete the selected symbols (request kind 2); other actions are ignored.
    void runSketchAction(int action, int argument) override;
    // Kind 0: vertices and edges as the type allows ("Unknown cgId" for an unknown type); kinds 1
    // and 2: vertices, edges and, while no temporary symbol is shown, symbol parts. Never an
    // entity marked NotPickable.
    bool isHoverable(const DEEntity& entity) override;
    // Vertices and edges as isHoverable; other entities in kinds 1 and 2 by the selection filter.
    bool isSelectable(const DEEntity& entity) override;

    // Whether the picks are complete; in kinds 1 and 2 the inferred type replaces cgId.
    bool isSelectionComplete(const qnvec::DVec2& pointer);
    // The picks complete the first half of an equal distance (two picks) or radius (one).
    bool firstHalfComplete();
    // Kind 1 from V vertex and E edge picks and the pointer; may set cgId.
    bool inferDimension(int vertices, int edges, const qnvec::DVec2& pointer);
    // Kind 2 from V vertex and E edge picks; may set cgId.
    bool inferConstraint(int vertices, int edges);

    int getCgId() const { return cgId_; }
    int getTempSymbolId() const { return tempSymbolId_; }
    int getFirstHalfSymbolId() const { return firstHalfSymbolId_; }

private:
    using Pick = std::pair<RDEntity, DESelectionState::ClickData>;

    qnvec::Vector<Pick> picks() const;
    const DEEdge* edgeOf(const Pick& pick) const;
    qnvec::Vector<DrawEditManager::EntitySelection> collectPicks();
    void updateTempSymbol(const qnvec::DVec2& position, bool bothHalvesAtOnce);
    void placeSymbol(const qnvec::DVec2& position, int symbolId);
    void commitSymbol();
    void deleteTempSymbols();
    void forgetStaleSymbols();
    void click(const DEEntityEvent& event);
    void press(const DEEntityEvent& event);
    bool move(const DEEntityEvent& event);
    // A symbol part that exists and is draggable.
    bool isDraggableSymbolPart(const RDEntity& r) const;

    int cgId_;
    int createKind_;
    int tempSymbolId_ = -1;
    int dragStatus_ = 0;
    RDEntity pressedPart_{-1, -1, None};
    qnvec::DVec2 pressPosition_;
    int firstHalfSymbolId_ = -1;
    qnvec::DVec2 firstHalfPosition_;
    qnvec::Vector<DrawEditManager::EntitySelection> firstHalfPicks_;
};
