/*
 * Opens device settings dialogs by pressing cells on a real group page, then checks which dialog
 * came up, how large it is and what it changes on the page. The page passes a pressed cell to the
 * window opener, whose callback makes the dialog and leaves it in the fixture, where clickCell
 * picks it up. A test places its devices, calls makePage and only then clickCell, which needs the
 * page. One dialog exists at a time, since a new click destroys the one before.
 */
#include "layout/ui/EditGroupComponent.h"
#include "layout/ui/RegisteredWindowOpener.h"
#include "settings/ui/DQ901SettingsComponent.h"
#include "settings/ui/MonTKSettingsComponent.h"
#include "settings/ui/SubGen1SettingsComponent.h"
#include "settings/ui/SubGen2SettingsComponent.h"
#include "settings/ui/WooferSettingsComponent.h"

#include "settings/ui/DialogFixture.h"
#include "ui/TextRoom.h"

#include <typeinfo>

namespace
{
/** The group settings page with every kind of device placed; a plain click on a cell makes the
    dialog the program would show in its call-out box. */
class DialogsFromGroupPageTest : public DialogFixture
{
protected:
    // The dialog and the page were made with a reference to the controller, so they must go before
    // it. Members are destroyed only after this body has run: without the first two resets they
    // would outlive the controller.
    ~DialogsFromGroupPageTest() override
    {
        dialog.reset();
        page.reset();
        controller.reset();
    }

    EditGroupComponent& makePage()
    {
        // The dialog is kept in the fixture instead of being shown in a window. This runs inside
        // pressCell, which is why clickCell can return the dialog straight after the press.
        opener.deviceSettings = [this] (const ControllerSnapshot::Device& device, HexTestComponent& owner)
        { dialog = DeviceSettingsDialogs::create (*controller, device, owner); };
        EditGroupComponent::Options options;
        options.windows = &opener;
        options.showPage = [] (const juce::String&) {};
        options.showMainPage = [] {};
        page = std::make_unique<EditGroupComponent> (*controller, prompts, options);
        page->setSize (900, 650);
        return *page;
    }

    // Returns null both for a cell that is not on the grid and for a press that opened nothing.
    // The fixture keeps ownership: the pointer is good until the next clickCell.
    juce::Component* clickCell (int ring, int index)
    {
        // Without this reset, a press that opens nothing would return the dialog of the previous
        // cell.
        dialog.reset();
        auto* gridCell = page->getGrid()->getCell (ring, index);

        if (gridCell == nullptr)
            return nullptr;

        page->pressCell (*gridCell, false);
        return dialog.get();
    }

    // Declared before the page, which holds a pointer to it, and so destroyed after it.
    RegisteredWindowOpener opener;
    std::unique_ptr<EditGroupComponent> page;
    std::unique_ptr<juce::Component> dialog;
};
} // namespace

