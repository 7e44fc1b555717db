// The editor opened by a host in a real X window and played with synthesised mouse and keyboard input, as a user
// would; the checks are made at the host, through what the plug-in tells it and what it renders.

#include "HostTestSupport.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const std::string hostExe = CORVALA_HOST_EXE;
const std::string pluginSo = CORVALA_PLUGIN_SO;

/** corvala-host's editor verb as a child process, talked to through its standard input and output. */
class EditorSession
{
public:
    explicit EditorSession (const std::string& home)
    {
        int toChild[2], fromChild[2];
        if (pipe (toChild) != 0 || pipe (fromChild) != 0)
            return;

        pid = fork();
        if (pid == 0)
        {
            dup2 (toChild[0], STDIN_FILENO);
            dup2 (fromChild[1], STDOUT_FILENO);
            close (toChild[1]);
            close (fromChild[0]);
            setenv ("HOME", home.c_str(), 1);
            setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv ("TMPDIR", home.c_str(), 1);
            setenv ("CORVALA_SERVER_URL", "", 1);
            execl (hostExe.c_str(), hostExe.c_str(), "editor", pluginSo.c_str(), (char*) nullptr);
            _exit (127);
        }

        close (toChild[0]);
        close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];

        const auto windowLine = waitFor ("window ", 30000);
        if (! windowLine.empty())
            window = windowLine.substr (7);
        waitFor ("ready", 10000);
    }

    ~EditorSession()
    {
        if (pid > 0)
        {
            send ("quit");
            waitFor ("xerrors", 10000);
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
            }
        }
        if (input >= 0)
            close (input);
        if (output >= 0)
            close (output);
    }

    void send (const std::string& line)
    {
        const auto text = line + "\n";
        (void) ! write (input, text.data(), text.size());
    }

    /** Reads lines until one starts with prefix (every line read is kept in `seen`); empty on time-out. */
    std::string waitFor (const std::string& prefix, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            const auto newline = pending.find ('\n');
            if (newline != std::string::npos)
            {
                const auto line = pending.substr (0, newline);
                pending.erase (0, newline + 1);
                seen.push_back (line);
                if (line.rfind (prefix, 0) == 0)
                    return line;
                continue;
            }

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return {};
            pollfd fd { output, POLLIN, 0 };
            if (poll (&fd, 1, (int) (end - now)) <= 0)
                return {};
            char buffer[4096];
            const auto n = read (output, buffer, sizeof (buffer));
            if (n <= 0)
                return {};
            pending.append (buffer, (size_t) n);
        }
    }

    /** Asks the host, letting the editor settle first. */
    std::string ask (const std::string& question, const std::string& answerPrefix)
    {
        send ("wait 300");
        waitFor ("waited");
        send (question);
        return waitFor (answerPrefix);
    }

    /** Every value the plug-in reported through the host's automate call for a parameter, in order. */
    std::vector<float> automatedValues (int index)
    {
        std::vector<float> values;
        for (const auto& line : seen)
        {
            int i = -1;
            float v = 0.0f;
            if (std::sscanf (line.c_str(), "automate %d %f", &i, &v) == 2 && i == index)
                values.push_back (v);
        }
        return values;
    }

    void xdotool (const std::string& arguments)
    {
        const auto result = runCommand ("xdotool " + arguments);
        EXPECT_EQ (result.exitCode, 0) << arguments << ": " << result.output;
    }

    void click (int x, int y)
    {
        xdotool ("mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y)
                 + " sleep 0.1 click 1 sleep 0.3");
    }

    /** Presses, moves in small steps as a hand does (a few pixels each), and lets go. */
    void drag (int x0, int y0, int x1, int y1)
    {
        const int steps = std::max (1, std::max (std::abs (x1 - x0), std::abs (y1 - y0)) / 5);
        std::string moves;
        for (int step = 1; step <= steps; ++step)
            moves += " mousemove --window " + window + " " + std::to_string (x0 + (x1 - x0) * step / steps) + " "
                     + std::to_string (y0 + (y1 - y0) * step / steps) + " sleep 0.02";
        xdotool ("mousemove --window " + window + " " + std::to_string (x0) + " " + std::to_string (y0)
                 + " sleep 0.1 mousedown 1 sleep 0.1" + moves + " mouseup 1 sleep 0.3");
    }

    pid_t pid = -1;
    int input = -1, output = -1;
    std::string window;
    std::string pending;
    std::vector<std::string> seen;
};

