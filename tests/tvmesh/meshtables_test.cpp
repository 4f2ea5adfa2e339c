// Tests of the element tables of Mesh: blocks, counts, volumes, components and the operations
// that change the tables.
#include "mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

#include "catchexception.h"
#include "meshfixtures.h"

namespace {

// Row views over a table of vectors.
template <class T>
struct Block {
    // Owns the numbers in rows and keeps one view per row pointing into them. Rows may differ in
    // length and may be empty. A view stays usable only while its Block lives and the row is not
    // resized, and a copied Block would have views into the rows of the original.
    explicit Block(std::vector<std::vector<T>> r) : rows(std::move(r)) {
        for (auto& row : rows) views.emplace_back(row.data(), static_cast<std::int64_t>(row.size()), "row");
    }
    JArray<JArray<T>> view() { return JArray<JArray<T>>(views.data(), static_cast<std::int64_t>(views.size())); }
    std::vector<std::vector<T>> rows;
    std::vector<JArray<T>> views;
};

std::string key(const std::function<void()>& f) {
    return expectException(f).getMessage(0);
}

// Components of the elements through shared vertices, by a plain flood fill.
int floodComponents(const Mesh& m) {
    // Elements of all types go into one list, so an edge and a quad that share a vertex end up in
    // one component.
    std::vector<std::vector<int>> elems;
    for (int t = 0; t < m.getNumTypes(); ++t) {
        const int k = m.getNumNodes(t), n = m.getNumElem(t);
        qnvec::Vector<std::string> names;
        m.getTypes(names);
        Block<int> b(std::vector<std::vector<int>>(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n))));
        m.getElemBlk(names[static_cast<std::size_t>(t)], 0, b.view());
        for (int e = 0; e < n; ++e) {
            std::vector<int> el;
            for (int j = 0; j < k; ++j) el.push_back(b.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)]);
            elems.push_back(el);
        }
    }
    std::vector<int> comp(elems.size(), -1);
    int n = 0;
    // An element still unmarked here starts a new component. The search is quadratic in the number
    // of elements, which suits small meshes only, and a mesh with no elements gives 0.
    for (std::size_t s = 0; s < elems.size(); ++s) {
        if (comp[s] >= 0) continue;
        std::vector<std::size_t> stack{s};
        comp[s] = n;
        while (!stack.empty()) {
            const std::size_t e = stack.back();
            stack.pop_back();
            for (std::size_t f = 0; f < elems.size(); ++f) {
                if (comp[f] >= 0) continue;
                for (int v : elems[e])
                    if (std::count(elems[f].begin(), elems[f].end(), v)) {
                        // Marked before it is pushed, so an element enters the stack once; one
                        // shared vertex is enough, hence the break.
                        comp[f] = n;
                        stack.push_back(f);
                        break;
                    }
            }
        }
        ++n;
    }
    return n;
}

}  // namespace

