/*
 * Checks nine translation tables for entries whose translation is still the English text. Each
 * table is split into lines, and every pair of equal texts must be listed either for all languages
 * or for that one language. The check also runs the other way: a text on a language's own list
 * must still be the same as the English one in its table, so an outdated exception fails as well.
 * The lists are plain data in this file, each entry with its reason, and each language runs as a
 * test of its own.
 */
#include "app/TranslationText.h"
#include "support/TranslationTables.h"

#include <gtest/gtest.h>

/** A table whose entries are the English text itself reads half in English to its user. Each
    language may keep only the texts listed here as they are, each with its reason. */
namespace
{
// One permitted exception. The checks compare only the text; the reason is there for whoever reads
// or extends the list.
struct Kept
{
    const char* text;
    const char* why;
};

// Texts that any table may keep. This list only permits: a table that does translate one of them
// still passes, unlike with a language's own list, where every entry must be in use.
const std::vector<Kept>& keptInEveryLanguage()
{
    // Texts are compared exactly, spaces included, so "Hz" and "Hz   " need an entry each, and
    // "Hz" does not cover "50Hz".
    static const std::vector<Kept> kept{
        {"RoomFit", "the program's name of the room calibration"},
        {"SyncTune", "the program's name of the phase calibration"},
        {"BassWeld", "the program's name of the woofer-system calibration"},
        {"Tonecraft", "the program's name of the tonal balance page"},
        {"Cloud RoomFit 2", "the name of the cloud calibration service"},
        {"Cloud Bassweld", "the name of the cloud calibration service"},
        {"Q901A", "a model name"},
        {"Q901B", "a model name"},
        {"EBU R128", "the name of a loudness standard"},
        {"OK", "the button and status word used as it is"},
        {"ID:", "an abbreviation used as it is"},
        {"CC", "MIDI's name of the Control Change number"},
        {"RMS", "the name of a level measure"},
        {"LED", "the name of the part"},
        {"A", "a channel name"},
        {"B", "a channel name"},
        {"Q", "the filter's quality factor"},
        {"Hz", "a unit"},
        {"Hz   ", "a unit"},
        {" dB", "a unit"},
        {"0 Hz", "a value and its unit"},
        {"0 dB", "a value and its unit"},
        {"+10dB", "a value and its unit"},
        {"-10", "a number"},
        {"-20", "a number"},
        {"50Hz", "a value and its unit"},
        {"55Hz", "a value and its unit"},
        {"60Hz", "a value and its unit"},
        {"65Hz", "a value and its unit"},
        {"70Hz", "a value and its unit"},
        {"75Hz", "a value and its unit"},
        {"80Hz", "a value and its unit"},
        {"85Hz", "a value and its unit"},
        {"90Hz", "a value and its unit"},
        {"95Hz", "a value and its unit"},
        {"100Hz", "a value and its unit"},
        {"2 min", "a value and its unit"},
        {"10 min", "a value and its unit"},
        {"30 min", "a value and its unit"},
    };
    return kept;
}

/** The room-size classes of a loudness standard: the numbers are written as English writes them
    where the language writes them so too. */
const std::vector<Kept> atscClasses{
    {"ATSC A/85 <1,499 ft3", "a standard's room-size class, numbers written the same way"},
    {"ATSC A/85 1,500 - 4,999 ft3", "a standard's room-size class, numbers written the same way"},
    {"ATSC A/85 5,000 - 9,999 ft3", "a standard's room-size class, numbers written the same way"},
    {"ATSC A/85 10,000 - 19,000 ft3", "a standard's room-size class, numbers written the same way"},
    {"ATSC A/85 >20,000 ft3", "a standard's room-size class, numbers written the same way"},
};

// Takes the list by value and appends the five classes to that copy, so atscClasses itself stays
// as it is. Korean's three letters thus become a list of eight.
std::vector<Kept> withAtscClasses (std::vector<Kept> kept)
{
    kept.insert (kept.end(), atscClasses.begin(), atscClasses.end());
    return kept;
}

// One table and its exceptions; a value of this type is the parameter of one test run.
struct Language
{
    const char* fileName;
    std::vector<Kept> alsoKept; // the language's own words that are the English ones
};

// A word goes here rather than on the common list when only some languages share it with English.
// "Normal" is listed for German, French, Spanish and Portuguese but not for Italian, so an Italian
// table that left it as it is would fail. Add an entry only if the table really keeps the text,
// otherwise the reverse check fails.
const std::vector<Language>& languages()
{
    // Built at the first call, which copies atscClasses. That vector is initialised when the
    // program starts, so nothing may call this function before then; it has to stay defined above.
    static const std::vector<Language> all{
        {"german.txt",
         {{"Setup", "the German word"},
          {"Position", "the German word"},
          {"Online", "the German word"},
          {"Offline", "the German word"},
          {"Analog", "the German word"},
          {"Digital", "the German word"},
          {"Global", "the German word"},
          {"Normal", "the German word"},
          {"Status", "the German word"},
          {"Status:", "the German word"},
          {"Potentiometer:", "the German word"},
          {"Firmware", "the German word"},
          {"Solo", "the German word"},
          {"Version ", "the German word"},
          {"L", "Länge"},
          {"H", "Höhe"},
          {"SOLO", "the badge's abbreviation: the German word"},
          {"MUTE", "the badge's abbreviation: the word German mixers write"},
          {"OFFL.", "the badge's abbreviation: the German word Offline"}}},
        {"french.txt",
         {{"Description", "the French word"},
          {"Position", "the French word"},
          {"Type", "the French word"},
          {"Volume", "the French word"},
          {"Volume+", "the French word"},
          {"Volume-", "the French word"},
          {"Signal", "the French word"},
          {"Microphone", "the French word"},
          {"Services", "the French word"},
          {"Normal", "the French word"},
          {"Gain (dB)", "the French word and a unit"},
          {"Tweeter", "the French word"},
          {"Solo", "the French word"},
          {"Version ", "the French word"},
          {" dB.", "a unit"},
          {"L", "longueur"},
          {"H", "hauteur"},
          {"SOLO", "the badge's abbreviation: the French word"}}},
        {"spanish.txt",
         {{"No", "the Spanish word"},
          {"Error", "the Spanish word"},
          {"Manual", "the Spanish word"},
          {"Digital", "the Spanish word"},
          {"Individual", "the Spanish word"},
          {"Global", "the Spanish word"},
          {"Normal", "the Spanish word"},
          {"Firmware", "the Spanish word"},
          {"Solo", "the Spanish word"},
          {" dB.", "a unit"},
          {"L", "largo"},
          {"SOLO", "the badge's abbreviation: the Spanish word"}}},
        {"italian.txt",
         {{"No", "the Italian word"},
          {"File", "the Italian word"},
          {"Setup", "the Italian word"},
          {"Password", "the Italian word"},
          {"Volume", "the Italian word"},
          {"Volume+", "the Italian word"},
          {"Volume-", "the Italian word"},
          {"Online", "the Italian word"},
          {"Offline", "the Italian word"},
          {"Firmware", "the Italian word"},
          {"Crossover", "the Italian word"},
          {"Woofer", "the Italian word"},
          {"Tweeter", "the Italian word"},
          {"Solo", "the Italian word"},
          {" dB.", "a unit"},
          {"L", "lunghezza"},
          {"H", "altezza, as Italian abbreviates it"},
          {"SOLO", "the badge's abbreviation: the Italian word"},
          {"OFFL.", "the badge's abbreviation: the Italian word Offline"}}},
        {"portuguese.txt",
         {{"Manual", "the Portuguese word"},
          {"Digital", "the Portuguese word"},
          {"Individual", "the Portuguese word"},
          {"Global", "the Portuguese word"},
          {"Normal", "the Portuguese word"},
          {"Volume", "the Portuguese word"},
          {"Volume+", "the Portuguese word"},
          {"Volume-", "the Portuguese word"},
          {"Firmware", "the Portuguese word"},
          {"Crossover", "the Portuguese word"},
          {"Woofer", "the Portuguese word"},
          {"Tweeter", "the Portuguese word"},
          {"Solo", "the Portuguese word"},
          {" dB.", "a unit"},
          {"SOLO", "the badge's abbreviation: the Portuguese word"},
          {"OFFL.", "the badge's abbreviation: off-line, as Portuguese writes it"}}},
        {"finnish.txt",
         {{" dB.", "a unit"}, {"SOLO", "the badge's abbreviation: the word of mixers' solo, shorter than Soolo"}}},
        {"japanese.txt", atscClasses},
        {"korean.txt", withAtscClasses ({{"L", "the room's length: Latin letters are usual in Korean technical texts, "
                                               "and the box is too narrow for Hangul"},
                                         {"W", "the room's width, as L"},
                                         {"H", "the room's height, as L"}})},
        {"chinese.txt", atscClasses},
    };
    return all;
}

// GoogleTest finds this overload through the parameter's type and prints the file name in its
// messages; without it a failing parameter would show as raw bytes.
void PrintTo (const Language& language, std::ostream* os)
{
    *os << language.fileName;
}

// The listed text is read as UTF-8, so an entry with letters beyond ASCII compares correctly too.
// The comparison respects case: "Solo" does not cover "SOLO".
template <typename List> bool lists (const List& list, const juce::String& text)
{
    return std::any_of (list.begin(), list.end(),
                        [&text] (const Kept& k) { return text == juce::String::fromUTF8 (k.text); });
}
} // namespace

