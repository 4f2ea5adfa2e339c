// TVXMESH_API, the export macro of the extended-mesh library stand-in.
#pragma once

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
