// Fixtures of the geometry manager's tests: graphs built from compact lists, the scenario graph
// and chains, access to the graph behind a manager, and a naive reference model of the graph
// with version snapshots that serves as the oracle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geommanager.h"

// The graph behind a manager, for checks the public operations do not show.
struct GeomManagerTestAccess {
    static AssocGraph& graph(GeomManager& m) { return m.graph_; }
    static const AssocGraph& graph(const GeomManager& m) { return m.graph_; }
};

namespace managertest {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;

// One object of a compact graph: its ID, its parents (history entry i maps from parent i) and
// its entity counts.
struct Node {
    ID id;
    IDList parents;
    std::vector<int> counts;
};

// The history of a child of the given parent counts: entry i is createGenIdentity from
// parentCounts[i] to counts, parent index i. Null without parents.
inline std::shared_ptr<AssocHistory> genHistory(const std::vector<std::vector<int>>& parentCounts,
                                                const std::vector<int>& counts) {
    if (parentCounts.empty()) return nullptr;
    std::vector<AssocHistory::Entry> entries;
    for (std::size_t i = 0; i < parentCounts.size(); ++i)
        entries.emplace_back(static_cast<int>(i), qngeom::GeomAssoc::createGenIdentity(parentCounts[i], counts));
    return std::make_shared<AssocHistory>(entries);
}

// Registers the nodes in order (keepInfo 1). A parent's counts are those of its node in the
// list, else those of its live object, else the child's own (its placeholder gets them).
inline void build(GeomManager& m, const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
        std::vector<std::vector<int>> parentCounts;
        for (const ID& p : n.parents) {
            auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& o) { return o.id == p; });
            if (it != nodes.end())
                parentCounts.push_back(it->counts);
            else if (const AssocObject* o = GeomManagerTestAccess::graph(m).findLive(p))
                parentCounts.push_back(o->entityCounts);
            else
                parentCounts.push_back(n.counts);
        }
        m.addAssocObject(n.id, genHistory(parentCounts, n.counts), n.parents, 1, n.counts);
    }
}

// The scenario: a root R, two branches A and B from it, B continued by B2, and A rebuilt (A')
// from B2.
inline std::vector<Node> scenario() {
    return {
        {{1}, {}, {4, 4, 1}},             // R
        {{2}, {{1}}, {5, 6, 1}},          // A from R
        {{3}, {{1}}, {4, 5, 2}},          // B from R
        {{3, 1}, {{3}}, {6, 7, 2}},       // B2 from B
        {{2, 1}, {{3, 1}}, {6, 8, 1}},    // A' from B2
    };
}

// Object {k} has parent {k - 1}, for k = 0 .. n - 1.
inline std::vector<Node> chain(int n) {
    std::vector<Node> nodes;
    for (int k = 0; k < n; ++k) nodes.push_back({{k}, k > 0 ? IDList{{k - 1}} : IDList{}, {2, 1, 0}});
    return nodes;
}

// What a test compares of one live object.
struct Snapshot {
    int refCount = 0;
    IDList parents;
    std::vector<int> counts;
    bool operator==(const Snapshot&) const = default;
};
using State = std::map<ID, Snapshot>;

inline std::string text(const ID& id) {
    std::string s = "[";
    for (std::size_t i = 0; i < id.size(); ++i) s += (i ? " " : "") + std::to_string(id[i]);
    return s + "]";
}

// The live objects of a manager.
inline State stateOf(const GeomManager& m) {
    State s;
    for (auto item : GeomManagerTestAccess::graph(m).objects) {
        const AssocObject* o = item.value().get();
        if (o) s[item.key()] = Snapshot{o->refCount, o->parents, o->entityCounts};
    }
    return s;
}

inline void expectState(const State& expected, const State& actual) {
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto& [id, e] : expected) {
        auto it = actual.find(id);
        if (it == actual.end()) {
            ADD_FAILURE() << text(id) << " not live";
            continue;
        }
        EXPECT_EQ(e.refCount, it->second.refCount) << text(id);
        EXPECT_EQ(e.parents, it->second.parents) << text(id);
        EXPECT_EQ(e.counts, it->second.counts) << text(id);
    }
    for (const auto& [id, a] : actual)
        if (!expected.count(id)) ADD_FAILURE() << text(id) << " live, not expected";
}

