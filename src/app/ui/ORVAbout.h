#pragma once

#include "app/VersionLine.h"
#include "platform/BackgroundRequest.h"
#include "platform/BrowserLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The About page: the splash picture, the product's name, the version with whether a newer one
    exists, and a link to the maker's web site. The version check runs in the background: the line
    shows the version at once and gains its status ("(Update available)", "(Up-to-date)" or "(No
    cloud connection)") when the check answers. */
class ORVAbout final : public juce::Component
{
public:
    static constexpr int pageWidth = 484;
    static constexpr int pageHeight = 438;
    static constexpr const char* webAddress = "www.korvan.com";
    static constexpr const char* productPage = "https://www.korvan.com/orv4";

    /** check is one version check ("yes", "no" or ""), asked up to twice off the message thread;
        browser opens the product page. */
    ORVAbout (VersionLine::Check check, std::shared_ptr<BrowserLauncher> browser);
    ~ORVAbout() override;

    /** The check of the cloud service whose calibration scripts lie below roomCalibrationRoot,
        through the real HTTP client, against the program's version. */
    static VersionLine::Check cloudCheck (const juce::String& roomCalibrationRoot);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    const juce::Label& getNameLabel() const { return nameLabel; }
    const juce::Label& getVersionLabel() const { return versionLabel; }
    juce::Label& getLinkLabel() { return linkLabel; }
    bool isVersionCheckDone() const { return versionCheck.isDone(); }

private:
    void setLinkHighlighted (bool underlined);

    juce::Label nameLabel, versionLabel, linkLabel;
    juce::Image picture;
    std::shared_ptr<BrowserLauncher> browser;
    BackgroundRequest versionCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVAbout)
};
