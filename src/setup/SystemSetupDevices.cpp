// The device list against the network: new nodes joined with their models, returning devices
// bound again, replacements, and the group-wide delay and sensitivity that reach every model.

#include "setup/SystemSetup.h"

#include "network/kvnKNetEngine.h"
#include "setup/ModelCommands.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

bool isPlaced (const KNetDevice& device)
{
    return device.getRing() >= 0 && device.getIndex() >= 0;
}
} // namespace

//==============================================================================
void SystemSetup::setGroupSensitivity (float dB)
{
    if (!std::isfinite (dB))
    {
        log ("setGroupSensitivity: a sensitivity that is not a number was refused");
        return;
    }

    if (auto* group = getActiveGroup())
        group->setSensitivity (dB);
}

int SystemSetup::getMinimumDelayHeadroom() const
{
    auto* group = getActiveGroup();
    return group != nullptr ? group->getMinDelayHeadroom() : SpeakerGroup::noDelayHeadroomMs;
}

void SystemSetup::setSystemDelay (int ms)
{
    if (auto* group = getActiveGroup())
        group->setVideoDelay (ms);
}

bool SystemSetup::setDeviceDelay (int deviceIndex, double ms, int)
{
    auto* device = getDevice (deviceIndex);

    if (device == nullptr || device->getModel() == nullptr || !std::isfinite (ms))
        return false;

    const int old = getSystemDelay();
    const bool result = device->getModel()->setDelay (ms, false);
    const int headroom = getMinimumDelayHeadroom();

    if (headroom < old)
        setSystemDelay (headroom);

    return result;
}

//==============================================================================
bool SystemSetup::isSameModel (const KNetDevice* candidate, const KNetDevice* other)
{
    if (candidate == nullptr || other == nullptr || candidate->isOnline())
        return false;

    return candidate->getModelName() == other->getModelName() && candidate->getTkOutput() == other->getTkOutput();
}

bool SystemSetup::replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice)
{
    if (oldDevice == newDevice || !isSameModel (oldDevice, newDevice))
        return false;

    const auto oldId = oldDevice->getSerialNumber();
    const auto newId = newDevice->getSerialNumber();
    const auto oldText = oldDevice->getDisplayModelName();
    const auto newText = newDevice->getDisplayModelName();
    oldDevice->setSerialNumber (newId);
    newDevice->setSerialNumber (oldId);
    newDevice->setOnline (false);
    newDevice->setBarcode (oldDevice->getBarcode());

    for (auto& group : groups)
    {
        for (int i = 0; i < group->getNumMembers(); ++i)
        {
            auto* model = group->getMember (i);
            const auto text = model->getSerialText();

            if (text == oldText)
                model->setSerialNumber (newId);
            else if (text == newText)
                model->setSerialNumber (oldId);
        }
    }

    return true;
}

//==============================================================================
void SystemSetup::addDiscoveredDevice (int address)
{
    if (engine == nullptr)
        return;

    const auto uniqueId = engine->getNodeId (address);

    if (uniqueId == 0)
        return;

    auto record = std::make_unique<KNetDevice>();
    record->setEngine (engine);

    if (!record->initFromNetwork (uniqueId) && !record->initFromNetwork (uniqueId))
    {
        log ("Node " + juce::String (uniqueId) + " at address " + juce::String (address) +
             " could not be identified; it is tried again at the next discovery");
        return;
    }

    auto* device = addDevice (std::move (record));
    auto* group = getActiveGroup();

    if (group == nullptr)
        return; // no group to make a model in: the device stays without one

    group->addModelForDevice (*device);
    auto* model = group->getMember (group->getNumMembers() - 1);

    if (model == nullptr)
        return;

    device->setModel (model);
    model->setGroupOn (false); // a new device plays in no group until it is placed
    device->setAddress (address);
    model->setEngine (engine);
    ModelCommands::testSignalOff (*model);
    device->updateImageName();
    device->identify();
    device->applyUnitFixups();

    exchangeOutsideLock (
        [device, model]
        {
            model->initializeNode();

            if (device->getAddress() != 0)
                model->sendAllSettings();
        });

    device->updateImageName();
    ModelCommands::reapplyInputSelect (*model);

    if (device->isTkSubwoofer())
        addTkChannels (*device, address);
}

