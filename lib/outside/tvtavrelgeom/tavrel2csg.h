// The kernel's Boolean slots for 2-D table parts over Open CASCADE: csg (one part or an assembly
// of parts) and selfCsg (in place). Private to the kernel; no Open CASCADE header is seen here.
#pragma once

#include <memory>
#include <vector>

class Geom;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}

namespace qntavrel {

class Tavrel2Part;

// csg of space dimension 2. Inputs are Tavrel2Parts or Geom2Assemblies of them (their parts
// joined in the assembly's numbering); anything else throws "Internal_geometry_error"
// ("Tavrel2Part object expected"). Options as the 3-D slot reads them (readCsgOptions).
//
// kernelFlag1: the general fuse of all inputs' edges and vertices, the fuzzy value "repairtol"
// times the largest coordinate, splits the edges and merges what lies within it; every region
// the split edges bound is classified by an inner point in every input domain. A bounded region
// inside input domains is a domain, numbered by its first origin (input, domain), those of one
// origin by their lowest edge; a bounded region in no input domain next to a domain is a void
// (-1, -2, ... by its lowest edge); the unbounded region and every other one are the exterior 0.
// "solidify" 1 makes every bounded region a domain (type 2). Without kernelFlag1 the inputs are
// joined unchanged, renumbered in input order (with "solidify" their own loops bound the
// domains). The type is the inputs' common type (2 with "solidify"), -1 when they differ or the
// result breaks its rules. Edges keep their input curves.
//
// assembly: a Geom2Assembly of one part per input, with "imprint" the input's image under the
// fuse (its split edges, and what other inputs bring inside its domains), else the input
// unchanged; vertex and edge pairs (bits 1 and 2 of "createpairs", between the parts of
// "paircand") of entities with a common image, written as the 3-D grouping writes them.
//
// The history has one parent per input in input order (edges signed by direction, vertices and
// domains +1); outProps gets "usedrepairtol" and "usedabsrepairtol". The inputs never change.
// Algorithm failures throw "Internal_error_geometry_decomposition" naming the status, memory
// running out "Out_of_memory_geometry_processing".
void csg2(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly,
          const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo);

// selfCsg of a Tavrel2Part, in place: kernelFlag1 the self union (the part's own edges and
// vertices fused and its regions labelled as csg2 labels them with the part as only input),
// "solidify" 1 every bounded region a domain (type 2); without either the canonization
// (canonize2). The table is replaced only once the new one is checked; the history becomes
// one parent, the part before the call; the type stays unless solidified (-1 where the result
// breaks it). Failures as csg2, the part then unchanged.
void selfCsg2(Tavrel2Part& part, const qnbase::Prop& opts, qnutil::RunInfo& runInfo);

}  // namespace qntavrel
