// Free functions of the geometry kernel and CsgRunner: reproducible random numbers, binomial coefficients,
// period reduction, Bezier and B-spline conversions and the renumbering of domains and of
// assembly entities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "qnvecalloc.h"
#include "runinfo.h"
#include "runlog.h"
#include "tvgeom_export.h"

class Geom;

namespace qnbase {
class Prop;
}

// The next value of the process-wide generator, in [0, 1] (1 is reachable):
// seed = seed * 1103515245 + 12345 (32-bit wrap-around), value ((seed >> 16) & 32767) / 32767.
// The seed is 1 at load and a relaxed atomic: concurrent callers never race on it, and one
// thread alone sees the sequence above.
TVGEOM_API double geomRand();
TVGEOM_API void geomSRand(unsigned seed);
TVGEOM_API unsigned geomGetRandSeed();

namespace qngeom {

// The sequence of geomRand from a given seed, private to its holder: samplers start one from
// geomGetRandSeed() and leave the process-wide seed untouched.
class TVGEOM_API GeomRandSequence {
public:
    explicit GeomRandSequence(unsigned seed) : seed_(seed) {}
    double next();
    unsigned seed() const { return seed_; }

private:
    unsigned seed_;
};

// The binomial coefficient n over k, exact: a table for n < 6 (k up to 5), the product rule
// beyond. 0 outside the domain (negative n or k, k > n). A coefficient that does not fit an
// int throws "Tavrel_assertion_failure".
TVGEOM_API int binom(int n, int k);

// x moved by whole periods into [lower, lower + period). x comes back unchanged when lower is
// infinite, when x is not finite, or when period is not positive and finite.
TVGEOM_API double getInPeriod(double x, double period, double lower);

// 0.001: the relative tolerance with which edges and edge polygons are taken for circular.
TVGEOM_API double getCircularEdgeRelTol();

// Turns the cubic Bezier spline over the L breaks t (P: dim rows, 3(L - 1) + 1 columns, the
// pieces sharing end points) into a cubic B-spline: knots gets 0, 0, 0, t_0 .. t_(L-1),
// 1, 1, 1; D (L + 2 rows, one control point each, dim columns, sized by the caller) the
// control points; closed makes the last one P_0. Fewer than 2 breaks or a P or D of another
// size throw "Internal_geometry_error".
TVGEOM_API void convertBezierRepToBsplineRep(int dim, const qnvec::Vector<double>& breaks, qnvec::Vector<double>& knots,
                                             const Array<double, 2>& P, Array<double, 2>& D, bool closed);

// Splits the NURBS curve of degree p (W: one homogeneous control point per row, the weight in
// the last column; knots U) into its Bezier segments by knot insertion and appends each
// (p + 1 rows, coordinates divided by the weight when W has more than one column) to
// segments. False when knots and control points do not match (segments finished before stay).
TVGEOM_API bool nurbsToBezier(const Array<double, 2>& W, const qnvec::Vector<double>& U, int p,
                              std::vector<Array<double, 2>>& segments);

// Renumbers domains after merges: pairs (domain numbers -nVoids .. nDomains, emptied by the
// call) join domains; a component holding a void, the exterior or a domain whose flag is true
// is marked. map[d + nVoids] gets the new number of domain d: 0 for the exterior's component,
// -count .. -1 for the other marked components, 1, 2, ... for the rest, in component order.
// A number outside -nVoids .. nDomains throws "Internal_geometry_error" before anything is
// changed.
TVGEOM_API void findDomainMapping(qnvec::Vector<std::pair<int, int>>& pairs, const std::vector<bool>& flags, int nVoids,
                                  int nDomains, qnvec::Vector<int>& map);

// Per dimension, per part: the assembly index of each part entity (the last dimension holds
// the domains, a part's list indexed by domain number + the part's void count).
using PartToAssemblyMap = std::vector<std::vector<qnvec::Vector<int>>>;
// Per dimension, per assembly entity: (part, index in the part).
using AssemblyToPartMap = std::vector<qnvec::Vector<std::pair<int, int>>>;

// One dimension of initAss2partIx: the assembly-to-part pairs of the part lists parts
// (part2ass[d]), read as domain lists when domains is true; d only names the dimension in
// the detail of a failure. Throws as initAss2partIx does.
qnvec::Vector<std::pair<int, int>> invertPart2assIx(const std::vector<qnvec::Vector<int>>& parts, bool domains,
                                                    const qnvec::Vector<int>& partVoids, int nVoids, std::size_t d);

// Builds ass2part as the inverse of part2ass (entries met twice keep the last part's pair).
// partVoids holds each part's finite-void count, nVoids the assembly's. An assembly index
// outside the map, or fewer void counts than parts, throw "Internal_geometry_error".
TVGEOM_API void initAss2partIx(const qnvec::Vector<int>& partVoids, int nVoids, const PartToAssemblyMap& part2ass,
                               AssemblyToPartMap& ass2part);

// Whether the two maps of the assembly geom are inverse: part2ass[d][part][index] == i for
// (part, index) = ass2part[d][i], every entity i of every dimension below sdim; for domains j
// from -nVoids to the domain count, with (part, index) = ass2part[sdim][j + nVoids],
// part2ass[sdim][part][index + partVoids[part]] == j. False at the first mismatch, and for an
// entry that points outside the maps, except the outside's entry of an assembly without parts
// (no part list in part2ass[sdim]), which names no part and is not compared.
TVGEOM_API bool checkAss2partIx(const Geom& geom, const qnvec::Vector<int>& partVoids, int nVoids,
                                const PartToAssemblyMap& part2ass, const AssemblyToPartMap& ass2part);

// --- Pair candidates and pair records ---

class DomAdj;

// Sets candidates[i] (the list has one element per input object) to whether object i takes
// part in pair detection: "paircand" "all" selects every object, another string none; a list
// of names selects the objects whose name in "ns" equals one of them exactly. "ns" missing or
// of another length than candidates throws "Number_of_objects_must_match_length_of_property_ns".
TVGEOM_API void getPairCandidates(const qnbase::Prop& opts, std::vector<bool>& candidates);

// Turns touching entity pairs of dimension d (assembly numbers) into pair records, one per
// connected contact region between two parts, stored in out under "pairs" + d as four lists:
// source offsets (from 0), source entities, destination offsets, destination entities, each
// record's entities sorted and unique. Each pair is reordered in place so that the entity of
// the smaller part (ass2part, the assembly-to-part map of dimension d) comes first, and pairs
// is sorted by (source part, destination part, source, destination). Without adjacency the
// pairs of two parts form one region; with it two pairs are linked when their sources and
// their destinations are equal or share an entity of dimension d - 1. An entity outside
// ass2part or the adjacency throws "Internal_geometry_error" before anything is changed.
TVGEOM_API void setPairsInProp(int d, std::vector<std::pair<int, int>>& pairs,
                               const std::vector<std::pair<int, int>>& ass2part,
                               const std::shared_ptr<DomAdj>& adjacency, qnbase::Prop& out);

} // namespace qngeom

