#pragma once
// Chief header of the sound engine: everything the processor needs of the engine and its effect units.
// The engine is plain C++ and knows nothing of the plug-in framework.

#include "CSynth.h"
#include "WLF_DataKeys.h"
#include "WLF_Player.h"

#include "AmpStage.h"
#include "CMutingSystem.h"
#include "CPhaser.h"
#include "CPingPongDelay.h"
#include "CZanSimpleChorus.h"
#include "FFTConvolver.h"
#include "FX_Reverb.h"
#include "MonoSemiParametricEQ.h"
#include "OutputGain.h"
#include "SoftLimiter.h"
#include "TremoloUnit.h"
