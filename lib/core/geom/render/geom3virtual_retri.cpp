// RenderFaceUpdate's retriangulation of a merged face and its single steps.
#include "geom3virtual_render.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"

// Split off geom3virtual_render.cpp: failures name the source unit geom3virtual_render.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual_render"))

using qnvec::DVec3;

void RenderFaceUpdate::updateTriangulation(const QnIntHashSet&, const std::vector<DVec3>&, RenderVertexArray&,
                                           DirectLevelMap<int>&, std::vector<int>&, std::vector<RenderTriUpdate>&,
                                           std::vector<int>&, const MergedSegMap&) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "updateTriangulation");
}

void RenderFaceUpdate::bisectNonMfdTriEdg(const SortedIntPairHash<int>&, const SortedIntPairHashMap<bool>&,
                                          RenderVertexArray&, DirectLevelMap<int>&, std::vector<int>&,
                                          std::vector<RenderTriUpdate>&, std::vector<int>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "bisectNonMfdTriEdg");
}

void RenderFaceUpdate::bisectSpanningTriEdg(const SortedIntPairHash<int>&, const SortedIntPairHashMap<bool>&,
                                            RenderVertexArray&, DirectLevelMap<int>&, std::vector<int>&,
                                            std::vector<RenderTriUpdate>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "bisectSpanningTriEdg");
}

void RenderFaceUpdate::partitionMergedTriEdg(const MergedSegMap&, const std::vector<DVec3>&, RenderVertexArray&,
                                             DirectLevelMap<int>&, std::vector<int>&, std::vector<RenderTriUpdate>&,
                                             SortedIntPairHashMap<bool>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "partitionMergedTriEdg");
}

void RenderFaceUpdate::removedCollapsedComponents(const QnIntHashSet&, const SortedIntPairHash<int>&,
                                                  const std::map<int, int>&, SortedIntPairHashMap<bool>&,
                                                  RenderVertexArray&, const DirectLevelMap<int>&, std::vector<int>&,
                                                  std::vector<RenderTriUpdate>&, qnvec::TvBoolVector&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "removedCollapsedComponents");
}

void RenderFaceUpdate::mergePointsAndRemoveTris(const QnIntHashSet&, const SortedIntPairHash<int>&,
                                                const qnvec::SmallSet<int, 4>&, bool, bool,
                                                SortedIntPairHashMap<bool>&, RenderVertexArray&, std::vector<int>&,
                                                VertexTriangles&, std::vector<RenderTriUpdate>&, qnvec::TvBoolVector&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "mergePointsAndRemoveTris");
}

void RenderFaceUpdate::mergePointsAndRemoveTrisLoop(const qnvec::SmallSet<int, 4>&, RenderVertexArray&,
                                                    SortedIntPairHashMap<bool>&, VertexTriangles&,
                                                    std::vector<RenderTriUpdate>&, qnvec::TvBoolVector&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "mergePointsAndRemoveTrisLoop");
}

void RenderFaceUpdate::determineTrisToRemove(const qnvec::SmallSet<int, 4>&, int, int, const std::map<int, int>&,
                                             const std::vector<qnvec::SmallSet<int, 4>>&, const RenderVertexArray&,
                                             const VertexTriangles&, const std::vector<RenderTriUpdate>&,
                                             qnvec::SparseIndexSet<4>&, int&, qnvec::SmallSet<int, 2>&,
                                             const std::set<std::pair<int, int>>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "determineTrisToRemove");
}

bool RenderFaceUpdate::checkTrisToRemove(const qnvec::SmallSet<int, 4>&, int, int, const qnvec::SparseIndexSet<4>&,
                                         const qnvec::SmallSet<int, 2>&, const QnIntHashSet&,
                                         const SortedIntPairHashMap<bool>&, const SortedIntPairHash<int>&,
                                         const std::vector<RenderTriUpdate>&, const std::vector<int>&,
                                         const VertexTriangles&, const qnvec::TvBoolVector&, std::pair<int, int>&,
                                         std::set<std::pair<int, int>>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "checkTrisToRemove");
}

bool RenderFaceUpdate::checkEdgPartition(int, int, const SortedIntPairHashMap<bool>&, const SortedIntPairHash<int>&,
                                         const std::vector<RenderTriUpdate>&, const VertexTriangles&,
                                         const qnvec::TvBoolVector&, std::pair<int, int>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "checkEdgPartition");
}

void RenderFaceUpdate::bisectTriEdg(const std::pair<int, int>&, RenderVertexArray&, std::vector<int>&,
                                    VertexTriangles&, std::vector<RenderTriUpdate>&, qnvec::TvBoolVector&,
                                    std::map<int, int>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "bisectTriEdg");
}

int RenderFaceUpdate::getAdjTri(int, int, const VertexTriangles&, const std::vector<RenderTriUpdate>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "getAdjTri");
}

bool RenderFaceUpdate::isTriangle(int, int, int, const VertexTriangles&, const std::vector<RenderTriUpdate>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "isTriangle");
}

void RenderFaceUpdate::swapTriEdg(const std::set<int>&, const SortedIntPairHashMap<bool>&, RenderVertexArray&,
                                  const std::vector<int>&, std::vector<RenderTriUpdate>&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "swapTriEdg");
}
