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

    for (int g = 1; g <= setupGroups.getCount(); ++g)
    {
        auto* group = setupGroups.getGroup (g);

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

    // The new record is nobody else's yet: it is identified before it joins the list.
    auto record = std::make_unique<KNetDevice>();
    record->setEngine (engine);
    bool identified = false;
    send ([&record, &identified, uniqueId]
          { identified = record->initFromNetwork (uniqueId) || record->initFromNetwork (uniqueId); });

    if (!identified)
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
    device->setAddress (address, false);
    model->setEngine (engine);

    // Its requests go out first; what their answers change is taken after.
    const auto serial = device->getSerialNumber();
    const auto serialText = device->getDisplayModelName();
    auto indication = device->updateImageNameLater();
    auto query = device->makeIdentityQuery (true, true);
    send (
        [model, &indication, &query]
        {
            ModelCommands::testSignalOff (*model);
            KNetDevice::sendIndication (indication);
            query.run();
        });

    if (!holdsBinding (*device, serial, serialText))
        return;

    const bool listed = device->takeIdentityAnswers (query);
    send (
        [device, model, listed]
        {
            if (listed)
                device->sendCorrectiveRequests();

            model->initializeNode();

            if (device->getAddress() != 0)
                model->sendAllSettings();
        });

    if (!holdsBinding (*device, serial, serialText))
        return;

    indication = device->updateImageNameLater();
    send (
        [model, &indication]
        {
            KNetDevice::sendIndication (indication);
            ModelCommands::reapplyInputSelect (*model);
        });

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
            send ([model] { model->sendAllSettings(); });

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
    // Every request of the binding goes out as it is worked out, the settings' hundreds as
    // the short ones; what they change in the record and the model is changed by the owner too. The
    // record is identified at its new address once it has its model, whose class says how.
    const auto serial = device.getSerialNumber();
    const auto serialText = device.getDisplayModelName();
    const bool moved = device.getAddress() != address;
    device.setAddress (address, false);
    device.setOnline (true);

    const auto found = models.find (serialText);
    auto* model = found != models.end() ? found->second : nullptr;

    if (model != nullptr)
    {
        device.setModel (model);
        model->setAddress (address);

        send (
            [this, model]
            {
                engine->broadcastRefresh();
                model->initializeNode();
                ModelCommands::testSignalOff (*model);
                model->sendAllSettings();
                ModelCommands::reapplyInputSelect (*model);
            });

        // Meanwhile the record may have been given to another device (a replacement): the rest
        // is left to the next discovery.
        if (!holdsBinding (device, serial, serialText))
            return;
    }

    if (model == nullptr && !moved)
        return;

    const auto indication = model == nullptr ? KNetDevice::Indication{}
                            : placed         ? device.setGroupOnLater (model->isGroupOn())
                                             : (model->setGroupOn (false), device.updateImageNameLater());
    auto query = device.makeIdentityQuery (true, model != nullptr);
    send (
        [&indication, &query]
        {
            KNetDevice::sendIndication (indication);
            query.run();
        });

    if (!holdsBinding (device, serial, serialText) || !device.takeIdentityAnswers (query))
        return;

    send ([&device] { device.sendCorrectiveRequests(); });
}

bool SystemSetup::holdsBinding (const KNetDevice& device, int64_t serial, const juce::String& serialText) const
{
    if (device.getSerialNumber() == serial && device.getDisplayModelName() == serialText)
        return true;

    log ("Device " + juce::String (serial) + " changed while it was bound; it is bound again at the next discovery");
    return false;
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
        // A quit ends the walk between two devices: what was found so far stays.
        if (stopAsked())
            return;

        const auto uniqueId = engine->getNodeId (address);

        if (uniqueId == 0)
            continue;

        const auto found = devicesByNodeId.find (uniqueId);

        if (found == devicesByNodeId.end())
        {
            pause (discoveryPauseMs);
            send ([this] { engine->broadcastRefresh(); });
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
                models = group != nullptr ? SetupGroups::modelsBySerialText (*group) : ModelsBySerialText();
            }

            bindReturningDevice (*device, address, *models);
        }
    }

    // The indicator mode's indication of every device, sent after the records changed.
    std::vector<KNetDevice::Indication> indications;

    for (auto& device : devices)
    {
        device->setIndicatorMode (settings.ledOff);
        indications.push_back (device->updateImageNameLater());
    }

    send (
        [&indications]
        {
            for (const auto& indication : indications)
                KNetDevice::sendIndication (indication);
        });
}
