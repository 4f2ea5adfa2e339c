// Feeds arbitrary selections, as the Java layer hands them over, to the extraction of a 3-D
// part: a grid of 3 x 3 x 3 unit cubes. Byte 0 gives the number of lists (0..5), byte 1 the
// interior (bit 0) and kernel (bit 1) flags, then each pair of bytes a list (byte mod the
// number of lists) and an entity number (byte - 4). A selection inside the part extracts a
// part whose lists agree with it; any other is refused with "Internal_geometry_error".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exception.h"
#include "real/cubegrid.h"
#include "tvtavrelgeom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::shared_ptr<qntavrel::Tavrel3Part> grid = [] {
        initializeTavrelGeom();
        return cubegrid::makePart(3);
    }();
    if (size < 2) return 0;
    const std::size_t nLists = data[0] % 6;
    const bool keepInterior = data[1] & 1, kernelFlag = data[1] & 2;
    std::vector<std::vector<int>> selection(nLists);
    const int count[4] = {grid->getNumVtx(), grid->getNumEdg(), grid->getNumFac(), grid->getNumDom() + 1};
    bool inside = nLists <= 4;
    for (std::size_t i = 2; i + 1 < size && nLists > 0; i += 2) {
        const std::size_t d = data[i] % nLists;
        const int x = static_cast<int>(data[i + 1]) - 4;
        selection[d].push_back(x);
        if (d < 4 && (x < 0 || x >= count[d])) inside = false;
    }
    std::vector<std::vector<int>> oldOfNew, domainsOfNew;
    try {
        std::shared_ptr<Geom3Part> out =
            grid->extractEntitiesExplicit3D(selection, kernelFlag, keepInterior, oldOfNew, domainsOfNew);
        if (!inside || !out || oldOfNew.size() != 3) std::abort();
        for (int d = 0; d < 3; ++d) {
            const std::vector<int>& list = oldOfNew[static_cast<std::size_t>(d)];
            if (static_cast<int>(list.size()) != out->getNumEnt(d)) std::abort();
            for (std::size_t k = 0; k < list.size(); ++k)
                if (list[k] < 0 || list[k] >= count[d] || (k > 0 && list[k] <= list[k - 1])) std::abort();
        }
        if (static_cast<int>(domainsOfNew.size()) != out->getNumDom() + 1 || domainsOfNew[0] != std::vector<int>{0})
            std::abort();
        for (std::size_t j = 1; j < domainsOfNew.size(); ++j)
            if (domainsOfNew[j].empty()) std::abort();
    } catch (const qnbase::Exception& e) {
        if (inside || !e.is("Internal_geometry_error")) std::abort();
    }
    return 0;
}
