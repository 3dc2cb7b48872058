/*
 * Checks the lists of model numbers and the rules that turn a model number into a type and a
 * picture key. Part of it is settled at compile time, the rest by tables of cases run through one
 * loop each. Membership in a list needs the whole text to match, whereas some type and picture
 * rules look at a part of the number, so near misses such as another last letter are tested for
 * both.
 */
#include "devices/DeviceModelTables.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace T = DeviceModelTables;

// The lists answer at compile time.
static_assert (T::isSupported ("Q404A") && T::hasStoredSwitch ("Q404A") && !T::hasOptionalGain ("Q404A"));
static_assert (T::isSupported ("TK Monitor") && !T::hasStoredSwitch ("TK Monitor") &&
               !T::hasOptionalGain ("TK Monitor"));
// Another case, a missing last letter and an extra letter: a lookup that ignored case or compared
// only the beginning would stop the build here.
static_assert (!T::isSupported ("q201a") && !T::isSupported ("Q201") && !T::isSupported ("Q201AX"));

// A set drops repeats, so it is as large as its array only if no entry occurs twice.
template <size_t size> std::set<std::string_view> asSet (const std::array<std::string_view, size>& list)
{
    return {list.begin(), list.end()};
}

TEST (DeviceModelTables, ListsHoldNoRepeatsAndOnlySupportedModels)
{
    // The number is written out, so adding or removing a model means changing it here. The two
    // lists below are measured against their own arrays and need no such change.
    EXPECT_EQ (asSet (T::supportedModels).size(), 46u);
    EXPECT_EQ (asSet (T::storedSwitchModels).size(), T::storedSwitchModels.size());
    EXPECT_EQ (asSet (T::optionalGainModels).size(), T::optionalGainModels.size());

    // The special lists have to be subsets of the supported models: a number added to one of them
    // but missing there fails with its name.
    for (auto model : T::storedSwitchModels)
        EXPECT_TRUE (T::isSupported (model)) << model;

    for (auto model : T::optionalGainModels)
        EXPECT_TRUE (T::isSupported (model)) << model;
}

struct MembershipCase
{
    const char* model;
    bool supported, storedSwitch, optionalGain;
};

// The cases cover each kind of near miss: lower case, a missing letter, a trailing blank that must
// not be trimmed, the empty text and an unknown number. The two special lists may overlap, as
// Q207A shows.
TEST (DeviceModelTables, ModelNumbersAreComparedAsWholeTextsWithCase)
{
    const MembershipCase cases[]{
        {"Q404A", true, true, false},        {"TK Monitor", true, false, false}, {"Q207A", true, true, true},
        {"Q606A", true, false, true},        {"R601A", true, false, true},       {"Q901B", true, false, false},
        {"Q701", true, true, false},         {"Q201A", true, false, false},      {"Q607CF", true, true, false},
        {"q404a", false, false, false},      {"Q404", false, false, false},      {"Q404A ", false, false, false},
        {"TK monitor", false, false, false}, {"", false, false, false},          {"Q999A", false, false, false},
    };

    for (const auto& c : cases)
    {
        // The lists are asked with a juce::String here; the compile-time checks above ask with
        // literals.
        const juce::String model (c.model);
        EXPECT_EQ (T::isSupported (model), c.supported) << c.model;
        EXPECT_EQ (T::hasStoredSwitch (model), c.storedSwitch) << c.model;
        EXPECT_EQ (T::hasOptionalGain (model), c.optionalGain) << c.model;
    }
}

// The two functions are not interchangeable. Q401A has no type from the versions identification
// but is "1" at discovery, and Q901C is matched only at discovery. An empty text means no type.
TEST (DeviceModelTables, TypeRules)
{
    EXPECT_EQ (T::typeFromVersionsIdentification ("R602A"), "4");
    EXPECT_EQ (T::typeFromVersionsIdentification ("R601A"), "4");
    EXPECT_EQ (T::typeFromVersionsIdentification ("Q901B"), "9");
    EXPECT_EQ (T::typeFromVersionsIdentification ("Q901C"), "") << "exact numbers only";
    EXPECT_EQ (T::typeFromVersionsIdentification ("Q401A"), "");

    EXPECT_EQ (T::typeAtDiscovery ("Q901C"), "9") << "at discovery any number containing Q901";
    EXPECT_EQ (T::typeAtDiscovery ("R601A"), "4");
    EXPECT_EQ (T::typeAtDiscovery ("Q401A"), "1");
    EXPECT_EQ (T::typeAtDiscovery ("Q402A"), "");
    EXPECT_EQ (T::typeAtDiscovery ("R601"), "");
}

struct PictureCase
{
    const char* type;
    const char* model;
    const char* expected;
};

// Type and number decide together, and the order of the rules matters. Q607CF also contains Q607
// and would get the wrong picture if that rule came first. The third argument comes back unchanged
// when no rule applies: Q201A gives TwowayQ200 for types 2 and 3, but "kept" for type 7 or none.
TEST (DeviceModelTables, PictureKeysFollowTheFirstRuleThatApplies)
{
    const PictureCase cases[]{
        {"3", "Q607CF", "ThreewayQ607CF"}, // before the rule for Q607
        {"3", "Q607DF", "ThreewayQ607CF"},
        {"3", "Q604A", "ThreewayQ607CF"},
        {"3", "Q608A", "ThreewayQ607CF"},
        {"3", "Q607A", "ThreewayQ607"},
        {"3", "Q607AC", "ThreewayQ607"},
        {"3", "Q603AC", "ThreewayQ603"},
        {"3", "Q606A", "ThreewayQ600"},
        {"3", "Q602A", "ThreewayQ600"},
        {"3", "Q305A", "ThreewayQ305"},
        {"3", "Q207B", "ThreewayQ207"},
        {"3", "Q203A", "ThreewayQ207"},
        {"3", "Q201A", "TwowayQ200"},
        {"1", "Q406A", "xQ406"},
        {"1", "Q401A", "SubwooferQ400"},
        {"1", "RAZ503I", "SubwooferQ400"},
        {"2", "Q601C", "xQ609"},
        {"2", "Q209A", "xQ609"},
        {"2", "R603A", "R603"},
        {"2", "Q701R", "Q701"},
        {"2", "Q201A", "TwowayQ200"},
        {"2", "TK Monitor", "TwowayQ200"},
        {"9", "q901a", "DQ901"}, // ignoring case
        {"9", "Q901B", "DQ901B"},
        {"4", "R602A", "woofersystem"},
        {"4", "anything", "woofersystem"},
        {"2", "R601A", "woofersystem"}, // the number decides before the type's catch-all
        {"1", "R602A", "woofersystem"},
        {"", "R601A", "woofersystem"},
        {"9", "Q901C", "kept"}, // no rule applies
        {"", "Q201A", "kept"},
        {"7", "Q201A", "kept"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (T::pictureKeyFor (c.type, c.model, "kept"), c.expected) << c.type << " " << c.model;
}
} // namespace
