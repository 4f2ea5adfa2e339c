// DESelectionState: local selection records and the exchange of differences with the server.
#include "deselectionstate.h"

#include <algorithm>
#include <set>

#include "deedge.h"
#include "derenderobject.h"
#include "draweditmanager.h"
#include "exception.h"

// Tracks which entities are hovered and selected and keeps local selection changes in step with
// the server. A change passes through two stages: updateSelected records it, then
// getSelectionDiffData turns the batch into numbered differences that wait in a queue.
// applyDiffFromServer drops them when acknowledged, or has them undone when a newer revision
// arrives. Marks are set through the manager, which calls back into updateSelected, so recording_
// is switched off whenever the marking comes from the server or from an undo.
DESelectionState::DESelectionState() : hovered_(8), selectedIndex_(8) {
    hovered_.max_load_factor(1.0f);
    selectedIndex_.max_load_factor(1.0f);
}

DESelectionState::~DESelectionState() = default;

void DESelectionState::updateSelected(const RDEntity& e, bool selected, bool clickValid,
                                      const qnvec::DVec2& clickPos) {
    bool removed = false;
    // The list gives the order and the index gives fast access; list iterators stay valid when
    // other elements go, so the index can store them. Both must change together.
    if (auto it = selectedIndex_.find(e); it != selectedIndex_.end()) {
        selected_.erase(it->second);
        selectedIndex_.erase(it);
        removed = true;
    }
    bool inserted = false;
    if (selected) {
        selected_.push_back({e, ClickData{clickPos, clickValid}});
        selectedIndex_[e] = std::prev(selected_.end());
        inserted = true;
    }
    // Recorded only if membership really changed: reselecting (removed and inserted) and
    // deselecting something unselected (neither) are skipped. Recorded changes of one entity thus
    // alternate, which the even and odd counting in getSelectionDiffData relies on.
    if (removed != inserted && recording_) pendingChanges_.push_back({e, selected});
}

std::pair<DESelectionState::DiffQueue::const_iterator, DESelectionState::DiffQueue::const_iterator>
DESelectionState::getSelectionDiffData(int revision) {
    const std::size_t first = pendingDiffs_.size();
    // Changes per entity in this batch: an even count leaves the entity as it was before.
    std::unordered_map<RDEntity, int, RDEntityHash> counts(pendingChanges_.size());
    for (const Change& c : pendingChanges_) ++counts[c.entity];
    std::unordered_set<RDEntity, RDEntityHash> seen(pendingChanges_.size());
    SelectionDEMUpdateData* current = nullptr;
    // Walking backwards makes the first change met for an entity its newest. Recording edges 3 and
    // 4, then vertex 2, all of object 1, gives first a difference with vertex 2, then one with
    // edges 4, 3.
    for (auto it = pendingChanges_.rbegin(); it != pendingChanges_.rend(); ++it) {
        const RDEntity& e = it->entity;
        if (e.type != VertexPart && e.type != EdgePart) continue;
        if (!seen.insert(e).second) continue;
        const int kind = e.type == VertexPart ? 0 : 1;
        if (current == nullptr || current->partKind != kind || current->objectId != e.objectId) {
            auto diff = std::make_shared<SelectionDEMUpdateData>(revision);
            diff->sequence = ++lastSequence_;
            diff->objectId = e.objectId;
            diff->partKind = kind;
            diff->marking = Selected;
            pendingDiffs_.push_back(diff);
            // The raw pointer stays good while the queue grows, as the record is owned by the
            // shared pointer.
            current = diff.get();
        }
        (it->selected ? current->markedPartIds : current->unmarkedPartIds).push_back(e.partId);
        // Edge 5 selected and then deselected has count 2: it is still sent, as unmarked, but is
        // noted here so that a revert does not select it.
        if (counts[e] % 2 == 0) unchangedIds_[current].insert(e.partId);
    }
    pendingChanges_.clear();
    // The iterators are taken after all appending, because push_back invalidates deque iterators.
    // They hold only until the queue changes again.
    return {pendingDiffs_.cbegin() + static_cast<std::ptrdiff_t>(first), pendingDiffs_.cend()};
}