TEST(MeshTables, BlocksRoundTripWithRaggedRows) {
    auto m = meshfixtures::unitSquare();
    // Ragged rows within the existing elements: row 0 rewrites elements 1..3, row 2 only 1.
    Block<int> in({{8, 7, 6}, {}, {5}});
    // The empty row 1 keeps node 1 of the elements as it was, and the missing fourth row does the
    // same for node 3. Such gaps are possible because no element is added.
    m->setElemBlk("quad", 1, in.view());
    Block<int> out({{0, 0, 0}, {0}, {0}, {0, 0}});
    m->getElemBlk("quad", 1, out.view());
    EXPECT_EQ(out.rows[0], (std::vector<int>{8, 7, 6}));
    EXPECT_EQ(out.rows[1], (std::vector<int>{2}));  // untouched node 1 of element 1
    EXPECT_EQ(out.rows[2], (std::vector<int>{5}));

    std::vector<int> ents = {4, 5};
    m->setElemEntityBlk("edg", 6, JArray<int>(ents.data(), 2));
    std::vector<int> back(3, -1);
    m->getElemEntityBlk("edg", 5, JArray<int>(back.data(), 3));
    EXPECT_EQ(back, (std::vector<int>{2, 4, 5}));

    Block<double> xyz({{0.25, 0.75}, {9.0}});
    // Vertices 7 and 8 are the last of nine. Row 1 has one value, so only vertex 7 gets y = 9 and
    // vertex 8 keeps its 1.0, as the read below shows.
    m->setMeshVertexBlk(7, xyz.view());
    Block<double> got({{0, 0}, {0, 0}});
    m->getMeshVertexBlk(7, got.view());
    EXPECT_EQ(got.rows[0], (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(got.rows[1], (std::vector<double>{9.0, 1.0}));
}

TEST(MeshTables, BlocksOfEveryTypeMatchTheElementTable) {
    // Every node count, full blocks past the copy's block size and ragged ones, each node
    // checked against the element-by-element layout; nodes outside the vertices refused at a
    // position of the whole-block part and of the tail.
    constexpr int nv = 50, ne = 1300;
    for (int t = 0; t < BMType::numKnown(); ++t) {
        const BMType type = BMType::known(t);
        SCOPED_TRACE(type.getName());
        const int k = type.getNumNodes();
        Mesh m(3, Mesh::DoubleRows(3, qnvec::Vector<double>(nv, 0.0)), {});
        // Spreads node numbers over the 50 vertices: element 3, node 1, salt 1 gives (21 + 3 + 1)
        // % 50 = 25. The salt shifts a value by one, so a rewritten node never equals the old one.
        auto node = [&](int e, int j, int salt) { return (e * 7 + j * 3 + salt) % nv; };
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(k), std::vector<int>(ne));
        for (int j = 0; j < k; ++j)
            for (int e = 0; e < ne; ++e) rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)] = node(e, j, 0);
        Block<int> full(rows);
        m.setElemBlk(type.getName(), 0, full.view());
        ASSERT_EQ(m.getNumElem(type.getName()), ne);
        // Ragged rewrite from element 3: row j rewrites ne - 3 - 11 j elements.
        std::vector<std::vector<int>> ragged(static_cast<std::size_t>(k));
        for (int j = 0; j < k; ++j)
            for (int e = 3; e < ne - 11 * j; ++e) ragged[static_cast<std::size_t>(j)].push_back(node(e, j, 1));
        Block<int> r(ragged);
        m.setElemBlk(type.getName(), 3, r.view());
        Block<int> out(std::vector<std::vector<int>>(static_cast<std::size_t>(k), std::vector<int>(ne - 1, -1)));
        m.getElemBlk(type.getName(), 1, out.view());
        for (int j = 0; j < k; ++j)
            for (int e = 1; e < ne; ++e) {
                // The read starts at element 1, so element e is at index e - 1. In row 1 elements
                // 3 to 1288 carry salt 1, while 1, 2 and 1289 onward keep salt 0.
                const int expected = e >= 3 && e < ne - 11 * j ? node(e, j, 1) : node(e, j, 0);
                ASSERT_EQ(out.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(e - 1)], expected) << j << " " << e;
            }
        for (int at : {4, 1298}) {
            for (int bad : {-1, nv}) {
                std::vector<std::vector<int>> wrong = rows;
                // The bad node goes into the last row, so for types with several nodes the earlier
                // rows are valid, and a write that checked row by row would already have changed
                // them. 50 is the first index past the vertices.
                wrong[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(at)] = bad;
                Block<int> w(wrong);
                EXPECT_EQ(key([&] { m.setElemBlk(type.getName(), 0, w.view()); }), "Internal_error_mesh_processing");
            }
        }
        Block<int> again(std::vector<std::vector<int>>(static_cast<std::size_t>(k), std::vector<int>(1, -1)));
        m.getElemBlk(type.getName(), 1298, again.view());
        // Element 1298 has (9086 + 1) % 50 = 37 here from the salted rewrite; the refused rows
        // carried 36 or the bad index.
        EXPECT_EQ(again.rows[0][0], node(1298, 0, 1));  // untouched by the refused writes
    }
}

