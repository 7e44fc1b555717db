#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** Output and exit status of a command run through the shell. */
struct CommandResult
{
    int exitCode = -1;
    std::string output;
};

/** Runs a command line and captures its standard output and error. */
CommandResult runCommand (const std::string& commandLine);

/** Parses "key: value" lines into a map (the first occurrence of a key wins). */
std::map<std::string, std::string> parseKeyValues (const std::string& text);

/** The test host and the plug-in this build made. */
inline const std::string hostExe = CORVALA_HOST_EXE;
inline const std::string pluginSo = CORVALA_PLUGIN_SO;

/** Writes a format-0 MIDI file from (tick, bytes) events at 480 ticks per quarter and 120 BPM. */
void writeMidiFile (const std::string& path, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events);

/** Ticks per second in the files writeMidiFile writes. */
inline constexpr int ticksPerSecond = 960;

/** The bytes of a file; empty when it cannot be read. */
std::string readBytes (const std::string& path);

/** Reads the samples of a 32-bit float WAV file written by corvala-host, interleaved; empty on failure. */
std::vector<float> readFloatWav (const std::string& path, int& channels, int& sampleRate);

/** The thread checker's options for a host process that ends with the plug-in still open: the framework's own
    threads (its message and timer threads) then run on while the process's static objects are destroyed, which a
    thread-checked build reports as races on the framework's static locks and as threads never joined. Those
    reports are the framework's; such a run is judged by its exit and by what it leaves. Ignored by other builds. */
std::string threadCheckOptionsForExitWithPluginOpen();

/** The start of a shell command line that runs what follows with `home` as its home and user settings folder and
    as its temporary folder, and with the network off. */
std::string inHome (const std::string& home);

/** A fresh scratch folder under the system's temporary folder. */
std::string makeScratchFolder (const std::string& name);

/** A scratch folder made a home in which every piano model has a small playable test instrument (a sine); empty
    when it could not be made. */
std::string makeHomeWithTestInstruments (const std::string& name);

/** Copies the piano models the build made into the plug-in's user data folder under home: full-size models, whose
    loads take what real ones take. */
void installPianoModels (const std::string& home);
