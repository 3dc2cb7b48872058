#include "support/ControllerFixture.h"

namespace
{
/** A controller with a woofer extension, accepted and refused monitors and subwoofers found. */
class PairSelectionTest : public ControllerFixture, public juce::ChangeListener
{
protected:
    PairSelectionTest()
    {
        start();
        for (const auto& [model, id] : std::vector<std::pair<juce::String, uint32_t>>{
                 {"R601A", 601}, {"R601A", 602}, {"Q203A", 203}, {"Q208A", 208}, {"Q201A", 201}, {"Q401A", 401}})
            addModel (model, id);
        discoverAndSync();
        controller->networkChanged.addChangeListener (this);
    }

    ~PairSelectionTest() override { controller->networkChanged.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++notifications; }

    /** Sends pending change messages. */
    int notificationsNow()
    {
        controller->networkChanged.dispatchPendingMessages();
        return notifications;
    }

    KNetDevice& device (uint32_t id)
    {
        for (auto* d : controller->copyDeviceList())
            if (d->getSerialNumber() == id)
                return *d;
        ADD_FAILURE() << id;
        return *setup().getDevice (0);
    }

    juce::String name (uint32_t id) { return device (id).getDisplayModelName(); }

    /** A click on a page: the selection posted, then the controller thread's turn; whether the
        completion was told the device was taken. */
    bool selectWooferSystem (uint32_t id) { return select (&MainController::selectWooferSystemPair, name (id)); }
    bool selectPhaseAlignment (uint32_t id) { return select (&MainController::selectPhaseAlignmentPair, name (id)); }

    bool select (void (MainController::*selection) (const juce::String&, std::function<void (bool)>),
                 const juce::String& serial)
    {
        std::optional<bool> taken;
        (controller.get()->*selection) (serial, [&taken] (bool accepted) { taken = accepted; });
        runCommands();
        EXPECT_TRUE (taken.has_value()) << "the page is told";
        return taken.value_or (false);
    }

    juce::String selectedMain() { return controller->getCalibration().getSelectedMainSerial(); }
    juce::String selectedPartner() { return controller->getCalibration().getSelectedPartnerSerial(); }

    juce::String partner (uint32_t id) { return device (id).getModel()->getPhaseCalibratedWith(); }
    juce::String state (uint32_t id) { return device (id).getLayoutState(); }

    int notifications = 0;
};
} // namespace

TEST_F (PairSelectionTest, WooferSystemPairsAreStoredBothWaysAndShownFlashing)
{
    // A woofer extension alone: it flashes and stays selected.
    EXPECT_TRUE (selectWooferSystem (601));
    EXPECT_EQ (state (601), "layout_flashing_mute");
    EXPECT_EQ (selectedPartner(), name (601));
    EXPECT_EQ (selectedMain(), "");

    // An accepted monitor completes the pair; both keep flashing, both slots clear.
    EXPECT_TRUE (selectWooferSystem (203));
    EXPECT_EQ (partner (601), "203");
    EXPECT_EQ (partner (203), "601");
    EXPECT_EQ (state (601), "layout_flashing_mute");
    EXPECT_EQ (state (203), "layout_flashing_mute");
    EXPECT_EQ (selectedMain(), "");
    EXPECT_EQ (selectedPartner(), "");
    EXPECT_EQ (notificationsNow(), 1);

    // Clicking the woofer extension again shows its stored partner, which becomes the main.
    EXPECT_TRUE (selectWooferSystem (601));
    EXPECT_EQ (selectedMain(), name (203));
    EXPECT_EQ (selectedPartner(), name (601));

    // A second click on the same extension does not pair it again.
    EXPECT_TRUE (selectWooferSystem (601));
    EXPECT_EQ (partner (601), "203");

    // A two-way monitor is refused: no notification, the selected devices back at "layout".
    const int before = notificationsNow();
    EXPECT_FALSE (selectWooferSystem (201));
    EXPECT_EQ (notificationsNow(), before);
    EXPECT_EQ (state (601), "layout");
    EXPECT_EQ (state (203), "layout");
    EXPECT_EQ (selectedPartner(), name (601)) << "the slots stay";
}

