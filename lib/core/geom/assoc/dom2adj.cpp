// qngeom::Dom2Adj and dom2adj_cast.
#include "dom2adj.h"

#include "exception.h"

namespace qngeom {

Dom2Adj::Dom2Adj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs,
                 const std::vector<AdjGraphPtr>& graphs, int numFiniteVoids)
    : DomAdj(sdim, numEnt, dimPairs, graphs, numFiniteVoids) {}

Dom2Adj::Dom2Adj(const Dom2Adj& other) = default;

Dom2Adj::~Dom2Adj() = default;

// The result shares ownership with adj. A null pointer, another space dimension and an object of
// another type all leave cast empty, so the three cases end in the same exception and callers
// never receive null.
std::shared_ptr<Dom2Adj> dom2adj_cast(const std::shared_ptr<DomAdj>& adj) {
    std::shared_ptr<Dom2Adj> cast;
    if (adj && adj->getSdim() == 2) cast = std::dynamic_pointer_cast<Dom2Adj>(adj);
    if (!cast) QN_THROW("Internal_geometry_error", "Dom2Adj object expected");
    return cast;
}

}  // namespace qngeom
