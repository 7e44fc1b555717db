/*
 * Plays the about screen. The constructor draws the text card once and precomputes one TextState
 * per frame from the key frames. Update applies the next state to the card's transform and alpha
 * and asks for a paint. paint draws the rings afresh, masks them with the current clip frame and
 * advances that frame. wantsNextFrame paces Update by how long the last paint took, and a click
 * hides the screen and drops the clip.
 */
#include "ZanAnimatedAboutScreen.h"
#include "ZanVisibility.h"

#include <cmath>

namespace
{
// Fields in TextKey order. The card zooms in from half size while fading in by frame 90, grows
// linearly to 1.3 by frame 300, then shrinks, rises 99 pixels and fades out by frame 360.
const ZanAnimatedAboutScreen::TextKey textKeys[] = {
    { 0, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, true },
    { 90, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, true },
    { 300, 0.0f, 0.0f, 1.0f, 1.3f, 0.0f, 0.0f, 0.0f, false },
    { 330, 0.0f, -20.0f, 1.0f, 1.1f, 0.0f, 0.0f, 0.0f, true },
    { 360, 0.0f, -99.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, true },
};
} // namespace

float ZanAnimatedAboutScreen::Transitioner::ProcessSmooth()
{
    // Once the phase passes a quarter turn the last value is held, so the ramp ends near start +
    // range.
    if (phase < 1.5707964f)
    {
        phase += step;
        value = std::sin (phase) * range + start;
    }
    return value;
}

float ZanAnimatedAboutScreen::Transitioner::ProcessLinear()
{
    if (phase < 1.0f)
    {
        phase += step;
        value = phase * range + start;
    }
    return value;
}

juce::String ZanAnimatedAboutScreen::formatBuildDate (const juce::String& compilerDate)
{
    // The compiler pads days 1 to 9 with a blank ("Feb  3 2025"), so the pieces are split at runs of blanks.
    auto pieces = juce::StringArray::fromTokens (compilerDate, " ", {});
    pieces.removeEmptyStrings();
    const int day = pieces[1].getIntValue();
    // With fewer pieces pieces[1] is empty, so day is 0 and the text is returned as it came.
    if (pieces.size() != 3 || day <= 0)
        return compilerDate;
    return juce::String (day) + " " + pieces[0] + " " + pieces[2];
}

juce::String ZanAnimatedAboutScreen::makeCardText()
{
    return "\nZan Corvala\nTine electric piano\n\nwww.orvanta.example\n\nVersion: 1.0.0 - build date: "
           + formatBuildDate (__DATE__);
}

ZanAnimatedAboutScreen::ZanAnimatedAboutScreen()
{
    setOpaque (true);
    setBufferedToImage (true);

    for (auto c : { 0xff75c8aeu, 0xff5a3d2bu, 0xffffecb4u, 0xffe5771eu, 0xfff4a127u, 0xff9ebe55u, 0xffe3d250u })
        ringColours.add (juce::Colour (c));

    textImage = std::make_unique<juce::Image> (juce::Image::ARGB, 512, 256, true);
    {
        juce::Graphics g (*textImage);
        g.setColour (juce::Colour (0xf0606666));
        g.fillRoundedRectangle (0.0f, 0.0f, 512.0f, 256.0f, 10.0f);
        g.setFont (20.0f);
        g.setColour (juce::Colour (0xfff0f0fa));
        g.drawFittedText (makeCardText(), 0, 0, 512, 256, juce::Justification::centred, 0, 0.0f);
    }
    textView.setImage (*textImage, juce::RectanglePlacement::centred);
    textView.setVisible (true);
    textView.addMouseListener (this, true);
    addChildComponent (textView);
    textView.setVisible (true);

    Transitioner ramps[7];
    for (int f = 0; f < textFrameCount; ++f)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Only frames 0, 90, 300 and 330 start a ramp, each toward the next key; frames in
            // between keep stepping the current ramps.
            if (textKeys[k].frame != f)
                continue;
            const auto& a = textKeys[k];
            const auto& b = textKeys[k + 1];
            const float from[] = { a.dx, a.dy, a.alpha, a.scale, a.angle, a.shearX, a.shearY };
            const float to[] = { b.dx, b.dy, b.alpha, b.scale, b.angle, b.shearX, b.shearY };
            const float span = (float) (b.frame - a.frame);
            for (int i = 0; i < 7; ++i)
            {
                ramps[i] = Transitioner();
                ramps[i].value = ramps[i].start = from[i];
                ramps[i].range = to[i] - from[i];
                ramps[i].smooth = b.smooth;
                // The step comes from the destination key. From frame 0 to 90 the sine phase grows
                // by pi/180 a frame; from 90 to 300 the linear phase grows by 1/210, so scale
                // reaches 1.15 at frame 194.
                ramps[i].step = b.smooth ? juce::MathConstants<float>::halfPi / span : 1.0f / span;
            }
        }

        TextState state;
        state.frame = f;
        // Each frame's state is taken after one step, so frame 0 already has alpha sin(pi/180),
        // about 0.017.
        state.dx = ramps[0].process();
        state.dy = ramps[1].process();
        state.alpha = ramps[2].process();
        state.scale = ramps[3].process();
        state.angle = ramps[4].process();
        state.shearX = ramps[5].process();
        state.shearY = ramps[6].process();
        textStates.add (state);
    }
}

