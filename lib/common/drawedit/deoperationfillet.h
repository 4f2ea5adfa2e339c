// DEOperationFillet, the operation that rounds sketch corners by dragging one of them.
#pragma once

#include <unordered_map>
#include <utility>

#include "deentity.h"
#include "deoperation.h"
#include "draweditmanager.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DEEdge;
class DEVertex;

// Mode 3. A press on a corner vertex (a vertex of exactly two edges) and a drag set the fillet
// radius from the pointer's foot on the corner's bisector; every move solves the tangent points
// of the pressed corner and of every selected corner, limits the radius to the smallest that
// worked at every corner and hands the preview to the advisor; the release sends a fillet
// request (kind 3) and sets the sketch status to 0. Drags need sketch status 1; status 2 asks
// the client with a request of kind 5. The sketch itself is never changed. Corners are kept by
// their ids and looked up again in every computation: one that no longer exists or no longer
// has two edges is left out. The solver's "No_tangent_found" and the iteration's
// "Internal_error_geometry_decomposition" pass out of handleEntityEvent with the drag still in
// progress and the client's last preview standing.
class TVDRAWEDIT_API DEOperationFillet : public DEOperation {
public:
    DEOperationFillet(DrawEditManager& manager, DESelectionState& selectionState, const DEOperationInput& input);
    ~DEOperationFillet() override;

    // Unselects the selected entities that this operation may not select, then tells the
    // advisor (selectionChanged, setCursor 2).
    void activate() override;
    void deactivate() override;
    // True for a pointer move that produced a preview (or found no corners).
    bool handleEntityEvent(const DEEntityEvent& event) override;
    void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                   const qnvec::Vector<RDEntity>& parts, bool select) override;
    // Select all (2) and deselect all (3); other actions are ignored.
    void runSketchAction(int action, int argument) override;
    bool isHoverable(const DEEntity& entity) override;
    bool isSelectable(const DEEntity& entity) override;

private:
    struct FilletCorner {
        DrawEditManager::EntitySelection vertex;
        DrawEditManager::EntitySelection firstEdge;
        DrawEditManager::EntitySelection secondEdge;
        // +1 when the edge starts at the vertex, else -1.
        int firstOrientation = 1;
        int secondOrientation = 1;
    };
    // A corner looked up in the current sketch.
    struct ResolvedCorner {
        const DEVertex* vertex = nullptr;
        const DEEdge* first = nullptr;
        const DEEdge* second = nullptr;
        // Unit directions away from the corner along each edge.
        qnvec::DVec2 firstDirection;
        qnvec::DVec2 secondDirection;
    };

    // 2 when rd is an existing vertex of two edges and every selected entry still exists.
    int canStartFillet(const RDEntity& rd) const;
    void collectCorners();
    void addCorner(const DrawEditManager::EntitySelection& vertex);
    // Refreshes the corner's edges and orientations from its vertex; false when the vertex or
    // one of its two edges no longer exists.
    bool resolve(FilletCorner& corner, ResolvedCorner& out) const;
    // The distance from p's foot on the bisector of the vertex's corner to the tangent line of
    // one of its edges (the straight one where there is one); NaN when it cannot be resolved.
    double radiusFromPosition(const RDEntity& vertex, const qnvec::DVec2& p);
    void computeFillets(double radius);
    // One drag step: radius from the pointer, limitation, preview. False when the radius is
    // not finite.
    bool previewStep(const qnvec::DVec2& pointer);
    void buildPreview();
    void onReleased();
    void updateCursor();

    int status_ = 0;
    RDEntity pressedVertex_;
    qnvec::DVec2 pressPosition_;
    double radius_ = 0.0;
    std::unordered_map<RDEntity, double, RDEntityHash> vertexRadius_;
    std::unordered_map<RDEntity, std::pair<double, double>, RDEntityHash> edgeInterval_;
    qnvec::Vector<double> cornerRadius_;
    qnvec::Vector<double> firstParam_;
    qnvec::Vector<double> secondParam_;
    qnvec::Vector<FilletCorner> corners_;
    qnvec::Vector<qnvec::DVec2> centres_;
    qnvec::Vector<double> radii_;
    qnvec::Vector<qnvec::DVec2> firstTangentPoints_;
    qnvec::Vector<qnvec::DVec2> secondTangentPoints_;
    // The corners as the last fillet computation found them (vertex null: left out).
    qnvec::Vector<ResolvedCorner> resolved_;
};