// The progress and cancel object of a long kernel operation on a run: named sub-tasks with
// weights share the progress from 0 to 1, which only grows. With report off no progress is
// written and sub-task names are not checked; cancel is honoured either way, thrown as
// qnbase::CancelException "CSG_operation_cancelled" (file geomutil) with the state unchanged.
// Copies share the run and the log's record.
class TVGEOM_API CsgRunner {
public:
    // The log is made on runInfo; with report it is initialised with name.
    CsgRunner(qnutil::RunInfo& runInfo, const std::string& name, bool report);

    qnutil::RunInfo& getRunInfo() const { return *runInfo_; }
    // Appends a sub-task of the given weight.
    void defineTask(const std::string& name, const std::string& message, double weight);
    // Enters the first sub-task of that name: its message becomes the progress message and
    // its share of the weights the range of later progress. An undeclared name throws
    // "Internal_geometry_error" (when reporting); weights summing to 0 or less leave no range.
    void setSubTask(const std::string& name);
    // The fraction of the sub-task done before its own counting starts; reports it.
    void setSubTaskProgressOffset(double offset);
    // done of total within the sub-task (total 0 or less: nothing done).
    void setProgress(int done, int total);
    void checkCancel() const;
    bool shouldCancel() const;
    [[noreturn]] static void doCancel();

private:
    struct Task {
        std::string name;
        std::string message;
        double weight;
    };

    qnutil::RunInfo* runInfo_;
    qnutil::RunLog log_;
    double start_ = 0.0;
    double end_ = 1.0;
    std::vector<Task> tasks_;
    double totalWeight_ = 0.0;
    double subTaskOffset_ = 0.0;
    bool report_;
};

class Geom1Vtx;

namespace qngeom {

// Renumbers the up and down labels of every vertex in order: a label l becomes
// map[offset + l]. A label outside the map throws "Internal_geometry_error" naming it; the
// vertices before the failing one are renumbered already.
TVGEOM_API void renumberDomainLabels(const std::vector<std::shared_ptr<Geom1Vtx>>& vertices,
                                     const qnvec::Vector<int>& map, int offset);

}  // namespace qngeom
