/*
 * Hosts one VST2 plug-in instance inside this process: load opens the library and finds its entry
 * point, open hands that entry point the host callback and keeps the returned effect, and start,
 * processBlock and close drive the effect through its dispatcher and processReplacing. Every
 * instance shares one callback, so its answers come from static settings (sample rate, block size,
 * process level) that checks set, and the counters it bumps are shared by all instances. Calls
 * follow a host's order: load or open, then start, then blocks, then close.
 */
#include "VstPlugin.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <cstring>
#include <dlfcn.h>

// Static because the single host callback ignores which effect is calling and cannot tell
// instances apart; each start overwrites the sample rate and block size.
std::atomic<int> VstPlugin::updateDisplayCalls { 0 };
std::atomic<int> VstPlugin::automateCalls { 0 };
void (*VstPlugin::automateListener) (int, float) = nullptr;
double VstPlugin::hostSampleRate = 44100.0;
int VstPlugin::hostBlockSize = 512;
int VstPlugin::processLevel = 2;
// -1 means this thread has no answer of its own, so the process-level question falls back to
// processLevel.
thread_local int VstPlugin::processLevelOnThisThread = -1;
void (*VstPlugin::countingSwitch) (int) = nullptr;
VstIntPtr (*VstPlugin::answerOnInterfaceThread) (const std::function<VstIntPtr()>&) = nullptr;

namespace
{
// One a thread: the plug-in reads it on the thread that asked, and instances on other threads ask at the same time.
thread_local VstTimeInfo timeInfo {};

// Works out the host's reply to one callback opcode; any opcode not listed here gets 0.
VstIntPtr answer (int opcode, int index, void* ptr, float opt)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        // Counted even when no listener is set, so a check can see that automation happened
        // without installing one.
        case audioMasterAutomate:
            ++VstPlugin::automateCalls;
            if (VstPlugin::automateListener != nullptr)
                VstPlugin::automateListener (index, opt);
            return 0;
        case audioMasterUpdateDisplay: ++VstPlugin::updateDisplayCalls; return 1;
        // Truncated to an integer: 44100.0 gives 44100, and a rate of 44100.5 loses its fraction.
        case audioMasterGetSampleRate: return (VstIntPtr) VstPlugin::hostSampleRate;
        case audioMasterGetBlockSize: return VstPlugin::hostBlockSize;
        case audioMasterGetCurrentProcessLevel:
            return VstPlugin::processLevelOnThisThread >= 0 ? VstPlugin::processLevelOnThisThread : VstPlugin::processLevel;
        // Filled afresh on every ask and returned by address; the pointer outlives this call
        // because timeInfo is per-thread static storage, but the next ask on the same thread
        // overwrites it.
        case audioMasterGetTime:
            timeInfo.sampleRate = VstPlugin::hostSampleRate;
            timeInfo.tempo = 120.0;
            timeInfo.timeSigNumerator = 4;
            timeInfo.timeSigDenominator = 4;
            timeInfo.flags = kVstTempoValid | kVstTimeSigValid;
            return (VstIntPtr) &timeInfo;
        case audioMasterGetVendorString: std::strcpy ((char*) ptr, "Corvala test host"); return 1;
        case audioMasterGetProductString: std::strcpy ((char*) ptr, "corvala-host"); return 1;
        case audioMasterGetVendorVersion: return 1000;
        case audioMasterCanDo:
        {
            const char* what = (const char*) ptr;
            // A null question gets 0 instead of reaching strcmp.
            if (what == nullptr)
                return 0;
            // Only these four exact names get 1; any other text, including a different case, gets
            // 0.
            for (auto* yes : { "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow" })
                if (std::strcmp (what, yes) == 0)
                    return 1;
            return 0;
        }
        default: return 0;
    }
}

// The opcodes routed to answerOnInterfaceThread when it is set; every other opcode is always
// answered on the calling thread.
bool isInterfaceQuestion (int opcode)
{
    switch (opcode)
    {
        case audioMasterVersion:
        case audioMasterWantMidi:
        case audioMasterIOChanged:
        case audioMasterSizeWindow:
        case audioMasterUpdateDisplay:
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
        case audioMasterGetVendorVersion:
        case audioMasterCanDo:
            return true;
        default:
            return false;
    }
}

VstIntPtr hostCallback (AEffect*, int opcode, int index, VstIntPtr, void* ptr, float opt)
{
    // The lambda copies opcode, index, ptr and opt by value, so it stays usable if run on another
    // thread, while this call returns whatever result that thread hands back.
    if (auto* elsewhere = VstPlugin::answerOnInterfaceThread; elsewhere != nullptr && isInterfaceQuestion (opcode))
        return elsewhere ([=] { return answer (opcode, index, ptr, opt); });
    return answer (opcode, index, ptr, opt);
}
} // namespace

VstPlugin::~VstPlugin()
{
    close();
    // The library is left loaded: plug-ins may keep threads or singletons alive until process exit.
}

