/*
 * Opens the settings dialogs of a woofer and of a TK monitor on simulated devices and checks what
 * they show and what they store. The woofer tests go online, place devices in a group, write
 * partner texts into the models and only then open the dialog, because opening it already settles
 * the pairing. Results are read back from the models as well as from the partner box. The TK tests
 * first fix the static mapping from output to pair and letter, then compare the open dialog's
 * labels with it.
 */
#include "settings/ui/MonTKSettingsComponent.h"
#include "settings/ui/WooferSettingsComponent.h"

#include "settings/ui/DialogFixture.h"
#include "ui/TextRoom.h"

namespace
{
class WooferDialogTest : public DialogFixture
{
protected:
    // Also the key for sim(), so the request log that is read belongs to the woofer placed here.
    static constexpr uint32_t wooferId = 0x602A01;

    KNetDevice& woofer() { return placeInGroup ("R602A", wooferId, 0, 0); }
    static juce::String serialOf (KNetDevice& device) { return device.getModel()->getSerialText(); }
    // The two ends store different texts: a candidate holds the woofer's serial, the woofer holds
    // the candidate's unique id text. A released candidate holds "0".
    static juce::String partnerOf (KNetDevice& device) { return device.getModel()->getPhaseCalibratedWith(); }
};

using TkDialogTest = DialogFixture;
} // namespace

TEST_F (WooferDialogTest, WithoutCandidatesOnlyNoneAndOwnPartnerKept)
{
    startOnline();
    auto& device = woofer();
    placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& named = placeInGroup ("Q202A", 0x202A01, 1, 1);
    // This device names the woofer and still is not offered: the box has one item, "None".
    named.getModel()->setPhaseCalibratedWith (serialOf (device));
    device.getModel()->setPhaseCalibratedWith ("4242");

    auto d = open<WooferSettingsComponent> (device);
    dispatch();
    EXPECT_EQ (d->getHeight(), 240);
    EXPECT_FALSE (d->getCrossoverBox().isVisible());
    ASSERT_EQ (d->getPartnerBox().getNumItems(), 1);
    EXPECT_EQ (d->getPartnerBox().getText(), "None");
    EXPECT_EQ (partnerOf (device), "4242") << "None only releases";
}

// Two candidates naming the woofer extension: the later is chosen and paired both ways, the
// earlier released; a candidate outside the group is neither listed nor released.
TEST_F (WooferDialogTest, LaterNamingCandidateWinsAndOutsidersAreLeftAlone)
{
    startOnline();
    auto& device = woofer();
    auto& first = placeInGroup ("Q203A", 0x203A01, 1, 0);
    auto& outside = placeInGroup ("Q205A", 0x205A01, 1, 1);
    auto& second = placeInGroup ("Q208A", 0x208A01, 1, 2);
    // Taken out of the group but still naming the woofer, so membership alone decides that it is
    // passed over.
    outside.getModel()->setGroupOn (false);

    for (auto* m : {&first, &outside, &second})
        m->getModel()->setPhaseCalibratedWith (serialOf (device));

    auto d = open<WooferSettingsComponent> (device);
    dispatch();
    // "None" at index 0, then first and second; index 2 is therefore second.
    ASSERT_EQ (d->getPartnerBox().getNumItems(), 3);
    EXPECT_EQ (d->getPartnerBox().getSelectedItemIndex(), 2);
    EXPECT_EQ (partnerOf (first), "0");
    EXPECT_EQ (partnerOf (second), serialOf (device));
    EXPECT_EQ (partnerOf (device), second.getUniqueIdText());
    EXPECT_EQ (partnerOf (outside), serialOf (device));

    // The synchronous notification runs the box's handler before the call returns, so the models
    // can be read on the next line.
    d->getPartnerBox().setSelectedId (WooferSettingsComponent::noneId, juce::sendNotificationSync);
    EXPECT_EQ (partnerOf (second), "0");
    EXPECT_EQ (partnerOf (device), second.getUniqueIdText()) << "the extension keeps its former partner";
}

