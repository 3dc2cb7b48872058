/*
 * Drives the layout page as a user would, over a controller and simulated devices, and checks
 * where devices end up, what they are named, which lights they show and which signal commands
 * reached them. A test starts the fixture, finds devices, makes the page, then drags and drops:
 * the drag begins the flashing and the noise, and the drop places, swaps, replaces or refuses and
 * ends both. The controller's work is queued, so runCommands has to run before results are read.
 * Separate tests cover the wizard's step strip, the layer sources, the caption widths and the
 * adapter message.
 */
#include "layout/ui/CreateLayoutComponent.h"

#include "app/ui/PageFactory.h"
#include "controller/LayoutOperations.h"
#include "devices/SpeakerGroup.h"
#include "layout/LayoutTemplates.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"
#include "ui/TextRoom.h"

#include "sim/SimDevice.h"

#include <cerrno>

namespace
{
/** The layout page on a controller over a simulated network; the found devices wait unplaced. */
class LayoutPageTest : public ControllerFixture
{
protected:
    ~LayoutPageTest() override
    {
        // The page refers to the controller and to prompts. Left to the reverse order of the
        // members, prompts would be destroyed before the page, so the page goes first by hand,
        // then the controller.
        page.reset();
        controller.reset();
    }

    KNetDevice& found (const juce::String& model, uint32_t uniqueId)
    {
        // The page can show a device only once a discovery has synchronised it; deviceOf then
        // picks its record by serial number.
        addModel (model, uniqueId);
        discoverAndSync();
        return deviceOf (uniqueId);
    }

    KNetDevice& deviceOf (uint32_t uniqueId)
    {
        // The channel records of a TK subwoofer share its serial number, so this returns whichever
        // record comes first; channelOf picks a single output.
        for (auto* device : controller->copyDeviceList())
            if (device->getSerialNumber() == uniqueId)
                return *device;

        // ADD_FAILURE marks the test as failed but lets it run on, and a reference has to be
        // returned, so the first device fills in; the setup must hold at least one.
        ADD_FAILURE() << "device " << uniqueId << " not found";
        return *setup().getDevice (0);
    }

    CreateLayoutComponent& makePage (bool editLayout = false)
    {
        CreateLayoutComponent::Options options;
        options.editLayoutMode = editLayout;
        options.showPage = [this] (const juce::String& id) { shown.push_back (id); };
        options.showMainPage = [this] { shown.push_back ("main"); };
        // The new page is built before the assignment deletes the one before it, so both live for
        // a moment unless a test resets page first. References to the old page, its grid or its
        // cells are dead afterwards.
        page = std::make_unique<CreateLayoutComponent> (*controller, prompts, options);
        page->setSize (900, 650);
        return *page;
    }

    /** A drop of the device on the cell, as the drag container hands it over, then the controller's
        commands. */
    void drop (KNetDevice& device, HexTestComponent& cell)
    {
        // The source is given as the UnPlaced cell even for a device already on the grid; the
        // description tells which device moves.
        juce::DragAndDropTarget::SourceDetails details (dragDescription (device), &page->getUnplacedCell(), {});
        cell.itemDropped (details);
        runCommands();
    }

    void drag (KNetDevice& device)
    {
        // Starts the identification: the device's lights flash and it plays noise until a drop or
        // the end of the drag.
        page->identifyDraggedDevice (dragDescription (device));
        runCommands();
    }

    /** What the page's drag of this device carries: the description of the device as the page's
        snapshot shows it. */
    juce::String dragDescription (KNetDevice& device)
    {
        // Without the update, a device just placed or found would be looked for in an outdated
        // snapshot. The match is by display name, which the listed descriptions carry as serial.
        page->updateDeviceLists();
        const auto serial = device.getDisplayModelName();

        for (const auto* list : {&page->getUnplacedDevices(), &page->getNotUsedDevices(), &page->getPlacedDevices()})
            for (const auto& listed : *list)
                if (listed.serial == serial)
                    return CreateLayoutComponent::dragDescription (listed);

        ADD_FAILURE() << "the page does not show " << serial;
        return {};
    }

