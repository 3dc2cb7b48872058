// The acoustic editor's and the tonal-balance dialog's steps on the controller thread: each one
// changes the models as the setup's owner, who makes the pages' snapshot too, and a step meant
// for the place a page opened in never reaches another group.

#include "support/ControllerFixture.h"
#include "support/TurnMessageLoop.h"

#include "controller/AcousticEditing.h"
#include "devices/SpeakerGroup.h"

#include <optional>

namespace
{
class AcousticEditingTest : public ControllerFixture
{
protected:
    /** The place of the active group now, as a page learns it from its opening step. */
    EditPlace openHere()
    {
        EditPlace place;
        controller->getAcoustics().onActiveGroup (std::nullopt,
                                                  [&place] (SpeakerGroup&, const EditPlace& where) { place = where; });
        runCommands();
        return place;
    }
};
} // namespace

TEST_F (AcousticEditingTest, EveryStepChangesTheModelsAsTheSetupsOwner)
{
    start();
    place ("Q201A", 0xA1, 1, 0);
    const auto serial = controller->copyDeviceList().front()->getDisplayModelName();
    std::optional<bool> onDevice, onGroup;

    controller->getAcoustics().onDevice (serial, std::nullopt, [&] (AcousticTarget&) { onDevice = ownsSetup(); });
    controller->getAcoustics().onActiveGroup (std::nullopt,
                                              [&] (SpeakerGroup&, const EditPlace&) { onGroup = ownsSetup(); });
    runCommands();

    ASSERT_TRUE (onDevice.has_value()) << "the device's step never ran";
    ASSERT_TRUE (onGroup.has_value()) << "the group's step never ran";
    EXPECT_TRUE (*onDevice) << "a device's step changes the models without owning the setup";
    EXPECT_TRUE (*onGroup) << "a group's step changes the group without owning the setup";
}

TEST_F (AcousticEditingTest, AStepForADeletedGroupNeverReachesTheGroupThatTookItsNumber)
{
    start();
    controller->getGroups().addGroup();
    runCommands();
    controller->activateGroup (1, false);
    runCommands();
    const auto opened = openHere();
    auto* follower = setup().groups().getGroup (2);

    controller->deleteActiveGroup(); // group 1, not the last: the old group 2 becomes group 1
    runCommands();
    ASSERT_EQ (setup().getActiveGroupNumber(), 1);
    ASSERT_EQ (setup().getActiveGroup(), follower);

    bool reached = false;
    std::optional<bool> told;
    controller->getAcoustics().onActiveGroup (
        opened, [&reached] (SpeakerGroup&, const EditPlace&) { reached = true; }, [&told] (bool ran) { told = ran; });
    runCommands();
    turnMessageLoopUntil ([&told] { return told.has_value(); });

    EXPECT_FALSE (reached) << "the step of the deleted group changed the group now at its number";
    ASSERT_TRUE (told.has_value());
    EXPECT_FALSE (*told) << "the page is told its step was dropped";
    EXPECT_EQ (openHere(), openHere()) << "a page opened now has a place of its own";
    EXPECT_NE (openHere(), opened);
}
