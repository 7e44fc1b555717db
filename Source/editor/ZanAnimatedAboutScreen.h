#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The about screen: an opaque overlay on which a text card (name, description, web address, version, build
    date) zooms in, holds, rises and fades, in front of swaying coloured rings that show only through the frames
    of a looping two-tone clip. A click fades it out and frees its images; the editor keeps the object.
*/
class ZanAnimatedAboutScreen : public juce::Component
{
public:
    /** One frame of the text card's motion. */
    struct TextState
    {
        int frame = 0;
        float dx = 0.0f, dy = 0.0f, alpha = 1.0f, scale = 1.0f, angle = 0.0f, shearX = 0.0f, shearY = 0.0f;
    };

    /** A key frame of the motion; `smooth` ramps into it with a sine ease instead of a straight line. */
    struct TextKey
    {
        int frame = 0;
        float dx = 0.0f, dy = 0.0f, alpha = 1.0f, scale = 1.0f, angle = 0.0f, shearX = 0.0f, shearY = 0.0f;
        bool smooth = false;
    };

    /** Ramps one value from `start` over `range` in steps of `step`. */
    struct Transitioner
    {
        float value = 0.0f, start = 0.0f, phase = 0.0f, range = 0.0f, step = 0.0f;
        bool smooth = false;

        /** Sine ease: advances until the phase reaches a quarter turn. */
        float ProcessSmooth();
        /** Straight line: advances until the phase reaches 1. */
        float ProcessLinear();
        float process() { return smooth ? ProcessSmooth() : ProcessLinear(); }
    };

    /** Bytes of one clip frame: 1024 x 512 pixels, one bit each. */
    static constexpr int frameBytes = 65536;
    static constexpr int pictureWidth = 1024;
    static constexpr int pictureHeight = 512;

    /** Builds the hidden screen with its text card and the whole text motion. */
    ZanAnimatedAboutScreen();
    ~ZanAnimatedAboutScreen() override;

    /** Reads a clip (a ZIP whose first entry holds whole frames). False, with no clip and no images, when the
        data is empty, is not an archive, or holds less than one whole frame. */
    bool loadClip (const void* zipData, size_t zipSize);

    /** Advances the text card by one frame and repaints. */
    void Update();

    /** True when the editor may ask for the next frame at `nowMs` (a millisecond counter): a hidden screen always
        may; a showing one once its last frame has been painted and as long again has passed as that paint took.
        A slow machine then shows fewer frames instead of queueing paints without end, which would keep a host's
        idle call, and everything else on the message thread, from ever getting its turn. */
    bool wantsNextFrame (double nowMs) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The text on the card. */
    static juce::String makeCardText();

    /** A date as the compiler writes it ("Feb  3 2025", month first, the day padded with a blank) as the card
        shows it ("3 Feb 2025"); text of any other shape is returned unchanged. */
    static juce::String formatBuildDate (const juce::String& compilerDate);

    float ringPhase = 0.0f;
    std::unique_ptr<juce::Image> maskedImage;
    std::unique_ptr<juce::Image> ringImage;
    std::unique_ptr<juce::MemoryBlock> animationData;
    const juce::uint8* frameData = nullptr;
    int frameIndex = 0;
    int frameCount = 0;
    juce::Point<int> imageOffset;
    juce::Array<juce::Colour> ringColours;
    std::unique_ptr<juce::Image> textImage;
    juce::ImageComponent textView;
    int textFrame = 0;
    juce::Point<int> textCentre { 512, 256 };
    juce::Array<TextState> textStates;
    int textFrameCount = 361;

private:
    void releaseImages();

    // The pacing of frames (see wantsNextFrame): a frame asked for and not painted yet, and the last paint.
    bool frameRequested = false;
    double frameRequestedMs = 0.0, lastPaintEndMs = 0.0, lastPaintMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanAnimatedAboutScreen)
};
