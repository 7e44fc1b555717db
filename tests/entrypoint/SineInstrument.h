#pragma once

// The processor tests' small playable instrument, for a program that hosts the plug-in in its own process: the
// host's VST2 declarations and the framework's plug-in headers cannot meet in one file.

#include "support/DataFileWriter.h"

/** One full-range zone of sine samples that sustains while a key is held. */
TestData::DataFileDescription sineInstrument();