bool haveXdotool() { return runCommand ("command -v xdotool").exitCode == 0; }

/** A scratch home with the piano models installed where the plug-in looks for them. */
std::string makeHomeWithPianoModels()
{
    const auto home = makeScratchFolder ("editor-window");
    const std::filesystem::path dataFolder = std::filesystem::path (CORVALA_DATA_DIR) / "ZanCorvalaDataFiles2025";
    const auto target = std::filesystem::path (home) / ".config" / "Orvanta" / "Corvala" / "ZanCorvalaDataFiles2025";
    std::filesystem::create_directories (target);
    std::error_code ignored;
    std::filesystem::copy (dataFolder, target, std::filesystem::copy_options::recursive, ignored);
    return home;
}

float numberAfter (const std::string& line, size_t words)
{
    auto parts = juce::StringArray::fromTokens (juce::String (line), " ", {});
    return parts[(int) words].getFloatValue();
}
} // namespace

TEST (EditorHostWindow, ControlsProgramsTypedValuesAndTheVelocityCurveReachTheHost)
{
    CORVALA_REQUIRE_OR_SKIP (haveXdotool(), "xdotool is not installed (the Makefile installs it)");

    const auto home = makeHomeWithPianoModels();
    EditorSession editor (home);
    ASSERT_FALSE (editor.window.empty()) << "the host did not open the editor";

    // A knob dragged upwards: the host hears of the new value through its automate callback.
    const int volume = PluginProject::getParameterIndexFromID ("sld_Volume");
    const float volumeBefore = numberAfter (editor.ask ("param " + std::to_string (volume), "param "), 2);
    editor.drag (200, 154, 200, 110);
    editor.ask ("program", "program");
    const auto volumes = editor.automatedValues (volume);
    ASSERT_FALSE (volumes.empty()) << "no automate call for the volume knob";
    EXPECT_GT (volumes.back(), volumeBefore);
    EXPECT_NEAR (numberAfter (editor.ask ("param " + std::to_string (volume), "param "), 2), volumes.back(), 1e-5);

    // A program chosen from the list is recalled: the host's current program follows.
    const auto programBefore = editor.ask ("program", "program");
    editor.click (250, 36);                 // opens the list below the box
    editor.click (250, 54 + 28 * 2 + 14);   // the third program
    EXPECT_EQ (editor.ask ("program", "program"), "program 2") << "was " << programBefore;

    // A long press opens typed entry; the typed number becomes the parameter's value.
    const int attack = PluginProject::getParameterIndexFromID ("sld_AttackLevel");
    editor.xdotool ("mousemove --window " + editor.window + " 296 154 sleep 0.1 mousedown 1 sleep 1.4 mouseup 1 sleep 0.5");
    editor.xdotool ("type --delay 60 0.25");
    editor.xdotool ("key Return sleep 0.3");
    EXPECT_NEAR (numberAfter (editor.ask ("param " + std::to_string (attack), "param "), 2), 0.25f, 1e-4);
    const auto attacks = editor.automatedValues (attack);
    ASSERT_FALSE (attacks.empty());
    EXPECT_NEAR (attacks.back(), 0.25f, 1e-4);

    // The middle point of the velocity curve dragged upwards: a note of velocity 64 now plays louder.
    // The program recalled above may have changed the piano model, which loads in the background: the first
    // note only waits for it.
    editor.ask ("render 60 64", "peak");
    const float softBefore = numberAfter (editor.ask ("render 60 64", "peak"), 1);
    editor.click (790, 36);   // settings
    editor.click (558, 279);  // the curve button opens the curve page
    editor.drag (513, 297, 513, 140);
    editor.click (986, 52);   // back to the settings
    const float softAfter = numberAfter (editor.ask ("render 60 64", "peak"), 1);
    EXPECT_GT (softBefore, 0.0f) << "no sound: are the piano models installed?";
    EXPECT_GT (softAfter, softBefore * 1.2f);

    editor.send ("quit");
    const auto errors = editor.waitFor ("xerrors", 15000);
    ASSERT_FALSE (errors.empty()) << "the host did not close the editor cleanly";
    editor.pid = -1;
}