    /** The channel record of this output of the TK subwoofer with this unique id. */
    KNetDevice& channelOf (uint32_t uniqueId, int output)
    {
        for (auto* device : controller->copyDeviceList())
            if (device->isTkMonitor() && device->getSerialNumber() == uniqueId && device->getTkOutput() == output)
                return *device;

        ADD_FAILURE() << "channel " << output << " of " << uniqueId << " not found";
        return *setup().getDevice (0);
    }

    /** The device answers no more (or again); the supervision's next ping finds it so. */
    void setOnline (KNetDevice& device, sim::SimDevice& simulated, bool online)
    {
        if (online)
            simulated.clearReplyFaults();
        else
            simulated.injectReplyFault (sim::ReplyFault::silent, sim::SimNode::always);

        // Held to the end of the method, so that the direct call to checkOnline runs within the
        // controller's turn.
        const ControllerOwner::Turn state;
        device.checkOnline();
    }

    /** The signal states the simulated device received, in order: "noise", "mute-all" or
        "other". */
    static bool endedOnce (const std::vector<juce::String>& states)
    {
        // The sequence noise, other, mute-all passes; noise, mute-all, noise, mute-all does not,
        // since the noise was started twice.
        return states.size() >= 2 && states.front() == "noise" && states.back() == "mute-all" &&
               std::count (states.begin(), states.end(), "noise") == 1;
    }

    static std::vector<juce::String> signalStates (const sim::SimDevice& simulated)
    {
        std::vector<juce::String> states;

        for (const auto& request : simulated.findRequests ("setSignalState"))
            states.push_back (request.fields["noise"] ? "noise" : request.fields["muteAll"] ? "mute-all" : "other");

        return states;
    }

    std::unique_ptr<CreateLayoutComponent> page;
    ScriptedPrompts prompts;
    // Holds the ids of the pages asked for, in order, with "main" for a return to the main page.
    std::vector<juce::String> shown;
};

TEST_F (LayoutPageTest, ADraggedDevicePlaysAtItsClassLevelAndTheDropPlacesItAndEndsTheNoise)
{
    start();
    struct Case
    {
        const char* model;
        float levelDb;
    };
    // -130 dB is also what value_or below puts in when a class has no identification level, so the
    // Q901A row passes with or without one.
    const Case cases[] = {{"Q201A", -18.0f}, {"Q302A", -50.0f}, {"Q401A", -10.0f},
                          {"Q502A", -20.0f}, {"R602A", -18.0f}, {"Q901A", -130.0f}};
    std::vector<KNetDevice*> devices;
    uint32_t id = 0x20A001;

    for (const auto& c : cases)
        devices.push_back (&found (c.model, id++));

    // The devices are found first, so the page opens with all six waiting, and the last round
    // leaves the UnPlaced cell without a device.
    auto& p = makePage();
    p.getLayoutStyleBox().setText ("5.1", juce::sendNotificationSync);
    EXPECT_EQ (p.getUnplacedCount().getText(), juce::String (static_cast<int> (std::size (cases))));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto& device = *devices[i];
        drag (device);
        EXPECT_EQ (device.getLayoutState(), DeviceStateCode::layoutFlashing) << cases[i].model;
        EXPECT_FLOAT_EQ (controller->getVolume(), cases[i].levelDb) << cases[i].model;
        EXPECT_EQ (LayoutOperations::identificationLevelDb (device.getClassName()).value_or (-130.0f),
                   cases[i].levelDb);

        auto* cell = p.getGrid()->getCell (2, static_cast<int> (i));
        ASSERT_NE (cell, nullptr);
        drop (device, *cell);
        EXPECT_EQ (device.getRing(), 2);
        EXPECT_EQ (device.getIndex(), static_cast<int> (i));
        EXPECT_EQ (device.getLayoutState(), DeviceStateCode::layout);
        EXPECT_EQ (p.getPlacedDevices().size(), i + 1);
    }

    // The first round dropped on ring 2, index 0, which the 5.1 template names Center.
    EXPECT_EQ (devices[0]->getName(), "Center") << "named after the channel of its cell";
    EXPECT_EQ (p.getUnplacedCount().getText(), "0");
    EXPECT_EQ (p.getUnplacedCell().getDevice(), nullptr);
}

