/*
 * Shows the controller's devices in two special cells and a room grid, and turns the user's
 * choices, drags and buttons into calls on the controller's layout operations. Device data flows
 * one way: followSnapshot and updateDeviceLists both hand a snapshot to showLists, which sorts the
 * devices into three lists and fills the cells and counts from them. A drag starts in cellDragged,
 * which remembers the serial in draggedSerial, and finishes in itemDropped or dragOperationEnded.
 * Replies from prompts and layout operations can arrive after the page is gone, so they hold a
 * SafePointer and check it first.
 */
#include "layout/ui/CreateLayoutComponent.h"

#include "control/AdapterProblem.h"
#include "controller/MainController.h"
#include "layout/LayoutTemplates.h"
#include "platform/PromptService.h"
#include "ui/ControlLog.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextRoom.h"
#include "ui/TextSizes.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
constexpr float labelFontHeight = 15.0f, smallFontHeight = TextSizes::hint, titleFontHeight = 32.0f;
constexpr int buttonWidth = 150, buttonHeight = 32;
constexpr int stepListWidth = 450, stepListHeight = 50;
constexpr int adapterProblemHeight = 50; // three lines of the label font, above the grid

// clang-format off
juce::String placedMessage() { return TRANS ("Monitors on the left side need to be placed in the grid before continuing. Drag the monitor icon to the grid cell that matches its location in the room, then drop it."); }
juce::String resetQuestion() { return TRANS ("Placements of all devices will be cleared and moved to the 'Unplaced' cell, are you sure you want to proceed?"); }
juce::String resetTooltip() { return TRANS ("Clear the layout grid and send all the monitors and subwoofers back to the UnPlaced cell."); }
// clang-format on
} // namespace

