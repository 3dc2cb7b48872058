#pragma once

#include <juce_core/juce_core.h>

class DeviceModel;
class SystemSetup;

/** The partner a woofer extension or a second-generation subwoofer is paired with, as its
    settings dialog lists and stores it. The partner texts live in the models: the device names its
    partner's unique id text, the partner names the device's serial text, "0" is released. Callers
    own the setup (ControllerOwner). */
namespace PartnerChoice
{
/** "<name><separator><unique id>", the text of a listed monitor. */
juce::String itemText (const juce::String& name, const juce::String& uniqueIdText, const juce::String& separator);

/** The unique id part of an item text: what follows its last " : ", without leading blanks;
    empty when the text holds no " : " (the "None" item). */
juce::String idOfItem (const juce::String& itemText);

/** True when the two partner texts name the same device (case and surrounding blanks ignored);
    an empty text names nothing. */
bool sameId (const juce::String& a, const juce::String& b);

/** Every in-group device of the setup that names `ownSerial` is released ("0"); the in-group
    device whose unique id text is `partnerId` is paired both ways (it names `ownSerial`, `own`
    names `partnerId`). An empty id only releases. Nothing is sent. True when a partner was found. */
bool apply (SystemSetup& setup, DeviceModel& own, const juce::String& ownSerial, const juce::String& partnerId);
} // namespace PartnerChoice
