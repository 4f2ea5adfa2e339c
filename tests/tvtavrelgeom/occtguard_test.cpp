// Tests of the one guard around Open CASCADE: failures that Open CASCADE raises through the
// kernel's entries, and memory running out in a child process, arrive as the kernel's keys.
#include "occtguard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Standard_ConstructionError.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax2.hxx>

#include "occtbridge.h"
#include "real/parttables.h"
#include "tavrelocctmanifolds.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TV_SANITIZED_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TV_SANITIZED_ADDRESS_SPACE 1
#endif
#endif

namespace {

using qntavrel::Part3Table;
using qntavrel::TavrelOcctCurve3;
using parttest::curveObject;
using qnvec::DVec3;

// "key@file: detail" of the qnbase::Exception f throws, "unkeyed <type>" for anything else.
std::string outcomeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0) + "@" + e.getFile(0) + ": " + e.getDetail(0);
    } catch (const Standard_Failure& failure) {
        return std::string("unkeyed ") + failure.DynamicType()->Name();
    } catch (const std::exception& e) {
        return std::string("unkeyed ") + e.what();
    }
    return "none";
}

Handle(Geom_BSplineCurve) cubic() {
    TColgp_Array1OfPnt poles(1, 4);
    for (int i = 1; i <= 4; ++i) poles(i) = gp_Pnt(i, i * i % 3, 0.5 * i);
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots(1) = 0, knots(2) = 1;
    mults(1) = mults(2) = 4;
    return new Geom_BSplineCurve(poles, knots, mults, 3);
}

// The record numbers of a clamped TavrelOcctCurve3 of the given degree over 0, 1, ..., inner + 1,
// the inner knots of multiplicity mult, its poles along the x axis.
qnvec::Vector<double> curveRecord(int degree, int inner, int mult) {
    const int nKnots = inner + 2, nPoles = degree + 1 + mult * inner;
    qnvec::Vector<double> n;
    n.insert(n.end(), {0.0, static_cast<double>(degree), static_cast<double>(nPoles),
                       static_cast<double>(nKnots), 0.0});
    for (int k = 0; k < nKnots; ++k) n.push_back(k);
    for (int k = 0; k < nKnots; ++k) n.push_back(k == 0 || k == nKnots - 1 ? degree + 1 : mult);
    for (int i = 0; i < nPoles; ++i) n.insert(n.end(), {static_cast<double>(i), 0.0, 0.0});
    return n;
}

// A curve whose record is read from given numbers (the serial read without the stream).
struct ReadCurve : TavrelOcctCurve3 {
    void read(const qnvec::Vector<double>& n) { setNumbers(n); }
};

// What the guard throws: the caller's key and file, the failure's text as detail.
TEST(OcctFailures, TheGuardThrowsTheCallersKeys) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string key;
        std::string detail;
    };
    const Case cases[] = {
        {"construction error", [] { throw Standard_ConstructionError("no circle"); }, "Operation_key",
         "Standard_ConstructionError: no circle"},
        {"failure without a message", [] { throw Standard_Failure(); }, "Operation_key",
         "Standard_Failure: "},
        {"Open CASCADE out of memory", [] { throw Standard_OutOfMemory("full"); },
         "Out_of_memory_geometry_processing", "Standard_OutOfMemory: full"},
        {"standard out of memory", [] { throw std::bad_alloc(); }, "Out_of_memory_geometry_processing", ""},
        {"the project's own", [] { QN_THROW("Internal_geometry_error", "own"); }, "Internal_geometry_error",
         "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            qntavrel::occt::guarded(QN_HERE, "Operation_key", c.raise);
            ADD_FAILURE() << "nothing thrown";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getDetail(0), c.detail);
            EXPECT_EQ(e.getFile(0), "occtguard_test");
        }
    }
    EXPECT_EQ(qntavrel::occt::guarded(QN_HERE, "Operation_key", [] { return 7; }), 7);
}

