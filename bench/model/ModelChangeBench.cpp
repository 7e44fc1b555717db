// What a piano-model change costs a host: the time a Piano Type change takes to return, with the model ready,
// on a host thread that waits for it (by parameter and by restoring a saved state), for a model this process
// has loaded before and for a first load; and the memory one instance and four instances hold. The shipped
// models are used, from the build's data folder. The program pins itself to one core, so that the loader
// thread and the waiting thread share it, as on a busy machine.

#include "PluginProcessor.h"
#include "PluginParameters.h"
#include "CSynth.h"
#include "WLF_SharedInstruments.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef CORVALA_DATA_DIR
 #error "CORVALA_DATA_DIR must name the folder the build writes the piano models into"
#endif

namespace
{
constexpr int kChanges = 60;           // alternating changes per case: 0, 1, 2, 0, ...
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Resident memory of this process in MB. */
double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atof (line.c_str() + 6) / 1024.0;
    return 0.0;
}

/** Keeps this process on the first core it may use. */
void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET (cpu, &one);
            sched_setaffinity (0, sizeof (one), &one);
            std::printf ("pinned to core %d\n", cpu);
            return;
        }
}

float pianoTypeValue (int type) { return (float) type / 2.0f; }

bool modelReady (PluginProjectAudioProcessor& processor, int type)
{
    return processor.currentPianoType.load() == type && processor.synth->player->ready.load() == 1
        && ! processor.isPianoLoadPending();
}

struct Figures
{
    std::vector<double> times;
    int notReady = 0;

    void print (const char* what) const
    {
        auto sorted = times;
        std::sort (sorted.begin(), sorted.end());
        const auto median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
        const auto worst = sorted.empty() ? 0.0 : sorted.back();
        std::printf ("%-44s median %7.2f ms   worst %7.2f ms   (%zu changes%s)\n", what, median, worst, sorted.size(),
                     notReady > 0 ? ", SOME NOT READY ON RETURN" : "");
        std::fflush (stdout);
    }
};

/** Times kChanges alternating changes made by `change`; `forget` runs before each one, untimed. */
template <typename Change, typename Forget>
Figures timeChanges (PluginProjectAudioProcessor& processor, Change change, Forget forget)
{
    Figures figures;
    for (int i = 0; i < kChanges; ++i)
    {
        const int type = (i + 1) % 3;
        forget();
        const auto start = Clock::now();
        change (type);
        figures.times.push_back (millisecondsSince (start));
        figures.notReady += modelReady (processor, type) ? 0 : 1;
    }
    return figures;
}

std::unique_ptr<PluginProjectAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    processor->setRateAndBufferSizeDetails (kRate, kBlock);
    processor->prepareToPlay (kRate, kBlock);
    return processor;
}
} // namespace

int main()
{
    pinToOneCore();

    const auto home = std::filesystem::temp_directory_path() / ("corvala-model-bench-" + std::to_string (::getpid()));
    const auto userFolder = home / ".config" / "Orvanta" / "Corvala";
    std::filesystem::create_directories (userFolder);
    std::filesystem::create_directory_symlink (std::filesystem::path (CORVALA_DATA_DIR) / "ZanCorvalaDataFiles2025",
                                               userFolder / "ZanCorvalaDataFiles2025");
    ::setenv ("HOME", home.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::setenv ("CORVALA_SERVER_URL", "", 1);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const double baseline = residentMegabytes();

        auto processor = makeProcessor();
        auto& pianoType = *processor->getParameters()[PluginProject::getParameterIndexFromID ("cmb_PianoType")];
        const auto byParameter = [&] (int type) { pianoType.setValueNotifyingHost (pianoTypeValue (type)); };

        // A saved state for each model, restored as a host reopening a project does.
        std::vector<juce::MemoryBlock> states (3);
        for (int type = 0; type < 3; ++type)
        {
            byParameter (type);
            processor->getStateInformation (states[(size_t) type]);
        }
        const auto byState = [&] (int type) {
            processor->setStateInformation (states[(size_t) type].getData(), (int) states[(size_t) type].getSize());
        };

        // The message thread above only asked for the loads; they end before anything is timed.
        while (processor->isPianoLoadPending())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto keep = [] {};
        const auto forgetLoadedModels = [] { WLF_SharedInstruments::ReleaseAll(); };

        std::printf ("Piano Type changes from a host thread that waits for the model (shipped models, %d changes each)\n",
                     kChanges);
        // A host's own thread, not the framework's message thread: the host calls that wait for the model.
        std::vector<Figures> figures;
        std::thread host ([&] {
            figures = { timeChanges (*processor, byParameter, keep), timeChanges (*processor, byState, keep),
                        timeChanges (*processor, byParameter, forgetLoadedModels),
                        timeChanges (*processor, byState, forgetLoadedModels) };
        });
        host.join();
        figures[0].print ("by parameter, model loaded before");
        figures[1].print ("by saved state, model loaded before");
        figures[2].print ("by parameter, first load");
        figures[3].print ("by saved state, first load");
        for (const auto& f : figures)
            status |= f.notReady > 0 ? 1 : 0;

        // Memory: instances playing the same model.
        byParameter (0);
        const double one = residentMegabytes() - baseline;
        std::vector<std::unique_ptr<PluginProjectAudioProcessor>> more;
        for (int i = 0; i < 3; ++i)
            more.push_back (makeProcessor());
        const double four = residentMegabytes() - baseline;
        // Resident memory can also fall meanwhile (the allocator handing pages back): no negative size is printed.
        const double perExtra = (four - one) / 3.0;
        char extra[64];
        if (perExtra > 0.0)
            std::snprintf (extra, sizeof (extra), "%.1f MB per extra instance", perExtra);
        else
            std::snprintf (extra, sizeof (extra), "no growth per extra instance measured");
        std::printf ("resident memory: 1 instance %.1f MB, 4 instances %.1f MB (%s)\n", one, four, extra);
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return status;
}
