// Tests of the geometry manager's graph: registration and release against the reference model,
// versions, copies, cleanup against a brute force, the checksum's golden values and the sketch
// builders.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assoctest.h"
#include "geom2virtual.h"
#include "managerfixtures.h"
#include "virtual/virtualfixtures.h"

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using managertest::Node;
using qngeom::GeomAssoc;

// The reference is to the manager's own graph, so a test can also write through it: stamps are
// advanced by hand below and one test replaces the whole object table.
AssocGraph& graphOf(GeomManager& m) { return GeomManagerTestAccess::graph(m); }

// The undo records kept in the current version.
std::size_t records(GeomManager& m) {
    // A current version without an entry counts as no records. While a single version is stored
    // nothing is recorded, so tests that check for zero records open a second version first;
    // otherwise the check would hold whatever the call did.
    const AssocGraph& g = graphOf(m);
    auto it = g.versions.find(g.currentVersion);
    return it == g.versions.end() ? 0 : it->second.operations.size();
}

// Lists the version numbers in the graph's own iteration order; the expectations below rely on
// that order being ascending.
std::vector<int> storedVersions(GeomManager& m) {
    std::vector<int> v;
    for (const auto& [k, r] : graphOf(m).versions) v.push_back(k);
    return v;
}

// Maps the IDs to the addresses of their objects. Comparing two such maps compares identity, so an
// object rebuilt with equal content would show up as a difference. The pointers own nothing and
// are good only while the graph or its undo records keep the objects.
std::map<ID, const AssocObject*> liveObjects(GeomManager& m) {
    std::map<ID, const AssocObject*> out;
    // A removed ID keeps its key in the table with a null value, so iterating the keys alone would
    // also report objects that are gone.
    for (auto item : graphOf(m).objects)
        if (item.value()) out[item.key()] = item.value().get();
    return out;
}

// A root has neither history nor parents, so its count of 1 is the caller's own reference. Counts
// are ordered by dimension: the default {2, 1, 0} is two vertices, one edge and no domain.
void addRoot(GeomManager& m, const ID& id, const std::vector<int>& counts = {2, 1, 0}) {
    m.addAssocObject(id, nullptr, {}, 0, counts);
}

// ------------------------------------------------------------------------------------------
// Graph

TEST(GeomManagerGraph, FreshManager) {
    GeomManager m;
    EXPECT_EQ(m.getClassID(), "GeomManager");
    EXPECT_TRUE(GeomManager::isStaticClassID("GeomManager"));
    // The trailing blank checks that the class ID has to match exactly, not just by its beginning.
    EXPECT_FALSE(GeomManager::isStaticClassID("GeomManager "));
    EXPECT_EQ(m.getNAssocObjects(), 0);
    EXPECT_EQ(m.calculateCheckSum(), 0u);
    const AssocGraph& g = graphOf(m);
    EXPECT_EQ(g.objects.getTableSize(), 2048u);
    EXPECT_EQ(g.stamp, 0u);
    // Version 0 exists from the start and is current, so a new manager already has one stored
    // version and createNewVersion has to go above 0.
    EXPECT_EQ(storedVersions(m), std::vector<int>{0});
    EXPECT_EQ(g.currentVersion, 0);
}

TEST(GeomManagerGraph, RegistrationAndRelease) {
    // The scenario, then the edge cases of registering and releasing, each against the model.
    GeomManager m;
    managertest::build(m, managertest::scenario());
    // An entry reads ID, then count, parents and entity counts. A count is the caller's reference
    // plus one for each link from a child: {1} has 3, from the caller, {2} and {3}, while {2, 1}
    // has no child and stays at 1.
    managertest::expectState(
        {
            {{1}, {3, {}, {4, 4, 1}}},
            {{2}, {1, {{1}}, {5, 6, 1}}},
            {{3}, {2, {{1}}, {4, 5, 2}}},
            {{3, 1}, {2, {{3}}, {6, 7, 2}}},
            {{2, 1}, {1, {{3, 1}}, {6, 8, 1}}},
        },
        managertest::stateOf(m));

    // A live ID only gains a reference: the new history and parents are ignored.
    m.addAssocObject({2}, managertest::genHistory({{4, 5, 2}}, {1, 1, 1}), {{3}}, 7, {1, 1, 1});
    EXPECT_EQ(m.getAssocObject({2}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({2}).parents, (IDList{{1}}));
    EXPECT_EQ(m.getNEntities({2}), (std::vector<int>{5, 6, 1}));
    // The ignored parent list named {3}. Its count staying at 2 shows that the repeated
    // registration made no link to it.
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);

    // Releasing A' releases B2 to 1; releasing it twice more takes B2 and B's link away.
    m.removeAssoc({2, 1});
    // {2, 1} goes from 1 to 0 and is removed, which releases its parent {3, 1} from 2 to 1. The
    // next release takes {3, 1} to 0 and passes on to {3}, from 2 to 1, leaving {1}, {2} and {3}.
    EXPECT_EQ(m.getNAssocObjects(), 4);
    EXPECT_EQ(m.getAssocObject({3, 1}).refCount, 1);
    m.removeAssoc({3, 1});
    EXPECT_EQ(m.getAssocObject({3}).refCount, 1);
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.getNEntities({3, 1}); });
    m.removeAssoc({3, 1});  // removed: ignored
    m.removeAssoc({9, 9});  // unknown: ignored
    EXPECT_EQ(m.getNAssocObjects(), 3);

    // A removed ID registered again stores the new object under its old key; its parent gains a
    // reference again.
    const std::uint32_t keys = graphOf(m).objects.getKeyCount();
    // The key count is taken after {3, 1} was removed. If it is unchanged after the insertion, the
    // old key was found and filled again rather than a second one added.
    m.addAssocObject({3, 1}, managertest::genHistory({{4, 5, 2}}, {6, 7, 0}), {{3}}, 0, {6, 7, 0});
    EXPECT_EQ(graphOf(m).objects.getKeyCount(), keys);
    EXPECT_EQ(m.getAssocObject({3, 1}).refCount, 1);
    EXPECT_EQ(m.getNEntities({3, 1}), (std::vector<int>{6, 7, 0}));
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);

    // An unknown parent becomes a placeholder root with the map's input counts; releasing its
    // only child takes it away.
    m.addAssocObject({5}, managertest::genHistory({{3, 2, 1}}, {2, 2, 1}), {{8}}, 0, {2, 2, 1});
    // This reference points into the graph and must not be used after {5} is released, as that
    // removes the placeholder. The last check therefore looks {8} up again by ID.
    const AssocObject& placeholder = m.getAssocObject({8});
    EXPECT_EQ(placeholder.refCount, 1);
    EXPECT_EQ(placeholder.history, nullptr);
    EXPECT_TRUE(placeholder.parents.empty());
    EXPECT_EQ(placeholder.keepInfo, 0);
    EXPECT_EQ(placeholder.entityCounts, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(placeholder.work, -1);
    m.removeAssoc({5});
    EXPECT_EQ(m.getNAssocObjects(), 4);
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.getAssocObject({8}); });
}

