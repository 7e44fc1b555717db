#include "WLF_Synth.h"