TEST_F (LayoutPageTest, DropsOnOccupiedCellsSwapOutsideEditLayoutAndAreRefusedOnAnOnlineDeviceInIt)
{
    start();
    auto& first = found ("Q201A", 0x20A001);
    auto& second = found ("Q201A", 0x20A002);
    auto& p = makePage();
    drop (first, *p.getGrid()->getCell (1, 1));
    drop (second, *p.getGrid()->getCell (1, 5));
    const auto secondName = second.getName();

    // first leaves index 1 for the cell of second, which moves to the place first came from. The
    // edit page further down starts from that swapped state, first at 5 and second at 1.
    drag (first);
    drop (first, *p.getGrid()->getCell (1, 5));
    EXPECT_EQ (first.getIndex(), 5);
    EXPECT_EQ (second.getIndex(), 1) << "swapped";

    page.reset();
    auto& edit = makePage (true);
    drag (first);
    // Edit layout takes an occupied cell only to replace an offline device, and second still
    // answers.
    drop (first, *edit.getGrid()->getCell (1, 1));
    EXPECT_EQ (first.getIndex(), 5) << "an online device is not replaced";
    EXPECT_EQ (second.getIndex(), 1);
    EXPECT_EQ (first.getLayoutState(), DeviceStateCode::layout) << "the lights back";
    juce::ignoreUnused (secondName);
}

TEST_F (LayoutPageTest, ADropNamesTheDeviceAfterItsCellAndTheSpecialCellsTakeItOffTheGrid)
{
    start();
    auto& simulated = addModel ("Q201A", 0x20A001);
    addModel ("Q201A", 0x20A002);
    discoverAndSync();
    auto& device = deviceOf (0x20A001);
    auto& waiting = deviceOf (0x20A002);
    const juce::String modelName ("Q201A");
    auto& p = makePage();
    p.getLayoutStyleBox().setText ("5.1", juce::sendNotificationSync);

    struct Case
    {
        const char* where;
        HexTestComponent* cell;
        int ring;
        juce::String name; // after the drop; empty: the placement's own label, with the model name
        juce::String state;
    };
    // Taken after the template is chosen: the choice builds the grid, and the cell pointers in the
    // table must belong to the one in use.
    auto& grid = *p.getGrid();
    // The rows run on one device, and each starts where the row before left it. Their order
    // matters: the name Right has to give way to the model name when the device leaves the grid.
    const Case cases[] = {
        {"the right channel's cell", grid.getCell (3, 2), 3, "Right", DeviceStateCode::layout},
        {"Not Used (empty)", &p.getNotUsedCell(), KNetDevice::notUsedCell, modelName, DeviceStateCode::notPlaced},
        {"a cell without a channel", grid.getCell (2, 3), 2, {}, DeviceStateCode::layout},
        {"UnPlaced (showing another device)", &p.getUnplacedCell(), KNetDevice::unplacedCell, modelName,
         DeviceStateCode::notPlaced},
    };
    ASSERT_EQ (cases[0].cell->getName(), "Right");
    ASSERT_TRUE (cases[2].cell->getName().isEmpty());

    for (const auto& c : cases)
    {
        // Cleared every round, since endedOnce demands exactly one noise in the log.
        simulated.clearRequestLog();
        drag (device);
        drop (device, *c.cell);
        EXPECT_EQ (device.getRing(), c.ring) << c.where;
        if (c.name.isEmpty())
            EXPECT_TRUE (device.getName().endsWith (modelName) && device.getName() != "Right") << device.getName();
        else
            EXPECT_EQ (device.getName(), c.name) << c.where;
        EXPECT_EQ (device.getLayoutState(), c.state) << c.where;
        EXPECT_TRUE (endedOnce (signalStates (simulated))) << c.where;
    }

    // A drop on the UnPlaced cell does not swap, although that cell shows another device; both
    // devices then count as unplaced.
    EXPECT_EQ (waiting.getRing(), KNetDevice::unplacedCell) << "the device the UnPlaced cell showed stays";
    EXPECT_EQ (p.getUnplacedCount().getText(), "2");
    EXPECT_EQ (p.getNotUsedCount().getText(), "0");
}

