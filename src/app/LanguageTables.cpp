#include "app/LanguageTables.h"

namespace
{
// The fonts of the scripts the program's own font lacks, in place of the Windows fonts the layouts
// were drawn with, first found first: the proportional Noto Sans CJK face of the language
// (fonts-noto-cjk, whose Latin letters are proportional too), else a single-face font of Debian's
// (fonts-droid-fallback, fonts-nanum, fonts-ipafont-gothic), whose Latin letters are wider than the
// layouts' and so give text of Latin letters alone to the program's own font.
constexpr const char* chineseFonts = "Noto Sans CJK SC;Droid Sans Fallback";
constexpr const char* koreanFonts = "Noto Sans CJK KR;NanumGothic";
constexpr const char* japaneseFonts = "Noto Sans CJK JP;IPAPGothic;IPAGothic";
} // namespace

const std::vector<LanguageTable>& LanguageTables::all()
{
    static const std::vector<LanguageTable> tables = {
        {"", "english.txt", nullptr},
        {"English", "english.txt", nullptr},
        {"Chinese", "chinese.txt", chineseFonts},
        {"Finnish", "finnish.txt", nullptr},
        {"Spanish", "spanish.txt", nullptr},
        {"Korean", "korean.txt", koreanFonts},
        {"Japanese", "japanese.txt", japaneseFonts},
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
