// The operations of Geom that move a geometry: mirror, move, rotate, scale (in place and as a
// scaled copy) and the two matrix forms of transform.
#include "geom.h"

#include "geom3real.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "exception.h"
#include "prop.h"
#include "transform.h"

using qngeom::Transform;

namespace {

// T becomes L T L^-1 when in holds a "coordsys" L, so that T's arguments are read in the local
// frame of L.
void toGlobalFrame(Transform& t, const qnbase::Prop& in) {
    if (!in.got("coordsys"))
        return;
    const qnbase::Array2DDoublePtr matrix = in.getArray2DDouble("coordsys");
    if (!matrix)
        QN_THROW("Bad_transformation_inputs");
    const Transform local(*matrix, false);
    Transform inverse(local);
    inverse.invert();
    t.leftMultiplication(local);
    inverse.leftMultiplication(t);
    t = inverse;
}

// The history reset of an operation: the reversed flag, or nothing for a history left alone.
using HistoryReset = std::optional<bool>;

// Hands t to the geometry and resets its history. Everything that can refuse the request is
// tested before the geometry is touched.
void apply(Geom& g, const Transform& t, qnbase::Prop& in, qnbase::Prop& out, HistoryReset reset) {
    // A non-finite angle, point or displacement would spread NaN through every coordinate.
    const Array<double, 2>& m = t.ref();
    if (!std::all_of(m.data(), m.data() + m.size(), [](double x) { return std::isfinite(x); }))
        QN_THROW("Bad_transformation_inputs");
    // A 3-D geometry that is not virtual records the transform it was given; it is a Geom3Real,
    // which the cast checks before anything changes.
    const Geom3Real* record = nullptr;
    if (g.getSdim() == 3 && !g.isVirtual() && in.got("saveTransform"))
        record = &geom3real_cast(static_cast<const Geom&>(g));
    g.transform(t, in, out);
    if (reset)
        g.setIdentityAssocHistory(*reset);
    if (record)
        record->setTransformFromParentGeom(t);
}

Transform fromMatrix(const Geom& g, const Array<double, 2>& H) {
    Transform t(H, false);
    if (t.getSdim() != g.getSdim())
        QN_THROW("Bad_transformation_inputs");
    return t;
}

} // namespace

void Geom::mirror(const Array<double, 2>& point, const Array<double, 2>& normal, qnbase::Prop& in,
                  qnbase::Prop& out) {
    Transform t(getSdim());
    t.addNegTranslation(point).addMirror(normal).addTranslation(point);
    toGlobalFrame(t, in);
    apply(*this, t, in, out, true);
}

void Geom::move(const Array<double, 2>& displacement, qnbase::Prop& in, qnbase::Prop& out) {
    Transform t(getSdim());
    t.addTranslation(displacement);
    toGlobalFrame(t, in);
    apply(*this, t, in, out, false);
}

void Geom::rotate(double angle, const Array<double, 2>& point, const Array<double, 2>& axis, qnbase::Prop& in,
                  qnbase::Prop& out) {
    Transform t(getSdim());
    t.addNegTranslation(point).addRotation(angle, axis).addTranslation(point);
    toGlobalFrame(t, in);
    apply(*this, t, in, out, false);
}

void Geom::scale(const Array<double, 2>& factors, const Array<double, 2>& point, qnbase::Prop& in,
                 qnbase::Prop& out) {
    Transform t(getSdim());
    t.addNegTranslation(point).addScale(factors).addTranslation(point);
    toGlobalFrame(t, in);
    const bool keep = in.got("keepassoc") && in.getInt("keepassoc") != 0;
    apply(*this, t, in, out, keep ? HistoryReset() : HistoryReset(!t.isDetPositive()));
}

void Geom::transform(const Array<double, 2>& from, const Array<double, 2>& to, qnbase::Prop& in,
                     qnbase::Prop& out) {
    Transform t = fromMatrix(*this, from);
    t.invert();
    t.leftMultiplication(fromMatrix(*this, to));
    apply(*this, t, in, out, std::nullopt);
}

void Geom::transform(const Array<double, 2>& H, qnbase::Prop& in, qnbase::Prop& out) {
    apply(*this, fromMatrix(*this, H), in, out, std::nullopt);
}

std::shared_ptr<Geom> Geom::scale(const Array<double, 2>& factors, const Array<double, 2>& point) const {
    try {
        std::shared_ptr<Geom> copy = duplicate();
        qnbase::Prop options;
        copy->scale(factors, point, options, options);
        return copy;
    } catch (const qnbase::Exception&) {
        if (!hasCadRep())
            throw;
    }
    // A geometry of the CAD kernel that refuses the scaling is scaled in the native kernel's
    // own representation.
    std::shared_ptr<Geom> native = geom3_cast(static_cast<const GeomMesh&>(*this)).convertToTavrel();
    qnbase::Prop options;
    native->scale(factors, point, options, options);
    return native;
}
