/*
 * Tests the hexagonal device grid by building it on a recording page, feeding it device
 * descriptions and reading back bounds, names, pixels and page calls. A test places simulated
 * devices, calls makeGrid() and then hands the grid a fresh description of the list, often through
 * centre(), because a cell works from the description it was last given. Painting goes into an
 * in-memory image whose pixels are compared, within a tolerance, with colours blended by hand.
 * Clicks go straight to a cell, and the page notes the resulting orders as strings. Modifier keys
 * and the language are program-wide, so the tests that change them set them back.
 */
#include "app/ui/Language.h"
#include "layout/HexGridGeometry.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/DrawImageTestComponent.h"
#include "layout/ui/GridTestPage.h"
#include "support/CellPress.h"
#include "support/GridDevicesFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 black = 0xff000000;

// Paints the component with its children into an image of its own size, so no window is needed and
// probe points are in the component's local coordinates. The opaque background makes a spot left
// unpainted show up as exactly that colour.
juce::Image render (juce::Component& component, juce::uint32 background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (background));
    // False keeps the component's own alpha in effect, so a faded component is also faded in the
    // image.
    component.paintEntireComponent (g, false);
    return image;
}

/** The colour over the background, as an opaque pixel. */
juce::Colour over (juce::uint32 background, juce::Colour colour)
{
    // Ordinary source-over blending: 0x66000000 has alpha 102/255 = 0.4, so over white each
    // channel becomes 255 × 0.6 = 153.
    return juce::Colour (background).overlaidWith (colour);
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 10)
{
    const auto off = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs (static_cast<int> (a) - static_cast<int> (b)); };

    // Each channel has to be within the tolerance by itself; alpha is not compared, since the
    // probed images have an opaque background.
    if (off (actual.getRed(), expected.getRed()) <= tolerance &&
        off (actual.getGreen(), expected.getGreen()) <= tolerance &&
        off (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}

/** A grid of 600 × 400 on a test page in the dark theme, over devices of a simulated network. */
class DeviceGrid : public GridDevicesFixture
{
protected:
    // The grid is a child of the page, so it goes first; the page then lets go of the look and
    // feel, which it does not own.
    ~DeviceGrid() override
    {
        grid.reset();

        if (page != nullptr)
            page->setLookAndFeel (nullptr);
    }

    // Replaces the page and the grid together, so references from an earlier call are dead
    // afterwards. Place devices and set levelMeterSetting before calling: the page takes both over
    // here, and later changes to the list do not reach its setupDevices.
    CustomHexLayoutComponent& makeGrid (GridTestPage::Kind kind = GridTestPage::Kind::mainControl, int rings = 3,
                                        bool templateNames = false, const juce::String& layoutName = {})
    {
        grid.reset();
        page = std::make_unique<GridTestPage> (kind);
        page->setLookAndFeel (&lookAndFeel);
        page->levelMeterSetting = levelMeterSetting;
        page->setupDevices = describeDevices (list);
        grid = std::make_unique<CustomHexLayoutComponent> (rings, templateNames, layoutName);
        grid->setBounds (0, 0, 600, 400);
        page->addAndMakeVisible (*grid);
        return *grid;
    }

    /** The centre cell with the grid's devices, refreshed as the main view's timer does. */
    HexTestComponent& centre()
    {
        // The list is described anew on each call, so device changes made before centre() are
        // visible in the cell it returns. True leaves out devices outside the active group.
        grid->setDevices (describeDevices (list), true);
        grid->refreshCells();
        return *grid->getCell (0, 0);
    }

    // The serial that cells and descriptions carry is the display model name. The page's solo and
    // mute orders use getSerialNumber() instead, so the two must not be swapped in expectations.
    static juce::String serialOf (KNetDevice& device) { return device.getDisplayModelName(); }

    void click (HexTestComponent& cell, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // (36, 32) is the middle of a 72 × 64 cell. The handler is called directly, so neither
        // hitTest() nor the enabled state decides whether the press arrives.
        cell.mouseDown (pressOn (cell, {36.0f, 32.0f}, mods));
    }

    // Declared before the page and the grid so that it is destroyed after them.
    ThemedLookAndFeel lookAndFeel;
    bool levelMeterSetting = false;
    std::unique_ptr<GridTestPage> page;
    std::unique_ptr<CustomHexLayoutComponent> grid;
};

//==============================================================================
TEST_F (DeviceGrid, CellsAreLaidOutInRingsWithADisabledBorder)
{
    auto& g = makeGrid();
    // Three rings around the centre: 1 + 6 + 12 + 18 = 37 cells.
    EXPECT_EQ (g.getNumCells(), 37);
    EXPECT_EQ (g.getCellHeight(), 64);
    // The centre cell is centred in the grid: (600 - 72) / 2 = 264 and (400 - 64) / 2 = 168.
    EXPECT_EQ (g.getCell (0, 0)->getBounds(), juce::Rectangle<int> (264, 168, 72, 64));
    // The upper-left neighbour is three quarters of a width to the left and half a height up: 264
    // - 54 = 210, 168 - 32 = 136.
    EXPECT_EQ (g.getCell (1, 5)->getBounds(), juce::Rectangle<int> (210, 136, 72, 64));
    // Three full heights above the centre: 168 - 3 × 64 = -24, so the border cell sticks out of
    // the grid's top.
    EXPECT_EQ (g.getCell (3, 0)->getBounds(), juce::Rectangle<int> (264, -24, 72, 64));

    // The outermost ring is the border: its cells are disabled and named after their sector, while
    // the cells of ring 2 are enabled and nameless without a template.
    const auto* border = g.getCell (3, 3);
    EXPECT_TRUE (border->isBorder());
    EXPECT_FALSE (border->isEnabled());
    EXPECT_EQ (border->getName(), "topright");
    EXPECT_TRUE (g.getCell (2, 0)->isEnabled());
    EXPECT_EQ (g.getCell (2, 0)->getName(), "");
    EXPECT_EQ (g.getCell (4, 0), nullptr);
    EXPECT_EQ (g.getCell (1, 6), nullptr);
}

TEST_F (DeviceGrid, RingCountsOutsideOneToSevenAreBroughtIn)
{
    // 0 becomes one ring, 1 + 6 = 7 cells; 400 becomes seven rings, 1 + 6 × (1 + 2 + ... + 7) =
    // 169 cells.
    EXPECT_EQ (makeGrid (GridTestPage::Kind::mainControl, 0).getNumCells(), 7);
    EXPECT_EQ (makeGrid (GridTestPage::Kind::mainControl, 400).getNumCells(), 169);
    EXPECT_EQ (grid->getRingCount(), 7);
}

TEST_F (DeviceGrid, RingsTheLayoutDoesNotStepAroundAreNotDrawn)
{
    // A grid of seven rings: the border ring 7 is not laid out (its cells would all stand at its
    // first cell's place, above the grid), so it is not drawn; rings 0 to 6 are.
    auto& g = makeGrid (GridTestPage::Kind::mainControl, 7);
    g.setDevices (describeDevices (list), true);

    for (int ring = 0; ring <= 7; ++ring)
        for (int index = 0; index < HexGridGeometry::cellsInRing (ring); ++index)
            EXPECT_EQ (g.getCell (ring, index)->isVisible(), ring <= 6) << ring << "/" << index;

    // Nothing is drawn above the sixth ring's top cell.
    const int top = g.getCell (6, 0)->getY();
    // With a top of 0 or less the loop below would look at no pixel and the test would pass
    // without having checked anything.
    ASSERT_GT (top, 0);
    const auto image = render (*page, black);

    // The grid stands at the page's origin, so the cell's y is also the image's y. ASSERT stops at
    // the first wrong pixel instead of reporting thousands.
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colour (black)) << x << "," << y;
}

