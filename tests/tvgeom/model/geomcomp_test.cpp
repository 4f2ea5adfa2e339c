// Tests of composition and grouping with their histories, the composition and canonization of
// assembly parts, getParts and the clean-up after a composition, against the scripted kernel
// (histories written by hand) and the stand-in kernel's 3-D Booleans.
#include "geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <tuple>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "geomassembly.h"
#include "geomassoc.h"
#include "geomvirtual.h"
#include "model/scriptedkernel.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "real/assemblyfixtures.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "sparse.h"

namespace {

using kerneltest::KernelAnswer;
using kerneltest::RecordingGeom;
using kerneltest::ScriptedKernelScope;
using qnbase::Prop;
using qnvec::DVec2;
using qnvec::DVec3;

using AssocPtr = std::shared_ptr<qngeom::GeomAssoc>;
// (row, column) -> value of the entries whose value is not 0.
using Entries = std::map<std::pair<int, int>, double>;

// In each map the rows are the entities of the result and the columns those of a parent. Vertices
// and edges count from 0, but domain maps have a row and a column 0 for the outer void, so one
// domain mapped into two gives 3 rows and 2 columns.
struct MapSpec {
    int d, rows, cols;
    Entries entries;
};

// Walks the compressed columns and drops stored zeros, so a map that stores an explicit 0 compares
// equal to one without that entry. Values stored twice at one place are added.
Entries entriesOf(const Sparse& m) {
    Entries out;
    // An empty map returns here, before its column pointers are read.
    if (m.getNnz() == 0) return out;
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            if (m.getDoubleVal()[k] != 0.0) out[{m.getRow()[k], j}] += m.getDoubleVal()[k];
    return out;
}

// An association of space dimension 2 (or sdim) with the given diagonal maps.
AssocPtr assocOf(const std::vector<MapSpec>& maps, int sdim = 2) {
    // Sets the diagonal maps of the listed dimensions; a dimension left out of the list stays as
    // the constructor made it.
    auto a = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (const MapSpec& m : maps) {
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        for (const auto& [rc, v] : m.entries) {
            rows.push_back(static_cast<std::uint64_t>(rc.first));
            cols.push_back(static_cast<std::uint64_t>(rc.second));
            vals.push_back(v);
        }
        // The size is passed along because the triplets cannot tell it: the last row or column may
        // be empty, and an empty entry list must still give a map of the right shape.
        a->setAssocMapFromTriplet(m.d, m.d, rows, cols, vals, m.rows, m.cols);
    }
    return a;
}

// Checks only the dimensions listed, so a test can leave one out. Shape and values are compared
// exactly, the sign included, since -1 marks an edge that runs the other way.
void expectAssoc(const qngeom::GeomAssoc& a, const std::vector<MapSpec>& maps) {
    for (const MapSpec& m : maps) {
        SCOPED_TRACE("dimension " + std::to_string(m.d));
        const Sparse& s = a.getAssocMapRef(m.d);
        EXPECT_EQ(s.getM(), m.rows);
        EXPECT_EQ(s.getN(), m.cols);
        EXPECT_EQ(entriesOf(s), m.entries);
    }
}

// A shifted block of ones: identity(4, 8) puts columns 0 to 3 into rows 8 to 11, and identity(8,
// 6, 4) puts columns 4 to 11 into rows 6 to 13.
Entries identity(int n, int first = 0, int firstCol = 0) {
    Entries e;
    for (int k = 0; k < n; ++k) e[{first + k, firstCol + k}] = 1.0;
    return e;
}

std::shared_ptr<Geom> square(DVec2 lo = {0, 0}, DVec2 hi = {1, 1}) {
    return table2test::part(table2test::square(lo, hi));
}

std::shared_ptr<Geom> twoSquares() { return table2test::part(table2test::twoSquares()); }

// The square [0, 3]^2 shifted right by 5 with the square [1, 2]^2 inside as domain 2 (the
// void of the assembly fixture filled).
std::shared_ptr<Geom> filledSquare() {
    // Only the tables change from void to domain here; the entity numbers stay. The vertices move
    // first, then every edge is built again from its own ends: edges 0 to 3 between domains 1 and
    // 0, the inner ones between 2 and 1.
    qntavrel::Part2Table t = table2test::squareWithVoid();
    t.numVoids = 0;
    t.numDomains = 2;
    for (auto& v : t.vertices) v.point.x += 5;
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        auto& e = t.edges[i];
        e = table2test::segment(t, e.start, e.end, i < 4 ? 1 : 2, i < 4 ? 0 : 1);
    }
    return table2test::part(t);
}

