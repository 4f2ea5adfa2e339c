// Turns bytes into a face-copy option list and runs Geom3::getCopyMapping on a triangular prism
// and a box of the kernel stand-in, within one and across the two; only qnbase::Exception may
// leave.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "initializegeom.h"
#include "prop.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part3Table;
using qnvec::DVec3;

// The prism over the triangle (0,0), (1,0), (0,1), height 1: faces bottom, top, three sides.
Part3Table prismTable() {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    // Vertices 0 to 2 are the bottom and 3 to 5 the top, with i + 3 right above i.
    const DVec3 p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (const DVec3& q : p) {
        Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    // Edges 0 to 2 run round the bottom, 3 to 5 round the top, and 6 to 8 go up from vertex i to i
    // + 3. The faces below name edges by these positions, so the order must not change.
    const int ends[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
    for (const auto& e : ends) {
        Part3Table::Edge edge;
        edge.start = e[0], edge.end = e[1];
        const DVec3 d = p[e[1]] - p[e[0]];
        // Here the direction is a unit vector, so the parameter is the length along the edge and
        // t1 must be that length: edge 1, from (1,0,0) to (0,1,0), ends at the square root of 2.
        edge.curve = std::make_shared<qntavrel::TavrelLine3>(p[e[0]], d * (1.0 / d.norm()), 0.0, d.norm());
        edge.t1 = d.norm();
        t.edges.push_back(edge);
    }
    // Adds a planar face. The parameters of a corner are the dot products of its offset with du
    // and dv, so these two must be perpendicular unit vectors. The box then grows over the
    // corners: on the slanted face vertex 2 has offset (-1,1,0) and parameters (1.414, 0), and the
    // box becomes 0 to 1.414 by 0 to 1.
    auto face = [&](DVec3 origin, DVec3 du, DVec3 dv, std::vector<std::pair<int, int>> edges, std::vector<int> verts) {
        Part3Table::Face f;
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int v : verts) {
            const DVec3 r = p[v] - origin;
            const double uv[2] = {dot(r, du), dot(r, dv)};
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], uv[k]), hi[k] = std::max(hi[k], uv[k]);
            f.vertexParams.push_back({v, uv[0], uv[1]});
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, lo[0], hi[0], lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        f.edges = std::move(edges);
        // This holds because the calls below choose du and dv so that du x dv points out of the
        // prism, which leaves domain 1 on the down side. Swapping the two directions of a face
        // would break it.
        f.down = 1;
        t.faces.push_back(f);
    };
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), slant = DVec3(-1, 1, 0) * (1 / std::sqrt(2.0));
    // The order y, x turns the normal to -z. Seen from outside, the bottom ring then runs
    // backwards, hence the sign -1 on its three edges.
    face(p[0], y, x, {{0, -1}, {1, -1}, {2, -1}}, {0, 1, 2});
    face(p[3], x, y, {{3, 1}, {4, 1}, {5, 1}}, {3, 4, 5});
    // The signs make one closed loop: edge 0 from 0 to 1, edge 7 from 1 to 4, edge 3 backwards
    // from 4 to 3, edge 6 backwards from 3 to 0.
    face(p[0], x, z, {{0, 1}, {7, 1}, {3, -1}, {6, -1}}, {0, 1, 4, 3});
    face(p[0], z, y, {{6, 1}, {5, -1}, {8, -1}, {2, 1}}, {0, 3, 5, 2});
    face(p[1], slant, z, {{1, 1}, {8, 1}, {4, -1}, {7, -1}}, {1, 2, 5, 4});
    return t;
}

const std::vector<std::shared_ptr<qntavrel::Tavrel3Part>>& parts() {
    static const std::vector<std::shared_ptr<qntavrel::Tavrel3Part>> all = [] {
        initializeTavrelGeom();
        return std::vector<std::shared_ptr<qntavrel::Tavrel3Part>>{
            std::make_shared<qntavrel::Tavrel3Part>(prismTable()),
            std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)))};
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    const auto& all = parts();
    // With two parts the lowest bit decides: an even byte gives the prism, an odd one the box.
    const auto& dst = all[in.next() % all.size()];
    const auto& src = all[in.next() % all.size()];
    qnbase::Prop opts, out;
    opts.setCheck("edim", new qnbase::ChkInt(2));
    opts.setCheck("source", new qnbase::ChkVectorInt());
    opts.setCheck("target", new qnbase::ChkVectorInt());
    opts.setCheck("direction", new qnbase::ChkString("auto"));
    opts.setCheck("copydimension", new qnbase::ChkInt());
    opts.setCheck("showmappinghint", new qnbase::ChkInt(1));
    opts.setCheck("sourceedg", new qnbase::ChkVectorInt());
    opts.setCheck("targetedg", new qnbase::ChkVectorInt());
    opts.setCheck("faceInnerPointsIsSet", new qnbase::ChkVectorInt());
    const std::uint8_t present = in.next();
    opts.set("source", in.list());
    opts.set("target", in.list());
    opts.set("copydimension", in.small() % 5);
    static const char* directions[] = {"auto", "same", "opposite", "Same", ""};
    opts.set("direction", std::string(directions[in.next() % 5]));
    if (present & 1) opts.set("sourceedg", in.list());
    if (present & 2) opts.set("targetedg", in.list());
    if (present & 4) {
        // The map gets 0 to 39 entries, each a list of its own: a count byte of 45 gives 5
        // entries.
        qnbase::Vec2Int m(in.next() % 40);
        for (auto& entry : m) entry = in.list();
        opts.setVector2Int("edgmap", m);
    }
    if (present & 8) opts.set("sourcevtx", in.list());
    if (present & 16) opts.set("destinationvtx", in.list());
    if (present & 32) {
        opts.set("matrixhom", qnbase::Array2DDoublePtr(in.matrix(6)));
    }
    if (present & 64) opts.set("showmappinghint", in.small());
    if (present & 128) opts.set("isSeparateSrcTgtMesh", in.small());
    try {
        std::shared_ptr<qnutil::SimpleProgress> none;
        TnVnCopyData copyData;
        // The flag comes from the last byte read, after the options, so the earlier choices do not
        // depend on it.
        dst->getCopyMapping(*src, opts, out, none, copyData, in.next() % 2 == 1);
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
