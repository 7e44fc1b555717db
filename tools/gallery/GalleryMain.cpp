// corvala-gallery: paints every widget of the kit, in its states, into PNG files so a person can look at them.

#include "Gallery.h"

std::vector<GalleryEntry>& galleryEntries()
{
    // A function-local static is built on first call, so registrations made by other files' static
    // objects find the list ready whatever order those files initialise in.
    static std::vector<GalleryEntry> entries;
    return entries;
}

juce::Image paintComponent (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    // jmax keeps the image at least 1×1 when a size is zero or negative; the dark fill is the
    // ground that transparent widget parts show against.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202428));
    component.paintEntireComponent (g, true);
    return image;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "gallery");
    folder.createDirectory();

    int written = 0;
    for (auto& entry : galleryEntries())
    {
        const auto image = entry.paint();
        const auto file = folder.getChildFile (entry.name + ".png");
        // FileOutputStream appends to an existing file, so deleting it first stops a shorter
        // picture keeping an older one's trailing bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // A failed picture is skipped without a message and not counted; the exit status stays 0.
        if (image.isValid() && out.openedOk() && png.writeImageToStream (image, out))
        {
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            ++written;
        }
    }
    std::printf ("%d pictures in %s\n", written, folder.getFullPathName().toRawUTF8());
    return 0;
}