TEST(GeomManagerGraph, ParentsComeFromTheHistoryParentIndices) {
    GeomManager m;
    // Entries map from inputs 2, 0 and 2 again: the parents are in entry order.
    const auto map = GeomAssoc::createGenIdentity({1, 0, 0}, {1, 0, 0});
    // A history entry names its parent by its position in the list of inputs. Here 2, 0, 2 over
    // {1}, {2}, {3} gives {3}, {1}, {3}. A parent named twice gets two links and two references,
    // and input {2}, named by no entry, is not even registered, so three objects exist: {7}, {3}
    // and {1}.
    auto history = std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{2, map}, {0, map}, {2, map}});
    m.addAssocObject({7}, history, {{1}, {2}, {3}}, 0, {1, 0, 0});
    EXPECT_EQ(m.getAssocObject({7}).parents, (IDList{{3}, {1}, {3}}));
    EXPECT_EQ(m.getAssocObject({3}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1);
    EXPECT_EQ(m.getNAssocObjects(), 3);
    // No inputs: no parents, whatever the history says.
    m.addAssocObject({8}, history, {}, 0, {1, 0, 0});
    EXPECT_TRUE(m.getAssocObject({8}).parents.empty());
    EXPECT_EQ(m.getNAssocObjects(), 4);
}

// Each case runs on a new manager holding a live root {1} and the key of the removed {2}, so the
// cases can tell an unknown ID, {9}, from a removed one. Apart from the case that sets a count
// itself, a refused call must leave both the state and the undo records as they were.
TEST(GeomManagerGraph, RefusalsOfThePrimitives) {
    // Some cases capture this map by reference, so it has to outlive the loop that runs them.
    const auto map = GeomAssoc::createGenIdentity({1, 0, 0}, {1, 0, 0});
    struct Case {
        const char* name;
        std::function<void(GeomManager&)> run;
    };
    const Case cases[] = {
        {"parent index beyond the inputs",
         [&](GeomManager& m) {
             // Two entries over a single input: index 0 is valid and index 1 is one past the end.
             // The valid first entry makes sure that the check comes before {1} gains a reference.
             m.addAssocObject({5}, std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{0, map}, {1, map}}),
                              {{1}}, 0, {1, 0, 0});
         }},
        {"negative parent index",
         [&](GeomManager& m) {
             m.addAssocObject({5}, std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{-1, map}}), {{1}},
                              0, {1, 0, 0});
         }},
        {"inputs without a history", [](GeomManager& m) { m.addAssocObject({5}, nullptr, {{1}}, 0, {1, 0, 0}); }},
        {"negative reference", [](GeomManager& m) { m.addReference({1}, -1); }},
        {"reference to an unknown ID", [](GeomManager& m) { m.addReference({9}, 1); }},
        {"reference to a removed ID", [](GeomManager& m) { m.addReference({2}, 1); }},
        {"object of a removed ID", [](GeomManager& m) { m.getAssocObject({2}); }},
        {"entities of an unknown ID", [](GeomManager& m) { m.getNEntities({9}); }},
        {"adjacency of a removed ID", [](GeomManager& m) { m.getAdjInfo({2}); }},
        {"adjacency set on a removed ID", [](GeomManager& m) { m.setAdjInfo({2}, std::shared_ptr<AssocAdjInfo>()); }},
        {"parent added to an unknown ID", [&](GeomManager& m) { m.addParent({9}, {1}, map); }},
        {"foreign parent of an unknown ID", [](GeomManager& m) { m.dropForeignLastParent({9}); }},
        {"release of a count of 0",
         [](GeomManager& m) {
             // A count of 0 on a live object does not arise through the calls used here, so it is
             // written into the object directly.
             m.getAssocObject({1}).refCount = 0;
             m.releaseAssoc({1});
         }},
        {"last parent of a root", [](GeomManager& m) { GeomManager::removeLastParent(m.getAssocObject({1})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        addRoot(m, {1});
        addRoot(m, {2});
        m.removeAssoc({2});
        // With versions 0 and 1 stored, changes are recorded. Without this step the zero record
        // count checked below would prove nothing.
        m.createNewVersion(1);
        const managertest::State before = managertest::stateOf(m);
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { c.run(m); });
        // That case alters the count itself before the failing call, so its state differs from the
        // snapshot by its own doing.
        if (std::string(c.name) != "release of a count of 0") {
            managertest::expectState(before, managertest::stateOf(m));
            EXPECT_EQ(records(m), 0u);
        }
    }
}

TEST(GeomManagerGraph, ParentLinksAddedAndDropped) {
    GeomManager m;
    managertest::build(m, {{{1}, {}, {1, 0, 0}}, {{2}, {}, {1, 0, 0}}, {{3}, {}, {1, 0, 0}}, {{10}, {}, {1, 0, 0}}});
    // The two maps have the same content but are separate objects, so the pointer comparisons
    // below can tell which one ended up in which entry.
    const auto a = GeomAssoc::createGenIdentity({1, 0, 0}, {1, 0, 0});
    const auto b = GeomAssoc::createGenIdentity({1, 0, 0}, {1, 0, 0});
    // {10} was registered as a root without a history, so the first added parent has to create
    // one.
    m.addParent({10}, {1}, a);
    AssocObject& o = m.getAssocObject({10});
    ASSERT_NE(o.history, nullptr);
    // Holding the old history keeps it alive. The next call's replacement then cannot reuse its
    // address, and its unchanged length can be checked afterwards.
    const std::shared_ptr<AssocHistory> first = o.history;
    m.addParent({10}, {2}, b);
    // A new history whose entry i has parent index i; the maps are shared, the old history kept.
    EXPECT_NE(o.history, first);
    ASSERT_EQ(o.history->getNParents(), 2);
    EXPECT_EQ(o.history->getParentIndex(1), 1);
    EXPECT_EQ(o.history->getParentMap(0), a);
    EXPECT_EQ(o.history->getParentMap(1), b);
    EXPECT_EQ(first->getNParents(), 1);
    EXPECT_EQ(o.parents, (IDList{{1}, {2}}));
    // addParent makes the link but takes no reference: {1} still has just the caller's. Whoever
    // adds a link this way has to account for the reference separately, as a later release of {10}
    // will release its parents.
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1);  // counts untouched

    // This works on the object alone, without the manager, so it cannot release the parent that it
    // unlinks. Parents and history entries shrink together, and with the last entry the history
    // itself becomes null.
    GeomManager::removeLastParent(o);
    EXPECT_EQ(o.parents, (IDList{{1}}));
    ASSERT_EQ(o.history->getNParents(), 1);
    EXPECT_EQ(o.history->getParentMap(0), a);
    GeomManager::removeLastParent(o);
    EXPECT_TRUE(o.parents.empty());
    EXPECT_EQ(o.history, nullptr);
}