// Holds no state of its own; it only gives the test its Language through GetParam().
class TablesStayTranslated : public ::testing::TestWithParam<Language>
{
};

TEST_P (TablesStayTranslated, OnlyTheListedTextsAreTheEnglishOnes)
{
    const auto& language = GetParam();
    const auto text = TranslationTables::text (language.fileName);
    // Stops here for a table that is missing or empty: without lines the loop below would find
    // nothing untranslated and report no failure.
    ASSERT_TRUE (text.isNotEmpty()) << language.fileName;

    juce::StringArray lines;
    lines.addLines (text);
    // Collects every text the table keeps in English, permitted or not, for the reverse check
    // after the loop.
    juce::StringArray english;

    for (const auto& line : lines)
    {
        juce::String original, translation;

        // A line that does not split into two texts is passed over. For an entry that does,
        // equality decides: "Normal" kept as "Normal" in german.txt is collected and found on the
        // German list, while a kept "Solo" in finnish.txt is on neither list and is reported.
        if (TranslationText::splitLine (line, original, translation) && original == translation)
        {
            english.add (original);

            // Adds a failure without leaving the loop, so that one run names all the untranslated
            // texts of a table.
            if (!lists (keptInEveryLanguage(), original) && !lists (language.alsoKept, original))
                ADD_FAILURE() << language.fileName << ": \"" << original << "\" is not translated";
        }
    }

    // The language's own list stays what the table keeps, so it cannot grow unnoticed.
    for (const auto& kept : language.alsoKept)
        EXPECT_TRUE (english.contains (juce::String::fromUTF8 (kept.text)))
            << language.fileName << " translates \"" << kept.text << "\": take it off its list";
}

// The last argument names each run after its language, so that a single table can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P (NineLanguages, TablesStayTranslated, ::testing::ValuesIn (languages()),
                          [] (const ::testing::TestParamInfo<Language>& paramInfo)
                          {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, so the extension with its dot has to go: "german.txt"
                              // becomes "german". The file is made without checking the path
                              // because the usual juce::File constructor expects an absolute one.
                              return juce::File::createFileWithoutCheckingPath (paramInfo.param.fileName)
                                  .getFileNameWithoutExtension()
                                  .toStdString();
                          });
