// The requests of the remove-details operations and the edge and vertex steps.
#include "removedetailsoperation.h"

#include "exception.h"
#include "geom3virtual.h"
#include "prop.h"

#undef QN_SRC
#define QN_SRC (std::string("removedetailsoperation"))

namespace qngeom {

namespace {

[[noreturn]] void unsupported(const char* what) { QN_THROW("Unsupported_operation_on_this_type_of_object", what); }

} // namespace

void RemoveDetailsOperation::requestIgnoreVertices(const std::vector<int>&, AutomaticVirtualProcess&, Geom3Virtual&,
                                                   qnbase::Prop&) {
    unsupported("requestIgnoreVertices is not available yet");
}

void RemoveDetailsOperation::requestIgnoreEdges(const std::vector<int>&, AutomaticVirtualProcess&, Geom3Virtual&,
                                                qnbase::Prop&) {
    unsupported("requestIgnoreEdges is not available yet");
}

void RemoveDetailsOperation::requestIgnoreFaces(const std::vector<int>&, AutomaticVirtualProcess&, Geom3Virtual&,
                                                qnbase::Prop&) {
    unsupported("requestIgnoreFaces is not available yet");
}

bool RemoveDetailsOperation::requestCollapseEdges(const std::vector<int>&, AutomaticVirtualProcess&, Geom3Virtual&,
                                                  qnbase::Prop&) {
    unsupported("requestCollapseEdges is not available yet");
}

bool RemoveDetailsOperation::requestCollapseFaces(const std::vector<int>&, double, AutomaticVirtualProcess&,
                                                  Geom3Virtual&, qnbase::Prop&) {
    unsupported("requestCollapseFaces is not available yet");
}

bool RemoveDetailsOperation::requestCollapseFaceRegions(const std::vector<int>&, double, AutomaticVirtualProcess&,
                                                        Geom3Virtual&, qnbase::Prop&) {
    unsupported("requestCollapseFaceRegions is not available yet");
}

bool RemoveDetailsOperation::tryVirtualize(Geom3Virtual&, qnbase::Prop&, qnbase::Prop&) {
    unsupported("tryVirtualize is not available yet");
}

void RemoveDetailsOperation::writeOperationRecord(qnbase::Prop&, const std::string&, const SelectionList&,
                                                  const AutomaticVirtualProcess::PropertyList&, bool) {
    unsupported("writeOperationRecord is not available yet");
}

RenderingMesh* RemoveDetailsOperation::getRendering(AutomaticVirtualProcess&) const {
    unsupported("getRendering is not available yet");
}

void RemoveDetailsOperation::getShortEdgeChains(const std::set<int>&, const Polygons&, double, const DomAdj&,
                                                const DomAdj&, const VirtualTopo&, std::vector<int>&,
                                                std::map<int, double>&, std::vector<std::vector<int>>&) const {
    unsupported("getShortEdgeChains is not available yet");
}

void RemoveDetailsCollapseShortEdg::findShortEdges(double, double, Geom3Virtual&, AutomaticVirtualProcess&,
                                                   std::vector<int>&) const {
    unsupported("findShortEdges is not available yet");
}

bool RemoveDetailsCollapseShortEdg::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("collapsing short edges is not available yet");
}

bool RemoveDetailsIgnoreVtxShortEdg::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("ignoring vertices of short edges is not available yet");
}

bool RemoveDetailsIgnoreEdgAdjShortEdg::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("ignoring edges next to short edges is not available yet");
}

bool RemoveDetailsIgnoreContVtx::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("ignoring continuous vertices is not available yet");
}

bool RemoveDetailsIgnoreIsolVtx::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("ignoring isolated vertices is not available yet");
}

bool RemoveDetailsIgnoreIsolEdg::apply(AutomaticVirtualProcess&, Geom3Virtual&, qnbase::Prop&) {
    unsupported("ignoring isolated edges is not available yet");
}

} // namespace qngeom
