#pragma once

class DeviceModel;
class KNetDevice;
class SpeakerGroup;

/** What the acoustic editor works on during one of its steps: the device and its current model,
    the paired monitor of a woofer extension with its model (or none), and the active group. The
    pointers are valid for that step only. */
struct AcousticTarget
{
    KNetDevice* device = nullptr;
    DeviceModel* model = nullptr;
    KNetDevice* partner = nullptr;
    DeviceModel* partnerModel = nullptr;
    SpeakerGroup* group = nullptr;
};
