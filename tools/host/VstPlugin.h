#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

/**
    One plug-in instance loaded the way a real host loads it: dlopen, then the exported entry point, then
    nothing but the dispatcher and the processing callbacks of the returned effect.
*/
class VstPlugin
{
public:
    ~VstPlugin();

    /** A plug-in's VST2 entry point. */
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    /** Loads the library and creates an instance; false with `error` set on failure. */
    bool load (const std::string& path, std::string& error);

    /** Creates an instance through an entry point already in the process; false with `error` set on failure. */
    bool open (EntryPoint entry, std::string& error);

    /** Sends effClose and releases the instance; the library stays loaded for further instances. */
    void close();

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string getString (int opcode, int index = 0, size_t capacity = 256);

    /** open, sample rate, block size, resume: the calls a host makes before it renders. */
    void start (double sampleRate, int blockSize);
    void suspend();
    void resume();

    /** Sends the events of one block (with their deltaFrames) and renders it with processReplacing. */
    void processBlock (const std::vector<VstMidiEvent>& events, float** inputs, float** outputs, int numFrames);

    /** A note-on of velocity 100 at the start of a block. */
    static VstMidiEvent noteOn (int key);

    /** Plays one note held for `blocks` blocks of `blockSize` frames and returns the largest magnitude on either
        channel, or NaN when any sample is not finite. */
    float peakOfANote (int key, int blocks, int blockSize);

    AEffect* effect = nullptr;
    void* library = nullptr;

    /** Counts of host callbacks the plug-in made, for checks. */
    static std::atomic<int> updateDisplayCalls;
    static std::atomic<int> automateCalls;
    /** Called with the parameter index and value of every automate call, when set. */
    static void (*automateListener) (int index, float value);
    static double hostSampleRate;
    static int hostBlockSize;
    /** What the host answers when asked for its process level: 0 no answer, 1 its interface thread, 2 real-time,
        4 offline. */
    static int processLevel;
    /** The answer on the calling thread when it is not -1 (the default): a host answers per thread, 1 on its
        interface thread and 2 on its audio thread. */
    static thread_local int processLevelOnThisThread;
    /** When set, switched on around each call into the plug-in made by processBlock, and off after it. */
    static void (*countingSwitch) (int on);
    /** When set, the call-backs that a host answers from its interface thread (the version, wanting MIDI, the
        display, the window size, names and can-do questions) are handed to it: called with the answer to work out,
        it works it out there and returns it. The others (time, rate, process level, automation) are answered at
        once on the calling thread. */
    static VstIntPtr (*answerOnInterfaceThread) (const std::function<VstIntPtr()>& answer);

private:
    std::vector<char> eventStorage;
};
