#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The front-panel indication a device shows for its layout state: one or two indication requests
    (sound on, lights 1 to 3), chosen by the state, the model's group membership and the setup's
    indicator mode, and for some states a new state stored in the same step.
*/
namespace DeviceIndication
{
struct Lights
{
    bool soundOn, light1, light2, light3;
};

struct Sequence
{
    int count;
    std::array<Lights, 2> lights;
};

/** What a state shows. */
struct Step
{
    Sequence lights;      ///< the requests, in order
    const char* newState; ///< nullptr: the state stays
};

/** The step of a state; false for a state with no row for that membership ("muted" and "soloed"
    of a device out of the group, an unknown text): nothing is sent. */
bool find (const juce::String& state, bool groupOn, bool indicatorMode, Step& step);
} // namespace DeviceIndication