TEST(MeshTables, BlocksGrowOnlyWithFullRowsOfOneLength) {
    auto m = std::make_shared<Mesh>(2);
    Block<double> v({{0, 1, 0}, {0, 0, 1}});
    // Start 0 equals the vertex count of the empty mesh, so the block appends. The vertices come
    // first because setElemBlk refuses nodes that name none.
    m->setMeshVertexBlk(0, v.view());
    EXPECT_EQ(m->getNumMeshVtx(), 3);
    Block<int> tri({{0}, {1}, {2}});
    m->setElemBlk("tri", 0, tri.view());
    EXPECT_EQ(m->getNumTypes(), 1);
    EXPECT_EQ(m->getNumElem(0), 1);
    EXPECT_EQ(m->getGeomDom(0), (Mesh::IntVec{1}));  // a new element of a domain meshes domain 1

    // The mesh has three vertices and one triangle here, so element 1 is the next free place:
    // start 1 would append, and start 2 would leave a gap. An unknown type name has a key of its
    // own, while a known type of too high a dimension gets the general one.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* key;
    } cases[] = {
        {"rows of unequal length past the end", [&] { Block<int> b({{0, 1}, {1, 2}, {2}}); m->setElemBlk("tri", 1, b.view()); },
         "Internal_error_mesh_processing"},
        {"too few rows past the end", [&] { Block<int> b({{0}, {1}}); m->setElemBlk("tri", 1, b.view()); },
         "Internal_error_mesh_processing"},
        {"start past the count", [&] { Block<int> b({{0}, {1}, {2}}); m->setElemBlk("tri", 2, b.view()); },
         "Internal_error_mesh_processing"},
        {"node of no vertex", [&] { Block<int> b({{0}, {1}, {3}}); m->setElemBlk("tri", 1, b.view()); },
         "Internal_error_mesh_processing"},
        {"negative node", [&] { Block<int> b(std::vector<std::vector<int>>{{-1}}); m->setElemBlk("tri", 0, b.view()); }, "Internal_error_mesh_processing"},
        {"too many rows", [&] { Block<int> b({{0}, {1}, {2}, {0}}); m->setElemBlk("tri", 0, b.view()); },
         "Internal_error_mesh_processing"},
        {"type above the space dimension", [&] { Block<int> b({{0}, {1}, {2}, {0}}); m->setElemBlk("tet", 0, b.view()); },
         "Internal_error_mesh_processing"},
        {"unknown type", [&] { Block<int> b(std::vector<std::vector<int>>{{0}}); m->setElemBlk("triangle", 0, b.view()); }, "Invalid_element_type"},
        {"vertex rows of unequal length past the end", [&] { Block<double> b({{1, 2}, {3}}); m->setMeshVertexBlk(3, b.view()); },
         "Internal_error_mesh_processing"},
        {"entity block past the elements", [&] { std::vector<int> e = {1, 1}; m->setElemEntityBlk("tri", 0, JArray<int>(e.data(), 2)); },
         "Internal_error_mesh_processing"},
        {"domain number 0", [&] { std::vector<int> e = {0}; m->setElemEntityBlk("tri", 0, JArray<int>(e.data(), 1)); },
         "Internal_error_mesh_processing"},
    };
    const std::uint64_t before = m->calculateCheckSum();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key(c.call), c.key);
        EXPECT_EQ(m->calculateCheckSum(), before);  // refused before anything was written
    }
    Block<int> two({{1, 0}, {2, 1}, {0, 2}});
    m->setElemBlk("tri", 1, two.view());
    EXPECT_EQ(m->getNumElem(0), 3);
}

