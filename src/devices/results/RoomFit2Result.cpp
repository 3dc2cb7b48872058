#include "devices/results/RoomFit2Result.h"

#include "devices/CoeffFilterGroup.h"
#include "devices/results/ResultJson.h"

#include <array>
#include <optional>

namespace
{
constexpr int numSets = 3;

/** Where the filters of a named group go. */
struct PlacementRule
{
    const char* groupName;
    RoomFit2Result::Set set;
    int firstIndex, lastIndex; // the accepted "ndx" values
    int indexOfEntry0;         // the "ndx" that fills entry 0
};

// The ROOM set's entry 0 is the device's filter number 4 (numbers 0 to 3 are its shelves).
constexpr int roomFirstFilterNumber = 4;

constexpr PlacementRule placementRules[] = {
    {"bs_trim", RoomFit2Result::Set::bw, 0, 19, 0},
    {"md_trim", RoomFit2Result::Set::fw, 0, 19, 0},
    {"room_trim", RoomFit2Result::Set::room, roomFirstFilterNumber, 21, roomFirstFilterNumber},
    {"lowallpass_trim", RoomFit2Result::Set::room, roomFirstFilterNumber, 25, roomFirstFilterNumber},
};

const PlacementRule* placementRuleFor (const juce::String& groupName)
{
    for (const auto& rule : placementRules)
        if (groupName.equalsIgnoreCase (rule.groupName))
            return &rule;

    return nullptr;
}

struct Keys
{
    juce::Identifier crossover{"XO_to_main"};
    juce::Identifier flatness{"RateFlatness"};
    juce::Identifier correlation{"RateCorrelated"};
    juce::Identifier filterGroups{"filtergroups"};
    juce::Identifier name{"name"};
    juce::Identifier filters{"filters"};
    juce::Identifier frequency{"fx"};
    juce::Identifier gain{"db"};
    juce::Identifier q{"q"};
    juce::Identifier index{"ndx"};
    juce::Identifier coefficients{"coeffs"};
};

const Keys& keys()
{
    static const Keys k;
    return k;
}

/** The five coefficients, or nothing when "coeffs" is not an array of exactly five finite
    numbers (a coefficient that is not a number, null included, would give the device a
    filter nobody designed). */
std::optional<CoeffSection::Coefficients> coefficientsOf (const juce::var& value)
{
    const auto* list = value.getArray();

    if (list == nullptr || list->size() != CoeffSection::numCoefficients)
        return std::nullopt;

    CoeffSection::Coefficients coefficients{};

    for (int i = 0; i < CoeffSection::numCoefficients; ++i)
    {
        const auto number = ResultJson::finiteFloatOf (list->getReference (i));
        if (!number.has_value())
            return std::nullopt;

        coefficients[static_cast<size_t> (i)] = *number;
    }

    return coefficients;
}

/** The sections placed so far, by set and entry; a later filter replaces an earlier one. */
using PlacedSections = std::array<std::array<std::optional<CoeffSection>, CoeffFilterGroup::numSections>, numSets>;

void place (const PlacementRule& rule, const juce::var& filter, PlacedSections& placed)
{
    const auto& k = keys();
    const auto coefficients = coefficientsOf (filter.getProperty (k.coefficients, {}));
    const auto index = ResultJson::truncatedIntOf (filter.getProperty (k.index, {}));

    if (!coefficients.has_value() || index < rule.firstIndex || index > rule.lastIndex)
        return;

    CoeffSection section;
    section.entry = index - rule.indexOfEntry0;
    section.sampleRate = RoomFit2Result::sampleRateHz;
    section.frequency = ResultJson::floatOf (filter.getProperty (k.frequency, {}));
    section.gain = ResultJson::floatOf (filter.getProperty (k.gain, {}));
    section.q = ResultJson::floatOf (filter.getProperty (k.q, {}));
    section.setCoefficients (*coefficients);

    placed[static_cast<size_t> (rule.set)][static_cast<size_t> (section.entry)] = section;
}

void placeGroup (const juce::var& group, PlacedSections& placed)
{
    const auto* rule = placementRuleFor (ResultJson::textOf (group.getProperty (keys().name, {})));
    if (rule == nullptr)
        return;

    // "filters" is an array of filters, or a single filter written without the array.
    const auto filters = group.getProperty (keys().filters, {});

    if (const auto* list = filters.getArray())
        for (const auto& filter : *list)
            place (*rule, filter, placed);
    else
        place (*rule, filters, placed);
}
} // namespace

RoomFit2Result RoomFit2Result::read (juce::InputStream& stream)
{
    juce::var root;
    const auto parsed = ResultJson::parse (stream, root);

    if (parsed.failed())
    {
        juce::Logger::writeToLog ("RoomFit2 result: not JSON (" + parsed.getErrorMessage() + "); nothing imported");
        return {};
    }

    // "targetuid" and "cal_mode" name the device and the kind of calibration; the caller has
    // already chosen the file for the device, so neither is read.
    const auto& k = keys();
    RoomFit2Result result;
    result.isReadable = true;
    result.crossoverHz = ResultJson::truncatedIntOf (root.getProperty (k.crossover, {}));
    result.flatnessRating = ResultJson::floatOf (root.getProperty (k.flatness, {}));
    result.correlationRating = ResultJson::floatOf (root.getProperty (k.correlation, {}));

    const auto groups = root.getProperty (k.filterGroups, {});
    const auto* groupList = groups.getArray();
    result.hasFilterGroups = groupList != nullptr;

    if (groupList == nullptr)
        return result;

    PlacedSections placed;

    for (const auto& group : *groupList)
        placeGroup (group, placed);

    for (size_t set = 0; set < placed.size(); ++set)
        for (const auto& section : placed[set])
            if (section.has_value())
                result.placements.push_back ({static_cast<Set> (set), *section});

    return result;
}
