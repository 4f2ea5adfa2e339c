// GeomReal: the real-geometry mixin, its casts and the image lists of real operations.
#include "geomreal.h"

#include "exception.h"
#include "geom.h"

GeomReal::~GeomReal() = default;

// --- Casts ---

namespace {

// g's real mixin, const when g is; the tests of geomreal_cast.
template <class G>
auto& realOf(G& g) {
    using Real = std::conditional_t<std::is_const_v<G>, const GeomReal, GeomReal>;
    const int sdim = g.getSdim();
    if (sdim == 2 || sdim == 3) {
        if (!g.isVirtual()) {
            if (auto* real = dynamic_cast<Real*>(&g)) return *real;
        }
    }
    QN_THROW("Internal_geometry_error", "Real geometry object expected");
}

} // namespace

std::shared_ptr<GeomReal> geomreal_cast(const std::shared_ptr<Geom>& g) {
    if (!g) return nullptr;
    return std::shared_ptr<GeomReal>(g, &realOf(*g));
}

const GeomReal& geomreal_cast(const Geom& g) { return realOf(g); }

// --- Copy wrapper ---

void GeomRealCopyWrapper::makeCopy() {
    if (copy_) return;
    copy_ = geomreal_cast(source_->geomReal().duplicate());
}

// --- Image lists of real operations ---
