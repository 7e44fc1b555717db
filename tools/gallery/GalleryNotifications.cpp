// Gallery pictures of the notification bell and its badge, from one notification to the most a feed holds.

#include "Gallery.h"
#include "ZanNotificationSystem.h"

#include <cstdlib>

namespace
{
/** A feed of `count` notifications, as the maker's server would send it. */
juce::String feedOf (int count)
{
    juce::String feed ("<Notifications>");
    for (int i = 1; i <= count; ++i)
        feed << "<Entry ID=\"" << i << "\" Link=\"https://example.org/" << i << "\">News " << i << "</Entry>";
    return feed + "</Notifications>";
}

/** Bells for a row of counts on the main page's ground, each in a cell of its own, drawn `scale` times larger. */
juce::Image paintBells (float scale)
{
    // Without a server address the bell fetches nothing: the gallery never reaches the network.
    setenv ("CORVALA_SERVER_URL", "", 1);
    // A folder that does not exist: no notification counts as opened.
    const auto userFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("corvala-gallery", {}, false)
                                .getFullPathName();

    // The feed holds at most 100 notifications.
    const int counts[] = { 1, 9, 10, 99, 100 };
    const int cell = 48;
    const int width = (int) ((float) (cell * (int) std::size (counts)) * scale);
    juce::Image image (juce::Image::ARGB, width, (int) ((float) cell * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff26201d));

    int column = 0;
    for (int count : counts)
    {
        ZanNotificationSystem bell (userFolder);
        bell.handleFeedAnswer (feedOf (count), [] (const juce::String&) {});

        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation ((float) (column++ * cell + (cell - bell.getWidth()) / 2),
                                                            (float) ((cell - bell.getHeight()) / 2))
                            .scaled (scale));
        bell.paintEntireComponent (g, true);
    }
    return image;
}

const GalleryRegistration bells ("notification-badges", [] { return paintBells (1.0f); });
const GalleryRegistration bellsLarge ("notification-badges-x4", [] { return paintBells (4.0f); });
} // namespace