// The last parent counts as foreign when the first element of its ID differs from that of the
// object's ID; an empty ID has no first element and is foreign too.
TEST(GeomManagerGraph, DropForeignLastParent) {
    // Object {5, 0} with parents {5, 1} (same first element) and then the given last parent.
    struct Case {
        const char* name;
        IDList parents;
        bool dropped;
    };
    const Case cases[] = {
        {"same first element", {{5, 1}, {5, 2}}, false},
        {"another first element", {{5, 1}, {6, 2}}, true},
        {"empty last parent", {{5, 1}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        std::vector<Node> nodes;
        // The parents are registered first, the empty ID included, so that they are real objects
        // with the caller's reference and not placeholders.
        for (const ID& p : c.parents) nodes.push_back({p, {}, {1, 0, 0}});
        nodes.push_back({{5, 0}, c.parents, {1, 0, 0}});
        managertest::build(m, nodes);
        // This leaves each parent with a count of 1, from the link. Dropping the link must then
        // remove the parent as well, which is why the object count below falls from 3 to 2.
        for (const ID& p : c.parents) m.releaseAssoc(p);  // held by the links alone
        m.createNewVersion(1);
        // The call skips objects whose stamp equals the graph's counter. Moving the counter on
        // makes {5, 0} count as not yet handled.
        graphOf(m).stamp += 3;
        m.dropForeignLastParent({5, 0});
        const AssocObject& o = m.getAssocObject({5, 0});
        // The object is marked whether or not its parent was dropped, so a second call under the
        // same counter does nothing.
        EXPECT_EQ(o.stamp, static_cast<int>(graphOf(m).stamp));
        EXPECT_EQ(o.parents.size(), c.dropped ? 1u : 2u);
        EXPECT_EQ(m.getNAssocObjects(), c.dropped ? 2 : 3);
        // Undone, the link and the parent come back.
        m.setVersion(0);
        EXPECT_EQ(m.getAssocObject({5, 0}).parents, c.parents);
        EXPECT_EQ(m.getAssocObject({5, 0}).history->getNParents(), 2);
        EXPECT_EQ(m.getNAssocObjects(), 3);
    }

    // An object already marked with the counter is left alone; surplus parents at the front go
    // with the foreign one.
    GeomManager m;
    managertest::build(m, {{{1}, {}, {1, 0, 0}}, {{2}, {}, {1, 0, 0}}, {{3}, {}, {1, 0, 0}}});
    m.addAssocObject({5}, managertest::genHistory({{1, 0, 0}}, {1, 0, 0}), {{1}}, 0, {1, 0, 0});
    // {5} already holds a reference to {1} through its link. These two add the references that the
    // hand-written links to {2} and {3} would hold, so the three counts are 2 and can fall back to
    // 1.
    m.addReference({2}, 1);
    m.addReference({3}, 1);
    AssocObject& o = m.getAssocObject({5});
    o.parents = {{2}, {3}, {1}};  // three parents, one history entry
    // Marking the object by hand makes the first call skip it, and the three parents stay. After
    // the counter moves on, the second call drops the foreign {1} together with the surplus {2}
    // and {3}, releases the three references and leaves no history.
    o.stamp = static_cast<int>(graphOf(m).stamp);
    m.dropForeignLastParent({5});
    EXPECT_EQ(o.parents.size(), 3u);
    graphOf(m).stamp += 3;
    m.dropForeignLastParent({5});
    EXPECT_TRUE(o.parents.empty());
    EXPECT_EQ(o.history, nullptr);
    EXPECT_EQ(m.getNAssocObjects(), 4);
    EXPECT_EQ(m.getAssocObject({1}).refCount, 1);
    EXPECT_EQ(m.getAssocObject({2}).refCount, 1);
    EXPECT_EQ(m.getAssocObject({3}).refCount, 1);
}

// One history shared by every link: deep graphs cost little memory.
std::shared_ptr<AssocHistory> sharedLink() {
    // Being static, the history is built once and outlives the managers of both passes. It holds a
    // single map and so describes an object with one parent.
    static const auto h = std::make_shared<AssocHistory>(GeomAssoc::createGenIdentity({2, 1, 0}, {2, 1, 0}));
    return h;
}

TEST(GeomManagerGraph, DeepChainsReleaseAndCleanWithoutRecursion) {
    // Long enough that a release or cleanup using one nested call per object would be likely to
    // exhaust the stack.
    constexpr int n = 200000;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "release" : "cleanup");
        GeomManager m;
        // Each object held by its child's link alone, the last by the caller.
        addRoot(m, {0});
        for (int k = 1; k < n; ++k) {
            // The child has to be added before its parent is released. The link raises {k - 1} to
            // 2 and the release brings it back to 1; in the other order the parent would be
            // removed first and the link would create a placeholder instead.
            m.addAssocObject({k}, sharedLink(), {{k - 1}}, 0, {2, 1, 0});
            m.releaseAssoc({k - 1});
        }
        if (pass == 0) {
            // The one release runs down the whole chain: each object that reaches 0 releases its
            // parent, which was held by that link alone.
            m.removeAssoc({n - 1});
            EXPECT_EQ(m.getNAssocObjects(), 0);
        } else {
            // Only the last object is needed: its parent becomes a root and the rest goes.
            m.cleanupGraph();
            // {n - 1} holds the caller's reference, so it is needed and keeps its link. {n - 2}
            // has no such reference, nor has an ancestor of it, so its own link is cut, and the
            // release that follows removes the rest of the chain.
            EXPECT_EQ(m.getNAssocObjects(), 2);
            EXPECT_EQ(m.getAssocObject({n - 1}).parents, (IDList{{n - 2}}));
            EXPECT_TRUE(m.getAssocObject({n - 2}).parents.empty());
        }
    }
}

TEST(GeomManagerGraph, CycleMadeThroughAddParentFailsOnRelease) {
    GeomManager m;
    managertest::build(m, {{{1}, {}, {2, 1, 0}}, {{2}, {{1}}, {2, 1, 0}}});
    // {2} already has {1} as parent, so this closes a cycle of two objects. Registration cannot do
    // this, because it ignores the parents given for a live ID.
    m.addParent({1}, {2}, GeomAssoc::createGenIdentity({2, 1, 0}, {2, 1, 0}));
    m.getAssocObject({1}).refCount = 1;  // the caller's reference only
    m.getAssocObject({2}).refCount = 1;
    // Releasing {2} takes it to 0 and goes on to {1}, which also reaches 0 and leads back to {2}.
    // No reference is left there to release, so the walk ends with an assertion failure instead of
    // running on.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.removeAssoc({2}); });
}

TEST(GeomManagerGraph, CopyIsDeepAndStartsAtVersionZero) {
    GeomManager m;
    managertest::build(m, managertest::scenario());
    // Registering and removing {9} leaves a key without an object. The source thus has 6 keys and
    // 5 live objects, which separates what the copy holds from what its table is sized for.
    addRoot(m, {9});
    m.removeAssoc({9});
    // The source gets a second version, so the copy's single version 0 shows that versions are not
    // carried over. The counter, stamps and work values set around here are carried over.
    m.createNewVersion(3);
    m.addReference({1}, 2);
    m.setAdjInfo({2}, std::make_shared<AssocAdjInfo>(2, Array<int, 2>(2, 0)));
    graphOf(m).stamp = 17;
    m.getAssocObject({3}).work = 4;

    GeomManager c(m);
    EXPECT_EQ(c.calculateCheckSum(), m.calculateCheckSum());
    EXPECT_EQ(storedVersions(c), std::vector<int>{0});
    EXPECT_EQ(graphOf(c).currentVersion, 0);
    EXPECT_EQ(graphOf(c).stamp, 17u);
    // Removed objects are not copied; the table is sized for the source's keys.
    EXPECT_EQ(graphOf(c).objects.getKeyCount(), 5u);
    EXPECT_EQ(graphOf(c).objects.getTableSize(), hashutil::getHashSize(6));
    managertest::expectState(managertest::stateOf(m), managertest::stateOf(c));
    for (const auto& [id, o] : liveObjects(m)) {
        const AssocObject& x = c.getAssocObject(id);
        EXPECT_NE(&x, o);
        if (o->history) {
            // The histories are duplicated too, not just the objects that point to them. Roots
            // have none, hence the condition.
            EXPECT_NE(x.history, o->history);
        }
        EXPECT_EQ(x.keepInfo, o->keepInfo);
        EXPECT_EQ(x.stamp, o->stamp);
        EXPECT_EQ(x.work, o->work);
    }
    ASSERT_NE(c.getAdjInfo({2}), nullptr);
    EXPECT_NE(c.getAdjInfo({2}), m.getAdjInfo({2}));
    // The copy records nothing and does not see the source's changes.
    c.addReference({1}, 1);
    // The copy has one stored version, so its change is not recorded. {1} stays at 5 in the
    // source, from 3 in the scenario plus the 2 added, while the copy's count has moved on by
    // itself.
    EXPECT_EQ(records(c), 0u);
    EXPECT_EQ(m.getAssocObject({1}).refCount, 5);

    // A copy of a graph without keys has no slots and grows to 4 on its first insertion.
    GeomManager empty;
    GeomManager e(empty);
    // The size follows the source's keys, not the 2048 slots with which a new manager starts.
    EXPECT_EQ(graphOf(e).objects.getTableSize(), 0u);
    addRoot(e, {1});
    EXPECT_EQ(graphOf(e).objects.getTableSize(), 4u);
}

