// The extended interface lives in the same declarations.
#include "aeffect.h"
