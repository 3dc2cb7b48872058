#include "app/LanguageTables.h"

namespace
{
// The fonts of the scripts the program's own font lacks, in place of the Windows fonts the layouts
// were drawn with: single-face TrueType files from Debian (fonts-droid-fallback, fonts-nanum,
// fonts-ipafont-gothic), since JUCE reads no font collections (.ttc) on Linux.
constexpr const char* chineseFont = "Droid Sans Fallback";
constexpr const char* koreanFont = "NanumGothic";
constexpr const char* japaneseFont = "IPAGothic";
} // namespace

const std::vector<LanguageTable>& LanguageTables::all()
{
    static const std::vector<LanguageTable> tables = {
        {"", "english.txt", nullptr},
        {"English", "english.txt", nullptr},
        {"Chinese", "chinese.txt", chineseFont},
        {"Finnish", "finnish.txt", nullptr},
        {"Spanish", "spanish.txt", nullptr},
        {"Korean", "korean.txt", koreanFont},
        {"Japanese", "japanese.txt", japaneseFont},
        {"German", "german.txt", nullptr},
        {"French", "french.txt", nullptr},
        {"Italian", "italian.txt", nullptr},
        {"Portuguese", "portuguese.txt", nullptr},
    };
    return tables;
}

const LanguageTable* LanguageTables::find (const juce::String& setting)
{
    for (const auto& table : all())
        if (setting == table.setting)
            return &table;

    return nullptr;
}

juce::StringArray LanguageTables::englishNames()
{
    return {"Chinese", "English",  "Finnish", "French",     "German",
            "Italian", "Japanese", "Korean",  "Portuguese", "Spanish"};
}