TEST_F (DialogsFromGroupPageTest, EachModelsCellOpensItsDialog)
{
    startOnline();
    setInputMode (1);
    placeInGroup ("Q401A", 0x401A01, 0, 0);
    placeInGroup ("Q502A", 0x502A01, 1, 0);
    placeInGroup ("Q901A", 0x901A01, 1, 1);
    placeInGroup ("Q901B", 0x901B01, 1, 2);
    placeInGroup ("R602A", 0x602A01, 1, 3);
    placeInGroup ("Q203A", 0x203A01, 1, 4);
    auto& p = makePage();

    struct Case
    {
        int ring, index;
        // A type_info cannot be copied, but it lives until the program ends, so a reference to it
        // is enough.
        const std::type_info& kind;
        int height;
    };

    // Ring and index repeat the placements above: Q502A was placed at 1, 0, so Case{1, 0} expects
    // the SubGen1SettingsComponent, while Q401A at 0, 0 gets the SubGen2SettingsComponent.
    for (const auto& k :
         {Case{0, 0, typeid (SubGen2SettingsComponent), 400},
          Case{1, 0, typeid (SubGen1SettingsComponent), SubGen1SettingsComponent::height},
          Case{1, 1, typeid (DQ901SettingsComponent), 360}, Case{1, 2, typeid (DQ901SettingsComponent), 360},
          Case{1, 3, typeid (WooferSettingsComponent), 240}, Case{1, 4, typeid (MonitorSettingsComponent), 240}})
    {
        auto* opened = clickCell (k.ring, k.index);
        SCOPED_TRACE (juce::String (k.ring) + "/" + juce::String (k.index));
        ASSERT_NE (opened, nullptr);
        // Compares the exact class of the object; a dynamic_cast would also accept a class derived
        // from the expected one.
        EXPECT_EQ (typeid (*opened), k.kind);
        EXPECT_EQ (opened->getWidth(), 300);
        EXPECT_EQ (opened->getHeight(), k.height);

        // The name editor has the focus when the dialog opens: Escape must reach the call-out box,
        // which closes the dialog.
        juce::TextEditor* name = nullptr;

        // The loop runs on after a match, so the null test is what keeps the first text editor
        // among the children.
        for (auto* child : opened->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && name == nullptr)
                name = editor;

        ASSERT_NE (name, nullptr);
        EXPECT_FALSE (name->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "the name field kept Escape";
    }

    // Q901A and Q901B open the same class, so the type check in the loop cannot tell them apart;
    // the button of pair 8 is checked for that.
    auto* q901b = dynamic_cast<DQ901SettingsComponent*> (clickCell (1, 2));
    ASSERT_NE (q901b, nullptr);
    EXPECT_TRUE (q901b->getChannelButton (8, true).isVisible()) << "the eight-pair model";
    juce::ignoreUnused (p);
}

// The subwoofer dialog's group status brings the group page's crossover up to date.
TEST_F (DialogsFromGroupPageTest, SubwooferGroupStatusUpdatesThePage)
{
    startOnline();
    auto& sub = placeInGroup ("Q401A", 0x401A01, 0, 0);
    // The subwoofer starts outside the group, so that picking "on" below is a real change.
    sub.getModel()->setGroupOn (false);
    placeInGroup ("Q201A", 0x201A01, 1, 0);
    // Any start other than 85 would do: the "85Hz" read at the end must not be a value left from
    // here.
    setCrossoverMode (1, false);
    auto& p = makePage();
    // Work still pending from making the page is done before the click, so it cannot be mistaken
    // for the effect of the status change.
    p.runPendingBassManagement();

    auto* opened = dynamic_cast<SubGen2SettingsComponent*> (clickCell (0, 0));
    ASSERT_NE (opened, nullptr);
    opened->getGroupStatusBox().setSelectedId (SubwooferSettingsBase::groupOnId, juce::sendNotificationSync);
    EXPECT_TRUE (sub.getModel()->isGroupOn());
    EXPECT_EQ (p.getCrossoverBox().getText(), "85Hz");
}

// In a language whose headings run longer than the English ones, and with a monitor of a long
// name, each dialog grows until every heading of one line and every list shows its texts whole.
TEST_F (DialogsFromGroupPageTest, DialogsGrowToTheirTextsInALongerLanguage)
{
    // JUCE takes ownership of the mappings. The destructor removes them even when an ASSERT leaves
    // the test early, so later tests get the untranslated texts again.
    struct Language
    {
        Language()
        {
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
                "language: Test\ncountries: xx\n"
                "\"Bass Management\" = \"Bassmanagement-Einstellungen\"\n"
                "\"Subwoofer Group ID\" = \"Subwoofer-Gruppen-Kennung\"\n"
                "\"Woofer System\" = \"Tieftoner-Erweiterungssystem\"\n"
                "\"AES/EBU Digital Channels on Subwoofer Link\" = \"Digitale AES/EBU-Kanaele auf der "
                "Subwoofer-Verbindung\"\n",
                false));
        }
        ~Language() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    } language;

    startOnline();
    setInputMode (1);
    placeInGroup ("Q401A", 0x401A01, 0, 0);
    placeInGroup ("Q502A", 0x502A01, 1, 0);
    placeInGroup ("Q901A", 0x901A01, 1, 1);
    placeInGroup ("R602A", 0x602A01, 1, 3);
    auto& monitor = placeInGroup ("Q203A", 0x203A01, 1, 4);
    {
        const ControllerOwner::Turn state;
        monitor.setName ("Surround Right Height Rear 3A");
    }
    auto& p = makePage();
    p.updateFromGroup();

    for (const auto& [ring, index] : {std::pair{0, 0}, {1, 0}, {1, 1}, {1, 3}, {1, 4}})
    {
        auto* opened = clickCell (ring, index);
        SCOPED_TRACE (juce::String (ring) + "/" + juce::String (index));
        ASSERT_NE (opened, nullptr);
        EXPECT_GE (opened->getWidth(), 300);

        for (auto* child : opened->getChildren())
        {
            // A hidden control need not fit, so its bounds are not checked.
            if (!child->isVisible())
                continue;

            EXPECT_TRUE (opened->getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();

            // A label lower than two lines of its font counts as a heading of one line: with a
            // font height of 15, one 20 high is checked and one 30 high is not, since its text may
            // wrap.
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty() &&
                                                                  label->getHeight() < 2 * label->getFont().getHeight())
            {
                EXPECT_GE (label->getWidth(), TextRoom::labelWidth (*label)) << label->getText();
            }

            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            {
                // At least, not exactly, the needed width: a box may be wider than its longest
                // item. Item 0 only identifies the box in the failure message.
                EXPECT_GE (box->getWidth(), TextRoom::comboBoxWidth (*box)) << box->getItemText (0);
            }
        }
    }
}
