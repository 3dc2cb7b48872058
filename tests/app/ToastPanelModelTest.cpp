/*
 * Checks how a small status panel's display is derived from controller state in two steps: read()
 * turns a ControllerSnapshot into plain Inputs, and describe() turns Inputs into texts, colours
 * and lit buttons. Several tests skip the first step and change single fields of onlineGroup(), so
 * a failure points at one rule of describe(). Others go through read(), with a snapshot filled by
 * hand or with one taken from a running controller, and so cover which snapshot field feeds which
 * input.
 */
#include "app/ToastPanelModel.h"

#include "support/ControllerFixture.h"

#include <gtest/gtest.h>

namespace
{
using Colour = ToastPanelModel::StateColour;

// The baseline is a healthy panel: a group, an online adapter, and a level of -30 that equals
// neither preset. Fields not named here keep the defaults of Inputs, so a test states just what it
// deviates in.
ToastPanelModel::Inputs onlineGroup()
{
    ToastPanelModel::Inputs in;
    in.hasGroup = true;
    in.groupName = "Stereo";
    in.level = -30.0f;
    in.preset1 = -40.0f;
    in.preset2 = -50.0f;
    in.calibrationText = "Not calibrated!";
    in.hasAdapter = true;
    in.adapterOnline = true;
    return in;
}
} // namespace

TEST (ToastPanelModelTest, PresetButtonsLightOnlyAtTheirExactLevel)
{
    auto in = onlineGroup();
    in.level = -40.0f;
    auto view = ToastPanelModel::describe (in);
    EXPECT_TRUE (view.preset1On);
    EXPECT_FALSE (view.preset2On);
    EXPECT_EQ (view.levelText, "-40.0");

    // Half a dB below the preset is enough to turn the button off. There is no tolerance around a
    // preset, and the text keeps one decimal so the difference can be seen.
    in.level = -40.5f;
    view = ToastPanelModel::describe (in);
    EXPECT_FALSE (view.preset1On);
    EXPECT_EQ (view.levelText, "-40.5");

    // The buttons ask for the presets; the controller keeps them within the level limit (see the
    // panel's test).
    in.levelLimit = -45.0f;
    // Preset 1 comes back as -40 although that is louder than the limit of -45. Limiting it here
    // too would put the same rule in two places.
    EXPECT_EQ (ToastPanelModel::presetLevel (in, 1), -40.0f);
    EXPECT_EQ (ToastPanelModel::presetLevel (in, 2), -50.0f);
}

TEST (ToastPanelModelTest, LevelColourMuteBeforeDimAndStatusByAdapterAndDevices)
{
    struct Case
    {
        const char* what;
        bool mute, dim, adapterOnline, deviceOffline;
        Colour level;
        const char* status;
        Colour statusColour;
    };

    // The level colour depends on mute and dim, the status on the adapter and the devices, and
    // neither pair affects the other. The adapter is looked at first: with it offline, an offline
    // device no longer changes the text.
    const Case cases[] = {
        {"plain", false, false, true, false, Colour::surface, "OK", Colour::surface},
        {"muted", true, false, true, false, Colour::alert, "OK", Colour::surface},
        {"dimmed", false, true, true, false, Colour::caution, "OK", Colour::surface},
        {"muted and dimmed: mute wins", true, true, true, false, Colour::alert, "OK", Colour::surface},
        {"a group device offline", false, false, true, true, Colour::surface, "LS Offline", Colour::alert},
        {"adapter offline, whatever the devices", false, false, false, true, Colour::surface, "Adapter Offline",
         Colour::alert},
        {"adapter offline", false, false, false, false, Colour::surface, "Adapter Offline", Colour::alert},
    };

    for (const auto& c : cases)
    {
        // Fresh inputs for each row, so that a flag set by one row cannot leak into the next.
        auto in = onlineGroup();
        in.mute = c.mute;
        in.dim = c.dim;
        in.adapterOnline = c.adapterOnline;
        in.groupDeviceOffline = c.deviceOffline;
        const auto view = ToastPanelModel::describe (in);
        EXPECT_EQ (view.levelColour, c.level) << c.what;
        EXPECT_EQ (view.statusText, c.status) << c.what;
        EXPECT_EQ (view.statusColour, c.statusColour) << c.what;
        // Both flags reach the view unchanged. In the row with mute and dim the colour shows mute
        // alone, yet view.dim must still be true for the dim button.
        EXPECT_EQ (view.mute, c.mute) << c.what;
        EXPECT_EQ (view.dim, c.dim) << c.what;
    }
}

// An adapter that is plugged in but cannot be opened: the status says why, as the window does;
// an absent one is "Adapter Offline"; a reason left from before the adapter opened is not shown.
TEST (ToastPanelModelTest, StatusSaysWhyTheAdapterCannotBeOpened)
{
    const juce::String reason = "Permission denied";

    struct Case
    {
        const char* what;
        bool online;
        juce::String openProblem;
        juce::String status;
    };

    // The rows differ in online and openProblem alone. Offline with an empty reason gives the
    // short text, offline with a reason gives the long one, and online wins over a reason that is
    // still set.
    const Case cases[] = {
        {"absent", false, {}, "Adapter Offline"},
        {"plugged in, cannot be opened", false, reason,
         "The adapter is connected but cannot be opened: Permission denied. Install the program's udev rule and "
         "plug the adapter in again."},
        {"open", true, reason, "OK"},
    };

    for (const auto& c : cases)
    {
        ControllerSnapshot snapshot;
        snapshot.adapter.present = true;
        snapshot.adapter.online = c.online;
        snapshot.adapter.openProblem = c.openProblem;
        const auto view = ToastPanelModel::describe (ToastPanelModel::read (snapshot));
        EXPECT_EQ (view.statusText, c.status) << c.what;
        // The colour follows online and not the text, so both offline texts are shown as alerts.
        EXPECT_EQ (view.statusColour, c.online ? Colour::surface : Colour::alert) << c.what;
    }
}

