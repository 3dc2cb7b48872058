/*
 * Manages the lifetime of the setup's devices, engine pointer and knob reader, and gives checked
 * access to the header settings and the active group. The group accessors look the active group up
 * on each call through settings.activeGroup, so they follow a change of that number at once;
 * without a group, getters return a neutral value and setters do nothing. The float setters drop
 * non-finite input before it reaches the settings. Teardown goes through clear(), whose order
 * matters: reader, groups, then devices.
 */
#include "setup/SystemSetup.h"

#include "devices/sections/SetupText.h"
#include "network/KNetAdapterNode.h"
#include "network/kvnKNetEngine.h"
#include "setup/OldVersionSetup.h"

#include <cmath>

SystemSetup::SystemSetup() = default;

SystemSetup::~SystemSetup()
{
    // Left to the members' own destructors, setupGroups, declared last, would go while the knob
    // reader still existed.
    clear();
}

void SystemSetup::clear()
{
    // The reader is a thread of its own: it stops before anything it might see goes.
    deletePowerMate();
    engine = nullptr;

    // Groups hold models of the devices: they go first, each list last entry first.
    setupGroups.clear();

    // vector::clear() promises no order of destruction; popping from the back does.
    while (!devices.empty())
        devices.pop_back();

    // Only these texts and the group number are reset. Levels, room sizes and powerMateEnabled
    // keep their values, so the flag can be true with no reader present.
    settings.orvVersion = {};
    settings.created = {};
    settings.modified = {};
    settings.setupName = {};
    settings.layoutSize = {};
    settings.activeGroup = 0;
}

void SystemSetup::setEngine (kvnKNetEngine* engineToUse)
{
    engine = engineToUse;

    // The node gets the engine only here, so setAdapterNode() has to come before this call; a null
    // engine is handed on too.
    if (adapterNode != nullptr)
        adapterNode->setEngine (engineToUse);
}

void SystemSetup::pause (int ms) const
{
    if (engine != nullptr)
        engine->pause (ms);
}

bool SystemSetup::stopAsked() const
{
    // The hook replaces the thread check and is not combined with it. Without a hook, a thread
    // that JUCE did not start never reports a stop.
    return stopHook != nullptr ? stopHook() : juce::Thread::currentThreadShouldExit();
}

void SystemSetup::send (const Exchange& exchange) const
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (exchange != nullptr)
        exchange();
}

//==============================================================================
void SystemSetup::createPowerMate()
{
    // A reader that already exists is kept, so repeated calls do not start a second one.
    if (powerMate == nullptr && makeKnob != nullptr)
        powerMate = makeKnob();
}

void SystemSetup::deletePowerMate()
{
    powerMate.reset();
}

void SystemSetup::setPowerMateEnabled (bool on)
{
    settings.powerMateEnabled = on;

    if (on)
        createPowerMate();
    else
        deletePowerMate();
}

KNetDevice* SystemSetup::getDevice (int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index >= 0 && index < getNumDevices() ? devices[static_cast<size_t> (index)].get() : nullptr;
}

std::vector<KNetDevice*> SystemSetup::getDevices() const
{
    std::vector<KNetDevice*> list;
    list.reserve (devices.size());

    for (const auto& device : devices)
        list.push_back (device.get());

    return list;
}

KNetDevice* SystemSetup::getDeviceNamed (const juce::String& serialText) const
{
    for (auto& device : devices)
        if (device->getDisplayModelName() == serialText)
            return device.get();

    return nullptr;
}

KNetDevice* SystemSetup::addDevice (std::unique_ptr<KNetDevice> device)
{
    // The device must not be null: getDeviceNamed() dereferences every entry. The returned pointer
    // stays valid when the vector grows, as only the owning pointers move.
    devices.push_back (std::move (device));
    return devices.back().get();
}

