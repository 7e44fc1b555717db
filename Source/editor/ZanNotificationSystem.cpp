#include "ZanNotificationSystem.h"

#include "ZanHtmlTextEdit.h"
#include "ZanServerAddress.h"

namespace
{
// A bell drawn in a 100 x 100 box: the dome, the flared rim and the clapper.
juce::Path makeBellPath()
{
    juce::Path bell;
    bell.startNewSubPath (50.0f, 8.0f);
    bell.cubicTo (28.0f, 8.0f, 24.0f, 30.0f, 24.0f, 48.0f);
    bell.cubicTo (24.0f, 62.0f, 18.0f, 70.0f, 10.0f, 78.0f);
    bell.lineTo (90.0f, 78.0f);
    bell.cubicTo (82.0f, 70.0f, 76.0f, 62.0f, 76.0f, 48.0f);
    bell.cubicTo (76.0f, 30.0f, 72.0f, 8.0f, 50.0f, 8.0f);
    bell.closeSubPath();
    bell.addEllipse (42.0f, 80.0f, 16.0f, 12.0f);
    bell.addEllipse (46.0f, 0.0f, 8.0f, 8.0f);
    return bell;
}

// The opened-list file is ours, but anyone may have replaced it: a huge one is not read at all.
constexpr juce::int64 maxStateFileBytes = 1 << 20;

// Text in a pill-shaped badge keeps clear of its round ends by a quarter of the badge's height on each side; in
// the round badge a pixel on each side.
constexpr float pillEndShare = 0.25f;
constexpr float roundBadgeInset = 1.0f;
} // namespace

ZanNotificationSystem::ZanNotificationSystem (const juce::String& userDataFolderPath)
    : serviceUrl (ZanServerAddress::notificationFeed()),
      notificationsFile (userDataFolderPath + "/" + "notifications.bin"),
      bellPath (makeBellPath()),
      menu (std::make_unique<ZanCustomComboBox> (100, false, true, false))
{
    openLink = [] (const juce::String& address) { return ZanHtmlTextEdit::launchWebAddress (address); };
    setSize (32, 32);

    FetchOnlineDatabase ([this] (const juce::String& result) {
        if (result == "OK" && ! notifications.isEmpty())
        {
            if (onNewNotifications != nullptr)
                onNewNotifications (notifications.size());
            FillMenu();
        }
    });
}

ZanNotificationSystem::~ZanNotificationSystem()
{
    fetch.reset();
    if (menu != nullptr)
        menu->onSelectionChanged = nullptr;
}

juce::String ZanNotificationSystem::getServerUrl() { return ZanServerAddress::server(); }

void ZanNotificationSystem::FetchOnlineDatabase (std::function<void (const juce::String&)> callback)
{
    fetch.reset();
    if (serviceUrl.isEmpty())
        return; // no server, no network at all

    fetch = std::make_unique<AsyncHttpStringGet> (serviceUrl, [this, callback] (const juce::String& answer) {
        handleFeedAnswer (answer, callback);
    }, 2);
}

juce::String ZanNotificationSystem::readStateFile() const
{
    if (! notificationsFile.existsAsFile() || notificationsFile.getSize() > maxStateFileBytes)
        return {};
    juce::MemoryBlock bytes;
    if (! notificationsFile.loadFileAsData (bytes))
        return {};
    return ZanNotificationFeed::textFromBytes (bytes.getData(), bytes.getSize());
}

void ZanNotificationSystem::handleFeedAnswer (const juce::String& answer,
                                              const std::function<void (const juce::String&)>& callback)
{
    juce::Array<NotificationStructure> parsed;
    const auto status = ZanNotificationFeed::parse (answer, readStateFile(), productCode, systemName, parsed);

    juce::String result = "OK";
    if (status == ZanNotificationFeed::Status::error)
        result = answer;
    else if (status == ZanNotificationFeed::Status::notAFeed)
        result = "KO";
    else
        notifications = parsed;

    if (callback != nullptr)
        callback (result);
}