// The unit square's maps into twoSquares: vertices 0, 1, 4, 5; edges 0, 3 (reversed by the
// script), 5, 6; the domain to domain 1.
std::vector<MapSpec> squareIntoTwoSquares() {
    // Entry {3, 1} with -1 reads: edge 3 of the result is edge 1 of the square, reversed. The
    // entry {0, 0} of the domain map takes void to void, and row 2 stays empty because domain 2
    // does not come from this square.
    return {{0, 6, 4, {{{0, 0}, 1}, {{1, 1}, 1}, {{4, 2}, 1}, {{5, 3}, 1}}},
            {1, 7, 4, {{{0, 0}, 1}, {{3, 1}, -1}, {{5, 2}, 1}, {{6, 3}, 1}}},
            {2, 3, 2, {{{0, 0}, 1}, {{1, 1}, 1}}}};
}

// The square [1, 2] x [0, 1] into twoSquares: vertices 1, 2, 3, 4; edges 1, 2, 4, 3 reversed;
// the domain to domain 2.
std::vector<MapSpec> rightSquareIntoTwoSquares() {
    return {{0, 6, 4, {{{1, 0}, 1}, {{2, 1}, 1}, {{3, 2}, 1}, {{4, 3}, 1}}},
            {1, 7, 4, {{{1, 0}, 1}, {{2, 1}, 1}, {{4, 2}, 1}, {{3, 3}, -1}}},
            {2, 3, 2, {{{0, 0}, 1}, {{2, 1}, 1}}}};
}

// A square's history of two parents: parent 0 with its vertices rotated (vertex i from vertex
// i + 1 mod 4), parent 1 giving only vertex 0 (from vertex 2) and the domain.
std::shared_ptr<AssocHistory> squareHistory() {
    // The rotation makes the order of a matrix product visible. Square vertex 2 comes from parent
    // vertex 3, so once the square's vertex 2 has become vertex 4 of twoSquares, the composed
    // entry must be {4, 3}. The empty edge map of parent 1 keeps its 4 by 4 shape so that it can
    // be composed too.
    const AssocPtr p0 = assocOf({{0, 4, 4, {{{0, 1}, 1}, {{1, 2}, 1}, {{2, 3}, 1}, {{3, 0}, 1}}},
                                 {1, 4, 4, identity(4)},
                                 {2, 2, 2, identity(2)}});
    const AssocPtr p1 = assocOf({{0, 4, 4, {{{0, 2}, 1}}}, {1, 4, 4, {}}, {2, 2, 2, identity(2)}});
    return std::make_shared<AssocHistory>(std::vector<AssocPtr>{p0, p1});
}

// Gives one parent per element, in order. The associations get space dimension 2, which is why the
// 3-D test builds its history itself.
std::shared_ptr<AssocHistory> historyOf(const std::vector<std::vector<MapSpec>>& parents) {
    std::vector<AssocPtr> maps;
    for (const auto& p : parents) maps.push_back(assocOf(p));
    return std::make_shared<AssocHistory>(maps);
}

// Returns the first message of the exception, or an empty string if nothing was thrown, so a
// missing refusal fails the comparison. The name written to file tells apart checks that share a
// message; without an exception file keeps its old value. Other exception types pass through.
std::string keyOf(const std::function<void()>& f, std::string* file = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (file) *file = e.getFile(0);
        return e.getMessage(0);
    }
    return "";
}

// GoogleTest builds a new fixture object for each test, so options set in one test's in do not
// reach the next. Within a test they stay set from one call to the next.
class GeomComp : public ::testing::Test {
protected:
    ScriptedKernelScope kernel;
    qnutil::RunInfo info;
    Prop in, out;

    // Queues one answer for a csg call. The history must have the shape of the inputs and of the
    // result, since composition multiplies it with the inputs' own maps.
    void script(const std::shared_ptr<Geom>& result, const std::shared_ptr<AssocHistory>& history) {
        KernelAnswer a;
        a.result = result;
        a.history = history;
        kernel->csgScript.push_back(std::move(a));
    }
};

