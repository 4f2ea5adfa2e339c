// qnutil::ChangeId, a change count with a process-wide identity, and qnutil::LastChangeId,
// an observer's memory of the count and identity it last saw.
#pragma once

#include <cstdint>

#include "tvutil_export.h"

namespace qnutil {

class ChangeId;

// What an observer saw of a ChangeId: its count and identity, both 0 until the first
// ChangeId::resetChanged. An identity of 0 matches no ChangeId.
class TVUTIL_API LastChangeId {
public:
    LastChangeId() = default;
    LastChangeId(const LastChangeId& other) = default;
    LastChangeId(LastChangeId&& other) noexcept = default;
    LastChangeId& operator=(const LastChangeId& other) = default;
    LastChangeId& operator=(LastChangeId&& other) noexcept = default;

    // Forgets the count (0), keeps the identity: the next check reports a change.
    void reset() { count_ = 0; }

private:
    friend class ChangeId;
    int32_t count_ = 0;
    int32_t identity_ = 0;
};

// The change count of an observed object. Each ChangeId gets a new identity from one
// process-wide counter (atomic, first identity 1) when it is made, copied or assigned
// (except onto itself), and starts at count 1; copies share nothing with their source,
// so every observer of either object sees a change. One ChangeId and its observers are
// not locked: concurrent use needs the owner's lock.
class TVUTIL_API ChangeId {
public:
    ChangeId();
    ChangeId(const ChangeId& other);
    ChangeId& operator=(const ChangeId& other);
    ~ChangeId() = default;

    // Raises the count by one (wrapping, never undefined).
    void markChange() { count_ = static_cast<int32_t>(static_cast<uint32_t>(count_) + 1u); }
    // Raises the count when changed is true; returns changed.
    bool markChange(bool changed) {
        if (changed)
            markChange();
        return changed;
    }
    // False only when last remembers exactly this identifier's count and identity.
    bool isChanged(const LastChangeId& last) const {
        return last.count_ != count_ || last.identity_ != identity_;
    }
    // Stores this identifier's count and identity in last.
    void resetChanged(LastChangeId& last) const {
        last.count_ = count_;
        last.identity_ = identity_;
    }
    // isChanged, then resetChanged; returns the first result.
    bool checkAndResetChanged(LastChangeId& last) const {
        const bool changed = isChanged(last);
        resetChanged(last);
        return changed;
    }

private:
    int32_t count_;
    int32_t identity_;
};

} // namespace qnutil
