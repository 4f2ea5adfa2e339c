// The client-side sketch state and its process-wide revision counter.
#include "draweditmanagerstate.h"

#include "exception.h"

// Hands out sketch updates and takes them back, using a shared counter to tell a current update
// from a stale one. Outgoing updates are stamped with a new revision, and applyEventData accepts
// an update only while its number is still the latest, whichever state object issued it. While a
// client state is set it supplies and applies the data; otherwise the free-draw byte data kept
// here is used.
std::atomic<int> DrawEditManagerState::revision{0};

ICGClientState::~ICGClientState() = default;

DrawEditManagerState::DrawEditManagerState() = default;
DrawEditManagerState::DrawEditManagerState(const DrawEditManagerState& other) = default;
DrawEditManagerState& DrawEditManagerState::operator=(const DrawEditManagerState& other) = default;
DrawEditManagerState::~DrawEditManagerState() = default;

void DrawEditManagerState::setCGClientState(std::shared_ptr<ICGClientState> state) {
    clientState_ = std::move(state);
}

void DrawEditManagerState::setVisibleObjectIDs(const std::vector<std::vector<int>>& lists,
                                               const std::vector<int>& ids) {
    visibleObjectIds_.clear();
    for (const std::vector<int>& list : lists) {
        // An empty list has no leading id to read. List {7, 3, 4} stores 3 and 4 under 7, and a
        // later list that starts with 7 replaces them.
        if (list.empty()) continue;
        visibleObjectIds_[list.front()].assign(list.begin() + 1, list.end());
    }
    existingSymbolIds_.assign(ids.begin(), ids.end());
}

void DrawEditManagerState::setFeatureByteData(int id, const std::vector<unsigned char>& bytes) {
    featureByteData_[id].assign(bytes.begin(), bytes.end());
}

std::vector<unsigned char> DrawEditManagerState::getFeatureByteData(int id) const {
    auto it = featureByteData_.find(id);
    if (it == featureByteData_.end()) return {};
    return std::vector<unsigned char>(it->second.begin(), it->second.end());
}

void DrawEditManagerState::clearFreeDrawEditState() { featureByteData_.clear(); }

void DrawEditManagerState::featureDeleteUnused(const std::vector<int>&) {}

// fetch_add returns the old value, so the 1 makes the result equal to the counter just stored; the
// first stamp is 1.
int DrawEditManagerState::stamp() { return revision.fetch_add(1) + 1; }

void DrawEditManagerState::setRevision(qnutil::DrawEditManagerUpdateData& data) { data.setRevision(stamp()); }

int DrawEditManagerState::getEventData(std::shared_ptr<qnutil::DrawEditManagerUpdateData>& data) {
    if (clientState_) {
        int code = -1;
        data = clientState_->getEventData(code);
        // No data means that the client has finished: it is released, its code is returned and
        // data is left null. In the other cases that return, the result is -1.
        if (!data) {
            clientState_.reset();
            return code;
        }
        setRevision(*data);
        return -1;
    }
    // Without a client the caller must pass in a FreeDEMUpdateData to be filled; a null pointer
    // fails the cast too and throws.
    auto* free = dynamic_cast<::FreeDEMUpdateData*>(data.get());
    if (!free) QN_THROW("Internal_geometry_error", "FreeDEMUpdateData expected");
    free->generateFreeUpdateData(visibleObjectIds_, featureByteData_);
    setRevision(*free);
    return -1;
}

bool DrawEditManagerState::applyEventData(const qnutil::DrawEditManagerUpdateData& data) {
    // After stamps 5 and 6, data carrying 5 is turned down here and nothing changes.
    if (data.getRevision() != revision.load()) return false;
    if (clientState_) {
        // Held for the call: the client may remove itself from this state.
        const std::shared_ptr<ICGClientState> client = clientState_;
        client->applyEventData(data, *this);
        return true;
    }
    const auto* free = dynamic_cast<const ::FreeDEMUpdateData*>(&data);
    if (!free) QN_THROW("Internal_geometry_error", "FreeDEMUpdateData expected");
    featureByteData_ = free->getFreeDrawEditFeatureByteData();
    return true;
}

std::shared_ptr<qnutil::DrawEditManagerUpdateData>
DrawEditManagerState::getSelectionDiffEventData(int a, int b, int c, const std::vector<int>& first,
                                                const std::vector<int>& second, bool flag) {
    auto data = std::make_shared<::SelectionDEMUpdateData>(-1);
    setRevision(*data);
    data->sequence = 0;
    data->objectId = a;
    data->partKind = b;
    data->marking = c;
    // The argument order is marked first, unmarked second.
    data->unmarkedPartIds.assign(second.begin(), second.end());
    data->markedPartIds.assign(first.begin(), first.end());
    data->restart = flag;
    return data;
}