TEST_F (DeviceGrid, TemplateNamesAndLayers)
{
    auto& stereoWithSub = makeGrid (GridTestPage::Kind::layout, 3, true, "2.1");
    EXPECT_EQ (stereoWithSub.getCell (1, 1)->getName(), "Right");
    EXPECT_EQ (stereoWithSub.getCell (2, 11)->getName(), "Sub");
    EXPECT_EQ (stereoWithSub.getCell (3, 0)->getName(), "top") << "the border keeps its sector name";

    auto& auro = makeGrid (GridTestPage::Kind::layout, 4, true, "Auro 3D");
    EXPECT_EQ (auro.getCell (3, 17)->getName(), "Sub");
    EXPECT_EQ (auro.getCell (3, 17)->getLayer(), 2);
    EXPECT_EQ (auro.getCell (3, 17)->getLayerColour(), juce::Colour (0xffffa500));
    EXPECT_EQ (auro.getCell (2, 5)->getName(), "");

    // The layout is the same "2.1" as above; without the templateNames flag its names are not
    // used.
    auto& noNames = makeGrid (GridTestPage::Kind::mainControl, 3, false, "2.1");
    EXPECT_EQ (noNames.getCell (1, 1)->getName(), "");
}

TEST_F (DeviceGrid, EveryCellGetsTheFirstDevicePlacedThere)
{
    auto& first = place ("Q201A", 2, 1, 0);
    // Same place as the first device but later in the list, so the cell must keep the first.
    place ("Q201A", 3, 1, 0);
    auto& outside = place ("Q207B", 4, 2, 3);
    outside.getModel()->setGroupOn (false);
    // A null entry in the middle of the list: the devices behind it must still reach their cells,
    // as the check on the outside device shows further down.
    list.insert (list.begin() + 1, nullptr);

    auto& g = makeGrid();
    g.setDevices (describeDevices (list), true);
    EXPECT_EQ (g.getCell (1, 0)->getSerial(), serialOf (first));
    EXPECT_NE (g.getCell (1, 0)->getPicture(), nullptr);
    EXPECT_EQ (g.getCell (2, 3)->getDevice(), nullptr) << "outside the active group";
    EXPECT_EQ (g.getCell (2, 3)->getPicture(), nullptr);
    ASSERT_NE (g.findDeviceAt (1, 0), nullptr);
    EXPECT_EQ (g.findDeviceAt (1, 0)->serial, serialOf (first));
    EXPECT_EQ (g.findDeviceAt (0, 0), nullptr);

    g.setDevices (describeDevices (list), false);
    EXPECT_EQ (g.getCell (2, 3)->getSerial(), serialOf (outside)) << "the layout pages show every device";

    // An empty list has to empty the cells as well, device and picture both, and not leave the
    // last ones standing.
    g.setDevices ({}, true);
    EXPECT_EQ (g.getCell (1, 0)->getDevice(), nullptr);
    EXPECT_EQ (g.getCell (1, 0)->getPicture(), nullptr);
}

