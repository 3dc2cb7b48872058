#pragma once

class DeviceModel;
class KNetDevice;
class SpeakerGroup;

/** Which models an editing page works on: the setup in place when it opened (its generation) and
    the group active then (the group itself, never its number: a deleted group's number goes to the
    group after it, while the deleted group itself stays with its setup). Kept by the page across
    turns instead of a pointer into the setup, and compared by every later step: another setup or
    group means other models. The group is compared only, never reached through the place. */
struct EditPlace
{
    int generation = -1;
    const SpeakerGroup* group = nullptr;

    bool operator== (const EditPlace& other) const { return generation == other.generation && group == other.group; }

    bool operator!= (const EditPlace& other) const { return !(*this == other); }
};

/** What the acoustic editor works on during one of its steps on the controller thread: the device
    and its current model, the paired monitor of a woofer extension with its model (or none), the
    active group and where they are. The pointers are valid for that step only. */
struct AcousticTarget
{
    KNetDevice* device = nullptr;
    DeviceModel* model = nullptr;
    KNetDevice* partner = nullptr;
    DeviceModel* partnerModel = nullptr;
    SpeakerGroup* group = nullptr;
    EditPlace place;
};
