// Helpers of the run-information tests: a store with a run started without Java and the
// lists it hands to the poller.
#pragma once

#include "qnvecalloc.h"
#include "runinfo.h"

namespace runtest {

// A store on which a run was started without Java (no monitor is ever taken).
struct ActiveRun {
    explicit ActiveRun(bool convergence = true) { info.initRun(nullptr, nullptr, convergence, false); }
    qnutil::RunInfo info;
};

inline qnvec::Vector<double> values(qnutil::RunInfo& info) {
    qnvec::Vector<double> v;
    info.getRunInfoValues(v);
    return v;
}

inline qnvec::Vector<int> depths(qnutil::RunInfo& info) {
    qnvec::Vector<int> d;
    info.getMessageDepths(d);
    return d;
}

} // namespace runtest
