// The device record's placement on the grid, its group membership and its front-panel indication.
#include "devices/DeviceModel.h"
#include "devices/ModelTraits.h"
#include "devices/record/DeviceIndication.h"
#include "devices/record/KNetDevice.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

namespace
{
constexpr int bothDigitalChannels = 3;
constexpr int analogInput = 4;
constexpr int analogGroupInput = 4;          // the group input type of an analog group (any other is digital)
constexpr int indicationMutedLevelDb = -120; // what a TK output plays while its sound is off

// Indication request flags.
constexpr uint8_t soundOffFlag = 0x01;
constexpr uint8_t light1Flag = 0x02;
constexpr uint8_t light2Flag = 0x04;
constexpr uint8_t light3Flag = 0x08;

// The comparison is exact and case-sensitive, so a name matches only when it equals a list entry
// in full.
bool isOneOf (const juce::String& text, std::initializer_list<const char*> list)
{
    return std::any_of (list.begin(), list.end(), [&text] (const char* entry) { return text == entry; });
}
} // namespace

// Changes the state and sends the resulting indication at once. The "Later" methods change the
// record in the same way but return the indication, so the caller chooses when to pass it to
// sendIndication.
void KNetDevice::setLayoutState (const juce::String& state)
{
    sendIndication (setLayoutStateLater (state));
}

// The state held afterwards can differ from the argument, because updateImageNameLater may replace
// it with the state that follows the indication step found for it.
KNetDevice::Indication KNetDevice::setLayoutStateLater (const juce::String& state)
{
    layoutState = state;
    return updateImageNameLater();
}

// Sets the state without looking up an indication, so nothing is sent, no follow-on state is taken
// and the group flag stays as it is.
void KNetDevice::storeLayoutState (const juce::String& state)
{
    layoutState = state;
    updateImageBaseName();
}

void KNetDevice::updateImageName()
{
    sendIndication (updateImageNameLater());
}

// Brings the group flag, the layout state and the image name up to date, and returns what the
// device should show. The result holds no model when there is nothing to show, and sendIndication
// then sends nothing.
KNetDevice::Indication KNetDevice::updateImageNameLater()
{
    Indication indication;

    // The picture key depends on type and model number only, so it is kept current also while the
    // record has no model yet.
    if (model == nullptr)
    {
        updateImageBaseName();
        return indication;
    }

    // A device with a negative ring cannot stay in the group. The flag is cleared before the
    // lookup below, which takes it as an input.
    if (placement.ring < 0 && model->isGroupOn())
        model->setGroupOn (false);

    // The status word counts only for models whose traits ask for it; the others show their
    // indication whatever the status.
    const bool showsIndication =
        status.getStatusWord() == DeviceStatus::statusWell || !traits().indicationNeedsWellStatus;

    if (model->isOnline() && showsIndication)
    {
        DeviceIndication::Step step;

        if (DeviceIndication::find (layoutState, model->isGroupOn(), indicatorMode != 0, step))
        {
            indication.model = model;
            // The TK subwoofer's sound is its indication too: a TK output has no lights of its own.
            indication.asLevel = isTkMonitor() || isTkSubwoofer();
            // The level is read now and travels with the indication, so a later send plays the
            // level of this moment.
            indication.levelDb = indication.asLevel ? model->getLevel() : 0.0;
            indication.lights = step.lights;

            // A step without a new state leaves layoutState alone, and the next call looks up the
            // same state again.
            if (step.newState != nullptr)
                layoutState = step.newState;
        }
    }

    updateImageBaseName();
    return indication;
}

