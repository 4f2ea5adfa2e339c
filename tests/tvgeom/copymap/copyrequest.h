// The option list of a copy request with the checks a mesher installs for the names that the
// geometry library leaves to its callers; free of GoogleTest, so that benchmarks use it too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "prop.h"

// edim is the dimension of the entities copied (1 edges, 2 faces, 3 domains); faces and domains
// also take the inner-point flags. A direction is set only when given, as callers do.
inline qnbase::Prop copyRequest(int edim, const std::vector<int>& source, const std::vector<int>& target,
                                int copyDim, const std::optional<std::string>& direction) {
    qnbase::Prop in;
    in.setCheck("edim", new qnbase::ChkInt(edim));
    in.setCheck("source", new qnbase::ChkVectorInt());
    in.setCheck("target", new qnbase::ChkVectorInt());
    in.setCheck("direction", new qnbase::ChkString("auto"));
    in.setCheck("copydimension", new qnbase::ChkInt());
    in.setCheck("showmappinghint", new qnbase::ChkInt(1));
    in.setCheck("sourceedg", new qnbase::ChkVectorInt());
    in.setCheck("targetedg", new qnbase::ChkVectorInt());
    if (edim >= 2) in.setCheck("faceInnerPointsIsSet", new qnbase::ChkVectorInt());
    in.set("source", qnbase::VecInt(source.begin(), source.end()));
    in.set("target", qnbase::VecInt(target.begin(), target.end()));
    in.set("copydimension", copyDim);
    if (direction) in.set("direction", *direction);
    return in;
}
