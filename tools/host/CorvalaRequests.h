#pragma once

#include "VstPlugin.h"

#include <string>

/**
    Corvala's vendor-specific requests (effVendorSpecific with the request as its index), through which the test
    host learns what a plug-in's interface does not say. Other plug-ins answer them with 0.
*/
namespace CorvalaRequests
{
/** The most voices sounding at once so far. */
constexpr int voiceStatistics = 0x43765663;   // 'CvVc'
/** The piano type loaded: -1 for none, -2 while a load is pending. */
constexpr int modelState = 0x43764d64;        // 'CvMd'
/** The piano type whose tables the engine has in place, the ones its next note plays. */
constexpr int modelInPlace = 0x4376496e;      // 'CvIn'
/** Copies the folder where the piano models are looked for into the buffer given. */
constexpr int modelFolder = 0x43764466;       // 'CvDf'

/** The folder where the plug-in looks for its piano models; empty when it names none (not Corvala). */
std::string modelFolderOf (VstPlugin& plugin);

/** Why the plug-in has nothing to play: "no piano model is installed (looked in FOLDER)" when it names a model
    folder and answers that no model is loaded; empty otherwise (a model loaded or on its way, or not Corvala). */
std::string missingModel (VstPlugin& plugin);
} // namespace CorvalaRequests
