#include "WLF_Voice.h"

#include "DSP_Utils.h"
#include "StringExciter.h"
#include "WLF_ShaperTable.h"
#include "WLF_Sine.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kLn2 = 0.693147;                       // the engine's tuning exponentials use this value
    constexpr double kOneTwelfth = 0.0833333358168602;      // 1/12 as a float, widened
    constexpr int kOscillatorRootKey = 69;
    constexpr double kLevelKeyCentre = 69.0;
    constexpr float kKeyToUnit = 0.007874016f;              // 1/127
    constexpr float kVelocityCurveRange = 5.0f;
    constexpr float kMaxSampleMagnitude = 2.0f;             // decoded frames beyond this are treated as damage
    constexpr float kOscillatorScale = 0.25f;
    constexpr float kStringEndLevel = 0.0001f;              // a string voice quieter than this has finished
    constexpr float kLevelFallDecibelsLn = -4.6051702f;     // ln (0.01): -40 dB
    constexpr float kLevelFallSeconds = 0.25f;
    constexpr int kBlockStage = 64;                         // frames an oscillator voice runs through each step at once

    Oscillator::WaveformFunction osc1WaveformFor (int32_t code) noexcept
    {
        switch (code)
        {
            case 1:  return &Oscillator::getPulse;
            case 2:  return &Oscillator::getTriangle;
            case 3:  return &Oscillator::getSine;
            case 4:  return &Oscillator::getNoise;
            default: return &Oscillator::getSaw;
        }
    }

    Oscillator::WaveformFunction osc2WaveformFor (int32_t code) noexcept
    {
        switch (code)
        {
            case 2:  return &Oscillator::getPulse;
            case 3:  return &Oscillator::getTriangle;
            case 4:  return &Oscillator::getSine;
            case 5:  return &Oscillator::getNoise;
            default: return &Oscillator::getSaw;
        }
    }

    using WLF_ShaperTable::shapeAround;

    inline int shaperCentre (float offset) noexcept
    {
        return WLF_ShaperTable::centreIndex (offset);
    }

    inline bool isFinitePair (float left, float right) noexcept
    {
        return std::isfinite (left) && std::isfinite (right);
    }

    // A decoded frame is used only when it is a number within twice full scale.
    inline float sanitiseFrame (float x) noexcept
    {
        return std::fabs (x) <= kMaxSampleMagnitude ? x : 0.0f;
    }
}

WLF_Voice::WLF_Voice (float rate, float controlRate)
    : sampleRate (rate),
      svf (rate),
      onePole (rate),
      ladder (rate),
      filter (&svf),
      ampEnvelope (rate),
      filterEnvelope (rate),
      levelRelease (std::exp (kLevelFallDecibelsLn / (controlRate * kLevelFallSeconds))),
      osc1 (rate),
      osc2 (rate),
      string1 (rate),
      string2 (rate),
      pulse (rate),
      exciterFilter (rate)
{
}

