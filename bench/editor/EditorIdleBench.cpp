// The cost of an open editor that nobody touches while the instrument plays: the logo turns, the rate LEDs blink
// and the velocity markers fade. Needs an X display (make bench runs it under xvfb-run).
//
// On a shared machine the process's own idle work (the plug-in's timers, this loop) and the load of other
// programs move from second to second, so one window's figure minus another's says little. The benchmark
// interleaves short windows with the editor closed, open on the main page and open on the velocity-curve page,
// round after round, and prints the median of each and the median of the per-round differences: the editor's
// own share, given only where the rounds tell it from zero (see RoundStatistics), never as a negative share. The
// message thread's CPU time is shown beside the whole process's.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ZanVelocityCurveEditor.h"
#include "PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "support/IgnoreXErrors.h"
#include "RoundStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** CPU shares of one core, in per cent, over one measuring window. */
struct Share
{
    double process = 0.0;
    double messageThread = 0.0;
};

/** Moves the display values as they move while notes play, the same way whether or not an editor is open. */
struct PlayingNotes
{
    int tick = 0;

    void step (PluginProjectAudioProcessor& processor)
    {
        auto& shown = processor.displayValues;
        shown.tremoloBypassed = false;
        shown.phaserBypassed = false;
        const float t = (float) tick++ * 0.03f;
        shown.peakLevel = 0.5f + 0.4f * std::sin (t);
        shown.tremoloModulation = 0.5f + 0.5f * std::sin (5.0f * t);
        shown.phaserLfo = 0.5f + 0.5f * std::cos (3.0f * t);
        if (tick % 7 == 0)
            processor.velocityCurveEditor->velocityMarkers[(tick / 7) % 128] = 1.0f;
    }
};

/** CPU times at the start of a measuring window. */
struct Stopwatch
{
    double wall = 0.0, process = 0.0, thread = 0.0;

    static Stopwatch now()
    {
        return { juce::Time::getMillisecondCounterHiRes() / 1000.0, cpuSeconds (CLOCK_PROCESS_CPUTIME_ID),
                 cpuSeconds (CLOCK_THREAD_CPUTIME_ID) };
    }

    /** The CPU shares since this start. Message thread. */
    Share share() const
    {
        const auto end = now();
        const double wallTime = juce::jmax (1.0e-6, end.wall - wall);
        return { 100.0 * (end.process - process) / wallTime, 100.0 * (end.thread - thread) / wallTime };
    }
};

/** Every round's figures of one state. */
struct Series
{
    std::vector<double> process, messageThread, processExtra, messageThreadExtra;

    void add (Share s, Share closed)
    {
        process.push_back (s.process);
        messageThread.push_back (s.messageThread);
        processExtra.push_back (s.process - closed.process);
        messageThreadExtra.push_back (s.messageThread - closed.messageThread);
    }
};
/** Steps through the rounds from a timer on the message thread while the framework's message loop runs: in
    each round a window with the editor closed, then one open on the main page, then one on the curve page.
    Stops the message loop when done. */
class BenchRun : private juce::Timer
{
public:
    BenchRun (PluginProjectAudioProcessor& p, int roundsToRun, double secondsPerWindow)
        : processor (p), rounds (roundsToRun), seconds (secondsPerWindow)
    {
        startPhase();
        startTimer (30);
    }

    ~BenchRun() override { stopTimer(); }

    Series closedSeries, mainSeries, curveSeries;

private:
    enum Phase { closed, opening, mainPage, switching, curvePage, closing, numPhases };

    void timerCallback() override
    {
        notes.step (processor);
        if (juce::Time::getMillisecondCounterHiRes() / 1000.0 < phaseEnd)
            return;

        finishPhase();
        if (phase == closing)
        {
            if (++round >= rounds)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
        }
        phase = (Phase) ((phase + 1) % numPhases);
        startPhase();
    }

    void startPhase()
    {
        double length = seconds;
        switch (phase)
        {
            case opening:
                // Opened as a host opens it; building it and its first paints are not part of the idle cost.
                editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
                editor->addToDesktop (0);
                editor->setVisible (true);
                length = 0.5;
                break;
            case switching:
                editor->pluginUI->setCurrentTabByID ("panel_velocitycurve");
                length = 0.3;
                break;
            case closing:
                editor->removeFromDesktop();
                editor.reset();
                length = 0.3;
                break;
            case closed:
            case mainPage:
            case curvePage:
            case numPhases:
                break;
        }
        start = Stopwatch::now();
        phaseEnd = start.wall + length;
    }

    void finishPhase()
    {
        if (phase == closed)
        {
            lastClosed = start.share();
            closedSeries.add (lastClosed, lastClosed);
        }
        else if (phase == mainPage)
        {
            mainSeries.add (start.share(), lastClosed);
        }
        else if (phase == curvePage)
        {
            curveSeries.add (start.share(), lastClosed);
        }
    }

    PluginProjectAudioProcessor& processor;
    const int rounds;
    const double seconds;
    PlayingNotes notes;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
    Phase phase = closed;
    int round = 0;
    Stopwatch start;
    double phaseEnd = 0.0;
    Share lastClosed;
};
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("editor_bench: needs an X display (make bench runs it under xvfb-run)\n");
        return 0;
    }

    // editor_bench [rounds [seconds per window]]
    const int rounds = argc > 1 ? juce::jlimit (1, 100, std::atoi (argv[1])) : 7;
    const double seconds = argc > 2 ? juce::jlimit (0.5, 60.0, std::atof (argv[2])) : 2.0;

    // A scratch home, so the benchmark never reads or writes the user's settings.
    char folder[] = "/tmp/corvala-editor-bench-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 1;
    setenv ("HOME", folder, 1);
    setenv ("XDG_CONFIG_HOME", folder, 1);
    setenv ("CORVALA_SERVER_URL", "", 1);

    juce::ScopedJuceInitialiser_GUI gui;
    IgnoreXErrors::install();
    {
        PluginProjectAudioProcessor processor;
        BenchRun bench (processor, rounds, seconds);
        // The framework's own blocking loop, as in a host: polling it would wake the process a thousand times a
        // second and bury the editor's cost under the benchmark's.
        juce::MessageManager::getInstance()->runDispatchLoop();
        const auto& closedSeries = bench.closedSeries;
        const auto& mainSeries = bench.mainSeries;
        const auto& curveSeries = bench.curveSeries;

        std::printf ("open editor, nobody touching it, CPU share of one core (median of %d rounds of %.1f s;\n"
                     "the editor's share: the median of each round's difference from the closed window, and its "
                     "quartiles):\n",
                     rounds, seconds);
        std::printf ("%-38s %9s   %-30s %14s   %s\n", "", "process", "editor's share", "message thread",
                     "editor's share");
        auto line = [] (const char* name, const Series& s, bool open) {
            const auto share = [open] (const std::vector<double>& extra) {
                return open ? RoundStatistics::describeCost (extra, 1.0, " %") : std::string ("-");
            };
            std::printf ("  %-36s %7.2f %%   %-30s %12.2f %%   %s\n", name, RoundStatistics::median (s.process),
                         share (s.processExtra).c_str(), RoundStatistics::median (s.messageThread),
                         share (s.messageThreadExtra).c_str());
        };
        line ("editor closed (timers, this loop)", closedSeries, false);
        line ("main page (logo, rate LEDs)", mainSeries, true);
        line ("velocity-curve page (fading markers)", curveSeries, true);
    }
    juce::File (folder).deleteRecursively();
    return 0;
}
