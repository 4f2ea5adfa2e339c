// Sweeps, knitting and fillets of the kernel against Open CASCADE run directly on the same shapes,
// both serial. The rows of each operation live in bench/occtsweeps/, one file an operation.
#include "bench_ratio.h"
#include "tvtavrelgeom.h"

int main(int argc, char** argv) {
    initializeTavrelGeom();
    return tvbench::runWithRatios(argc, argv);
}