//==============================================================================
void WLF_Voice::setZoneAndSample (WLF::KeyZoneStruct* newZone, const WLF::SingleSampleStruct* newSample, const WLF::StereoSampleStruct* frames)
{
    zone = newZone;
    sample = newSample;
    loadedFrames = frames;
    fadingOut = false;

    const auto& z = *zone;
    const auto& s = *sample;

    ampEnvelope.curveType = z.AmpEnvType;
    ampEnvelope.setTimes (z.AmpEnvA, z.AmpEnvH, z.AmpEnvD, z.AmpEnvS, z.AmpEnvR);
    ampEnvelope.CalcCoefficients();
    filterEnvelope.curveType = z.FiltEnvType;
    filterEnvelope.setTimes (z.FiltEnvA, z.FiltEnvH, z.FiltEnvD, z.FiltEnvS, z.FiltEnvR);
    filterEnvelope.CalcCoefficients();

    if (z.FilterType == 4)
    {
        filter = &onePole;
    }
    else if (z.FilterType == 5)
    {
        filter = &ladder;
    }
    else
    {
        svf.setOutput (z.FilterType);
        filter = &svf;
    }

    filter->setStereo (s.isStereo());
    filter->Reset();
    filter->setResonance (z.FiltReso);

    const double semitones = static_cast<double> (z.KeyTranspose) + z.CoarseTune + s.fineTune;
    pitchRatio = tuningRatio.load (std::memory_order_relaxed) * DSP_Utils::Exp256 (semitones * kLn2 / 12.0);

    const float p = z.Pan + s.pan - 0.5f;
    panRight = std::min (1.0f, 2.0f * p);
    panLeft = std::min (1.0f, 2.0f - 2.0f * p);

    rateRatio = static_cast<double> (s.sampleRate) / sampleRate;
    triggerType = s.triggerType;
    exclusiveGroup = s.exclusiveGroup;

    // Negative zone kinds are not meant to occur; they play as sample zones throughout.
    oscillatorZone = z.zoneKind > 0;

    if (! oscillatorZone)
    {
        // The read at `position` also touches the next frame, so playback ends one frame before the
        // last frame held. A sample without frames (or a stereo record whose frames are mono) plays
        // nothing rather than reading past what was loaded.
        const bool haveFrames = loadedFrames != nullptr && ! loadedFrames->leftFrames.empty();
        const int held = haveFrames ? std::min (s.frames, loadedFrames->framesHeld) : 0;
        lastPlayablePosition = static_cast<double> (held) - 1.0;

        const bool stereoFrames = haveFrames && loadedFrames->rightFrames.size() >= loadedFrames->leftFrames.size();
        playFunction = s.isStereo() && stereoFrames ? &WLF_Voice::PlayStereoSample : &WLF_Voice::PlayMonoSample;
    }
    else
    {
        osc1.waveform = osc1WaveformFor (z.osc1Waveform);
        osc2.waveform = osc2WaveformFor (z.osc2Waveform);
        osc2.pulseWidth = z.osc2PulseWidth;
        osc2Frequency = static_cast<float> (440.0 * DSP_Utils::Exp256 ((static_cast<double> (z.osc2Coarse) + z.osc2Fine) * kLn2 / 12.0));

        const float b = z.oscBalance;
        osc1Gain = std::min (1.0f, 2.0f - 2.0f * b);
        osc2Gain = std::min (1.0f, 2.0f * b);
        rateRatio = 1.0;

        if (z.oscPhaseReset > 0)
        {
            osc1.phase = 0.0f;
            osc2.phase = 0.0f;
        }
    }
}

void WLF_Voice::NoteOn (int newNote, int velocity, bool retrigger)
{
    const auto& z = *zone;

    note = newNote;
    const int root = oscillatorZone ? kOscillatorRootKey : sample->rootKey;

    baseIncrement = std::exp ((newNote - root) * std::log (1.0 + z.KeyTrack) * kOneTwelfth) * rateRatio * pitchRatio;

    const float v = StringExciter::NormalisedVelocity (velocity);
    const float curve = std::pow (v, z.VelocityCurve * kVelocityCurveRange + 1.0f);

    filterKeyScale = static_cast<float> (newNote) * kKeyToUnit * z.FiltKeyScale - z.FiltKeyScale + 1.0f;
    baseLevel = static_cast<float> ((newNote - kLevelKeyCentre) * z.levelKeyScale / kLevelKeyCentre + 1.0)
                * std::pow (10.0f, sample->levelDb / 20.0f) * z.AmpLevel;

    const float velocityLevel = curve * z.AmpVelocity - z.AmpVelocity + 1.0f;

    if (retrigger)
    {
        increment = baseIncrement;
        position = 0.0;

        // Release and pedal samples follow the velocity directly: it already carries the level of the
        // note that was let go.
        const float a = triggerType == 0 ? velocityLevel : v;
        level = a;
        ampEnvelope.Start (a);
        filterEnvelope.Start (curve * z.FiltVelocity - z.FiltVelocity + 1.0f);
        envelopeCounter = envelopeDivider;

        if (z.stringsOn >= 1)
        {
            setUpStrings (v);
            tuneStrings();
        }
    }
    else
    {
        ampEnvelope.GlideLevel (velocityLevel);

        if (z.stringsOn >= 1)
            tuneStrings();
    }
}

void WLF_Voice::setUpStrings (float v)
{
    const auto& z = *zone;

    pulseProcess = StringExciter::ChoosePulseProcess (static_cast<float> (z.exciterPulseMode));
    exciterFilter.setCutoff (StringExciter::FilterCutoff (z.exciterCutoff, v, z.exciterCutoffVelocity));
    stringHighPassFilter.coefficient = StringExciter::HighPassCoefficient (z.stringHighPass, sampleRate);
    stringHighPassFilter.state = 0.0f;
    StringExciter::StartPulse (pulse, z.exciterPulseLength, note, v, z.exciterPulseVelocity);

    string1.Setup (z.string1Feedback, z.string1Stiffness, z.string1Damping, note);
    string2.Setup (z.string2Feedback, z.string2Stiffness, z.string2Damping, note);

    string1Gain = StringExciter::String1Gain (z.stringBalance);
    string2Gain = StringExciter::String2Gain (z.stringBalance);
}

