// The factory bank and the cabinet impulse responses that ship inside the plug-in.

#include "PluginParameters.h"
#include "ZanResources.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>
#include <set>

namespace
{
// Copies an embedded resource into a block the caller owns. A name the resource table does not
// know gives an empty block, and each test catches that with its size check before parsing.
juce::MemoryBlock resource (const char* fileName)
{
    int size = 0;
    const char* data = ZanResources::getResource (fileName, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

/** Level in dB of an impulse response at a frequency. */
double levelAt (const juce::AudioBuffer<float>& ir, double hz)
{
    // Computes one bin of the discrete-time Fourier transform directly, as the sum of x[n]·cos(wn)
    // and x[n]·sin(wn) over every sample of channel 0. Each call therefore scans the whole
    // response once per probe frequency.
    double re = 0.0, im = 0.0;
    // w is in radians per sample at the fixed 44100 Hz rate the cabinet files are checked to have.
    // For example, 441 Hz gives w = 2π/100, which is one cycle every 100 samples.
    const double w = juce::MathConstants<double>::twoPi * hz / 44100.0;
    for (int n = 0; n < ir.getNumSamples(); ++n)
    {
        re += ir.getSample (0, n) * std::cos (w * n);
        im += ir.getSample (0, n) * std::sin (w * n);
    }
    // Only the magnitude is used, so the sign of the sine sum does not matter. The 1e-12 keeps
    // log10 finite when both sums are exactly zero, which puts the floor near -240 dB.
    return 20.0 * std::log10 (std::hypot (re, im) + 1e-12);
}
} // namespace

TEST (FactoryBank, HoldsTwelveCompleteProgramsInTheBankFileLayout)
{
    const auto bytes = resource ("FactoryBank.xml");
    ASSERT_GT (bytes.getSize(), 0u);
    const auto root = juce::parseXML (bytes.toString());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Corvala");
    // The root carries no attributes of its own, only the program elements.
    EXPECT_EQ (root->getNumAttributes(), 0);
    // This is an ASSERT because the loop below numbers the programs and picks their last children
    // on the assumption that there are exactly twelve.
    ASSERT_EQ (root->getNumChildElements(), 12);

    std::set<juce::String> names;
    // Program IDs must run 0, 1, 2 … in document order, with no gaps.
    int expectedId = 0;
    for (auto* program : root->getChildIterator())
    {
        SCOPED_TRACE (program->getStringAttribute ("Name").toStdString());
        EXPECT_EQ (program->getTagName(), "Program");
        EXPECT_EQ (program->getStringAttribute ("ID"), juce::String (expectedId));
        // set::insert reports false for a name already seen, so a duplicate program name fails
        // here.
        EXPECT_TRUE (names.insert (program->getStringAttribute ("Name")).second);
        // The Description attribute must be present and empty; a missing attribute fails just as a
        // filled one does.
        EXPECT_TRUE (program->hasAttribute ("Description") && program->getStringAttribute ("Description").isEmpty());
        EXPECT_EQ (program->getStringAttribute ("Favorite"), "0");
        EXPECT_EQ (program->getStringAttribute ("ProgramChange"), "-1");
        // ASSERT stops this program here, so getChildElement (numParameters - 1) further down
        // cannot return null.
        ASSERT_EQ (program->getNumChildElements(), PluginProject::numParameters);

        std::set<juce::String> ids;
        for (auto* parameter : program->getChildIterator())
        {
            // A negative row means an unknown parameter ID. The ASSERT ends the test before
            // Parameters[row] is indexed out of bounds.
            const int row = PluginProject::getParameterIndexFromID (parameter->getStringAttribute ("ID"));
            ASSERT_GE (row, 0) << parameter->getStringAttribute ("ID");
            // Collecting the IDs lets a repeated ID shrink the set, so it fails the count check
            // after the loop even though the child count was right.
            ids.insert (parameter->getStringAttribute ("ID"));
            EXPECT_EQ (parameter->getStringAttribute ("Name"), PluginProject::Parameters[row].Name);
            EXPECT_FALSE (parameter->hasAttribute ("ValueString"));

            // The -1.0 default makes a missing or unparsable Value fail the range check instead of
            // passing silently.
            const double v = parameter->getDoubleAttribute ("Value", -1.0);
            EXPECT_TRUE (v >= 0.0 && v <= 1.0) << parameter->getStringAttribute ("ID");
            // Choice parameters hold whole steps of their own units.
            if (PluginProject::isSteppedParameter (PluginProject::Parameters[row]))
            {
                // A normalised value times Max must land on a whole step. For example, with Max 3
                // a stored 0.333333 gives 0.999999, which is within 1e-5 of 1, while 0.34 gives
                // 1.02 and fails.
                const double own = v * PluginProject::Parameters[row].Max;
                EXPECT_NEAR (own, std::round (own), 1e-5) << parameter->getStringAttribute ("ID");
            }
        }
        EXPECT_EQ ((int) ids.size(), PluginProject::numParameters);

        const auto lastId = program->getChildElement (PluginProject::numParameters - 1)->getStringAttribute ("ID");
        // Element order is part of the layout. The first ten programs end with sld_Limiter and the
        // last two with sld_ReverbSize.
        EXPECT_EQ (lastId, expectedId < 10 ? "sld_Limiter" : "sld_ReverbSize");
        ++expectedId;
    }

    // Written exactly as the program manager writes the bank file.
    juce::MemoryOutputStream rewritten;
    // Re-serialising the parsed tree with the default TextFormat and comparing bytes makes the
    // file match that writer exactly: header, indentation, line endings and attribute order.
    root->writeTo (rewritten, juce::XmlElement::TextFormat());
    EXPECT_EQ (rewritten.getMemoryBlock(), bytes);
}

TEST (CabinetResponses, HaveTheirFormatsAndSoundDifferent)
{
    // Each file's expected bit depth, float or integer samples, and exact frame count.
    struct Cabinet { const char* file; int bits; bool isFloat; juce::int64 frames; };
    const Cabinet cabinets[] = { { "Suitcase.wav", 24, false, 2416 }, { "Twin.wav", 32, true, 689 },
                                 { "Stack.wav", 16, false, 2664 }, { "Silver.wav", 24, false, 2797 },
                                 { "Bass.wav", 32, true, 4427 } };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Twelve probe frequencies, from 50 Hz to 14 kHz. Each cabinet gets one row of levels, in this
    // order.
    const double probes[] = { 50, 80, 120, 200, 400, 800, 1500, 2500, 4000, 6000, 9000, 14000 };
    std::vector<std::vector<double>> responses;

    for (const auto& c : cabinets)
    {
        SCOPED_TRACE (c.file);
        // The lookup name is the file name with its dots turned into underscores, so "Twin.wav"
        // becomes "Twin_wav".
        EXPECT_EQ (ZanResources::mangleResourceName (c.file), juce::String (c.file).replace (".", "_"));
        const auto bytes = resource (c.file);
        ASSERT_GT (bytes.getSize(), 0u);

        // The MemoryInputStream is built with copyData false, so it reads straight from bytes.
        // bytes must stay alive for as long as the reader does.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.bits);
        EXPECT_EQ (reader->usesFloatingPointData, c.isFloat);
        // This is an ASSERT because the buffer below is sized from c.frames and read in one call.
        ASSERT_EQ (reader->lengthInSamples, c.frames);

        juce::AudioBuffer<float> ir (1, (int) c.frames);
        // Only the left channel is read into the single-channel buffer; the right channel is
        // ignored.
        ASSERT_TRUE (reader->read (&ir, 0, (int) c.frames, 0, true, false));
        const auto range = ir.findMinMax (0, 0, ir.getNumSamples());
        // The largest absolute sample must stay below 1.0, so no sample sits at full scale.
        EXPECT_LT (juce::jmax (-range.getStart(), range.getEnd()), 1.0f);
        // An RMS above 0.001, which is -60 dB, rules out a file that is silent or nearly so.
        EXPECT_GT (ir.getRMSLevel (0, 0, ir.getNumSamples()), 0.001f);

        std::vector<double> response;
        for (double hz : probes)
            response.push_back (levelAt (ir, hz));
        responses.push_back (response);
    }

    // Every pair differs by several dB somewhere in the audible range.
    for (size_t a = 0; a < responses.size(); ++a)
        for (size_t b = a + 1; b < responses.size(); ++b)
        {
            double largest = 0.0;
            for (size_t k = 0; k < std::size (probes); ++k)
                largest = std::max (largest, std::abs (responses[a][k] - responses[b][k]));
            // All 10 pairs of the five cabinets must differ by more than 4 dB at one or more
            // probes.
            EXPECT_GT (largest, 4.0) << cabinets[a].file << " vs " << cabinets[b].file;
        }
}
