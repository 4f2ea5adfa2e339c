// The kernel's Booleans over Open CASCADE: the general fuse of table parts, their grouping with
// the entities they share, the self operations and the joining of tables, each with its
// history. Private to the kernel.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <Message_Report.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include "occtbridge.h"

class CsgRunner;
namespace qngeom {
class GeomAssoc;
}

namespace qntavrel::occt {

// The result of a Boolean: the table, the relative and absolute repair tolerances used, and one
// history per input.
struct BooleanResult {
    Part3Table table;
    double repairTol = 0.0;
    double absRepairTol = 0.0;
    std::vector<EntityHistory> history;
};

// The sub-tasks that the operations below enter on a runner, in order: "convert", "intersect",
// "build", "history", "convert back". Defined on a runner before it is passed to them.
TVTAVRELGEOM_API void defineCsgTasks(CsgRunner& runner);

// The general fuse of the inputs as one table: every cell inside an input domain is a domain,
// interior boundaries kept; type the inputs' common type, -1 when they differ. The fuzzy value
// is repairTol times the largest coordinate of the inputs. With solidify, every closed shell
// of faces bounds a domain afterwards (BOPAlgo_MakerVolume without intersection) and the type
// is 3. Serial (Open CASCADE's parallel mode stays off). Errors that the algorithm reports throw
// "Internal_error_geometry_decomposition" with the alert names; Open CASCADE failures as
// guarded, with "Internal_error_geometry_decomposition". No inputs give an empty table.
//
// runner, when given, receives the progress of the sub-tasks of defineCsgTasks and is asked for
// cancel, also by Open CASCADE while it runs; a cancel ends in CsgRunner::doCancel
// ("CSG_operation_cancelled").
TVTAVRELGEOM_API BooleanResult generalFuse(const std::vector<const Part3Table*>& inputs, double repairTol, double scale,
                                           bool solidify = false, CsgRunner* runner = nullptr);

// The inputs joined unchanged, renumbered in input order: the entities of input i after those
// of the inputs before it, its domains shifted by their domains and its voids by their voids.
// Type as for generalFuse; the repair tolerances are reported as generalFuse would use them.
// No Open CASCADE.
TVTAVRELGEOM_API BooleanResult joinTables(const std::vector<const Part3Table*>& inputs, double repairTol = 0.0);

// The parts of an assembly joined into one table in the assembly's numbering: maps[p][d][k] is
// the number of entity k of dimension d (0..2) of part p, maps[p][3][l + v(p)] the label of its
// domain or void l (v(p) its number of voids). Maps that do not cover the entities once throw
// "Internal_geometry_error".
TVTAVRELGEOM_API Part3Table joinInNumbering(const std::vector<const Part3Table*>& parts,
                                            const std::vector<std::array<std::vector<int>, 4>>& maps);

// What grouping gives: one table per input, one history per input (input i to part i) and,
// per dimension 0..2 asked, the pairs ((part p, entity), (part q, entity)), p < q both
// candidates, of entities with a common image under the general fuse, sorted.
struct GroupResult {
    std::vector<Part3Table> parts;
    std::vector<EntityHistory> history;
    std::array<std::vector<std::array<int, 4>>, 3> pairs;
    double repairTol = 0.0;
    double absRepairTol = 0.0;
};

// Grouping of the inputs: with imprint each part is its input's image under the general fuse
// (the input's cells with the faces, edges and vertices that the fuse split or made on them,
// entities of other inputs that lie in them included), otherwise the input unchanged. Pairs
// for each dimension d whose bit (1 << d) is set in pairDims, between parts whose candidates
// entry is true (one entry per input). Failures and progress as generalFuse.
TVTAVRELGEOM_API GroupResult groupParts(const std::vector<const Part3Table*>& inputs, double repairTol, double scale,
                                        bool imprint, const std::vector<bool>& candidates, int pairDims,
                                        CsgRunner* runner = nullptr);

// The self operations on one table, in this order: fuse (the general fuse of the table's own
// solids, loose faces, edges and vertices), unify (ShapeUpgrade_UnifySameDomain: faces of one
// surface with equal labels across an edge, edges of one curve through vertices of two edges;
// edges that are iso-parametric on a periodic surface are kept, and so is every vertex at which
// exactly two distinct edges end in the table given to the unify, so that edges merge only
// through vertices that the same call's face merging left with two edges and a split edge
// stays split), solidify (as generalFuse). The
// history has one entry, the table given; the type stays, 3 with solidify. Failures and
// progress as generalFuse.
TVTAVRELGEOM_API BooleanResult selfOperation(const Part3Table& table, bool fuse, bool unify, bool solidify,
                                             double repairTol, double scale, CsgRunner* runner = nullptr);

// The history a then b: each entity of a's input to the images under b of its images under a,
// signs multiplied (domains through their labels).
TVTAVRELGEOM_API EntityHistory composeHistory(const EntityHistory& a, const EntityHistory& b);

// The association of one input's history: per dimension input entity to its images (domains by
// label, the exterior to the exterior). counts are the result's entities of dimensions 0..2 and
// its domains (tableCounts); renumber, when given, maps every result entity of the history to
// its number in the result first.
TVTAVRELGEOM_API std::shared_ptr<qngeom::GeomAssoc> historyAssoc(
    const EntityHistory& h, const Part3Table& input, const std::array<int, 4>& counts,
    const std::array<std::vector<int>, 4>* renumber = nullptr);
// The same for a history of space dimension sdim (an EntityHistory's entry sdim holds the
// domains): inCounts and outCounts the input's and the result's entities of dimensions
// 0..sdim - 1 and their domains at sdim.
TVTAVRELGEOM_API std::shared_ptr<qngeom::GeomAssoc> historyAssoc(
    const EntityHistory& h, int sdim, const std::array<int, 4>& inCounts, const std::array<int, 4>& outCounts,
    const std::array<std::vector<int>, 4>* renumber = nullptr);
// The type names of the failure alerts in an algorithm's report, joined by ", ": the status
// that "Internal_error_geometry_decomposition" names.
std::string alertNames(const Handle(Message_Report)& report);
// The general fuse of the arguments as the Booleans run it (serial, non-destructive, fuzzy value
// fuzzy, progress and cancel through runner; fewer than two arguments are only gathered) and
// the images of every argument's sub-shape in its result. Failures as generalFuse.
struct FusedShapes {
    TopoDS_Shape shape;
    std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)> images;
};
TVTAVRELGEOM_API FusedShapes fuseShapes(const TopTools_ListOfShape& arguments, double fuzzy,
                                        CsgRunner* runner = nullptr);
// The pairs that grouping reports: keys[p][d] lists per entity of dimension d of part p its key
// shapes; per dimension d whose bit is set in pairDims, the pairs ((p, entity), (q, entity)),
// p < q both candidates, of entities sharing a key, sorted.
TVTAVRELGEOM_API std::array<std::vector<std::array<int, 4>>, 3> pairsOfSharedShapes(
    const std::vector<std::array<std::vector<std::vector<TopoDS_Shape>>, 3>>& keys, const std::vector<bool>& candidates,
    int pairDims);
// The vertex, edge, face and domain counts of a table.
TVTAVRELGEOM_API std::array<int, 4> tableCounts(const Part3Table& t);

}  // namespace qntavrel::occt