void WLF_Voice::tuneStrings()
{
    // Tune keeps each delay inside its line, whatever the tuning fields hold.
    const auto& z = *zone;
    string1.Tune (note, z.KeyTrack, pitchRatio, z.string1Coarse, z.string1Fine);
    string2.Tune (note, z.KeyTrack, pitchRatio, z.string2Coarse, z.string2Fine);
}

//==============================================================================
void WLF_Voice::ProcessSample (float& left, float& right) noexcept
{
    const auto& z = *zone;

    if (++envelopeCounter >= envelopeDivider)
    {
        envelopeCounter = 0;
        ampOut = ampEnvelope.Process() * ampLevel;
        filterEnvOut = filterEnvelope.Process();
    }

    if (oscillatorZone)
    {
        if (ampEnvelope.state == CAHDSRenv::stateIdle)
        {
            endSilently (left, right, false);
            return;
        }

        const float o1 = osc1.getValue();
        osc1.Advance();
        float o2 = 0.0f;

        if (z.osc2Waveform >= 1)
        {
            // After a wrap the phase is smaller than the step that caused it.
            if (z.oscSync != 0 && osc1.increment >= osc1.phase)
                osc2.phase = 0.0f;

            o2 = osc2.getValue();
            osc2.Advance();
        }

        left = right = o1 * kOscillatorScale * osc1Gain + o2 * kOscillatorScale * osc2Gain;
    }
    else
    {
        // The negated test also ends playback at a position that is negative or not a number.
        if (! (position >= 0.0 && position < lastPlayablePosition) || ampEnvelope.state == CAHDSRenv::stateIdle)
        {
            loadedFrames = nullptr;

            if (z.stringsOn <= 0)
            {
                endSilently (left, right, false);
                return;
            }

            left = right = 0.0f;
        }
        else
        {
            (this->*playFunction) (left, right);
            left = sanitiseFrame (left);
            right = sanitiseFrame (right);
            position += increment;

            if (triggerType == 0 && sample->loopLength > 0 && position >= sample->loopEnd)
                position -= sample->loopLength;
        }
    }

    if (z.stringsOn > 0)
    {
        const auto outcome = processStrings (left, right);

        if (outcome != StringOutcome::sounding)
        {
            endSilently (left, right, outcome == StringOutcome::ranAway);
            return;
        }
    }

    // Level and pan are applied exactly once: before the shaper for placements of 0 (and below, which
    // data is not meant to carry), after the filter otherwise.
    const bool levelBeforeShaper = z.shaperOn > 0 && z.shaperPlacement <= 0;

    if (z.shaperOn > 0)
    {
        if (levelBeforeShaper)
        {
            left *= panLeft * ampOut;
            right *= panRight * ampOut;
        }

        const float shapedLeft = Shape (left);
        right = sample->isStereo() ? Shape (right) : shapedLeft;
        left = shapedLeft;
    }

    if (z.FilterType > 0)
        filter->Process (left, right);

    if (! levelBeforeShaper)
    {
        left *= panLeft * ampOut;
        right *= panRight * ampOut;
    }

    // A filter, shaper or string that ran away must not reach the mix: the note stops instead.
    if (! isFinitePair (left, right))
    {
        endSilently (left, right, true);
        return;
    }

    lastOutput = left + right;
}

void WLF_Voice::ProcessBlock (float* left, int numFrames) noexcept
{
    const auto& z = *zone;

    if (oscillatorZone && z.osc2Waveform < 1 && z.stringsOn <= 0)
    {
        if (canRunSinePickupBlock())
        {
            processSinePickupBlock (left, numFrames);
            return;
        }

        for (int done = 0; done < numFrames && note >= 0; done += kBlockStage)
            processOscillatorBlock (left != nullptr ? left + done : nullptr, std::min (kBlockStage, numFrames - done));

        return;
    }

    for (int i = 0; i < numFrames; ++i)
    {
        float l = 0.0f, r = 0.0f;
        ProcessSample (l, r);

        if (left != nullptr)
            left[i] += l;

        if (note < 0)
            return;
    }
}

