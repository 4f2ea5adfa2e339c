// Feeds arbitrary bytes to the record readers of the render-data library, in binary and as
// text: the first byte picks the kind (its lowest bit, text when set) and the class (the rest
// of it modulo the number of classes). A record that reads is written and read again and must
// write the same bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "initializedatacarrier.h"
#include "postdataobject.h"
#include "recordinput.h"
#include "renderdrawedit2d.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"
#include "serialstream.h"

namespace {

using namespace qndatacarrier;
using recordinput::roundTrip;

const std::function<void(const std::uint8_t*, std::size_t)> c_readers[] = {
    roundTrip<RenderDraw3D>,     roundTrip<RenderGeom3D>,         roundTrip<RenderDraw2D>, roundTrip<RenderGeom2D>,
    roundTrip<RenderDraw1D>,     roundTrip<RenderGeom1D>,         roundTrip<RenderDrawProj2D>,
    roundTrip<RenderDrawEdit2D>, roundTrip<RenderMeshCollection>, roundTrip<PostDataObject>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    initializeDataCarrier();
    c_readers[(data[0] >> 1) % std::size(c_readers)](data, size);
    return 0;
}
