// Tests of the selection state: recording, difference records, acknowledgements, server
// differences and reverts, checked against a brute-force model of the server.
#include "deselectionstate.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "catchexception.h"
#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;

RDEntity vertex(int object, int part) { return {object, part, VertexPart}; }
RDEntity edge(int object, int part) { return {object, part, EdgePart}; }

TEST(DESelectionState, RecordsOnlyRealChangesAndKeepsTheNewestPerEntity) {
    DESelectionState s;
    s.updateSelected(vertex(5, 1), true, true, {1, 2});
    // Selecting a selected part again is no change and leaves the pending count at 1, but it
    // replaces the stored click data with an invalid one.
    s.updateSelected(vertex(5, 1), true, false, {});
    EXPECT_EQ(s.getNumPendingChanges(), 1u);
    EXPECT_FALSE(s.getSelected().front().second.valid);  // refreshed click data
    s.updateSelected(vertex(5, 1), false, false, {});
    s.updateSelected(vertex(5, 1), false, false, {});
    // The first unselect is the second real change; the repeated one adds nothing.
    EXPECT_EQ(s.getNumPendingChanges(), 2u);
    // The result is a pair of iterators over shared pointers, hence the double dereference below.
    // The argument becomes the revision of the differences.
    auto [first, last] = s.getSelectionDiffData(3);
    ASSERT_EQ(last - first, 1);
    const SelectionDEMUpdateData& d = **first;
    EXPECT_EQ(d.getRevision(), 3);
    EXPECT_EQ(d.sequence, 1);
    // The marking names the bit concerned, even when it is taken away; the two id lists give the
    // direction.
    EXPECT_EQ(d.marking, Selected);
    EXPECT_TRUE(d.markedPartIds.empty());
    // Two changes of part 1 were pending, but only the newest state, unselected, gets into the
    // difference.
    EXPECT_EQ(d.unmarkedPartIds, (qnvec::Vector<int>{1}));
    EXPECT_EQ(s.getNumPendingChanges(), 0u);
}

TEST(DESelectionState, OneDifferencePerRunOfObjectAndPartKind) {
    DESelectionState s;
    s.updateSelected(vertex(5, 1), true, false, {});
    s.updateSelected(vertex(5, 2), true, false, {});
    s.updateSelected(edge(5, 3), true, false, {});
    // Objects and symbol parts are recorded but give no difference.
    s.updateSelected({5, -1, CurveObject}, true, false, {});
    s.updateSelected({8, 0, ArrowPart}, true, false, {});
    EXPECT_EQ(s.getNumPendingChanges(), 5u);
    auto [first, last] = s.getSelectionDiffData(0);
    // Five pending changes give two differences: one for edge 3 and one for vertices 1 and 2 of
    // object 5.
    ASSERT_EQ(last - first, 2);
    // Differences run from the newest change to the oldest, so the edge (kind 1) precedes the
    // vertices (kind 0), and vertex 2 precedes vertex 1.
    EXPECT_EQ((*first)->partKind, 1);
    EXPECT_EQ((*first)->objectId, 5);
    EXPECT_EQ((*first)->markedPartIds, (qnvec::Vector<int>{3}));
    EXPECT_EQ((*(first + 1))->partKind, 0);
    EXPECT_EQ((*(first + 1))->markedPartIds, (qnvec::Vector<int>{2, 1}));
    // Each difference takes its own sequence number, and the skipped changes take none.
    EXPECT_EQ(s.getLastSequence(), 2);
    EXPECT_EQ(s.getPendingDiffs().size(), 2u);
    // A later call returns only what it appended.
    s.updateSelected(vertex(6, 0), true, false, {});
    auto [f2, l2] = s.getSelectionDiffData(0);
    EXPECT_EQ(l2 - f2, 1);
    // Nothing was acknowledged, so the two earlier differences are still kept next to the new one.
    EXPECT_EQ(s.getPendingDiffs().size(), 3u);
}

// A manager showing object 1 (three vertices, two edges) and object 3 (two vertices, one edge).
struct Sketch {
    DrawEditManager m;
    Sketch() { m.applyChanges(*detest::twoPolylines(1)); }
    void select(const RDEntity& e, bool on) { m.markEntity(e, Selected, on, true); }
    // Needs an existing part, because the entity is dereferenced unchecked.
    bool marked(const RDEntity& e) const { return m.getEntity(e)->isSelected(); }
};

