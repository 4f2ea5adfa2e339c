// The work-space families of the extended-mesh library's own objects that Java holds:
// constant evaluators, model entity providers, property-package objects, material
// databases and full solutions (extended meshes, solutions and result data belong to the
// qnbase::Serializable family).
#pragma once

#include "wsbox.h"

class XEvalConst;
class NativeModelEntityProvider;
class CapeOpenThermo;
class Jdb;
class FullSol;

QN_WS_FAMILY(XEvalConst);
QN_WS_FAMILY(NativeModelEntityProvider);
QN_WS_FAMILY(CapeOpenThermo);
QN_WS_FAMILY(Jdb);
QN_WS_FAMILY(FullSol);
