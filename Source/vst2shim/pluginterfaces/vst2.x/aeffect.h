/*
    VST2 interface declarations for Corvala, built on Debian's fst headers.

    fst gives placeholder values (100000 and up) to the symbols it has not identified, and a few of its
    structures are shorter than the real interface's. A plug-in built on the bare headers answers real hosts with
    wrong numbers, so fst's placeholder names are moved out of the way here and replaced with the interface's own
    values and layouts. This header may be included inside a namespace (the framework's VST2 client does), so it
    includes nothing of the system.
*/
#ifndef CORVALA_VST2_AEFFECT_H
#define CORVALA_VST2_AEFFECT_H

// fst names that get our own definitions below.
#define effSetBypass                   fstPlaceholder_effSetBypass
#define effGetTailSize                 fstPlaceholder_effGetTailSize
#define effKeysRequired                fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels     fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels    fstPlaceholder_effGetNumMidiOutputChannels
#define audioMasterIOChanged           fstPlaceholder_audioMasterIOChanged
#define audioMasterUpdateDisplay       fstPlaceholder_audioMasterUpdateDisplay
#define audioMasterVendorSpecific      fstPlaceholder_audioMasterVendorSpecific
#define kVstPinIsActive                fstPlaceholder_kVstPinIsActive
#define kVstPinIsStereo                fstPlaceholder_kVstPinIsStereo
#define kVstPinUseSpeaker              fstPlaceholder_kVstPinUseSpeaker
#define kVstSmpte24fps                 fstPlaceholder_kVstSmpte24fps
#define kVstSmpte25fps                 fstPlaceholder_kVstSmpte25fps
#define kVstSmpte2997fps               fstPlaceholder_kVstSmpte2997fps
#define kVstSmpte30fps                 fstPlaceholder_kVstSmpte30fps
#define kVstSmpte2997dfps              fstPlaceholder_kVstSmpte2997dfps
#define kVstSmpte30dfps                fstPlaceholder_kVstSmpte30dfps
#define kVstSmpteFilm16mm              fstPlaceholder_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm              fstPlaceholder_kVstSmpteFilm35mm
#define kVstSmpte239fps                fstPlaceholder_kVstSmpte239fps
#define kVstSmpte249fps                fstPlaceholder_kVstSmpte249fps
#define kVstSmpte599fps                fstPlaceholder_kVstSmpte599fps
#define kVstSmpte60fps                 fstPlaceholder_kVstSmpte60fps
#define kSpeakerC                      fstPlaceholder_kSpeakerC
#define kSpeakerLfe                    fstPlaceholder_kSpeakerLfe
#define kSpeakerLs                     fstPlaceholder_kSpeakerLs
#define kSpeakerRs                     fstPlaceholder_kSpeakerRs
#define kSpeakerLc                     fstPlaceholder_kSpeakerLc
#define kSpeakerRc                     fstPlaceholder_kSpeakerRc
#define kSpeakerS                      fstPlaceholder_kSpeakerS
#define kSpeakerSl                     fstPlaceholder_kSpeakerSl
#define kSpeakerSr                     fstPlaceholder_kSpeakerSr
#define kSpeakerTm                     fstPlaceholder_kSpeakerTm
#define kSpeakerTfl                    fstPlaceholder_kSpeakerTfl
#define kSpeakerTfc                    fstPlaceholder_kSpeakerTfc
#define kSpeakerTfr                    fstPlaceholder_kSpeakerTfr
#define kSpeakerTrl                    fstPlaceholder_kSpeakerTrl
#define kSpeakerTrc                    fstPlaceholder_kSpeakerTrc
#define kSpeakerTrr                    fstPlaceholder_kSpeakerTrr
#define kSpeakerLfe2                   fstPlaceholder_kSpeakerLfe2
#define kSpeakerArrStereoSurround      fstPlaceholder_kSpeakerArrStereoSurround
#define kSpeakerArrStereoCenter        fstPlaceholder_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide          fstPlaceholder_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe          fstPlaceholder_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine              fstPlaceholder_kSpeakerArr30Cine
#define kSpeakerArr30Music             fstPlaceholder_kSpeakerArr30Music
#define kSpeakerArr31Cine              fstPlaceholder_kSpeakerArr31Cine
#define kSpeakerArr31Music             fstPlaceholder_kSpeakerArr31Music
#define kSpeakerArr40Cine              fstPlaceholder_kSpeakerArr40Cine
#define kSpeakerArr40Music             fstPlaceholder_kSpeakerArr40Music
#define kSpeakerArr41Cine              fstPlaceholder_kSpeakerArr41Cine
#define kSpeakerArr41Music             fstPlaceholder_kSpeakerArr41Music
#define kSpeakerArr50                  fstPlaceholder_kSpeakerArr50
#define kSpeakerArr51                  fstPlaceholder_kSpeakerArr51
#define kSpeakerArr60Cine              fstPlaceholder_kSpeakerArr60Cine
#define kSpeakerArr60Music             fstPlaceholder_kSpeakerArr60Music
#define kSpeakerArr61Cine              fstPlaceholder_kSpeakerArr61Cine
#define kSpeakerArr61Music             fstPlaceholder_kSpeakerArr61Music
#define kSpeakerArr70Cine              fstPlaceholder_kSpeakerArr70Cine
#define kSpeakerArr70Music             fstPlaceholder_kSpeakerArr70Music
#define kSpeakerArr71Cine              fstPlaceholder_kSpeakerArr71Cine
#define kSpeakerArr71Music             fstPlaceholder_kSpeakerArr71Music
#define kSpeakerArr80Cine              fstPlaceholder_kSpeakerArr80Cine
#define kSpeakerArr80Music             fstPlaceholder_kSpeakerArr80Music
#define kSpeakerArr81Cine              fstPlaceholder_kSpeakerArr81Cine
#define kSpeakerArr81Music             fstPlaceholder_kSpeakerArr81Music
// Structures whose fst layout differs from the interface's.
#define VstMidiEvent                   fstShort_VstMidiEvent
#define VstEvents                      fstShort_VstEvents
#define VstSpeakerProperties           fstShort_VstSpeakerProperties
#define VstSpeakerArrangement          fstShort_VstSpeakerArrangement
#define VstTimeInfo                    fstShort_VstTimeInfo
#define VstPinProperties               fstShort_VstPinProperties

