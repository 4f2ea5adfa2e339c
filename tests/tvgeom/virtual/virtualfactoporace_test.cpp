// Race check of the face topology records of a virtual geometry: eight POSIX threads building
// the records of one fresh geometry at once leave one record list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "virtualfixtures.h"

namespace {

using namespace virtualtest;

TEST(VirtualFacTopoRace, EightThreadsLeaveOneRecordList) {
    parttest::init();
    const auto real = std::shared_ptr<Geom3Real>(gridBox(3));
    const auto virt = compositeFacesOver(real, gridBoxSide(3, 2, true));
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons(static_cast<std::size_t>(virt->getNumEdg()));
    for (int e = 0; e < virt->getNumEdg(); ++e) polygons[static_cast<std::size_t>(e)] = virt->getEdgePolygon(e, false);
    const auto seen = answersOnThreads(8, [&] {
        virt->setupVirtFacTopo(polygons);
        return virt->getVirtFacTopo();
    });
    const auto& records = virt->getVirtFacTopo();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(virt->getNumFac()));
    for (const auto& answer : seen) EXPECT_EQ(answer, records);
}

}  // namespace
