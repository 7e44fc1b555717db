// The global options file and the velocity curves it names, and an options file that does not parse.

#include "PluginProcessor.h"
#include "GlobalOptionsFile.h"
#include "ScratchHome.h"
#include "ZanVelocityCurveEditor.h"
#include "support/LockHolderProcess.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <thread>

namespace
{
// home is declared before processor, so it is built first and destroyed last. The processor
// therefore reads and writes its files while the scratch home exists, including in its destructor.
class GlobalOptions : public ::testing::Test
{
protected:
    ScratchHome home;
    // This is held in a unique_ptr so that a test can destroy the processor early to force its
    // pending save.
    std::unique_ptr<PluginProjectAudioProcessor> processor = std::make_unique<PluginProjectAudioProcessor>();

    ZanVelocityCurveEditor& curve() { return *processor->velocityCurveEditor; }
    // Reads one entry of the velocity lookup table atomically; the index is the incoming velocity.
    int table (int i) { return curve().velocityTable[i].load(); }

    // These are the table's invariants. Velocity 0 maps to 0, and every other index maps into
    // 1..127, so a struck key never becomes velocity 0, which MIDI reads as a key-up. The ASSERT
    // stops at the first bad entry instead of reporting every one.
    void expectTableIsSane()
    {
        EXPECT_EQ (table (0), 0);
        for (int i = 1; i < ZanVelocityCurveEditor::tableSize; ++i)
            ASSERT_TRUE (table (i) >= 1 && table (i) <= 127) << i << " -> " << table (i);
    }

    // An ASSERT inside a void helper returns only from the helper, so a failed write still lets
    // the calling test run on.
    void writeCurveFile (const juce::String& text) { ASSERT_TRUE (home.userDataFile ("VelocityCurves.xml").replaceWithText (text)); }

    // Builds one Preset whose points are Parameter elements named by their index, each with the
    // text "x,y" as its Value. The root tag is literally the file name, and lines end in CRLF.
    static juce::String curveFileWith (const juce::String& name, const juce::StringArray& points)
    {
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VelocityCurves.xml>\r\n  <Preset Name=\"" + name + "\">\r\n";
        for (int k = 0; k < points.size(); ++k)
            text << "    <Parameter Name=\"" << k << "\" Value=\"" << points[k] << "\"/>\r\n";
        return text + "  </Preset>\r\n</VelocityCurves.xml>\r\n";
    }
};
} // namespace

TEST_F (GlobalOptions, OptionTextsTurnIntoSettings)
{
    struct Tuning { const char* text; float hz; };
    // The cases show that the text is read as a whole number and mapped to three pitches. "11"
    // gives 440, "1" gives 430 and "21" gives 450. Values below the range, such as "0", "-5" and
    // "abc", give 430, while "30" and an overflowing number give 450. "11.9" acts as 11.
    for (auto t : { Tuning { "11", 440.0f }, Tuning { "1", 430.0f }, Tuning { "21", 450.0f }, Tuning { "0", 430.0f },
                    Tuning { "-5", 430.0f }, Tuning { "abc", 430.0f }, Tuning { "30", 450.0f },
                    Tuning { "11.9", 440.0f }, Tuning { "99999999999999999999", 450.0f } })
    {
        processor->SetGlobalOption ("GlobalTuning", t.text);
        EXPECT_EQ (processor->tuningHz.load(), t.hz) << t.text;
    }

    // Only the exact text "1" turns these options on. "true", "1.0", " 1" and an empty text all
    // read as off. Setting "1" first in each round proves a real change.
    for (auto* off : { "0", "true", "1.0", "", " 1" })
    {
        processor->SetGlobalOption ("ReceiveMidiPC", "1");
        EXPECT_TRUE (processor->receiveProgramChange.load());
        processor->SetGlobalOption ("ReceiveMidiPC", off);
        EXPECT_FALSE (processor->receiveProgramChange.load()) << "'" << off << "'";
        processor->SetGlobalOption ("ReceiveMidiCC", off);
        EXPECT_FALSE (processor->receiveControlChange.load()) << "'" << off << "'";
    }

    // Leading digits are taken, so "5x" gives 5, while text without digits gives 0.
    processor->SetGlobalOption ("MidiChannel", "5x");
    EXPECT_EQ (processor->midiChannel.load(), 5);
    processor->SetGlobalOption ("MidiChannel", "abc");
    EXPECT_EQ (processor->midiChannel.load(), 0);

    // An empty value leaves nothing stored, so the caller's fallback comes back. An empty key is
    // not stored at all.
    processor->SetGlobalOption ("DownloadAlert", "");
    EXPECT_EQ (processor->GetGlobalOption ("DownloadAlert", "fallback"), "fallback");
    processor->SetGlobalOption ("", "ignored");
    EXPECT_FALSE (processor->globalOptions->containsKey (""));
}