#define FST_DONT_DEPRECATE_UNKNOWN 1
// fst asks, with #warning, for the origin of four of its names to be written down. The compiler reports a
// #warning even from a system header and no diagnostic pragma reaches it, so the one condition fst puts it under
// is hidden for this include alone.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma push_macro("__GNUC__")
 #undef __GNUC__
 #include <fst/fst.h>
 #pragma pop_macro("__GNUC__")
#else
 #include <fst/fst.h>
#endif

#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterUpdateDisplay
#undef audioMasterVendorSpecific
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker
#undef kVstSmpte24fps
#undef kVstSmpte25fps
#undef kVstSmpte2997fps
#undef kVstSmpte30fps
#undef kVstSmpte2997dfps
#undef kVstSmpte30dfps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstSmpte239fps
#undef kVstSmpte249fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music
#undef VstMidiEvent
#undef VstEvents
#undef VstSpeakerProperties
#undef VstSpeakerArrangement
#undef VstTimeInfo
#undef VstPinProperties

// Typed like fst's own opcodes, since callers keep them in variables of those types.
static constexpr t_fstPluginOpcode effSetBypass = (t_fstPluginOpcode) 44;
static constexpr t_fstPluginOpcode effGetTailSize = (t_fstPluginOpcode) 52;
static constexpr t_fstPluginOpcode effKeysRequired = (t_fstPluginOpcode) 57;
static constexpr t_fstPluginOpcode effGetNumMidiInputChannels = (t_fstPluginOpcode) 78;
static constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = (t_fstPluginOpcode) 79;

static constexpr t_fstHostOpcode audioMasterIOChanged = (t_fstHostOpcode) 13;
static constexpr t_fstHostOpcode audioMasterVendorSpecific = (t_fstHostOpcode) 35;
static constexpr t_fstHostOpcode audioMasterUpdateDisplay = (t_fstHostOpcode) 42;

