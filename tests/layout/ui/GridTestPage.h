#pragma once

#include "app/ui/KorvanLookAndFeel.h"
#include "devices/record/KNetDevice.h"
#include "layout/ui/DeviceCellActions.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/HexTestComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look and feel of the tests: JUCE's own, with the program's colour ids of one theme. */
class ThemedLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ThemedLookAndFeel (bool dark = true) { setTheme (dark); }

    void setTheme (bool dark)
    {
        setColour (KorvanLookAndFeel::foregroundColourId, juce::Colour (dark ? 0xffd7d7d7 : 0xff3d3d3d));
        setColour (KorvanLookAndFeel::surfaceColourId, juce::Colour (dark ? 0xff3c3c3c : 0xffebebeb));
        setColour (KorvanLookAndFeel::alertColourId, juce::Colour (dark ? 0xff6e1e00 : 0xffc34335));
        setColour (KorvanLookAndFeel::activeColourId, juce::Colour (dark ? 0xff145f1e : 0xff62b097));
    }
};

/** A page hosting a grid: its kind, the level-meter setting, the setup's device list, and the
    actions, which it notes as text ("solo 1001 exclusive", "clear", ...). */
class GridTestPage : public juce::Component, public GridHostPage, public DeviceCellActions
{
public:
    explicit GridTestPage (Kind pageKind = Kind::mainControl) : kind (pageKind) { setSize (600, 400); }

    Kind getGridPageKind() const override { return kind; }
    bool isLevelMeterSettingOn() const override { return levelMeterSetting; }
    std::vector<KNetDevice*> copySetupDeviceList() const override { return setupDevices; }
    DeviceCellActions* getDeviceCellActions() override { return this; }

    void unmuteSystem() override { calls.add ("unmute"); }
    void soloDevice (KNetDevice& d, bool exclusive) override { note ("solo", d, exclusive); }
    void muteDevice (KNetDevice& d, bool exclusive) override { note ("mute", d, exclusive); }
    void clearSoloMute() override { calls.add ("clear"); }
    void showDeviceInfo (HexTestComponent& cell) override { calls.add ("info " + cellText (cell)); }
    void openAcousticEditor (HexTestComponent& cell) override { calls.add ("edit " + cellText (cell)); }
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent&) override
    {
        calls.add ("pressed " + cellText (cell));
    }

    Kind kind;
    bool levelMeterSetting = false;
    std::vector<KNetDevice*> setupDevices;
    juce::StringArray calls;

private:
    void note (const char* what, KNetDevice& d, bool exclusive)
    {
        calls.add (juce::String (what) + " " + juce::String (d.getSerialNumber()) +
                   (exclusive ? " exclusive" : " shared"));
    }

    static juce::String cellText (const HexTestComponent& cell)
    {
        return juce::String (cell.getRing()) + "/" + juce::String (cell.getIndex());
    }
};
