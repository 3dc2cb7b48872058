#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>

/** What the program decides from the model number text a device reports ("Q201A"): whether it
    supports the device at all, whether the device has a stored-settings switch, whether it offers
    the optional gain, which type it is when its own answer does not say, and which drawing stands
    for it.

    Model numbers are compared as whole texts, case included, unless a rule says it tests whether
    the number contains a text or compares it ignoring case. The lists are compile-time tables, so
    the list tests can also be asked at compile time.

    Device types as a record stores them: "1" subwoofer, "2" two-way monitor, "3" three-way
    monitor, "4" woofer extension, "9" digital interface.
*/
namespace DeviceModelTables
{
using ModelList = std::string_view;

/** Every model number the program supports; any other is turned away at discovery. */
inline constexpr std::array<ModelList, 46> supportedModels{
    "Q603A", "Q603AC",  "Q604A",      "Q605A", "Q606A", "Q607A", "Q607AC", "Q607CF", "Q607DF", "Q608A",
    "Q502A", "RAZ503I", "TK Monitor", "Q504A", "Q505A", "Q401A", "Q402A",  "Q403A",  "Q404A",  "Q405A",
    "Q406A", "Q302A",   "Q303A",      "Q305A", "Q201A", "Q202A", "Q204A",  "Q206A",  "Q207A",  "Q210A",
    "Q901A", "Q901B",   "Q601C",      "R603A", "Q602A", "Q609A", "Q209A",  "Q203A",  "Q205A",  "Q207B",
    "Q208A", "R602A",   "R601A",      "Q701B", "Q701R", "Q701"};

/** The models with a stored-settings switch (the pages that store settings show its state). */
inline constexpr std::array<ModelList, 28> storedSwitchModels{
    "Q607CF", "Q607DF", "Q502A", "RAZ503I", "Q504A", "Q505A", "Q402A", "Q403A", "Q404A", "Q405A",
    "Q302A",  "Q303A",  "Q305A", "Q204A",   "Q206A", "Q207A", "Q207B", "Q203A", "Q205A", "Q208A",
    "Q601C",  "R603A",  "Q602A", "Q609A",   "Q209A", "Q701B", "Q701R", "Q701"};

/** The models that offer the optional gain (acoustic editor, group settings). */
inline constexpr std::array<ModelList, 14> optionalGainModels{"Q207A", "Q606A", "Q607A", "Q603A", "Q603AC",
                                                              "Q605A", "Q604A", "R603A", "Q405A", "Q406A",
                                                              "R602A", "R601A", "Q207B", "Q208A"};

template <size_t size> constexpr bool listHolds (const std::array<ModelList, size>& list, std::string_view model)
{
    for (const auto& entry : list)
        if (entry == model)
            return true;

    return false;
}

constexpr bool isSupported (std::string_view model)
{
    return listHolds (supportedModels, model);
}

constexpr bool hasStoredSwitch (std::string_view model)
{
    return listHolds (storedSwitchModels, model);
}

constexpr bool hasOptionalGain (std::string_view model)
{
    return listHolds (optionalGainModels, model);
}

constexpr bool isSupported (const char* model)
{
    return isSupported (std::string_view (model));
}

constexpr bool hasStoredSwitch (const char* model)
{
    return hasStoredSwitch (std::string_view (model));
}

constexpr bool hasOptionalGain (const char* model)
{
    return hasOptionalGain (std::string_view (model));
}

bool isSupported (const juce::String& model);
bool hasStoredSwitch (const juce::String& model);
bool hasOptionalGain (const juce::String& model);

//==============================================================================
/** The type that identification through the versions reply gives a model whose reply does not
    say it right: R602A and R601A are woofer extensions ("4"), Q901A and Q901B digital interfaces
    ("9"). Empty for every other model: the reply's type stands. */
juce::String typeFromVersionsIdentification (const juce::String& model);

/** The type a newly discovered node gets after its identification: a number containing "Q901"
    is "9", R602A and R601A are "4", Q401A is "1". Empty for every other model. */
juce::String typeAtDiscovery (const juce::String& model);

//==============================================================================
/** The key of the drawing for a device of this type and model number; `current` when no rule
    applies. The first rule that applies wins:
        "9": Q901A -> "DQ901", Q901B -> "DQ901B" (ignoring case);
        a number containing "R602" or "R601", whatever the type -> "woofersystem";
        "1": containing "Q406" -> "xQ406", any other -> "SubwooferQ400";
        "2": containing "Q601", "Q602", "Q609" or "Q209" -> "xQ609", "R603" -> "R603",
             "Q701" -> "Q701", any other -> "TwowayQ200";
        "3": containing "Q607CF", "Q607DF", "Q608", "Q604" or "Q605" -> "ThreewayQ607CF",
             "Q603" -> "ThreewayQ603", "Q607" -> "ThreewayQ607", any other of the Q6 series
             (Q602 to Q608) -> "ThreewayQ600", "Q305" -> "ThreewayQ305",
             "Q208", "Q207", "Q205" or "Q203" -> "ThreewayQ207", any other -> "TwowayQ200";
        "4" -> "woofersystem". */
juce::String pictureKeyFor (const juce::String& type, const juce::String& model, const juce::String& current);
} // namespace DeviceModelTables