TEST_F (PairSelectionTest, PhaseAlignmentAcceptsAnyMonitorAndPairsSubwoofers)
{
    EXPECT_FALSE (select (&MainController::selectPhaseAlignmentPair, "no such device"));
    EXPECT_FALSE (selectPhaseAlignment (602));

    // A subwoofer whose partner is "0" flashes alone and stays selected.
    device (401).getModel()->setPhaseCalibratedWith ("0");
    EXPECT_TRUE (selectPhaseAlignment (401));
    EXPECT_EQ (state (401), "layout_flashing_mute");
    EXPECT_EQ (selectedPartner(), name (401));

    // Any monitor (a two-way here) completes the pair.
    EXPECT_TRUE (selectPhaseAlignment (201));
    EXPECT_EQ (partner (401), "201");
    EXPECT_EQ (selectedMain(), "");
    EXPECT_EQ (selectedPartner(), "");

    // With a monitor selected, a subwoofer completes the pair at once.
    EXPECT_TRUE (selectPhaseAlignment (208));
    EXPECT_TRUE (selectPhaseAlignment (401));
    EXPECT_EQ (partner (401), "208");
    EXPECT_EQ (partner (208), "401");
    EXPECT_EQ (state (208), "layout_flashing_mute");
    EXPECT_EQ (selectedMain(), "");
}

TEST_F (PairSelectionTest, ReplacingTheSetupClearsTheSlots)
{
    selectWooferSystem (601);
    ASSERT_NE (selectedPartner(), "");
    controller->newSetup();
    runCommands();
    EXPECT_EQ (selectedPartner(), "");
    EXPECT_EQ (selectedMain(), "");
}

// A click is posted: no layout state, stored partner or slot changes on the message thread, where
// a group activation on the controller thread writes the same records; all change in the
// controller thread's turn, and the page is told then.
TEST_F (PairSelectionTest, ASelectionChangesTheDevicesOnlyInTheControllerThreadsTurn)
{
    ASSERT_TRUE (selectWooferSystem (601));
    const auto stateBefore = state (203), subwooferStateBefore = state (401);
    const auto partnerBefore = partner (203);
    std::optional<bool> taken;
    controller->selectWooferSystemPair (name (203), [&taken] (bool accepted) { taken = accepted; });
    controller->selectPhaseAlignmentPair (name (401), {});

    EXPECT_EQ (state (203), stateBefore);
    EXPECT_EQ (state (401), subwooferStateBefore);
    EXPECT_EQ (partner (203), partnerBefore);
    EXPECT_EQ (selectedPartner(), name (601));
    EXPECT_FALSE (taken.has_value());

    runCommands();

    ASSERT_TRUE (taken.has_value());
    EXPECT_TRUE (*taken);
    EXPECT_EQ (state (203), "layout_flashing_mute");
    EXPECT_EQ (partner (203), "601");
    EXPECT_EQ (state (401), "layout_flashing_mute") << "the next selection after it, in order";
    EXPECT_EQ (selectedPartner(), name (401));
}

TEST_F (PairSelectionTest, NewLayoutSilencesAndSwitchesInputsOffUnstored)
{
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();

    EXPECT_TRUE (controller->prepareDevicesForNewLayout());
    runCommands();

    EXPECT_EQ (sleeper.getPauses().front(), CalibrationService::newLayoutSilenceMs);
    const auto all = requests();
    ASSERT_GT (all.size(), first);
    EXPECT_EQ (all[first], (Bytes{0xFF, 0x1F, 0x00, 0x00, 0x08})) << "the muted network level";
    const auto address = static_cast<uint8_t> (device (203).getAddress());
    EXPECT_TRUE (containsInOrder (all, {{address, 0x40, 0, 0, 0, 0}})) << "the input off";
    for (const uint32_t id : {601u, 203u, 201u, 401u})
    {
        EXPECT_EQ (state (id), "layout");
        EXPECT_EQ (device (id).getModel()->getInputSelect(), DeviceModel::defaultInputSelect) << "not stored";
    }
}

TEST_F (PairSelectionTest, NewLayoutOnAnEmptyListOnlySilencesAndWaits)
{
    controller->newSetup();
    runCommands();
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();
    EXPECT_TRUE (controller->prepareDevicesForNewLayout());
    runCommands();
    const auto all = requests();
    EXPECT_EQ (std::vector<Bytes> (all.begin() + static_cast<long> (first), all.end()),
               (std::vector<Bytes>{{0xFF, 0x1F, 0x00, 0x00, 0x08}}));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{CalibrationService::newLayoutSilenceMs}));
}
