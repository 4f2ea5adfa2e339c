// The work-space families of the post-processing library's objects that Java holds.
#pragma once

#include "animator.h"
#include "postaberrationmaker.h"
#include "postflowmaker.h"
#include "postisomaker.h"
#include "postspotdiagrammaker.h"
#include "wsbox.h"

QN_WS_FAMILY(qnpost::Animator);
QN_WS_FAMILY(PostIsoMaker);
QN_WS_FAMILY(PostFlowMaker);
QN_WS_FAMILY(PostAberrationMaker);
QN_WS_FAMILY(PostSpotDiagramMaker);