// With composeassoc set and two inputs, the parents of the first input take the place of the first
// input itself, while the second input stays a single parent.
TEST_F(GeomComp, CompOfTwoRunsFromTheFirstInputsParents) {
    const auto a = square(), b = square({1, 0}, {2, 1});
    a->setAssocHistory(squareHistory());
    b->setIdentityAssocHistory(false);
    script(twoSquares(), historyOf({squareIntoTwoSquares(), rightSquareIntoTwoSquares()}));
    in.set("composeassoc", 1);
    std::vector<std::shared_ptr<Geom>> inputs{a, b};
    const auto r = Geom::comp(inputs, 2, in, out, info);

    const auto h = r->getAssocHistory();
    // Two parents of the first square plus one for the second input.
    ASSERT_EQ(h->getNParents(), 3);
    // Through parent 0 of the square: the vertices rotated, edge 1 still reversed.
    expectAssoc(*h->getParentMap(0), {{0, 6, 4, {{{0, 1}, 1}, {{1, 2}, 1}, {{4, 3}, 1}, {{5, 0}, 1}}},
                                      {1, 7, 4, {{{0, 0}, 1}, {{3, 1}, -1}, {{5, 2}, 1}, {{6, 3}, 1}}},
                                      {2, 3, 2, {{{0, 0}, 1}, {{1, 1}, 1}}}});
    // Parent 1 knew only vertex 0 of the square, from its vertex 2. The square's vertex 0 stays
    // vertex 0 in the result, so {0, 2} is the one vertex entry left, and the edge map is empty
    // but still 7 by 4.
    expectAssoc(*h->getParentMap(1), {{0, 6, 4, {{{0, 2}, 1}}}, {1, 7, 4, {}}, {2, 3, 2, {{{0, 0}, 1}, {{1, 1}, 1}}}});
    // The second input as the kernel mapped it, but no domain from its domains.
    auto second = rightSquareIntoTwoSquares();
    // Only the entries go; the expected map remains 3 by 2.
    second[2].entries.clear();
    expectAssoc(*h->getParentMap(2), second);
}

// The scripted history has three parents even for two inputs, so a count of 3 and unchanged maps
// show that the kernel's history went through as it came.
TEST_F(GeomComp, CompKeepsTheKernelsHistoryUnlessTwoInputsCompose) {
    const auto kernelHistory = [] {
        return historyOf({squareIntoTwoSquares(), rightSquareIntoTwoSquares(), rightSquareIntoTwoSquares()});
    };
    struct Case {
        const char* name;
        int inputs;
        int composeassoc;  // -1: absent
    };
    for (const Case c : {Case{"three inputs", 3, 1}, Case{"two inputs, zero", 2, 0}, Case{"two, absent", 2, -1}}) {
        SCOPED_TRACE(c.name);
        Prop options;
        // For -1 the option is not set at all, which must act like 0.
        if (c.composeassoc >= 0) options.set("composeassoc", c.composeassoc);
        std::vector<std::shared_ptr<Geom>> inputs;
        // Without histories an attempt to compose would be refused, so these inputs also show that
        // none is made.
        for (int i = 0; i < c.inputs; ++i) inputs.push_back(square());  // no histories
        script(twoSquares(), kernelHistory());
        const auto h = Geom::comp(inputs, 2, options, out, info)->getAssocHistory();
        ASSERT_EQ(h->getNParents(), 3);
        expectAssoc(*h->getParentMap(0), squareIntoTwoSquares());
        expectAssoc(*h->getParentMap(2), rightSquareIntoTwoSquares());
    }
}

// One input with a history is not enough: the second one lacks it, and both comp and group must
// refuse.
TEST_F(GeomComp, CompositionRefusesAnInputWithoutHistoryBeforeTheKernel) {
    in.set("composeassoc", 1);
    const auto withHistory = square();
    withHistory->setIdentityAssocHistory(false);
    std::vector<std::shared_ptr<Geom>> inputs{withHistory, square()};
    for (const bool grouping : {false, true}) {
        SCOPED_TRACE(grouping ? "group" : "comp");
        std::string file;
        EXPECT_EQ(keyOf([&] { grouping ? Geom::group(inputs, 2, in, out, info) : Geom::comp(inputs, 2, in, out, info); },
                        &file),
                  "Internal_geometry_error");
        EXPECT_EQ(file, "geom");
    }
    // Nothing was scripted, and the empty call log shows that the check ran ahead of the kernel in
    // both operations.
    EXPECT_TRUE(kernel->callsOf("csg").empty());
}