TEST_F (GlobalOptions, ChangesSurviveTheNextInstance)
{
    processor->SetGlobalOption ("GlobalTuning", "1");
    processor->SetGlobalOption ("MidiChannel", "3");
    processor->SetGlobalOption ("ReceiveMidiCC", "0");
    processor->LoadCurve ("Slow keyboard 2");
    processor.reset(); // well within the 3 s save delay: the destructor writes the pending change

    // The file the destructor wrote must parse as XML before a new instance is trusted to read it.
    const auto stored = juce::XmlDocument::parse (home.userDataFile ("Corvala.globals"));
    ASSERT_NE (stored, nullptr);

    PluginProjectAudioProcessor next;
    // The stored tuning text "1" maps to 430 Hz again on load.
    EXPECT_EQ (next.tuningHz.load(), 430.0f);
    EXPECT_EQ (next.midiChannel.load(), 3);
    EXPECT_FALSE (next.receiveControlChange.load());
    // PC was never changed, so its stored value reads as on.
    EXPECT_TRUE (next.receiveProgramChange.load());
    // 26 at velocity 16 belongs to "Slow keyboard 2" (Linear would give 16). This proves the curve
    // name itself was saved and reloaded.
    EXPECT_EQ (next.velocityCurveEditor->velocityTable[16].load(), 26);
}

