// Tests of the client-side sketch state: revisions, free-drawing exchange, the hand-over to a
// constraint-geometry client state (a test double), selection differences, and stamping from
// many threads.
#include "draweditmanagerstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <pthread.h>

#include "exception.h"

namespace {

// A client state that hands out queued data and records what it is given.
class FakeClient : public ICGClientState {
public:
    // With setCode at 0 the caller's code is left untouched, so a test can tell a code set by the
    // client from the state's own default. A nonzero code is written before the queue is looked
    // at, whether or not a record follows.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getEventData(int& code) override {
        if (setCode) code = setCode;
        if (pending.empty()) return nullptr;
        auto d = pending.front();
        pending.pop_front();
        return d;
    }
    // Dropping the client comes last because the state gives up its reference while this method is
    // still running; no member is read after that.
    void applyEventData(const qnutil::DrawEditManagerUpdateData& data, DrawEditManagerState& state) override {
        applied.push_back(data.getRevision());
        if (removeOnApply) state.setCGClientState(nullptr);
    }

    std::deque<std::shared_ptr<qnutil::DrawEditManagerUpdateData>> pending;
    std::vector<int> applied;
    int setCode = 0;
    bool removeOnApply = false;
};

// The call's parentheses keep the commas of a braced list from splitting a gtest macro's
// arguments.
std::vector<unsigned char> bytes(std::initializer_list<unsigned char> b) { return b; }

}  // namespace

TEST(DrawEditManagerStateTest, RevisionsStartAtOneAndOnlyTheNewestIsAccepted) {
    // Under CTest every test runs in a process of its own, so the counter starts at 0.
    const int before = DrawEditManagerState::currentRevision();
    // Two states share one static revision counter, so a stamp made through a can make data stale
    // for b.
    DrawEditManagerState a, b;
    FreeDEMUpdateData first(-1);
    a.setRevision(first);
    // Measured from before rather than from 0, so it also holds when other tests have stamped in
    // the same process.
    EXPECT_EQ(first.getRevision(), before + 1);
    if (before == 0) {
        EXPECT_EQ(first.getRevision(), 1);
    }
    first.generateFreeUpdateData({}, {{7, {1, 2}}});
    EXPECT_TRUE(b.applyEventData(first));
    EXPECT_EQ(b.getFeatureByteData(7), bytes({1, 2}));
    // Another state stamps newer data: the older data is refused, nothing changed.
    b.setFeatureByteData(9, {3});
    // Building a selection difference also stamps: the counter moves to before + 2, which leaves
    // first, at before + 1, out of date.
    auto sel = a.getSelectionDiffEventData(1, 2, 3, {}, {}, false);
    EXPECT_EQ(sel->getRevision(), before + 2);
    EXPECT_FALSE(b.applyEventData(first));
    // An accepted record would have replaced the map with feature 7 alone, so feature 9 still
    // being there shows that the refusal came before any change.
    EXPECT_EQ(b.getFeatureByteData(9), bytes({3}));
}

