// ExternalLib, the external function libraries of the outside extended-mesh library
// (stand-in): five static operations, each selecting its library by a leading double.
//
// Every operation records its call in xmesh::standin::recorder() (standinrecorder.h) and
// returns its scripted result or its default (0, ""); nothing is loaded. The recorder's
// injected failures are thrown after the call is recorded.
#pragma once

#include <string>

#include "tvxmesh_export.h"

class TVXMESH_API ExternalLib {
public:
    ExternalLib() = delete;

    static int init(double library, const std::string& text);
    static int setPath(double library, const std::string& path);
    static int reset(double library, int n);
    static int eval(double library, double x);
    static std::string getLastError(double library);
};