TEST_F (GlobalOptions, BuiltInCurves)
{
    processor->LoadCurve ("Fast keyboard 1");
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", ""), "Fast keyboard 1");
    // The x values are 16·k, with the last one clamped from 128 to 127.
    const int expectedY[] = { 0, 9, 22, 37, 53, 71, 89, 108, 127 };
    ASSERT_EQ (curve().curvePoints.size(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (curve().curvePoints[k], juce::Point<int> (juce::jmin (16 * k, 127), expectedY[k]));
    // Entry 16 equals the y of point 1, so the table passes exactly through the curve points.
    EXPECT_EQ (table (16), 9);
    EXPECT_EQ (table (127), 127);
    // Entry 1 stays at 1 rather than 0, even though the first segment rises only from 0 to 9 over
    // 16 steps.
    EXPECT_EQ (table (1), 1);
    expectTableIsSane();

    // Linear maps every velocity to itself.
    processor->LoadCurve ("Linear");
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (table (i), i);
}

TEST_F (GlobalOptions, UserCurvesAndMissingOnes)
{
    writeCurveFile (curveFileWith ("Soft", { "0,0", "16,30", "32,50", "48,64", "64,78", "80,90", "96,102", "112,114", "127,127" }));
    processor->LoadCurve ("Soft");
    EXPECT_EQ (curve().curvePoints[1], juce::Point<int> (16, 30));
    // Table entries at the points' x values equal their y values: 16 gives 30 and 64 gives 78.
    EXPECT_EQ (table (16), 30);
    EXPECT_EQ (table (64), 78);

    // A name in other letters is no built-in curve; neither this nor a missing file, curve or root is an error.
    struct Case { const char* what; const char* name; juce::String file; };
    const Case cases[] = {
        { "wrong case", "linear", curveFileWith ("Soft", { "0,0", "127,127" }) },
        { "unknown curve", "Hard", curveFileWith ("Soft", { "0,0", "127,127" }) },
        { "wrong root", "Soft", curveFileWith ("Soft", { "0,0", "127,127" }).replace ("VelocityCurves.xml>", "Curves>") },
        { "not XML", "Soft", "<VelocityCurves.xml><Preset Name=\"Soft\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Loading Linear first means the cleared points below cannot be left over from the
        // previous case.
        processor->LoadCurve ("Linear");
        writeCurveFile (c.file);
        processor->LoadCurve (c.name);
        // The requested name is recorded even when no curve by that name could be loaded.
        EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", ""), c.name);
        ASSERT_EQ (curve().curvePoints.size(), 9);
        // A curve that cannot be loaded leaves nine points at the origin, not the previous curve's
        // points.
        for (auto p : curve().curvePoints)
            EXPECT_EQ (p, juce::Point<int>());
        expectTableIsSane();
    }

    // With no curve file at all, loading a user curve still leaves a valid table.
    home.userDataFile ("VelocityCurves.xml").deleteFile();
    processor->LoadCurve ("Soft");
    expectTableIsSane();
}

TEST_F (GlobalOptions, HostilePointsStayInsideTheTable)
{
    // There are three sets of nine points. The first has coordinates out of range, overflowing or
    // unparsable, plus repeated x values. The second has x values going backwards. The third puts
    // every point at the origin.
    const juce::StringArray hostile[] = {
        { "-50,900", "300,-7", "99999999999999999999,5", "5,99999999999999999999", "64,64", "64,10", "64,120", "abc", "7" },
        { "127,127", "0,0", "127,1", "0,127", "200,200", "200,0", "-1,-1", "1,1", "1,127" },
        { "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0" },
    };

    for (const auto& points : hostile)
    {
        SCOPED_TRACE (points.joinIntoString (" ").toStdString());
        writeCurveFile (curveFileWith ("Evil", points));
        processor->LoadCurve ("Evil");
        ASSERT_EQ (curve().curvePoints.size(), 9);
        expectTableIsSane();
    }
}

//==============================================================================
namespace
{
/** A file's bytes, as a string that gtest prints readably when two differ. */
std::string optionsBytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // A missing file and an empty one both give an empty string, so they compare equal.
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** Puts exactly these bytes in the file, none included (the framework's replaceWithData deletes the file then). */
bool writeOptionsBytes (const juce::File& file, const std::string& bytes)
{
    // JUCE's deleteFile also returns true when there was no file. The stream then always starts
    // from an empty file, so no earlier bytes remain after a shorter write.
    if (! file.getParentDirectory().createDirectory() || ! file.deleteFile())
        return false;
    juce::FileOutputStream out (file);
    // For empty bytes nothing is written, but opening the stream still leaves a zero-length file
    // in place.
    if (! out.openedOk() || (! bytes.empty() && ! out.write (bytes.data(), bytes.size())))
        return false;
    out.flush();
    // The result is taken after flush, so a write error that shows only on flushing is reported
    // too.
    return out.getStatus().wasOk();
}

/** The copies kept of the options file, in no particular order. */
juce::Array<juce::File> keptOptionsCopies (const ScratchHome& home)
{
    // The wildcard matches the first copy and any later copy whose name also contains "damaged".
    return juce::File (home.userDataFolder()).findChildFiles (juce::File::findFiles, false, "Corvala.globals*damaged*");
}

/** How many descriptors of this process have the file open. */
int descriptorsOpenOn (const juce::File& file)
{
    // Walks this process's descriptor links under /proc/self/fd. If the folder cannot be read, the
    // loop runs zero times and the count is 0.
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", ignored))
    {
        std::error_code error;
        const auto target = std::filesystem::read_symlink (entry.path(), error);
        // Entries whose link cannot be read or compared, such as pipes or sockets, set error and
        // are skipped.
        if (! error && std::filesystem::equivalent (target, file.getFullPathName().toStdString(), error) && ! error)
            ++count;
    }
    return count;
}

/** Options as the plug-in writes them: MIDI channel 3 and the curve every processor starts with. */
constexpr const char* plugInOptionsText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                          "  <VALUE name=\"MidiChannel\" val=\"3\"/>\r\n"
                                          "  <VALUE name=\"VelocityCurve\" val=\"Linear\"/>\r\n</PROPERTIES>\r\n";

// These bytes are used as the binary-bytes case below.
constexpr unsigned char compressedBytes[] = { 0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                                              0xff, 0xfe, '<', 'P', 0x80, 0x00, 0x7f, 0xc3 };

struct OptionsFileCase
{
    const char* what;
    std::string bytes;
    bool parses; ///< the options load from it and it stays as it was
};
} // namespace

TEST (DamagedOptionsFile, IsKeptAsideAndTheOptionsStartFromDefaults)
{
    // Six of the cases must not load, including an empty file; only the plug-in's own text loads.
    const OptionsFileCase cases[] = {
        { "a line of text", "MidiChannel=3\n", false },
        { "cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                      "  <VALUE name=\"MidiChannel\" val=\"3\"/>\r\n  <VALUE name=\"Veloc", false },
        { "binary bytes", std::string (reinterpret_cast<const char*> (compressedBytes), sizeof (compressedBytes)), false },
        { "another kind of document", "<?xml version=\"1.0\"?>\r\n<Corvala><Program ID=\"0\" Name=\"Mine\"/></Corvala>\r\n", false },
        { "only the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", false },
        { "empty", {}, false },
        { "the plug-in's own", plugInOptionsText, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh scratch home, so copies from an earlier case are not counted.
        ScratchHome home;
        const auto file = home.userDataFile ("Corvala.globals");
        ASSERT_TRUE (writeOptionsBytes (file, c.bytes));
        // Empty bytes hold nothing worth a copy, as with the bank.
        const bool keepsACopy = ! c.parses && ! c.bytes.empty();

        {
            // Constructing the processor is what reads the options file and sets a damaged one
            // aside.
            PluginProjectAudioProcessor processor;

            const auto kept = keptOptionsCopies (home);
            ASSERT_EQ (kept.size(), keepsACopy ? 1 : 0);
            if (keepsACopy)
            {
                // The first copy is named after the options file with ".damaged" added, and it
                // holds the damaged input byte for byte.
                EXPECT_EQ (kept[0].getFileName(), "Corvala.globals.damaged");
                EXPECT_EQ (optionsBytesOf (kept[0]), c.bytes);
            }

            // The file parses by the loader's own rule, and holds nothing but what parsed before.
            GlobalOptionsFile stored (file, 3000);
            // After the processor starts, an options file exists in every case, including the
            // empty one.
            EXPECT_TRUE (file.existsAsFile());
            EXPECT_TRUE (stored.reload());
            // MidiChannel survives only in the case that parses. Nothing is salvaged from damaged
            // text, not even the cut-short file whose first value is complete.
            EXPECT_EQ (stored.getValue ("MidiChannel"), c.parses ? "3" : "");
            if (c.parses)
            {
                EXPECT_EQ (optionsBytesOf (file), c.bytes);
            }

            // 17 is the channel this test expects when no options loaded.
            EXPECT_EQ (processor.midiChannel.load(), c.parses ? 3 : 17);
            EXPECT_EQ (processor.tuningHz.load(), 440.0f);
            EXPECT_TRUE (processor.receiveProgramChange.load());
            EXPECT_TRUE (processor.receiveControlChange.load());

            // The change is saved by the destructor at the end of this scope.
            processor.SetGlobalOption ("GlobalTuning", "1");
        }

        // The options work: the change reached the next instance, which kept nothing more aside.
        PluginProjectAudioProcessor next;
        EXPECT_EQ (next.tuningHz.load(), 430.0f);
        EXPECT_EQ (next.midiChannel.load(), c.parses ? 3 : 17);
        const auto kept = keptOptionsCopies (home);
        // The rewritten file is now good, so the next instance adds no further copy.
        ASSERT_EQ (kept.size(), keepsACopy ? 1 : 0);
        if (keepsACopy)
        {
            EXPECT_EQ (optionsBytesOf (kept[0]), c.bytes);
        }
    }
}

TEST (DamagedOptionsFile, AnEarlierCopyIsNeverOverwritten)
{
    ScratchHome home;
    const auto file = home.userDataFile ("Corvala.globals");
    const std::string firstDamage = "first damage";
    const std::string secondDamage = "<PROPERTIES><VALUE name=\"GlobalTuning\"";

    // Each damaged text is opened by a processor that is built and destroyed inside the loop body.
    for (const auto& damage : { firstDamage, secondDamage })
    {
        ASSERT_TRUE (writeOptionsBytes (file, damage));
        const PluginProjectAudioProcessor opening;
    }

    const auto firstCopy = home.userDataFile ("Corvala.globals.damaged");
    EXPECT_EQ (optionsBytesOf (firstCopy), firstDamage);
    const auto kept = keptOptionsCopies (home);
    // The second damage is kept under another name, so the first copy is never replaced.
    ASSERT_EQ (kept.size(), 2);
    // The copies come back in no particular order, so the second damage is checked on whichever
    // copy is not the first.
    EXPECT_EQ (optionsBytesOf (kept[0] == firstCopy ? kept[1] : kept[0]), secondDamage);
}

TEST (DamagedOptionsFile, TwoInstancesWritingAtOnceKeepOneCopyAndBothChanges)
{
    ScratchHome home;
    const auto file = home.userDataFile ("Corvala.globals");
    const std::string damage = "not options at all";
    ASSERT_TRUE (writeOptionsBytes (file, damage));

    // Both have read the damaged file before either writes; each must look again under the lock.
    GlobalOptionsFile first (file, 3000), second (file, 3000);
    // These values live only in memory until save() runs on the threads below.
    first.setValue ("First", "1");
    second.setValue ("Second", "2");

    // A third instance holds the lock while both start their writes on threads of their own, which wait for it
    // as a host's worker threads do. Once both wait (each has opened the lock file), the lock is let go and both
    // go at once: neither may keep what it read before it held the lock.
    const auto lockFile = file.getSiblingFile ("Corvala.globals.lock");
    // The flags are written on the threads and read only after join(), which makes the writes
    // visible.
    bool firstSaved = false, secondSaved = false, bothWaited = false;
    {
        LockHolderProcess holder (lockFile.getFullPathName().toStdString());
        ASSERT_TRUE (holder.isHolding());
        std::thread a ([&] { firstSaved = first.save(); });
        std::thread b ([&] { secondSaved = second.save(); });
        // Two descriptors of this process on the lock file mean that both saves have opened it and
        // are waiting. The result is checked only after the threads are joined, so the lock is
        // always released.
        bothWaited = TestSupport::waitUntil ([&] { return descriptorsOpenOn (lockFile) == 2; });
        holder.release();
        a.join();
        b.join();
    }

    EXPECT_TRUE (bothWaited);
    EXPECT_TRUE (firstSaved);
    EXPECT_TRUE (secondSaved);
    const auto kept = keptOptionsCopies (home);
    // The test requires one copy only: the second writer must find the file already rewritten and
    // not copy it again.
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (optionsBytesOf (kept[0]), damage);

    const GlobalOptionsFile stored (file, 3000);
    // Each save must add to what the other wrote instead of dropping it.
    EXPECT_EQ (stored.getValue ("First"), "1");
    EXPECT_EQ (stored.getValue ("Second"), "2");
}
