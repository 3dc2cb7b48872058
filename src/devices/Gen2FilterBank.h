#pragma once

#include "devices/FilterSet.h"
#include "devices/ValueLimits.h"

#include <array>
#include <cstdint>
#include <optional>

class DeviceLink;
class KNetTransaction;

/** The shelving and notch filters of a second-generation device: the stored values (FilterSet),
    their limits, the wire coefficients that the application computes for the device's filter
    sample rate, and the request that carries them.

    Every filter travels as five single-precision coefficients b0, b1, b2, -a1, -a2 in the request
    [addr] 0x10 0x0E [filter number] [20 coefficient bytes] 0x00. Filter numbers: low shelves
    0 .. shelves - 1, high shelves after them, notches from the layout's first notch number on.

    What differs between the classes is told by a Layout (sample rate, counts, filter numbers,
    slope of the high shelves, notch limits, default notch frequency, what a getter does about a
    filter whose sample rate is not known). An index outside a kind's range changes nothing:
    setters return false and getters leave their outputs as they were.
*/
class Gen2FilterBank : public FilterSet
{
public:
    using Kind = FilterKind;

    /** The slope term of a shelf: the cookbook's sin w ("plain"), or sin w / 0.6 ("widened"),
        which the low shelves of every class and the high shelves of the three-way monitor use. */
    enum class ShelfSlope
    {
        plain,
        widened
    };

    /** What a getter does while the device is online and the filter's sample rate is 0. */
    enum class RateReadBack
    {
        none,         ///< nothing (the getter still checks the online state)
        ask,          ///< sends [addr] 0x10 0x8E n; the reply is not read and the rate stays 0
        askAndRead,   ///< sends it; an acknowledged reply's bytes 5 to 7 are the rate
        assumeAndAsk, ///< writes the bank's rate into the filter, then sends it; the reply is not read
        assumeOnly    ///< writes the bank's rate into the filter; sends nothing
    };

    struct NotchLimits
    {
        float maxGainDb = static_cast<float> (ValueLimits::unlimited);
        float maxQ = static_cast<float> (ValueLimits::unlimited);
        float nonPositiveQ = 1.0f; ///< what a Q of 0 or below becomes (one that is not a number is 1)
        bool qWrittenBack = true;  ///< the caller's Q is changed too (not only what is stored and sent)
    };

    struct Layout
    {
        int sampleRate = 48000; ///< the rate the coefficients are computed for
        int numShelves = 2;     ///< low shelves, and as many high shelves
        int numNotches = 16;
        int firstNotchFilterNumber = 4; ///< wire filter number of notch 0
        ShelfSlope highShelfSlope = ShelfSlope::plain;
        NotchLimits notchLimits;
        float notchFrequency = 1000.0f; ///< default notch frequency
        RateReadBack shelfReadBack = RateReadBack::askAndRead;
        RateReadBack notchReadBack = RateReadBack::assumeAndAsk;
    };

    using Coefficients = std::array<float, 5>; // b0, b1, b2, -a1, -a2

    /** The highest gain of shelf 1 and shelf 2 of either kind; there is no lower limit. */
    static constexpr std::array<float, 2> shelfMaxGainDb{3.0f, 0.0f};

    /** A shelf at or below this frequency is sent as the identity section. */
    static constexpr float shelfIdentityMaxHz = 10.0f;

    /** Rates above this are not believed when a device reports them. */
    static constexpr uint32_t maxPlausibleSampleRate = 1000000;

    explicit Gen2FilterBank (const Layout& layout);

    const Layout& getLayout() const { return layout; }

    /** The wire filter number of a filter (no range check). */
    int filterNumber (Kind kind, int index) const;

    //==============================================================================
    /** setLowShelf / setHighShelf: clamps the gain through the reference (shelf 1 at most +3 dB,
        shelf 2 at most 0 dB; NaN is 0, a NaN frequency the default), stores unless noStore,
        writes the bank's rate into the filter and, online, sends the filter. The reply is not
        read: true when the request was sent. */
    bool setShelf (DeviceLink& link, Kind kind, int index, float& frequency, float& gain, bool noStore) override;

    /** setNotch: the same with the layout's notch limits. */
    bool setNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q, bool noStore) override;

    /** The list for the graph, each section at its filter's stored sample rate. */
    std::vector<FilterSection> getActiveFilters() const override { return makeGraphSections (0, 0); }

    //==============================================================================
    /** The five wire coefficients of a filter at a sample rate, rounded as the devices expect.
        A gain of exactly 0, or a shelf at or below 10 Hz, gives the identity 1, 0, 0, 0, 0. */
    static Coefficients computeWireCoefficients (Kind kind, float frequency, float gainDb, float q, int sampleRate,
                                                 ShelfSlope highShelfSlope);

    /** The wire coefficients of a graph section ("LOWSHELF", "HISHELF" or "NOTCH"); nothing for
        any other type. Low shelves take the widened slope, high shelves `highShelfSlope`. */
    static std::optional<Coefficients> computeWireCoefficients (const FilterSection& section,
                                                                ShelfSlope highShelfSlope);

    /** [addr] 0x10 0x0E n [coefficients] 0x00. */
    static void buildFilterRequest (KNetTransaction& t, int address, int filterNumber, const Coefficients& c);

    /** [addr] 0x10 0x8E n: asks for a filter's sample rate (reply bytes 5 to 7). */
    static void buildRateQuery (KNetTransaction& t, int address, int filterNumber);

    /** Online: computes a filter at `sampleRate` and sends it (the reply is not read); true when
        sent. Offline: false. */
    static bool sendFilter (DeviceLink& link, int filterNumber, Kind kind, float frequency, float gain, float q,
                            int sampleRate, ShelfSlope highShelfSlope);

    /** The notch values as the layout's limits leave them (the Q as stored and sent). */
    static void limitNotch (const NotchLimits& limits, float defaultFrequency, float& frequency, float& gain, float& q,
                            float& usedQ);

protected:
    /** While online and the rate is 0: what the layout's RateReadBack of the kind says. */
    void learnRate (DeviceLink& link, Kind kind, int index, Filter& filter) override;

private:
    bool send (DeviceLink& link, Kind kind, int index, float frequency, float gain, float q) const;

    Layout layout;
};