// The initialiser list relies on the members' declaration order: options is filled before
// ownSnapshots reads it, and ownSnapshots exists before the snapshots reference is bound to it.
// With a publisher passed in, ownSnapshots stays null and the page does not own what it follows.
CreateLayoutComponent::CreateLayoutComponent (MainController& mainController, PromptService& promptService,
                                              Options pageOptions)
    : controller (mainController), prompts (promptService), options (std::move (pageOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots),
      unplacedCell (KNetDevice::unplacedCell, KNetDevice::unplacedCell, false),
      notUsedCell (KNetDevice::notUsedCell, KNetDevice::notUsedCell, false),
      stepList (1, [this] { return snapshots.get(); })
{
    snapshots.refresh();

    // The setSize call below runs resized, which dereferences grid, so the pointer must not be
    // null even before a template is known.
    grid = std::make_unique<juce::Component>(); // the placeholder until the first choice
    addAndMakeVisible (*grid);

    layoutStyleBox.setEditableText (false);
    layoutStyleBox.setJustificationType (juce::Justification::centredLeft);
    layoutStyleBox.setTooltip (TRANS ("Change and select a placement template."));
    layoutStyleBox.setTextWhenNothingSelected ({});
    layoutStyleBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    layoutStyleBox.getProperties().set ("keptAsItIs", true); // the layouts' names, as the setup stores them
    layoutStyleBox.addListener (this);
    layoutStyleBox.setBounds (8, 74, 150, 24);
    addAndMakeVisible (layoutStyleBox);
    NamedControls::setName (layoutStyleBox, "Layout Style");

    setUpLabel (layoutStyleLabel, TRANS ("Layout Style"), labelFontHeight, juce::Justification::centredLeft);
    layoutStyleLabel.setBounds (8, 50, 150, 24);
    setUpLabel (devicesLabel, TRANS ("Devices"), labelFontHeight, juce::Justification::centredLeft);
    devicesLabel.setBounds (8, 106, 150, 24);

    // The two special cells overlap on purpose of their coordinates: this one covers x 82 to 179
    // and y 130 to 214, the other x 8 to 105 and y 172 to 256, so they share a strip 23 wide and
    // 42 high.
    unplacedCell.setBounds (82, 130, 97, 84);
    addAndMakeVisible (unplacedCell);
    NamedControls::setName (unplacedCell, "UnPlaced");
    setUpLabel (unplacedLabel, TRANS ("UnPlaced"), smallFontHeight, juce::Justification::centred);
    unplacedLabel.setBounds (82, 216, 96, 15);
    // A caption longer than its cell in the language in use reaches to the right, away from the
    // other cell.
    unplacedLabel.setSize (juce::jmax (unplacedLabel.getWidth(), TextRoom::labelWidth (unplacedLabel)), 15);
    setUpLabel (unplacedCount, "0", labelFontHeight, juce::Justification::centred);
    unplacedCount.setBounds (82, 235, 96, 15);

    notUsedCell.setBounds (8, 172, 97, 84);
    addAndMakeVisible (notUsedCell);
    NamedControls::setName (notUsedCell, "Not Used");
    setUpLabel (notUsedLabel, TRANS ("Not Used"), smallFontHeight, juce::Justification::centred);
    notUsedLabel.setBounds (8, 260, 96, 15);
    notUsedLabel.setSize (juce::jmax (notUsedLabel.getWidth(), TextRoom::labelWidth (notUsedLabel)), 15);
    setUpLabel (notUsedCount, "0", labelFontHeight, juce::Justification::centred);
    notUsedCount.setBounds (8, 279, 96, 15);

    setUpLabel (editLayoutLabel, TRANS ("Edit Layout"), titleFontHeight, juce::Justification::centred);
    setUpLabel (layersLabel, TRANS ("Layers"), labelFontHeight, juce::Justification::centredLeft);

    // Layers are numbered from 1 and the array from 0, so layer 3 sits in slot 2.
    for (int layer = 1; layer <= 3; ++layer)
    {
        auto& source = layerSources[static_cast<size_t> (layer - 1)];
        source = std::make_unique<LayerSelectComponent> (layer);
        addChildComponent (*source);
    }

    setUpButton (resetButton, TRANS ("Reset Layout"), resetTooltip());
    resetButton.setBounds (0, 336, buttonWidth, buttonHeight);
    setUpButton (helpButton, TRANS ("Help"), {});
    setUpButton (cancelButton, TRANS ("Cancel"), TRANS ("Cancel the system layout definition."));
    setUpButton (confirmButton, TRANS ("Confirm Layout"),
                 TRANS ("Confirm the system layout and continue to the next phase."));

    addAndMakeVisible (stepList);
    setUpLabel (adapterProblemLabel, {}, labelFontHeight, juce::Justification::centred);
    adapterProblemLabel.setMinimumHorizontalScale (1.0f); // wrapped over its lines, never squeezed
    adapterProblemLabel.setVisible (false);
    // Runs resized at once, so the controls placed there must already be set up; the grid is still
    // the placeholder.
    setSize (initialWidth, initialHeight);

    for (const auto& item : LayoutTemplates::items())
        layoutStyleBox.addItem (item.text, item.id);

    // The first choice is sent synchronously, so comboBoxChanged builds the real grid before this
    // call returns. The device lists are still empty then, and the new grid stays empty until
    // updateDeviceLists fills it just below.
    const auto now = snapshots.get();
    layoutStyleBox.setText (LayoutTemplates::initialChoice (now->layoutName, options.editLayoutMode, now->gridSize),
                            juce::sendNotificationSync);

    updateDeviceLists();

    // setUpLabel and setUpButton make visible whatever they prepare, so the controls that start
    // hidden have to be hidden after those calls.
    layersLabel.setVisible (false);

    for (auto& source : layerSources)
        source->setVisible (false);

    editLayoutLabel.setVisible (false);
    helpButton.setVisible (false);
    stepList.setStep (1);
    setComponentID (PageIds::createLayout);
    setName (PageIds::createLayout);
    // Subscribed last, when the lists and the grid are ready to be updated.
    subscription =
        snapshots.subscribe ([this] (const auto& snapshot, auto changes) { followSnapshot (snapshot, changes); });

    // Without a setup path the page offers no Cancel button.
    if (controller.getSetupPath().isEmpty())
        cancelButton.setVisible (false);
}

CreateLayoutComponent::~CreateLayoutComponent()
{
    // The callback captures a bare this, so the subscription ends before the members it uses are
    // destroyed.
    subscription.reset();
    layoutStyleBox.removeListener (this);
}

void CreateLayoutComponent::setUpLabel (juce::Label& label, const juce::String& text, float fontHeight,
                                        juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

void CreateLayoutComponent::setUpButton (juce::TextButton& button, const juce::String& text,
                                         const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.addListener (this);
    addAndMakeVisible (button);
}

DeviceWindowOpener& CreateLayoutComponent::getWindowOpener()
{
    return options.windows != nullptr ? *options.windows : DeviceWindowOpener::loggingOnly();
}

//==============================================================================
void CreateLayoutComponent::followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
{
    // A network change also puts the step list back to step 1. The second branch is an else
    // because the first already shows the lists; other kinds of change leave the page as it is.
    if ((changes & SnapshotPublisher::networkChange) != 0)
    {
        showLists (snapshot);
        stepList.setStep (1);
    }
    else if ((changes & SnapshotPublisher::commandsRanChange) != 0)
    {
        showLists (snapshot);
    }
}

// Used after the page's own operations: the refresh comes first so that the lists show their
// outcome without waiting for the next published change. followSnapshot skips it because it is
// handed its snapshot.
void CreateLayoutComponent::updateDeviceLists()
{
    snapshots.refresh();
    showLists (snapshots.snapshot());
}

void CreateLayoutComponent::showAdapterProblem (const ControllerSnapshot& snapshot)
{
    // No device can be found while the adapter cannot be opened: the page says why, until it opens.
    const auto text = snapshot.adapter.online ? juce::String() : AdapterProblem::text (snapshot.adapter.openProblem);

    // Text and visibility are both compared, so an unchanged state costs no new layout each time
    // the lists are shown.
    if (text == adapterProblemLabel.getText() && text.isNotEmpty() == adapterProblemLabel.isVisible())
        return;

    adapterProblemLabel.setText (text, juce::dontSendNotification);
    // Set before resized, which reads the visibility to decide whether to reserve the band above
    // the grid.
    adapterProblemLabel.setVisible (text.isNotEmpty());
    resized();
}

// Rebuilds the three lists from scratch, so a device that has moved cannot remain in its old list.
// The devices are copied, and the lists stay as they are until the next call, whatever the
// controller does meanwhile.
void CreateLayoutComponent::showLists (const ControllerSnapshot& snapshot)
{
    showAdapterProblem (snapshot);

    unplacedDevices.clear();
    notUsedDevices.clear();
    placedDevices.clear();

    for (const auto& device : snapshot.devices)
    {
        // The ring number alone decides: the two special values go to their own lists, and a
        // device on ring 2, for example, counts as placed.
        if (device.ring == KNetDevice::unplacedCell)
            unplacedDevices.push_back (device);
        else if (device.ring == KNetDevice::notUsedCell)
            notUsedDevices.push_back (device);
        else
            placedDevices.push_back (device);
    }

    // Null while the placeholder is in place; the special cells and the counts are still updated
    // then.
    if (auto* hexGrid = getGrid())
    {
        // False shows every placed device, whether or not it is in the active group.
        hexGrid->setDevices (placedDevices, false);
        hexGrid->refreshCells();
    }

    showFirstDevice (unplacedCell, unplacedDevices);
    showFirstDevice (notUsedCell, notUsedDevices);
    const auto unplacedText = juce::String (static_cast<int> (unplacedDevices.size()));

    // Compared before the label is overwritten below, so the line is logged only when the number
    // changes.
    if (unplacedText != unplacedCount.getText())
        juce::Logger::writeToLog ("Devices in the UnPlaced cell: " + unplacedText);

    unplacedCount.setText (unplacedText, juce::dontSendNotification);
    notUsedCount.setText (juce::String (static_cast<int> (notUsedDevices.size())), juce::dontSendNotification);
}

// A special cell shows just the front of its list, and the count beneath it tells how many there
// are. When that device has been dragged away, the next in the list takes its place.
void CreateLayoutComponent::showFirstDevice (HexTestComponent& cell, const std::vector<Device>& devices)
{
    if (devices.empty())
    {
        cell.setDevice (nullptr);
        cell.repaint();
        return;
    }

    // The same device only gets its new state; a different one replaces the cell's device.
    if (cell.getSerial() == devices.front().serial)
        cell.updateDevice (devices.front());
    else
        cell.setDevice (&devices.front());

    cell.refresh();
}

//==============================================================================
void CreateLayoutComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &layoutStyleBox)
        return;

    // Matched by the box's text. Text that matches no template keeps the present grid, which is
    // then only filled again.
    const auto item = LayoutTemplates::match (layoutStyleBox.getText());

    if (item)
    {
        // The layout name first: the grid names its cells after it.
        controller.getLayout().chooseLayout (item->text, item->rings);
        // The new grid is complete before the old one leaves the page, and the assignment to grid
        // then deletes the old one. A failure while building therefore leaves the page with a
        // grid.
        auto newGrid = std::make_unique<CustomHexLayoutComponent> (item->rings, true, item->text);
        removeChildComponent (grid.get());
        grid = std::move (newGrid);
        addAndMakeVisible (*grid);
        // The new grid has its own initial size until this fits it between the side columns.
        resized();
    }

    // A new grid starts without devices, so it gets the list kept from the last showLists.
    if (auto* hexGrid = getGrid())
    {
        hexGrid->setDevices (placedDevices, false);
        hexGrid->refreshCells();
        // addAndMakeVisible puts a new grid on top. The UnPlaced cell ends at x 179, beyond a side
        // column of 150, so a grid left in front could cover it and take its mouse events.
        hexGrid->toBack();
    }

    if (item)
    {
        // The new grid's cells, then the line that says they are there.
        if (isShowing())
            ControlLog::logPage (*this);

        juce::Logger::writeToLog ("Layout template: " + juce::String (item->text));
    }
}

void CreateLayoutComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        confirmLayout();
    else if (button == &resetButton)
        resetLayout();
    else if (button == &cancelButton)
        cancel();
}

// Edit mode confirms at once, writes the setup and leaves for the controller page. The wizard
// checks the placements first and goes on to the group page.
void CreateLayoutComponent::confirmLayout()
{
    juce::Component::SafePointer<CreateLayoutComponent> self (this);

    if (options.editLayoutMode)
    {
        controller.getLayout().confirmLayout (false,
                                              [self]
                                              {
                                                  if (self == nullptr)
                                                      return;

                                                  auto& c = self->controller;
                                                  // Written before navigate, because the page and its
                                                  // controller reference may not be used after the
                                                  // switch.
                                                  c.WriteSetup (c.getSetupPath(), false);
                                                  self->navigate (PageIds::monitorController);
                                              });
        return;
    }

    // Refused only when devices wait and none is placed. Five waiting and none placed gives this
    // message; five waiting and one placed gives the question below; none waiting goes straight
    // through, even if all of them are in the Not Used cell.
    if (!unplacedDevices.empty() && placedDevices.empty())
    {
        prompts.inform (PromptService::Icon::info, TRANS ("Monitors need to be placed!"), placedMessage());
        return;
    }

    // Copied into the prompt's callback, which outlives this call, so it captures the SafePointer
    // and no local by reference.
    auto confirm = [self]
    {
        if (self != nullptr)
            self->controller.getLayout().confirmLayout (true,
                                                        [self]
                                                        {
                                                            if (self != nullptr)
                                                                self->navigate (PageIds::editGroup);
                                                        });
    };

    if (unplacedDevices.empty())
    {
        confirm();
        return;
    }

    prompts.ask (TRANS ("Notification"), TRANS ("There are unplaced devices, are you sure you want to proceed?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [confirm] (bool proceed)
                 {
                     if (proceed)
                         confirm();
                 });
}

// Only asks and passes the request on. The lists are not touched here; they follow with the next
// snapshot that reaches showLists.
void CreateLayoutComponent::resetLayout()
{
    prompts.ask (TRANS ("Notification"), resetQuestion(), TRANS ("Yes"), TRANS ("No"),
                 [self = juce::Component::SafePointer<CreateLayoutComponent> (this)] (bool reset)
                 {
                     if (reset && self != nullptr)
                         self->controller.getLayout().resetLayout();
                 });
}

void CreateLayoutComponent::cancel()
{
    navigateToMainPage();
}

// A handler given in the options wins over the main component found through the parents, so the
// page also works outside the main window.
void CreateLayoutComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    if (options.showPage != nullptr)
        options.showPage (pageId);
    else if (auto* main = PageNavigation::hostOf (*this))
        main->showPage (pageId);
    else
        juce::Logger::writeToLog ("The layout page is not in the main window: " + pageId + " not shown");
}

