// The source name of the files split off geom3part.cpp: included after every other header, it
// makes their failures (QN_THROW and TAVREL_ASSERT alike) name the source unit geom3part, as
// geom3part.cpp's do.
#pragma once

#include <string>

#include "exception.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("geom3part"))