TEST(DrawEditManagerStateTest, FreeDrawingExchange) {
    DrawEditManagerState s;
    // Each row is a key followed by its ids. The second row for key 1 replaces {10, 11} with {12},
    // {2} gives key 2 an empty list, and the empty row adds nothing.
    s.setVisibleObjectIDs({{1, 10, 11}, {2}, {1, 12}, {}}, {5, 6});
    const DrawEditManagerState::VisibleObjectMap expected{{1, {12}}, {2, {}}};
    EXPECT_EQ(s.getVisibleObjectIDs(), expected);
    EXPECT_EQ(s.getExistingSymbolIDs(), (qnvec::Vector<int>{5, 6}));
    s.setFeatureByteData(3, {1, 2, 3});
    s.setFeatureByteData(4, {9});
    s.setFeatureByteData(3, {4});
    EXPECT_EQ(s.getFeatureByteData(3), bytes({4}));
    EXPECT_TRUE(s.getFeatureByteData(99).empty());
    const DrawEditManagerState before = s;
    // Features 3 and 4 are all that is stored, so naming both as used must leave the map equal to
    // the copy.
    s.featureDeleteUnused({3, 4});
    EXPECT_EQ(s.getFreeDrawEditFeatureByteData(), before.getFreeDrawEditFeatureByteData());

    // Typed as the base pointer because getEventData takes it by reference and may put another
    // record, or null, into it.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> data = std::make_shared<FreeDEMUpdateData>(-1);
    EXPECT_EQ(s.getEventData(data), -1);
    auto* free = dynamic_cast<FreeDEMUpdateData*>(data.get());
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getRevision(), DrawEditManagerState::currentRevision());
    EXPECT_EQ(free->getVisibleObjectIDs(), expected);
    EXPECT_EQ(free->getFreeDrawEditFeatureByteData().size(), 2u);

    // Applying replaces the whole map: features absent from the data are gone.
    FreeDEMUpdateData incoming(-1);
    // The stamp must come before the apply: a record behind the counter is refused.
    s.setRevision(incoming);
    incoming.generateFreeUpdateData({}, {{8, {7, 7}}});
    EXPECT_TRUE(s.applyEventData(incoming));
    EXPECT_EQ(s.getFreeDrawEditFeatureByteData().size(), 1u);
    EXPECT_EQ(s.getFeatureByteData(8), bytes({7, 7}));
    s.clearFreeDrawEditState();
    EXPECT_TRUE(s.getFreeDrawEditFeatureByteData().empty());
    // The visible ids outlive both the apply and the clear, which touch only the feature bytes
    // here.
    EXPECT_EQ(s.getVisibleObjectIDs(), expected);

    s.setVisibleObjectIDs({}, {1});
    EXPECT_TRUE(s.getVisibleObjectIDs().empty());
    EXPECT_EQ(s.getExistingSymbolIDs(), (qnvec::Vector<int>{1}));
}

TEST(DrawEditManagerStateTest, WrongRecordKindFailsWithoutChange) {
    DrawEditManagerState s;
    s.setFeatureByteData(1, {5});
    // Kept to show that a failing call uses up no revision number.
    const int rev = DrawEditManagerState::currentRevision();
    struct Case {
        const char* what;
        std::shared_ptr<qnutil::DrawEditManagerUpdateData> data;
    } cases[] = {{"empty pointer", nullptr}, {"selection record", std::make_shared<SelectionDEMUpdateData>(-1)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            s.getEventData(c.data);
            // FAIL returns from the test instead of throwing, so the handler below does not
            // swallow it.
            FAIL() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
            EXPECT_EQ(e.getFile(0), "draweditmanagerstate");
            EXPECT_NE(e.getDetail(0).find("FreeDEMUpdateData"), std::string::npos);
        }
        EXPECT_EQ(DrawEditManagerState::currentRevision(), rev);
    }
    // Stamped with the current revision, so the record cannot be turned away for its age and its
    // kind is what fails.
    SelectionDEMUpdateData sel(rev);
    try {
        s.applyEventData(sel);
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
    }
    EXPECT_EQ(s.getFeatureByteData(1), bytes({5}));
}

TEST(DrawEditManagerStateTest, ClientStateTakesOverTheExchange) {
    DrawEditManagerState s;
    auto client = std::make_shared<FakeClient>();
    // The free-drawing path throws on this kind of record, so its passing through below shows that
    // the client is in charge.
    client->pending.push_back(std::make_shared<SelectionDEMUpdateData>(-1));
    s.setCGClientState(client);
    EXPECT_EQ(s.getCGClientState(), client.get());
    // A copy shares the client state.
    const DrawEditManagerState copy = s;
    EXPECT_EQ(copy.getCGClientState(), client.get());

    // Starts out null, which the free-drawing path would refuse; the client has to supply the
    // record.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> data;
    EXPECT_EQ(s.getEventData(data), -1);
    ASSERT_TRUE(data);
    // The client queued the record with -1; the state stamps it on the way out.
    EXPECT_EQ(data->getRevision(), DrawEditManagerState::currentRevision());
    EXPECT_TRUE(s.applyEventData(*data));
    EXPECT_EQ(client->applied, (std::vector<int>{data->getRevision()}));

    // No pending data: the client is removed and its code returned; then free drawing works.
    client->setCode = 42;
    // The only queued record was taken above, so the client now returns null.
    EXPECT_EQ(s.getEventData(data), 42);
    EXPECT_EQ(s.getCGClientState(), nullptr);
    EXPECT_FALSE(data);
    // A new record is needed since the last call left data null.
    data = std::make_shared<FreeDEMUpdateData>(-1);
    EXPECT_EQ(s.getEventData(data), -1);

    // A client that sets no code gives -1; one that removes itself while applying is safe.
    auto quiet = std::make_shared<FakeClient>();
    quiet->removeOnApply = true;
    s.setCGClientState(quiet);
    FreeDEMUpdateData current(-1);
    s.setRevision(current);
    EXPECT_TRUE(s.applyEventData(current));
    EXPECT_EQ(s.getCGClientState(), nullptr);
    s.setCGClientState(std::make_shared<FakeClient>());
    EXPECT_EQ(s.getEventData(data), -1);
    EXPECT_EQ(s.getCGClientState(), nullptr);
}

