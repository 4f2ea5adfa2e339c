// Fuzz target of qngeom::GeomMeshImport: a small mesh decoded from the input (points, corner
// indices, domain numbers, face flags and option values within their checks) goes through
// analyze and createMeshData. The only failure allowed is a qnbase::Exception with one of the
// import's own keys.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "exception.h"
#include "geommeshimport.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "utilserialfactory.h"

namespace {

// Decodes bytes into a small mesh with options and drives the importer's two stages on it. Reader
// hands the bytes out in order and gives 0 once they are spent, so short inputs still decode to
// complete arguments. The meaning of a byte depends on all reads before it: adding or moving a
// read changes what existing inputs stand for. Each stage goes through run, which accepts the
// listed keys and aborts on others.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int byte() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The using-declarations make both methods public here, so that the target can call them directly.
class Importer : public qngeom::GeomMeshImport {
public:
    using GeomMeshImport::analyze;
    using GeomMeshImport::createMeshData;
};

bool allowed(const std::string& key) {
    static const std::set<std::string> keys = {"Mesh_to_import_is_invalid", "All_triangles_in_surface_mesh_are_singular",
                                               "Face_cannot_be_parameterized", "Internal_geometry_error"};
    return keys.count(key) > 0;
}

// Only message 0 is compared with the keys. Exceptions of other types are not caught here and end
// the process.
template <class F>
void run(F f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (!allowed(e.getMessage(0))) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    Reader in(data, size);
    const int nPts = in.byte() % 17;
    Array<double, 2> points(3, nPts);
    for (int i = 0; i < nPts; ++i)
        for (int k = 0; k < 3; ++k) {
            // Coordinates lie on a grid from 0 to 3.5 in steps of 0.5 (byte 13 gives 2.5), so
            // coinciding points are frequent; 255 gives NaN instead.
            const int b = in.byte();
            points(k, i) = b == 255 ? std::nan("") : (b % 8) * 0.5;
        }
    const int nTris = in.byte() % 25;
    Array<int, 2> tris(3, nTris);
    // Gives -1 to nPts, one step outside the valid indices at either end: with 4 points, byte 5
    // gives 4. Adding 2 also keeps the divisor above zero when there are no points.
    for (int t = 0; t < nTris; ++t)
        for (int c = 0; c < 3; ++c) tris(c, t) = in.byte() % (nPts + 2) - 1;
    const int nQuads = in.byte() % 4;
    Array<int, 2> quads(4, nQuads);
    for (int q = 0; q < nQuads; ++q)
        for (int c = 0; c < 4; ++c) quads(c, q) = in.byte() % (nPts + 2) - 1;
    const int domainMode = in.byte() % 3;
    qngeom::GeomMeshImport::IntVec triDomains, quadDomains;
    // Mode 0 leaves both lists empty, mode 1 draws numbers from 0 to 4 and mode 2 from -1 to 3.
    if (domainMode > 0) {
        for (int t = 0; t < nTris; ++t) triDomains.push_back(in.byte() % 5 - (domainMode == 2 ? 1 : 0));
        for (int q = 0; q < nQuads; ++q) quadDomains.push_back(in.byte() % 5 - (domainMode == 2 ? 1 : 0));
    }
    const int nKeep = in.byte() % 4;
    qnvec::TvBoolVector keepFace(nKeep);
    for (int i = 0; i < nKeep; ++i)
        if (in.byte() % 2) keepFace.set(i);

    qnbase::Prop options;
    options.init("faceparam", std::string(in.byte() % 2 ? "on" : "off"));
    // The divisor 31 makes both ends reachable: remainder 0 gives 0 and remainder 31 gives the
    // full angle.
    options.init("neighangle", (in.byte() % 32) * M_PI / 31);
    options.init("faceangle", (in.byte() % 32) * 2 * M_PI / 31);
    options.init("facecleanup", (in.byte() % 11) / 10.0);
    options.init("minareaplane", (in.byte() % 11) / 10.0);
    options.init("minareaextr", (in.byte() % 11) / 10.0);
    // Called outside run, so an exception here would end the process; the values above must stay
    // within what the check accepts.
    qngeom::GeomMeshImport::checkGeomImport(options, 3, true);
    if (in.byte() % 2) options.setInt("allowshellpartition", 1);
    options.setInt("creategeom", 1);

    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    Importer imp;
    run([&] {
        std::map<int, int> origin;
        qngeom::GeomMeshImport::IntVec2 triUd{qngeom::GeomMeshImport::IntVec(nTris, 0),
                                              qngeom::GeomMeshImport::IntVec(nTris, 1)};
        qngeom::GeomMeshImport::IntVec2 quadUd{qngeom::GeomMeshImport::IntVec(nQuads, 0),
                                               qngeom::GeomMeshImport::IntVec(nQuads, 1)};
        imp.analyze(points, tris, triDomains, {}, triUd, Array<double, 2>(), quads, quadDomains, {}, quadUd,
                    Array<double, 2>(), keepFace, origin, options, info, log, 0, 1);
    });
    // Uses the same importer even if analyze has thrown, so this stage is also tried after an
    // analysis that stopped midway.
    run([&] { imp.createMeshData(points, tris, triDomains, options, info, log, 1); });
    return 0;
}
