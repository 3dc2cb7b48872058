#pragma once

#include "devices/FilterKind.h"

#include <optional>
#include <vector>

class SetupSectionTable;

/** The stored shelves and notches of a device model: as many low shelves as high shelves, and
    the notches, each with frequency, gain, Q and the sample rate it is computed at. It knows the
    defaults, the backup copy, the list for the graph and the positional blocks of the setup file;
    the filter banks of the two generations add what their devices need on the wire.

    An index outside a kind's range finds nothing.
*/
class FilterSet
{
public:
    struct Filter
    {
        float frequency = 0.0f; // Hz
        float gain = 0.0f;      // dB; 0 is off
        float q = 1.0f;         // notches only
        int sampleRate = 0;     // Hz; 0 = not known
    };

    static constexpr float defaultLowShelfHz = 100.0f;
    static constexpr float defaultHighShelfHz = 6000.0f;
    static constexpr float defaultQ = 1.0f;

    /** How the setup file's "SR:" line of a notch is read. */
    enum class NotchRateLine
    {
        read,       ///< as the notch's sample rate
        resetOnRead ///< not used: the rate becomes 0 and is learnt from the device again
    };

    FilterSet (int numShelves, int numNotches, float notchFrequency);

    int count (FilterKind kind) const;

    /** The stored filter, or nothing for an index outside the kind's range. */
    std::optional<Filter> getFilter (FilterKind kind, int index) const;

    /** Every filter at its default values, with this sample rate. */
    void resetToDefaults (int sampleRate);

    /** Every filter's values and rate from another set of the same counts (not the backup). */
    void copyFiltersFrom (const FilterSet& source);

    /** Keeps frequencies, gains and Qs (not the rates) for restore(). */
    void backup();

    /** Brings back what backup() kept; before any backup() it changes nothing. */
    void restore();

    /** The list for the graph: low shelves, high shelves, notches, each section's index its
        position. A rate of 0 here takes each filter's stored rate. */
    std::vector<FilterSection> makeGraphSections (int shelfSampleRate, int notchSampleRate) const;

    /** The "LP_Shelve" and "HP_Shelve" blocks ("Frequency", "Gain", "SR") and the "Notch" block
        ("Frequency", "Gain", "Q_Value", "SR") of a setup section, for the kinds this set has. */
    void addSetupBlocks (SetupSectionTable& table, NotchRateLine notchRateLine);

    float getNotchDefaultFrequency() const { return notchFrequency; }

protected:
    Filter* find (FilterKind kind, int index);
    std::vector<Filter>& filtersOf (FilterKind kind);
    const std::vector<Filter>& filtersOf (FilterKind kind) const;

private:
    void addBlock (SetupSectionTable& table, const char* key, FilterKind kind, NotchRateLine notchRateLine);

    float notchFrequency;
    std::vector<Filter> lowShelves, highShelves, notches;
    std::vector<Filter> lowBackup, highBackup, notchBackup; // empty until backup()
};