void SystemSetup::addTkChannels (const KNetDevice& subwoofer, int address)
{
    auto* group = getActiveGroup();

    for (int k = 1; k <= tkChannels; ++k)
    {
        auto record = std::make_unique<KNetDevice>();
        record->setEngine (engine);
        record->initAsTkMonitor (subwoofer.getSerialNumber());
        record->setBarcode ("TK_Cha" + juce::String (k));
        // The output first: the channel's model, its serial text and every request it sends
        // name the output.
        record->setTkOutput (k);
        auto* channel = addDevice (std::move (record));

        group->addModelForDevice (*channel);
        auto* model = group->getMember (group->getNumMembers() - 1);

        if (model == nullptr)
            continue;

        channel->setModel (model);
        model->setTkOutput (k);
        model->setGroupOn (false);
        channel->setAddress (address);
        model->setEngine (engine);
        ModelCommands::testSignalOff (*model);
        channel->updateImageName();

        if (channel->getAddress() != 0)
            exchangeOutsideLock ([model] { model->sendAllSettings(); });

        // Odd outputs listen to AES sub-channel 1, even ones to 2.
        const int subChannel = (k % 2 == 1) ? 1 : 2;
        channel->setTkChannelInput (subChannel);
        model->setAesChannels (subChannel, model->getAesChannel (2), model->getAesChannel (3), model->getAesChannel (4),
                               true, false);
        model->setInputSelect (subChannel, false, false, true, false);

        // The placement label from the stored position: a new channel is unplaced.
        channel->getPlacementLabel (channel->getRing(), channel->getIndex(), channel->getLayer(), false);
    }
}

//==============================================================================
void SystemSetup::bindToModel (KNetDevice& device, int address, bool placed, const ModelsBySerialText& models)
{
    // setAddress clears a stale table entry of the old address, gives the model the new one and
    // identifies the device again when the address changed.
    device.setAddress (address);
    device.setOnline (true);

    const auto found = models.find (device.getDisplayModelName());

    if (found == models.end())
        return;

    auto* model = found->second;
    device.setModel (model);
    model->setAddress (address);

    // The node's start and the device's settings, hundreds of requests, go out without the state
    // lock (as a group's activation sends them); what changes the model's state stays under it.
    exchangeOutsideLock (
        [this, model]
        {
            engine->broadcastRefresh();
            model->initializeNode();
        });
    ModelCommands::testSignalOff (*model);
    exchangeOutsideLock ([model] { model->sendAllSettings(); });
    ModelCommands::reapplyInputSelect (*model);

    if (!placed)
    {
        model->setGroupOn (false);
        device.updateImageName();
    }
    else
    {
        device.setGroupOn (model->isGroupOn());
    }

    device.identify();
    device.applyUnitFixups();
}

void SystemSetup::bindReturningDevice (KNetDevice& device, int address, const ModelsBySerialText& models)
{
    const bool placed = isPlaced (device);
    bindToModel (device, address, placed, models);

    if (!device.isTkSubwoofer())
        return;

    // The TK subwoofer brings its eight channels back with it.
    for (auto& channel : devices)
        if (channel->isTkMonitor() && channel->getSerialNumber() == device.getSerialNumber())
            bindToModel (*channel, address, placed, models);
}

void SystemSetup::syncWithNetwork()
{
    if (settings.activeGroup <= 0 || engine == nullptr)
        return;

    // The devices of each node, and the models of the active group, looked up instead of walked
    // for every address. Devices added below are not looked at again.
    std::map<uint32_t, std::vector<KNetDevice*>> devicesByNodeId;

    for (auto& device : devices)
        if (!device->isTkMonitor())
            devicesByNodeId[static_cast<uint32_t> (device->getSerialNumber())].push_back (device.get());

    std::optional<ModelsBySerialText> models; // made when the first device comes back

    for (int address = kvnKNetEngine::firstDeviceAddress; address <= kvnKNetEngine::lastDeviceAddress; ++address)
    {
        const auto uniqueId = engine->getNodeId (address);

        if (uniqueId == 0)
            continue;

        const auto found = devicesByNodeId.find (uniqueId);

        if (found == devicesByNodeId.end())
        {
            pause (discoveryPauseMs);
            engine->broadcastRefresh();
            addDiscoveredDevice (address);
            continue;
        }

        for (auto* device : found->second)
        {
            if (device->isOnline())
                continue;

            if (!models.has_value())
            {
                const auto* group = getActiveGroup();
                models = group != nullptr ? modelsBySerialText (*group) : ModelsBySerialText();
            }

            bindReturningDevice (*device, address, *models);
        }
    }

    setLedState (settings.ledOff);
}