TEST(GeomManagerGraph, AssignmentSharesObjectsAndRecords) {
    GeomManager m;
    managertest::build(m, managertest::scenario());
    m.createNewVersion(1);
    m.addReference({1}, 1);
    GeomManager a;
    a = m;
    // Unlike the copy constructor, assignment leaves both managers pointing to the same objects. A
    // change through one is seen through the other, as the next check shows with {2} going from 1
    // to 2.
    EXPECT_EQ(&a.getAssocObject({1}), &m.getAssocObject({1}));
    m.addReference({2}, 1);
    EXPECT_EQ(a.getAssocObject({2}).refCount, 2);
    EXPECT_EQ(graphOf(a).versions.at(1).operations.front(), graphOf(m).versions.at(1).operations.front());
    EXPECT_EQ(storedVersions(a), (std::vector<int>{0, 1}));
    EXPECT_EQ(graphOf(a).objects.getTableSize(), graphOf(m).objects.getTableSize());
}

TEST(GeomManagerGraph, AdjacencyInformationIsKeptOnce) {
    GeomManager m;
    addRoot(m, {1});
    EXPECT_EQ(m.getAdjInfo({1}), nullptr);
    const auto first = std::make_shared<AssocAdjInfo>(2, Array<int, 2>(2, 0));
    m.setAdjInfo({1}, first);
    // The second value is different and is ignored without an error: the first one set stays until
    // the object itself goes.
    m.setAdjInfo({1}, std::make_shared<AssocAdjInfo>(3, Array<int, 2>(2, 0)));
    EXPECT_EQ(m.getAdjInfo({1}), first);
}

// A 2-D virtual geometry that notes every switch of its mesh view and can fail while its
// adjacency information is taken.
class NotingVirtual : public Geom2Virtual {
public:
    void useFullMeshGeometry(bool full) override {
        // Noted before the call is passed on, in call order, so a test can check the switch to the
        // full view and the switch back as a pair.
        switches.push_back(full);
        Geom2Virtual::useFullMeshGeometry(full);
    }
    // Throws once after fail is set.
    int getNumFiniteVoids() const override {
        if (fail) {
            // Cleared before the throw, so the failure happens once and later calls work again.
            // The flag is mutable because this method is const.
            fail = false;
            QN_THROW("Internal_geometry_error", "voids");
        }
        return Geom2Virtual::getNumFiniteVoids();
    }
    std::vector<bool> switches;
    mutable bool fail = false;
};

TEST(GeomManagerGraph, AdjacencyOfVirtualGeometryUsesTheFullMeshViewThenRestoresIt) {
    // Two squares whose mesh view keeps the edge between them: 4 edges, 7 in the mesh view.
    auto part = table2test::part(table2test::twoSquares());
    virtualtest::TopoEditor ed(*part);
    ed.keepForMesh(2, {}, {1});
    ed.keepForMesh(1, {3}, {1, 5});
    ed.keepForMesh(0, {1, 4});
    NotingVirtual g;
    g.initVirtual(part);
    g.setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(ed.topo()));
    // Starting in the reduced view makes the restoring visible: if the view were left full, the
    // later edge count would be 7 instead of 4.
    g.useFullMeshGeometry(false);
    ASSERT_EQ(g.getNumEdg(), 4);

    GeomManager m;
    addRoot(m, {1});
    addRoot(m, {2});
    // The setup above has already switched the view, so the notes are cleared to leave just those
    // made by setAdjInfo.
    g.switches.clear();
    m.setAdjInfo({1}, g);
    ASSERT_NE(m.getAdjInfo({1}), nullptr);
    // The entity count of dimension 1 tells which view was read: 7 edges in the mesh view, 4 in
    // the reduced one.
    EXPECT_EQ(m.getAdjInfo({1})->getNEnt(1), 7);
    EXPECT_EQ(g.switches, (std::vector<bool>{true, false}));
    EXPECT_EQ(g.getNumEdg(), 4);
    // Already set: the geometry is not looked at.
    const auto kept = m.getAdjInfo({1});
    g.switches.clear();
    m.setAdjInfo({1}, g);
    EXPECT_EQ(m.getAdjInfo({1}), kept);
    EXPECT_TRUE(g.switches.empty());

    // A failure passes on after the view is restored; nothing is kept.
    g.fail = true;
    g.switches.clear();
    // The exception names the file that threw it, which is this one, so it reached the caller as
    // it was thrown and not replaced by one of the manager's own.
    expectKey("Internal_geometry_error", "geommanager_test", [&] { m.setAdjInfo({2}, g); });
    // The same pair of switches as on success: the view is also restored when the exception leaves
    // the call.
    EXPECT_EQ(g.switches, (std::vector<bool>{true, false}));
    EXPECT_EQ(g.getNumEdg(), 4);
    EXPECT_EQ(m.getAdjInfo({2}), nullptr);
}

// ------------------------------------------------------------------------------------------
// Versions

TEST(GeomManagerVersions, EdgeCases) {
    {
        SCOPED_TRACE("new version not above the current one");
        GeomManager m;
        // Version numbers may leave gaps: 5 directly follows 0. A new one has to be strictly
        // greater, so 5 again is refused.
        m.createNewVersion(5);
        addRoot(m, {1});
        const std::size_t n = records(m);
        // Caught here and not through the helper because the message, with both version numbers
        // filled in, is checked as well.
        try {
            m.createNewVersion(5);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Internal_geometry_error"));
            EXPECT_EQ(e.getFile(0), "geommanager");
            EXPECT_EQ(e.getDetail(0), "New GeomManager version 5 should be greater than current version 5");
        }
        EXPECT_EQ(storedVersions(m), (std::vector<int>{0, 5}));
        EXPECT_EQ(records(m), n);
    }
    {
        SCOPED_TRACE("one stored version");
        GeomManager m;
        managertest::build(m, managertest::scenario());
        m.removeAssoc({2, 1});
        EXPECT_EQ(records(m), 0u);
        // Setting the version that is already current is allowed even when it is the only one. A
        // number that is not stored is refused, for setting and for releasing.
        m.setVersion(0);
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.setVersion(1); });
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.releaseVersion(1); });
        EXPECT_EQ(m.getNAssocObjects(), 4);
    }
    {
        SCOPED_TRACE("a released current version stays until it lies at an end");
        GeomManager m;
        m.createNewVersion(1);
        m.createNewVersion(2);
        m.createNewVersion(3);
        // Version 3 is current, so its release is just noted. Moving to 1 lets 3 go from the top
        // end. Version 1, released while current, then lies between 0 and 2 and has to stay;
        // releasing 0 puts it at the lower end, and both go, leaving 2.
        m.releaseVersion(3);
        EXPECT_EQ(storedVersions(m), (std::vector<int>{0, 1, 2, 3}));
        m.setVersion(1);
        EXPECT_EQ(storedVersions(m), (std::vector<int>{0, 1, 2}));
        m.releaseVersion(1);
        m.setVersion(2);
        EXPECT_EQ(storedVersions(m), (std::vector<int>{0, 1, 2}));
        m.releaseVersion(0);
        EXPECT_EQ(storedVersions(m), (std::vector<int>{2}));
        // Only one version left: nothing is recorded.
        addRoot(m, {1});
        EXPECT_EQ(records(m), 0u);
    }
    {
        SCOPED_TRACE("a new version from below the highest one");
        GeomManager m;
        m.createNewVersion(1);
        m.createNewVersion(2);
        m.setVersion(1);
        // New versions start from the highest stored one. With 1 current and 2 above it, even the
        // larger number 3 is refused and the current version stays at 1.
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.createNewVersion(3); });
        EXPECT_EQ(graphOf(m).currentVersion, 1);
    }
    {
        SCOPED_TRACE("a version not stored changes nothing");
        GeomManager m;
        m.createNewVersion(1);
        addRoot(m, {1});
        m.createNewVersion(4);
        // The stored versions are 0, 1 and 4. The target 2 lies between them, so the call has to
        // notice that it is missing before undoing anything; the object added in version 1 is
        // still there afterwards.
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.setVersion(2); });
        EXPECT_EQ(m.getNAssocObjects(), 1);
        EXPECT_EQ(graphOf(m).currentVersion, 4);
    }
}

