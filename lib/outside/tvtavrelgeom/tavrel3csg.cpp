// The Boolean slots of the kernel: options read by flags, inputs to tables, the kernel's
// results to parts, assemblies, histories and pair records.
#include "tavrel3csg.h"

#include <algorithm>
#include <array>
#include <string>

#include "assochistory.h"
#include "box.h"
#include "csgopts.h"
#include "exception.h"
#include "geom3assembly.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "inputtables.h"
#include "occtbooleans.h"
#include "occtguard.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel1csg.h"
#include "tavrel2csg.h"
#include "tavrel2part.h"
#include "tavrel3part.h"

namespace qntavrel {

namespace {

using occt::EntityHistory;

// Serves both as the callback of inputTablesOf and as the direct error for a wrong object in
// selfCsgImpl.
[[noreturn]] void notATablePart() { QN_THROW("Internal_geometry_error", "Tavrel3Part object expected"); }

// The tables of the inputs: a part's own, an assembly's parts joined in its numbering.
using InputTables = TableInputs<Part3Table>;

InputTables inputTables(const std::vector<std::shared_ptr<Geom>>& inputs) {
    return inputTablesOf<Tavrel3Part, Geom3Assembly, 4, Part3Table>(inputs, occt::joinInNumbering, notATablePart);
}

// The scale of all inputs together (1 for none).
double commonScale(const std::vector<std::shared_ptr<Geom>>& inputs) {
    qngeom::Box box;
    for (const std::shared_ptr<Geom>& g : inputs) {
        const std::shared_ptr<qngeom::Box> b = g->getCoordBox(GeomMesh::BOX0);
        if (b && !b->isEmpty()) box.extend(*b);
    }
    // A box that is not empty but has no positive scale also falls back to 1, so the kernel calls
    // are not handed a scale of zero.
    const double s = box.isEmpty() ? 0.0 : box.getScale();
    return s > 0 ? s : 1.0;
}


// Keeps the inputs as separate parts of one assembly. The kernel groups the tables, each result
// becomes a part, and the assembly's index maps then translate histories and pairs from part
// numbers to assembly numbers. Position i means the same input in tables, parts and histories
// throughout.
std::shared_ptr<Geom> groupAssembly(const InputTables& tables, const CsgOptions& o, double scale, int type,
                                    const qnbase::Prop& in, qnbase::Prop& outProps, CsgRunner& runner,
                                    double& absRepairTol) {
    std::vector<bool> candidates(tables.tables.size(), true);
    qngeom::getPairCandidates(in, candidates);
    // Bit d asks for pairs of dimension d: vertices, edges, faces. A createPairs of 6 gives pairs
    // for edges and faces but none for vertices.
    const int pairDims = o.createPairs & 7;
    occt::GroupResult g =
        occt::groupParts(tables.tables, o.repairTol, scale, o.imprint, candidates, pairDims, &runner);
    absRepairTol = g.absRepairTol;
    Geom3Assembly::PartList parts;
    double gtol = o.gtol;
    for (Part3Table& t : g.parts) {
        // The requested tolerance can raise that of a part but not lower it. The assembly gets the
        // largest one, which must be read before the table is moved into its part.
        t.gtol = std::max(t.gtol, o.gtol);
        gtol = std::max(gtol, t.gtol);
        auto part = std::make_shared<Tavrel3Part>(std::move(t));
        parts.push_back(part);
    }
    auto assembly = std::make_shared<Geom3Assembly>(type);
    // If neither the options nor the parts give a positive tolerance, the default of a fresh table
    // is used.
    assembly->initFromParts(type, true, gtol > 0 ? gtol : Part3Table().gtol, qngeom::CsgParam::defaultResTol, parts);
    const qngeom::PartToAssemblyMap& part2ass = assembly->getPart2AssIx();
    const qngeom::AssemblyToPartMap& ass2part = assembly->getAss2PartIx();
    const std::array<int, 4> counts = {assembly->getNumVtx(), assembly->getNumEdg(), assembly->getNumFac(),
                                       assembly->getNumDom()};
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    for (std::size_t i = 0; i < tables.tables.size(); ++i) {
        const auto* part = static_cast<const Tavrel3Part*>(parts[i].get());
        std::array<std::vector<int>, 4> renumber;
        for (std::size_t d = 0; d < 3; ++d) renumber[d].assign(part2ass[d][i].begin(), part2ass[d][i].end());
        const int voids = part->table().numVoids;
        // Domain labels 1..D of the part to assembly domains.
        renumber[3].assign(static_cast<std::size_t>(part->table().numDomains + 1), 0);
        // The assembly map counts a part's voids first, so labels are shifted by their number.
        // With one void and two domains, label 1 reads entry 2 and label 2 reads entry 3. Entry 0
        // of renumber stays 0.
        for (int l = 1; l <= part->table().numDomains; ++l)
            renumber[3][static_cast<std::size_t>(l)] = part2ass[3][i][static_cast<std::size_t>(l + voids)];
        maps.push_back(occt::historyAssoc(g.history[i], *tables.tables[i], counts, &renumber));
    }
    assembly->setAssocHistory(std::make_shared<AssocHistory>(maps));
    std::shared_ptr<qngeom::DomAdj> adjacency;
    for (int d = 0; d < 3; ++d) {
        if (!(pairDims & (1 << d))) continue;
        std::vector<std::pair<int, int>> pairs;
        // Each record names entity x of part p and entity y of part q, both in part numbering.
        for (const auto& [p, x, q, y] : g.pairs[static_cast<std::size_t>(d)])
            pairs.emplace_back(part2ass[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)][static_cast<std::size_t>(x)],
                               part2ass[static_cast<std::size_t>(d)][static_cast<std::size_t>(q)][static_cast<std::size_t>(y)]);
        // With imprint the pairs are written one to one, and splitPairs has no influence.
        if (o.imprint) {
            std::sort(pairs.begin(), pairs.end());
            writeCoincidingPairs(d, pairs, outProps);
            continue;
        }
        // Fetched at most once, for the first dimension that needs it, and then shared by the
        // others.
        if (o.splitPairs && !adjacency) adjacency = assembly->getDomAdj();
        const std::vector<std::pair<int, int>> map(ass2part[static_cast<std::size_t>(d)].begin(),
                                                   ass2part[static_cast<std::size_t>(d)].end());
        qngeom::setPairsInProp(d, pairs, map, o.splitPairs ? adjacency : nullptr, outProps);
    }
    return assembly;
}

// Lower dimensions go to their own routines before any 3-D option is read. In 3-D there are three
// ways: grouping into an assembly, fusing with intersections, or merely joining the tables. The
// result is put into out at the very end, so an exception before that leaves out as it was.
void csgImpl(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly,
             const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) {
    if (sdim == 1) return csg1(out, inputs, assembly, in, outProps);
    if (sdim == 2) return csg2(out, inputs, assembly, in, outProps, runInfo);
    if (sdim != 3)
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Space dimension", sdim,
                 "Booleans in space dimension " + std::to_string(sdim) + " are not offered");
    const CsgOptions o = readCsgOptions(in);
    const InputTables tables = inputTables(inputs);
    const double scale = commonScale(inputs);
    // Stays -1 for no inputs or for mixed types. Only the assembly branch uses it, and solidify
    // overrides it with 3.
    int type = -1;
    if (!tables.tables.empty()) {
        type = tables.tables.front()->type;
        for (const Part3Table* t : tables.tables)
            if (t->type != type) type = -1;
    }
    if (o.solidify) type = 3;
    CsgRunner runner(runInfo, "Boolean operation", true);
    occt::defineCsgTasks(runner);
    double absRepairTol = 0.0;
    std::shared_ptr<Geom> result;
    if (assembly) {
        result = groupAssembly(tables, o, scale, type, in, outProps, runner, absRepairTol);
    } else {
        occt::BooleanResult r;
        if (o.intersect) {
            r = occt::generalFuse(tables.tables, o.repairTol, scale, o.solidify, &runner);
        } else {
            r = occt::joinTables(tables.tables, o.repairTol);
            if (o.solidify && !tables.tables.empty()) {
                // Joining alone makes no solids, so a self operation with just solidify switched
                // on follows. The histories then span two steps and are chained, leading from each
                // input through the joined table to the final one.
                occt::BooleanResult s = occt::selfOperation(r.table, false, false, true, o.repairTol, scale, &runner);
                for (EntityHistory& h : r.history) h = occt::composeHistory(h, s.history.front());
                r.table = std::move(s.table);
            }
        }
        absRepairTol = r.absRepairTol;
        r.table.gtol = std::max(r.table.gtol, o.gtol);
        // The counts have to be taken, and the histories built, before the table is moved into the
        // part.
        const std::array<int, 4> counts = occt::tableCounts(r.table);
        std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
        for (std::size_t i = 0; i < tables.tables.size(); ++i)
            maps.push_back(occt::historyAssoc(r.history[i], *tables.tables[i], counts));
        auto part = std::make_shared<Tavrel3Part>(std::move(r.table));
        part->setAssocHistory(std::make_shared<AssocHistory>(maps));
        result = part;
    }
    outProps.setDouble("usedrepairtol", o.repairTol);
    outProps.setDouble("usedabsrepairtol", absRepairTol);
    out = result;
}

