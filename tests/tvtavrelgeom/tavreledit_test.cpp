// Tests of deletion and coercion of the kernel's table parts and of the canonization of its 2-D
// parts: counts worked out by hand, volumes through Open CASCADE, histories and the failures.
#include "tavrel3part.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "geom.h"
#include "csgopts.h"
#include "exception.h"
#include "geomassoc.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel2part.h"

namespace {

using qntavrel::Part2Table;
using qntavrel::Part3Table;
using qntavrel::Tavrel2Part;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

// The table is rebuilt as an Open CASCADE shape and integrated with unit density, so Mass is the
// volume. This checks geometry and face orientation together, which the counts cannot do: faces
// turned the wrong way would change the sign or the sum.
double volume(const Part3Table& t) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(t, 2.0);
    GProp_GProps props;
    BRepGProp::VolumeProperties(s.shape, props);
    return props.Mass();
}

// The order is vertices, edges, faces, domains, voids, and every expected list below follows it; a
// plain cube gives {8, 12, 6, 1, 0}.
std::vector<int> counts(const Part3Table& t) {
    return {static_cast<int>(t.vertices.size()), static_cast<int>(t.edges.size()), static_cast<int>(t.faces.size()),
            t.numDomains, t.numVoids};
}

// A 2-D table has no faces, so its list has four numbers: vertices, edges, domains, voids.
std::vector<int> counts(const Part2Table& t) {
    return {static_cast<int>(t.vertices.size()), static_cast<int>(t.edges.size()), t.numDomains, t.numVoids};
}

// Every label of the table: per face (up, down), per edge and vertex (isolated, domain).
std::vector<int> labels(const Part3Table& t) {
    // The labels are laid end to end without separators, so two lists are comparable entry by
    // entry only when the counts agree too; the tests therefore check counts first.
    std::vector<int> out;
    for (const auto& f : t.faces) out.insert(out.end(), {f.up, f.down});
    for (const auto& e : t.edges) out.insert(out.end(), {e.isolated, e.domain});
    for (const auto& v : t.vertices) out.insert(out.end(), {v.isolated, v.domain});
    return out;
}

// Unlike the 3-D list, this one also holds the start and end vertex of each edge, so equal lists
// mean the same connections as well as the same domains on both sides.
std::vector<int> labels(const Part2Table& t) {
    std::vector<int> out;
    for (const auto& e : t.edges) out.insert(out.end(), {e.start, e.end, e.up, e.down});
    for (const auto& v : t.vertices) out.insert(out.end(), {v.isolated, v.domain});
    return out;
}

// Output entity of every input entity of map (d, d) of the single parent (-1 for none, the
// sign folded in as ~o for -1).
std::vector<int> imageOf(const Geom& g, int d) {
    // The association matrix is stored by columns: column j is input entity j and the row of its
    // entry is the output entity. For example, {0, -1, 1} says that entity 1 was deleted and
    // entity 2 moved down to 1.
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    EXPECT_TRUE(h);
    // EXPECT_TRUE only records the failure and goes on, so this return is what keeps a missing
    // history from being dereferenced below.
    if (!h) return {};
    EXPECT_EQ(h->getNParents(), 1);
    const Sparse& m = h->getParentMap(0)->getAssocMapRef(d);
    // A column without entries keeps the initial -1, which is how a deleted entity shows in the
    // expected lists.
    std::vector<int> out(static_cast<std::size_t>(m.getN()), -1);
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k) {
            // Only the first entry of a column may exist: any k beyond the column's start means
            // that one input was mapped to two outputs, and out could hold just the last of them.
            EXPECT_EQ(k, m.getColPtr()[j]) << "column " << j << " has two images";
            // The value's sign is the relative orientation. A positive entry in row 3 gives 3, a
            // negative one gives ~3, that is -4, so a reversed image cannot pass for an unreversed
            // one.
            out[static_cast<std::size_t>(j)] = m.getDoubleVal()[k] > 0 ? m.getRow()[k] : ~m.getRow()[k];
        }
    return out;
}