bool VstPlugin::load (const std::string& path, std::string& error)
{
    // The loader serialises opening one library anyway, static constructors included; the thread checker cannot
    // see its lock, so a thread whose open waited for another's would seem to race with those constructors.
    static std::mutex openingLibraries;
    std::unique_lock<std::mutex> opening (openingLibraries);
    // RTLD_NOW resolves every symbol during dlopen, so an unresolved one fails here with a dlerror
    // message; RTLD_LOCAL keeps this library's symbols out of later lookups by other libraries.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }

    // VSTPluginMain is tried first and main only as a fallback; the message names only
    // VSTPluginMain even when both are absent.
    auto entry = (VstPlugin::EntryPoint) dlsym (library, "VSTPluginMain");
    if (entry == nullptr)
        entry = (VstPlugin::EntryPoint) dlsym (library, "main");
    if (entry == nullptr)
    {
        error = path + " exports no VSTPluginMain";
        return false;
    }

    // The lock covers only dlopen and the symbol lookup; the entry point itself runs outside it,
    // so several threads can create instances at once.
    opening.unlock();

    if (open (entry, error))
        return true;
    // Prefixes the path so the reason from open says which library failed, e.g. "a.so: the entry
    // point returned no valid effect".
    error = path + ": " + error;
    return false;
}

bool VstPlugin::open (EntryPoint entry, std::string& error)
{
    // An effect is accepted only when its magic matches kEffectMagic; on failure effect is left
    // null, so close and the destructor send nothing.
    effect = entry ((audioMasterCallback) hostCallback);
    if (effect == nullptr || effect->magic != kEffectMagic)
    {
        error = "the entry point returned no valid effect";
        effect = nullptr;
        return false;
    }
    return true;
}

void VstPlugin::close()
{
    // The null check lets close run twice, or the destructor after an explicit close, with no
    // second effClose.
    if (effect != nullptr)
    {
        dispatch (effMainsChanged, 0, 0);
        dispatch (effClose);
        effect = nullptr;
    }
}

// Requires a live effect: only valid between a successful load or open and close.
VstIntPtr VstPlugin::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string VstPlugin::getString (int opcode, int index, size_t capacity)
{
    // The byte past capacity is zeroed and zeroed again after the call, so the result always ends
    // there: capacity 256 yields at most 256 characters.
    std::vector<char> text (capacity + 1, 0);
    dispatch (opcode, index, 0, text.data());
    text[capacity] = 0;
    return text.data();
}

void VstPlugin::start (double sampleRate, int blockSize)
{
    // Stored before any dispatch, so a plug-in that asks the host during effOpen or the calls
    // after it already gets the new values.
    hostSampleRate = sampleRate;
    hostBlockSize = blockSize;
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    resume();
}

void VstPlugin::suspend()
{
    // Stops processing before switching off, the reverse of resume's order.
    dispatch (effStopProcess);
    dispatch (effMainsChanged, 0, 0);
}

void VstPlugin::resume()
{
    dispatch (effMainsChanged, 0, 1);
    dispatch (effStartProcess);
}

void VstPlugin::processBlock (const std::vector<VstMidiEvent>& events, float** inputs, float** outputs, int numFrames)
{
    // With no events, effProcessEvents is skipped and only processReplacing runs.
    if (! events.empty())
    {
        const size_t bytes = sizeof (VstEvents) + events.size() * sizeof (VstEvent*);
        // The buffer only grows, so later blocks with as many events or fewer reuse it without
        // reallocating.
        if (eventStorage.size() < bytes)
            eventStorage.resize (bytes);
        auto* list = reinterpret_cast<VstEvents*> (eventStorage.data());
        list->numEvents = (int) events.size();
        list->reserved = 0;
        VstEvent** slots = list->events; // the storage holds more slots than the two declared
        for (size_t i = 0; i < events.size(); ++i)
            slots[i] = (VstEvent*) &events[i];
        // Switched on before each call into the plug-in and off only after processReplacing, so it
        // stays on across both calls of a block with events.
        if (countingSwitch != nullptr)
            countingSwitch (1);
        dispatch (effProcessEvents, 0, 0, list);
    }
    if (countingSwitch != nullptr)
        countingSwitch (1);
    effect->processReplacing (effect, inputs, outputs, numFrames);
    if (countingSwitch != nullptr)
        countingSwitch (0);
}

VstMidiEvent VstPlugin::noteOn (int key)
{
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = sizeof (VstMidiEvent);
    // 0x90 is a MIDI note-on on the first channel; deltaFrames stays 0 from the
    // value-initialisation, so the note starts at the block's first frame.
    note.midiData[0] = (char) 0x90;
    note.midiData[1] = (char) key;
    note.midiData[2] = 100;
    return note;
}

float VstPlugin::peakOfANote (int key, int blocks, int blockSize)
{
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize), silence ((size_t) blockSize);
    // Both input channels point at one zeroed buffer, so the plug-in always reads silence; the
    // output buffers are reused for every block.
    float* inputs[] = { silence.data(), silence.data() };
    float* outputs[] = { left.data(), right.data() };

    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        // Only the first block carries the note-on and no note-off is sent, so the note is held
        // across all blocks; with blocks 0 nothing is rendered and 0 is returned.
        processBlock (block == 0 ? std::vector<VstMidiEvent> { noteOn (key) } : std::vector<VstMidiEvent> {}, inputs,
                      outputs, blockSize);
        for (size_t i = 0; i < (size_t) blockSize; ++i)
        {
            // Stops at the first non-finite sample on either channel, so NaN stands apart from any
            // real peak.
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return std::nanf ("");
            peak = std::max ({ peak, std::fabs (left[i]), std::fabs (right[i]) });
        }
    }
    return peak;
}
