// What the host sees of programs and what it saves in its project.

#include "PluginProcessor.h"
#include "ScratchHome.h"
#include "ZanProgramManager.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
using ProcessorTest::parameterById;

/** Counts the action messages a processor sends, as its editor would receive them. */
struct MessageCounter : juce::ActionListener
{
    // Records each message in arrival order; count tallies the exact matches.
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    int count (const juce::String& message) const { return (int) std::count (messages.begin(), messages.end(), message); }
    juce::StringArray messages;
};

// Collects every parameter's normalised value in getParameters() order, so two vectors compare
// position by position.
std::vector<float> valuesOf (PluginProjectAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** A state block in the framework's layout around any text, well-formed or not. */
juce::MemoryBlock blobAround (const juce::String& text)
{
    // Writes the header that getXmlFromBinary reads, a leading int and the text's byte length plus
    // one for the terminator, followed by the UTF-8 text and a 0 byte. This wraps malformed XML
    // that copyXmlToBinary could never produce.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return block;
}

juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    // Text that does not parse leaves the block empty.
    if (auto element = juce::parseXML (xml))
        juce::AudioProcessor::copyXmlToBinary (*element, block);
    return block;
}

// JUCE delivers action messages through the message loop, so running it for 50 ms lets them arrive
// before they are counted.
void waitForMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

class HostState : public ::testing::Test
{
protected:
    // home is declared before the processor, so it exists for the processor's whole life.
    ScratchHome home;
    PluginProjectAudioProcessor processor;
};
} // namespace

TEST_F (HostState, ProgramsApiIsAViewOfTheBank)
{
    EXPECT_EQ (processor.getNumPrograms(), 12);
    EXPECT_EQ (processor.getProgramName (0), processor.programManager->programs[0].Name);
    // Out-of-range indices give an empty name below the range and "Empty Program" at 12, one past
    // the last program.
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (12), "Empty Program");

    MessageCounter editor;
    processor.addActionListener (&editor);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    processor.setCurrentProgram (40); // no such program: nothing changes, nothing is told
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    waitForMessages();
    // Exactly one notice arrives: the valid change sent one and the refused change sent none.
    EXPECT_EQ (editor.count ("ProgramChanged"), 1);
    processor.removeActionListener (&editor);
}

TEST_F (HostState, RoundTripRestoresValuesAndProgram)
{
    processor.setCurrentProgram (3);
    // Changing a value after choosing the program proves that the state stores the current values,
    // not the program as it is stored in the bank.
    parameterById (processor, "sld_EQ_Treble").setValueNotifyingHost (0.123f);
    const auto saved = valuesOf (processor);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Corvala");
    const auto* program = xml->getChildByName ("Program");
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getStringAttribute ("ProgramIndex"), "3");
    EXPECT_EQ (program->getStringAttribute ("Name"), processor.getProgramName (3));
    EXPECT_EQ (program->getNumChildElements(), PluginProject::numParameters);

    PluginProjectAudioProcessor restored;
    MessageCounter editor;
    restored.addActionListener (&editor);
    // A fresh processor starts on program 0, so restoring program 3 is a visible change.
    ASSERT_EQ (restored.getCurrentProgram(), 0);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (valuesOf (restored), saved);
    EXPECT_EQ (restored.getCurrentProgram(), 3);
    waitForMessages();
    EXPECT_EQ (editor.count ("ProgramChanged"), 1);

    restored.removeActionListener (&editor);

    // The host's program selection right after a restore must not overwrite the restored values (a selection a busy
    // machine made later than that proves nothing, and the restore is made again).
    ASSERT_TRUE (ProcessorTest::withinRecallGuard (
        *restored.programManager, [&] { restored.setStateInformation (state.getData(), (int) state.getSize()); },
        [&] { restored.setCurrentProgram (7); }));
    // The guarded selection of program 7 leaves both the restored program and the values in place.
    EXPECT_EQ (restored.getCurrentProgram(), 3);
    EXPECT_EQ (valuesOf (restored), saved);
}

