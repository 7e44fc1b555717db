/*
 * Forwards to the processor tests' sine instrument, unchanged.
 */
#include "SineInstrument.h"

#include "processor/ProcessorTestSupport.h"

TestData::DataFileDescription sineInstrument()
{
    return ProcessorTest::makeSineInstrument();
}