ZanAnimatedAboutScreen::~ZanAnimatedAboutScreen()
{
    textView.removeMouseListener (this);
}

bool ZanAnimatedAboutScreen::loadClip (const void* zipData, size_t zipSize)
{
    // Released first, so a failed load leaves no clip and paint shows only black.
    releaseImages();
    if (zipData == nullptr || zipSize == 0)
        return false;

    juce::MemoryInputStream zipStream (zipData, zipSize, false);
    juce::ZipFile zip (zipStream);
    if (zip.getNumEntries() < 1)
        return false;

    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    if (entry == nullptr)
        return false;

    auto data = std::make_unique<juce::MemoryBlock>();
    entry->readIntoMemoryBlock (*data);

    // A clip shorter than one frame has nothing to show: painting it would read past its end.
    const int frames = (int) (data->getSize() / (size_t) frameBytes);
    if (frames < 1)
        return false;

    animationData = std::move (data);
    frameData = static_cast<const juce::uint8*> (animationData->getData());
    frameCount = frames;
    frameIndex = 0;
    maskedImage = std::make_unique<juce::Image> (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    ringImage = std::make_unique<juce::Image> (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    return true;
}

void ZanAnimatedAboutScreen::releaseImages()
{
    maskedImage.reset();
    ringImage.reset();
    animationData.reset();
    frameData = nullptr;
    frameCount = 0;
    frameIndex = 0;
}

void ZanAnimatedAboutScreen::Update()
{
    if (textFrame < textFrameCount)
    {
        TextState state;
        if (textFrame < textStates.size())
            state = textStates.getReference (textFrame);
        ++textFrame;

        // Keeps the scale above zero so the transform never collapses the card to nothing.
        const float s = juce::jmax (state.scale, 0.001f);
        const auto cx = (float) textCentre.x, cy = (float) textCentre.y;
        // Rotation and scaling are about the card's centre; the offset then moves the card, and
        // the shear comes last, about the origin.
        const auto transform = juce::AffineTransform::rotation (state.angle, cx, cy)
                                   .scaled (s, s, cx, cy)
                                   .translated (state.dx, state.dy)
                                   .sheared (state.shearX, state.shearY);
        textView.setTransform (transform);

        // Alpha is snapped to 1/255 steps, so 0.5 gives 128/255. setAlpha runs only when that
        // moves by more than half a step, so the hold at full opacity sets nothing.
        const float alpha = (float) juce::jlimit (0, 255, juce::roundToInt (state.alpha * 255.0f)) / 255.0f;
        if (std::abs (textView.getAlpha() - alpha) > 0.5f / 255.0f)
            textView.setAlpha (alpha);
    }
    // The clip and rings keep running after the last text frame; only the card stops changing.
    frameRequested = true;
    frameRequestedMs = juce::Time::getMillisecondCounterHiRes();
    repaint();
}

bool ZanAnimatedAboutScreen::wantsNextFrame (double nowMs) const
{
    // Asked on every frame: isShowing() would ask the X server each time.
    if (! ZanVisibility::isShown (*this))
        return true;
    // A paint that never comes (a window the system does not draw) must not stop the animation for good.
    constexpr double lostPaintMs = 1000.0;
    // A frame requested at 2000 ms and never painted is allowed again at 3000 ms. Otherwise a 12
    // ms paint ending at 5000 ms allows the next frame from 5012 ms.
    if (frameRequested)
        return nowMs - frameRequestedMs >= lostPaintMs;
    return nowMs - lastPaintEndMs >= lastPaintMs;
}

void ZanAnimatedAboutScreen::paint (juce::Graphics& g)
{
    const double paintStartMs = juce::Time::getMillisecondCounterHiRes();
    // The guard runs on every return, including the early one without a clip, so pacing never
    // waits on a frame that had nothing to draw.
    const juce::ScopeGuard paced { [this, paintStartMs]
    {
        lastPaintEndMs = juce::Time::getMillisecondCounterHiRes();
        lastPaintMs = lastPaintEndMs - paintStartMs;
        frameRequested = false;
    } };

    g.fillAll (juce::Colours::black);

    if (ringImage == nullptr || maskedImage == nullptr || frameData == nullptr || frameCount < 1)
        return;

    ringImage->clear (ringImage->getBounds(), juce::Colours::white);
    // The phase runs from -1 to 1 in 100 paints. Centre a swings up and down along x = 768, while
    // b circles (512, 256) on an ellipse with radii 512 and 256.
    ringPhase += 0.02f;
    if (ringPhase > 1.0f)
        ringPhase -= 2.0f;

    const float s = std::sin (juce::MathConstants<float>::pi * ringPhase);
    const float c = std::cos (juce::MathConstants<float>::pi * ringPhase);
    const juce::Point<float> a (768.0f, 256.0f * (1.0f + s));
    const juce::Point<float> b (512.0f * (1.0f + c), 256.0f * (1.0f - s));
    {
        juce::Graphics rings (*ringImage);
        for (int i = 1; i <= 64; ++i)
        {
            const bool odd = (i % 2) == 1;
            const auto centre = odd ? a : b;
            // Odd rings take colour i % 7 around a and even ones (i + 4) % 7 around b, so ring 1
            // uses colour 1 and ring 2 colour 6. Diameters grow by 32 up to 2048.
            rings.setColour (ringColours[odd ? i % 7 : (i + 4) % 7]);
            const float d = 32.0f * (float) i;
            rings.drawEllipse (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d, 16.0f);
        }
    }

    {
        const juce::Image::BitmapData source (*ringImage, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (*maskedImage, juce::Image::BitmapData::writeOnly);
        const auto* frame = frameData + (size_t) frameIndex * (size_t) frameBytes;
        for (int y = 0; y < pictureHeight; ++y)
        {
            const auto* from = reinterpret_cast<const juce::uint32*> (source.getLinePointer (y));
            auto* to = reinterpret_cast<juce::uint32*> (target.getLinePointer (y));
            // Each row holds 1024 bits in 128 bytes, lowest bit first: x = 10 reads bit 2 of byte
            // 1. A set bit copies the ring pixel, and a clear one stays transparent over the black
            // fill.
            const auto* bits = frame + y * (pictureWidth / 8);
            for (int x = 0; x < pictureWidth; ++x)
                to[x] = ((bits[x >> 3] >> (x & 7)) & 1) != 0 ? from[x] : 0u;
        }
    }

    g.drawImageAt (*maskedImage, imageOffset.x, imageOffset.y);

    if (++frameIndex >= frameCount)
        frameIndex = 0;
}

void ZanAnimatedAboutScreen::resized()
{
    // The card's centre and the picture's offset feed Update's transform and paint. A component
    // smaller than 1024 x 512 gives a negative offset, which crops the picture on both sides.
    textView.setBounds (getLocalBounds().withSizeKeepingCentre (512, 256));
    const auto bounds = textView.getBounds();
    textCentre = { bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2 };
    imageOffset = { (getWidth() - pictureWidth) / 2, (getHeight() - pictureHeight) / 2 };
}

void ZanAnimatedAboutScreen::mouseDown (const juce::MouseEvent&)
{
    // A proxy fades out over 250 ms, so the screen itself can be hidden at once.
    if (ZanVisibility::isShown (*this))
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, 250, true, 1.0, 1.0);

    setVisible (false);
    // The clip and images are freed, while the text card and its states stay for the next showing.
    releaseImages();
}
