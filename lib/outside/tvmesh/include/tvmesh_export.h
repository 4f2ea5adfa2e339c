// TVMESH_API, the export macro of the mesh library stand-in.
#pragma once

// TVMESH_BUILD is defined while tvmesh itself is compiled (tv_library). Both forms are default
// visibility on ELF, which keeps one type identity across libraries.
#if defined(_WIN32)
#if defined(TVMESH_BUILD)
#define TVMESH_API __declspec(dllexport)
#else
#define TVMESH_API __declspec(dllimport)
#endif
#else
#define TVMESH_API __attribute__((visibility("default")))
#endif