//==============================================================================
void SystemSetup::setVolumeMaxLimit (float x)
{
    // NaN fails both comparisons below and would be stored as the limit. Finite values are
    // clamped: 5 gives 0, -75 gives -60, -12 stays.
    if (!std::isfinite (x))
        return;

    settings.volumeMaxLimit = x > 0.0f ? 0.0f : (x < lowestLevelLimitDb ? lowestLevelLimitDb : x);
}

void SystemSetup::setStartupLevel (float dB)
{
    if (std::isfinite (dB))
        settings.startupLevel = dB;
}

void SystemSetup::setZdtDelay (float delay)
{
    // The cast drops the fraction towards zero, so 2.9 is stored as 2 and getZdtDelay() returns
    // 2.0.
    if (std::isfinite (delay))
        settings.zdtDelay = static_cast<int> (delay);
}

void SystemSetup::setZdtSensitivity (float sensitivity)
{
    if (std::isfinite (sensitivity))
        settings.zdtSensitivity = static_cast<int> (sensitivity);
}

int SystemSetup::getInputMode() const
{
    // The stored 4 is left untouched; only the returned value is capped.
    return settings.inputMode > automaticInputMode ? automaticInputMode : settings.inputMode;
}

void SystemSetup::setInputMode (unsigned int v)
{
    // A negative int passed here arrives as a large unsigned number, -1 as 4294967295, and is
    // refused; 0 is accepted.
    if (v <= static_cast<unsigned int> (automaticInputMode))
        settings.inputMode = static_cast<int> (v);
}

//==============================================================================
juce::String SystemSetup::getGroupName (int number) const
{
    const auto* group = setupGroups.getGroup (number == 0 ? settings.activeGroup : number);
    return group != nullptr ? group->getName() : juce::String();
}

bool SystemSetup::getGroupMute() const
{
    const auto* group = getActiveGroup();
    return group != nullptr && group->isMute();
}

void SystemSetup::setGroupMute (bool on)
{
    if (auto* group = getActiveGroup())
        group->setMute (on);
}

bool SystemSetup::getGroupDim() const
{
    const auto* group = getActiveGroup();
    return group != nullptr && group->isDim();
}

void SystemSetup::setGroupDim (bool on)
{
    if (auto* group = getActiveGroup())
        group->setDim (on);
}

bool SystemSetup::getGroupSubwooferBypass() const
{
    const auto* group = getActiveGroup();
    return group != nullptr && group->isSubwooferBypass();
}

void SystemSetup::setGroupSubwooferBypass (bool on)
{
    if (auto* group = getActiveGroup())
        group->setSubwooferBypass (on);
}

bool SystemSetup::getReferenceLevelActive() const
{
    const auto* group = getActiveGroup();
    return group != nullptr && group->isReferenceLevelActive();
}

void SystemSetup::setReferenceLevelActive (bool on)
{
    if (auto* group = getActiveGroup())
        group->setReferenceLevelActive (on);
}

int SystemSetup::getSystemDelay() const
{
    // The delay belongs to the group, so the result can change when another group becomes active.
    const auto* group = getActiveGroup();
    return group != nullptr ? group->getVideoDelay() : 0;
}

float SystemSetup::getGroupSensitivity() const
{
    const auto* group = getActiveGroup();
    return group != nullptr ? group->getSensitivity() : 0.0f;
}

float SystemSetup::getPresetLevel (int which) const
{
    const auto* group = getActiveGroup();
    return group != nullptr ? group->getVolumePreset (which) : otherPresetLevelDb;
}

void SystemSetup::setPresetLevel (int which, float dB)
{
    if (auto* group = getActiveGroup())
        group->setVolumePreset (which, dB);
}

void SystemSetup::setActiveGroupName (const juce::String& name)
{
    if (auto* group = getActiveGroup())
        group->setName (name);
}

void SystemSetup::markActiveGroupChanged()
{
    if (auto* group = getActiveGroup())
        group->setChanged (true);
}

float SystemSetup::parseDecimal (const juce::String& text)
{
    return static_cast<float> (SetupText::parseDecimal (text));
}

bool SystemSetup::importOldLayout()
{
    return OldVersionSetup::importOldLayout (*this);
}
