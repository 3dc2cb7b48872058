#pragma once

#include "layout/PairLabels.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/HexTestComponent.h"
#include "ui/KorvanLookAndFeel.h"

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

/** A page hosting a grid, standing in for the pages the grid serves: what it shows (meters, the
    captions of the pair pages and the storing page) and what it does (the main view's click modes,
    every other page's own handling), and its device commands, which it notes as text
    ("solo 1001 exclusive", "clear", ...). */
class GridTestPage : public juce::Component, public GridHostPage
{
public:
    /** The pages the tests stand in for. */
    enum class Kind
    {
        mainControl,    ///< meters when asked, clicks by click mode
        groupSettings,  ///< presses are the page's
        calibration,    ///< presses are the page's
        layout,         ///< presses are the page's
        phaseAlignment, ///< subwoofer pair captions
        storing         ///< the stored-settings switch as caption
    };

    explicit GridTestPage (Kind pageKind = Kind::mainControl) : kind (pageKind) { setSize (600, 400); }

    bool showsLevelMeters() const override { return kind == Kind::mainControl && levelMeterSetting; }
    bool showsCellCaptions() const override { return kind == Kind::phaseAlignment || kind == Kind::storing; }

    juce::String getCellCaption (const ControllerSnapshot::Device& device) const override
    {
        if (kind == Kind::phaseAlignment)
            return PairLabels::labelFor (setupDevices, device, PairLabels::Partners::subwoofers);

        if (!device.hasStoredSwitch)
            return "N/A";

        return device.storedSwitchOn ? "On" : "Off";
    }

    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override
    {
        if (kind == Kind::mainControl && !event.mods.isPopupMenu())
            cell.clickByMode();
        else
            calls.add ("pressed " + cellText (cell));
    }

    bool unmuteSystem() override
    {
        calls.add ("unmute");
        return false;
    }
    void soloCellDevice (const juce::String& serial, bool exclusive) override { note ("solo", serial, exclusive); }
    void muteCellDevice (const juce::String& serial, bool exclusive) override { note ("mute", serial, exclusive); }
    void clearCellStates() override { calls.add ("clear"); }
    void showDeviceInfo (HexTestComponent& cell) override { calls.add ("info " + cellText (cell)); }
    void openAcousticEditor (HexTestComponent& cell) override { calls.add ("edit " + cellText (cell)); }

    Kind kind;
    bool levelMeterSetting = false;
    std::vector<ControllerSnapshot::Device> setupDevices;
    juce::StringArray calls;

private:
    void note (const char* what, const juce::String& serial, bool exclusive)
    {
        calls.add (juce::String (what) + " " + serial + (exclusive ? " exclusive" : " shared"));
    }

    static juce::String cellText (const HexTestComponent& cell)
    {
        return juce::String (cell.getRing()) + "/" + juce::String (cell.getIndex());
    }
};