TEST(DrawEditManagerStateTest, SelectionDifferenceStoresListsCrosswise) {
    DrawEditManagerState s;
    auto d = s.getSelectionDiffEventData(4, 1, 8, {1, 2}, {3}, true);
    auto* sel = dynamic_cast<SelectionDEMUpdateData*>(d.get());
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->getRevision(), DrawEditManagerState::currentRevision());
    EXPECT_EQ(sel->sequence, 0);
    EXPECT_EQ(sel->objectId, 4);
    EXPECT_EQ(sel->partKind, 1);
    EXPECT_EQ(sel->marking, 8);
    // The fourth argument {1, 2} ends up in markedPartIds and the fifth, {3}, in unmarkedPartIds.
    EXPECT_EQ(sel->unmarkedPartIds, (qnvec::Vector<int>{3}));
    EXPECT_EQ(sel->markedPartIds, (qnvec::Vector<int>{1, 2}));
    EXPECT_TRUE(sel->restart);
}

TEST(DrawEditManagerStateRace, SixteenThreadsStampDistinctRevisions) {
    constexpr int kThreads = 16, kStamps = 2000;
    const int before = DrawEditManagerState::currentRevision();
    struct Work {
        std::vector<int> revisions;
    };
    // Both vectors get their full size up front, so the element addresses handed to the threads
    // stay valid. Each thread writes only to its own Work, which needs no lock.
    std::vector<Work> work(kThreads);
    std::vector<pthread_t> threads(kThreads);
    for (int i = 0; i < kThreads; ++i)
        ASSERT_EQ(pthread_create(&threads[i], nullptr,
                                 [](void* arg) -> void* {
                                     auto* w = static_cast<Work*>(arg);
                                     // One state per thread leaves the static counter as the state
                                     // class's shared data under test.
                                     DrawEditManagerState s;
                                     for (int k = 0; k < kStamps; ++k) {
                                         // Odd steps stamp through setRevision and even ones
                                         // through a selection difference, 1000 of each per
                                         // thread, so both paths compete for the counter.
                                         if (k % 2) {
                                             FreeDEMUpdateData d(-1);
                                             s.setRevision(d);
                                             w->revisions.push_back(d.getRevision());
                                         } else {
                                             w->revisions.push_back(
                                                 s.getSelectionDiffEventData(1, 0, 1, {k}, {}, false)->getRevision());
                                         }
                                     }
                                     return nullptr;
                                 },
                                 &work[i]),
                  0);
    // Joining first makes the threads' writes visible before their lists are read.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    std::vector<int> all;
    for (const Work& w : work) all.insert(all.end(), w.revisions.begin(), w.revisions.end());
    std::sort(all.begin(), all.end());
    // After sorting, equal revisions would be neighbours.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a revision was handed out twice";
    EXPECT_EQ(DrawEditManagerState::currentRevision(), before + kThreads * kStamps);
    EXPECT_EQ(all.front(), before + 1);
    // 16 * 2000 = 32000 distinct numbers from before + 1 to before + 32000 leave no room for a
    // gap, so no stamp was lost or skipped.
    EXPECT_EQ(all.back(), before + kThreads * kStamps);
}