void WLF_Voice::processOscillatorBlock (float* out, int numFrames) noexcept
{
    // ProcessSample's steps for an oscillator zone with one oscillator and no strings, each run over all the
    // frames before the next: the same operations on the same values, so the same results, but the shaper
    // and the level of one frame no longer wait for the frame before.
    const auto& z = *zone;
    float lefts[kBlockStage], rights[kBlockStage], amps[kBlockStage];
    int frames = numFrames;
    bool ends = false;

    for (int i = 0; i < numFrames; ++i)
    {
        if (++envelopeCounter >= envelopeDivider)
        {
            envelopeCounter = 0;
            ampOut = ampEnvelope.Process() * ampLevel;
            filterEnvOut = filterEnvelope.Process();
        }

        if (ampEnvelope.state == CAHDSRenv::stateIdle)
        {
            frames = i;
            ends = true;
            break;
        }

        const float o1 = osc1.getValue();
        osc1.Advance();
        const float o2 = 0.0f;
        lefts[i] = rights[i] = o1 * kOscillatorScale * osc1Gain + o2 * kOscillatorScale * osc2Gain;
        amps[i] = ampOut;
    }

    const bool levelBeforeShaper = z.shaperOn > 0 && z.shaperPlacement <= 0;

    if (z.shaperOn > 0)
    {
        const bool stereo = sample->isStereo();
        const int centre = shaperCentre (z.shaperOffset);

        for (int i = 0; i < frames; ++i)
        {
            float l = lefts[i], r = rights[i];

            if (levelBeforeShaper)
            {
                l *= panLeft * amps[i];
                r *= panRight * amps[i];
            }

            const float shapedLeft = shapeAround (z.shaperTable, centre, l);
            rights[i] = stereo ? shapeAround (z.shaperTable, centre, r) : shapedLeft;
            lefts[i] = shapedLeft;
        }
    }

    if (z.FilterType > 0)
        filter->ProcessFrames (lefts, rights, frames);

    for (int i = 0; i < frames; ++i)
    {
        float l = lefts[i], r = rights[i];

        if (! levelBeforeShaper)
        {
            l *= panLeft * amps[i];
            r *= panRight * amps[i];
        }

        // A filter or shaper that ran away must not reach the mix: the note stops instead.
        if (! isFinitePair (l, r))
        {
            endSilently (l, r, true);
            return;
        }

        lastOutput = l + r;

        if (out != nullptr)
            out[i] += l;
    }

    if (ends)
    {
        float l = 0.0f, r = 0.0f;
        endSilently (l, r, false);
    }
}

bool WLF_Voice::canRunSideBySide() const noexcept
{
    return note >= 0 && zone != nullptr && oscillatorZone && zone->osc2Waveform < 1 && zone->stringsOn <= 0
        && canRunSinePickupBlock();
}

bool WLF_Voice::canRunSinePickupBlock() const noexcept
{
    // The piano bodies: a sine swung into a mono pickup curve, then the one-pole filter.
    const auto& z = *zone;
    return osc1.waveform == &Oscillator::getSine
        && z.shaperOn > 0 && z.shaperPlacement <= 0
        && ! sample->isStereo()
        && z.FilterType == 4 && filter == &onePole
        && onePole.process == &ResonantLowPass1Pole::ProcessMono;
}

