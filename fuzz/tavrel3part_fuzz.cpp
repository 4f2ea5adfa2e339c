// Feeds arbitrary bytes to the reader of the kernel's 3-D table part, in binary and as text;
// a record that reads must give the same record when written and read again.
#include "tablepartfuzz.h"
#include "tavrel3part.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tablepartfuzz::readAndRoundTrip<qntavrel::Tavrel3Part>(data, size);
}
