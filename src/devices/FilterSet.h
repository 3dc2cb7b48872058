#pragma once

#include "devices/FilterKind.h"
#include "devices/ValueLimits.h"

#include <optional>
#include <vector>

class DeviceLink;
class SetupSectionTable;

/** The stored shelves and notches of a device model: as many low shelves as high shelves, and
    the notches, each with frequency, gain, Q and the sample rate it is computed at. It knows the
    defaults, the backup copy, the list for the graph, the positional blocks of the setup file and
    the sequences that send every filter; the filter banks of the two generations give the getters
    and setters of single filters, with what their devices need on the wire.

    An index outside a kind's range finds nothing: setters return false, getters leave their
    outputs as they were.
*/
class FilterSet
{
public:
    struct Filter
    {
        float frequency = 0.0f;   // Hz
        float gain = 0.0f;        // dB; 0 is off
        float q = 1.0f;           // notches only
        int sampleRate = 0;       // Hz; 0 = not known
        int sampleRateInFile = 0; // Hz; what the setup file held, written back until the rate is known
    };

    static constexpr float defaultLowShelfHz = 100.0f;
    static constexpr float defaultHighShelfHz = 6000.0f;
    static constexpr float defaultQ = 1.0f;

    /** How the setup file's "SR:" line of a notch is read. */
    enum class NotchRateLine
    {
        read,       ///< as the notch's sample rate
        resetOnRead ///< not used: the rate becomes 0 and is learnt from the device again (the file's
                    ///< value is written back until then)
    };

    FilterSet (int numShelves, int numNotches, float notchFrequency);
    virtual ~FilterSet() = default;

    FilterSet (const FilterSet&) = default;
    FilterSet& operator= (const FilterSet&) = default;

    //==============================================================================
    /** getLowShelf / getHighShelf of a model: the stored frequency and gain, after the bank dealt
        with the filter's sample rate (learnRate). */
    void getShelf (DeviceLink& link, FilterKind kind, int index, float& frequency, float& gain);

    /** getNotch of a model: the stored frequency, gain and Q, after learnRate. */
    void getNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q);

    /** setLowShelf / setHighShelf of a model: limits through the references, stored unless
        noStore, sent while online. True when the request was sent (its reply is not read). */
    virtual bool setShelf (DeviceLink& link, FilterKind kind, int index, float& frequency, float& gain,
                           bool noStore) = 0;

    /** setNotch of a model. */
    virtual bool setNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q, bool noStore) = 0;

    /** One filter sent again with its stored values, through its setter. */
    bool resend (DeviceLink& link, FilterKind kind, int index, bool noStore);

    /** One filter with gain 0 and its stored frequency (and Q), stored unless noStore. */
    bool sendNeutral (DeviceLink& link, FilterKind kind, int index, bool noStore);

    /** Every filter with its stored values, stored again (low shelves, high shelves, notches). */
    void sendStored (DeviceLink& link);

    /** Every filter with gain 0 and the stored frequencies and Qs, not stored: the flat state. */
    void sendNeutral (DeviceLink& link);

    //==============================================================================

    int count (FilterKind kind) const;

    /** The stored filter, or nothing for an index outside the kind's range. */
    std::optional<Filter> getFilter (FilterKind kind, int index) const;

    /** Stores what a calibration result gives, as it comes: the setters' limits apply when the
        filter is sent. A value not given (nothing) stays, and so does the sample rate; a Q is
        taken for notches only (shelves have none of their own). A value that is not finite is
        taken as a setter takes it (NaN frequency the default, NaN gain 0, NaN Q 1, an infinity
        the largest finite value of its sign). False, changing nothing, for an index outside the
        kind's range. */
    bool storeImported (FilterKind kind, int index, std::optional<float> frequency, std::optional<float> gain,
                        std::optional<float> q = std::nullopt);

    /** Sets the gain of every filter of the kind from firstIndex on to 0 (the filters are then
        off; frequencies and Qs stay). */
    void clearGainsFrom (FilterKind kind, int firstIndex);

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

    /** The list for the graph at the rates the bank draws its filters at (a model's getActiveFilters). */
    virtual std::vector<FilterSection> getActiveFilters() const = 0;

    /** The "LP_Shelve" and "HP_Shelve" blocks ("Frequency", "Gain", "SR") and the "Notch" block
        ("Frequency", "Gain", "Q_Value", "SR") of a setup section, for the kinds this set has. */
    void addSetupBlocks (SetupSectionTable& table, NotchRateLine notchRateLine);

protected:
    /** What a getter does first about the filter's sample rate (ask the device for it ...). */
    virtual void learnRate (DeviceLink& link, FilterKind kind, int index, Filter& filter) = 0;

    /** A frequency that is not a number becomes the default; an infinite one the nearest finite value. */
    static float limitFrequency (float frequency, float defaultFrequency);

    /** A gain above maxGainDb becomes maxGainDb (there is no lower limit); one that is not a number, 0. */
    static float limitGain (float gain, float maxGainDb);

    /** A shelf's frequency and gain limited through the references, then stored unless noStore. */
    static void limitAndStoreShelf (Filter& filter, FilterKind kind, float& frequency, float& gain, float maxGainDb,
                                    bool noStore);

    Filter* find (FilterKind kind, int index);

    /** A shelf of that kind and index (nothing for a notch kind or an index outside). */
    Filter* findShelf (FilterKind kind, int index) { return kind == FilterKind::notch ? nullptr : find (kind, index); }
    std::vector<Filter>& filtersOf (FilterKind kind);
    const std::vector<Filter>& filtersOf (FilterKind kind) const;

private:
    float defaultFrequency (FilterKind kind) const;
    bool sendStoredOrNeutral (DeviceLink& link, FilterKind kind, int index, bool noStore, bool neutral);
    void addBlock (SetupSectionTable& table, const char* key, FilterKind kind, NotchRateLine notchRateLine);

    float notchFrequency;
    std::vector<Filter> lowShelves, highShelves, notches;
    std::vector<Filter> lowBackup, highBackup, notchBackup; // empty until backup()
};
