// Turns bytes into a copy-mapping option list for faces or domains (copy method, user edge and
// vertex pairs, face inner points of any length, a matrix) and runs Geom3::getCopyMapping with
// and without collecting candidates on the 2 x 2 x 2 grid of cubes sharing their faces; only
// qnbase::Exception may leave.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tnvncopydata.h"
#include "tvtavrelgeom.h"

namespace {

const std::shared_ptr<qntavrel::Tavrel3Part>& grid() {
    static const std::shared_ptr<qntavrel::Tavrel3Part> part = [] {
        initializeTavrelGeom();
        return std::make_shared<qntavrel::Tavrel3Part>(cubegrid::makeTable(2));
    }();
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    const auto& part = grid();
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
    const std::uint8_t more = in.next();
    // Faces are numbered up to 35, domains up to 7, edges up to 53, vertices up to 26.
    auto list = [&](int range) {
        qnbase::VecInt v(in.next() % 6);
        for (int& i : v) i = in.small() % range;
        return v;
    };
    const int dim = (more & 1) ? 3 : 2;
    opts.set("copydimension", (more & 2) ? in.small() % 5 : dim);
    opts.set("source", list(dim == 3 ? 9 : 37));
    opts.set("target", list(dim == 3 ? 9 : 37));
    static const char* methods[] = {"arraycopy", "copy", "", "ArrayCopy"};
    if (more & 4) opts.set("copymethod", std::string(methods[in.next() % 4]));
    static const char* directions[] = {"auto", "same", "opposite", "Same", ""};
    opts.set("direction", std::string(directions[in.next() % 5]));
    if (present & 1) opts.set("sourceedg", list(56));
    if (present & 2) opts.set("targetedg", list(56));
    if (present & 4) opts.set("sourcevtx", list(28));
    if (present & 8) opts.set("destinationvtx", list(28));
    if (present & 16) {
        qnbase::VecInt flags(in.next() % 48);
        for (int& f : flags) f = in.small() % 3;
        opts.set("faceInnerPointsIsSet", flags);
    }
    if (present & 32) {
        qnbase::Vec2Double points(in.next() % 48);
        for (auto& p : points) {
            p.resize(in.next() % 5);
            for (double& x : p) x = in.real();
        }
        opts.setVector2Double("faceInnerPoints", points);
    }
    if (present & 64) {
        opts.set("matrixhom", qnbase::Array2DDoublePtr(in.matrix(6)));
    }
    if (present & 128) opts.set("showmappinghint", in.small());
    if (more & 8) opts.set("isSeparateSrcTgtMesh", in.small());
    try {
        std::shared_ptr<qnutil::SimpleProgress> none;
        TnVnCopyData copyData;
        part->getCopyMapping(*part, opts, out, none, copyData, (more & 16) != 0);
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