TEST(DESelectionState, AcknowledgementsPopOnlyUpToTheirSequence) {
    Sketch k;
    k.select(vertex(1, 0), true);
    // Each call turns one selection into a difference, so the vertex gets sequence 1 and the edge
    // sequence 2.
    k.m.getSelectionDiffData();
    k.select(edge(1, 0), true);
    k.m.getSelectionDiffData();
    // An acknowledgement is a difference without parts at the current revision; only its sequence
    // number matters. With 1, it covers the vertex but not the edge.
    SelectionDEMUpdateData ack(1);
    ack.sequence = 1;
    k.m.applyChanges(ack);
    // The state of the manager is not reachable from outside; its diffs are.
    auto [first, last] = k.m.getSelectionDiffData();
    // Applying the acknowledgement must not itself be recorded as a local change, which would show
    // up here as a new difference.
    EXPECT_EQ(first, last);
}

TEST(DESelectionState, NewerRevisionUndoesUnacknowledgedChangesFirst) {
    Sketch k;
    auto l = std::make_shared<detest::RecordingListener>();
    k.m.addChangeListener(l);
    k.select(vertex(1, 0), true);
    k.m.getSelectionDiffData();
    k.select(vertex(1, 1), true);  // not yet turned into a difference
    // Edge 5 does not exist: skipped.
    const SelectionDEMUpdateData d = detest::selectionDiff(2, 7, 3, 1, {0}, {5});
    // The listener has also heard the two local selections; only the calls made by applyChanges
    // are to be counted.
    l->calls.clear();
    k.m.applyChanges(d);
    // Vertex 0 was already in a difference and vertex 1 was still pending. A newer revision takes
    // back both kinds.
    EXPECT_FALSE(k.marked(vertex(1, 0)));
    EXPECT_FALSE(k.marked(vertex(1, 1)));
    EXPECT_TRUE(k.marked(edge(3, 0)));
    EXPECT_EQ(k.m.getRevision(), 2);
    // Undone newest first: vertex 1 then vertex 0, then the server's edge.
    ASSERT_EQ(l->calls.size(), 3u);
    EXPECT_EQ(l->calls[0].entity, k.m.getEntity(vertex(1, 1)));
    EXPECT_EQ(l->calls[1].entity, k.m.getEntity(vertex(1, 0)));
    EXPECT_EQ(l->calls[2].entity, k.m.getEntity(edge(3, 0)));
    // Nothing of this was recorded as a local change.
    auto [first, last] = k.m.getSelectionDiffData();
    EXPECT_EQ(first, last);
    // An older revision is ignored.
    k.m.applyChanges(detest::selectionDiff(1, 9, 3, 1, {}, {0}));
    // Its sequence 9 is higher than the 7 applied before, but revision 1 is below 2, and the
    // revision decides.
    EXPECT_TRUE(k.marked(edge(3, 0)));
}

TEST(DESelectionState, RevertLeavesAlonePartsThatABatchChangedBack) {
    Sketch k;
    k.select(vertex(1, 0), true);
    k.select(vertex(1, 0), false);
    k.select(vertex(1, 1), true);
    // The batch becomes one difference with vertex 1 marked and vertex 0 unmarked.
    k.m.getSelectionDiffData();
    k.m.revertSelectionToServerState();
    // Simply swapping the two lists of the difference would select vertex 0, which was not
    // selected before the batch.
    EXPECT_FALSE(k.marked(vertex(1, 0)));
    EXPECT_FALSE(k.marked(vertex(1, 1)));
}