enum
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

enum
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

enum
{
    kSpeakerC = 3, kSpeakerLfe = 4, kSpeakerLs = 5, kSpeakerRs = 6, kSpeakerLc = 7, kSpeakerRc = 8,
    kSpeakerS = 9, kSpeakerSl = 10, kSpeakerSr = 11, kSpeakerTm = 12, kSpeakerTfl = 13, kSpeakerTfc = 14,
    kSpeakerTfr = 15, kSpeakerTrl = 16, kSpeakerTrc = 17, kSpeakerTrr = 18, kSpeakerLfe2 = 19
};

enum
{
    kSpeakerArrStereoSurround = 2, kSpeakerArrStereoCenter = 3, kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5, kSpeakerArr30Cine = 6, kSpeakerArr30Music = 7, kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9, kSpeakerArr40Cine = 10, kSpeakerArr40Music = 11, kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13, kSpeakerArr50 = 14, kSpeakerArr51 = 15, kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17, kSpeakerArr61Cine = 18, kSpeakerArr61Music = 19, kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21, kSpeakerArr71Cine = 22, kSpeakerArr71Music = 23, kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25, kSpeakerArr81Cine = 26, kSpeakerArr81Music = 27
};

/** One MIDI event as the interface lays it out (32 bytes). */
struct VstMidiEvent
{
    t_fstEventType type;
    int byteSize;
    int deltaFrames;
    int flags;
    int noteLength;
    int noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

/** A list of events; hosts allocate it with room for more than the two declared pointers. */
struct VstEvents
{
    int numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

/** One speaker of an arrangement (112 bytes). */
struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    int type;
    char future[28];
};

/** A speaker arrangement with room for eight speakers (904 bytes). */
struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

/** Transport and tempo information a host hands out (88 bytes). */
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int timeSigNumerator;
    int timeSigDenominator;
    int smpteOffset;
    int smpteFrameRate;
    int samplesToNextClock;
    int flags;
};

/** Properties of one input or output pin (128 bytes). */
struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

// Host opcodes are numbers on the wire: fst's own next to ours, so a wrong or clashing value cannot build.
static_assert (audioMasterAutomate == 0 && audioMasterVersion == 1, "host opcodes");
static_assert (audioMasterIOChanged == 13, "host opcode: I/O changed");
static_assert (audioMasterGetTime == 7 && audioMasterProcessEvents == 8, "host opcodes");
static_assert (audioMasterSizeWindow == 15 && audioMasterGetSampleRate == 16 && audioMasterGetBlockSize == 17,
               "host opcodes");
static_assert (audioMasterGetCurrentProcessLevel == 23, "host opcode: process level");
static_assert (audioMasterGetVendorString == 32 && audioMasterGetProductString == 33
                   && audioMasterGetVendorVersion == 34, "host opcodes: vendor and product");
static_assert (audioMasterVendorSpecific == 35, "host opcode: vendor specific");
static_assert (audioMasterCanDo == 37, "host opcode: can do");
static_assert (audioMasterUpdateDisplay == 42, "host opcode: update display");
static_assert (audioMasterBeginEdit == 43 && audioMasterEndEdit == 44, "host opcodes: edit gestures");

static_assert (effSetBypass == 44 && effVendorSpecific == 50 && effCanDo == 51, "plug-in opcodes");
static_assert (effGetTailSize == 52, "plug-in opcode: tail size");
static_assert (effKeysRequired == 57 && effGetVstVersion == 58, "plug-in opcodes");
static_assert (effGetNumMidiInputChannels == 78 && effGetNumMidiOutputChannels == 79, "plug-in opcodes");

#if defined(__x86_64__)
static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties layout");
static_assert (sizeof (VstSpeakerArrangement) == 904, "speaker arrangement layout");
static_assert (sizeof (VstPinProperties) == 128, "pin properties layout");
static_assert (sizeof (VstTimeInfo) == 88, "time info layout");
static_assert (sizeof (VstMidiEvent) == 32, "MIDI event layout");
static_assert (sizeof (VstEvents) == 32, "event list layout");
#endif

#endif
