#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

/** One picture of the widget gallery: a name (the PNG's file name) and a function that paints it. */
struct GalleryEntry
{
    juce::String name;
    std::function<juce::Image()> paint;
};

/** Every picture registered by the gallery's source files. */
std::vector<GalleryEntry>& galleryEntries();

/** Registers a picture at start-up; each gallery source file defines a few of these. */
struct GalleryRegistration
{
    GalleryRegistration (const char* name, std::function<juce::Image()> paint)
    {
        galleryEntries().push_back ({ name, std::move (paint) });
    }
};

/** Paints a component of the given size into an image, with a dark background, as the gallery shows it. */
juce::Image paintComponent (juce::Component& component, int width, int height);