TEST_F (LayoutPageTest, EditLayoutHandsAnOfflineDevicesPlaceToTheSameModelAndRefusesOtherwiseWithoutARename)
{
    start();
    auto& oldSimulated = addModel ("Q201A", 0x20A001);
    auto& newSimulated = addModel ("Q201A", 0x20A002);
    auto& otherSimulated = addModel ("Q302A", 0x30A003);
    discoverAndSync();
    auto& oldDevice = deviceOf (0x20A001);
    auto& newDevice = deviceOf (0x20A002);
    auto& other = deviceOf (0x30A003);
    // The wizard page places the two devices that the edit page later tries to replace.
    auto& wizard = makePage();
    wizard.getLayoutStyleBox().setText ("5.1", juce::sendNotificationSync);
    drop (oldDevice, *wizard.getGrid()->getCell (3, 2));
    drop (other, *wizard.getGrid()->getCell (1, 1));
    ASSERT_EQ (oldDevice.getName(), "Right");
    const auto otherName = other.getName();

    const auto newName = newDevice.getName();
    auto& p = makePage (true);
    auto& oldCell = *p.getGrid()->getCell (3, 2);

    // Refused: the old device is still online.
    newSimulated.clearRequestLog();
    drag (newDevice);
    drop (newDevice, oldCell);
    EXPECT_EQ (newDevice.getRing(), KNetDevice::unplacedCell) << "online: refused";
    EXPECT_EQ (newDevice.getName(), newName) << "a refused drop renames nothing";
    EXPECT_EQ (newDevice.getLayoutState(), DeviceStateCode::notPlaced) << "the lights as before the drag";
    // A refusal must end the noise as well, or the unit would keep playing with no drag under way.
    EXPECT_TRUE (endedOnce (signalStates (newSimulated)));
    EXPECT_EQ (oldDevice.getRing(), 3);

    // Refused: another model, offline.
    setOnline (other, otherSimulated, false);
    newSimulated.clearRequestLog();
    drag (newDevice);
    // This place is offline now but held by a Q302A, and a Q201A is no replacement for it.
    drop (newDevice, *p.getGrid()->getCell (1, 1));
    EXPECT_EQ (newDevice.getRing(), KNetDevice::unplacedCell) << "another model: refused";
    EXPECT_EQ (newDevice.getName(), newName);
    EXPECT_EQ (newDevice.getLayoutState(), DeviceStateCode::notPlaced);
    EXPECT_TRUE (endedOnce (signalStates (newSimulated)));
    EXPECT_EQ (other.getName(), otherName);

    // Replaced: the same model, offline.
    setOnline (oldDevice, oldSimulated, false);
    newSimulated.clearRequestLog();
    drag (newDevice);
    drop (newDevice, oldCell);
    // The count covers the whole test, so it also proves that neither refusal above logged a
    // replacement.
    EXPECT_EQ (logs.count ("Replaced "), 1);
    EXPECT_TRUE (endedOnce (signalStates (newSimulated)));

    // The record in the cell carries the new unit now; the dragged record stands for the old one,
    // off the grid, its lights no longer flashing.
    EXPECT_EQ (oldDevice.getSerialNumber(), 0x20A002u);
    EXPECT_EQ (oldDevice.getRing(), 3);
    EXPECT_EQ (oldDevice.getName(), "Right");
    EXPECT_EQ (newDevice.getSerialNumber(), 0x20A001u);
    EXPECT_EQ (newDevice.getRing(), KNetDevice::unplacedCell);
    EXPECT_EQ (newDevice.getLayoutState(), DeviceStateCode::notPlaced);
}

