// The cost of an open editor that nobody touches while the instrument plays: the logo turns, the rate LEDs blink
// and the velocity markers fade. Prints the process's CPU time as a share of one core over a few seconds of
// wall-clock time. Needs an X display (make bench runs it under xvfb-run).

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ZanVelocityCurveEditor.h"
#include "PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
// A program with its own windows is its own host: it keeps a harmless X error (a property the bare virtual
// display does not know) from ending the run, as a host would.
int ignoreXError (void*, void*) { return 0; }

void installXErrorHandler()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = (void* (*) (int (*) (void*, void*))) dlsym (x11, "XSetErrorHandler"))
            setHandler (ignoreXError);
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Runs the message loop for a while with the display values moving as they do while notes play; returns the
    CPU share of one core, in per cent. */
double measure (PluginProjectAudioProcessor& processor, double seconds)
{
    auto& shown = processor.displayValues;
    shown.tremoloBypassed = false;
    shown.phaserBypassed = false;

    const double wallStart = juce::Time::getMillisecondCounterHiRes();
    const double cpuStart = cpuSeconds();
    int tick = 0;
    while (juce::Time::getMillisecondCounterHiRes() - wallStart < seconds * 1000.0)
    {
        const float t = (float) tick++ * 0.03f;
        shown.peakLevel = 0.5f + 0.4f * std::sin (t);
        shown.tremoloModulation = 0.5f + 0.5f * std::sin (5.0f * t);
        shown.phaserLfo = 0.5f + 0.5f * std::cos (3.0f * t);
        if (tick % 7 == 0)
            processor.velocityCurveEditor->velocityMarkers[(tick / 7) % 128] = 1.0f;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return 100.0 * (cpuSeconds() - cpuStart) / wall;
}
} // namespace

int main()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("editor_bench: needs an X display (make bench runs it under xvfb-run)\n");
        return 0;
    }

    // A scratch home, so the benchmark never reads or writes the user's settings.
    char folder[] = "/tmp/corvala-editor-bench-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 1;
    setenv ("HOME", folder, 1);
    setenv ("CORVALA_SERVER_URL", "", 1);

    juce::ScopedJuceInitialiser_GUI gui;
    installXErrorHandler();
    {
        PluginProjectAudioProcessor processor;
        const double withoutEditor = measure (processor, 3.0);
        std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
            dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

        const double mainPage = measure (processor, 5.0);
        editor->pluginUI->setCurrentTabByID ("panel_velocitycurve");
        const double curvePage = measure (processor, 5.0);

        std::printf ("open editor, nobody touching it, CPU share of one core:\n");
        std::printf ("  no editor open (the plug-in's timers, this loop)  %5.2f %%\n", withoutEditor);
        std::printf ("  main page (logo, rate LEDs)                       %5.2f %%  editor's share %5.2f %%\n",
                     mainPage, mainPage - withoutEditor);
        std::printf ("  velocity-curve page (fading markers)              %5.2f %%  editor's share %5.2f %%\n",
                     curvePage, curvePage - withoutEditor);

        editor->removeFromDesktop();
        editor.reset();
    }
    juce::File (folder).deleteRecursively();
    return 0;
}