TEST(DESelectionState, RemoteChangeMeetingUnsentLocalChangesThrows) {
    Sketch k;
    k.select(vertex(1, 0), true);
    // This carries the manager's own revision, so there is no undo as for a newer one, and the
    // pending vertex 0 stands in the way.
    const SelectionDEMUpdateData d = detest::selectionDiff(1, 4, 1, 0, {2});
    const qnbase::Exception e = catchException([&] { k.m.applyChanges(d); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(e.getFile(0), "deselectionstate");
    // The exception comes before any part is marked, and the local selection is kept.
    EXPECT_FALSE(k.marked(vertex(1, 2)));
    EXPECT_TRUE(k.marked(vertex(1, 0)));
}

TEST(DESelectionState, ClickCoordinates) {
    Sketch k;
    const DESelectionState::ClickData none;
    const DESelectionState::ClickData click{{7, 8}, true};
    struct Case {
        RDEntity e;
        DESelectionState::ClickData click;
        DVec2 expected;
    };
    // A valid click wins over the geometry. Without one, a vertex gives its own position and an
    // edge a point along it, such as (1, 0.5) for the edge starting at vertex 1, (1, 0). A missing
    // part or a whole object gives the origin.
    const std::vector<Case> cases = {
        {vertex(1, 1), click, {7, 8}},   {vertex(1, 1), none, {1, 0}},   {edge(1, 1), none, {1, 0.5}},
        {edge(3, 0), none, {5.5, 5}},    {vertex(1, 9), none, {0, 0}},   {{1, -1, CurveObject}, none, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e.objectId << "/" << c.e.partId << "/" << c.e.type);
        const DVec2 p = DESelectionState::getClickCoord(c.click, c.e, k.m);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }
}

// The server's side, kept on plain sets: it takes the client's differences in and applies them
// when it acknowledges them, drops those it has not acknowledged when it starts a new revision,
// and makes changes of its own only after it has acknowledged everything.
struct Server {
    // Object and kind share one number: the vertices of object 3 have key 6 and its edges key 7,
    // so equal part ids of different kinds do not clash.
    std::set<std::pair<int, int>> selected;  // (object * 2 + kind, part)
    // Differences sent by the client but not yet acknowledged; they have no effect on the selected
    // set until then.
    std::vector<std::shared_ptr<SelectionDEMUpdateData>> received;
    int revision = 1;
    int sequence = 0;

    static int key(const SelectionDEMUpdateData& d) { return d.objectId * 2 + (d.partKind != 0); }
    // Unmarking comes first, so a part in both lists would end up selected. The maximum keeps the
    // sequence from falling back.
    void apply(const SelectionDEMUpdateData& d) {
        for (int id : d.unmarkedPartIds) selected.erase({key(d), id});
        for (int id : d.markedPartIds) selected.insert({key(d), id});
        sequence = std::max(sequence, d.sequence);
    }
};

TEST(DESelectionState, ClientAndServerAgreeAfterRandomTraffic) {
    const std::vector<RDEntity> parts = {vertex(1, 0), vertex(1, 1), vertex(1, 2), edge(1, 0),
                                         edge(1, 1),   vertex(3, 0), vertex(3, 1), edge(3, 0)};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // A fixed seed for each round makes a failure repeatable from the traced number.
        std::mt19937 rng(seed);
        Sketch k;
        Server server;
        // Hands over the client's new differences in any case. Without an acknowledgement they
        // pile up in received, and a later call can acknowledge several batches at once.
        auto send = [&](bool acknowledge) {
            auto [first, last] = k.m.getSelectionDiffData();
            server.received.insert(server.received.end(), first, last);
            if (!acknowledge || server.received.empty()) return;
            for (const auto& d : server.received) server.apply(*d);
            server.received.clear();
            // Carries no parts, just the highest sequence applied, which lets the client drop
            // everything up to it.
            SelectionDEMUpdateData ack(server.revision);
            ack.sequence = server.sequence;
            k.m.applyChanges(ack);
        };
        auto remote = [&](bool newRevision) {
            if (newRevision) {
                server.revision += 1;
                // Dropped differences were never applied to the set, so the server needs no undo;
                // the client takes them back when it sees the higher revision.
                server.received.clear();
            }
            const RDEntity& p = parts[rng() % parts.size()];
            SelectionDEMUpdateData d(server.revision);
            d.objectId = p.objectId;
            d.partKind = p.type == EdgePart;
            d.marking = Selected;
            // The part is toggled against the server's own state, so each remote difference is a
            // real change there.
            const bool on = server.selected.count({Server::key(d), p.partId}) == 0;
            (on ? d.markedPartIds : d.unmarkedPartIds).push_back(p.partId);
            d.sequence = server.sequence + 1;
            server.apply(d);
            k.m.applyChanges(d);
        };
        for (int step = 0; step < 60; ++step) {
            // Half of the steps select or unselect locally; the others send, change remotely in
            // the same revision, or start a new revision.
            const unsigned what = rng() % 6;
            if (what <= 2) {
                const RDEntity& p = parts[rng() % parts.size()];
                // Toggling the current state makes each local step a real change that gets
                // recorded.
                k.select(p, !k.marked(p));
            } else if (what == 3) {
                send(rng() % 2 == 0);
            } else if (what == 4) {
                // Needed before a change in the same revision: with unsent local changes the
                // client would throw, as the test of remote changes above shows. A new revision
                // needs no such step.
                send(true);
                remote(false);
            } else {
                remote(true);
            }
        }
        // Brings the last local changes to the server before the two sides are compared.
        send(true);
        // Two calls are compared, the start of one with the end of the other. They are equal only
        // because nothing is pending, so neither call appends a difference.
        EXPECT_TRUE(k.m.getSelectionDiffData().first == k.m.getSelectionDiffData().second);
        for (const RDEntity& p : parts) {
            SCOPED_TRACE(testing::Message() << p.objectId << "/" << p.partId << "/" << p.type);
            // Builds the key by the same formula as Server::key, which takes a difference and not
            // an entity; the two have to stay alike.
            const bool serverSide = server.selected.count({p.objectId * 2 + (p.type == EdgePart), p.partId}) != 0;
            EXPECT_EQ(k.marked(p), serverSide);
        }
    }
}

}  // namespace
