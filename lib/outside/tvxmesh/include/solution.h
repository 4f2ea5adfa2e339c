// Solution, a solution of the outside extended-mesh library (stand-in).
#pragma once

#include <string>

#define TVXMESH_API __attribute__((visibility("default")))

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
