// Solution, a solution of the outside extended-mesh library (stand-in).
#pragma once

#include <string>

// TVXMESH_BUILD is defined while tvxmesh itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVXMESH_BUILD)
#define TVXMESH_API __declspec(dllexport)
#else
#define TVXMESH_API __declspec(dllimport)
#endif
#else
#define TVXMESH_API __attribute__((visibility("default")))
#endif

// A named solution. Default visibility: it is held in boost::any values and cast in other
// libraries.
class TVXMESH_API Solution {
public:
    explicit Solution(const std::string& name);
    ~Solution();

    const std::string& getName() const;

private:
    std::string name_;
};
