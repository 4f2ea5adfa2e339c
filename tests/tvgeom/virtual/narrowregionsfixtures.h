// Fixtures of the narrow-region step of virtual 3-D geometries: render data with a sheet per
// face and the failure summary the tests compare.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../detail/detailfixtures.h"
#include "../detail/geomrenderer.h"
#include "exception.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geommesh.h"
#include "renderdrawgeom.h"

namespace narrowtest {

// The hand-made render of detailtest::sampleRender with one (empty) sheet per face of g, as
// a render of the whole geometry carries.
inline detailtest::SampledRender renderWithSheets(const Geom3Virtual& g, double spacing) {
    detailtest::SampledRender r = detailtest::sampleRender(g, spacing);
    std::vector<int> pointNumbers = r.render->pointVertexNumbers;
    std::vector<std::vector<int>> curves = r.render->curveVertexNumbers;
    r.render->allocate(0, g.getNumFac(), g.getNumEdg(), static_cast<int>(pointNumbers.size()));
    r.render->pointVertexNumbers = std::move(pointNumbers);
    r.render->curveVertexNumbers = std::move(curves);
    r.render->sheetVertexNumbers.assign(static_cast<std::size_t>(g.getNumFac()), {});
    return r;
}

struct Failure {
    std::string key, file, firstParam, firstValue;
    bool operator==(const Failure&) const = default;
};

// The newest message of the failure f throws, with its first parameter; empty without one.
template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        Failure out{e.getMessage(0), e.getFile(0), "", ""};
        if (e.nParams(0) > 0) {
            out.firstParam = e.getParamFirst(0, 0);
            out.firstValue = e.getParamSecond(0, 0);
        }
        return out;
    }
    return {};
}

} // namespace narrowtest