// Changes the given object in place. A null geom passes the first test and both casts as null, and
// ends in the error for a wrong object.
void selfCsgImpl(const std::shared_ptr<Geom>& geom, const qnbase::Prop& opts, qnutil::RunInfo& runInfo) {
    if (geom && geom->getSdim() == 1) return selfCsg1(*geom, opts);
    if (auto* part2 = dynamic_cast<Tavrel2Part*>(geom.get())) return selfCsg2(*part2, opts, runInfo);
    auto* part = dynamic_cast<Tavrel3Part*>(geom.get());
    if (!part) notATablePart();
    const CsgOptions o = readCsgOptions(opts);
    const double scale = commonScale({geom});
    CsgRunner runner(runInfo, "Self operation", true);
    occt::defineCsgTasks(runner);
    // A reference into the part, not a copy. The history must therefore be computed before
    // replaceTable, while it still shows the old entities. An exception in the kernel call leaves
    // the part with its old table.
    const Part3Table& before = part->table();
    occt::BooleanResult r = occt::selfOperation(before, o.intersect, o.unify, o.solidify, o.repairTol, scale, &runner);
    r.table.gtol = std::max(r.table.gtol, o.gtol);
    auto history =
        std::make_shared<AssocHistory>(occt::historyAssoc(r.history.front(), before, occt::tableCounts(r.table)));
    part->replaceTable(std::move(r.table));
    part->setAssocHistory(history);
}

}  // namespace

