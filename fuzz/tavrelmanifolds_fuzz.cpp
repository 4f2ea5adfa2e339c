// Fuzz target of the native-kernel stand-in's manifold records in both stream kinds: the first
// byte picks the class (by its value modulo the class count) and the stream kind (binary below
// 128). Any input reads or fails with qnbase::Exception; a manifold read once evaluates, gives
// its box and reads back from its own record with the same checksum.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "geommfd.h"
#include "prop.h"
#include "serialstream.h"
#include "tvtavrelgeom.h"
#include "tavrelmanifolds.h"

namespace {

const char* const c_classes[] = {"TavrelLine2",         "TavrelLine3", "TavrelCircle2",  "TavrelCircle3",
                                 "TavrelBSplineCurve2", "TavrelBSplineCurve3", "TavrelPlane", "TavrelCylinder",
                                 "TavrelSphere", "TavrelEllipse2", "TavrelHelix", "TavrelPolarPlane", "TavrelCone",
                                 "TavrelTorus"};

void exercise(const GeomMfd& m) {
    auto par = m.getParBox();
    m.getCoordBoxFromParBox(*par);
    if (auto* c = dynamic_cast<const GeomCurve2*>(&m)) {
        qnvec::DVec2 p, d1, d2, d3;
        c->curveEval3(0.5 * (m.getParMin(0) + m.getParMax(0)), p, d1, d2, d3);
    } else if (auto* c3 = dynamic_cast<const GeomCurve3*>(&m)) {
        qnvec::DVec3 p, d1, d2, d3;
        c3->curveEval3(0.5 * (m.getParMin(0) + m.getParMax(0)), p, d1, d2, d3);
    } else if (auto* s = dynamic_cast<const GeomSurf*>(&m)) {
        qnvec::DVec3 p, su, sv, suu, suv, svv;
        s->surfEval2({m.getParMin(0), m.getParMax(1)}, p, su, sv, suu, suv, svv);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    initializeTavrelGeom();
    const std::string cls = c_classes[data[0] % (sizeof c_classes / sizeof c_classes[0])];
    auto obj = qnbase::Serializable::createEmpty(cls);
    try {
        if (data[0] < 128) {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            obj->deserializeRaw(is);
        } else {
            std::istringstream text(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(text);
            obj->deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    const auto& mfd = dynamic_cast<const GeomMfd&>(*obj);
    try {
        exercise(mfd);
    } catch (const qnbase::Exception&) {
    }
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    obj->serializeRaw(os, prop);
    auto back = qnbase::Serializable::createEmpty(cls);
    try {
        ISerialBinaryMemoryStream is(bytes);
        back->deserializeRaw(is);
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    if (dynamic_cast<const GeomMfd&>(*back).calculateCheckSum() != mfd.calculateCheckSum())
        std::abort();
    return 0;
}
