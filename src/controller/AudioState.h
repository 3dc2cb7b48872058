#pragma once

#include "controller/ControllerContext.h"

#include <atomic>
#include <functional>
#include <optional>

/** The system audio state and every change of what the listener hears as a whole: the requested
    master level with its limit, mute, dim, the bass-management and calibration bypasses and
    standby, the frames that carry them, and the feedback to the remote controls (the change
    broadcasters when a remote control asked, the MIDI feedback otherwise).

    The level and the five flags are atomics, read from every thread: the state asked for, set at
    once by the change. What goes on the bus and into the setup follows on the controller thread
    (handed to it from any other), in the order asked: the frames go out on the shared
    transaction, which only that thread uses, and the setup changes there; so do the bypasses' and standby's pauses. */
class AudioState
{
public:
    static constexpr float offLevelDb = -130.0f;     // the requested level "off"
    static constexpr float mutedNetworkDb = -120.0f; // what mute and levels at or below it send
    static constexpr float dimOffsetDb = -20.0f;
    static constexpr float calibrationBypassOffsetDb = -2.0f;
    static constexpr float volumeStepDb = 0.5f;
    static constexpr int bypassSilenceMs = 150;  // after the network is silenced, before the bypass frames
    static constexpr int bypassSettleMs = 400;   // after them, before the level comes back
    static constexpr int powerFramePauseMs = 20; // after each power frame

    explicit AudioState (ControllerContext& context);

    /** All five flags cleared (start-up, a new setup). */
    void clear();

    //==============================================================================
    float getVolume() const { return currentVolume.load(); }
    bool isMuted() const { return systemMute.load(); }
    bool isDimmed() const { return systemDim.load(); }
    bool isBassManagementBypassed() const { return bassManagementBypass.load(); }
    bool isCalibrationBypassed() const { return calibrationBypass.load(); }
    bool isStandby() const { return systemStandby.load(); }

    /** The level rule: max (-130, min (limit, level)), the limit being getLevelLimit(). */
    float limitLevel (float level) const;

    /** The open setup's level limit, "Volume_Max_Limit" (0 dB without a setup): for a caller that
        is not the setup's owner while the controller thread runs, the one of the newest snapshot
        that thread handed over (ControllerContext::viewedSnapshot). */
    float getLevelLimit() const;

    //==============================================================================
    /** Sets the requested level and sends the network master level, on the controller thread
        (handed to it from any other: ControllerContext::runByOwner). A non-finite level changes
        nothing. */
    void applyVolume (float level);

    /** The level asked for (limited), the mute and the dim: the state at once, on any thread; the
        frames, the setup's "Volume", "VolumeMute" and "VolumeDim" and the feedback (the views or
        the MIDI controller told) by the controller thread (ControllerContext::runByOwner), where a
        newer level replaces a waiting one and a mute or dim that switches back cancels the waiting
        one. `done` runs on the message thread after the change was made. */
    void setVolume (float level, bool fromRemote, CommandQueue::Completion done = {});
    void volumeUp();
    void volumeDown();
    void setMute (bool on, bool fromRemote, CommandQueue::Completion done = {});
    void setDim (bool on, bool fromRemote, CommandQueue::Completion done = {});

    /** The level moved by d dB within -130 to 0 dB and the level limit (the knob, the adapter's
        volume steps); nothing when it would not change or the level is outside that range. */
    void stepLevel (float d);

    /** Mute toggled as the knob and the adapter's mute control do it. */
    void toggleMute();

    /** The adapter's wired potentiometer reported a level: applied within the limit, stored. */
    void applyPotentiometerLevel (float potentiometerDb);

    /** The level read with a setup (its "Volume" within the limit; without a "Volume" that read,
        its default but no louder than the level playing), applied and stored back, with the
        active group's mute and dim taken first, so that its one level frame already carries
        them. */
    void applyStoredLevel();

    //==============================================================================
    /** The bypass state now; on the controller thread: the network silent, 150 ms, the bypass
        frames, the group's "SubwooferBypass", 400 ms, the level back, the feedback. */
    void setBassManagementBypass (bool on, bool fromRemote);

    /** Flat filters (on) or the stored settings (off) on the active group's online devices, the
        bypass frames again, then the level with or without the calibrated group's -2 dB. */
    void setCalibrationBypass (bool on);

    /** Four power frames 20 ms apart, on the controller thread: standby [FF 3A 03 02]x2,
        [FF 3A 03 00]x2; wake [FF 3A 03 7F]x2, [FF 3A 03 01]x2. */
    void setSystemStandby (bool standby);

    /** Standby when the setup's "AutomaticShutDown" is set (looked at on the controller thread,
        after the commands queued before); wake when its "AutomaticPowerUp" is. `settingNotInPlace`
        gives the setting of a setup read but not put in place (a quit dropped its swap), which is
        the user's and counts instead; nothing without one. */
    void standbyIfAutomaticShutDown (std::function<std::optional<bool>()> settingNotInPlace = {});
    void wakeIfAutomaticPowerUp();

    /** [FF 2D b] and [FF 3D 00 b] on the shared transaction, b the bypass state (controller
        thread). */
    void sendBassBypassFrames();

    /** True while the adapter reports its wired volume potentiometer connected. */
    bool isPotentiometerConnected() const;

private:
    /** The level limited, applied and stored as the setup's "Volume", by the setup's owner. */
    float applyAndStoreLevel (float wanted);

    /** The level applied again, every device muted or not, the group's "VolumeMute". On the
        controller thread. */
    void muteDevices (bool on);

    /** The level asked for by a volume step, applied by the controller thread, the views and the
        MIDI controller told. */
    void stepAskedLevel (float level);

    void sendBypass (bool on, bool fromRemote);
    void sendCalibrationBypass (bool on);
    void sendPowerFrame (uint8_t value);
    void sendStandbyFrames (bool standby);
    void sendVolumeAndPresetFeedback();

    ControllerContext& context;
    std::atomic<float> currentVolume{offLevelDb};
    std::atomic<bool> systemMute{false};
    std::atomic<bool> systemDim{false};
    std::atomic<bool> bassManagementBypass{false};
    std::atomic<bool> calibrationBypass{false};
    std::atomic<bool> systemStandby{false};
};
