#pragma once

#include "calibration/AcousticTarget.h"
#include "controller/ControllerContext.h"

#include <functional>

/** The acoustic editor's and the tonal-balance dialog's access to the models they change: each
    step finds the device by serial text (and a woofer extension's paired monitor) under the state
    lock, then runs with the controller step held and the state lock released, so no supervision
    cycle or queued command changes the models or replaces the setup meanwhile, while the setters
    talk to the bus. Message thread (or any thread that does not hold the step or the lock). */
class AcousticEditing
{
public:
    explicit AcousticEditing (ControllerContext& context);

    /** Runs the work on the device of this serial text; false, nothing run, when the open setup
        has no such device with a model. */
    bool withDevice (const juce::String& serial, const std::function<void (AcousticTarget&)>& work);

    /** Runs the work on the active group; false without one. */
    bool withActiveGroup (const std::function<void (SpeakerGroup&)>& work);

    /** The first device whose unique-id text is exactly the partner text of the device's model (a
        woofer extension's paired monitor); nullptr for no text or no match. Under the state lock. */
    static KNetDevice* findPartner (SystemSetup& setup, KNetDevice& device);

private:
    ControllerContext& context;
};
