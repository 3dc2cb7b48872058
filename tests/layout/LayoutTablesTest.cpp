/*
 * Checks the lookup tables and small rules that decide what a cell shows and does: its channel
 * name, its drawing and badge, the meaning of a click and which device state wins. The parts meet
 * in the badge: DeviceCellStatus::decide picks a state, badgeIndex gives it a number, and
 * DevicePictureNames::badgeForIndex turns the number into the name of an embedded drawing. A
 * change to the numbering on one side therefore has to follow on the other.
 */
#include "layout/CellClickMode.h"
#include "layout/DeviceCellStatus.h"
#include "layout/DevicePictureNames.h"
#include "layout/LayoutTemplateChannels.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
TEST (LayoutTemplateChannels, ChannelsOfTheTemplates)
{
    struct Case
    {
        const char* layout;
        int ring, index;
        const char* name;
        int layer;
    };

    constexpr int none = LayoutTemplateChannels::Channel::noLayer;
    // Only the Auro 3D rows expect a layer; the others expect noLayer, so a caller has to tell
    // that value from a real layer number.
    const Case cases[] = {
        {"Stereo", 1, 5, "Left", none},    {"2.1", 2, 11, "Sub", none},
        {"5.1", 2, 0, "Center", none},     {"5.1", 3, 13, "SL", none},
        {"7.1.4", 2, 10, "TFL", none},     {"9.1.4", 3, 15, "Left W", none},
        {"9.1.6", 2, 9, "TML", none},      {"Auro 3D", 3, 17, "Sub", 2},
        {"Auro 3D", 1, 3, "VOG", 3},       {"Sony 360RA", 4, 21, "Upper L", none},
        {"NHK 22.2", 4, 23, "LFE1", none},
    };

    for (const auto& c : cases)
    {
        const auto channel = LayoutTemplateChannels::find (c.layout, c.ring, c.index);
        ASSERT_TRUE (channel.has_value()) << c.layout << " " << c.ring << "/" << c.index;
        EXPECT_EQ (channel->name, c.name);
        EXPECT_EQ (channel->layer, c.layer) << c.layout << " " << c.name;
    }
}

TEST (LayoutTemplateChannels, NamesMatchExactlyAndUnlistedCellsHaveNone)
{
    EXPECT_FALSE (LayoutTemplateChannels::find ("Auro 3D", 2, 5).has_value());
    EXPECT_FALSE (LayoutTemplateChannels::find ("stereo", 1, 5).has_value()) << "compared with its case";
    EXPECT_FALSE (LayoutTemplateChannels::find ("Medium room", 1, 5).has_value()) << "a room size is no template";
    EXPECT_FALSE (LayoutTemplateChannels::find ({}, 1, 5).has_value());
    EXPECT_EQ (LayoutTemplateChannels::getTemplateNames().size(), 14);
}

TEST (DevicePictureNames, KeysAreComparedWholeAndWithoutCase)
{
    // threewayQ607cf and THREEWAYQ607 get different drawings, so the longer key is not taken for
    // the shorter one. threewayQ60 is one digit short of threewayQ600 and gets _Q201a_svg instead
    // of sharing its drawing.
    const std::pair<const char*, const char*> cases[] = {
        {"threewayQ607cf", "_Q607df_svg"},
        {"THREEWAYQ607", "_Q607a_svg"},
        {"threewayQ600", "_Q607a_svg"},
        {"dq901B", "_Q901b_svg"},
        {"woofersystem", "r602a_svg"},
        {"xQ609", "_Q601c_svg"},
        {"", "_Q201a_svg"},
        {"threewayQ60", "_Q201a_svg"},
        {"adapter", "adapter_svg"},
    };

    for (const auto& [key, drawing] : cases)
        EXPECT_EQ (DevicePictureNames::drawingForKey (key), drawing) << "key \"" << key << "\"";
}

TEST (DevicePictureNames, BadgesByIndex)
{
    EXPECT_EQ (DevicePictureNames::badgeForIndex (7), "update_svg");
    EXPECT_EQ (DevicePictureNames::badgeForIndex (3), "offline_svg");
    EXPECT_EQ (DevicePictureNames::badgeForIndex (8), "normal_svg");
    // A negative index is answered with the normal badge as well, so a caller needs no range check
    // for it.
    EXPECT_EQ (DevicePictureNames::badgeForIndex (-1), "normal_svg");
}