// Index lists and words are kept apart because the same option takes either form: "face" may be a
// list such as {1} or the string "all".
qnbase::Prop options(std::initializer_list<std::pair<const char*, std::vector<int>>> lists,
                     std::initializer_list<std::pair<const char*, const char*>> words = {}) {
    qnbase::Prop p;
    // Lists go in through init and words through initString, so each option carries the type with
    // which del and coerce read it.
    for (const auto& [name, list] : lists) p.init(name, qnbase::VecInt(list.begin(), list.end()));
    for (const auto& [name, word] : words) p.initString(name, word);
    return p;
}

// Runs f expecting key with the given (name, value) parameters in order.
void expectFailure(const std::function<void()>& f, const char* key,
                   const std::vector<std::pair<std::string, std::string>>& params = {}) {
    try {
        f();
        // Reached only if f returns normally; without it a call that wrongly succeeds would pass
        // the test silently.
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        // Only qnbase::Exception is caught. Anything else that f throws leaves this function and
        // is reported by the test framework as a failure of the whole test.
        EXPECT_TRUE(e.is(key)) << e.toString();
        // Parameters are compared by position, name and value, and only as many as the caller
        // lists: an empty params checks the key alone, and further parameters in the exception go
        // unnoticed.
        for (std::size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(e.getParamFirst(0, static_cast<int>(i)), params[i].first) << e.toString();
            EXPECT_EQ(e.getParamSecond(0, static_cast<int>(i)), params[i].second) << e.toString();
        }
    }
}

class TavrelEdit : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so each one can build parts without depending on
    // which tests ran earlier.
    void SetUp() override { parttest::init(); }
};