TEST(GeomManagerVersions, UndoAndRedoRestoreTheSameObjects) {
    GeomManager m;
    managertest::build(m, managertest::scenario());
    const auto at0 = liveObjects(m);
    m.createNewVersion(1);
    // Covers several kinds of change in one version: a new object with two parents, a placeholder
    // for the unknown {7}, a release, added references and a cleanup.
    managertest::build(m, {{{4}, {{2}, {2, 1}}, {3, 3, 1}}, {{5}, {{7}}, {1, 1, 0}}});
    m.removeAssoc({3, 1});
    m.addReference({1}, 3);
    m.cleanupGraph();
    const auto at1 = liveObjects(m);
    const auto state1 = managertest::stateOf(m);
    m.setVersion(0);
    // Compares addresses, not just content: undoing puts back the very objects that were there
    // before, and redoing does the same for those of version 1.
    EXPECT_EQ(liveObjects(m), at0);
    m.setVersion(1);
    EXPECT_EQ(liveObjects(m), at1);
    managertest::expectState(state1, managertest::stateOf(m));
}

TEST(GeomManagerVersions, RandomSequencesMatchTheReferenceModel) {
    constexpr int poolSize = 30;
    // The pool mixes short and long IDs that share first elements: 3 gives {3} and 23 gives {3,
    // 1}. Counts depend on the pool number alone, for example {3, 2, 1} for 5, so a placeholder
    // gets the same counts as a later registration of its ID.
    auto poolId = [](int k) { return k < 20 ? ID{k} : ID{k - 20, 1}; };
    auto countsOf = [](int k) { return std::vector<int>{1 + k % 3, 1 + k % 2, k % 2}; };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        GeomManager m;
        managertest::RefModel model;
        int step = 0;
        try {
        for (; step < 250; ++step) {
            const int op = pick(100);
            // The graph is changed at the highest version alone. Below it the tests on atTop fail,
            // so draws under 83 fall through to the version switch as well: 93 of 100 draws then
            // move to a stored version and the run soon returns to the top.
            const bool atTop = model.current() == model.highest();
            if (op < 35 && atTop) {
                // Parents come from lower pool entries, so links make no cycle.
                const int k = pick(poolSize);
                IDList parents;
                std::vector<std::vector<int>> parentCounts;
                // Entry 0 has no lower entries, so it gets no parents; drawing from an empty range
                // would not be valid either. Others get up to two, and the same parent may be
                // drawn twice.
                const int np = k == 0 ? 0 : pick(3);
                for (int i = 0; i < np; ++i) {
                    const int q = pick(k);
                    parents.push_back(poolId(q));
                    parentCounts.push_back(countsOf(q));
                }
                m.addAssocObject(poolId(k), managertest::genHistory(parentCounts, countsOf(k)), parents, 1,
                                 countsOf(k));
                model.addAssocObject(poolId(k), parents, parentCounts, countsOf(k));
            } else if (op < 45 && atTop) {
                const int k = pick(poolSize);
                // Adding a reference to an ID that is not live is refused, so the draw is dropped.
                // The step still counts, and there is no change to check.
                if (!model.isLive(poolId(k))) continue;
                // Zero is drawn too: adding no references to a live object is accepted.
                const int n = pick(3);
                m.addReference(poolId(k), n);
                model.addReference(poolId(k), n);
            } else if (op < 70 && atTop) {
                // Callers release only references they hold, or IDs without a live object.
                const int k = pick(poolSize);
                // Releasing a live object without a caller's reference would take away one that
                // belongs to a child's link, and the counts would no longer match the links. IDs
                // that are not live are let through, as both sides ignore them.
                if (model.isLive(poolId(k)) && model.callerRefs(poolId(k)) == 0) continue;
                m.releaseAssoc(poolId(k));
                model.releaseAssoc(poolId(k));
            } else if (op < 75 && atTop) {
                m.cleanupGraph();
                model.cleanup();
            } else if (op < 83 && atTop) {
                // Goes up by 1 or 2, so the stored numbers have gaps.
                const int v = model.current() + 1 + pick(2);
                m.createNewVersion(v);
                model.createNewVersion(v);
            } else if (op < 93) {
                const std::vector<int> stored = model.stored();
                const int v = stored[pick(static_cast<int>(stored.size()))];
                const int from = model.current();
                const auto before = liveObjects(m);
                m.setVersion(v);
                model.setVersion(v);
                // The highest version is read after the switch. If the version just left had been
                // released, the switch may have dropped it from the top, and then it no longer
                // equals the highest and is not returned to. Otherwise going back must give the
                // same objects at the same addresses.
                if (pick(2) == 0 && from == model.highest()) {
                    // Straight back: the very objects of before.
                    m.setVersion(from);
                    model.setVersion(from);
                    EXPECT_EQ(liveObjects(m), before);
                }
            } else {
                const std::vector<int> stored = model.stored();
                // The current version and those in the middle are drawn as well, so releases that
                // take effect only later are covered.
                const int v = stored[pick(static_cast<int>(stored.size()))];
                m.releaseVersion(v);
                model.releaseVersion(v);
            }
            EXPECT_EQ(storedVersions(m), model.stored());
            EXPECT_EQ(graphOf(m).currentVersion, model.current());
            EXPECT_EQ(m.getNAssocObjects(), static_cast<int>(model.state().size()));
            managertest::expectState(model.state(), managertest::stateOf(m));
            // After a first difference the graph and the model no longer agree, so further steps
            // would only repeat the failure.
            if (testing::Test::HasFailure()) return;
        }
        } catch (const qnbase::Exception& e) {
            // An exception ends the run, and the step number together with the seed in the trace
            // is enough to replay it.
            ADD_FAILURE() << "step " << step << ": " << e.toString();
            return;
        }
    }
}

// ------------------------------------------------------------------------------------------
// Cleanup and checksum

