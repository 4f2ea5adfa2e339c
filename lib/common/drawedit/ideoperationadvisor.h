// IDEOperationAdvisor, the display client as the operations see it, and the request records
// that the operations hand to it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "draweditmanagerupdatedata.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DrawEditManager;
class SnapManager;

// A request to the client: an int kind, then fields that depend on the kind. A request lives
// only during the handleRequest call that receives it.
struct TVDRAWEDIT_API DEAdvisorRequest {
    int kind = 0;
};

// Kinds 0 (double click) and 1 (right click): the entity under the pointer (-1, -1, false
// for none).
struct TVDRAWEDIT_API DEAdvisorEntityRequest : DEAdvisorRequest {
    int objectId = -1;
    int partId = -1;
    bool isSymbol = false;
};

// Kinds 2 (the selection is handed over or deleted) and 4 (sketch action 7): the selected
// parts per object; kind 2 also names the features and indices of the selected symbols.
struct TVDRAWEDIT_API DEAdvisorSelectionRequest : DEAdvisorRequest {
    std::map<int, qnvec::Vector<int>> edgeIdsByObject;
    std::map<int, qnvec::Vector<int>> vertexIdsByObject;
    std::set<std::pair<int, int>> symbolFeatures;
};

// Kind 3: a fillet drag was released over these corners with this radius.
struct TVDRAWEDIT_API DEAdvisorFilletRequest : DEAdvisorRequest {
    std::map<int, qnvec::Vector<int>> vertexIdsByObject;
    double radius = 0;
};

// Implemented by the display client; the operations keep a plain pointer, and the client keeps
// the advisor alive while an operation exists. The slot order is fixed; the reserved slots are
// never called. Calls come synchronously; whatever the advisor throws reaches the caller of the
// facade.
class TVDRAWEDIT_API IDEOperationAdvisor {
public:
    IDEOperationAdvisor() = default;
    IDEOperationAdvisor(const IDEOperationAdvisor&) = default;
    IDEOperationAdvisor& operator=(const IDEOperationAdvisor&) = default;
    virtual ~IDEOperationAdvisor();

    // A mask of DEEntityType bits; an entity of type None passes every mask.
    virtual int getSelectableEntityTypes() = 0;
    virtual void reserved2() = 0;
    virtual void requestRedraw(bool geometryChanged) = 0;
    // 2: nothing can be dragged; 10: a single part can be dragged; 6: the selection can move.
    virtual void setCursor(int cursor) = 0;
    virtual void operationCompleted() = 0;
    virtual void operationCompletedAtStart() = 0;
    virtual void reserved7() = 0;
    // The record of a finished edit, for the model.
    virtual void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData> changes) = 0;
    virtual void handleRequest(const DEAdvisorRequest& request) = 0;
    virtual void selectionChanged(const DrawEditManager& manager) = 0;
    virtual void setMouseCapture(bool capture) = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void setSnappingActive(bool active) = 0;
    // Must stay valid as long as the operation runs.
    virtual SnapManager& getSnapManager() = 0;
    // The client may change position in place.
    virtual void snapPosition(qnvec::DVec2& position, bool allowSnapping, bool continuing) = 0;
    virtual void snappingFinished() = 0;
    virtual void reserved18() = 0;
    // One entry per corner in each list.
    virtual void setFilletPreview(const qnvec::Vector<qnvec::DVec2>& centres, const qnvec::Vector<double>& radii,
                                  const qnvec::Vector<qnvec::DVec2>& firstTangentPoints,
                                  const qnvec::Vector<qnvec::DVec2>& secondTangentPoints) = 0;
};
