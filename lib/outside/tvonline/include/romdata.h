// ROMData, the reduced-order-model data of the outside online library (stand-in): named
// entries of m by n values, real or complex, filled through setEntry.
//
// The constructor and the five queries record their call in online::standin::recorder()
// (standinrecorder.h), so that a test can make them fail; its log starts off.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "qnvecalloc.h"
#include "tvonline_export.h"

namespace standin {
class StandInRecorder;
}  // namespace standin

namespace online::standin {
// The recorder of ROMData's operations ("ROMData", "getM", "getN", "isReal",
// "getVectorReal", "getVectorImag"); logging is off until a test turns it on.
TVONLINE_API ::standin::StandInRecorder& recorder();
}  // namespace online::standin

// Default visibility: shared between libraries. Thread-safe. Every query of a name that no
// entry has throws "ROM_entry_not_found" (source "romdata", detail: the name).
class TVONLINE_API ROMData {
public:
    using Values = std::vector<double, qnvec::QnVecAlloc<double>>;

    ROMData();

    // Sets the entry name; a real entry keeps no imaginary parts.
    void setEntry(const std::string& name, int m, int n, bool real, Values re, Values im);

    int getM(std::string name) const;
    int getN(std::string name) const;
    bool isReal(std::string name) const;
    Values getVectorReal(std::string name) const;
    Values getVectorImag(std::string name) const;

private:
    struct Entry {
        int m = 0, n = 0;
        bool real = true;
        Values re, im;
    };
    const Entry& entry(const std::string& name) const;

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};