// The first parent of each input stays a parent of its own, in input order. The second parents,
// the tools, are added into one last map, so two inputs of two parents each give 3 parents and not
// 4.
TEST_F(GeomComp, GroupGivesOneParentPerInputAndTheToolsSummed) {
    in.set("composeassoc", 1);
    // One input: its two parents.
    {
        const auto a = square();
        a->setAssocHistory(squareHistory());
        script(twoSquares(), historyOf({squareIntoTwoSquares()}));
        std::vector<std::shared_ptr<Geom>> inputs{a};
        const auto h = Geom::group(inputs, 2, in, out, info)->getAssocHistory();
        ASSERT_EQ(h->getNParents(), 2);
        // The edge map is left out here and so is not checked.
        expectAssoc(*h->getParentMap(1), {{0, 6, 4, {{{0, 2}, 1}}}, {2, 3, 2, identity(2)}});
        ASSERT_EQ(kernel->callsOf("csg").size(), 1u);
        // The kernel sees a group through the flag of its csg call, which must be set.
        EXPECT_TRUE(kernel->callsOf("csg")[0].flag);
    }
    // Two inputs: their first parents, then their second parents added.
    {
        const auto a = square(), b = square({1, 0}, {2, 1});
        a->setAssocHistory(squareHistory());
        // In the tool map, vertex 3 comes from tool vertex 1 and edge 1 from tool edge 0. The
        // kernel makes these vertex 4 and edge 2 of the result, hence {4, 1} and {2, 0} in the sum
        // below. The empty domain map adds nothing to the sum.
        b->setAssocHistory(historyOf({{{0, 4, 4, identity(4)}, {1, 4, 4, identity(4)}, {2, 2, 2, identity(2)}},
                                      {{0, 4, 4, {{{3, 1}, 1}}}, {1, 4, 4, {{{1, 0}, 1}}}, {2, 2, 2, {}}}}));
        script(twoSquares(), historyOf({squareIntoTwoSquares(), rightSquareIntoTwoSquares()}));
        std::vector<std::shared_ptr<Geom>> inputs{a, b};
        const auto h = Geom::group(inputs, 2, in, out, info)->getAssocHistory();
        ASSERT_EQ(h->getNParents(), 3);
        expectAssoc(*h->getParentMap(1), rightSquareIntoTwoSquares());
        // Vertex 0 of the square from its tool vertex 2, vertex 4 of the right square from its
        // tool vertex 1, edge 2 from edge 0; the square's domains.
        expectAssoc(*h->getParentMap(2), {{0, 6, 4, {{{0, 2}, 1}, {{4, 1}, 1}}},
                                          {1, 7, 4, {{{2, 0}, 1}}},
                                          {2, 3, 2, {{{0, 0}, 1}, {{1, 1}, 1}}}});
    }
    // An input with one parent has no tool map.
    {
        const auto a = square();
        a->setIdentityAssocHistory(false);
        script(twoSquares(), historyOf({squareIntoTwoSquares()}));
        std::vector<std::shared_ptr<Geom>> inputs{a};
        std::string file;
        // Unlike a missing history, a missing second parent is caught by the history class, as the
        // file name shows.
        EXPECT_EQ(keyOf([&] { Geom::group(inputs, 2, in, out, info); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "assochistory");
    }
}

// Part 1 of the 2-D fixture assembly (the square around a void) composed with the square that
// fills the void: the composed part has two domains and no void, so the new part's domains sit
// right after its outer void.
TEST_F(GeomComp, AssemblyPartFillingAVoid) {
    // Part 0 has 4 vertices, 4 edges and domain 1; part 1 has 8 vertices, 8 edges and domain 2.
    // Its finite void is the one that the input fills.
    const auto assembly = asmtest::assemble2(asmtest::twoParts2());
    ASSERT_EQ(assembly->getNumFiniteVoids(), 1);
    const auto input = square({6, 1}, {7, 2});
    // The numbers are local to the composed part: the old part keeps entities 0 to 7, the input is
    // matched to the inner square, 4 to 7, and the input's domain becomes the part's domain 2.
    script(filledSquare(), historyOf({{{0, 8, 8, identity(8)}, {1, 8, 8, identity(8)}, {2, 3, 2, identity(2)}},
                                      {{0, 8, 4, identity(4, 4)}, {1, 8, 4, identity(4, 4)},
                                       {2, 3, 2, {{{0, 0}, 1}, {{2, 1}, 1}}}}}));
    std::vector<std::shared_ptr<Geom>> inputs{input};
    const auto r = GeomAssembly::compAssemblyPartReal(assembly, 1, inputs, in, out, info);

    EXPECT_EQ(r->getNumFiniteVoids(), 0);
    // The domain of part 0 and the two of the composed part.
    EXPECT_EQ(r->getNumDom(), 3);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    // Parent 0 is the whole old assembly, not just the part. It had 3 domain columns with the
    // outer void, and the new domain 3 has no origin in it, so row 3 is empty.
    expectAssoc(*h->getParentMap(0), {{0, 12, 12, identity(12)}, {1, 12, 12, identity(12)}, {2, 4, 3, identity(3)}});
    // Part 0 comes first with 4 vertices and 4 edges, so local rows 4 to 7 move to 8 to 11. Local
    // domain 2 becomes 3 behind the one domain of part 0.
    expectAssoc(*h->getParentMap(1), {{0, 12, 4, identity(4, 8)},
                                      {1, 12, 4, identity(4, 8)},
                                      {2, 4, 2, {{{0, 0}, 1}, {{3, 1}, 1}}}});
    // The input list is the old part, then the inputs.
    const auto calls = kernel->callsOf("csg");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].inputs.size(), 2u);
    // The kernel received the part as it was before the composition, with its void.
    EXPECT_EQ(calls[0].inputs[0]->getNumFiniteVoids(), 1);
    EXPECT_EQ(calls[0].inputs[1], input);
    // The source assembly is left as it was.
    EXPECT_EQ(assembly->getNumFiniteVoids(), 1);
}