void CreateLayoutComponent::navigateToMainPage()
{
    if (options.showMainPage != nullptr)
        options.showMainPage();
    else if (auto* main = PageNavigation::hostOf (*this))
        main->showMainPage();
}

//==============================================================================
void CreateLayoutComponent::cellDragged (HexTestComponent& cell, const juce::MouseEvent&)
{
    const auto* device = cell.getDevice();

    // Mouse drag events keep coming while the button is held, so a running drag must not be
    // started again. An empty cell has nothing to carry.
    if (device == nullptr || isDragAndDropActive())
        return;

    juce::Image image;

    // Without a picture the image stays null, and JUCE then drags a snapshot of the source cell.
    if (auto* picture = cell.getPicture())
        image = picture->createComponentSnapshot (picture->getLocalBounds(), true, 1.0f)
                    .convertedToFormat (juce::Image::ARGB);

    startDragging (dragDescription (*device), &cell, juce::ScaledImage (image), false);

    // startDragging can decline. The noise starts only when a drag really runs, since otherwise no
    // end of drag would come to stop it.
    if (isDragAndDropActive())
        identifyDraggedDevice (dragDescription (*device));
}

// Pairs with endIdentification: the serial is kept so that the drop or the end of the drag knows
// whose noise is playing.
void CreateLayoutComponent::identifyDraggedDevice (const juce::String& serial)
{
    draggedSerial = serial;
    controller.getLayout().startIdentification (serial);
}