void WLF_Voice::processSinePickupBlock (float* out, int numFrames) noexcept
{
    // processOscillatorBlock's steps for a sine body, fused into one pass with the phase and the filter state
    // held in registers: the same operations on the same values in the same order, so the same results. The
    // filter's recursion no longer waits alone: the next frame's sine and curve run while it settles.
    const auto& z = *zone;
    const float* table = z.shaperTable;
    const int centre = shaperCentre (z.shaperOffset);
    const float a = onePole.a;
    const float feedback = onePole.feedback;
    const float increment1 = osc1.increment;
    const float gain1 = osc1Gain, gain2 = osc2Gain;
    float phase = osc1.phase;
    float state = onePole.stateLeft;
    float last = lastOutput;
    bool ends = false;

    // The silent second oscillator's term and the level change only where they are computed here.
    const float o2 = 0.0f;
    const float silentTerm = o2 * kOscillatorScale * gain2;
    float panLevel = panLeft * ampOut;

    // Only the envelope's own step changes its state in here, so it is looked at on entry and after each step.
    if (ampEnvelope.state == CAHDSRenv::stateIdle)
    {
        numFrames = 0;
        ends = true;
    }

    for (int i = 0; i < numFrames; ++i)
    {
        if (++envelopeCounter >= envelopeDivider)
        {
            envelopeCounter = 0;
            ampOut = ampEnvelope.Process() * ampLevel;
            filterEnvOut = filterEnvelope.Process();
            panLevel = panLeft * ampOut;

            if (ampEnvelope.state == CAHDSRenv::stateIdle)
            {
                ends = true;
                break;
            }
        }

        const float o1 = WLF_Sine::ofPhase (phase);
        phase += increment1;

        if (phase > 1.0f)
            phase -= 1.0f;

        float l = o1 * kOscillatorScale * gain1 + silentTerm;
        l *= panLevel;

        const float shaped = shapeAround (table, centre, l);
        state = state + a * (shaped - feedback * state);

        // A filter or shaper that ran away must not reach the mix: the note stops instead.
        if (! std::isfinite (state))
        {
            osc1.phase = phase;
            onePole.stateLeft = state;
            lastOutput = last;
            float r = state;
            endSilently (l, r, true);
            return;
        }

        last = state + state;

        if (out != nullptr)
            out[i] += state;
    }

    osc1.phase = phase;
    onePole.stateLeft = state;
    lastOutput = last;

    if (ends)
    {
        float l = 0.0f, r = 0.0f;
        endSilently (l, r, false);
    }
}

WLF_Voice::StringOutcome WLF_Voice::processStrings (float& left, float& right) noexcept
{
    const auto& z = *zone;

    if (ampEnvelope.state == CAHDSRenv::stateIdle || level < kStringEndLevel)
        return StringOutcome::finished;

    float e = (left + right) * 0.5f;
    left *= z.directLevel;
    right *= z.directLevel;

    if (z.shapeExciter != 0)
        e = Shape (e);

    e = exciterFilter.ProcessLeft (e) * z.exciterToStrings;

    const float x = e * (pulse.*pulseProcess)();
    const float o1 = string1.Process (x);
    const float o2 = string2Gain > 0.0f ? string2.Process (x) : 0.0f;
    const float s = (o1 * string1Gain + string2Gain * o2) * z.stringLevel;

    stringHighPassFilter.state = stringHighPassFilter.state - (stringHighPassFilter.state - s) * stringHighPassFilter.coefficient;
    const float h = s - stringHighPassFilter.state;

    const float out = x * z.exciterOutLevel + h;
    left += out;
    right += out;

    // The shaper turns its input into a table index, so nothing that is not a number may go on.
    return isFinitePair (left, right) ? StringOutcome::sounding : StringOutcome::ranAway;
}

float WLF_Voice::Shape (float x) const noexcept
{
    const auto& z = *zone;
    return shapeAround (z.shaperTable, shaperCentre (z.shaperOffset), x);
}

//==============================================================================
void WLF_Voice::PlayStereoSample (float& left, float& right) noexcept
{
    const auto i = static_cast<std::size_t> (position);
    const double t = position - static_cast<double> (i);
    const float* l = loadedFrames->leftFrames.data();
    const float* r = loadedFrames->rightFrames.data();

    left = static_cast<float> (l[i] + (static_cast<double> (l[i + 1]) - l[i]) * t);
    right = static_cast<float> (r[i] + (static_cast<double> (r[i + 1]) - r[i]) * t);
}

void WLF_Voice::PlayMonoSample (float& left, float& right) noexcept
{
    const auto i = static_cast<std::size_t> (position);
    const double t = position - static_cast<double> (i);
    const float* l = loadedFrames->leftFrames.data();

    left = static_cast<float> (l[i] + (static_cast<double> (l[i + 1]) - l[i]) * t);
    right = left;
}

//==============================================================================
void WLF_Voice::EndVoice() noexcept
{
    note = -1;
    level = 0.0f;
    ampEnvelope.Stop();
    filterEnvelope.Stop();
}

void WLF_Voice::endSilently (float& left, float& right, bool ranAway) noexcept
{
    // Filters that produced a value that is not a number keep it in their state: clear them so the
    // voice's next note starts clean (the strings are cleared by every note start anyway).
    if (ranAway)
    {
        filter->Reset();
        exciterFilter.Reset();
    }

    note = -1;
    level = 0.0f;
    left = right = 0.0f;
}