// Part 0 (the unit square) composed into two squares while part 1 keeps its void: the other
// part maps one to one behind the new entities, every value of parent 0 is 1.0 (edge 1 came
// reversed), the inputs keep their orientation, and the adjacency is the new one.
TEST_F(GeomComp, AssemblyPartBeforeAPartWithAVoid) {
    const auto assembly = asmtest::assemble2(asmtest::twoParts2());
    // Asked for before the composition, so that an adjacency kept from the old assembly would show
    // below as 12 instead of 14.
    EXPECT_EQ(assembly->getDomAdj()->getNumEnt(0), 12);
    script(twoSquares(), historyOf({squareIntoTwoSquares(), rightSquareIntoTwoSquares()}));
    std::vector<std::shared_ptr<Geom>> inputs{square({1, 0}, {2, 1})};
    const auto r = GeomAssembly::compAssemblyPartReal(assembly, 0, inputs, in, out, info);

    // The composed part has 6 vertices in place of 4, and part 1 adds its 8; for the edges it is 7
    // and 8.
    EXPECT_EQ(r->getNumVtx(), 14);
    EXPECT_EQ(r->getDomAdj()->getNumEnt(0), 14);
    EXPECT_EQ(r->getDomAdj()->getNumEnt(1), 15);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    // The scripted -1 at {3, 1} is expected as 1 here, because the map to the old assembly carries
    // no orientation.
    Entries v{{{0, 0}, 1}, {{1, 1}, 1}, {{4, 2}, 1}, {{5, 3}, 1}}, e{{{0, 0}, 1}, {{3, 1}, 1}, {{5, 2}, 1}, {{6, 3}, 1}};
    // Part 1 moves back by the growth of part 0: its vertices go from 4..11 to 6..13 and its edges
    // from 4..11 to 7..14. Its domain goes from 2 to 3.
    for (const auto& [rc, x] : identity(8, 6, 4)) v[rc] = x;
    for (const auto& [rc, x] : identity(8, 7, 4)) e[rc] = x;
    expectAssoc(*h->getParentMap(0), {{0, 14, 12, v}, {1, 15, 12, e}, {2, 4, 3, {{{0, 0}, 1}, {{1, 1}, 1}, {{3, 2}, 1}}}});
    // The input's map keeps the kernel's sign, so edge 3 stays at -1. Part 0 comes first, so the
    // rows need no shift.
    expectAssoc(*h->getParentMap(1), {{0, 14, 4, {{{1, 0}, 1}, {{2, 1}, 1}, {{3, 2}, 1}, {{4, 3}, 1}}},
                                      {1, 15, 4, {{{1, 0}, 1}, {{2, 1}, 1}, {{4, 2}, 1}, {{3, 3}, -1}}},
                                      {2, 4, 2, {{{0, 0}, 1}, {{2, 1}, 1}}}});
}

// This goes through the entry point in Geom, with a composition that changes nothing: the result
// is the same cube and both parents map one to one. What remains to see is how the part's numbers
// are placed in the assembly.
TEST_F(GeomComp, AssemblyPartOfTheThreeDimensionalFixture) {
    std::shared_ptr<Geom> assembly = asmtest::assemble3(asmtest::twoCubes(false));
    const std::vector<MapSpec> cube{{0, 8, 8, identity(8)}, {1, 12, 12, identity(12)},
                                    {2, 6, 6, identity(6)}, {3, 2, 2, identity(2)}};
    KernelAnswer a;
    a.result = parttest::part(parttest::cube());
    // Both associations need space dimension 3, so that the face and domain maps are set at 2 and
    // 3.
    std::vector<AssocPtr> maps{assocOf(cube, 3), assocOf(cube, 3)};
    a.history = std::make_shared<AssocHistory>(maps);
    kernel->csgScript.push_back(a);
    std::vector<std::shared_ptr<Geom>> inputs{parttest::part(parttest::cube())};
    const auto r = Geom::compAssemblyPart(assembly, 1, inputs, in, out, info);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    expectAssoc(*h->getParentMap(0), {{0, 16, 16, identity(16)}, {1, 24, 24, identity(24)},
                                      {2, 12, 12, identity(12)}, {3, 3, 3, identity(3)}});
    // The composed part sits behind the first cube's 8 vertices, 12 edges and 6 faces, and its
    // domain 1 is domain 2 of the assembly.
    expectAssoc(*h->getParentMap(1), {{0, 16, 8, identity(8, 8)}, {1, 24, 12, identity(12, 12)},
                                      {2, 12, 6, identity(6, 6)}, {3, 3, 2, {{{0, 0}, 1}, {{2, 1}, 1}}}});
}

