#pragma once

#include "calibration/AcousticTarget.h"
#include "devices/FilterSection.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What the acoustic editor does to the models, without a window: a filter row's change with the
    woofer extension's mirror on its paired monitor, the live level, delay, optional gain and phase
    (sent, not stored), and the two ways of leaving: storing the edited values, or undoing
    everything to the state at open. Callers run these inside AcousticEditing's steps, on the
    controller thread; the copies they return are what the editor shows on the message thread. */
namespace AcousticEdits
{
/** The four values of the editor's sliders, and which of the optional ones the editor shows. */
struct Values
{
    double levelDb = 0.0;
    double delayMs = 0.0;
    float optionalGainDb = 0.0f;
    int phaseDegrees = 0;
    bool optionalGainShown = false;
    bool phaseShown = false;
};

/** The slider ranges. */
constexpr double minLevelDb = -60.0, maxLevelDb = 0.0, levelStep = 0.1;
constexpr double minOptionalGainDb = 0.0, maxOptionalGainDb = 18.0, optionalGainStep = 6.0;
constexpr double minDelayMs = 0.0, maxDelayMs = 80.0, delayStep = 0.01;
constexpr double minPhaseDegrees = -180.0, maxPhaseDegrees = 180.0, phaseStep = 15.0;

/** The filters of the device and of its partner when the editor opened. */
struct OpenState
{
    std::vector<FilterSection> filters;
    std::vector<FilterSection> partnerFilters;
};

/** The shared shelf rows: whether the group's preset locks them, and the model's first low shelf
    and first high shelf. */
struct PresetShelves
{
    bool locked = false;
    float lowHz = 0.0f, lowDb = 0.0f, highHz = 0.0f, highDb = 0.0f;
};

/** What the editor shows after each change: the device's active filters and the shared shelves. */
struct Current
{
    std::vector<FilterSection> filters;
    PresetShelves shelves;
};

/** What the editor shows of its device, copied when it opens. */
struct DeviceCopy
{
    EditPlace place;
    juce::String className;
    bool supportsOptionalGain = false;
    bool partnerFound = false;
    int crossoverHz = 0;
    Values stored;
    OpenState openState;
    Current current;
};

enum class Slider
{
    level,
    optionalGain,
    delay,
    phase
};

/** The phase controls belong to the subwoofer classes only (exact class names). */
bool showsPhase (const juce::String& className);

/** The values stored in the model, each within its slider's range (a hand-edited setup may hold
    anything); the optional ones marked shown as the caller says. */
Values readStored (DeviceModel& model, bool optionalGainShown, bool phaseShown);

/** The active filters of the device and of its partner. */
OpenState captureOpenState (const AcousticTarget& target);

/** The active filters and the shared shelves now. */
Current readCurrent (const AcousticTarget& target);

/** Everything the editor shows at opening (the response rows apart). */
DeviceCopy copyForEditor (const AcousticTarget& target);

/** A slider moved: the value (clamped to the slider's range, a non-finite one ignored) is sent
    without storing to the device and, for a woofer extension, to its partner. */
void sendLive (const AcousticTarget& target, Slider slider, double value);

/** A filter row moved to (frequency, gain, q), each clamped to the row's ranges: the model's
    setter for the row's type and position, stored, and the partner's mirror (same shelf, notch
    index + 8). Non-finite values change nothing. */
void applyFilterRow (const AcousticTarget& target, const FilterSection& row, double frequency, double gain, double q);

/** Confirm, or Yes to the question: stores the values on the device and its partner and moves
    the device's calibration state from 1 to 2 and 3 to 4. The caller writes the setup. */
void storeEdits (const AcousticTarget& target, const Values& values);

/** No to the question: sends the stored values again (each model its own) and puts back every
    filter as it was at open, on the device and on its partner. */
void undoEdits (const AcousticTarget& target, const Values& shown, const OpenState& open);

/** What leaving the editor after a change does: Confirm or Yes to the question store, No undoes.
    Leaving without a change does nothing (nothing sent, nothing saved). */
enum class Leaving
{
    store,
    undo
};
} // namespace AcousticEdits