TEST(GeomManagerCleanup, ChainWithOnlyTheLastReferenced) {
    // R <- X <- D, only D referenced by a caller: X's link to R is cut and R goes.
    GeomManager m;
    managertest::build(m, {{{1}, {}, {2, 1, 0}}, {{2}, {{1}}, {2, 1, 0}}, {{3}, {{2}}, {2, 1, 0}}});
    // After these two releases {1} and {2} each have a count of 1, held by the link of their
    // child, and {3} alone has the caller's reference.
    m.releaseAssoc({1});
    m.releaseAssoc({2});
    m.createNewVersion(1);
    m.cleanupGraph();
    managertest::expectState({{{2}, {1, {}, {2, 1, 0}}}, {{3}, {1, {{2}}, {2, 1, 0}}}}, managertest::stateOf(m));
    EXPECT_EQ(m.getAssocObject({2}).history, nullptr);
    const std::size_t n = records(m);
    EXPECT_GT(n, 0u);
    m.cleanupGraph();
    // The second cleanup finds nothing to cut and records nothing, although it still advances the
    // stamp counter.
    EXPECT_EQ(records(m), n);
    // The stamps: two walks, S1 = 3 and S2 = 4.
    EXPECT_EQ(graphOf(m).stamp, 8u);
    // The undo brings back the removed root and both halves of the cut link, the parent ID and the
    // history.
    m.setVersion(0);
    EXPECT_EQ(m.getNAssocObjects(), 3);
    EXPECT_EQ(m.getAssocObject({2}).parents, (IDList{{1}}));
    EXPECT_NE(m.getAssocObject({2}).history, nullptr);
}

TEST(GeomManagerCleanup, ReferencedGraphIsLeftAlone) {
    GeomManager m;
    managertest::build(m, managertest::scenario());
    m.createNewVersion(1);
    const managertest::State before = managertest::stateOf(m);
    m.cleanupGraph();
    managertest::expectState(before, managertest::stateOf(m));
    // The caller still holds a reference to each object of the scenario, so no link is cut. The
    // stamps set during the walks are not recorded as changes.
    EXPECT_EQ(records(m), 0u);
}

TEST(GeomManagerCleanup, RandomGraphsAgainstBruteForce) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        GeomManager m;
        managertest::RefModel model;
        const int n = 2 + pick(39);
        for (int k = 0; k < n; ++k) {
            IDList parents;
            std::vector<std::vector<int>> parentCounts;
            const int np = k == 0 ? 0 : pick(4);
            for (int i = 0; i < np; ++i) {
                // Parents have lower numbers, so the graph has no cycles; repeated parents are
                // possible and count as separate links.
                parents.push_back({pick(k)});
                parentCounts.push_back({2, 1, 0});
            }
            m.addAssocObject({k}, managertest::genHistory(parentCounts, {2, 1, 0}), parents, 1, {2, 1, 0});
            model.addAssocObject({k}, parents, parentCounts, {2, 1, 0});
        }
        // Callers drop some of their references.
        for (int k = 0; k < n; ++k)
            if (pick(3) != 0) {
                m.releaseAssoc({k});
                model.releaseAssoc({k});
            }
        // The brute force: needed when it or an ancestor holds a caller's reference.
        const managertest::State before = model.state();
        std::map<ID, int> incoming;
        // Counts the links into each parent, repeated ones included. The reference count minus
        // this number is what callers hold: a count of 3 with two incoming links leaves one
        // caller's reference.
        for (const auto& [id, s] : before)
            for (const ID& p : s.parents) ++incoming[p];
        std::map<ID, bool> needed;
        for (const auto& [id, s] : before) {
            std::vector<ID> todo{id};
            std::set<ID> seen;
            bool any = false;
            // Walks from the object up through its parents and stops at the first one with a
            // caller's reference. The set of visited IDs keeps shared ancestors from being walked
            // again.
            while (!todo.empty() && !any) {
                const ID x = todo.back();
                todo.pop_back();
                if (!seen.insert(x).second) continue;
                const managertest::Snapshot& sx = before.at(x);
                any = sx.refCount - incoming[x] > 0;
                todo.insert(todo.end(), sx.parents.begin(), sx.parents.end());
            }
            needed[id] = any;
        }
        m.createNewVersion(1);
        m.cleanupGraph();
        model.cleanup();
        const managertest::State after = managertest::stateOf(m);
        managertest::expectState(model.state(), after);
        for (const auto& [id, s] : after) {
            // A surviving object has no parents exactly when it was not needed or was a root
            // before. In a chain where just the last child is referenced, that child keeps its
            // parent, and the parent survives but loses its own link.
            EXPECT_EQ(s.parents.empty(), !needed.at(id) || before.at(id).parents.empty()) << managertest::text(id);
            EXPECT_EQ(m.getAssocObject(id).history == nullptr, s.parents.empty());
        }
        const std::size_t recorded = records(m);
        m.cleanupGraph();
        // Cleanup is complete after one pass: a second one adds no records and leaves the state
        // alone.
        EXPECT_EQ(records(m), recorded);
        managertest::expectState(model.state(), managertest::stateOf(m));
        if (testing::Test::HasFailure()) return;
    }
}

TEST(GeomManagerCleanup, ChecksumGoldenValues) {
    // Values of tests/tvgeom/assoc/oracles/managerchecksum.py.
    GeomManager empty;
    EXPECT_EQ(empty.calculateCheckSum(), 0u);

    GeomManager one;
    one.addAssocObject({1}, nullptr, {}, 1, {4, 4, 1});
    EXPECT_EQ(one.calculateCheckSum(), 1061365126u);

    GeomManager s;
    managertest::build(s, managertest::scenario());
    EXPECT_EQ(s.calculateCheckSum(), 94090905127140u);

    GeomManager neg;
    // Negative numbers in the ID, the keep value, the counts and the references check how signed
    // values enter the sum.
    neg.addAssocObject({-1, 7}, nullptr, {}, -3, {0, -1, 2});
    AssocObject& o = neg.getAssocObject({-1, 7});
    o.refCount = -2;
    // Written directly into the object. {-5} is not registered, so the sum can use no more than
    // the parent's ID.
    o.parents = {{-5}};
    o.adjInfo = std::make_shared<AssocAdjInfo>(2, Array<int, 2>(2, 0));
    EXPECT_EQ(neg.calculateCheckSum(), 3418210655u);
}

TEST(GeomManagerCleanup, ChecksumIgnoresOrderHistoriesAndAdjacencyContent) {
    GeomManager m;
    managertest::build(m, managertest::scenario());
    // Another slot order: the same graph built in a table that starts without slots.
    GeomManager r;
    // An empty table grows as objects are added, instead of starting with 2048 slots, so the same
    // keys land in other slots.
    graphOf(r).objects = AssocGraph::Table();
    managertest::build(r, managertest::scenario());
    managertest::expectState(managertest::stateOf(m), managertest::stateOf(r));
    std::vector<ID> orderM, orderR;
    for (auto item : graphOf(m).objects) orderM.push_back(item.key());
    for (auto item : graphOf(r).objects) orderR.push_back(item.key());
    // Makes sure that the two orders really differ; if they were equal, the matching sums below
    // would say nothing about order.
    EXPECT_NE(orderM, orderR);
    const std::uint64_t sum = m.calculateCheckSum();
    EXPECT_EQ(r.calculateCheckSum(), sum);
    EXPECT_EQ(GeomManager(m).calculateCheckSum(), sum);

    // A changed history or stamp and work leave it.
    m.getAssocObject({2}).history = managertest::genHistory({{1, 1, 1}}, {5, 6, 1});
    m.getAssocObject({3}).stamp = 99;
    m.getAssocObject({3}).work = 7;
    EXPECT_EQ(m.calculateCheckSum(), sum);
    // Adjacency information changes it; its content does not.
    m.setAdjInfo({2}, std::make_shared<AssocAdjInfo>(2, Array<int, 2>(2, 0)));
    const std::uint64_t withAdj = m.calculateCheckSum();
    EXPECT_NE(withAdj, sum);
    // Set through the field because setAdjInfo would keep the value that is already there.
    m.getAssocObject({2}).adjInfo = std::make_shared<AssocAdjInfo>(5, Array<int, 2>(2, 0));
    EXPECT_EQ(m.calculateCheckSum(), withAdj);
}

// ------------------------------------------------------------------------------------------
// Sketch builders