// Degenerate inputs that make an Open CASCADE constructor raise, through the kernel's entries.
TEST(OcctFailures, StandardFailuresBecomeTheEntrysKey) {
    const gp_Ax2 frame(gp_Pnt(1, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
    const Handle(Geom_Surface) extrusion = new Geom_SurfaceOfLinearExtrusion(cubic(), gp_Dir(0, 0, 1));
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string keyAndFile;
        std::string detail;
    };
    qnvec::Vector<double> decreasing = curveRecord(3, 2, 1);
    std::swap(decreasing[6], decreasing[7]);
    const Case cases[] = {
        {"new edge over an empty range of a parabola",
         [&] {
             double t0, t1;
             qntavrel::occt::wrapCurve(new Geom_Parabola(frame, 1.0), 0.5, 0.5, t0, t1);
         },
         "Internal_error_geometry_decomposition@tavrelocctmanifolds", "Standard_ConstructionError: "},
        {"new face over an empty range of an extrusion",
         [&] { qntavrel::occt::wrapSurface(extrusion, 0, 1, 2, 2); },
         "Internal_error_geometry_decomposition@tavrelocctmanifolds", "Standard_ConstructionError: "},
        {"edge through a repeated point", [&] {
             qntavrel::occt::tableToShape(
                 curveObject({DVec3(0, 0, 0), DVec3(0.5, 0, 0), DVec3(0.5, 0, 0), DVec3(1, 0, 0)}), 1.0);
         },
         "Internal_error_geometry_decomposition@occtbridge", "Standard_ConstructionError: "},
        {"record with decreasing knots", [&] { ReadCurve().read(decreasing); },
         "Internal_geometry_error@tavrelocctmanifolds", "Standard_ConstructionError: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outcome = outcomeOf(c.run);
        EXPECT_EQ(outcome.substr(0, c.keyAndFile.size() + 2 + c.detail.size()),
                  c.keyAndFile + ": " + c.detail)
            << outcome;
    }
}

// What a child process caught when it ran op with its address space limited to a few
// megabytes more than it held: the key of a qnbase::Exception, "unkeyed <type>" for anything
// else, "none" when op returned. The child runs nothing but op and reports through a pipe;
// exited tells whether it ended by _exit(0).
struct ChildOutcome {
    bool exited = false;
    std::string caught;
};

// Unused where the sanitizers reserve the address space (the test below is skipped there).
[[maybe_unused]] ChildOutcome withLittleMemory(const std::function<void()>& op) {
    int fds[2];
    if (pipe(fds) != 0) return {false, "no pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit little{held + (8u << 20), old.rlim_max};
        char caught[256] = "none";
        const auto report = [&](const std::string& what) {
            setrlimit(RLIMIT_AS, &old);
            std::snprintf(caught, sizeof caught, "%s", what.c_str());
        };
        setrlimit(RLIMIT_AS, &little);
        try {
            op();
            setrlimit(RLIMIT_AS, &old);
        } catch (const qnbase::Exception& e) {
            report(e.getMessage(0));
        } catch (const Standard_Failure& failure) {
            report(std::string("unkeyed ") + failure.DynamicType()->Name());
        } catch (const std::exception& e) {
            report(std::string("unkeyed ") + e.what());
        } catch (...) {
            report("unkeyed");
        }
        const ssize_t written = write(fds[1], caught, std::strlen(caught));
        close(fds[1]);
        _exit(written >= 0 ? 0 : 2);
    }
    close(fds[1]);
    ChildOutcome out;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) out.caught.append(buf, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        out.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Allocations that fail inside Open CASCADE (its pole arrays, through Standard::Allocate) are
// the kernel's out-of-memory key at every entry, never an exception that ends the process.
TEST(OcctFailures, OutOfMemoryInAChildIsTheKernelsKey) {
#ifdef TV_SANITIZED_ADDRESS_SPACE
    GTEST_SKIP() << "RLIMIT_AS cannot be set below a sanitizer's shadow memory";
#else
    std::vector<DVec3> points;
    for (int k = 0; k <= 1000000; ++k) points.emplace_back(k / 1e6, 0.0, 0.0);
    const Part3Table polyline = curveObject(std::move(points));
    const qnvec::Vector<double> record = curveRecord(25, 80000, 25);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"table to shape", [&] { qntavrel::occt::tableToShape(polyline, 1.0); }},
        {"curve record", [&] { ReadCurve().read(record); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome out = withLittleMemory(c.run);
        EXPECT_TRUE(out.exited) << out.caught;
        EXPECT_EQ(out.caught, "Out_of_memory_geometry_processing");
    }
#endif
}

}  // namespace
