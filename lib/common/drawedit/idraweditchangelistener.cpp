// IDrawEditChangeListener's out-of-line destructor, which anchors its type information here.
#include "idraweditchangelistener.h"

IDrawEditChangeListener::~IDrawEditChangeListener() = default;