TEST (ToastPanelModelTest, ReferenceLevelMicrophoneAndCalibration)
{
    auto in = onlineGroup();
    in.referenceActive = true;
    in.referenceTarget = 83;
    in.referenceCalibrated = -20.0f;
    auto view = ToastPanelModel::describe (in);
    EXPECT_EQ (view.levelCaption, "Level (dB SPL)");
    EXPECT_EQ (view.levelText, "73.0"); // -30 - (-20) + 83

    // The reference is still active here, but -120 counts as no measurement. The view must then
    // fall back to the plain level and its dBFS caption instead of computing -30 + 120 + 83 = 173.
    in.referenceCalibrated = -120.0f; // no reference measured
    view = ToastPanelModel::describe (in);
    EXPECT_EQ (view.levelCaption, "Level (dBFS)");
    EXPECT_EQ (view.levelText, "-30.0");

    EXPECT_EQ (view.microphoneText, "-") << "no microphone";
    in.microphonePresent = true;
    in.microphoneLevelDb = -60;
    // The offsets lose their fraction towards zero: -0.9 becomes 0, where rounding down would give
    // -1.
    in.microphoneOffset1 = 2.7;  // cut to 2
    in.microphoneOffset2 = -0.9; // cut to 0
    EXPECT_EQ (ToastPanelModel::describe (in).microphoneText, "56.0");

    // This view was made while the text was still "Not calibrated!". The later changes to the
    // inputs need a new describe() call to show.
    EXPECT_FALSE (view.calibrationOn);
    in.calibrationText = "NOT CALIBRATED!";
    EXPECT_FALSE (ToastPanelModel::describe (in).calibrationOn) << "compared ignoring case";
    in.calibrationText = "Calibrated 2024-05-01";
    EXPECT_TRUE (ToastPanelModel::describe (in).calibrationOn);
    // Bypass overrides the text: the group is still calibrated, but the button goes dark.
    in.calibrationBypass = true;
    EXPECT_FALSE (ToastPanelModel::describe (in).calibrationOn);
}

TEST (ToastPanelModelTest, WithoutAGroupItShowsDashes)
{
    ToastPanelModel::Inputs in; // no setup, no adapter
    // A level that would light preset 1 in onlineGroup(), to show that the missing group keeps the
    // button dark.
    in.level = -40.0f;
    const auto view = ToastPanelModel::describe (in);
    EXPECT_EQ (view.groupName, "-");
    EXPECT_EQ (view.microphoneText, "-");
    EXPECT_EQ (view.statusText, "Adapter Offline");
    EXPECT_FALSE (view.preset1On) << "no group, no preset levels";
    EXPECT_FALSE (view.calibrationOn);
}

class ToastPanelModelControllerTest : public ControllerFixture
{
};

TEST_F (ToastPanelModelControllerTest, ReadsTheControllersState)
{
    auto& mainController = start();
    // The mute must be set before makeSnapshot(), because read() sees nothing but the snapshot it
    // is given.
    mainController.setMute (true, true);

    const auto in = ToastPanelModel::read (mainController.makeSnapshot());
    EXPECT_TRUE (in.mute);
    EXPECT_TRUE (in.hasGroup) << "a new setup has one group";
    // The expected name and preset come from the active group itself, so the test does not depend
    // on what a new setup calls its group or which levels it starts with.
    EXPECT_EQ (in.groupName, mainController.getActiveGroup()->getName());
    EXPECT_EQ (in.preset1, mainController.getActiveGroup()->getVolumePreset (1));
    EXPECT_TRUE (in.hasAdapter);
    EXPECT_EQ (in.calibrationText, "Not calibrated!");
}

TEST (ToastPanelModelTest, TheCalibrationButtonReadsGroupCalibrated)
{
    // The group's second calibration text is "Group_Calibrated"; the first names who calibrated.
    ControllerSnapshot snapshot;
    ControllerSnapshot::Group group;
    group.number = 1;
    // This text differs from "Not calibrated!" on purpose of the check: if read() took it for the
    // calibration text, the button would already be on in the first expectation.
    group.calibratedBy = "tester : Tester";
    group.calibrationStatus = "Not calibrated!";
    snapshot.groups.push_back (group);
    // The active group is given by its number, 1, although it sits at index 0 of the vector.
    snapshot.activeGroupNumber = 1;
    EXPECT_FALSE (ToastPanelModel::describe (ToastPanelModel::read (snapshot)).calibrationOn);

    // The vector holds a copy of the group, so the change has to be made there and not on the
    // local variable.
    snapshot.groups[0].calibrationStatus = "Calibrated 2024-05-01";
    EXPECT_TRUE (ToastPanelModel::describe (ToastPanelModel::read (snapshot)).calibrationOn);
}
