// Fuzz target of the records of the kernel's manifolds over Open CASCADE handles, in both stream
// kinds: the first byte picks the stream kind (text when odd) and the class (the surface when bit 1
// is set). Any input reads or fails with qnbase::Exception; a manifold read evaluates, gives its
// boxes, transforms, and reads back from its own record with the same bytes and checksum.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "exception.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "recordinput.h"
#include "serialstream.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"
#include "transform.h"
#include "tvtavrelgeom.h"

namespace {

void exercise(GeomMfd& m) {
    const double a = m.getParMin(0), b = m.getParMax(0);
    if (auto* c = dynamic_cast<GeomCurve3*>(&m)) {
        qnvec::DVec3 p, d1, d2, d3;
        for (double t : {a, 0.5 * (a + b), b, a + 3 * (b - a)}) c->curveEval3(t, p, d1, d2, d3);
        m.getCoordBoxFromParBox(*m.getParBox());
        m.getCoordBoxFromParBox(qngeom::Box(a + 0.25 * (b - a) + 7 * (b - a), b + 7 * (b - a)));
    } else if (auto* s = dynamic_cast<GeomSurf*>(&m)) {
        const double c = m.getParMin(1), d = m.getParMax(1);
        qnvec::DVec3 p, su, sv, suu, suv, svv;
        s->surfEval2({a, d}, p, su, sv, suu, suv, svv);
        s->surfEval2({0.5 * (a + b), 0.5 * (c + d)}, p, su, sv, suu, suv, svv);
        m.getCoordBoxFromParBox(*m.getParBox());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    const bool surface = (data[0] & 2) != 0;
    auto obj = qnbase::Serializable::createEmpty(surface ? "TavrelOcctSurf" : "TavrelOcctCurve3");
    if (!recordinput::read(*obj, data, size)) return 0;
    auto& mfd = dynamic_cast<GeomMfd&>(*obj);
    try {
        exercise(mfd);
    } catch (const qnbase::Exception&) {
    }
    const SerialByteVector first = recordinput::written(*obj);
    auto back = qnbase::Serializable::createEmpty(obj->getClassID());
    try {
        ISerialBinaryMemoryStream is(first);
        back->deserializeRaw(is);
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    if (recordinput::written(*back) != first ||
        dynamic_cast<const GeomMfd&>(*back).calculateCheckSum() != mfd.calculateCheckSum())
        std::abort();
    // An affine map with shear, then the moved manifold evaluated.
    Array<double, 2> A(3, 3), t(3, 1);
    for (int i = 0; i < 3; ++i) {
        t(i, 0) = i - 1.0;
        for (int j = 0; j < 3; ++j) A(i, j) = i == j ? 1.5 : j == i + 1 ? 0.25 : 0.0;
    }
    const qngeom::Transform map(A, t, false);
    try {
        if (surface) dynamic_cast<TavrelSurf&>(*back).transform(map);
        else dynamic_cast<TavrelCurve3&>(*back).transform(map);
        exercise(dynamic_cast<GeomMfd&>(*back));
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
