// The process-wide identity counter of qnutil::ChangeId.
#include "changeid.h"

#include <atomic>

namespace qnutil {

namespace {

// Identities are drawn from 1 on; the counter wraps through unsigned arithmetic.
std::atomic<uint32_t> nextIdentity{1};

int32_t drawIdentity() {
    return static_cast<int32_t>(nextIdentity.fetch_add(1, std::memory_order_relaxed));
}

} // namespace

ChangeId::ChangeId() : count_(1), identity_(drawIdentity()) {}

ChangeId::ChangeId(const ChangeId&) : ChangeId() {}

ChangeId& ChangeId::operator=(const ChangeId& other) {
    if (this != &other) {
        count_ = 1;
        identity_ = drawIdentity();
    }
    return *this;
}

} // namespace qnutil
