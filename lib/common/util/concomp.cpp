// conComp and concomp: component labelling by explicit last-in-first-out traversal.
#include "concomp.h"

#include "exception.h"

// Both functions turn links into per-node neighbour lists, then flood from each node not yet
// reached and give one label to what the flood reaches. conComp enters an edge at both its nodes,
// numbers from 0 and returns the count of labels. concomp takes n from the size of comp, numbers
// from 1 and follows a pair from from[i] to to[i] alone, so a two-way link has to be listed both
// ways. Bad indices throw before comp is written.
int conComp(qnvec::Vector<int>& comp, int n, qnvec::Vector<std::pair<int, int>>& edges, bool freeEdges) {
    if (n < 0) QN_THROW("Node_index_out_of_range", "Index", n);
    for (const auto& e : edges) {
        if (e.first < 0 || e.first >= n) QN_THROW("Node_index_out_of_range", "Index", e.first);
        if (e.second < 0 || e.second >= n) QN_THROW("Node_index_out_of_range", "Index", e.second);
    }

    // The neighbours of v occupy adj from offsets[v] up to, not including, offsets[v + 1]. For n =
    // 3 and edges (0, 1), (1, 2) the counts 1, 2, 1 add up to offsets 0, 1, 3, 4.
    qnvec::Vector<int> offsets(static_cast<size_t>(n) + 1, 0);
    for (const auto& e : edges) {
        ++offsets[e.first + 1];
        ++offsets[e.second + 1];
    }
    for (int i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
    qnvec::Vector<int> adj(offsets[n]);
    {
        qnvec::Vector<int> fill(offsets.begin(), offsets.end() - 1);
        for (const auto& e : edges) {
            adj[fill[e.first]++] = e.second;
            adj[fill[e.second]++] = e.first;
        }
    }
    // adj holds the edges from here on, so the caller's list can be emptied before the traversal.
    if (freeEdges) qnvec::Vector<std::pair<int, int>>().swap(edges);

    comp.assign(n, -2);
    qnvec::Vector<int> work;
    int label = 0;
    for (int i = 0; i < n; ++i) {
        if (comp[i] != -2) continue;
        work.push_back(i);
        while (!work.empty()) {
            const int v = work.back();
            work.pop_back();
            comp[v] = label;
            for (int k = offsets[v]; k < offsets[v + 1]; ++k) {
                const int w = adj[k];
                if (comp[w] == -2) {
                    // Marked when pushed, not when popped, so a node enters the stack once.
                    comp[w] = -1;
                    work.push_back(w);
                }
            }
        }
        ++label;
    }
    return label;
}

void concomp(qnvec::Vector<int>& comp, const qnvec::Vector<int>& from, const qnvec::Vector<int>& to) {
    if (from.size() != to.size())
        QN_THROW("Input_parameters_has_incompatible_sizes", "Size", from.size(), "from and to differ in length");
    const int n = static_cast<int>(comp.size());
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i] < 0 || from[i] >= n) QN_THROW("Node_index_out_of_range", "Index", from[i]);
        if (to[i] < 0 || to[i] >= n) QN_THROW("Node_index_out_of_range", "Index", to[i]);
    }

    qnvec::Vector<int> offsets(static_cast<size_t>(n) + 1, 0);
    for (int f : from) ++offsets[f + 1];
    for (int i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
    qnvec::Vector<int> adj(offsets[n]);
    {
        qnvec::Vector<int> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < from.size(); ++i) adj[fill[from[i]]++] = to[i];
    }

    qnvec::Vector<char> visited(n, 0);
    qnvec::Vector<int> work;
    int label = 1;
    for (int i = 0; i < n; ++i) {
        if (visited[i] != 0) continue;
        work.push_back(i);
        while (!work.empty()) {
            const int v = work.back();
            work.pop_back();
            visited[v] = 2;
            comp[v] = label;
            for (int k = offsets[v]; k < offsets[v + 1]; ++k) {
                const int w = adj[k];
                if (visited[w] == 0) {
                    // 1 means waiting on the stack, 2 means labelled.
                    visited[w] = 1;
                    work.push_back(w);
                }
            }
        }
        ++label;
    }
}
