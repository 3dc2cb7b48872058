#pragma once

#include "calibration/AcousticTarget.h"
#include "controller/ControllerContext.h"

#include <functional>
#include <optional>

/** The acoustic editor's and the tonal-balance dialog's way to the models they change: each step
    is a command posted to the controller thread, which finds the device by serial text (and a
    woofer extension's paired monitor) or the active group there and runs the step on it; what the
    page shows comes back in the step's completion on the message thread, as copies. The steps of
    one page run in the order posted, and nothing on the message thread waits for them.

    A page learns its place (setup and group) from its opening step and names it in every later
    one: a step meant for another setup or group is dropped and its completion told so. */
class AcousticEditing
{
public:
    /** Runs on the message thread after a step; `ran` is false when the step was dropped. */
    using Done = std::function<void (bool ran)>;

    explicit AcousticEditing (ControllerContext& context);

    /** Posts the work, run on the controller thread on the device of this serial text when the
        open setup has it with a model, and (when a place is given) the setup and the active group
        are still that place. Any thread; returns at once. */
    void onDevice (const juce::String& serial, std::optional<EditPlace> place,
                   std::function<void (AcousticTarget&)> work, Done done = {});

    /** The same on the active group: run when there is one (in that place, when given). */
    void onActiveGroup (std::optional<EditPlace> place, std::function<void (SpeakerGroup&, const EditPlace&)> work,
                        Done done = {});

    /** The first device whose unique-id text is exactly the partner text of the device's model (a
        woofer extension's paired monitor); nullptr for no text or no match. By the setup's owner. */
    static KNetDevice* findPartner (SystemSetup& setup, KNetDevice& device);

private:
    /** The device's target in the open setup; no model when there is none. Controller thread,
        by the setup's owner. */
    AcousticTarget findTarget (const juce::String& serial);

    /** The open setup's place now (its active group, none without one). By the setup's owner. */
    EditPlace placeNow() const;

    ControllerContext& context;
};
