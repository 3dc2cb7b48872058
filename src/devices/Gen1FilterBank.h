#pragma once

#include "devices/FilterSet.h"
#include "devices/ValueLimits.h"

#include <array>
#include <cstdint>

class DeviceLink;
class KNetTransaction;

/** The shelving and notch filters of a first-generation device: the stored values (FilterSet),
    their limits, the sample rates read back from the device, and the requests that carry them.

    A first-generation filter request carries the device's own sample rate, which the bank learns
    from the device: a filter's rate is 0 until the device has reported it, and no request for that
    filter is sent while it is 0 (the value is stored all the same). A reported rate of 0 or above
    1 MHz is not believed (logged, the rate stays unknown).

    Requests and selectors:
    - low shelf i: [addr] 0x10 0x06 (1 + i) A R G S (first-order Q23 coefficient, rate, half-gain,
      slope term); its rate is read with [addr] 0x10 0x86 (1 + i), reply bytes 5 to 7;
    - high shelf i: the same with selector 0x81 + i;
    - notch i, by the layout's notch form: a monitor's (KNetRequests::setNotchGen1 with 1 + i, rate
      read with [addr] 0x10 0x87 (1 + i)), a subwoofer's (KNetRequests::setNotchSubGen1 with i + 1,
      rate from KNetRequests::parseNotchReplySubGen1) or a TK output's (KNetRequests::setNotchTk
      with channel 16 i + output + 15, rate read with [addr] 0x10 0x8D channel).

    An index outside a kind's range changes nothing: setters return false, getters leave their
    outputs as they were.
*/
class Gen1FilterBank : public FilterSet
{
public:
    using Kind = FilterKind;

    enum class NotchForm
    {
        monitor,
        subwoofer,
        tkOutput
    };

    struct Layout
    {
        int numShelves = 2; ///< low shelves, and as many high shelves
        int numNotches = 4;
        float notchFrequency = 1000.0f;
        float notchMaxGainDb = 0.0f; ///< cut only in most classes
        bool notchQLimited = true;   ///< Q kept to 0.1 .. 30 through the caller's reference
        NotchForm notchForm = NotchForm::monitor;
        bool lowShelfReadEveryCall = false; ///< a low shelf's rate is read at every getter call while online
        NotchRateLine notchRateLine = NotchRateLine::read;
        int graphShelfSampleRate = 0;     ///< the rate the graph draws shelves at; 0: each one's own
        int graphNotchSampleRate = 48000; ///< the same for notches
    };

    /** The highest gains of shelves 1 and 2; there is no lower limit. */
    static constexpr std::array<float, 2> lowShelfMaxGainDb{0.0f, 0.0f};
    static constexpr std::array<float, 2> highShelfMaxGainDb{3.0f, 0.0f};

    /** The notch Q range of the monitors: above becomes the highest, 0 or below the lowest. */
    static constexpr float minNotchQ = 0.1f;
    static constexpr float maxNotchQ = 30.0f;

    /** Rates above this are not believed when a device reports them. */
    static constexpr uint32_t maxPlausibleSampleRate = 1000000;

    explicit Gen1FilterBank (const Layout& layout);

    const Layout& getLayout() const { return layout; }

    /** The TK subwoofer output (1 to 8) whose notches a TK form bank addresses. */
    void setTkOutput (int output) { tkOutput = output; }

    /** The selector byte of a filter on the wire (no range check). */
    int selector (Kind kind, int index) const;

    //==============================================================================
    /** setLowShelf / setHighShelf: first the getter when the rate is not known (and once more for
        the low shelves of a lowShelfReadEveryCall layout); then the gain clamped through the
        reference (NaN 0, a NaN frequency the default), stored unless noStore, and sent when online
        and the rate is known. The reply is not read: true when the request was sent. */
    bool setShelf (DeviceLink& link, Kind kind, int index, float& frequency, float& gain, bool noStore) override;

    /** setNotch: the getter when the rate is not known; the layout's limits through the
        references (a NaN Q is 1); stored unless noStore; sent when online and the rate is known. */
    bool setNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q, bool noStore) override;

    /** The list for the graph at the layout's rates. */
    std::vector<FilterSection> getActiveFilters() const override
    {
        return makeGraphSections (layout.graphShelfSampleRate, layout.graphNotchSampleRate);
    }

    //==============================================================================
    /** [addr] 0x10 0x06 sel A R G S: a = (t - 1) / (t + 1) with t = tan (w / 2) and
        w = (2 (pi / R), single precision) x f; a is -0.9999999 above w = 2.03444 and 0.9999999
        below w = 0.0001; A = Q23 of a, G = half-gain of g, S = Q23 of sqrt (1 - a^2). */
    static void buildShelfRequest (KNetTransaction& t, int address, int selector, float frequency, float gainDb,
                                   int sampleRate);

protected:
    /** While online: asks the device for the rate when it is not known (for the low shelves of a
        lowShelfReadEveryCall layout: at every call). */
    void learnRate (DeviceLink& link, Kind kind, int index, Filter& filter) override;

private:
    void askForRate (DeviceLink& link, Kind kind, int index, Filter& filter);
    bool sendFilter (DeviceLink& link, Kind kind, int index, float frequency, float gain, float q);
    void takeRate (Filter& filter, uint32_t rate, int selectorByte) const;

    Layout layout;
    int tkOutput = 0;
};
