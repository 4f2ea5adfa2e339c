// Tests of qnutil::ChangeId and qnutil::LastChangeId.
#include "changeid.h"

#include <gtest/gtest.h>

namespace {

using qnutil::ChangeId;
using qnutil::LastChangeId;

TEST(ChangeIdTest, ObserverSeesEachMarkedChangeOnce) {
    ChangeId id;
    LastChangeId seen;
    EXPECT_TRUE(id.isChanged(seen));
    id.resetChanged(seen);
    EXPECT_FALSE(id.isChanged(seen));

    EXPECT_FALSE(id.markChange(false));
    EXPECT_FALSE(id.isChanged(seen));
    EXPECT_TRUE(id.markChange(true));
    EXPECT_TRUE(id.checkAndResetChanged(seen));
    EXPECT_FALSE(id.checkAndResetChanged(seen));

    id.markChange();
    EXPECT_TRUE(id.isChanged(seen));
}

TEST(ChangeIdTest, ResetForgetsTheCountOnly) {
    ChangeId id;
    LastChangeId seen;
    id.resetChanged(seen);
    seen.reset();
    EXPECT_TRUE(id.checkAndResetChanged(seen));
    EXPECT_FALSE(id.isChanged(seen));
}

TEST(ChangeIdTest, CopiesAndAssignmentsTakeNewIdentities) {
    ChangeId a;
    ChangeId b;
    LastChangeId seenA;
    LastChangeId seenB;
    a.resetChanged(seenA);
    b.resetChanged(seenB);

    // Same count 1 on both: only the identity tells them apart.
    EXPECT_TRUE(b.isChanged(seenA));
    EXPECT_TRUE(a.isChanged(seenB));

    ChangeId copy(a);
    EXPECT_TRUE(copy.isChanged(seenA));
    EXPECT_FALSE(a.isChanged(seenA));

    b = a;
    EXPECT_TRUE(b.isChanged(seenB));
    EXPECT_TRUE(b.isChanged(seenA));

    LastChangeId seenSelf;
    b.resetChanged(seenSelf);
    ChangeId& alias = b;
    b = alias;
    EXPECT_FALSE(b.isChanged(seenSelf));
}

} // namespace