// Works from the indication alone and reads nothing from the record's state, so the record may
// change between building and sending.
void KNetDevice::sendIndication (const Indication& indication)
{
    auto* target = indication.model;

    for (int i = 0; i < indication.lights.count; ++i)
    {
        const auto& l = indication.lights.lights[static_cast<size_t> (i)];

        // Tested before each step, so the rest of a sequence is dropped once the device goes
        // offline.
        if (target == nullptr || !target->isOnline())
            return;

        if (indication.asLevel)
        {
            target->showLevel (l.soundOn ? indication.levelDb : indicationMutedLevelDb);
            continue;
        }

        // The sound bit is inverted: it is set when the sound is off. Sound off with lights 1 and
        // 3 on gives 0x01 | 0x02 | 0x08 = 0x0B; sound on with no lights gives 0.
        const auto flags = static_cast<uint8_t> ((l.soundOn ? 0 : soundOffFlag) | (l.light1 ? light1Flag : 0) |
                                                 (l.light2 ? light2Flag : 0) | (l.light3 ? light3Flag : 0));

        KNetTransaction request;
        request.startRequest (static_cast<uint8_t> (target->getAddress()), KNetProtocol::Opcode::indication);
        request.putByte (flags);
        request.finishRequest();
        target->getEngine()->transact (request);
    }
}

// Sends a single step chosen by the caller, leaving layoutState and the group flag untouched and
// ignoring the status word.
void KNetDevice::sendIndicatorState (bool soundOn, bool light1, bool light2, bool light3)
{
    if (model == nullptr)
        return;

    Indication indication;
    indication.model = model;
    indication.asLevel = isTkMonitor() || isTkSubwoofer();
    // The 0.0 is never played while the sound is off, since sendIndication then takes the muted
    // level instead.
    indication.levelDb = indication.asLevel && soundOn ? model->getLevel() : 0.0;
    indication.lights = {1, {DeviceIndication::Lights{soundOn, light1, light2, light3}}};
    sendIndication (indication);
}

void KNetDevice::setGroupOn (bool on)
{
    sendIndication (setGroupOnLater (on));
}

// The model's group flag changes at once and only the indication waits. For a negative ring,
// updateImageNameLater clears the flag again even when on is true.
KNetDevice::Indication KNetDevice::setGroupOnLater (bool on)
{
    if (model == nullptr)
    {
        log ("group membership set without a model");
        return {};
    }

    model->setGroupOn (on);

    if (!on)
        layoutState = DeviceStateCode::groupOff;

    return updateImageNameLater();
}

bool KNetDevice::isGroupOn() const
{
    return model != nullptr && model->isGroupOn();
}

// Selects the input that suits the group's type, or takes the device out of the group when its
// model cannot follow that type.
void KNetDevice::applyGroupMembership (int groupInputType)
{
    if (model == nullptr)
        return;

    // Only the flag is cleared here: the input, the layout state and the indication stay as they
    // were.
    if (placement.isOutsideGroups())
    {
        model->setGroupOn (false);
        return;
    }

    const auto& modelName = identity.modelName;
    const auto takeInput = [this] (int mask) { model->setInputSelect (mask, false, false, false, false); };
    const auto leaveGroup = [this, &takeInput]
    {
        model->setGroupOn (false);
        takeInput (0);
        layoutState = DeviceStateCode::groupOff;
    };

    if (groupInputType == analogGroupInput)
    {
        // These models and the TK monitors leave an analog group; any other model switches to the
        // analog input.
        if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A", "Q901A", "Q901B", "RAZ503I"}) || isTkMonitor())
            leaveGroup();
        else
        {
            takeInput (analogInput);
            model->setMultiChannelAes (0, false);
            layoutState = DeviceStateCode::layout;
        }
    }
    else if (modelName == "Q201A")
        leaveGroup();
    else
    {
        // Only these models have the group flag set here. A Q901A, for example, gets input mask 3
        // and keeps the flag it had.
        if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A"}))
        {
            takeInput (bothDigitalChannels);
            model->setGroupOn (true);
        }
        else if (isOneOf (modelName, {"Q901A", "Q901B", "RAZ503I"}))
            takeInput (bothDigitalChannels);
        else if (isTkMonitor())
            takeInput (tkChannelInput);
        else
            takeInput (model->getAesChannel (1));

        layoutState = DeviceStateCode::layout;
    }

    // Runs after every branch has settled layoutState, so one indication covers both joining and
    // leaving.
    updateImageName();
}

