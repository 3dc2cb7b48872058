#pragma once

/** What the remote controls (keyboard commands, MIDI controller, toast panel) read of the system's
    audio state and the operations they drive. The controller implements it; `fromRemote` tells the
    operation that a remote control asked, so that it notifies the views instead of sending MIDI
    feedback. Group numbers are 1-based. */
class MonitorControl
{
public:
    virtual ~MonitorControl() = default;

    virtual float getCurrentVolume() const = 0;
    virtual bool isSystemMuted() const = 0;
    virtual bool isSystemDimmed() const = 0;
    virtual bool isBassManagementBypassed() const = 0;
    virtual bool isPotentiometerConnected() const = 0;
    virtual int getActiveGroupNumber() const = 0;
    virtual int getGroupCount() const = 0;
    virtual float getPresetLevel (int which) const = 0;

    virtual void setVolume (float level, bool fromRemote) = 0;
    virtual void volumeUp() = 0;
    virtual void volumeDown() = 0;
    virtual void setMute (bool on, bool fromRemote) = 0;
    virtual void setDim (bool on, bool fromRemote) = 0;
    virtual void setBassManagementBypass (bool on, bool fromRemote) = 0;
    virtual void activateGroup (int number, bool fromRemote) = 0;
};
