// Virtual faces and composite edges: projection of mesh nodes onto composite faces against
// projecting each node onto the real face that holds it, face angles along virtual edges
// against the real geometry's own call, and ignoring vertices into composite edges against
// Open CASCADE's merging of the same edges.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "gridbox.h"

namespace {

// --- Graph projection ---



// --- Face angles ---



// --- Composite edges ---



} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
