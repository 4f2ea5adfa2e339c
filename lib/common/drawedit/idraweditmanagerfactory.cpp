// IDrawEditManagerFactory's out-of-line destructor, which anchors its type information here.
#include "idraweditmanagerfactory.h"

IDrawEditManagerFactory::~IDrawEditManagerFactory() = default;
