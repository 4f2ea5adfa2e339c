// The kernel's Boolean slots for 1-D parts, in table code: csg (one part or an assembly of
// parts) and selfCsg (in place). Private to the kernel.
#pragma once

#include <memory>
#include <vector>

class Geom;
namespace qnbase {
class Prop;
}

namespace qntavrel {

// csg of space dimension 1. Inputs are Geom1Parts or Geom1Assemblies (their parts in the
// assembly's numbering); anything else, an empty pointer included, throws
// "Internal_geometry_error" ("Geom1Part object expected") before anything changes. Reads
// "csgopts" (kernelFlag1; a BooleanOpts without it), "gtol", "repairtol" (relative,
// qngeom::CsgParam::defaultRepairTol when absent), "solidify" (1), and for assemblies
// "paircand", "createpairs" (bit 1: vertex pairs), "splitpairs" and "imprint".
//
// With kernelFlag1 the vertices of all inputs within the fuzzy value (repairtol times the
// largest coordinate) merge into one at the coordinate of the first of them (in input order),
// and the result's vertices run in ascending order. Each interval between two neighbours
// inside a domain of an input is a domain, numbered by its first origin (input, domain) and
// then by place; the unbounded intervals are the exterior; a bounded interval in no domain
// next to a domain is a void (-1, -2, ... from below); any other interval is the exterior.
// With "solidify" 1 every bounded interval is a domain (those without origin numbered after
// the others, from below) and the type is 1. Without kernelFlag1 the inputs are joined
// unchanged, renumbered in input order (with "solidify" only vertices at one coordinate merge
// before the labelling). The type is the inputs' common type (-1 when they differ), -1 where the
// labels do not fit it (a type-1 result whose domain collapsed into an isolated vertex).
//
// With assembly, a Geom1Assembly of one part per input: with "imprint" (default on) the input's
// image under the merge above, the vertices of other inputs inside its domains splitting them,
// labelled by its own domains (and solidified with "solidify"); otherwise the input unchanged.
// Vertices of two candidate parts with a common image are pairs: "pairs0" as one record per
// pair when imprinted, else the pair records of qngeom::setPairsInProp (split by adjacency
// with "splitpairs").
//
// out gets a history of one parent per input in input order (vertices and domains +1, the
// exterior to the exterior); outProps "usedrepairtol" and "usedabsrepairtol" (doubles). The
// inputs are never changed.
void csg1(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly,
          const qnbase::Prop& in, qnbase::Prop& outProps);

// selfCsg of a Geom1Part ("Internal_geometry_error", "Geom1Part object expected" otherwise):
// kernelFlag1 merges and labels the part's own vertices as csg1 does, "solidify" 1 makes every
// bounded interval a domain (type 1); canonization alone (kernelFlag7) finds nothing to merge
// in 1-D and leaves vertices, labels and type. The history becomes one parent, the part before
// the call; the vertices are replaced by new ones only once the result is complete.
void selfCsg1(Geom& geom, const qnbase::Prop& opts);

}  // namespace qntavrel