TEST_F (LayoutPageTest, TheChannelsOfTwoTkSubwoofersAreEachDraggedPlacedSwappedAndReplacedThemselves)
{
    // The channel records of both units carry the same barcodes ("TK_Cha1".."TK_Cha8").
    start();
    auto& firstUnit = addModel ("RAZ503I", 0x50A001);
    addModel ("RAZ503I", 0x50A002);
    discoverAndSync();
    // Both are output 3 and share a barcode, so a lookup by barcode could not tell the units
    // apart; dragging the second unit's channel while the first one's waits too would expose that.
    auto& first = channelOf (0x50A001, 3);
    auto& second = channelOf (0x50A002, 3);
    ASSERT_EQ (first.getBarcode(), second.getBarcode());
    auto& p = makePage();

    // A drag plays the dragged unit's channel, and its drop places that channel.
    drag (second);
    EXPECT_EQ (second.getLayoutState(), DeviceStateCode::layoutFlashing);
    EXPECT_NE (first.getLayoutState(), DeviceStateCode::layoutFlashing);
    drop (second, *p.getGrid()->getCell (1, 1));
    EXPECT_EQ (second.getRing(), 1);
    EXPECT_EQ (second.getLayoutState(), DeviceStateCode::layout);
    EXPECT_EQ (first.getRing(), KNetDevice::unplacedCell);

    // Swap: the second unit's channel dropped on the first unit's.
    drop (first, *p.getGrid()->getCell (1, 2));
    ASSERT_EQ (first.getIndex(), 2);
    drag (second);
    drop (second, *p.getGrid()->getCell (1, 2));
    EXPECT_EQ (second.getIndex(), 2);
    EXPECT_EQ (first.getIndex(), 1) << "swapped";

    // Edit layout: onto an empty cell, then onto the offline first unit's channel of its place.
    page.reset();
    auto& edit = makePage (true);
    // Output 4 of the second unit: dropping it must leave output 4 of the first unit where it is.
    auto& secondOther = channelOf (0x50A002, 4);
    drag (secondOther);
    drop (secondOther, *edit.getGrid()->getCell (2, 0));
    EXPECT_EQ (secondOther.getRing(), 2);
    EXPECT_EQ (channelOf (0x50A001, 4).getRing(), KNetDevice::unplacedCell);

    setOnline (deviceOf (0x50A001), firstUnit, false);
    {
        // setOnline pinged one record of the unit; the channel on the cell is checked by itself,
        // so that the drop finds it offline.
        const ControllerOwner::Turn state;
        first.checkOnline();
    }
    ASSERT_FALSE (first.isOnline());
    // The model is the same and the cell's device is offline, yet the drop is refused, because
    // output 4 cannot take the place of output 3; secondOther keeps ring 2.
    drag (secondOther);
    drop (secondOther, *edit.getGrid()->getCell (1, 1));
    EXPECT_EQ (first.getSerialNumber(), 0x50A001u) << "another output is no replacement of the channel";
    EXPECT_EQ (secondOther.getRing(), 2);

    drag (second);
    drop (second, *edit.getGrid()->getCell (1, 1));
    EXPECT_EQ (logs.count ("Replaced "), 1);
    EXPECT_EQ (first.getSerialNumber(), 0x50A002u) << "the record on the cell carries the second unit";
    EXPECT_EQ (first.getRing(), 1);

    // Only the two channels changed hands: every record keeps the group's model of its own.
    for (int i = 0; i < setup().getNumDevices(); ++i)
    {
        auto& d = *setup().getDevice (i);
        ASSERT_NE (d.getModel(), nullptr);
        // A record whose serial number changed without its model following would differ here.
        EXPECT_EQ (d.getModel()->getSerialText(), d.getDisplayModelName()) << d.getName();
    }
}

TEST_F (LayoutPageTest, ADeviceGoingOfflineWhileDraggedIsPlacedOrRestoredWithoutItsLightsFlashing)
{
    start();
    // Index 0 is the device released outside the cells, index 1 the one dropped, so the second
    // round starts with a device that still answers.
    sim::SimDevice* simulatedDevices[] = {&addModel ("Q201A", 0x20A001), &addModel ("Q201A", 0x20A002)};
    discoverAndSync();
    auto& p = makePage();

    for (const bool dropped : {false, true})
    {
        auto& simulated = *simulatedDevices[dropped ? 1 : 0];
        auto& device = deviceOf (dropped ? 0x20A002 : 0x20A001);
        drag (device);
        // The device goes silent after the noise began, so the command that ends it is sent but
        // cannot arrive.
        setOnline (device, simulated, false);

        if (dropped)
        {
            drop (device, *p.getGrid()->getCell (1, 1));
            EXPECT_EQ (device.getRing(), 1) << "placed while offline";
        }
        else
        {
            juce::DragAndDropTarget::SourceDetails details (dragDescription (device), &p.getUnplacedCell(), {});
            p.dragOperationEnded (details);
            runCommands();
            EXPECT_EQ (device.getRing(), KNetDevice::unplacedCell);
        }

        EXPECT_NE (device.getLayoutState(), DeviceStateCode::layoutFlashing) << dropped;
        EXPECT_EQ (signalStates (simulated).back(), "noise") << "nothing reaches it";

        EXPECT_GE (logs.count ("The signal state was not taken by"), 1) << "the end of the noise is tried";
    }
}

