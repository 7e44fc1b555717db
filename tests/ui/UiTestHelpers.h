#pragma once

#include "PluginUI.h"

#include <map>
#include <memory>

namespace UiTest
{
/** Embedded resources made by the test: images drawn here, texts given here, found by their mangled names. */
struct Resources
{
    std::map<juce::String, juce::MemoryBlock> blobs;

    /** Adds a PNG of the given size under `mangledName` (e.g. "knob_png"). */
    void addImage (const juce::String& mangledName, int w, int h, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics (image).fillAll (colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        blobs[mangledName] = out.getMemoryBlock();
    }

    /** Adds text bytes under `mangledName`. */
    void addText (const juce::String& mangledName, const juce::String& text)
    {
        blobs[mangledName] = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** The lookup a PluginUI reads these through. */
    PluginUI::ResourceLookup lookup()
    {
        return [this] (const juce::String& name, int& size) -> const char*
        {
            const auto it = blobs.find (name);
            if (it == blobs.end())
            {
                size = 0;
                return nullptr;
            }
            size = (int) it->second.getSize();
            return static_cast<const char*> (it->second.getData());
        };
    }
};

/** One control of a description: a Parameter element with these attributes and content. */
inline juce::String param (const juce::String& attributes, const juce::String& content = {})
{
    return "<Parameter " + attributes + ">" + content + "</Parameter>";
}

/** A description of one 1024 x 512 panel holding `parameters`. */
inline juce::String onePanel (const juce::String& parameters, const juce::String& rootAttributes = {})
{
    return "<Product Code=\"TST\" Name=\"test\" Width=\"1024\" Height=\"512\" " + rootAttributes
         + "><MainWindow><Panel ID=\"panel_main\" Name=\"MAIN\">" + parameters + "</Panel></MainWindow></Product>";
}

/** Reads `description` into a new PluginUI that finds its resources in `resources` (none when null). */
inline std::unique_ptr<PluginUI> build (const juce::String& description, Resources* resources = nullptr)
{
    auto ui = std::make_unique<PluginUI>();
    ui->resourceLookup = resources != nullptr ? resources->lookup()
                                              : PluginUI::ResourceLookup ([] (const juce::String&, int& size) -> const char*
                                                                          {
                                                                              size = 0;
                                                                              return nullptr;
                                                                          });
    ui->ParseXmlUI (description, 0, 0);
    return ui;
}

/** Every report a PluginUI makes through onValueChanged. */
struct Reports
{
    struct Report
    {
        juce::String code, id;
        double value;
    };
    std::vector<Report> list;

    void attach (PluginUI& ui)
    {
        ui.onValueChanged = [this] (const juce::String& code, const juce::String& id, double value)
        { list.push_back ({ code, id, value }); };
    }
};
} // namespace UiTest
