// Feeds arbitrary bytes to the reader of the kernel's 3-D table part with seeds whose edges and
// faces lie on the manifolds over Open CASCADE handles, in binary and as text: a record that reads
// gives the same record when written and read again, and its edges evaluate at their ends.
#include "geomcurve3.h"
#include "tablepartfuzz.h"
#include "tavrel3part.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tablepartfuzz::readAndRoundTrip<qntavrel::Tavrel3Part>(data, size, [](const qntavrel::Tavrel3Part& part) {
        for (const qntavrel::Part3Table::Edge& e : part.table().edges) {
            if (!e.curve) continue;
            qnvec::DVec3 p, d1, d2, d3;
            e.curve->curveEval3(e.t0, p, d1, d2, d3);
            e.curve->curveEval3(e.t1, p, d1, d2, d3);
        }
    });
}