// Needs a model: the callers test for null first.
void KNetDevice::silence()
{
    std::ignore = model->setTestSignal (DeviceModel::SignalState::silenced());
}

// Needs a model, and must run after the general placement rules, because it replaces the channels,
// calibration group and group flag they set.
void KNetDevice::applyModelPlacementRules (bool keepGroupMembership)
{
    const auto& modelName = identity.modelName;
    // With keepGroupMembership set, the model rules still change the channels but leave the group
    // flag alone.
    const auto joinGroup = [this, keepGroupMembership] (bool on)
    {
        if (!keepGroupMembership)
            model->setGroupOn (on);
    };

    constexpr int c = bothDigitalChannels;

    if (isOneOf (modelName, {"Q401A", "Q402A", "Q403A", "Q405A", "Q406A"}))
    {
        model->setCalibrationGroupId (0);
        model->setAesChannels (c, 0, 0, 0, true, false);
        joinGroup (true);
    }
    else if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A", "RAZ503I"}))
    {
        model->setCalibrationGroupId (0);
        model->setAesChannels (c, c, c, c, true, false);
        joinGroup (false);
    }
    else if (isTkMonitor())
        joinGroup (false);
    else if (modelName == "Q901A")
    {
        model->setAesChannels (c, c, c, c, true, false);
        joinGroup (false);
    }
    else if (modelName == "Q901B")
    {
        model->setAesChannels8 (c, c, c, c, c, c, c, c, true, false);
        joinGroup (false);
    }

    // Stands outside the chain above because it sets channels only; the group flag stays as
    // getPlacementLabel left it.
    if (modelName == "Q210A")
        model->setAesChannels (c, 0, 0, 0, true, false);
}

// Stores the new cell, then derives the name, channels, calibration group, group flag and
// indication from it. It returns nothing; the label ends up in name.
void KNetDevice::getPlacementLabel (int newRing, int newIndex, int newLayer, bool keepGroupMembership)
{
    placement.ring = newRing;
    placement.index = newIndex;
    placement.layer = newLayer;
    name = identity.modelName;

    if (placement.isOffTheGrid())
    {
        layoutState = DeviceStateCode::notPlaced;

        if (model != nullptr)
            silence();

        updateImageName();
        return;
    }

    // A cell outside the labelled rings gets no label and no default channel, and its device keeps
    // its pairing number.
    const auto* label = DevicePlacement::labelOf (newRing, newIndex);

    if (model != nullptr)
    {
        // Types "1" and "9" and the TK monitors do not take the cell's digital channel.
        if (label != nullptr && identity.type != "1" && identity.type != "9" && !isTkMonitor())
            model->setAesChannels (label->digitalChannel, 0, 0, 0, true, false);

        // A negative pair means the cell has none, and the model keeps its calibration group.
        if (const int pair = DevicePlacement::calibrationPairOf (newRing, newIndex); pair >= 0)
            model->setCalibrationGroupId (pair);

        // A negative layer clears the flag here even when keepGroupMembership is set.
        if (newLayer < 0)
            model->setGroupOn (false);
        else if (!keepGroupMembership)
            model->setGroupOn (true);

        applyModelPlacementRules (keepGroupMembership);
    }

    const juce::String labelText = label != nullptr ? label->text : "";
    // A TK monitor adds only what follows "_TK_" in its display name: label "L" with a display
    // name ending in "_TK_2" gives "L2". Without that marker only the label remains.
    name = isTkMonitor() ? labelText + getDisplayModelName().fromFirstOccurrenceOf ("_TK_", false, false)
                         : labelText + identity.modelName;

    // This sends the flashing indication and may move layoutState on; the update at the end then
    // works from the state reached.
    setLayoutState (DeviceStateCode::layoutFlashingMute);

    if (model != nullptr)
        silence();

    updateImageName();
}