TEST_F (WooferDialogTest, NamesWithColonsAndEmptyNamesPair)
{
    startOnline();
    auto& device = woofer();
    auto& colon = placeInGroup ("Q203A", 0x203A01, 1, 0);
    auto& empty = placeInGroup ("Q207B", 0x207B01, 1, 1);
    // The name contains " : ", the same text that joins name and id in a box item. Cutting the id
    // out of the item's text at the first separator would pair the wrong text.
    colon.setName ("Main : left: wide");
    empty.setName ({});
    // Cleared after placing the devices, so the check at the end covers the opening and both
    // selections.
    sim (wooferId).clearRequestLog();

    auto d = open<WooferSettingsComponent> (device);
    dispatch();
    auto& box = d->getPartnerBox();
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (2), " : " + empty.getUniqueIdText());

    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (partnerOf (colon), serialOf (device));
    EXPECT_EQ (partnerOf (device), colon.getUniqueIdText());

    // Moving from one candidate to another has to release the earlier one as well as pair the new
    // one.
    box.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (partnerOf (colon), "0");
    EXPECT_EQ (partnerOf (empty), serialOf (device));
    EXPECT_TRUE (sim (wooferId).getRequestLog().empty()) << "nothing is sent";
}

TEST_F (TkDialogTest, OutputPairAndLetterFromTheOutput)
{
    struct Case
    {
        int output;
        int pair;
        const char* letter;
    };

    // The pairs follow (output + 1) / 2 in whole numbers: 7 and 8 both give 4, 0 gives 0 and 9
    // gives 5. Odd outputs are "A", even ones "B".
    for (const auto& k :
         {Case{1, 1, "A"}, Case{2, 1, "B"}, Case{7, 4, "A"}, Case{8, 4, "B"}, Case{0, 0, "B"}, Case{9, 5, "A"}})
    {
        EXPECT_EQ (MonTKSettingsComponent::pairOfOutput (k.output), k.pair) << k.output;
        EXPECT_EQ (MonTKSettingsComponent::letterOfOutput (k.output), k.letter) << k.output;
    }
}

TEST_F (TkDialogTest, OpensOnATkMonitorWithItsCalibrationGroup)
{
    startOnline();
    placeInGroup ("RAZ503I", 0x50F006, 0, 0);
    KNetDevice* tk = nullptr;

    for (auto* device : controller->copyDeviceList())
        if (device->getClassName() == "TKMonitorGen1" && device->getModel() != nullptr)
            tk = device;

    // The skip leaves the test here, so the null pointer is not used below.
    if (tk == nullptr)
        GTEST_SKIP() << "the setup holds no TK monitor";

    tk->getModel()->setGroupOn (true);

    // 3 is shown as stored; 150 and -1 are shown as 0. The model keeps 150 and -1 all the same:
    // opening the dialog does not write the shown value back.
    for (const int stored : {3, 150, -1})
    {
        tk->getModel()->setCalibrationGroupId (stored);
        auto d = open<MonTKSettingsComponent> (*tk);
        dispatch();
        SCOPED_TRACE (stored);
        EXPECT_EQ (d->getHeight(), 260);
        EXPECT_EQ (d->getCalibrationGroupSlider().getValue(), stored == 3 ? 3.0 : 0.0);
        EXPECT_EQ (tk->getModel()->getCalibrationGroupId(), stored);
        EXPECT_FALSE (d->getAnalogButton().isVisible());
        const int output = tk->getModel()->getTkOutput();
        EXPECT_EQ (d->getOutputLabel().getText(), juce::String (MonTKSettingsComponent::pairOfOutput (output)));
        EXPECT_EQ (d->getChannelLabel().getText(), MonTKSettingsComponent::letterOfOutput (output));
    }
}

// A heading longer in the language in use than the right column's least width: the column and the
// panel grow until it is shown whole on one line (the partner's row grows with them).
TEST_F (WooferDialogTest, RightColumnTakesItsLongestHeading)
{
    // JUCE takes ownership of the mappings and applies them to the whole process, so they must be
    // in place before the dialog builds its labels.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("\"Calibration Group ID\" = \"ID du groupe de calibrage, bien plus long\"", false));
    startOnline();
    auto& device = woofer();
    auto d = open<WooferSettingsComponent> (device);
    dispatch();
    // Restored before the first assertion that can end the test, so later tests do not inherit the
    // translation.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    juce::Label* heading = nullptr;

    // Found by its translated beginning, so a null heading can also mean that the translation was
    // not used.
    for (auto* child : d->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText().startsWith ("ID du groupe"))
                heading = label;

    ASSERT_NE (heading, nullptr);
    EXPECT_GE (heading->getWidth(), TextRoom::labelWidth (*heading));
    EXPECT_LE (heading->getRight(), d->getWidth());
    EXPECT_GT (d->getWidth(), DeviceSettingsFrame::width);
    EXPECT_EQ (d->getPartnerBox().getRight(), heading->getRight()) << "the partner's row keeps to the right margin";
}
