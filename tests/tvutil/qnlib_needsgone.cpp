// Test library whose dependency cannot be found at run time.
extern "C" int qnlibGoneValue();

extern "C" __attribute__((visibility("default"))) int qnlibNeedsGone() {
    return qnlibGoneValue() + 1;
}
