// Gallery pictures of the combo box, the dialog window, the text entry panel and the HTML text view.

#include "Gallery.h"
#include "MobileStyleTextEditor.h"
#include "TextFieldWithLabel.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "ZanHtmlTextEdit.h"

namespace
{
// The desktop's shared animator. cancelAnimation with true jumps a component to its final
// position, so pictures show a finished state and never a mid-animation frame.
juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

// Separators ("-") get ID 0 and the other names get 1 to 7, so "User program" gets 8 and
// setSelectedId (3) selects "Bright Tines". Ordinary items pass a fully transparent colour; only
// the user program is tinted.
std::unique_ptr<ZanCustomComboBox> makeProgramBox (bool menuMode)
{
    auto box = std::make_unique<ZanCustomComboBox> (150, true, menuMode, false);
    box->setColour (juce::Label::backgroundColourId, juce::Colour (0xff2a2d31));
    box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff6a7078));
    box->setColour (juce::ComboBox::textColourId, juce::Colour (0xffe8e8e8));
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xf0202326));
    const char* names[] = { "Classic Stage", "Warm Ballad", "-", "Bright Tines", "Phased Keys", "Tremolo Room",
                            "Soft Pad", "Mellow Night" };
    int id = 1;
    for (auto* name : names)
        box->addItem (name, juce::String (name) == "-" ? 0 : id++, juce::Colour (0x00000000));
    box->addItem ("User program", id, juce::Colour (0xffffc040));
    box->setSelectedId (3);
    return box;
}

// The parent is much larger than the box, so an opened list falls inside the 320×300 painted area.
juce::Image paintCombo (bool open, bool menuMode)
{
    juce::Component parent;
    parent.setSize (320, 300);
    auto box = makeProgramBox (menuMode);
    box->setBounds (20, 20, 220, 30);
    parent.addAndMakeVisible (*box);
    if (open)
    {
        box->Show();
        animator().cancelAnimation (&box->listViewport, true);
    }
    return paintComponent (parent, 320, 300);
}

const GalleryRegistration comboClosed ("combo-closed", [] { return paintCombo (false, false); });
const GalleryRegistration comboOpen ("combo-open-list", [] { return paintCombo (true, false); });
const GalleryRegistration comboMenu ("combo-menu-mode-open", [] { return paintCombo (true, true); });

// Calls timerCallback directly ticks times to advance timer-driven state without waiting, then
// stops the timer so none fires against the local window after it is gone. The window is always
// painted at 400×200.
juce::Image paintDialog (int kind, const char* title, const char* text, int ticks)
{
    ZanDialogWindow window (false, false);
    window.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xfa1a1010));
    window.Open (kind, title, text, {});
    animator().cancelAnimation (&window, true);
    for (int i = 0; i < ticks; ++i)
        window.timerCallback();
    window.stopTimer();
    return paintComponent (window, 400, 200);
}

// Sixty ticks advance the countdown before painting; the error and confirm kinds are painted
// untimed.
const GalleryRegistration dialogCountdown ("dialog-kind1-countdown", []
{ return paintDialog (1, "Program saved", "The program was stored in the user bank.", 60); });
const GalleryRegistration dialogError ("dialog-kind2-error", []
{ return paintDialog (2, "Download failed", "The instrument data could not be fetched.\nPlease try again later.", 0); });
const GalleryRegistration dialogConfirm ("dialog-kind3-confirm", []
{ return paintDialog (3, "Overwrite program?", "A program of this name exists already. Replace it with the current sound?", 0); });
const GalleryRegistration dialogBusy ("dialog-kind4-busy", [] { return paintDialog (4, "Working", "", 5); });
// A title far wider than the bar, to show how it is drawn when it cannot fit.
const GalleryRegistration dialogLongTitle ("dialog-long-title", []
{ return paintDialog (3, "A title far too long to fit into the bar of the dialog window at all", "Short body.", 0); });

const GalleryRegistration textEntry ("text-entry-panel", []
{
    MobileStyleTextEditor panel (32, {});
    panel.setColour (juce::Label::backgroundColourId, juce::Colour (0xf02a2a2a));
    panel.setSize (800, 500);
    panel.setExtraText ("Keep the same name to overwrite the current Program. Type a different name to create a new Program.");
    // The panel's show animation is cancelled on the next line, so it is painted at rest.
    panel.ShowHide (true, "Save Program as:", "Classic Stage", 480, 36);
    animator().cancelAnimation (&panel, true);
    return paintComponent (panel, 800, 500);
});

const GalleryRegistration textField ("text-field-with-label", []
{
    TextFieldWithLabel field ("name", "Name", "Classic Stage", 80, 220, 30);
    // The label and field widths, 80 and 220, add up to the 300-pixel paint width.
    return paintComponent (field, 300, 30);
});

juce::Image makePicture()
{
    juce::Image picture (juce::Image::ARGB, 120, 60, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3070c0), 0, 0, juce::Colour (0xffc07030), 120, 60, false));
    g.fillRoundedRectangle (0, 0, 120, 60, 8);
    g.setColour (juce::Colours::white);
    g.drawText ("picture", 0, 0, 120, 60, juce::Justification::centred);
    return picture;
}

const GalleryRegistration htmlPage ("html-page", []
{
    ZanHtmlTextEdit view;
    view.setSize (600, 700);
    // Only "diagram.png" resolves, to makePicture's image; "missing.png" gets a default ImageData,
    // so the page shows both outcomes.
    view.imageLookup = [] (const juce::String& source)
    {
        if (source == "diagram.png")
            return ZanHtmlMarkup::ImageData { true, makePicture() };
        return ZanHtmlMarkup::ImageData();
    };
    view.textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1c1f22));
    // The view's default typeface may be missing here; a face every machine of ours has shows the styles.
    view.appendHtml ("<font face=\"DejaVu Sans\"><h1>Manual</h1>Welcome to the <b>instrument</b>. This page shows <i>italic</i>, <u>underlined</u> "
                     "and <b>bold <i>bold italic</i></b> runs.<p>"
                     "<font size=\"24\" color=\"#ff8040\" face=\"DejaVu Sans\">A larger orange line.</font>"
                     "<h3>Lists</h3><ul><li>Tines<li>Pickups<li>Tremolo</ul>"
                     "<ol><li>Choose a program<li>Play<li>Save</ol>"
                     "<p>Links: <a href=\"help_eula.htm\">licence</a> and "
                     "<a href=\"https://example.com/\">web site</a>.</p>"
                     "<img src=\"diagram.png\"> "
                     "<img src=\"missing.png\">"
                     "<pre>  preformatted\n\tkeeps tabs</pre>"
                     "Entities: &lt;tag&gt; &amp; &laquo;quote&raquo; &#65;");
    view.tooltipVisible = true;
    view.tooltipText = "https://example.com/";
    // The tooltip is sized to its text width, rounded up, plus 10 pixels. Its fields are set
    // directly so it shows without any hover.
    view.tooltipWidth = (int) std::ceil (view.tooltipFont.getStringWidthFloat (view.tooltipText)) + 10;
    view.tooltipPosition = { 420, 380 };
    return paintComponent (view, 600, 700);
});
} // namespace