// The (input, output) pairs of map (d, d), each +1.
std::vector<std::pair<int, int>> pairsOf(const GeomAssoc& a, int d) {
    const assoctest::Dense m = assoctest::dense(a.getAssocMapRef(d));
    std::vector<std::pair<int, int>> out;
    for (int j = 0; j < m.n; ++j)
        for (int i = 0; i < m.m; ++i)
            if (m.stored(i, j)) {
                EXPECT_EQ(m.val(i, j), 1.0);
                out.emplace_back(j, i);
            }
    std::sort(out.begin(), out.end());
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

Pairs identity(int n) {
    Pairs p;
    for (int k = 0; k < n; ++k) p.emplace_back(k, k);
    return p;
}

TEST(GeomManagerSketch, MapsOfTheSketchOperations) {
    // The expected map from one parent. Dimension 2 has one column more than the parent has
    // domains, for the exterior: a parent with {4, 4, 2} gives {4, 4, 3}.
    struct Map {
        Pairs vertices, edges;
        std::vector<int> nIn;  // columns per dimension, the exterior included
    };
    struct Case {
        const char* name;
        std::function<void(GeomManager&)> run;
        std::vector<int> counts;  // stored output counts
        IDList parents;
        std::vector<Map> maps;
        int firstParentRefs;  // the first parent's count afterwards (the others have 1)
    };
    // Takes the chain edges, extra vertices and extra edges of each curve. The returned function
    // copies these lists, because it runs after this call has ended.
    auto composite = [](std::vector<int> e, std::vector<int> v, std::vector<int> x, bool closed) {
        return [=](GeomManager& m) {
            m.addSketchCompositeCurveAssoc({20}, {{1}, {2}}, qnvec::Vector<int>(e.begin(), e.end()),
                                           qnvec::Vector<int>(v.begin(), v.end()),
                                           qnvec::Vector<int>(x.begin(), x.end()), closed);
        };
    };
    // Numbering shown on the open composite with e {1, 1}, v {1, 2} and x {2, 0}: chain vertices 0
    // to 2 come first, then extra vertex 3 of the first curve and 4 and 5 of the second, 6 in all.
    // Chain edges are 0 and 1, and the first curve's extra edges 2 and 3. In a closed chain, or a
    // polygon with as many vertices as segments, the last end vertex maps back to 0.
    const Case cases[] = {
        {"auxiliary entities, nothing added",
         [](GeomManager& m) {
             addRoot(m, {1}, {4, 4, 2});
             m.addSketchAuxEntAssoc({20}, {1}, 0, 0);
         },
         {4, 4, 0},
         {{1}},
         {{identity(4), identity(4), {4, 4, 3}}},
         2},
        {"auxiliary entities added",
         [](GeomManager& m) {
             addRoot(m, {1}, {4, 4, 2});
             // Two vertices and one edge are added to 4 and 4, giving {6, 5, 0}. They are numbered
             // after the input's, so the input keeps its numbers and the new entities have no
             // pairs.
             m.addSketchAuxEntAssoc({20}, {1}, 2, 1);
         },
         {6, 5, 0},
         {{1}},
         {{identity(4), identity(4), {4, 4, 3}}},
         2},
        {"auxiliary points",
         [](GeomManager& m) {
             addRoot(m, {1}, {3, 2, 0});
             // Each point is a parent of its own with one vertex, appended after the curve's 3
             // vertices: {8} becomes vertex 3 and {9} vertex 4.
             m.addSketchAuxPointAssoc({20}, {1}, {{8}, {9}});
         },
         {5, 2, 0},
         {{1}, {8}, {9}},
         {{identity(3), identity(2), {3, 2, 1}}, {{{0, 3}}, {}, {1, 0, 1}}, {{{0, 4}}, {}, {1, 0, 1}}},
         2},
        {"circle sector",
         [](GeomManager& m) {
             addRoot(m, {1}, {6, 5, 1});
             // Input edges 0 to 2 merge into output edge 0, while 3 and 4 become 1 and 2. Vertices
             // 1, 2 and 5 have no pair.
             m.addSketchCircleSectorAssoc({20}, {1}, {});
         },
         {3, 3, 0},
         {{1}},
         {{{{0, 0}, {3, 1}, {4, 2}}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}}, {6, 5, 2}}},
         2},
        {"circle sector with a second ID",
         [](GeomManager& m) {
             addRoot(m, {1}, {6, 5, 1});
             m.addSketchCircleSectorAssoc({20}, {1}, {6});
         },
         {3, 3, 0},
         {{1}, {6}},
         {{{{0, 0}, {3, 1}, {4, 2}}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}}, {6, 5, 2}},
          {identity(3), identity(3), {3, 3, 1}}},
         2},
        {"open composite of 2 and 3 chain edges",
         composite({2, 3}, {0, 0}, {0, 0}, false),
         {6, 5, 0},
         {{1}, {2}},
         {{{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}}, {3, 2, 1}},
          {{{0, 2}, {1, 3}, {2, 4}, {3, 5}}, {{0, 2}, {1, 3}, {2, 4}}, {4, 3, 1}}},
         1},
        {"closed composite of 2 and 3 chain edges",
         composite({2, 3}, {0, 0}, {0, 0}, true),
         {5, 5, 0},
         {{1}, {2}},
         {{{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}}, {3, 2, 1}},
          {{{0, 2}, {1, 3}, {2, 4}, {3, 0}}, {{0, 2}, {1, 3}, {2, 4}}, {4, 3, 1}}},
         1},
        {"open composite with extra vertices and edges",
         composite({1, 1}, {1, 2}, {2, 0}, false),
         {6, 4, 0},
         {{1}, {2}},
         {{{{0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 2}, {2, 3}}, {3, 3, 1}},
          {{{0, 1}, {1, 2}, {2, 4}, {3, 5}}, {{0, 1}}, {4, 1, 1}}},
         1},
        {"interpolation curve with two leading vertices from one edge",
         [](GeomManager& m) {
             addRoot(m, {1}, {2, 1, 0});
             m.addSketchIpolCurveAssoc({20}, {1}, {{8}, {9}}, 1, 2);
         },
         {4, 1, 0},
         {{1}, {8}, {9}},
         {{{{0, 0}, {1, 1}}, {{0, 0}}, {2, 1, 1}}, {{{0, 2}}, {}, {1, 0, 1}}, {{{0, 3}}, {}, {1, 0, 1}}},
         2},
        {"interpolation curve with two leading vertices from two edges",
         [](GeomManager& m) {
             addRoot(m, {1}, {3, 2, 0});
             // With two input edges, both map to output edge 0, and input vertex 0 maps to both
             // leading vertices 0 and 1. The point comes after these, as vertex 2.
             m.addSketchIpolCurveAssoc({20}, {1}, {{8}}, 2, 2);
         },
         {3, 1, 0},
         {{1}, {8}},
         {{{{0, 0}, {0, 1}}, {{0, 0}, {1, 0}}, {3, 2, 1}}, {{{0, 2}}, {}, {1, 0, 1}}},
         2},
        {"interpolation curve with one leading vertex",
         [](GeomManager& m) {
             addRoot(m, {1}, {2, 1, 0});
             m.addSketchIpolCurveAssoc({20}, {1}, {{8}}, 1, 1);
         },
         {2, 1, 0},
         {{1}, {8}},
         {{{{0, 0}}, {{0, 0}}, {2, 1, 1}}, {{{0, 1}}, {}, {1, 0, 1}}},
         2},
        {"polygon of 3 segments with 3 vertices",
         [](GeomManager& m) { m.addSketchPolygonAssoc({20}, {{1}, {2}, {3}}, 3); },
         {3, 3, 0},
         {{1}, {2}, {3}},
         {{{{0, 0}, {1, 1}}, {{0, 0}}, {2, 1, 1}},
          {{{0, 1}, {1, 2}}, {{0, 1}}, {2, 1, 1}},
          {{{0, 2}, {1, 0}}, {{0, 2}}, {2, 1, 1}}},
         1},
        {"polygon of 3 segments with 4 vertices",
         [](GeomManager& m) { m.addSketchPolygonAssoc({20}, {{1}, {2}, {3}}, 4); },
         {4, 3, 0},
         {{1}, {2}, {3}},
         {{{{0, 0}, {1, 1}}, {{0, 0}}, {2, 1, 1}},
          {{{0, 1}, {1, 2}}, {{0, 1}}, {2, 1, 1}},
          {{{0, 2}, {1, 3}}, {{0, 2}}, {2, 1, 1}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        try {
            c.run(m);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            // A case that throws is reported, and the remaining cases still run.
            continue;
        }
        const AssocObject& o = m.getAssocObject({20});
        EXPECT_EQ(o.entityCounts, c.counts);
        EXPECT_EQ(o.keepInfo, 0);
        EXPECT_EQ(o.parents, c.parents);
        ASSERT_NE(o.history, nullptr);
        ASSERT_EQ(o.history->getNParents(), static_cast<int>(c.maps.size()));
        // Builders store 0 domains whatever the input has, so the domain map has a single row, the
        // exterior.
        const std::vector<int> nOut{c.counts[0], c.counts[1], 1};
        for (std::size_t i = 0; i < c.maps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "map " << i);
            EXPECT_EQ(o.history->getParentIndex(static_cast<int>(i)), static_cast<int>(i));
            const GeomAssoc& a = *o.history->getParentMap(static_cast<int>(i));
            ASSERT_EQ(a.getSdim(), 2);
            EXPECT_EQ(pairsOf(a, 0), c.maps[i].vertices);
            EXPECT_EQ(pairsOf(a, 1), c.maps[i].edges);
            for (int d = 0; d < 3; ++d) {
                EXPECT_EQ(a.getAssocMapRef(d).getM(), nOut[d]) << d;
                EXPECT_EQ(a.getAssocMapRef(d).getN(), c.maps[i].nIn[d]) << d;
            }
            // The domain map holds no pairs, except the exterior of a general identity.
            const Pairs domains = pairsOf(a, 2);
            EXPECT_TRUE(domains.empty() || (domains == Pairs{{0, 0}}));
            // Parents the graph did not know became placeholders with the map's input counts.
            const std::vector<int> parentCounts = m.getNEntities(c.parents[i]);
            EXPECT_EQ(parentCounts[0], c.maps[i].nIn[0]);
            EXPECT_EQ(parentCounts[1], c.maps[i].nIn[1]);
        }
        // The first parent has 2 references when the case registered it itself, the caller's and
        // the link's, and 1 when the builder created it as a placeholder. The other parents are
        // held by the link alone.
        for (std::size_t i = 0; i < c.parents.size(); ++i)
            EXPECT_EQ(m.getAssocObject(c.parents[i]).refCount, i == 0 ? c.firstParentRefs : 1);
    }
}