//==============================================================================
TEST_F (DeviceGrid, StatesArePaintedInTheirOrderOfPrecedence)
{
    auto& device = place ("Q201A", 2, 0, 0);
    auto& status = sim (2).getStatus();
    makeGrid();

    // One step of a cumulative script: each state is added to those before it. At "clip over
    // protection" the device is soloed, protected and clipped at once, so the expected look proves
    // which state wins. Reordering the rows changes what they test.
    struct Probe
    {
        const char* what;
        std::function<void()> script;
        juce::Colour fill, ring; // (9, 32) inside the hexagon, (4, 32) on the inner ring
        int badge;
        const char* tooltip;
    };

    // Muted and soloed colour the inner ring alone, at 85 %: alert over white gives red 110 × 0.85
    // + 255 × 0.15 = 132, green 64, blue 38. From protection on, the fill changes too.
    const auto alert = juce::Colour (0xff6e1e00);
    const auto solo = juce::Colour (0xff145f1e);
    const auto plain = juce::Colour (white);

    const Probe probes[] = {
        {"online", [] {}, plain, plain, 0, "Online"},
        {"muted", [&] { device.setLayoutState ("muted"); }, plain, over (white, alert.withAlpha (0.85f)), 2,
         "Monitor is muted"},
        {"soloed", [&] { device.setLayoutState ("soloed"); }, plain, over (white, solo.withAlpha (0.85f)), 1,
         "Monitor is soloed"},
        {"protection over solo", [&] { status.setProtection (true); }, juce::Colour (0xffffa500),
         juce::Colour (0xffffa500), 5, "Monitor has protection ON!"},
        {"clip over protection", [&] { status.setClipped (true); }, alert, alert, 4, "Monitor has clip ON!"},
        {"operating state 2 over clip", [&] { status.setStatusWord (2); }, over (white, juce::Colour (0x66000000)),
         over (white, juce::Colour (0x66000000)), 3, "Monitor is offline!"},
        {"offline", [&] { sim (2).disappear(); }, over (white, juce::Colour (0x66000000)),
         over (white, juce::Colour (0x66000000)), 3, "Monitor is offline!"},
    };

    for (const auto& p : probes)
    {
        p.script();
        // The simulated status reaches the device with a poll, and the cell with the description
        // taken in centre(); leaving out either would show the previous state.
        poll (device);
        auto& cell = centre();
        const auto image = render (cell, white);

        EXPECT_TRUE (near (image.getPixelAt (9, 32), p.fill)) << p.what;
        EXPECT_TRUE (near (image.getPixelAt (4, 32), p.ring)) << p.what;
        EXPECT_EQ (cell.getPicture()->getStatusIcon(), p.badge) << p.what;
        EXPECT_EQ (cell.getTooltip(), p.tooltip) << p.what;
    }
}

