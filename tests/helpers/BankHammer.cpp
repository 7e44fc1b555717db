// One of two processes that save, rename and delete programs in one shared bank file at once, and set global
// options, for a given time and at least a set number of operations. It writes what must be in the files
// afterwards, as far as its own changes go, so the test that starts both can check that nothing was lost.
//
//     bank-hammer TAG SECONDS RESULT_FILE
//
// The result file holds one line per program this process must have left in the bank ("program NAME") and the
// last value of its own option key ("option KEY VALUE").

#include "PluginProcessor.h"
#include "GlobalOptionsFile.h"
#include "ZanProgramManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <random>
#include <thread>

namespace
{
constexpr int minimumOperations = 40;

int indexOfName (ZanProgramManager& manager, const juce::String& name)
{
    const juce::ScopedLock sl (manager.getLock());
    for (int i = 0; i < manager.programs.size(); ++i)
        if (manager.programs.getReference (i).Name == name)
            return i;
    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const juce::String tag (argv[1]);
    const double seconds = juce::String (argv[2]).getDoubleValue();
    const juce::File resultFile (argv[3]);

    juce::ScopedJuceInitialiser_GUI framework;
    PluginProjectAudioProcessor processor;
    auto& manager = *processor.programManager;

    std::mt19937 random ((unsigned) tag.hashCode());
    juce::StringArray mine;
    int made = 0, failures = 0;
    const juce::String optionKey = "Hammer" + tag;
    juce::String optionValue;
    bool lostOne = false;

    // The hammering runs on a thread of its own, as a host's worker thread would call: there a held lock is
    // waited for, so every operation must succeed. (The message thread gives up on a lock held elsewhere at once,
    // which another test proves.)
    std::thread hammer ([&] {
        // At least a set number of operations, however slow the machine (a checked build on busy cores may
        // manage only a few in the time given), so that the two processes always meet.
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        for (int operations = 0; juce::Time::getMillisecondCounterHiRes() < end || operations < minimumOperations; ++operations)
        {
            const int action = mine.isEmpty() ? 0 : (int) (random() % 4);

            if (action <= 1)
            {
                // New programs with values of their own.
                const auto name = tag + "-" + juce::String (made++);
                processor.getParameters()[1]->setValueNotifyingHost ((float) (random() % 1000) / 1000.0f);
                if (manager.SaveProgram (name) >= 0)
                    mine.add (name);
                else
                    ++failures;
            }
            else
            {
                // Rename or delete one of this process's programs, found in the bank as it is now.
                const auto name = mine[(int) (random() % (unsigned) mine.size())];
                manager.LoadProgramBankFromFile();
                const int index = indexOfName (manager, name);
                if (index < 0)
                {
                    std::fprintf (stderr, "%s lost %s\n", argv[1], name.toRawUTF8());
                    lostOne = true;
                    return;
                }

                if (action == 2)
                {
                    if (manager.RenameProgramAtIndex (index, name + "r"))
                        mine.set (mine.indexOf (name), name + "r");
                    else
                        ++failures;
                }
                else if (manager.DeleteProgramAtIndex (index))
                {
                    mine.removeString (name);
                }
                else
                {
                    ++failures;
                }
            }

            optionValue = juce::String (made);
            processor.globalOptions->setValue (optionKey, optionValue);
            if (! processor.globalOptions->save())
                ++failures;
        }

        // The walk may have deleted all of its own: one saved last leaves this process's mark in the bank whatever.
        const auto last = tag + "-last";
        if (manager.SaveProgram (last) >= 0)
            mine.add (last);
        else
            ++failures;
    });
    hammer.join();
    if (lostOne)
        return 1;

    juce::String result;
    for (const auto& name : mine)
        result << "program " << name << "\n";
    result << "option " << optionKey << " " << optionValue << "\n";
    result << "failures " << failures << "\n";
    return resultFile.replaceWithText (result) ? 0 : 1;
}