TEST(GeomManagerSketch, PointReferences) {
    // A point already live ends one reference higher (the output's link); a new one with the
    // link alone.
    GeomManager m;
    addRoot(m, {1}, {3, 2, 0});
    addRoot(m, {8}, {1, 0, 0});
    m.addSketchAuxPointAssoc({20}, {1}, {{8}, {9}});
    EXPECT_EQ(m.getAssocObject({8}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({9}).refCount, 1);
    EXPECT_EQ(m.getNEntities({9}), (std::vector<int>{1, 0, 0}));

    // An output already live only gains a reference: no link is made, and the points the call
    // created go again.
    m.addSketchIpolCurveAssoc({20}, {1}, {{10}, {8}}, 1, 2);
    EXPECT_EQ(m.getAssocObject({20}).refCount, 2);
    EXPECT_EQ(m.getAssocObject({20}).parents, (IDList{{1}, {8}, {9}}));
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.getAssocObject({10}); });
    EXPECT_EQ(m.getAssocObject({8}).refCount, 2);
}

TEST(GeomManagerSketch, CountsThatCannotBeNumberedAreRefused) {
    struct Case {
        const char* name;
        std::function<void(GeomManager&)> run;
    };
    using V = qnvec::Vector<int>;
    const Case cases[] = {
        {"polygon with segments and no vertex", [](GeomManager& m) { m.addSketchPolygonAssoc({20}, {{1}}, 0); }},
        {"polygon with a negative vertex count", [](GeomManager& m) { m.addSketchPolygonAssoc({20}, {}, -1); }},
        {"closed composite without chain edges",
         [](GeomManager& m) { m.addSketchCompositeCurveAssoc({20}, {{1}}, V{0}, V{1}, V{0}, true); }},
        {"composite with a negative count",
         [](GeomManager& m) { m.addSketchCompositeCurveAssoc({20}, {{1}, {2}}, V{2, 1}, V{0, -1}, V{0, 0}, false); }},
        {"composite with a short count list",
         [](GeomManager& m) { m.addSketchCompositeCurveAssoc({20}, {{1}, {2}}, V{2, 1}, V{0}, V{0, 0}, false); }},
        {"composite with a long count list",
         [](GeomManager& m) { m.addSketchCompositeCurveAssoc({20}, {{1}}, V{2}, V{0}, V{0, 0}, false); }},
        {"auxiliary entities with a negative count", [](GeomManager& m) { m.addSketchAuxEntAssoc({20}, {5}, -1, 0); }},
        {"interpolation curve with negative input edges",
         [](GeomManager& m) { m.addSketchIpolCurveAssoc({20}, {5}, {{8}}, -1, 1); }},
        {"circle sector of a curve of one edge", [](GeomManager& m) { m.addSketchCircleSectorAssoc({20}, {6}, {}); }},
        {"input without three counts", [](GeomManager& m) { m.addSketchAuxPointAssoc({20}, {7}, {{8}}); }},
        {"input not live", [](GeomManager& m) { m.addSketchAuxEntAssoc({20}, {9}, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomManager m;
        addRoot(m, {5}, {2, 1, 0});
        addRoot(m, {6}, {2, 1, 0});
        // Two counts instead of three, so a builder that reads the domain count has to check the
        // length first.
        addRoot(m, {7}, {2, 1});
        m.createNewVersion(1);
        const managertest::State before = managertest::stateOf(m);
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { c.run(m); });
        // The calls have to check their input before registering anything: a point such as {8}
        // left behind by a refused call would show up here or in the records.
        managertest::expectState(before, managertest::stateOf(m));
        EXPECT_EQ(records(m), 0u);
    }
}

TEST(GeomManagerSketch, BuildersAreRecorded) {
    GeomManager m;
    addRoot(m, {1}, {3, 2, 0});
    m.createNewVersion(1);
    m.addSketchAuxPointAssoc({20}, {1}, {{8}});
    m.addSketchPolygonAssoc({21}, {{20}, {30}}, 2);
    // The five are {1}, the point {8}, {20}, the polygon {21} and the placeholder {30} for its
    // unknown second segment.
    EXPECT_EQ(m.getNAssocObjects(), 5);
    m.setVersion(0);
    EXPECT_EQ(m.getNAssocObjects(), 1);
    m.setVersion(1);
    EXPECT_EQ(m.getNAssocObjects(), 5);
    // The redo also restores the counts: {20} has the caller's reference and the link from {21}.
    EXPECT_EQ(m.getAssocObject({20}).refCount, 2);
}

}  // namespace