TEST_F (DeviceGrid, AClippedOrProtectedDeviceIsDrawnRedUntilItStops)
{
    place ("Q201A", 2, 0, 0);
    makeGrid();
    sim (2).getStatus().setProtection (true);
    poll (*list[0]);
    EXPECT_EQ (centre().getPicture()->getDrawingColour(), juce::Colour (0xffff0000));

    sim (2).getStatus().setProtection (false);
    poll (*list[0]);
    // Takes the updateDevices() way, which centre() does not use: the picture must lose its red
    // there too.
    grid->updateDevices (describeDevices (list));
    grid->refreshCells();
    EXPECT_EQ (grid->getCell (0, 0)->getPicture()->getDrawingColour(), juce::Colour (0xff3c3c3c));
}

TEST_F (DeviceGrid, EmptyCellsDrawTheirNameAndNoTooltip)
{
    makeGrid (GridTestPage::Kind::layout, 4, true, "5.1");
    // Cell (2, 0) is not the grid's middle; the "5.1" template gives it the name "Center".
    auto& centreCell = *grid->getCell (2, 0);
    centreCell.setTooltip ("stale");
    // Painting an empty cell is the step expected to drop the tooltip left from before.
    render (centreCell, black);
    EXPECT_EQ (centreCell.getName(), "Center");
    EXPECT_EQ (centreCell.getTooltip(), "");
}

//==============================================================================
struct MeterCase
{
    // In dB. The two lines below are 32 pixels apart for 40 dB, 0.8 pixel per dB from the cell's
    // top: -20 dB gives y = 16, -60 dB gives y = 48.
    int levelRecord;
    // Both points lie inside the hexagon, one below the level's line and one above it, so an
    // unfilled pixel cannot be explained by a probe outside the shape.
    juce::Point<int> filled, empty;
};

TEST_F (DeviceGrid, TheLevelMeterFillsTheHexagonBelowTheLevel)
{
    auto& device = place ("Q201A", 2, 0, 0);
    levelMeterSetting = true;
    makeGrid();
    // The meter's grey at 40 % over black: 215 × 0.4 = 86 in each channel.
    const auto meter = over (black, juce::Colour (0xffd7d7d7).withAlpha (0.4f));

    // Probes left of the picture: at -20 dB the line is at y = 16, at -60 dB at y = 48.
    const MeterCase cases[] = {{-20, {9, 20}, {14, 12}}, {-60, {20, 60}, {9, 40}}};

    for (const auto& c : cases)
    {
        sim (2).getStatus().setLevelRecord (0x43, c.levelRecord);
        poll (device);
        auto& cell = centre();
        ASSERT_TRUE (cell.isShowingLevelMeter());
        const auto image = render (cell, black);
        EXPECT_TRUE (near (image.getPixelAt (c.filled.x, c.filled.y), meter)) << c.levelRecord << " dB";
        EXPECT_TRUE (near (image.getPixelAt (c.empty.x, c.empty.y), juce::Colour (black))) << c.levelRecord << " dB";
    }

    // The -20 dB meter reaches the side corners; the -60 dB one does not.
    sim (2).getStatus().setLevelRecord (0x43, -20);
    poll (device);
    EXPECT_TRUE (near (render (centre(), black).getPixelAt (3, 31), meter)) << "beside F at -20 dB";
}

