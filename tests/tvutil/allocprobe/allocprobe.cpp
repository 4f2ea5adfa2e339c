// A library that carries its own copy of the allocation policy, as every library of ours does.
#include "allocprobe.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "qnvecalloc.h"

extern "C" std::size_t __TBB_malloc_safer_msize(void* p, std::size_t (*originalMsize)(void*));

const char* allocProbeKind(void* p) { return __TBB_malloc_safer_msize(p, nullptr) != 0 ? "scalable" : "heap"; }

int* allocProbeNewInt() { return new int(7); }
void allocProbeDeleteInt(int* p) { delete p; }

qnvec::Vector<int> allocProbeMakeVector(int n) { return qnvec::Vector<int>(static_cast<std::size_t>(n), 3); }
void allocProbeFreeVector(qnvec::Vector<int>&& v) { qnvec::Vector<int> gone(std::move(v)); }

namespace {

// Whether the process-wide operator new is one of ours.
bool globalNewIsOurs() {
    void* resolved = dlsym(RTLD_DEFAULT, "_Znwm");
    Dl_info info;
    if (!resolved || !dladdr(resolved, &info) || !info.dli_fname) return false;
    return std::strstr(info.dli_fname, "libtvutil") || std::strstr(info.dli_fname, "libtvallocprobe");
}

// Strings and streams whose blocks are allocated by inline code here and released by the
// runtime's compiled code, and the other way round.
bool mixedRuntimeMemory() {
    std::string s(1000, 'x');
    s.reserve(5000);
    s.append(3000, 'y');
    std::ostringstream os;
    for (int i = 0; i < 200; ++i) os << s.substr(0, 100) << i;
    std::string t = os.str();
    t.shrink_to_fit();
    // The stream's buffer takes over a string allocated here; when it grows, the runtime's
    // compiled code releases that block.
    std::ostringstream grown(std::string(3000, 'a'), std::ios::ate);
    grown << std::string(20000, 'b');
    std::string grownText = std::move(grown).str();
    std::map<int, std::string> m;
    for (int i = 0; i < 100; ++i) m[i] = std::string(50 + i, 'z');
    auto shared = std::make_shared<std::string>(t);
    bool caught = false;
    try {
        throw std::runtime_error(t.substr(0, 300));
    } catch (const std::runtime_error& e) {
        caught = std::strlen(e.what()) == 300;
    }
    return caught && grownText.size() == 23000 && t.size() > 20000 && m.size() == 100 && shared->size() == t.size();
}

}  // namespace

int allocProbeRun() {
    bool ok = true;
    std::printf("level=%d\n", qnvec::tbbLevel());
    std::printf("global_ours=%d\n", globalNewIsOurs() ? 1 : 0);

    int* p = new int(1);
    std::printf("new=%s\n", allocProbeKind(p));
    delete p;

    std::string longText(4000, 'q');
    std::printf("string=%s\n", allocProbeKind(longText.data()));

    qnvec::Vector<double> v(1000, 1.0);
    std::printf("vector=%s\n", allocProbeKind(v.data()));

    void* zeroA = ::operator new(0);
    void* zeroB = ::operator new(0);
    bool zeroOk = zeroA && zeroB && zeroA != zeroB;
    ::operator delete(zeroA);
    ::operator delete(zeroB);
    std::printf("new0=%s\n", zeroOk ? "ok" : "bad");
    ok = ok && zeroOk;

    bool mixed = mixedRuntimeMemory();
    std::printf("mixed=%s\n", mixed ? "ok" : "bad");
    ok = ok && mixed;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