// The graph written literally and recursively from the rules, with a snapshot of the state
// taken whenever a version is created. Small and slow on purpose.
class RefModel {
public:
    RefModel() { versions_[0] = {}; }

    const State& state() const { return live_; }
    bool isLive(const ID& id) const { return live_.count(id) != 0; }
    int current() const { return current_; }
    int highest() const { return versions_.rbegin()->first; }
    std::vector<int> stored() const {
        std::vector<int> v;
        for (const auto& [k, r] : versions_) v.push_back(k);
        return v;
    }

    // parentCounts[i]: the input counts of history entry i (the placeholder's counts).
    void addAssocObject(const ID& id, const IDList& parents, const std::vector<std::vector<int>>& parentCounts,
                        const std::vector<int>& counts) {
        if (isLive(id)) {
            ++live_[id].refCount;
            return;
        }
        live_[id] = Snapshot{1, parents, counts};
        for (std::size_t i = 0; i < parents.size(); ++i) {
            if (isLive(parents[i]))
                ++live_[parents[i]].refCount;
            else
                live_[parents[i]] = Snapshot{1, {}, parentCounts[i]};
        }
    }
    void addReference(const ID& id, int n) { live_.at(id).refCount += n; }
    // The references of a live object that no link from a live object accounts for.
    int callerRefs(const ID& id) const {
        int links = 0;
        for (const auto& [other, s] : live_) links += static_cast<int>(std::count(s.parents.begin(), s.parents.end(), id));
        return live_.at(id).refCount - links;
    }
    void releaseAssoc(const ID& id) {
        auto it = live_.find(id);
        if (it == live_.end()) return;
        if (it->second.refCount >= 2) {
            --it->second.refCount;
            return;
        }
        const IDList parents = it->second.parents;
        for (const ID& p : parents) releaseAssoc(p);
        live_.erase(id);
    }
    // Objects for which neither they nor an ancestor hold a caller's reference lose their links.
    void cleanup() {
        std::map<ID, int> incoming;
        for (const auto& [id, s] : live_)
            for (const ID& p : s.parents) ++incoming[p];
        std::map<ID, bool> memo;
        std::vector<ID> unneeded;
        for (const auto& [id, s] : live_)
            if (!needed(id, incoming, memo)) unneeded.push_back(id);
        for (const ID& id : unneeded) {
            if (!isLive(id) || live_[id].parents.empty()) continue;
            const IDList parents = live_[id].parents;
            for (const ID& p : parents) releaseAssoc(p);
            if (isLive(id)) live_[id].parents.clear();
        }
    }
    // Whether id or an ancestor holds a reference of a caller.
    bool needed(const ID& id, const std::map<ID, int>& incoming, std::map<ID, bool>& memo) const {
        if (auto m = memo.find(id); m != memo.end()) return m->second;
        const Snapshot& s = live_.at(id);
        const auto in = incoming.find(id);
        bool answer = s.refCount - (in == incoming.end() ? 0 : in->second) > 0;
        for (const ID& p : s.parents) answer = answer || needed(p, incoming, memo);
        return memo[id] = answer;
    }

    void createNewVersion(int v) {
        versions_[v] = Version{false, live_};
        current_ = v;
        purge();
    }
    // The state of version v: the snapshot of the next stored version above it, else the top.
    void setVersion(int v) {
        if (v == current_) return;
        if (current_ == highest()) top_ = live_;
        auto next = versions_.upper_bound(v);
        live_ = next == versions_.end() ? top_ : next->second.created;
        current_ = v;
        purge();
    }
    void releaseVersion(int v) {
        versions_.at(v).released = true;
        purge();
    }

private:
    struct Version {
        bool released = false;
        State created;
    };
    void purge() {
        while (versions_.begin()->second.released && versions_.begin()->first != current_)
            versions_.erase(versions_.begin());
        while (true) {
            auto last = std::prev(versions_.end());
            if (!last->second.released || last->first == current_) break;
            top_ = last->second.created;
            versions_.erase(last);
        }
    }

    State live_;
    State top_;
    std::map<int, Version> versions_;
    int current_ = 0;
};

}  // namespace managertest