// Also called after a successful drop, but itemDropped has cleared draggedSerial by then, so the
// early return keeps a second end from being sent. Layer drags never set the serial and return the
// same way.
void CreateLayoutComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Released outside every cell: nothing ends the noise but this.
    if (draggedSerial.isEmpty())
        return;

    controller.getLayout().endIdentification (draggedSerial,
                                              [self = juce::Component::SafePointer (this)]
                                              {
                                                  if (self != nullptr)
                                                      self->updateDeviceLists();
                                              });
    draggedSerial.clear();
}

void CreateLayoutComponent::itemDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details)
{
    // Two kinds of drag arrive here, told apart by their source component. For a layer the
    // description is its number, so "2" gives the cell layer 2 and no device moves.
    if (dynamic_cast<LayerSelectComponent*> (details.sourceComponent.get()) != nullptr)
    {
        cell.setLayer (details.description.toString().getIntValue());
        return;
    }

    // The drop is described by value, with the cell's position, name and present device read now,
    // before any refresh can change what the cell shows.
    LayoutOperations::Drop drop;
    drop.serial = details.description.toString();
    drop.targetSerial = cell.getSerial();
    drop.ring = cell.getRing();
    drop.index = cell.getIndex();
    drop.cellName = cell.getName();
    drop.editLayout = options.editLayoutMode;

    if (drop.serial == draggedSerial)
        draggedSerial.clear(); // the drop ends the noise

    // The result is not examined: the lists are read again either way, so the page shows what the
    // controller holds and not what the drag intended.
    controller.getLayout().dropDevice (drop,
                                       [self = juce::Component::SafePointer (this)] (LayoutOperations::DropResult)
                                       {
                                           if (self != nullptr)
                                               self->updateDeviceLists();
                                       });
}

void CreateLayoutComponent::clearCellStates()
{
    controller.clearSoloMute();
    // The cells show copies of the device states, so they are read again once the controller has
    // cleared them.
    updateDeviceLists();
}

//==============================================================================
void CreateLayoutComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The side columns are as wide as their controls' texts need in the language in use.
    const int column = TextRoom::widest (
        {&helpButton, &cancelButton, &confirmButton, &resetButton},
        juce::jmax (sideWidth, layoutStyleBox.getX() + TextRoom::comboBoxWidth (layoutStyleBox)), buttonHeight);
    // The box keeps its left margin inside the column: with a column of 150 and x at 8 it becomes
    // 142 wide.
    layoutStyleBox.setSize (column - layoutStyleBox.getX(), layoutStyleBox.getHeight());
    stepList.setBounds (w / 2 - stepListWidth / 2, 0, stepListWidth, stepListHeight);
    resetButton.setSize (column, buttonHeight);
    helpButton.setBounds (0, h - 87, column, buttonHeight);
    cancelButton.setBounds (0, h - 40, column, buttonHeight);
    confirmButton.setBounds (w - column, h - 40, column, buttonHeight);
    editLayoutLabel.setBounds (w / 2 - 100, 16, 200, 40);
    layersLabel.setBounds (w - 158, 64, 150, 24);

    // A step of 48 with a height of 40 leaves gaps of 8, so the three start at y 88, 136 and 184.
    for (size_t i = 0; i < layerSources.size(); ++i)
        layerSources[i]->setBounds (w - 158, 88 + static_cast<int> (i) * 48, 150, 40);

    // At 600 by 400 with columns of 150 this leaves 300 by 360 from y 40, and the grid becomes a
    // square of 300 at x 150, y 70.
    auto area = getLocalBounds().withTrimmedLeft (column).withTrimmedRight (column).withTrimmedTop (topHeight);

    if (adapterProblemLabel.isVisible())
    {
        // The problem text starts below the step list, not at topHeight. In the same example it
        // takes y 50 to 100, and the grid moves to y 100 with its side still 300.
        area = area.withTop (stepListHeight);
        adapterProblemLabel.setBounds (area.removeFromTop (adapterProblemHeight));
    }
    // A page narrower than its two columns leaves no room between them; the floor of 0 keeps the
    // side from turning negative.
    const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
    grid->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side,
                     side);
}

void CreateLayoutComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