TEST_F(GeomComp, AssemblyPartRefusals) {
    std::shared_ptr<Geom> assembly = asmtest::assemble2(asmtest::twoParts2());
    std::shared_ptr<Geom> part = square();
    std::vector<std::shared_ptr<Geom>> flat{square()}, solid{parttest::part(parttest::cube())}, none;
    // A plain part is refused where an assembly is needed.
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(part, 0, flat, in, out, info); }), "Internal_geometry_error");
    std::string file;
    // A solid does not fit a plane assembly; the check sits in geom itself.
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(assembly, 0, solid, in, out, info); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "geom");
    // The parts are numbered 0 and 1, so 2 is one past the last.
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(assembly, 2, none, in, out, info); }), "Internal_geometry_error");
    // A virtual input sends the operation to the virtual layer, which refuses the input of
    // another dimension behind it before the kernel runs.
    std::shared_ptr<Geom> virt = geom_cast(GeomVirtual::createGeomVirtual(2));
    std::vector<std::shared_ptr<Geom>> virtualInputs{virt, solid[0]};
    EXPECT_EQ(keyOf([&] { Geom::compAssemblyPart(assembly, 0, virtualInputs, in, out, info); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "geomvirtual");
    // Holds for all four refusals, as no test step before this one runs the kernel.
    EXPECT_TRUE(kernel->callsOf("csg").empty());
}

// Canonization of the 2-D fixture's parts, scripted: part 0 rotates its vertices and reverses
// edge 2; part 1 keeps everything.
TEST_F(GeomComp, CanonizePartsRenumbersFromThePartsHistories) {
    const auto assembly = asmtest::assemble2(asmtest::twoParts2());
    const auto rotate = historyOf({{{0, 4, 4, {{{0, 1}, 1}, {{1, 2}, 1}, {{2, 3}, 1}, {{3, 0}, 1}}},
                                    {1, 4, 4, {{{0, 0}, 1}, {{1, 1}, 1}, {{2, 2}, -1}, {{3, 3}, 1}}},
                                    {2, 2, 2, identity(2)}}});
    const auto keep = historyOf({{{0, 8, 8, identity(8)}, {1, 8, 8, identity(8)}, {2, 2, 2, identity(2)}}});
    // The answers are queued in part order, one selfCsg call for each part. They carry just a
    // history, with no result geometry.
    for (const auto& h : {rotate, keep}) {
        KernelAnswer a;
        a.history = h;
        kernel->selfCsgScript.push_back(a);
    }
    assembly->canonizeParts();
    ASSERT_EQ(kernel->callsOf("selfCsg").size(), 2u);
    const auto h = assembly->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 1);
    // Here the -1 of edge 2 survives, unlike in the part composition, where the map to the old
    // assembly is expected with ones only.
    Entries v{{{0, 1}, 1}, {{1, 2}, 1}, {{2, 3}, 1}, {{3, 0}, 1}}, e{{{0, 0}, 1}, {{1, 1}, 1}, {{2, 2}, -1}, {{3, 3}, 1}};
    // Both parts have as many edges as vertices, so one shift by 4 serves both maps.
    for (const auto& [rc, x] : identity(8, 4, 4)) v[rc] = x, e[rc] = x;
    expectAssoc(*h->getParentMap(0), {{0, 12, 12, v}, {1, 12, 12, e}, {2, 3, 3, identity(3)}});

    // A part vertex without an origin.
    KernelAnswer lost;
    // Row 3 has no entry, so vertex 3 of part 0 cannot be traced back.
    lost.history = historyOf({{{0, 4, 4, {{{0, 0}, 1}, {{1, 1}, 1}, {{2, 2}, 1}}},
                               {1, 4, 4, identity(4)},
                               {2, 2, 2, identity(2)}}});
    kernel->selfCsgScript.push_back(lost);
    // Part 1 gets a good answer as well, so the error comes from the lost vertex and not from an
    // empty queue.
    kernel->selfCsgScript.push_back(KernelAnswer{"", nullptr, keep, {}, {}});
    std::string file;
    EXPECT_EQ(keyOf([&] { assembly->canonizeParts(); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "geomassembly");
}

// The numbers in entToGeomPart are positions in the returned list, not part numbers: for the
// selection 1, 0 an entity of part 1 gets 0. Entities of parts that were not selected get -1 in
// both lists.
TEST_F(GeomComp, GetPartsBySelection) {
    const auto assembly = asmtest::assemble2(asmtest::twoParts2());
    struct Case {
        const char* name;
        std::function<void(Prop&)> part;
        std::vector<int> parts;  // part numbers returned, in order
    };
    const Case cases[] = {
        {"default", [](Prop&) {}, {0, 1}},
        {"all", [](Prop& p) { p.set("part", std::string("all")); }, {0, 1}},
        {"none", [](Prop& p) { p.set("part", std::string("none")); }, {}},
        {"1, 0", [](Prop& p) { p.set("part", qnbase::VecInt{1, 0}); }, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so no list from the case before can satisfy the checks.
        Prop options, result;
        c.part(options);
        std::vector<std::shared_ptr<Geom>> parts;
        static_cast<const Geom&>(*assembly).getParts(options, result, parts);
        ASSERT_EQ(parts.size(), c.parts.size());
        const auto toPart = result.getVector2IntReference("entToGeomPart");
        const auto toIndex = result.getVector2IntReference("entToIndexInPart");
        ASSERT_EQ(toPart.size(), 3u);
        for (int d = 0; d <= 2; ++d) {
            std::vector<int> partIds, indices;
            // The assembly's own list for dimension 2 starts with the void, so entry k of the
            // returned list is compared with entry k + 1 here. For vertices and edges the two line
            // up.
            assembly->getEntityPartID(d, partIds);
            assembly->getEntityIndicesInPart(d, indices);
            const std::size_t offset = d == 2 ? 1 : 0;  // the lists start at domain 1
            ASSERT_EQ(toPart[static_cast<std::size_t>(d)].size(), static_cast<std::size_t>(assembly->getNumEnt(d)));
            for (std::size_t k = 0; k < toPart[static_cast<std::size_t>(d)].size(); ++k) {
                const auto at = std::find(c.parts.begin(), c.parts.end(), partIds[k + offset]);
                const int position = at == c.parts.end() ? -1 : static_cast<int>(at - c.parts.begin());
                EXPECT_EQ(toPart[static_cast<std::size_t>(d)][k], position);
                EXPECT_EQ(toIndex[static_cast<std::size_t>(d)][k], position < 0 ? -1 : indices[k + offset]);
            }
        }
        // The parts have 4 and 8 vertices, so a list in the wrong order shows up here.
        for (std::size_t j = 0; j < parts.size(); ++j)
            EXPECT_EQ(parts[j]->getNumVtx(), assembly->getPart(c.parts[j])->geomPart().getNumVtx());
    }
    // Another class fails in the cast, naming the class expected.
    Prop options, result;
    std::vector<std::shared_ptr<Geom>> parts;
    EXPECT_EQ(keyOf([&] { square()->getParts(options, result, parts); }), "Internal_geometry_error");
    EXPECT_EQ(keyOf([&] { parttest::part(parttest::cube())->getParts(options, result, parts); }),
              "Internal_geometry_error");
    // The assembly has just the parts 0 and 1, so this selection names a part that does not exist.
    options.set("part", qnbase::VecInt{2});
    EXPECT_EQ(keyOf([&] { static_cast<const Geom&>(*assembly).getParts(options, result, parts); }),
              "Internal_geometry_error");
}

// Runs the clean-up on geometries that record their operations, and compares the list in order:
// coercion comes before deletion.
TEST_F(GeomComp, CleanUpAfterComposition) {
    struct Case {
        const char* name;
        int sdim;
        std::function<void(Prop&)> options;
        std::vector<std::pair<std::string, int>> ops;
    };
    // Each expected pair is an operation and its type. The word solid in 2-D and surface in 3-D
    // both give 2, and a word such as mixed gives -1. A deletion has type 0 whichever of the
    // options asked for it.
    const Case cases[] = {
        {"defaults", 3, [](Prop&) {}, {}},
        {"off", 2, [](Prop& p) { p.set("coercion", std::string("off")); }, {}},
        {"point in 3-D", 3, [](Prop& p) { p.set("point", std::string("all")); }, {{"del", 0}}},
        {"face never read in 2-D", 2, [](Prop& p) { p.set("face", std::string("all")); }, {}},
        {"solid in 2-D", 2, [](Prop& p) { p.set("coercion", std::string("solid")); }, {{"coerce", 2}}},
        {"other coercion", 3, [](Prop& p) { p.set("coercion", std::string("mixed")); }, {{"coerce", -1}}},
        {"list selection", 3, [](Prop& p) { p.set("edge", qnbase::VecInt{1}); }, {{"del", 0}}},
        {"both", 3,
         [](Prop& p) {
             p.set("coercion", std::string("surface"));
             p.set("subdomain", std::string("all"));
         },
         {{"coerce", 2}, {"del", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prop options;
        // Every selection starts at none, so a deletion can come only from what the case then
        // sets.
        for (const char* name : {"face", "edge", "point", "subdomain"}) options.set(name, std::string("none"));
        c.options(options);
        // The two branches make different classes; this base pointer keeps the object alive for
        // the history check after them.
        std::shared_ptr<Geom> recorded;
        std::vector<std::pair<std::string, int>> ops;
        if (c.sdim == 3) {
            auto g = std::make_shared<RecordingGeom<qntavrel::Tavrel3Part>>(parttest::cube());
            // The history must be there beforehand, as the check at the end expects one parent
            // after the clean-up.
            g->setIdentityAssocHistory(false);
            g->runPostDecompose(options);
            for (const auto& op : g->ops) ops.emplace_back(op.op, op.type);
            recorded = g;
        } else {
            auto g = std::make_shared<RecordingGeom<modeltest::TableGeom>>(modeltest::rect2());
            g->setIdentityAssocHistory(false);
            g->runPostDecompose(options);
            for (const auto& op : g->ops) ops.emplace_back(op.op, op.type);
            recorded = g;
        }
        EXPECT_EQ(ops, c.ops);
        EXPECT_EQ(recorded->getAssocHistory()->getNParents(), 1);
    }
}

// comp of two overlapping blocks through the stand-in kernel on each thread.
struct ThreadJob {
    // Each thread writes to its own job and to nothing else shared by the test. The counts start
    // at -1, which no finished composition gives.
    double shift = 0;
    int vertices = -1, edges = -1, faces = -1, domains = -1, parents = -1;
    std::string failure;
};

// Used for the serial and the threaded runs alike, so the two differ only in where they run.
void runComp(ThreadJob& job) {
    try {
        std::vector<std::shared_ptr<Geom>> inputs{
            parttest::part(qntavrel::makeBlock(DVec3(job.shift, 0, 0), DVec3(job.shift + 2, 1, 1))),
            parttest::part(qntavrel::makeBlock(DVec3(job.shift + 1, 0, 0), DVec3(job.shift + 3, 1, 1)))};
        // With composeassoc set, each input needs a history; an identity one gives each a single
        // parent.
        for (const auto& g : inputs) g->setIdentityAssocHistory(false);
        // Options, output and run information are local, so the threads share none of them.
        Prop in, out;
        in.set("composeassoc", 1);
        qnutil::RunInfo info;
        const auto r = Geom::comp(inputs, 3, in, out, info);
        job.vertices = r->getNumVtx();
        job.edges = r->getNumEdg();
        job.faces = r->getNumEnt(2);
        job.domains = r->getNumDom();
        job.parents = r->getAssocHistory()->getNParents();
    } catch (const std::exception& e) {
        // The error is kept as text because an exception that leaves a thread's start function
        // ends the process.
        job.failure = e.what();
    }
}

TEST(GeomCompThreads, ThreadsGiveTheSerialResults) {
    // Runs once on the main thread, before any worker starts.
    parttest::init();
    std::vector<ThreadJob> serial(4), parallel(4);
    // The shifts 0, 10, 20 and 30 give each thread its own coordinates, while job i is the same in
    // both runs.
    for (std::size_t i = 0; i < 4; ++i) serial[i].shift = parallel[i].shift = 10.0 * static_cast<double>(i);
    for (auto& job : serial) runComp(job);
    std::vector<pthread_t> threads(4);
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_EQ(pthread_create(
                      &threads[i], nullptr,
                      [](void* p) -> void* {
                          // The job pointer stays valid because the vector is not resized while
                          // the threads run.
                          runComp(*static_cast<ThreadJob*>(p));
                          return nullptr;
                      },
                      &parallel[i]),
                  0);
    // The results may be read only after the join, which also makes each thread's writes visible
    // here.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(serial[i].failure, "");
        EXPECT_EQ(parallel[i].failure, "");
        EXPECT_EQ(std::tie(parallel[i].vertices, parallel[i].edges, parallel[i].faces, parallel[i].domains,
                           parallel[i].parents),
                  std::tie(serial[i].vertices, serial[i].edges, serial[i].faces, serial[i].domains, serial[i].parents));
        // Blocks over [0, 2] and [1, 3] overlap in [1, 2], which leaves three pieces: left, common
        // and right.
        EXPECT_EQ(serial[i].domains, 3);
        // One parent for each input, since both had identity histories.
        EXPECT_EQ(serial[i].parents, 2);
    }
}

}  // namespace