TEST(MeshTables, GetElemBlkWritesRowsBeforeTheOnePastTheEnd) {
    auto m = meshfixtures::unitSquare();
    // From element 2 of the four quads, row 0 asks for elements 2 and 3, and row 1 for five, of
    // which the last three do not exist. Reading checks a row at a time, so the caller's buffer
    // can be partly filled after an exception, unlike the tables after a refused setElemBlk.
    Block<int> out({{-1, -1}, {-1, -1, -1, -1, -1}});
    const qnbase::Exception e = expectException([&] { m->getElemBlk("quad", 2, out.view()); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_mesh_processing");
    EXPECT_EQ(out.rows[0], (std::vector<int>{3, 4}));  // row 0 written
    EXPECT_EQ(out.rows[1][0], -1);                     // row 1 refused whole
    // A view read outside its count names the view.
    std::vector<int> a(2);
    const JArray<int> view(a.data(), 2, "flags");
    const qnbase::Exception v = expectException([&] { (void)view[2]; });
    EXPECT_EQ(v.getMessage(0), "Internal_error_mesh_processing");
    EXPECT_NE(v.getDetail(0).find("flags"), std::string::npos);
}

TEST(MeshTables, CountsTypesAndFlags) {
    auto m = meshfixtures::unitSquare();
    qnvec::Vector<std::string> types;
    m->getTypes(types);
    EXPECT_EQ(types, (qnvec::Vector<std::string>{"vtx", "edg", "quad"}));  // type order
    EXPECT_EQ(m->getTypeInd("quad"), 2);
    EXPECT_EQ(m->getTypeInd("tri"), -1);
    EXPECT_EQ(m->getNumDom(1), 4);
    EXPECT_EQ(m->getNumElem(1), 8);
    // Asking by name for a type the mesh lacks gives 0, whereas an index past the last type is
    // refused, as the getNumNodes(3) check shows.
    EXPECT_EQ(m->getNumElem("hex"), 0);
    // The square has four edges with two elements each; edges 0 and 3 contribute 2 + 2 and 7
    // matches nothing.
    EXPECT_EQ(m->getNumElem(1, {0, 3, 7}), 4);
    // The two elements of edge 0 have 2 + 2 nodes, but the vertex they share counts once, giving
    // 3.
    EXPECT_EQ(m->getNumMeshVtxSel(1, {0}), 3);
    EXPECT_EQ(m->getEDim(2), 2);
    EXPECT_TRUE(m->isBlockElem(2));
    EXPECT_EQ(key([&] { (void)m->getNumNodes(3); }), "Internal_error_mesh_processing");
    EXPECT_FALSE(m->hasIncompleteDomains());

    auto inc = meshfixtures::incompleteDomain2();
    EXPECT_EQ(inc->getNumElem(0), 4);
    EXPECT_EQ(inc->getNumIncompleteElem(0), 2);
    EXPECT_TRUE(inc->hasIncompleteDomains());
    EXPECT_EQ(inc->getIncompleteDomains(), (Mesh::IntVec{2}));
    // Prefilled with 7, so a slot that is not written would show. Domain 2 counts as meshed
    // although it is incomplete; domain 3 has no elements and gives 0.
    std::vector<int> flags(3, 7);
    inc->meshedDomains(2, 3, JArray<int>(flags.data(), 3));
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(key([&] { inc->meshedDomains(2, 4, JArray<int>(flags.data(), 3)); }), "Internal_error_mesh_processing");
    inc->checkValidMesh();
}

TEST(MeshTables, VolumesByEntity) {
    auto cube = meshfixtures::unitCube();
    std::vector<double> vol(1), area(6);
    // The last argument is the entity dimension, and the array needs a slot for each entity of it:
    // one domain in dimension 3, six faces in dimension 2, so five slots are refused below.
    cube->getVolume(JArray<double>(vol.data(), 1), 3);
    EXPECT_NEAR(vol[0], 1.0, 1e-12);
    cube->getVolume(JArray<double>(area.data(), 6), 2);
    for (double a : area) EXPECT_NEAR(a, 1.0, 1e-12);
    std::vector<double> short5(5);
    EXPECT_EQ(key([&] { cube->getVolume(JArray<double>(short5.data(), 5), 2); }), "Internal_error_mesh_processing");
    auto arc = meshfixtures::quarterArc();
    std::vector<double> len(1);
    arc->getVolume(JArray<double>(len.data(), 1), 1);
    // A quarter of the unit circle has length pi / 2, about 1.5708; the tolerance is wide because
    // the mesh only approximates the arc.
    EXPECT_NEAR(len[0], std::acos(-1.0) / 2, 2e-3);
}

TEST(MeshTables, ComponentsMatchAFloodFill) {
    const std::vector<std::shared_ptr<Mesh>> meshes = {meshfixtures::unitSquare(), meshfixtures::unitCube(),
                                                      meshfixtures::quarterArc(), meshfixtures::cylinderBand(),
                                                      meshfixtures::tri2Patch()};
    for (const auto& m : meshes) EXPECT_EQ(m->getNumConComp(), floodComponents(*m));
    auto two = meshfixtures::quarterArc();
    // The merged parts share no vertex, so the count is 2: merge has to shift the node numbers of
    // the second mesh past the vertices of the first, otherwise the parts would appear joined.
    two->merge(*meshfixtures::unitSquare());
    EXPECT_EQ(two->getNumConComp(), 2);
    EXPECT_EQ(two->getNumConComp(), floodComponents(*two));
}

TEST(MeshTables, MergeOfTwoHalvesEqualsTheWhole) {
    auto whole = meshfixtures::incompleteDomain2();
    auto left = std::make_shared<Mesh>(*whole);
    auto right = std::make_shared<Mesh>(*whole);
    // Keep only the elements of one domain in each half, then drop the unused vertices.
    Block<int> l({{0, 0}, {1, 4}, {4, 3}}), r({{1, 1}, {2, 5}, {5, 4}});
    auto halve = [](Mesh& m, Block<int>& b, int dom, bool inc) {
        Mesh fresh(2);
        Mesh::DoubleRows xyz;
        m.getVtxCoord(xyz);
        Block<double> v({std::vector<double>(xyz[0].begin(), xyz[0].end()), std::vector<double>(xyz[1].begin(), xyz[1].end())});
        // All vertices go in first, so the node numbers taken from the whole mesh are valid when
        // setElemBlk checks them; removeUnusedMeshVtx can only run once the elements show which
        // ones are needed.
        fresh.setMeshVertexBlk(0, v.view());
        fresh.setElemBlk("tri", 0, b.view());
        std::vector<int> d(2, dom);
        fresh.setElemEntityBlk("tri", 0, JArray<int>(d.data(), 2));
        if (inc) fresh.setIncompleteElem("tri", 0, true), fresh.setIncompleteElem("tri", 1, true);
        fresh.removeUnusedMeshVtx();
        m = fresh;
    };
    halve(*left, l, 1, false);
    halve(*right, r, 2, true);
    // The left triangles (0, 1, 4) and (0, 4, 3) use vertices 0, 1, 3 and 4, so four remain.
    EXPECT_EQ(left->getNumMeshVtx(), 4);
    left->merge(*right);
    EXPECT_EQ(left->getNumElem(0), 4);
    // Merge must keep domain numbers as they are and append elements after the existing ones,
    // since the entity list is compared in order.
    EXPECT_EQ(left->getGeomDom(0), whole->getGeomDom(0));
    EXPECT_EQ(left->getNumIncompleteElem(0), 2);
    // Equal up to vertex order: the elements' corner coordinates agree.
    auto corners = [](const Mesh& m) {
        // A multiset ignores element order yet counts repeats. Within an element the corner order
        // matters, so a reversed triangle would differ.
        std::multiset<std::vector<double>> out;
        Mesh::DoubleRows xyz;
        m.getVtxCoord(xyz);
        Block<int> b({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
        m.getElemBlk("tri", 0, b.view());
        for (int e = 0; e < 4; ++e) {
            std::vector<double> c;
            for (int j = 0; j < 3; ++j) {
                const int v = b.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)];
                c.push_back(xyz[0][static_cast<std::size_t>(v)]);
                c.push_back(xyz[1][static_cast<std::size_t>(v)]);
            }
            out.insert(c);
        }
        return out;
    };
    EXPECT_EQ(corners(*left), corners(*whole));
    EXPECT_EQ(key([&] { left->merge(*meshfixtures::unitCube()); }), "Internal_error_mesh_processing");
}

TEST(MeshTables, TransformScalesRotatesAndMoves) {
    // The order of the steps matters: vertex 1 lies on the axis, so turning before scaling would
    // leave it at (1, 0, 0) and then put it at (2, 0, 0), not at (1, 1, 0).
    auto m = meshfixtures::unitCube();
    const double pi = std::acos(-1.0);
    // Scale x by 2, rotate a quarter turn about the z axis through (1, 0, 0), move by (0, 0, 5).
    m->transform({1, 0, 0}, {0, 0, 1}, pi / 2, {2, 1, 1}, {0, 0, 5});
    Mesh::DoubleRows xyz;
    m->getVtxCoord(xyz);
    // Vertex 1 (1, 0, 0) -> (2, 0, 0) -> (1, 1, 0) -> (1, 1, 5).
    EXPECT_NEAR(xyz[0][1], 1.0, 1e-12);
    EXPECT_NEAR(xyz[1][1], 1.0, 1e-12);
    EXPECT_NEAR(xyz[2][1], 5.0, 1e-12);
    auto s = meshfixtures::unitSquare();
    s->transform({0, 0, 0}, {0, 0, 0}, 0.0, {2, 2, 2}, {0, 0, 0});
    double b[4];
    s->getBounds(b, false);
    EXPECT_EQ(b[1], 2.0);
    EXPECT_EQ(b[3], 2.0);
}

TEST(MeshTables, ConversionsKeepTheElements) {
    auto s = meshfixtures::unitSquare(true);
    s->convertTo3D();
    EXPECT_EQ(s->getSdim(), 3);
    Mesh::DoubleRows xyz;
    s->getVtxCoord(xyz);
    EXPECT_EQ(xyz[2], qnvec::Vector<double>(9, 0.0));
    // Domain numbers start at 1 and face numbers at 0, so the entity of the triangles goes from 1
    // to 0.
    EXPECT_EQ(s->getGeomDom(s->getTypeInd("tri"))[0], 0);  // the domain became face 0
    s->checkValidMesh();

    auto p = meshfixtures::tri2Patch();
    p->makeLinear();
    qnvec::Vector<std::string> types;
    p->getTypes(types);
    EXPECT_EQ(types, (qnvec::Vector<std::string>{"tri"}));
    EXPECT_EQ(p->getNumElem(0), 2);
    // Vertices that served only as mid-edge nodes are no longer named by an element, so removing
    // the unused ones leaves the four corners of the two triangles.
    p->removeUnusedMeshVtx();
    EXPECT_EQ(p->getNumMeshVtx(), 4);
    p->checkValidMesh();
}

TEST(MeshTables, ChecksumCoversTheTables) {
    auto m = meshfixtures::unitSquare();
    const std::uint64_t sum = m->calculateCheckSum();
    EXPECT_EQ(Mesh(*m).calculateCheckSum(), sum);
    const struct {
        const char* name;
        std::function<void(Mesh&)> change;
    } changes[] = {
        {"a node", [](Mesh& x) { Block<int> b(std::vector<std::vector<int>>{{8}}); x.setElemBlk("quad", 0, b.view()); }},
        {"an entity", [](Mesh& x) { std::vector<int> e = {2}; x.setElemEntityBlk("edg", 0, JArray<int>(e.data(), 1)); }},
        {"an incomplete flag", [](Mesh& x) { x.setIncompleteElem("quad", 3, true); }},
        {"up/down", [](Mesh& x) { x.getUpDownRef()[0][2] = 0; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // A copy per change, so that a difference comes from that change alone and not from
        // earlier ones.
        Mesh changed = *m;
        c.change(changed);
        EXPECT_NE(changed.calculateCheckSum(), sum);
    }
    // A copy is a value: duplicate gives an equal, independent mesh.
    Mesh target(1);
    m->duplicate(target);
    EXPECT_EQ(target.calculateCheckSum(), sum);
    target.setIncompleteElem("quad", 0, true);
    EXPECT_EQ(m->calculateCheckSum(), sum);
}

TEST(MeshTables, QueriesRefuseNodesLeftWithoutVertices) {
    // Vertex rows cut short through the row reference leave nodes that name no vertex.
    const struct {
        const char* name;
        std::function<void(Mesh&)> query;
    } queries[] = {
        {"components", [](Mesh& m) { (void)m.getNumConComp(); }},
        {"adjacency", [](Mesh& m) { Mesh::AdjGraphs g; m.adj({{2}, {0}}, g); }},
        {"volume", [](Mesh& m) { std::vector<double> v(1); m.getVolume(JArray<double>(v.data(), 1), 2); }},
        {"geometric vertices", [](Mesh& m) { Array<double, 2> c; m.getVtxCoord(c); }},
        {"linear entity", [](Mesh& m) { (void)m.isEntityLinear(1, 0); }},
        {"merge", [](Mesh& m) { m.merge(*meshfixtures::unitSquare()); }},
        {"unused vertices", [](Mesh& m) { m.removeUnusedMeshVtx(); }},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        auto m = meshfixtures::unitSquare();
        // The reference bypasses the checks of setElemBlk and setMeshVertexBlk. With four of nine
        // vertices left, nodes 4 to 8 name nothing.
        for (auto& row : m->getMeshVtxRef()) row.resize(4);
        EXPECT_EQ(key([&] { q.query(*m); }), "Internal_error_mesh_processing");
        // Runs after the query, so it also shows that a refused merge or removal did not hide the
        // dangling nodes. The validity check has its own key.
        EXPECT_EQ(key([&] { m->checkValidMesh(); }), "Invalid_mesh");
    }
}