// The shared face of two blocks, listed or through "all": one domain of volume 2, every edge and
// vertex kept (each edge of that face lies on two outer faces too).
TEST_F(TavrelEdit, DeletingTheSharedFaceJoinsTheBlocks) {
    // Both ways of naming the face must end in the same table. "all" can pick only the face
    // between the two domains, as the ten others border the exterior.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all" : "listed");
        Tavrel3Part p(modelling::twoBlocksSharingFace());
        qnbase::Prop in = all ? options({}, {{"face", "all"}}) : options({{"face", {1}}});
        qnbase::Prop out;
        p.del(in, out);
        // The blocks start with 12 vertices, 20 edges, 11 faces and 2 domains, since two cubes
        // share 4 vertices, 4 edges and 1 face. Only the face goes, and the two domains merge into
        // one.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{12, 20, 10, 1, 0}));
        EXPECT_EQ(p.getType(), 3);
        EXPECT_EQ(p.table().type, 3);
        EXPECT_NEAR(volume(p.table()), 2.0, 1e-9);
        // The faces that bounded domain 2 must be relabelled to 1 as well, because domain numbers
        // stay consecutive after the merge.
        for (const auto& f : p.table().faces) EXPECT_EQ(std::make_pair(f.up, f.down), std::make_pair(0, 1));
        // Face 1 has no image and each later face moves down by one, so old face 10 becomes face
        // 9.
        EXPECT_EQ(imageOf(p, 2), (std::vector<int>{0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Column 0 of the domain map is the exterior, which stays row 0; domains 1 and 2 both land
        // in row 1.
        EXPECT_EQ(imageOf(p, 3), (std::vector<int>{0, 1, 1}));
        EXPECT_EQ(imageOf(p, 0).size(), 12u);
        EXPECT_EQ(in.getString("point"), "none");
    }
}

// Domain 2 with its faces ("deladjent" 1) leaves block 1; without them domain 2 becomes a void.
TEST_F(TavrelEdit, DeletingADomain) {
    Tavrel3Part p(modelling::twoBlocksSharingFace());
    // "deladjent" is left unset here, and the outcome shows its default: the faces that only
    // domain 2 needs go with it.
    qnbase::Prop in = options({{"subdomain", {2}}}), out;
    p.del(in, out);
    EXPECT_EQ(counts(p.table()), (std::vector<int>{8, 12, 6, 1, 0}));
    EXPECT_EQ(p.getType(), 3);
    EXPECT_NEAR(volume(p.table()), 1.0, 1e-9);
    // Face 1 is the former shared face. It survives because block 1 still needs it, but its upper
    // side, once domain 2, is now the exterior.
    EXPECT_EQ(std::make_pair(p.table().faces[1].up, p.table().faces[1].down), std::make_pair(0, 1));
    for (const auto& v : p.table().vertices) EXPECT_LE(v.point.x, 1.0);
    // A deleted domain is not left without an image: domain 2 becomes part of the exterior, so its
    // column points to row 0.
    EXPECT_EQ(imageOf(p, 3), (std::vector<int>{0, 1, 0}));

    // A second part is built because del changes the object in place; p has already lost its
    // second block.
    Tavrel3Part q(modelling::twoBlocksSharingFace());
    qnbase::Prop keep = options({{"subdomain", {2}}});
    keep.setInt("deladjent", 0);
    q.del(keep, out);
    // No face, edge or vertex goes, so the space of domain 2 stays enclosed. It is counted as a
    // void, and the table ends with one domain and one void.
    EXPECT_EQ(counts(q.table()), (std::vector<int>{12, 20, 11, 1, 1}));
    // Voids carry negative labels, so the side of face 1 that read 2 now reads -1.
    EXPECT_EQ(q.table().faces[1].up, -1);
    // The domain association has no rows for voids: the void is mapped to the exterior row.
    EXPECT_EQ(imageOf(q, 3), (std::vector<int>{0, 1, 0}));
}

// "all" below the faces takes the entities isolated inside a domain, and what only they used;
// the free vertex outside stays, as does the vertex inside face 5 until it is listed.
TEST_F(TavrelEdit, IsolatedEntitiesAndWhatTheyUse) {
    // Besides the cube's own 8 vertices and 12 edges the table holds vertices 8 to 12 and one edge
    // lying free inside the domain, so it starts with 13 vertices and 13 edges.
    Tavrel3Part p(parttest::cubeWithInnerEntities());
    qnbase::Prop in = options({}, {{"edge", "all"}, {"point", "all"}}), out;
    p.del(in, out);
    // Vertices 8 (isolated), 9 and 10 (the isolated edge's) go; 11 on face 5 and 12 stay.
    EXPECT_EQ(counts(p.table()), (std::vector<int>{10, 12, 6, 1, 0}));
    // The free vertex outside is still there next to the solid, so the part is of mixed type and
    // not a pure solid.
    EXPECT_EQ(p.getType(), -1);
    EXPECT_EQ(imageOf(p, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, 8, 9}));
    // Old vertex 11 is now vertex 8. Its list of faces must survive the renumbering, and face 5
    // keeps its number because no face was deleted.
    EXPECT_EQ(p.table().vertices[8].faces, std::vector<int>{5});

    // The indices refer to the table as the first deletion left it: 8 and 9 are the original
    // vertices 11 and 12.
    qnbase::Prop onFace = options({{"point", {8, 9}}});
    p.del(onFace, out);
    EXPECT_EQ(counts(p.table()), (std::vector<int>{8, 12, 6, 1, 0}));
    // With the last free entity gone only the solid is left, and the type is worked out anew as 3.
    EXPECT_EQ(p.getType(), 3);
    // The face stores parameters for each of its vertices, so the entry of the deleted inner
    // vertex has to go too; the four corners remain.
    EXPECT_EQ(p.table().faces[5].vertexParams.size(), 4u);
}

// The block coerced to each lower type, and back to the type it has.
TEST_F(TavrelEdit, CoercingTheBlock) {
    // Each row gives the target type and the counts it must leave. Going down drops the higher
    // entities: type 2 loses the domain, type 1 also the faces, type 0 also the edges. Types 3 and
    // -1 change nothing.
    const struct {
        int type;
        std::vector<int> counts;
    } cases[] = {{2, {8, 12, 6, 0, 0}}, {1, {8, 12, 0, 0, 0}}, {0, {8, 0, 0, 0, 0}}, {3, {8, 12, 6, 1, 0}},
                 {-1, {8, 12, 6, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case starts from a fresh cube, since coercing to a lower type cannot be undone by
        // the next case.
        Tavrel3Part p(parttest::cube());
        qnbase::Prop in, out;
        p.coerce(c.type, in, out);
        EXPECT_EQ(counts(p.table()), c.counts);
        EXPECT_EQ(p.getType(), c.type);
        EXPECT_EQ(p.table().type, c.type);
        // Each cube face has domain 1 on one side and the exterior on the other, so its labels sum
        // to 1. Once the domain is dissolved both sides must read 0.
        for (const auto& f : p.table().faces) EXPECT_EQ(f.up + f.down, c.type >= 3 || c.type == -1 ? 1 : 0);
        // Edges count as isolated only when no face uses them any more, and vertices below only
        // when no edge does, so exactly one type sets each flag.
        for (const auto& e : p.table().edges) EXPECT_EQ(e.isolated, c.type == 1);
        for (const auto& v : p.table().vertices) EXPECT_EQ(v.isolated, c.type == 0);
        // The domain map keeps both columns, exterior and domain 1; when the domain dissolves, its
        // column points to row 0 instead of losing its entry.
        EXPECT_EQ(imageOf(p, 3), (std::vector<int>{0, c.type >= 3 || c.type == -1 ? 1 : 0}));
    }
}

// The sphere surface becomes the ball, its history composed through the solidification.
TEST_F(TavrelEdit, CoercingTheSphereSurfaceToASolid) {
    Tavrel3Part p(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0, 2));
    // A fatal check: if the fixture were already a solid, the coercion below would have nothing to
    // enclose and the test would prove nothing.
    ASSERT_EQ(p.getType(), 2);
    qnbase::Prop in, out;
    p.coerce(3, in, out);
    EXPECT_EQ(p.getType(), 3);
    EXPECT_EQ(p.getNumDom(), 1);
    EXPECT_EQ(p.getNumFac(), 8);
    // The unit ball has volume 4/3 pi, about 4.18879. The tolerance is wider than for the blocks
    // because the integral runs over curved faces.
    EXPECT_NEAR(volume(p.table()), 4.0 / 3.0 * std::numbers::pi, 1e-6);
    const std::vector<int> faces = imageOf(p, 2);
    ASSERT_EQ(faces.size(), 8u);
    // Solidifying and coercing each produce a mapping of the faces; if the two were not composed,
    // or one were dropped, some of the eight input faces would have no image here.
    for (int f : faces) EXPECT_NE(f, -1);
}

// Voids dissolve into the exterior (the inner block becomes a hole), free entities outside go.
TEST_F(TavrelEdit, CoercionDissolvesVoidsAndDropsFreeEntities) {
    // The outer block surrounds an inner one that is a void, hence 16 vertices, 24 edges and 12
    // faces, all of which have to survive the coercion.
    Tavrel3Part p(parttest::blockWithVoid());
    qnbase::Prop in, out;
    p.coerce(3, in, out);
    EXPECT_EQ(counts(p.table()), (std::vector<int>{16, 24, 12, 1, 0}));
    // Face 6 belongs to the inner block, and its lower side carried the void's label; it must now
    // read as exterior.
    EXPECT_EQ(p.table().faces[6].down, 0);
    // The volume leaves out the inner block, so it would come out larger if the hole had been
    // filled instead of joined to the exterior.
    EXPECT_NEAR(volume(p.table()), 26.0, 1e-9);
    // The input has columns for the exterior and domain 1 only, as voids have none, so dissolving
    // the void does not show in this map.
    EXPECT_EQ(imageOf(p, 3), (std::vector<int>{0, 1}));

    Tavrel3Part q(parttest::cubeWithInnerEntities());
    q.coerce(3, in, out);
    // The free vertex outside goes; the inner entities stay.
    EXPECT_EQ(counts(q.table()), (std::vector<int>{12, 13, 6, 1, 0}));
    EXPECT_EQ(q.getType(), 3);
    // Another fresh part is needed, because q has already lost its free vertex.
    Tavrel3Part r(parttest::cubeWithInnerEntities());
    r.coerce(2, in, out);
    // The cube's 8 vertices and the one inside face 5.
    EXPECT_EQ(counts(r.table()), (std::vector<int>{9, 12, 6, 0, 0}));
    EXPECT_EQ(r.getType(), 2);
}

// Bad input fails with its key before anything changes.
TEST_F(TavrelEdit, FailuresLeaveThePartUnchanged) {
    const Part3Table start = modelling::twoBlocksSharingFace();
    // The indices are read from the fixture's table instead of written as numbers, so the two
    // "still in use" cases stay right if the fixture numbers its edges differently.
    const int edgeOfFace0 = start.faces[0].edges[0].first;
    const int startOfThatEdge = start.edges[static_cast<std::size_t>(edgeOfFace0)].start;
    // Valid domain numbers here are 1 and 2, so 0, the exterior, is refused as well as 3. The face
    // case lists the valid 0 before the invalid 11, so deletion may not begin until the whole list
    // has been checked.
    const struct {
        const char* name;
        std::function<void(Tavrel3Part&)> call;
        const char* key;
        std::vector<std::pair<std::string, std::string>> params;
    } cases[] = {
        {"vertex", [](Tavrel3Part& p) { qnbase::Prop in = options({{"point", {12}}}), o; p.del(in, o); },
         "Vertex_index_not_valid", {{"Vertex", "12"}}},
        {"edge", [](Tavrel3Part& p) { qnbase::Prop in = options({{"edge", {-1}}}), o; p.del(in, o); },
         "Edge_index_not_valid", {{"Edge", "-1"}}},
        {"face", [](Tavrel3Part& p) { qnbase::Prop in = options({{"face", {0, 11}}}), o; p.del(in, o); },
         "Face_index_not_valid", {{"Face", "11"}}},
        {"domain 3", [](Tavrel3Part& p) { qnbase::Prop in = options({{"subdomain", {3}}}), o; p.del(in, o); },
         "Domain_index_out_of_range", {{"Domain", "3"}}},
        {"domain 0", [](Tavrel3Part& p) { qnbase::Prop in = options({{"subdomain", {0}}}), o; p.del(in, o); },
         "Domain_index_out_of_range", {{"Domain", "0"}}},
        {"edge of a kept face",
         [&](Tavrel3Part& p) { qnbase::Prop in = options({{"edge", {edgeOfFace0}}}), o; p.del(in, o); },
         "Internal_geometry_error", {{"Edge", std::to_string(edgeOfFace0)}, {"Face", "0"}}},
        {"vertex of a kept edge",
         [&](Tavrel3Part& p) { qnbase::Prop in = options({{"point", {startOfThatEdge}}}), o; p.del(in, o); },
         "Internal_geometry_error", {{"Vertex", std::to_string(startOfThatEdge)}}},
        {"unknown option",
         [](Tavrel3Part& p) {
             // The face selection is valid by itself, so only the unknown name can cause the
             // failure, and the options must be checked before face 1 is deleted.
             qnbase::Prop in = options({{"face", {1}}}), o;
             in.initString("bogus", "x");
             p.del(in, o);
         },
         "Unknown_or_unsupported_property", {}},
        {"type 4", [](Tavrel3Part& p) { qnbase::Prop in, o; p.coerce(4, in, o); }, "Internal_error_geometry_decomposition", {}},
        {"type -2", [](Tavrel3Part& p) { qnbase::Prop in, o; p.coerce(-2, in, o); }, "Internal_error_geometry_decomposition", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy gives each case the same starting table, which also serves as the reference for
        // the comparison afterwards.
        Tavrel3Part p(start);
        expectFailure([&] { c.call(p); }, c.key, c.params);
        EXPECT_EQ(counts(p.table()), counts(start));
        // The counts alone would miss a part that was relabelled before the failure, so every
        // label is compared too.
        EXPECT_EQ(labels(p.table()), labels(start));
        EXPECT_EQ(p.getType(), 3);
        // A history appears only with a completed operation; one left behind by a failed call
        // would describe a change that never took place.
        EXPECT_FALSE(p.getAssocHistory());
    }
}

// Composition runs the deletion and the coercion after the Boolean: touching blocks with
// "face" "all" become one domain whose history still runs from both inputs; "coercion"
// "surface" leaves their faces.
TEST_F(TavrelEdit, CompositionDeletesAndCoerces) {
    // Unit cubes from x to x + 1: block(0) and block(1) touch in the whole plane square at x = 1,
    // so their union has one inner face.
    auto block = [](double x) {
        return std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(x, 0, 0), DVec3(x + 1, 1, 1)));
    };
    {
        std::vector<std::shared_ptr<Geom>> inputs = {block(0), block(1)};
        qnbase::Prop in = options({}, {{"face", "all"}}), out;
        qnutil::RunInfo info;
        const std::shared_ptr<Geom> r = Geom::comp(inputs, 3, in, out, info);
        const auto* part = dynamic_cast<const Tavrel3Part*>(r.get());
        ASSERT_TRUE(part);
        // These are the same counts as when the shared face is deleted directly from the two-block
        // table, so going through the composition adds and loses nothing.
        EXPECT_EQ(counts(part->table()), (std::vector<int>{12, 20, 10, 1, 0}));
        EXPECT_NEAR(volume(part->table()), 2.0, 1e-9);
        ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
        for (int parent = 0; parent < 2; ++parent) {
            // One map exists for each input block, and each has to include the Boolean step as
            // well as the deletion after it.
            const Sparse& m = r->getAssocHistory()->getParentMap(parent)->getAssocMapRef(3);
            std::vector<int> rows;
            m.rowNnz(rows);
            // Every row has one entry: the exterior comes from the parent's exterior, and the
            // single domain from that parent's own domain. Both parents reach domain 1, because
            // their domains were merged.
            EXPECT_EQ(rows, (std::vector<int>{1, 1})) << parent;
        }
    }
    {
        std::vector<std::shared_ptr<Geom>> inputs = {block(0), block(1)};
        qnbase::Prop in, out;
        // No deletion is asked for here, so the face between the blocks is still present when the
        // coercion runs.
        in.initString("coercion", "surface");
        qnutil::RunInfo info;
        const std::shared_ptr<Geom> r = Geom::comp(inputs, 3, in, out, info);
        EXPECT_EQ(r->getType(), 2);
        EXPECT_EQ(r->getNumDom(), 0);
        // Two cubes have 12 faces and share one, which leaves 11; the surface type keeps the inner
        // face along with the outer ones.
        EXPECT_EQ(r->getNumEnt(2), 11);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    }
    {
        Tavrel3Part p(modelling::twoBlocksSharingFace());
        qnbase::Prop in = options({}, {{"subdomain", "all"}}), out;
        p.del(in, out);
        // With "deladjent" at its default, the faces go with both domains, and then the edges and
        // vertices that nothing else uses. The empty table has type -1.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{0, 0, 0, 0, 0}));
        EXPECT_EQ(p.getType(), -1);
    }
}

// --- 2-D ---

TEST_F(TavrelEdit, Deleting2D) {
    using namespace table2test;
    {
        SCOPED_TRACE("shared edge");
        // The table has 6 vertices, 7 edges and 2 domains. Edge 3 separates the domains and is the
        // only edge "all" may take.
        Tavrel2Part p(twoSquares());
        qnbase::Prop in = options({}, {{"edge", "all"}}), out;
        p.del(in, out);
        // Both ends of edge 3 also belong to outer edges, so no vertex goes with it.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{6, 6, 1, 0}));
        EXPECT_EQ(p.getType(), 2);
        EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2, -1, 3, 4, 5}));
        EXPECT_EQ(imageOf(p, 2), (std::vector<int>{0, 1, 1}));
    }
    {
        SCOPED_TRACE("domain 2");
        Tavrel2Part p(twoSquares());
        qnbase::Prop in = options({{"subdomain", {2}}}), out;
        p.del(in, out);
        // Domain 2 takes along the three edges and two vertices that only it uses; the shared edge
        // stays to close domain 1.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{4, 4, 1, 0}));
        // The shared edge had domain 2 on its lower side, which now must read 0 like the outside
        // of the other three.
        for (const auto& e : p.table().edges) EXPECT_EQ(std::make_pair(e.up, e.down), std::make_pair(1, 0)) << e.start;
        EXPECT_EQ(imageOf(p, 0), (std::vector<int>{0, 1, -1, -1, 2, 3}));
    }
    {
        SCOPED_TRACE("inner entities");
        Tavrel2Part p(squareWithInnerEntities());
        qnbase::Prop in = options({}, {{"edge", "all"}}), out;
        p.del(in, out);
        // The inner edge with both its vertices; the isolated vertex stays.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{5, 4, 1, 0}));
        // Vertex 4 is isolated in its own right and no edge used it, so deleting edges must leave
        // it and its flag alone.
        EXPECT_TRUE(p.table().vertices[4].isolated);
        qnbase::Prop points = options({}, {{"point", "all"}});
        // The second deletion works on the result of the first and takes the vertex that "edge"
        // "all" had left.
        p.del(points, out);
        EXPECT_EQ(counts(p.table()), (std::vector<int>{4, 4, 1, 0}));
        EXPECT_EQ(p.getType(), 2);
    }
    {
        SCOPED_TRACE("a rectangle with a split inner edge");
        Tavrel2Part p(squareWithInnerEntities());
        std::vector<int> nv, ne;
        // The inner edge 4 is cut at half its range, which adds one vertex and one edge: 8
        // vertices and 6 edges before the deletion.
        p.partitionEdgeFromParam(4, {0.5}, false, nv, ne);
        ASSERT_EQ(ne.size(), 2u);
        qnbase::Prop in = options({{"edge", {4}}}), out;
        // The middle vertex is still used by the other half: it stays, the far end goes.
        p.del(in, out);
        EXPECT_EQ(counts(p.table()), (std::vector<int>{7, 5, 1, 0}));
    }
}

