// The areas of a 2-D table's domains, measured by Open CASCADE on the faces of the kernel's bridge.
#pragma once

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cstddef>
#include <vector>

#include "occtbridge2.h"
#include "tavrel2part.h"

namespace table2test {

// Per domain of a table its area, from Open CASCADE's faces of the kernel's bridge (checked by
// it).
inline std::vector<double> domainAreas(const qntavrel::Part2Table& t) {
    std::vector<double> out(static_cast<std::size_t>(t.numDomains) + 1, 0.0);
    const qntavrel::occt::TableShape2 s = qntavrel::occt::tableToShape2(t, 1.0);
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(s.faces[f], props);
        out[static_cast<std::size_t>(s.faceDomain[f])] += props.Mass();
    }
    return out;
}

}  // namespace table2test
