#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <string>
#include <vector>

/** Shows an HTML page from the embedded resources in the platform's web view. The page's images are inlined as
    Base64 data addresses, the self-contained result is written as a new page file into a private temporary folder
    and the view is sent there. Destroying a view removes this program's page files from that folder. */
class ZanCustomWebBrowser : public juce::WebBrowserComponent
{
public:
    /** Looks up the bytes of a resource by its path. */
    using DataLookup = std::function<juce::MemoryBlock (const juce::String& path)>;

    /** Creates the view with a white background where the platform's view takes one. */
    ZanCustomWebBrowser();
    ~ZanCustomWebBrowser() override;

    /** Inlines the images of the resource page at `resourcePath`, writes it as a new page file and shows it. */
    void loadFromResources (const juce::String& resourcePath);

    /** The bytes of a resource: the embedded resource named after the path's last part, else the file at
        "../../Source/Resources/" + path below the working folder (never outside that folder); empty when neither
        exists. */
    static juce::MemoryBlock fileToData (const juce::String& path);

    /** The temporary page folder with a trailing "/". */
    static juce::String getTempPath();

    /** The embedded resource name a path is looked up under: its last part with "." made "_" and "-" dropped. */
    static juce::String resourceNameFor (const juce::String& path);

    /** The image sources of a page, in the order they are found: for each image tag the source text after the
        last "src=" on the tag's line (case-sensitive tag, quotes around the source skipped, the source ending at a
        double quote, ">" or a space). */
    static std::vector<std::string> scanImageSources (const std::string& page);

    /** The page with the first occurrence of each image source replaced by a data address of the image bytes
        that `lookup` gives (for .png, .jpg, .jpeg, .webp and .gif, any case), and every line end made CR LF.
        A source whose image is not found, or whose text cannot be placed without overlapping another source's
        text, stays as written. */
    static std::string inlineImages (const std::string& page, const DataLookup& lookup);

    /** The text with every line end (CR LF, LF or a lone CR) written as CR LF. */
    static std::string withCrLfLineEnds (const std::string& text);

    /** True when a file name is one of this program's page files: 32 lower-case hexadecimal digits + ".html". */
    static bool isPageFileName (const juce::String& fileName);

    /** Creates the temporary page folder if needed and checks that it belongs to this user alone; false when it
        cannot be made safe, in which case nothing may be written into it or deleted from it. */
    static bool preparePageFolder();

    /** Deletes this program's page files from the temporary page folder (nothing else, no links followed), then
        the folder itself when that leaves it empty. */
    static void removePageFiles();

    /** The address the view is sent to for a page file: a file:// URL on Linux, the plain path elsewhere. */
    static juce::String addressForPageFile (const juce::File& pageFile);

private:
    static juce::File getPageFolder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanCustomWebBrowser)
};
