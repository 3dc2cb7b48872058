/*
 * Translates device model names and types into the names used by the optimisers, by exact text
 * comparison for models. The functions are independent of each other and keep no state; unknown
 * models come back unchanged, while an unknown type gets a fixed word.
 */
#include "calibration/OptimiserModelTable.h"

namespace
{
struct ModelMapping
{
    const char* model;
    const char* optimiserModel;
};

// First match wins.
constexpr ModelMapping optimiserModels[] = {
    {"Q502A", "Q504A"},   {"Q405A", "Q504A"},  {"Q406A", "Q504A"}, {"TK Monitor", "Q301A"}, {"Q607AC", "Q607A"},
    {"Q607DF", "Q607CF"}, {"Q603AC", "Q603A"}, {"Q210A", "Q202A"}, {"Q601C", "Q606A"},      {"Q602A", "Q606A"},
    {"Q609A", "Q606A"},   {"Q209A", "Q606A"},  {"R603A", "Q606A"}, {"Q207B", "Q207A"},      {"Q208A", "Q207A"},
    {"Q205A", "Q205A"},   {"Q203A", "Q205A"},  {"Q701B", "Q204A"}, {"Q701R", "Q204A"},      {"Q701", "Q204A"},
};
} // namespace

juce::String OptimiserModelTable::optimiserModelFor (const juce::String& model)
{
    // One lookup only, the result is not looked up again: "Q203A" gives "Q205A".
    for (const auto& mapping : optimiserModels)
        if (model == mapping.model)
            return mapping.optimiserModel;

    return model;
}

juce::String OptimiserModelTable::roomFitModelFor (const juce::String& model)
{
    // "Q701B" passes through unchanged, so all three spellings end up the same.
    return model == "Q701" || model == "Q701R" ? juce::String ("Q701B") : model;
}

juce::String OptimiserModelTable::roomFitTypeFor (const juce::String& type)
{
    if (type.equalsIgnoreCase ("1"))
        return "sub";
    if (type.equalsIgnoreCase ("2") || type.equalsIgnoreCase ("3"))
        return "mon";
    if (type.equalsIgnoreCase ("4"))
        return "ws";
    return "unknow";
}
