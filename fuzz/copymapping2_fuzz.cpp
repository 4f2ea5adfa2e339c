// Turns bytes into a copy-mapping option list and runs Geom2::getCopyMapping on a few fixed
// parts of the kernel stand-in; only qnbase::Exception may leave.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "initializegeom.h"
#include "prop.h"
#include "runlog.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using qntavrel::Part2Table;
using qnvec::DVec2;

// Appends one closed polygon to the table as domain label. The base index is taken before the
// vertices are pushed, so the edge ends stay right when the table already holds polygons: the
// second polygon of the four-domain table has base 4 and gets the edges 4-5, 5-6, 6-7 and 7-4, the
// modulo closing the ring.
void addPolygon(Part2Table& t, const std::vector<DVec2>& pts, int label) {
    const int base = static_cast<int>(t.vertices.size());
    const int n = static_cast<int>(pts.size());
    for (const DVec2& p : pts) t.vertices.push_back({p});
    for (int i = 0; i < n; ++i) {
        Part2Table::Edge e;
        // The callers list the points counterclockwise, so the domain lies to the left of the
        // edge. That side is up; the other side gets 0.
        e.start = base + i, e.end = base + (i + 1) % n, e.up = label, e.down = 0;
        const DVec2 a = pts[static_cast<std::size_t>(i)], b = pts[static_cast<std::size_t>((i + 1) % n)];
        // The direction is the whole difference and not a unit vector, to go with the parameter
        // range 0 to 1: from (3,0) to (5,0) it is (2,0).
        e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
        t.edges.push_back(e);
    }
    t.numDomains = std::max(t.numDomains, label);
    t.type = 2;
}

// A square, a regular hexagon, four domains (two squares, two rectangles) and a circle with one
// vertex.
const std::vector<std::shared_ptr<qntavrel::Tavrel2Part>>& parts() {
    static const std::vector<std::shared_ptr<qntavrel::Tavrel2Part>> all = [] {
        initializeTavrelGeom();
        std::vector<std::shared_ptr<qntavrel::Tavrel2Part>> out;
        Part2Table sq;
        addPolygon(sq, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
        out.push_back(std::make_shared<qntavrel::Tavrel2Part>(sq));
        Part2Table hex;
        std::vector<DVec2> h;
        for (int i = 0; i < 6; ++i) h.emplace_back(std::cos(i * M_PI / 3), std::sin(i * M_PI / 3));
        addPolygon(hex, h, 1);
        out.push_back(std::make_shared<qntavrel::Tavrel2Part>(hex));
        Part2Table four;
        addPolygon(four, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
        // Domains 1 and 3 are unit squares, 2 and 4 are 2 by 1 rectangles, so an input can ask for
        // copies between equal and between unequal shapes. No two of them share a vertex.
        addPolygon(four, {{3, 0}, {5, 0}, {5, 1}, {3, 1}}, 2);
        addPolygon(four, {{0, 5}, {1, 5}, {1, 6}, {0, 6}}, 3);
        addPolygon(four, {{3, 5}, {5, 5}, {5, 6}, {3, 6}}, 4);
        out.push_back(std::make_shared<qntavrel::Tavrel2Part>(four));
        Part2Table circle;
        circle.type = 2;
        circle.numDomains = 1;
        circle.vertices = {{{1, 0}}};
        Part2Table::Edge c;
        // The closed edge starts and ends at the single vertex (1,0), which the circle meets at
        // both 0 and 2 pi.
        c.start = c.end = 0;
        c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
        c.t0 = 0, c.t1 = 2 * M_PI;
        c.up = 1;
        circle.edges.push_back(c);
        out.push_back(std::make_shared<qntavrel::Tavrel2Part>(circle));
        return out;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    const auto& all = parts();
    // The two picks are independent, so source and target may be the same part. With four parts a
    // byte of 6 picks index 2, the one with four domains.
    const auto& dst = all[in.next() % all.size()];
    const auto& src = all[in.next() % all.size()];
    qnbase::Prop opts, out;
    opts.setCheck("edim", new qnbase::ChkInt(1));
    opts.setCheck("source", new qnbase::ChkVectorInt());
    opts.setCheck("target", new qnbase::ChkVectorInt());
    opts.setCheck("direction", new qnbase::ChkString("auto"));
    opts.setCheck("copydimension", new qnbase::ChkInt(1));
    opts.setCheck("showmappinghint", new qnbase::ChkInt(1));
    opts.setCheck("sourceedg", new qnbase::ChkVectorInt());
    opts.setCheck("targetedg", new qnbase::ChkVectorInt());
    // An option left out reads no bytes, so this mask also decides what later bytes mean: 6 sets
    // both edge lists and none of the other optional settings.
    const std::uint8_t present = in.next();
    opts.set("source", in.list());
    opts.set("target", in.list());
    opts.set("copydimension", in.small());
    static const char* directions[] = {"auto", "same", "opposite", "Same", ""};
    opts.set("direction", std::string(directions[in.next() % 5]));
    if (present & 1) opts.set("copymethod", std::string(in.next() % 2 ? "arraycopy" : "arraycopy "));
    if (present & 2) opts.set("sourceedg", in.list());
    if (present & 4) opts.set("targetedg", in.list());
    if (present & 8) opts.set("sourcevtx", in.list());
    if (present & 16) opts.set("destinationvtx", in.list());
    if (present & 32) {
        opts.set("matrixhom", qnbase::Array2DDoublePtr(in.matrix(5)));
    }
    if (present & 64) opts.set("showmappinghint", in.small());
    if (present & 128) opts.set("isSeparateSrcTgtMesh", in.small());
    // A qnbase::Exception counts as a refusal of the options; another exception type passes
    // through and ends the run.
    try {
        std::shared_ptr<qnutil::SimpleProgress> none;
        TnVnCopyData copyData;
        dst->getCopyMapping(*src, opts, out, none, copyData, in.next() % 2 == 1);
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
