// The ODB++ archive library tvodbpp (stand-in): decompression of one Unix-compress (.Z) file.
#pragma once

#define TVODBPP_API extern "C" __attribute__((visibility("default")))

// The results of tvodbpp_unix_uncompress.
enum TvOdbppResult {
    TVODBPP_DONE = 0,
    // The source cannot be opened or read.
    TVODBPP_CANNOT_READ = 1,
    // Not a compressed file: fewer than three bytes, or a magic other than 0x1F 0x9D.
    TVODBPP_NOT_COMPRESSED = 2,
    // A code width limit outside 9 to 16.
    TVODBPP_BAD_WIDTH = 3,
    // Corrupt data: a first code above 255, or a code beyond the next free entry.
    TVODBPP_CORRUPT = 4,
    // The target cannot be written.
    TVODBPP_CANNOT_WRITE = 5,
    // A null path, or one that is not valid UTF-16.
    TVODBPP_BAD_PATH = 6
};

// Decodes the .Z file source into target. Both are zero-terminated UTF-16 paths. The output is
// written to a new file beside target (a name of its own per call) and renamed over target
// when complete, so that a failure leaves an existing target as it was and two calls for one
// target each write a file of their own (the last rename wins). A stream that ends inside a code
// gives what its complete codes give (the format carries no length). Safe to call from several
// threads at once. Returns one of TvOdbppResult.
TVODBPP_API int tvodbpp_unix_uncompress(const char16_t* source, const char16_t* target);
