// ExternalLib of the stand-in extended-mesh library: recorded calls and scripted results.
#include "externallib.h"

#include "recordedcall.h"

using xmesh::standin::rec;
using xmesh::standin::record;

int ExternalLib::init(double library, const std::string& text) {
    record("init", library, text);
    return rec().result<int>("init", 0);
}

int ExternalLib::setPath(double library, const std::string& path) {
    record("setPath", library, path);
    return rec().result<int>("setPath", 0);
}

int ExternalLib::reset(double library, int n) {
    record("reset", library, n);
    return rec().result<int>("reset", 0);
}

int ExternalLib::eval(double library, double x) {
    record("eval", library, x);
    return rec().result<int>("eval", 0);
}

std::string ExternalLib::getLastError(double library) {
    record("getLastError", library);
    return rec().result<std::string>("getLastError", std::string());
}
