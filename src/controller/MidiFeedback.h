#pragma once

/** The state feedback sent to a MIDI controller. The controller calls these after the level, mute,
    dim, bypass and group operations; the MIDI handler implements them. Each one reads the current
    state itself and does nothing while MIDI is off or no output is open. */
class MidiFeedback
{
public:
    virtual ~MidiFeedback() = default;

    virtual void sendVolumeFeedback() = 0;
    virtual void sendPresetLevelFeedback() = 0;
    virtual void sendMuteFeedback() = 0;
    virtual void sendDimFeedback() = 0;
    virtual void sendBassBypassFeedback() = 0;
    virtual void sendGroupFeedback() = 0;
    virtual void sendAllFeedback() = 0;
};
