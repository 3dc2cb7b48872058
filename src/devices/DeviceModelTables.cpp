#include "devices/DeviceModelTables.h"

namespace
{
std::string_view viewOf (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

/** How a picture rule tests the model number. */
enum class Match
{
    equalsIgnoringCase, // the number is one of the texts, case ignored
    contains,           // the number contains one of the texts
    always              // any number
};

constexpr int maxRuleTexts = 7; // the Q6 series rule has the most

struct PictureRule
{
    const char* type; // nullptr: any type
    Match match;
    std::array<const char*, maxRuleTexts> texts;
    const char* key;
};

// The order matters: the first rule that applies wins. The woofer-extension rule ("4", or any
// other type with a number containing R602 or R601) is tested before the catch-alls of types "1",
// "2" and "3": read in table order those would win for such a number, while a woofer extension
// whose type is not "4" is to still show as a woofer system. The rule is placed so that this holds
// whatever type the device reported.
constexpr PictureRule pictureRules[]{
    {"9", Match::equalsIgnoringCase, {"Q901A"}, "DQ901"},
    {"9", Match::equalsIgnoringCase, {"Q901B"}, "DQ901B"},
    {nullptr, Match::contains, {"R602", "R601"}, "woofersystem"},
    {"1", Match::contains, {"Q406"}, "xQ406"},
    {"1", Match::always, {}, "SubwooferQ400"},
    {"2", Match::contains, {"Q601", "Q602", "Q609", "Q209"}, "xQ609"},
    {"2", Match::contains, {"R603"}, "R603"},
    {"2", Match::contains, {"Q701"}, "Q701"},
    {"2", Match::always, {}, "TwowayQ200"},
    {"3", Match::contains, {"Q607CF", "Q607DF", "Q608", "Q604", "Q605"}, "ThreewayQ607CF"},
    {"3", Match::contains, {"Q603"}, "ThreewayQ603"},
    {"3", Match::contains, {"Q607"}, "ThreewayQ607"},
    {"3", Match::contains, {"Q602", "Q603", "Q604", "Q605", "Q606", "Q607", "Q608"}, "ThreewayQ600"},
    {"3", Match::contains, {"Q305"}, "ThreewayQ305"},
    {"3", Match::contains, {"Q208", "Q207", "Q205", "Q203"}, "ThreewayQ207"},
    {"3", Match::always, {}, "TwowayQ200"},
    {"4", Match::always, {}, "woofersystem"},
};

bool applies (const PictureRule& rule, const juce::String& type, const juce::String& model)
{
    if (rule.type != nullptr && type != rule.type)
        return false;

    if (rule.match == Match::always)
        return true;

    for (const auto* text : rule.texts)
    {
        if (text == nullptr)
            break;

        if (rule.match == Match::equalsIgnoringCase ? model.equalsIgnoreCase (text) : model.contains (text))
            return true;
    }

    return false;
}
} // namespace

bool DeviceModelTables::isSupported (const juce::String& model)
{
    return isSupported (viewOf (model));
}

bool DeviceModelTables::hasStoredSwitch (const juce::String& model)
{
    return hasStoredSwitch (viewOf (model));
}

bool DeviceModelTables::hasOptionalGain (const juce::String& model)
{
    return hasOptionalGain (viewOf (model));
}

juce::String DeviceModelTables::typeFromVersionsIdentification (const juce::String& model)
{
    if (model == "R602A" || model == "R601A")
        return "4";

    if (model == "Q901A" || model == "Q901B")
        return "9";

    return {};
}

juce::String DeviceModelTables::typeAtDiscovery (const juce::String& model)
{
    if (model.contains ("Q901"))
        return "9";

    if (model == "R602A" || model == "R601A")
        return "4";

    if (model == "Q401A")
        return "1";

    return {};
}

juce::String DeviceModelTables::pictureKeyFor (const juce::String& type, const juce::String& model,
                                               const juce::String& current)
{
    for (const auto& rule : pictureRules)
        if (applies (rule, type, model))
            return rule.key;

    return current;
}
