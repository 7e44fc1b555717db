/*
 * Finds embedded resources by file name, decodes images from them, reads files kept inside a
 * folder, and converts colours to and from "0x" text. getImage builds on getResource, which looks
 * up the mangled name; without embedded resources every lookup finds nothing.
 */
#include "ZanResources.h"

#include <filesystem>

#if CORVALA_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace ZanResources
{
juce::String mangleResourceName (const juce::String& fileName)
{
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

const char* getResource (const juce::String& fileName, int& sizeInBytes)
{
    sizeInBytes = 0;
#if CORVALA_HAS_RESOURCES
    const auto name = mangleResourceName (fileName);
    if (const char* data = BinaryData::getNamedResource (name.toRawUTF8(), sizeInBytes))
        return data;
#else
    juce::ignoreUnused (fileName);
#endif
    sizeInBytes = 0;
    return nullptr;
}

juce::Image getImage (const juce::String& fileName)
{
    int size = 0;
    if (const char* data = getResource (fileName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

juce::MemoryBlock readFileBelow (const juce::File& base, const juce::String& path)
{
    const auto file = base.getChildFile (path);
    // isAChildOf compares names only: a path such as "../x", or an absolute one, fails here before
    // links are resolved.
    if (path.isEmpty() || ! file.isAChildOf (base) || ! file.existsAsFile())
        return {};

    // The names may still lead outside through links: compare the real places.
    std::error_code error;
    // canonical also fails when a place does not exist, which gives an empty result.
    const auto realBase = std::filesystem::canonical (base.getFullPathName().toStdString(), error);
    if (error)
        return {};
    const auto realFile = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    if (error)
        return {};

    const auto relative = realFile.lexically_relative (realBase);
    // A resolved file outside the base gives a relative path that starts with "..", such as base
    // /a and file /b/f giving ../b/f; different roots give an empty one.
    if (relative.empty() || *relative.begin() == ".." || ! std::filesystem::is_regular_file (realFile, error))
        return {};

    juce::MemoryBlock result;
    juce::File (juce::String (realFile.string())).loadFileAsData (result);
    return result;
}

juce::Colour colourFromText (const juce::String& text, juce::Colour fallback)
{
    const auto t = text.trim();
    // Spaces around the text and either letter case are accepted: " 0xff102030 " gives alpha ff,
    // red 10, green 20 and blue 30, while "0xFFF" or "#FF102030" give the fallback.
    if (t.length() != 10 || ! t.startsWithIgnoreCase ("0x") || ! t.substring (2).containsOnly ("0123456789abcdefABCDEF"))
        return fallback;
    return juce::Colour ((juce::uint32) t.substring (2).getHexValue64());
}

juce::String colourToText (juce::Colour colour)
{
    // Padding keeps leading zeros, so 0x0000FF00 stays eight digits instead of printing as FF00.
    return "0x" + juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8).toUpperCase();
}
} // namespace ZanResources
