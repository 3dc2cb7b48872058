/*
 * Chooses a device's lights and sound by scanning a constant table from the top; the first row
 * whose state text and group membership both match decides. A row carries one sequence for
 * indicator mode 0 and one for any other mode, plus an optional follow-up state. find() only fills
 * in the step: it sends nothing and stores nothing itself.
 */
#include "devices/record/DeviceIndication.h"

#include "devices/record/KNetDevice.h"

namespace
{
using DeviceIndication::Lights;
using DeviceIndication::Sequence;

// The second slot repeats the first merely to fill the array; the count of 1 says that a single
// request is meant.
constexpr Sequence once (Lights a)
{
    return {1, {a, a}};
}

// The order counts: layoutFlashing has the same lights in both requests, but sound off in the
// first and on in the second.
constexpr Sequence twice (Lights a, Lights b)
{
    return {2, {a, b}};
}

// A state that looks the same in and out of the group needs one row with any; a state that
// differs, such as normal, has an on row and an off row.
enum class Membership
{
    any,
    on,
    off
};

struct IndicationRow
{
    const char* state;
    Membership group;     // the model's group-on this row needs
    Sequence lights;      // indicator mode 0
    Sequence modeLights;  // any other indicator mode
    const char* newState; // nullptr: the state stays
};

// Keeps the table rows short: L (1, 0, 1, 0) is sound on with light 2 alone.
constexpr Lights L (bool soundOn, bool light1, bool light2, bool light3)
{
    return {soundOn, light1, light2, light3};
}

// A row's new state is stored in the same call, without another pass through the table.
constexpr IndicationRow indicationRows[]{
    {DeviceStateCode::notPlaced, Membership::any, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)), nullptr},
    {DeviceStateCode::layout, Membership::any, once (L (0, 0, 1, 0)), once (L (0, 0, 1, 0)), nullptr},
    {DeviceStateCode::layoutFlashing, Membership::any, twice (L (0, 0, 1, 1), L (1, 0, 1, 1)),
     twice (L (0, 0, 1, 1), L (1, 0, 1, 1)), nullptr},
    {DeviceStateCode::layoutFlashingMute, Membership::any, once (L (0, 0, 1, 1)), once (L (0, 0, 1, 1)), nullptr},
    {DeviceStateCode::normal, Membership::off, once (L (0, 1, 1, 0)), once (L (0, 0, 0, 1)), DeviceStateCode::groupOff},
    {DeviceStateCode::normal, Membership::on, once (L (1, 0, 1, 0)), once (L (1, 0, 0, 1)), nullptr},
    {DeviceStateCode::normalFlashing, Membership::any, once (L (1, 0, 1, 1)), once (L (1, 0, 1, 1)), nullptr},
    {DeviceStateCode::muted, Membership::on, once (L (0, 1, 0, 0)), once (L (0, 1, 0, 0)), nullptr},
    {DeviceStateCode::soloed, Membership::on, once (L (1, 0, 1, 0)), once (L (1, 0, 1, 0)), nullptr},
    {DeviceStateCode::inGroup, Membership::on, once (L (0, 0, 1, 0)), once (L (0, 0, 1, 0)), nullptr},
    {DeviceStateCode::inGroup, Membership::off, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)),
     DeviceStateCode::groupOff},
    {DeviceStateCode::inGroupFlashing, Membership::on, once (L (0, 0, 1, 1)), once (L (0, 0, 1, 1)), nullptr},
    {DeviceStateCode::inGroupFlashing, Membership::off, once (L (0, 1, 1, 1)), once (L (0, 1, 1, 1)),
     DeviceStateCode::groupOffFlashing},
    {DeviceStateCode::groupOff, Membership::any, twice (L (0, 0, 1, 0), L (0, 1, 1, 0)), once (L (0, 0, 0, 1)),
     nullptr},
    {DeviceStateCode::groupOffFlashing, Membership::any, once (L (0, 1, 1, 1)), once (L (0, 1, 1, 1)), nullptr},
    {"", Membership::any, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)), nullptr},
};
} // namespace

bool DeviceIndication::find (const juce::String& state, bool groupOn, bool indicatorMode, Step& step)
{
    for (const auto& row : indicationRows)
    {
        // For on and off rows the comparison yields a bool that must equal groupOn: an off row
        // gives false, which matches a groupOn of false.
        if (state == row.state && (row.group == Membership::any || (row.group == Membership::on) == groupOn))
        {
            // For example, normal out of the group with indicatorMode true gives one request, L
            // (0, 0, 0, 1), and the new state groupOff.
            step = {indicatorMode ? row.modeLights : row.lights, row.newState};
            return true;
        }
    }

    // The caller's step is left untouched, so it must not be used after a false result.
    return false;
}
