/*
 * Builds the About page from a picture and three centred labels, and fills in the version's status
 * later. The constructor shows the version with an empty status; the background request runs the
 * check and hands its result to a second function, which rewrites the version label. cloudCheck
 * makes a check that fits the constructor. The page listens to its link label's mouse events as
 * well as its own, so the mouse methods test which component an event came from.
 */
#include "app/ui/ORVAbout.h"

#include "OrvVersion.h"
#include "app/ui/SplashPicture.h"
#include "cloud/CloudUtils.h"
#include "cloud/CurlHttpClient.h"

namespace
{
constexpr float nameFontHeight = 20.0f;
constexpr float textFontHeight = 15.0f;
constexpr float hoverFontHeight = 16.0f;
constexpr int labelHeight = 24;
// The rows are labelHeight (24) tall and must not overlap: the name covers 240 to 264, the version
// 270 to 294, the link 304 to 328, all within the page's height of 438.
constexpr int nameY = 240;
constexpr int versionY = 270;
constexpr int linkY = 304;
const juce::Colour labelTextColour (0xffffffff);

void setUp (juce::Label& label, juce::Component& page, const juce::String& text, juce::Font font)
{
    label.setName ("new label");
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, labelTextColour);
    page.addAndMakeVisible (label);
}
} // namespace

// versionCheck is declared after the labels, so it is made last and destroyed first: the label its
// callback writes to exists throughout its life. Keep that order in the class.
ORVAbout::ORVAbout (VersionLine::Check check, std::shared_ptr<BrowserLauncher> launcher)
    : picture (SplashPicture::make (false)), browser (std::move (launcher)),
      versionCheck (
          "Version check",
          [check = std::move (check)] (JobStop cancelled) { return VersionLine::status (check, cancelled); },
          [this] (const juce::String& status)
          { versionLabel.setText (VersionLine::line (orv::versionString, status), juce::dontSendNotification); })
{
    setUp (nameLabel, *this, TRANS ("Korvan Loudspeaker Manager"), juce::Font (nameFontHeight, juce::Font::bold));
    setUp (versionLabel, *this, VersionLine::line (orv::versionString, {}), juce::Font (textFontHeight));
    setUp (linkLabel, *this, webAddress, juce::Font (textFontHeight));
    // True also brings the events of components nested in the label, which is why the handlers
    // test isParentOf too.
    linkLabel.addMouseListener (this, true);
    setSize (pageWidth, pageHeight);
}

ORVAbout::~ORVAbout()
{
    linkLabel.removeMouseListener (this);
}

VersionLine::Check ORVAbout::cloudCheck (const juce::String& roomCalibrationRoot)
{
    // Shared, because the returned function can be copied: the client lives as long as the last
    // copy of the check.
    auto http = std::make_shared<CurlHttpClient>();
    return [http, roomCalibrationRoot] (JobStop cancel)
    {
        return Utils::CheckForNewVersion (*http, roomCalibrationRoot, orv::versionString, Utils::newVersionTimeoutMs,
                                          HttpOptions::cancelledBy (cancel));
    };
}

void ORVAbout::setLinkHighlighted (bool underlined)
{
    juce::Font font (hoverFontHeight);
    font.setUnderline (underlined);
    linkLabel.setFont (font);
    linkLabel.setMouseCursor (underlined ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Entering the page outside the link passes false, which takes away the underline that mouseExit
// left.
void ORVAbout::mouseEnter (const juce::MouseEvent& e)
{
    setLinkHighlighted (e.eventComponent == &linkLabel || linkLabel.isParentOf (e.eventComponent));
}

void ORVAbout::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &linkLabel)
        linkLabel.setMouseCursor (
            juce::MouseCursor::NormalCursor); // the underline stays until the mouse enters elsewhere
}

// Without a browser launcher a click on the link does nothing.
void ORVAbout::mouseUp (const juce::MouseEvent& e)
{
    if ((e.eventComponent == &linkLabel || linkLabel.isParentOf (e.eventComponent)) && browser != nullptr)
        browser->open (juce::URL (productPage));
}

void ORVAbout::resized()
{
    nameLabel.setBounds (0, nameY, getWidth(), labelHeight);
    versionLabel.setBounds (0, versionY, getWidth(), labelHeight);
    linkLabel.setBounds (0, linkY, getWidth(), labelHeight);
}

void ORVAbout::paint (juce::Graphics& g)
{
    // The picture is drawn at its own size and may not cover the page, so the background is filled
    // first.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.drawImage (picture, getLocalBounds().toFloat(),
                 juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
}