TEST_F (DeviceGrid, NoMeterWithoutLevelsOrOutsideTheMainView)
{
    place ("Q302A", 2, 0, 0); // a first-generation monitor reports no levels
    levelMeterSetting = true;
    makeGrid();
    // (20, 60) is filled even at -60 dB, so black here means that no meter was drawn.
    EXPECT_TRUE (near (render (centre(), black).getPixelAt (20, 60), juce::Colour (black)));

    makeGrid (GridTestPage::Kind::calibration);
    EXPECT_FALSE (centre().isShowingLevelMeter()) << "only the main control view shows meters";
}

//==============================================================================
TEST_F (DeviceGrid, PairLabelsStandUnderThePictures)
{
    auto& sub = place ("Q401A", 2, 1, 0);
    auto& monitor = place ("Q207B", 3, 1, 1);
    // The pairing is stored on the subwoofer alone, yet both cells must show the same pair number.
    sub.getModel()->setPhaseCalibratedWith (monitor.getDisplayModelName());
    makeGrid (GridTestPage::Kind::phaseAlignment);
    grid->setDevices (describeDevices (list), true);
    grid->refreshCells();

    auto& monitorCell = *grid->getCell (1, 1);
    EXPECT_TRUE (monitorCell.isLabelUnderPicture());
    EXPECT_TRUE (monitorCell.getLabel().isVisible());
    EXPECT_EQ (monitorCell.getLabel().getText(), "[1]");
    EXPECT_EQ (grid->getCell (1, 0)->getLabel().getText(), "[1]");
    // The label takes the lower 24 pixels and the picture the 40 above it, together the cell's 64.
    EXPECT_EQ (monitorCell.getLabel().getBounds(), juce::Rectangle<int> (0, 40, 72, 24)) << "the cell's width";
    EXPECT_EQ (monitorCell.getPicture()->getBounds(), juce::Rectangle<int> (18, 0, 36, 40));

    // This replaces the grid, so monitorCell must not be used from here on.
    makeGrid (GridTestPage::Kind::mainControl);
    grid->setDevices (describeDevices (list), true);
    grid->refreshCells();
    EXPECT_FALSE (grid->getCell (1, 1)->getLabel().isVisible());
}

TEST_F (DeviceGrid, TheStoringPageShowsTheStoredSettingsSwitch)
{
    place ("Q201A", 2, 1, 0); // no switch
    place ("Q204A", 3, 1, 1); // a switch, off
    makeGrid (GridTestPage::Kind::storing);
    grid->setDevices (describeDevices (list), true);
    grid->refreshCells();
    EXPECT_EQ (grid->getCell (1, 0)->getLabel().getText(), "N/A");
    EXPECT_EQ (grid->getCell (1, 1)->getLabel().getText(), "Off");
}

TEST_F (DeviceGrid, ClicksBelongToTheHexagon)
{
    makeGrid();
    auto& cell = *grid->getCell (0, 0);
    // The rectangle's corners lie outside the hexagon, while (1, 32) is just inside its left tip.
    // Neighbouring rectangles overlap, so a miss here is what lets the click fall through: grid
    // point (265, 169) is (1, 1) in the centre cell but (55, 33) in cell (1, 5).
    EXPECT_FALSE (cell.hitTest (1, 1));
    EXPECT_FALSE (cell.hitTest (70, 62));
    EXPECT_TRUE (cell.hitTest (36, 32));
    EXPECT_TRUE (cell.hitTest (1, 32));

    // A corner of the centre cell's rectangle lies in its upper-left neighbour.
    EXPECT_EQ (grid->getComponentAt (265, 169), grid->getCell (1, 5));
    EXPECT_EQ (grid->getComponentAt (300, 200), &cell);
}