void DESelectionState::applyDiffFromServer(const SelectionDEMUpdateData& d, DrawEditManager& manager) {
    if (d.getRevision() > manager.getRevision()) {
        // Local differences build on the old revision, so they are undone before d is applied.
        // Reverting turns recording back on and sets the sequence to 0, hence the assignments
        // after it.
        revertToServerState(manager);
        recording_ = false;
        manager.doApplySelectionDiff(d);
        recording_ = true;
        manager.setRevision(d.getRevision());
        lastSequence_ = d.sequence;
        return;
    }
    if (d.getRevision() < manager.getRevision()) return;
    if (d.sequence <= lastSequence_) {
        // An acknowledgement covers everything up to its sequence: with 4, 5 and 6 waiting, 5
        // leaves only 6. The notes are keyed by the record's address, so they are erased before
        // the record can be freed.
        while (!pendingDiffs_.empty() && pendingDiffs_.front()->sequence <= d.sequence) {
            unchangedIds_.erase(pendingDiffs_.front().get());
            pendingDiffs_.pop_front();
        }
        return;
    }
    if (!pendingChanges_.empty())
        QN_THROW("Tavrel_assertion_failure", "Sequence", d.sequence,
                 "a selection difference from the server meets unsent local changes");
    recording_ = false;
    manager.doApplySelectionDiff(d);
    recording_ = true;
    lastSequence_ = d.sequence;
}

void DESelectionState::revertToServerState(DrawEditManager& manager) {
    recording_ = false;
    // Changes not yet sent become differences first, so the loop below undoes them the same way as
    // the sent ones. The returned range is not needed.
    if (!pendingChanges_.empty()) getSelectionDiffData(manager.getRevision());
    while (!pendingDiffs_.empty()) {
        // Keep the record alive while it is undone: undoing may not touch the queue, but the
        // record must outlive the call either way.
        std::shared_ptr<SelectionDEMUpdateData> last = pendingDiffs_.back();
        auto unchanged = unchangedIds_.find(last.get());
        if (unchanged == unchangedIds_.end()) {
            manager.undoSelectionDiff(*last);
        } else {
            // Ids that the batch selected and deselected again (or the reverse) were as they are
            // now before it: undoing them would invert them.
            SelectionDEMUpdateData net = *last;
            auto drop = [&](qnvec::Vector<int>& ids) {
                ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return unchanged->second.count(id); }),
                          ids.end());
            };
            drop(net.markedPartIds);
            drop(net.unmarkedPartIds);
            manager.undoSelectionDiff(net);
            unchangedIds_.erase(unchanged);
        }
        pendingDiffs_.pop_back();
    }
    lastSequence_ = 0;
    recording_ = true;
}

void DESelectionState::clearFromServer(DrawEditManager& manager) {
    recording_ = false;
    while (!selected_.empty()) {
        // Copied, not referenced: clearing the mark makes updateSelected erase this list element.
        // That removal is also what ends the loop.
        const RDEntity e = selected_.front().first;
        manager.markEntity(e, Selected, false, false, qnvec::DVec2(), false, true);
    }
    while (!hovered_.empty()) {
        const RDEntity e = *hovered_.begin();
        manager.markEntity(e, Hovered, false, false, qnvec::DVec2(), false, true);
    }
    lastSequence_ = 0;
    pendingChanges_.clear();
    pendingDiffs_.clear();
    unchangedIds_.clear();
    recording_ = true;
}

void DESelectionState::clearFromServer(const RDEntity& e, DrawEditManager& manager) {
    // Unlike the full clearing, this keeps the recorded changes, the waiting differences and the
    // sequence.
    recording_ = false;
    manager.markEntity(e, Selected, false, false);
    manager.markEntity(e, Hovered, false, false);
    recording_ = true;
}

qnvec::DVec2 DESelectionState::getClickCoord(const ClickData& click, const RDEntity& e,
                                             const DrawEditManager& manager) {
    if (click.valid) return click.coord;
    const DEEntity* entity = manager.getEntity(e);
    if (entity == nullptr) return {};
    // The casts rely on e.type matching the class of the entity found under e.
    if (e.type == VertexPart) return static_cast<const DEVertex*>(entity)->getCoord();
    if (e.type == EdgePart) {
        qnvec::DVec2 position, direction;
        static_cast<const DEEdge*>(entity)->evalPosDir(0.5, position, direction);
        return position;
    }
    return {};
}
