#pragma once

#include "controller/LayoutOperations.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/HexTestComponent.h"
#include "layout/ui/LayerSelectComponent.h"
#include "layout/ui/TextProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MainController;
class PromptService;

/** What the program gives the layout page where it is put together. */
struct CreateLayoutOptions
{
    bool editLayoutMode = false;
    SnapshotPublisher* snapshots = nullptr;                    // nullptr: the page follows the controller itself
    DeviceWindowOpener* windows = nullptr;                     // nullptr: DeviceWindowOpener::loggingOnly()
    std::function<void (const juce::String& pageId)> showPage; // nullptr: the main component's
    std::function<void()> showMainPage;                        // nullptr: the main component's
};

/** The first page of the set-up wizard, and the page on which an existing layout is edited: a
    template or room size chosen in the layout style box gives the room grid its rings and channel
    names; found devices wait in the "UnPlaced" cell and are dragged onto their places (each plays
    its identification noise while it is dragged) or onto the "Not Used" cell. Reset Layout sends
    every device back; Confirm Layout moves on to the group settings page (wizard) or saves and
    returns to the main control view (edit layout).

    The page shows the controller's snapshot and changes the layout through the controller's
    LayoutOperations, named by serial text. Message thread only. */
class CreateLayoutComponent : public juce::Component,
                              public juce::DragAndDropContainer,
                              public juce::ComboBox::Listener,
                              public juce::Button::Listener,
                              public GridHostPage
{
public:
    using Options = CreateLayoutOptions;
    using Device = ControllerSnapshot::Device;

    static constexpr int sideWidth = 150, topHeight = 40;

    CreateLayoutComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~CreateLayoutComponent() override;

    /** The three lists again from a new snapshot, the grid's devices, the two special cells and
        their counts. */
    void updateDeviceLists();

    bool isEditLayoutMode() const { return options.editLayoutMode; }

    /** The page's three device lists (by ring: -1, -10, any other), in the setup's order. */
    const std::vector<Device>& getUnplacedDevices() const { return unplacedDevices; }
    const std::vector<Device>& getNotUsedDevices() const { return notUsedDevices; }
    const std::vector<Device>& getPlacedDevices() const { return placedDevices; }

    /** What a device drag carries: the device's serial text, which names it alone in the setup
        (the channels of two TK subwoofers share their barcodes). */
    static juce::String dragDescription (const Device& device) { return device.serial; }

    /** The dragged device's identification (once the drag runs) and its end without a drop. */
    void identifyDraggedDevice (const juce::String& serial);
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

    void confirmLayout();
    void resetLayout();
    void cancel();

    //==============================================================================
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    void cellDragged (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void itemDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override;

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return dynamic_cast<CustomHexLayoutComponent*> (grid.get()); }
    juce::ComboBox& getLayoutStyleBox() { return layoutStyleBox; }
    HexTestComponent& getUnplacedCell() { return unplacedCell; }
    HexTestComponent& getNotUsedCell() { return notUsedCell; }
    juce::Label& getUnplacedLabel() { return unplacedLabel; }
    juce::Label& getUnplacedCount() { return unplacedCount; }
    juce::Label& getNotUsedLabel() { return notUsedLabel; }
    juce::Label& getNotUsedCount() { return notUsedCount; }
    juce::TextButton& getHelpButton() { return helpButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    TextProgressComponent& getStepList() { return stepList; }
    SnapshotPublisher& getSnapshots() { return snapshots; }
    juce::Label& getAdapterProblemLabel() { return adapterProblemLabel; }

private:
    void followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes);
    void showLists (const ControllerSnapshot& snapshot);
    void showAdapterProblem (const ControllerSnapshot& snapshot);
    void showFirstDevice (HexTestComponent& cell, const std::vector<Device>& devices);
    void setUpLabel (juce::Label& label, const juce::String& text, float fontHeight, juce::Justification justification);
    void setUpButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip);
    void navigate (const juce::String& pageId);
    void navigateToMainPage();

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    std::vector<Device> unplacedDevices, notUsedDevices, placedDevices;
    std::unique_ptr<juce::Component> grid;
    juce::Label layoutStyleLabel, devicesLabel, unplacedLabel, unplacedCount, notUsedLabel, notUsedCount;
    juce::ComboBox layoutStyleBox;
    HexTestComponent unplacedCell, notUsedCell;
    juce::TextButton resetButton, helpButton, cancelButton, confirmButton;
    juce::Label editLayoutLabel, layersLabel;
    juce::Label adapterProblemLabel; // why the adapter cannot be opened; hidden while there is no reason
    std::array<std::unique_ptr<LayerSelectComponent>, 3> layerSources;
    TextProgressComponent stepList;
    juce::String draggedSerial; // the device whose noise plays until its drop
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateLayoutComponent)
};