TEST_F (LayoutPageTest, ADropOfAnUnknownDeviceOrAReleaseOutsideTheCellsChangesNoPlacement)
{
    start();
    auto& device = found ("Q201A", 0x20A001);
    auto& p = makePage();
    // The description matches no device on the page, so the drop has nothing to place. The same
    // details serve for the release below, where the page must still end the noise of the device
    // it identified at the drag.
    juce::DragAndDropTarget::SourceDetails details ("no-such-device", &p.getUnplacedCell(), {});
    p.getGrid()->getCell (1, 1)->itemDropped (details);
    runCommands();
    EXPECT_EQ (device.getRing(), KNetDevice::unplacedCell);

    drag (device);
    p.dragOperationEnded (details);
    runCommands();
    EXPECT_EQ (device.getLayoutState(), DeviceStateCode::notPlaced) << "the noise ended, the state before the drag";
}

TEST_F (LayoutPageTest, TheTemplateChoiceBuildsTheGridAndStoresTheNameAsListed)
{
    start();
    auto& p = makePage();
    EXPECT_EQ (p.getGrid()->getRingCount(), 3) << "the wizard starts on Stereo";

    struct Case
    {
        const char* typed;
        int rings;
        const char* stored;
    };
    // The rows run in order on one page. Case is ignored on entry but the listed spelling is
    // stored: large becomes Large, HUGE becomes Huge.
    const Case cases[] = {{"Sony 360RA", 5, "Sony 360RA"},
                          {"Small", 3, "Small"},
                          {"large", 5, "Large"},
                          {"HUGE", 6, "Huge"},
                          {"", 6, "Huge"},
                          {"9.1.6", 4, "9.1.6"}};

    for (const auto& c : cases)
    {
        p.getLayoutStyleBox().setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (p.getGrid()->getRingCount(), c.rings) << c.typed;
        EXPECT_EQ (setup().getLayoutSize(), c.stored) << c.typed;
        EXPECT_EQ (setup().getGridSize(), c.rings) << c.typed;
    }

    // With true the third argument picks a room size: 4 gives Medium, 7 and 0 give Huge. With
    // false the choice is Stereo, although 5 is passed.
    EXPECT_EQ (LayoutTemplates::initialChoice ("", true, 7), "Huge");
    EXPECT_EQ (LayoutTemplates::initialChoice ("", true, 4), "Medium");
    EXPECT_EQ (LayoutTemplates::initialChoice ("", true, 0), "Huge");
    EXPECT_EQ (LayoutTemplates::initialChoice ("", false, 5), "Stereo");
    EXPECT_FALSE (LayoutTemplates::match (juce::String::repeatedString ("x", 300)).has_value());
}

TEST_F (LayoutPageTest, ConfirmLayoutAsksAboutUnplacedDevicesAndSetsTheCrossover)
{
    start();
    auto& monitor = found ("Q201A", 0x20A001);
    auto& other = found ("Q201A", 0x20A002);
    auto& p = makePage();
    EXPECT_FALSE (p.getCancelButton().isVisible()) << "no setup file yet";

    // With nothing placed the page only reports; the question about unplaced devices comes once a
    // device is on the grid.
    p.confirmLayout();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Monitors need to be placed!");
    EXPECT_TRUE (shown.empty());

    drop (monitor, *p.getGrid()->getCell (1, 1));
    p.confirmLayout(); // "No"
    runCommands();
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].message, "There are unplaced devices, are you sure you want to proceed?");
    EXPECT_TRUE (shown.empty());

    // prompts answers No until an answer is set, and it has to be set before confirmLayout asks.
    prompts.answer (true);
    p.confirmLayout();
    runCommands();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], PageIds::editGroup);
    // The start values differ from the expected 1 and true, so the call has to write both.
    int hz = 0;
    bool global = false;
    setup().getActiveGroup()->getCrossoverMode (hz, global);
    EXPECT_EQ (hz, 1) << "full band without a subwoofer";
    EXPECT_TRUE (global);
    juce::ignoreUnused (other);
}