//==============================================================================
TEST_F (DeviceGrid, ClickModesOfTheMainControlView)
{
    auto& device = place ("Q201A", 2, 0, 0);
    const auto serial = juce::String (device.getSerialNumber());
    makeGrid();

    // A solo or mute click first sends "unmute", then "clear" if the device already has that
    // state, else the new order. The mode's case does not matter, "solo-x" works as "solo", and an
    // unknown mode sends nothing.
    struct Case
    {
        const char* mode;
        const char* state;
        bool ctrl;
        juce::StringArray expected;
    };

    const Case cases[] = {
        {"solo", "normal", false, {"unmute", "solo " + serial + " exclusive"}},
        {"SOLO", "muted", true, {"unmute", "solo " + serial + " shared"}},
        {"solo", "soloed", false, {"unmute", "clear"}},
        {"solo-x", "normal", false, {"unmute", "solo " + serial + " exclusive"}},
        {"mute", "normal", false, {"unmute", "mute " + serial + " exclusive"}},
        {"mute", "muted", false, {"unmute", "clear"}},
        {"info", "normal", false, {"info 0/0"}},
        {"edit", "soloed", false, {"edit 0/0"}},
        {"select", "normal", false, {}},
        {"nonsense", "normal", false, {}},
    };

    for (const auto& c : cases)
    {
        device.setLayoutState (c.state);
        auto& cell = centre(); // the cell shows the state the snapshot read
        grid->setClickMode (c.mode);
        // "shared" or "exclusive" depends on this program-wide key state; the press itself carries
        // just the left button.
        juce::ModifierKeys::currentModifiers =
            c.ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        page->calls.clear();
        click (cell);
        EXPECT_EQ (page->calls, c.expected) << c.mode << " on " << c.state;
    }

    // Set back, or a held Ctrl would leak into the clicks of later tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    page->calls.clear();
    click (centre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (page->calls, juce::StringArray ("pressed 0/0")) << "the right button is the page's";
}

TEST_F (DeviceGrid, ClicksOnEmptyCellsClearAndOtherPagesDecide)
{
    place ("Q201A", 2, 0, 0);
    makeGrid (GridTestPage::Kind::groupSettings);
    auto& cell = centre();
    // The solo mode is set on purpose: on this page a click on a device must reach the page as a
    // plain press all the same.
    grid->setClickMode ("solo");

    click (cell);
    EXPECT_EQ (page->calls, juce::StringArray ("pressed 0/0"));

    page->calls.clear();
    click (*grid->getCell (1, 2));
    EXPECT_EQ (page->calls, juce::StringArray ("clear")) << "an empty cell clears solo and mute on every page";
}

TEST_F (DeviceGrid, SoloOrMuteAndMuteOrSolo)
{
    auto& device = place ("Q201A", 2, 0, 0);
    const auto serial = juce::String (device.getSerialNumber());
    makeGrid();
    device.setLayoutState ("soloed");
    auto& cell = centre();

    // Both calls end in "mute", because the recording page notes the orders without carrying them
    // out: the cell still shows a soloed device at the second call.
    cell.soloOrMute();
    cell.muteOrSolo();
    EXPECT_EQ (page->calls, juce::StringArray (juce::String ("unmute"), "mute " + serial + " shared", "unmute",
                                               "mute " + serial + " shared"));
}

//==============================================================================
TEST_F (DeviceGrid, PicturesAreTintedByThemeAndStateAndFadedOutsideTheGroup)
{
    auto& device = place ("Q201A", 2, 0, 0);
    makeGrid();
    // A picture of its own, outside any cell; it goes on the page to inherit the themed look and
    // feel.
    DrawImageTestComponent picture (device.getPictureKey());
    EXPECT_EQ (picture.getDrawingName(), "_Q201a_svg");
    picture.setBounds (0, 0, 56, 46);
    page->addAndMakeVisible (picture);

    const juce::Point<int> body (20, 40), detail (28, 13);
    // Far from the expected greys and from red, so a transparent spot cannot pass for a tinted
    // one.
    constexpr juce::uint32 magenta = 0xffff00ff;
    auto image = render (picture, magenta);
    EXPECT_TRUE (near (image.getPixelAt (body.x, body.y), juce::Colour (0xff3c3c3c)));
    EXPECT_TRUE (near (image.getPixelAt (detail.x, detail.y), juce::Colour (0xffd7d7d7)));

    picture.setDrawingColour (juce::Colour (0xffff0000));
    EXPECT_TRUE (near (render (picture, magenta).getPixelAt (body.x, body.y), juce::Colour (0xffff0000)));

    lookAndFeel.setTheme (false);
    // Changing the theme in the look and feel is followed by this broadcast, which JUCE passes on
    // to the page's children, the picture included.
    page->sendLookAndFeelChange();
    image = render (picture, magenta);
    EXPECT_TRUE (near (image.getPixelAt (body.x, body.y), juce::Colour (0xffebebeb))) << "the red is replaced too";
    EXPECT_TRUE (near (image.getPixelAt (detail.x, detail.y), juce::Colour (0xff3d3d3d)));

    lookAndFeel.setTheme (true);
    page->sendLookAndFeelChange();
    EXPECT_TRUE (near (render (picture, magenta).getPixelAt (body.x, body.y), juce::Colour (0xff3c3c3c)));

    device.getModel()->setGroupOn (false);
    // Half opacity over magenta: red and blue become about 255 × 0.5 + 60 × 0.5 = 157, green about
    // 30.
    picture.setInGroup (describeDevice (device).inGroup);
    image = render (picture, magenta);
    EXPECT_TRUE (near (image.getPixelAt (body.x, body.y), over (magenta, juce::Colour (0x803c3c3c)), 16))
        << "half opacity outside the group";
    page->removeChildComponent (&picture);

    // The cell draws the badge over its picture: opaque, outside the group too.
    device.setLayoutState ("soloed");
    // False, because the device is now outside the group and the cell would otherwise stay empty.
    grid->setDevices (describeDevices (list), false);
    grid->refreshCells();
    auto& cell = *grid->getCell (0, 0);
    const auto cellImage = render (cell, magenta);
    const auto badge = cell.getBadgeArea();
    // The badge area is read after the cell was painted, and an empty one would make the probe
    // below meaningless.
    ASSERT_FALSE (badge.isEmpty());
    EXPECT_EQ (cell.getPicture()->getStatusIcon(), 1);
    EXPECT_TRUE (
        near (cellImage.getPixelAt ((int)badge.getX() + 2, (int)badge.getCentreY()), juce::Colour (0xff145f1e)))
        << "the badge is opaque";
}
} // namespace

