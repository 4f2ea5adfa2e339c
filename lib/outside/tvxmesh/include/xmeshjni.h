// The work-space families of the extended-mesh library's own objects that Java holds:
// constant evaluators and model entity providers (extended meshes, solutions and result data
// belong to the qnbase::Serializable family).
#pragma once

#include "wsbox.h"

class XEvalConst;
class NativeModelEntityProvider;

QN_WS_FAMILY(XEvalConst);
QN_WS_FAMILY(NativeModelEntityProvider);