void ZanNotificationSystem::FillMenu()
{
    menu->clear();
    const juce::Font font (24.0f);

    if (notifications.isEmpty())
    {
        const juce::String none ("No new notifications.");
        menu->addItem (none, 0, juce::Colour (0x00000000));
        menuTextWidth = (int) std::ceil (font.getStringWidthFloat (none));
        return;
    }

    menuTextWidth = 0;
    for (const auto& notification : notifications)
    {
        menuTextWidth = juce::jmax (menuTextWidth, (int) std::ceil (font.getStringWidthFloat (notification.text)));
        menu->addItem (notification.text, notification.ID, juce::Colour (0x00000000));
    }
    menu->onSelectionChanged = [this] { itemPicked(); };
}

void ZanNotificationSystem::itemPicked()
{
    const int selected = menu->getSelectedId();
    int index = -1;
    for (int i = 0; i < notifications.size(); ++i)
        if (notifications.getReference (i).ID == selected)
        {
            index = i;
            break;
        }
    if (index < 0)
        return;

    const auto notification = notifications[index];

    // Only web addresses reach the opener (the feed keeps no other link); one that cannot be opened is ignored.
    if (notification.link.isNotEmpty() && openLink != nullptr)
        openLink (notification.link);

    // The list is rewritten whole through a temporary file, so a failed write loses only this record.
    if (! notificationsFile.isDirectory())
    {
        const auto text = ZanNotificationFeed::appendReadId (readStateFile(), notification.ID);
        notificationsFile.getParentDirectory().createDirectory();
        (void) notificationsFile.replaceWithText (text, false, false, nullptr);
    }

    notifications.remove (index);
    FillMenu();
    repaint();
}

void ZanNotificationSystem::Show()
{
    auto* parent = getParentComponent();
    menu->setBounds (getBounds());
    menu->itemHeight = 32;
    if (parent != nullptr)
    {
        const int width = juce::jmin (menuTextWidth + 10, parent->getWidth() - getRight());
        if (width > 0)
            menu->itemWidth = width;
        parent->addAndMakeVisible (*menu);
    }
    menu->setVisible (true);
    wigglePhase = 47.5f;
    wiggleStep = 1.0f;
    repaint();
}

void ZanNotificationSystem::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour (juce::Colour (0xff101010));

    auto path = bellPath;
    path.applyTransform (path.getTransformToScaleToFit (juce::Rectangle<float> (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f), true));

    if (wiggleStep > 0.01f)
    {
        const auto swing = juce::AffineTransform::rotation (0.2f * std::sin (wigglePhase), (float) (w / 2), 0.0f);
        g.strokePath (path, juce::PathStrokeType (2.0f), swing);
        wigglePhase -= wiggleStep;
        wiggleStep -= 0.01f;
        repaint();
        return;
    }

    g.strokePath (path, juce::PathStrokeType (2.0f));
    if (notifications.isEmpty())
        return;

    const auto badge = layoutBadge (notifications.size(), w, h);
    g.setColour (juce::Colour (0xffff0000));
    if (badge.round)
        g.fillEllipse (badge.area);
    else
        g.fillRoundedRectangle (badge.area, badge.area.getHeight() / 2.0f);
    g.setColour (juce::Colours::white);
    g.setFont (badge.font);
    g.drawText (badge.text, badge.area, juce::Justification::centred, false);
}

ZanNotificationSystem::Badge ZanNotificationSystem::layoutBadge (int count, int width, int height)
{
    Badge badge;
    badge.text = count > largestShownCount ? juce::String (largestShownCount) + "+" : juce::String (count);
    badge.font = juce::Font (height < 6 ? 0.1f : (float) height / 2.0f - 2.0f, juce::Font::bold);

    // The round badge of one or two narrow digits; a count that needs more room widens it to the left, over the
    // bell, as far as the bell's own width, and a text still too wide is narrowed to fit.
    const float textWidth = badge.font.getStringWidthFloat (badge.text);
    const float badgeHeight = (float) (height / 2);
    badge.area = { (float) (width / 2), 0.0f, (float) (width / 2), badgeHeight };
    if (textWidth <= badge.area.getWidth() - 2.0f * roundBadgeInset)
        return badge;

    badge.round = false;
    const float ends = 2.0f * pillEndShare * badgeHeight;
    const float pillWidth = juce::jmin ((float) width, juce::jmax (badge.area.getWidth(), textWidth + ends));
    badge.area = badge.area.withLeft ((float) width - pillWidth);
    const float room = pillWidth - ends;
    if (textWidth > room && room > 0.0f)
        badge.font.setHorizontalScale (room / textWidth);
    return badge;
}