TEST (DevicePictureNames, EveryDrawingAndBadgeIsEmbedded)
{
    // This is a copy, so the badges and the microphone can be appended without changing the table;
    // the 16 counts the drawings alone.
    auto names = DevicePictureNames::allDrawings();
    EXPECT_EQ (names.size(), 16);
    names.addArray (DevicePictureNames::allBadges());
    names.add (DevicePictureNames::microphoneDrawing);

    for (const auto& name : names)
    {
        const auto text = EmbeddedResources::findText (name);
        EXPECT_TRUE (text.startsWith ("<svg")) << name;
        EXPECT_TRUE (text.contains (name == "_Q605a_svg" ? "viewBox=\"0 0 38 46\"" : "viewBox=\"0 0 56 46\"")) << name;
    }

    // Starts at 1 so that the last check proves a failed lookup writes the 0 itself.
    size_t size = 1;
    EXPECT_EQ (EmbeddedResources::find ("no_such_svg", size), nullptr);
    EXPECT_EQ (size, 0u);
}

TEST (CellClickMode, ModesIgnoreCase)
{
    using CellClickMode::Mode;
    EXPECT_EQ (CellClickMode::parse ("SOLO"), Mode::solo);
    // solo-x still reads as solo, while the trailing space in the last check gives none, so text
    // has to be trimmed before it comes here.
    EXPECT_EQ (CellClickMode::parse ("solo-x"), Mode::solo);
    EXPECT_EQ (CellClickMode::parse ("Mute"), Mode::mute);
    EXPECT_EQ (CellClickMode::parse ("info"), Mode::info);
    EXPECT_EQ (CellClickMode::parse ("edit"), Mode::edit);
    EXPECT_EQ (CellClickMode::parse ("select"), Mode::select);
    EXPECT_EQ (CellClickMode::parse ("solo "), Mode::none);
}

TEST (DeviceCellStatus, PrecedenceOfTheStates)
{
    using DeviceCellStatus::State;

    struct Case
    {
        const char* what;
        bool online;
        int operatingState;
        bool clip, protection;
        const char* layoutState;
        bool update;
        State expected;
    };

    // The rows set lower states as well, to show which one wins: the first is clipped, protected,
    // muted and has an update, yet reads offline. Operating state 2 counts as offline even when
    // online is true.
    const Case cases[] = {
        {"offline and clipped", false, 1, true, true, "muted", true, State::offline},
        {"operating state 2", true, 2, true, false, "normal", false, State::offline},
        {"clip before protection", true, 1, true, true, "soloed", true, State::clip},
        {"protection", true, 1, false, true, "muted", true, State::protection},
        {"muted before update", true, 1, false, false, "muted", true, State::muted},
        {"update", true, 1, false, false, "normal", true, State::updateAvailable},
        {"soloed never shows the update", true, 1, false, false, "soloed", true, State::soloed},
        {"online", true, 1, false, false, "layout", false, State::online},
    };

    for (const auto& c : cases)
    {
        DeviceCellStatus::Inputs in;
        in.online = c.online;
        in.operatingState = c.operatingState;
        in.clipped = c.clip;
        in.protection = c.protection;
        in.layoutState = c.layoutState;
        // The update is handed over as a function, not a value, so decide can leave it uncalled;
        // the reference to c holds because decide runs within the same round.
        in.isUpdateAvailable = [&c] { return c.update; };
        EXPECT_EQ (DeviceCellStatus::decide (in), c.expected) << c.what;
    }

    EXPECT_EQ (DeviceCellStatus::badgeIndex (State::updateAvailable), 7);
    EXPECT_EQ (DeviceCellStatus::badgeIndex (State::protection), 5);
    EXPECT_EQ (DeviceCellStatus::tooltip (State::muted), "Monitor is muted");
}

TEST (DeviceCellStatus, TheFirmwareIsAskedOnlyWhenItDecides)
{
    int asked = 0;
    // online and operatingState keep their defaults, which must not read as offline, or the second
    // call would be decided before the firmware is asked.
    DeviceCellStatus::Inputs in;
    in.clipped = true;
    in.isUpdateAvailable = [&asked]
    {
        ++asked;
        return true;
    };
    DeviceCellStatus::decide (in);
    EXPECT_EQ (asked, 0);

    in.clipped = false;
    in.layoutState = "normal";
    DeviceCellStatus::decide (in);
    EXPECT_EQ (asked, 1);
}
} // namespace