CsgOptions readCsgOptions(const qnbase::Prop& in) {
    CsgOptions o;
    const qngeom::BooleanOpts byDefault;
    // Points at the local defaults unless the property holds a non-null options object. Properties
    // that are absent leave the corresponding CsgOptions member at its own default.
    const qngeom::CsgOpts* flags = &byDefault;
    if (in.got("csgopts")) {
        const auto& opts = in.getReference<std::shared_ptr<qngeom::CsgOpts>>("csgopts");
        if (opts) flags = opts.get();
    }
    o.intersect = flags->kernelFlag1;
    o.unify = flags->kernelFlag7;
    if (in.got("repairtol")) o.repairTol = in.getDouble("repairtol");
    if (in.got("gtol")) o.gtol = in.getDouble("gtol");
    // Only the value 1 turns this on, whereas imprint and splitpairs accept any nonzero number.
    if (in.got("solidify")) o.solidify = in.getInt("solidify") == 1;
    if (in.got("imprint")) o.imprint = in.getInt("imprint") != 0;
    if (in.got("splitpairs")) o.splitPairs = in.getInt("splitpairs") != 0;
    if (in.got("createpairs")) o.createPairs = in.getInt("createpairs");
    return o;
}

void writeCoincidingPairs(int d, const std::vector<std::pair<int, int>>& pairs, qnbase::Prop& out) {
    // The offsets give each pair its own group of one source and one destination, so the same list
    // serves both sides. The pairs (1, 4) and (2, 7) give offsets 0, 1, 2, sources 1, 2 and
    // destinations 4, 7. Without pairs the offsets are a single 0.
    qnbase::VecInt offsets{0}, sources, destinations;
    for (const auto& [a, b] : pairs) {
        sources.push_back(a);
        destinations.push_back(b);
        offsets.push_back(static_cast<int>(sources.size()));
    }
    qnbase::Vec2Int lists;
    lists.push_back(offsets);
    lists.push_back(sources);
    lists.push_back(offsets);
    lists.push_back(destinations);
    out.setVector2Int("pairs" + std::to_string(d), lists);
}

void csg(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly,
         const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) {
    // Option reading and the 1-D and 2-D branches also run inside the guard, so errors from them
    // pass through it as well.
    occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                  [&] { csgImpl(out, inputs, sdim, assembly, in, outProps, runInfo); });
}

void selfCsg(const std::shared_ptr<Geom>& geom, const qnbase::Prop& opts, qnutil::RunInfo& runInfo) {
    occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                  [&] { selfCsgImpl(geom, opts, runInfo); });
}

}  // namespace qntavrel
