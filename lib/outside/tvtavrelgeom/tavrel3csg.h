// The kernel's Boolean slots for 3-D table parts: csg (one part or an assembly of parts) and
// selfCsg (in place). Private to the kernel; no Open CASCADE header is seen here.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "csgopts.h"

class Geom;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}

namespace qntavrel {

// Slot csg of ITavrelGeomUtil; space dimension 1 runs csg1 (tavrel1csg.h), 2 csg2 (tavrel2csg.h), the others but 3 throw
// "Unsupported_operation_on_this_type_of_object" naming the dimension; inputs are Tavrel3Parts
// or 3-D assemblies of them (their parts joined in the assembly's numbering), anything else
// throws "Internal_geometry_error" ("Tavrel3Part object expected"). Reads "csgopts"
// (kernelFlag1 intersects, clear joins the inputs unchanged), "gtol", "repairtol" (relative,
// qngeom::CsgParam::defaultRepairTol when absent), "solidify" (1), and for assemblies
// "paircand", "createpairs", "splitpairs" and "imprint". out becomes a new Tavrel3Part, or with
// assembly a Geom3Assembly of one part per input, with a history of one parent per input in
// input order; outProps gets "usedrepairtol" and "usedabsrepairtol" (doubles) and, for
// assemblies, the pair records "pairs0".."pairs2" asked for. The inputs are never changed.
// Memory running out anywhere throws "Out_of_memory_geometry_processing", any other Open CASCADE
// failure "Internal_error_geometry_decomposition" (as selfCsg).
void csg(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly,
         const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo);

// Slot selfCsg of ITavrelGeomUtil (a 1-D geom runs selfCsg1, tavrel1csg.h): geom must be a Tavrel3Part ("Internal_geometry_error",
// "Tavrel3Part object expected") or a Tavrel2Part (selfCsg2, tavrel2csg.h). "csgopts": kernelFlag1 fuses the part's own shapes,
// kernelFlag7 unifies faces and edges of one manifold; "solidify" 1 fills closed shells (type 3).
// The part's table is replaced only once the new one is complete; its history becomes one
// parent, the part before the call; the type code stays unless solidified.
void selfCsg(const std::shared_ptr<Geom>& geom, const qnbase::Prop& opts, qnutil::RunInfo& runInfo);

// The options of one Boolean as plain values, read alike by the slots of every dimension:
// "csgopts" by flags (a record without kernelFlag1 means no intersection, kernelFlag7
// unification; without "csgopts" the validator's default, a BooleanOpts, applies), "repairtol"
// (qngeom::CsgParam::defaultRepairTol when absent), "gtol", "solidify" (1), "imprint",
// "splitpairs" and "createpairs" (7 when absent).
struct CsgOptions {
    bool intersect = true;
    bool unify = true;
    bool solidify = false;
    double repairTol = qngeom::CsgParam::defaultRepairTol;
    double gtol = 0.0;
    bool imprint = true;
    bool splitPairs = false;
    int createPairs = 7;
};
CsgOptions readCsgOptions(const qnbase::Prop& in);

// The pair records "pairs<d>" of coinciding entities: one record per pair, both offset lists
// 0, 1, ..., n.
void writeCoincidingPairs(int d, const std::vector<std::pair<int, int>>& pairs, qnbase::Prop& out);

class Tavrel2Part;
// The canonization of a Tavrel2Part (tavreledit), which selfCsg2 runs for canonization options
// (no intersection, no solidification): the table and type stay and the history becomes one
// identity parent; intersect or solidify throw "Unsupported_operation_on_this_type_of_object".
void canonize2(Tavrel2Part& part, bool intersect, bool solidify);

}  // namespace qntavrel