TEST_F(TavrelEdit, Coercing2D) {
    using namespace table2test;
    // The square with a void has 8 edges. For type 2 each has domain 1 on one side and 0 on the
    // other, a sum of 8. For type -1 the four inner edges read 1 and -1 and cancel, which leaves 4
    // from the outer ones.
    const struct {
        int type;
        std::vector<int> counts;
        int sumOfLabels;
    } cases[] = {{2, {8, 8, 1, 0}, 8}, {1, {8, 8, 0, 0}, 0}, {0, {8, 0, 0, 0}, 0}, {-1, {8, 8, 1, 1}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Tavrel2Part p(squareWithVoid());
        qnbase::Prop in, out;
        p.coerce(c.type, in, out);
        EXPECT_EQ(counts(p.table()), c.counts);
        EXPECT_EQ(p.getType(), c.type);
        // The sum tells a void that was dissolved from one that is only missing in the count: a
        // leftover -1 on an inner edge would lower it.
        int sum = 0;
        for (const auto& e : p.table().edges) sum += e.up + e.down;
        EXPECT_EQ(sum, c.sumOfLabels);
        // Only a point object has isolated vertices; for the other types the edges still use them.
        for (const auto& v : p.table().vertices) EXPECT_EQ(v.isolated, c.type == 0);
    }
    {
        SCOPED_TRACE("isolated vertex outside");
        Part2Table t = square();
        // The type is set to mixed by hand because the added vertex lies outside the domain, so
        // the table is no longer a pure solid.
        t.type = -1;
        t.vertices.push_back({{5, 5}, true, 0});
        Tavrel2Part p(t);
        qnbase::Prop in, out;
        p.coerce(2, in, out);
        EXPECT_EQ(counts(p.table()), (std::vector<int>{4, 4, 1, 0}));
        EXPECT_EQ(p.getType(), 2);
    }
}

TEST_F(TavrelEdit, Failures2DLeaveThePartUnchanged) {
    using namespace table2test;
    // Valid indices are 0 to 5 for vertices, 0 to 6 for edges and 1 to 2 for domains, so each
    // index case below is just one past the end. A 2-D part knows no "face" option and no type
    // above 2.
    const Part2Table start = twoSquares();
    const struct {
        const char* name;
        std::function<void(Tavrel2Part&)> call;
        const char* key;
        std::vector<std::pair<std::string, std::string>> params;
    } cases[] = {
        {"vertex", [](Tavrel2Part& p) { qnbase::Prop in = options({{"point", {6}}}), o; p.del(in, o); },
         "Vertex_index_not_valid", {{"Vertex", "6"}}},
        {"edge", [](Tavrel2Part& p) { qnbase::Prop in = options({{"edge", {7}}}), o; p.del(in, o); },
         "Edge_index_not_valid", {{"Edge", "7"}}},
        {"domain", [](Tavrel2Part& p) { qnbase::Prop in = options({{"subdomain", {3}}}), o; p.del(in, o); },
         "Domain_index_out_of_range", {{"Domain", "3"}}},
        {"vertex of a kept edge", [](Tavrel2Part& p) { qnbase::Prop in = options({{"point", {1}}}), o; p.del(in, o); },
         "Internal_geometry_error", {{"Vertex", "1"}}},
        {"face selection", [](Tavrel2Part& p) { qnbase::Prop in = options({{"face", {0}}}), o; p.del(in, o); },
         "Unknown_or_unsupported_property", {}},
        {"type 3", [](Tavrel2Part& p) { qnbase::Prop in, o; p.coerce(3, in, o); }, "Internal_error_geometry_decomposition", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own copy, so a change made by one failing call could not hide in the
        // next.
        Tavrel2Part p(start);
        expectFailure([&] { c.call(p); }, c.key, c.params);
        EXPECT_EQ(counts(p.table()), counts(start));
        EXPECT_EQ(labels(p.table()), labels(start));
        EXPECT_EQ(p.getType(), 2);
        EXPECT_FALSE(p.getAssocHistory());
    }
    {
        SCOPED_TRACE("an open curve object bounds no domain");
        Tavrel2Part p(curveObject());
        qnbase::Prop in, o;
        p.coerce(2, in, o);
        // No edge of the open curve borders a domain, so coercion to a solid keeps nothing. The
        // result is an empty part that still has the requested type, not a failure.
        EXPECT_EQ(counts(p.table()), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(p.getType(), 2);
    }
}

// Canonization keeps the 2-D table as it is, split edges included, with an identity history;
// solidification and the self union keep the split edges too.
TEST_F(TavrelEdit, Canonizing2DKeepsSplitEdges) {
    using namespace table2test;
    // Edge 0 of a rectangle is cut in the middle, giving two halves on one straight line that a
    // simplifying step might join again.
    Tavrel2Part p(square({0, 0}, {2, 1}));
    std::vector<int> nv, ne;
    p.partitionEdgeFromParam(0, {0.5}, false, nv, ne);
    // A copy, not a reference: canonize, solidify and selfUnion all work on p itself, and the
    // comparison needs the table as it was.
    const Part2Table before = p.table();
    qnbase::Prop prop;
    p.canonize(prop);
    EXPECT_EQ(counts(p.table()), (std::vector<int>{5, 5, 1, 0}));
    EXPECT_EQ(labels(p.table()), labels(before));
    EXPECT_EQ(p.getType(), 2);
    // Identity maps at every dimension, with the exterior as column 0 of the domain map, so data
    // attached to the entities can be carried over unchanged.
    EXPECT_EQ(imageOf(p, 0), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(imageOf(p, 2), (std::vector<int>{0, 1}));

    // This and the self union run on the already canonized part, so the split has to outlast all
    // three operations in a row.
    p.solidify();
    EXPECT_EQ(counts(p.table()), (std::vector<int>{5, 5, 1, 0}));
    EXPECT_EQ(p.getType(), 2);
    qnbase::Prop fuse;
    p.selfUnion(fuse);
    EXPECT_EQ(counts(p.table()), (std::vector<int>{5, 5, 1, 0}));
    // The self union may not renumber anything either, since the labels include the start and end
    // vertices of the edges.
    EXPECT_EQ(labels(p.table()), labels(before));
}

}  // namespace
