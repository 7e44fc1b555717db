// The help browser: embedded pages, links between them and a history with scroll positions.

#include "PluginEditor.h"
#include "ZanHtmlTextEdit.h"
#include "ZanResources.h"

// In mobile style the viewport's vertical offset is the scroll position; otherwise the top of the
// caret rectangle stands in for it. With no view there is nothing to measure, so it gives 0.
int PluginProjectAudioProcessorEditor::HtmlBrowser::getScrollPosition() const
{
    if (htmlView == nullptr)
        return 0;
    if (htmlView->mobileStyle)
        return htmlView->viewport.getViewPositionY();
    return htmlView->textEditor->getCaretRectangle().getY();
}

void PluginProjectAudioProcessorEditor::HtmlBrowser::LoadPage (const juce::String& page, bool isBack)
{
    if (! isBack)
    {
        // Before a new entry is pushed, the page being left records where it was scrolled, so that
        // Back can return there. Back passes isBack so that it does not push the page again.
        if (! history.isEmpty())
            history.getReference (history.size() - 1).scrollPosition = getScrollPosition();
        history.add ({ page, 0 });
    }

    int size = 0;
    // An empty page name skips the lookup, so the text stays empty and the view is left untouched.
    const char* data = page.isNotEmpty() ? ZanResources::getResource (page, size) : nullptr;

    // The pages are Latin-1: one character per byte, up to the first zero byte.
    juce::String text;
    if (data != nullptr && size > 0)
    {
        juce::Array<juce::juce_wchar> characters;
        // The cast to uint8 comes before the widening, so a byte above 127 becomes a code point
        // from 128 to 255 rather than a negative value. For example, byte 0xE9 becomes U+00E9.
        for (int i = 0; i < size && data[i] != 0; ++i)
            characters.add ((juce::juce_wchar) (juce::uint8) data[i]);
        // The terminating zero lets CharPointer_UTF32 find the end of the text.
        characters.add (0);
        text = juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (characters.getRawDataPointer())));
    }

    if (text.isEmpty() || htmlView == nullptr)
        return;

    htmlView->Reset (true);
    htmlView->appendHtml (text);
    htmlView->textEditor->setCaretPosition (0);
}

void PluginProjectAudioProcessorEditor::HtmlBrowser::Back()
{
    // With one entry there is nothing to go back to. An empty history falls through with an empty
    // page name, which LoadPage ignores.
    if (history.size() == 1)
        return;

    juce::String page;
    int scroll = 0;
    if (history.size() > 1)
    {
        // This drops the current page. The entry left on top is the previous page, with the scroll
        // position saved when it was left.
        history.removeLast();
        page = history.getLast().page;
        scroll = history.getLast().scrollPosition;
    }

    LoadPage (page, true);
    // The saved scroll is restored only in mobile style. Otherwise the caret stays where LoadPage
    // put it, at the start.
    if (htmlView != nullptr && htmlView->mobileStyle)
        htmlView->viewport.setViewPosition (0, scroll);
}
