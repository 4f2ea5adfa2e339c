// Connected-component labelling of graphs: conComp for undirected edge lists and concomp
// for directed from/to arrays.
#pragma once

#include <utility>

#include "qnvecalloc.h"
#include "tvutil_export.h"

// Labels the n nodes 0 .. n - 1 by connected component over the undirected edges: comp is
// resized to n and comp[i] gets the number of i's component, numbered 0, 1, ... in the
// order of each component's smallest node. Returns the number of components. With
// freeEdges the edge array is emptied and its storage released once the adjacency is
// built. A negative n or an edge end outside 0 .. n - 1 throws "Node_index_out_of_range"
// (parameter "Index") before anything is changed.
TVUTIL_API int conComp(qnvec::Vector<int>& comp, int n, qnvec::Vector<std::pair<int, int>>& edges,
                       bool freeEdges);

// Labels the comp.size() nodes (the caller sizes comp) with 1, 2, 3, ...: a node gets the
// label of the first traversal, started from the unlabelled nodes in increasing order, that
// reaches it along edge directions from[i] -> to[i]. With both directions of every edge the
// labels are the connected components. from and to of different lengths throw
// "Input_parameters_has_incompatible_sizes", an end outside the nodes throws
// "Node_index_out_of_range"; comp is unchanged then.
TVUTIL_API void concomp(qnvec::Vector<int>& comp, const qnvec::Vector<int>& from, const qnvec::Vector<int>& to);