TEST_F (LayoutPageTest, ResetLayoutAfterItsQuestionSendsEveryDeviceBack)
{
    start();
    auto& monitor = found ("Q201A", 0x20A001);
    auto& p = makePage();
    drop (monitor, *p.getGrid()->getCell (1, 1));

    p.resetLayout(); // "No"
    runCommands();
    EXPECT_EQ (monitor.getRing(), 1);

    prompts.answer (true);
    p.resetLayout();
    runCommands();
    EXPECT_EQ (monitor.getRing(), KNetDevice::unplacedCell);
    // The lists are refreshed before the count and the cell are read, so both show the state after
    // the reset.
    p.updateDeviceLists();
    EXPECT_EQ (p.getUnplacedCount().getText(), "1");
    EXPECT_EQ (p.getUnplacedCell().getSerial(), monitor.getDisplayModelName());
}

TEST (WizardStepList, MarksTheCurrentStepBoldAndTheUnusablePhasesItalic)
{
    auto snapshot = std::make_shared<ControllerSnapshot>();
    // The strip asks this function for its snapshot. The shared pointer is captured by copy, so
    // the flag set further down reaches the strip made after it.
    TextProgressComponent strip (4, [snapshot] { return snapshot; });
    EXPECT_EQ (strip.getTitleLabel().getText(), "SyncTune - Phase Calibration of the Group");
    EXPECT_TRUE (strip.getStepLabel (4).getFont().isItalic()) << "the italic rule runs after the bold one";
    EXPECT_FALSE (strip.getStepLabel (4).getFont().isBold());
    EXPECT_TRUE (strip.getStepLabel (5).getFont().isItalic());
    EXPECT_EQ (strip.getStepLabel (4).getFont().getHeight(), 15.0f);

    TextProgressComponent outside (9, [snapshot] { return snapshot; });
    EXPECT_EQ (outside.getTitleLabel().getText(), "Roomfit - Acoustic Calibration of the Group");
    EXPECT_FALSE (outside.getStepLabel (1).getFont().isBold());

    snapshot->bassManagementActive = true;
    // With bass management active step 4 is usable and loses its italics; step 1 is the current
    // one and bold.
    TextProgressComponent layout (1, [snapshot] { return snapshot; });
    EXPECT_TRUE (layout.getStepLabel (1).getFont().isBold());
    EXPECT_FALSE (layout.getStepLabel (4).getFont().isItalic());
}

// A step longer in the language in use than its column: the steps in one strip each take the width
// their texts need at the current step's font, so none is cut; they stay inside the strip, in order.
TEST (WizardStepList, ALongStepTakesTheWidthItsTextNeeds)
{
    // JUCE takes ownership of the mappings, and passing nullptr deletes them. The strip is built
    // in between because it takes its texts then; resetting at once keeps the other tests in
    // English.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("\"Layout\" = \"Disposizione\"", false));
    auto snapshot = std::make_shared<ControllerSnapshot>();
    TextProgressComponent strip (1, [snapshot] { return snapshot; });
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    strip.setSize (TextProgressComponent::width, TextProgressComponent::height);

    ASSERT_EQ (strip.getStepLabel (1).getText(), "Disposizione");
    ASSERT_TRUE (strip.getStepLabel (1).getFont().isBold());
    // The right edge of the step before: each label has to start at or after it, so no two
    // overlap.
    int right = 0;

    for (int step = 1; step <= TextProgressComponent::numSteps; ++step)
    {
        const auto& label = strip.getStepLabel (step);
        EXPECT_GE (label.getWidth(), TextRoom::labelWidth (label)) << step;
        EXPECT_GE (label.getX(), right) << step;
        right = label.getRight();
    }

    EXPECT_LE (right, strip.getWidth());

    TextProgressComponent english (1, [snapshot] { return snapshot; });
    english.setSize (TextProgressComponent::width, TextProgressComponent::height);
    EXPECT_EQ (english.getStepLabel (2).getBounds(), juce::Rectangle<int> (90, 28, 90, 20))
        << "short texts: columns of 90";
}