// A badge's text is drawn whole at the band's font: its word where the cell has room, else its
// abbreviation in the program's language; the badge is as wide as its text, never squeezed into it.
TEST_F (DeviceGrid, ABadgeIsItsWordOrItsAbbreviationAndNeverSqueezed)
{
    auto& device = place ("Q201A", 2, 0, 0);
    makeGrid();
    device.setLayoutState ("soloed");
    poll (device);

    // At full size the badge shows the word "SOLOED" for Japanese too; at half size, 36 × 32, it
    // shows the abbreviation, and that one is translated.
    struct Case
    {
        const char* language;
        int width, height;
        const char* text;
    };

    const Case cases[] = {
        {"", 72, 64, "SOLOED"},       {"Japanese", 72, 64, "SOLOED"}, {"", 36, 32, "SOLO"},
        {"Japanese", 36, 32, "ソロ"}, {"Korean", 36, 32, "솔로"},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (Utils::ApplyLanguage (c.language));
        auto& cell = centre();
        // Resized after centre() and before painting, since the badge is laid out for the size at
        // paint time.
        cell.setSize (c.width, c.height);
        render (cell, white); // painted: the badge is placed
        const auto what = juce::String (c.language) + " " + juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_EQ (cell.getBadgeText(), juce::String::fromUTF8 (c.text)) << what;
        const auto font = juce::Font (cell.getBadgeFontHeight(), juce::Font::bold);
        // The font height must be exactly the band's: a text too wide has to give way to the
        // abbreviation, not to a smaller font.
        EXPECT_EQ (font.getHeight(), HexGridGeometry::computeBadgeBand (c.width, c.height).fontHeight) << what;
        EXPECT_GE (cell.getBadgeArea().getWidth(), font.getStringWidthFloat (cell.getBadgeText())) << what;
        EXPECT_TRUE (cell.getLocalBounds().toFloat().contains (cell.getBadgeArea())) << what;
    }

    // The language holds for the whole program, so it is set back for the tests that follow.
    Utils::ApplyLanguage ("");
}
