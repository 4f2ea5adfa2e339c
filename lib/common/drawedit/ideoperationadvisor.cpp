// IDEOperationAdvisor's out-of-line destructor, which anchors its type information here.
#include "ideoperationadvisor.h"

IDEOperationAdvisor::~IDEOperationAdvisor() = default;
