/* A user library for the external-call tests: plain C functions that read and write what the
   Java side passes, and peek at the bytes around it (the guards). */
#include <stdint.h>
#include <string.h>

int64_t noArgs(void) { return 42; }

/* The bytes [offset, offset + width) at p, width 1, 2, 4 or 8, zero-extended. */
int64_t peek(const unsigned char* p, int64_t offset, int64_t width) {
    uint64_t v = 0;
    memcpy(&v, p + offset, (size_t)width);
    return (int64_t)v;
}

/* As peek, in row r of a pointer array. */
int64_t peekRow(const unsigned char* const* rows, int64_t r, int64_t offset, int64_t width) {
    return peek(rows[r], offset, width);
}

int64_t identity(int64_t v) { return v; }

int64_t sumInts(const int32_t* a, int64_t n) {
    int64_t s = 0;
    for (int64_t k = 0; k < n; ++k) s += a[k];
    return s;
}

int64_t setElement2(int32_t* a) {
    a[2] = 7;
    return 0;
}

int64_t writeAt(int32_t* a, int64_t k) {
    a[k] = 1;
    return 0;
}

int64_t stringLength(const char* s) { return (int64_t)strlen(s); }

int64_t overwriteString(char* s) {
    s[0] = 'X';
    return 0;
}

static char replacement[] = "replaced";

/* mode 0 points entry k at a string of ours, 1 sets it null, 2 changes nothing. */
int64_t replaceString(char** a, int64_t k, int64_t mode) {
    if (mode == 0) a[k] = replacement;
    if (mode == 1) a[k] = 0;
    return 0;
}

/* Row r, column c becomes 10 r + c. */
int64_t writeRows(double** rows, int64_t nrows, int64_t ncols) {
    for (int64_t r = 0; r < nrows; ++r)
        for (int64_t c = 0; c < ncols; ++c) rows[r][c] = 10.0 * (double)r + (double)c;
    return 0;
}

int64_t writeRowPastEnd(double** rows, int64_t r, int64_t ncols) {
    rows[r][ncols] = 0;
    return 0;
}

int64_t mixed(double x, int64_t y) { return y * 1000 + (int64_t)(x * 10); }