TEST_F (HostState, BadBlobsChangeNothing)
{
    processor.setCurrentProgram (2);
    const auto before = valuesOf (processor);

    juce::MemoryBlock good;
    processor.getStateInformation (good);
    juce::MemoryBlock wrongMagic (good);
    // Flipping bits in the first byte makes the header no longer match.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;
    // Eight bytes hold the header and nothing else.
    juce::MemoryBlock truncatedHeader (good.getData(), 8);

    // Each Value is invalid in a different way: NaN, both infinities and a negative number. There
    // is also an ID in the wrong letter case, an unknown ID, and a program index with no program.
    const juce::String valuesOutOfRange =
        "<Corvala><Program Name=\"\" ProgramIndex=\"99\">"
        "<Parameter ID=\"sld_Volume\" Value=\"nan\"/><Parameter ID=\"sld_EQ_Bass\" Value=\"-inf\"/>"
        "<Parameter ID=\"sld_EQ_Mid\" Value=\"inf\"/><Parameter ID=\"sld_EQ_Treble\" Value=\"-0.5\"/>"
        "<Parameter ID=\"SLD_DELAYLEVEL\" Value=\"0.9\"/><Parameter ID=\"sld_Nothing\" Value=\"0.9\"/>"
        "</Program></Corvala>";

    struct Case { const char* what; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "too short", juce::MemoryBlock (good.getData(), 5) },
        { "header only", truncatedHeader },
        { "wrong magic", wrongMagic },
        { "bad XML", blobAround ("<Corvala><Program ProgramIndex=\"1\"><Parameter ID=\"sld_Volume\" Value=\"0\"") },
        { "wrong root", blobOf ("<Other><Program ProgramIndex=\"1\"><Parameter ID=\"sld_Volume\" Value=\"0\"/></Program></Other>") },
        { "no program", blobOf ("<Corvala><Settings ProgramIndex=\"1\"/></Corvala>") },
        { "values out of range", blobOf (valuesOutOfRange) },
    };

    MessageCounter editor;
    processor.addActionListener (&editor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        // Every case must leave all values and the program untouched, so one bad value rejects the
        // whole blob.
        EXPECT_EQ (valuesOf (processor), before);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
    }
    waitForMessages();
    // None of the rejected blobs sent a notice.
    EXPECT_EQ (editor.count ("ProgramChanged"), 0);
    processor.removeActionListener (&editor);
}

TEST_F (HostState, ValuesAreLimitedAndNamesMatchExactly)
{
    parameterById (processor, "sld_DelayLevel").setValueNotifyingHost (0.3f);
    // The root and program tags are accepted in other letter cases. Unlike the all-or-nothing
    // out-of-range blob, this one is applied: 5 is limited to 1.0, a missing Value gives 0.0, the
    // later of two sld_DelayLevel entries wins, and the wrong-case Sld_EQ_Mid is ignored.
    const auto blob = blobOf ("<CORVALA><program Name=\"Mine\" ProgramIndex=\"4\">"
                              "<Parameter ID=\"sld_Volume\" Value=\"5\"/>"
                              "<Parameter ID=\"sld_EQ_Bass\"/>"
                              "<Parameter ID=\"sld_DelayLevel\" Value=\"0.2\"/><Parameter ID=\"sld_DelayLevel\" Value=\"0.6\"/>"
                              "<Parameter ID=\"Sld_EQ_Mid\" Value=\"0.9\"/>"
                              "</program></CORVALA>");
    const float midBefore = parameterById (processor, "sld_EQ_Mid").getValue();

    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (parameterById (processor, "sld_Volume").getValue(), 1.0f);
    EXPECT_EQ (parameterById (processor, "sld_EQ_Bass").getValue(), 0.0f);
    EXPECT_NEAR (parameterById (processor, "sld_DelayLevel").getValue(), 0.6f, 1e-6);
    EXPECT_EQ (parameterById (processor, "sld_EQ_Mid").getValue(), midBefore);
    // The program index from the blob is taken even though the program's name differs.
    EXPECT_EQ (processor.getCurrentProgram(), 4);
}
