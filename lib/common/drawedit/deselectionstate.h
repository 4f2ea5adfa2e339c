// DESelectionState, the hovered and selected entities of one sketch manager and the exchange of
// selection differences with the model side (the server).
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "deentity.h"
#include "draweditmanagerupdatedata.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DrawEditManager;

// Local selection changes are recorded while recording is on, turned into numbered difference
// records (getSelectionDiffData) and kept until the server acknowledges them; the server's
// differences are applied without being recorded. The marks live on the entities: the manager's
// markEntity sets them and calls updateSelected, and this class marks through the manager.
class TVDRAWEDIT_API DESelectionState {
public:
    // Where an entity was clicked when it was selected.
    struct ClickData {
        qnvec::DVec2 coord;
        // coord holds a real click position.
        bool valid = false;
    };
    using SelectedList = std::list<std::pair<RDEntity, ClickData>>;
    using HoveredSet = std::unordered_set<RDEntity, RDEntityHash>;
    using DiffQueue = std::deque<std::shared_ptr<SelectionDEMUpdateData>>;

    DESelectionState();
    DESelectionState(const DESelectionState&) = delete;
    DESelectionState& operator=(const DESelectionState&) = delete;
    ~DESelectionState();

    // Records that e's selection mark was set or cleared. Selecting a selected entity moves it
    // to the end and refreshes its click data without recording a change.
    void updateSelected(const RDEntity& e, bool selected, bool clickValid, const qnvec::DVec2& clickPos);
    void addHovered(const RDEntity& e) { hovered_.insert(e); }
    void removeHovered(const RDEntity& e) { hovered_.erase(e); }

    // Turns the recorded changes of vertex and edge parts into differences of this revision
    // (only the newest change of an entity counts; one difference per run of the same object
    // and part kind, ids newest first), drops the other changes, and returns the range of the
    // differences appended by this call.
    std::pair<DiffQueue::const_iterator, DiffQueue::const_iterator> getSelectionDiffData(int revision);
    // A newer revision undoes the unacknowledged differences and applies d; an older one is
    // ignored; the same revision acknowledges (sequence not above the last) or applies a change
    // made elsewhere. The latter with local changes not yet turned into differences throws
    // "Tavrel_assertion_failure" before anything changes.
    void applyDiffFromServer(const SelectionDEMUpdateData& d, DrawEditManager& manager);
    // Undoes every unacknowledged local change, newest first, and restarts the sequence at 0.
    void revertToServerState(DrawEditManager& manager);
    // Clears every selection and hover mark without notification and without recording, and
    // forgets all changes and differences.
    void clearFromServer(DrawEditManager& manager);
    // Clears e's selection and hover marks without notification and without recording.
    void clearFromServer(const RDEntity& e, DrawEditManager& manager);

    // The click position when valid; otherwise a vertex's coordinate, an edge's point at the
    // middle parameter, or (0, 0).
    static qnvec::DVec2 getClickCoord(const ClickData& click, const RDEntity& e, const DrawEditManager& manager);

    const HoveredSet& getHovered() const { return hovered_; }
    // Oldest first.
    const SelectedList& getSelected() const { return selected_; }
    bool isSelected(const RDEntity& e) const { return selectedIndex_.count(e) != 0; }
    int getLastSequence() const { return lastSequence_; }
    std::size_t getNumPendingChanges() const { return pendingChanges_.size(); }
    const DiffQueue& getPendingDiffs() const { return pendingDiffs_; }

private:
    struct Change {
        RDEntity entity;
        bool selected;
    };

    HoveredSet hovered_;
    SelectedList selected_;
    std::unordered_map<RDEntity, SelectedList::iterator, RDEntityHash> selectedIndex_;
    int lastSequence_ = 0;
    qnvec::Vector<Change> pendingChanges_;
    bool recording_ = true;
    DiffQueue pendingDiffs_;
    // Per pending difference the part ids whose batch changed them an even number of times;
    // reverting leaves them alone.
    std::unordered_map<const SelectionDEMUpdateData*, std::set<int>> unchangedIds_;
};
