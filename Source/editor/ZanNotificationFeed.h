#pragma once

#include <juce_core/juce_core.h>

/**
    Reads the maker's notification feed and the list of notifications already opened.

    Only the framework's core is used here, so the parser can be driven on its own (by the fuzzer, too). The
    feed comes from the network and the list from a file anyone may have edited: neither is trusted. Texts are
    cut to a sane length, links are kept only when they are http or https addresses, and a feed holds at most
    `maxEntries` notifications.
*/
class ZanNotificationFeed
{
public:
    /** One notification of the feed. */
    struct Notification
    {
        int ID = 0;             ///< the entry's number
        juce::String date;      ///< when it was created, as the feed gives it
        juce::String text;      ///< the text shown in the menu
        juce::String link;      ///< the address opened when it is picked; empty when not a web address
    };

    /** Outcome of reading a feed answer. */
    enum class Status
    {
        ok,         ///< a feed: `notifications` holds its new entries
        notAFeed,   ///< not a feed document: nothing should change
        error       ///< the fetch answered with an error text: nothing should change
    };

    /** Reads answer (the fetch's answer text); entries already opened, as listed by readIdsText (the content of
        the opened-list file, may be empty), are left out. productCode and systemName select the entries meant for
        this product and this system. */
    static Status parse (const juce::String& answer, const juce::String& readIdsText, const juce::String& productCode,
                         const juce::String& systemName, juce::Array<Notification>& notifications);

    /** The IDs listed in the opened-list file's text. */
    static juce::SortedSet<int> parseReadIds (const juce::String& readIdsText);

    /** The file's new text once id has been added to text. */
    static juce::String appendReadId (const juce::String& text, int id);

    /** Text from bytes that came from outside: UTF-8 when they are valid UTF-8 (a byte-order mark is honoured),
        otherwise each byte taken as one Latin-1 character. The framework's UTF-8 string assumes valid input,
        and invalid bytes would make it read and write past its buffers. */
    static juce::String textFromBytes (const void* data, size_t size);

    /** Bounds on what is taken from the network. */
    static constexpr int maxEntries = 100;
    static constexpr int maxTextLength = 500;
    static constexpr int maxLinkLength = 2000;
    static constexpr int maxReadIdsLength = 1 << 20;
};