TEST (LayerSources, CarryTheirNumberInTheirColour)
{
    const std::pair<int, juce::uint32> cases[] = {{1, 0xff0000cd}, {2, 0xffffa500}, {3, 0xffff0000}, {7, 0xff808080}};

    for (const auto& [layer, colour] : cases)
    {
        LayerSelectComponent source (layer);
        EXPECT_EQ (source.getLabel().getText(), "Layer " + juce::String (layer));
        EXPECT_EQ (source.getLabel().findColour (juce::Label::textColourId), juce::Colour (colour));
        // Both start as true, so the call has to clear them. The label lets clicks through to the
        // component under it, which is what gets dragged.
        bool self = true, children = true;
        source.getLabel().getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        EXPECT_FALSE (source.startDrag()) << "no drag container";
    }
}
} // namespace

// The captions under the UnPlaced and Not Used cells, longer in the language in use than their cells:
// each takes the width its text needs on one line, from where it starts under its cell.
TEST_F (LayoutPageTest, TheCellCaptionsTakeTheWidthTheirTextsNeed)
{
    start();
    // Set only around makePage, because the captions take their texts when the page is built.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::String::fromUTF8 ("\"UnPlaced\" = \"Não posicionados de todo\"\n\"Not Used\" = \"Não usados de todo\""),
        false));
    auto& layout = makePage();
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    for (auto* caption : {&layout.getUnplacedLabel(), &layout.getNotUsedLabel()})
    {
        ASSERT_TRUE (caption->getText().endsWith ("de todo"));
        EXPECT_GT (caption->getWidth(), 96) << caption->getText();
        EXPECT_EQ (caption->getWidth(), TextRoom::labelWidth (*caption)) << caption->getText();
    }

    EXPECT_EQ (layout.getUnplacedLabel().getX(), layout.getUnplacedCount().getX()) << "starts under its cell";
}

// While the adapter is plugged in but cannot be opened no device can be found: the empty page says
// why, with the system's reason, above the grid; once the adapter opens (no restart) the sentence
// goes and the grid has its room back.
TEST_F (LayoutPageTest, SaysWhyTheAdapterCannotBeOpenedUntilItOpens)
{
    // Set before start, so that the first attempt to open the adapter is refused already; EACCES
    // is what becomes "Permission denied" in the sentence.
    network->setOpenRefused (true, EACCES);
    start();
    auto& p = makePage();
    // Taken before the page hears of the problem, to compare with the room the grid gets back at
    // the end.
    const auto gridBounds = p.getGrid()->getBounds();
    // The order matters: a new attempt to connect, then the supervision that notices its result,
    // then the page's update. Without the dispatch the announcement would stay pending and the
    // page unchanged.
    auto cycle = [this]
    {
        controller->getEngine()->getLink().connect(); // the link's thread tries again
        controller->getSupervision().supervise();
        controller->networkChanged.dispatchPendingMessages(); // the page follows the announcement
    };

    cycle();
    auto& label = p.getAdapterProblemLabel();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "The adapter is connected but cannot be opened: Permission denied. Install the "
                                "program's udev rule and plug the adapter in again.");
    EXPECT_TRUE (p.getUnplacedDevices().empty());
    EXPECT_FALSE (label.getBounds().intersects (p.getGrid()->getBounds())) << "the sentence hides no cell";

    network->setOpenRefused (false);
    // Lifting the refusal alone changes nothing on the page; the next cycle has to open the
    // adapter first.
    cycle();
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.getText(), "");
    EXPECT_EQ (p.getGrid()->getBounds(), gridBounds);
}
