/*
 * Checks the translation tables and the fonts that go with them, from the text of a table to the
 * face a label is drawn in. Some tests work on table text: it is split into lines, checked into
 * entries, problems and a cleaned copy, and compared with what JUCE's own reader makes of it. The
 * others apply a language through Utils, which changes JUCE's mappings and the fonts of the
 * default look and feel. Both are shared by the whole process, so the fixture sets its theme
 * before each test and clears both afterwards.
 */
#include "app/ui/Language.h"
#include "app/LanguageTables.h"
#include "app/TranslationText.h"
#include "support/LogCapture.h"
#include "support/TranslationTables.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

#include <gtest/gtest.h>

namespace
{
juce::String defaultFont()
{
    // Asks whichever look and feel is the default at this moment, with a font that names no face,
    // so the answer follows a change of the default as well as a change of its fonts.
    return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (juce::Font (14.0f))->getName();
}

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&theme); }

    // JUCE keeps a bare pointer to the default look and feel, and theme dies with the fixture: it
    // has to be let go here, before that happens.
    void TearDown() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    KorvanLookAndFeel theme{juce::LookAndFeel_V4::getDarkColourScheme()};
};
} // namespace

TEST_F (LanguageTest, ChoosesTheTableByTheExactName)
{
    EXPECT_TRUE (Utils::ApplyLanguage ("German"));
    EXPECT_EQ (TRANS ("Yes"), "Ja");
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "German");

    LogCapture log;
    EXPECT_FALSE (Utils::ApplyLanguage ("german")); // case matters: the German table stays
    EXPECT_EQ (TRANS ("Yes"), "Ja");
    EXPECT_EQ (log.count ("german"), 1);

    // The name in the setting and the name inside the table can differ: "Portuguese" picks a table
    // that calls itself "Brazilian Portuguese". The language in use can therefore not be told by
    // comparing the two.
    EXPECT_TRUE (Utils::ApplyLanguage ("Portuguese"));
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Brazilian Portuguese");
    EXPECT_TRUE (juce::LocalisedStrings::getCurrentMappings()->getCountryCodes().contains ("BRAZIL"));

    EXPECT_TRUE (Utils::ApplyLanguage (""));
    EXPECT_EQ (TRANS ("Yes"), "Yes");
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "English");

    // French comes first so that English has a table to replace; straight after the step above,
    // which already left English in place, the last check would prove nothing.
    EXPECT_TRUE (Utils::ApplyLanguage ("French"));
    EXPECT_TRUE (Utils::ApplyLanguage ("English"));
    EXPECT_EQ (TRANS ("Yes"), "Yes");
}

TEST_F (LanguageTest, NoTableAtFirstKeepsEnglish)
{
    // With no mappings at all TRANS gives back its key, so the "Yes" below comes from no table.
    // The failed call must leave it that way and not put an empty table in.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_FALSE (Utils::ApplyLanguage ("Klingon"));
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (TRANS ("Yes"), "Yes");

    juce::PropertySet settings;
    EXPECT_TRUE (Utils::ApplyLanguageFrom (settings)); // no "language": English
    settings.setValue ("language", "Italian");
    EXPECT_TRUE (Utils::ApplyLanguageFrom (settings));
    // "No" is the same word in Italian and English and cannot tell the two tables apart; "Cancel"
    // on the next line does.
    EXPECT_EQ (TRANS ("No"), juce::String ("No"));
    EXPECT_EQ (TRANS ("Cancel"), "Annulla");
}

// The start puts the table in before the main window, whose component asks for the language again:
// the table JUCE translates with is not read twice, but the fonts go to the look and feel that is
// the default now; a table another one replaced meanwhile is read again.
TEST_F (LanguageTest, TheTableInUseIsNotReadAgainButItsFontsAreGiven)
{
    ASSERT_TRUE (Utils::ApplyLanguage ("Japanese"));
    // The address tells a table that was kept from one that was read anew, which the translations
    // themselves could not, being equal in both cases.
    const auto* read = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE (read, nullptr);

    KorvanLookAndFeel windowTheme{juce::LookAndFeel_V4::getLightColourScheme()};
    juce::LookAndFeel::setDefaultLookAndFeel (&windowTheme);
    EXPECT_TRUE (Utils::ApplyLanguage ("Japanese"));
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), read) << "read again";
    EXPECT_EQ (Utils::LanguageInUse(), "Japanese");
    EXPECT_EQ (defaultFont(), "Noto Sans CJK JP");
    // windowTheme is a local and is destroyed before TearDown runs, so the default has to go back
    // to theme while both still exist.
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    // "" and "English" share one table.
    ASSERT_TRUE (Utils::ApplyLanguage (""));
    // Replacing the mappings deletes the Japanese table, so the old pointer must not be compared
    // any more and is taken afresh from the table now in use.
    read = juce::LocalisedStrings::getCurrentMappings();
    EXPECT_TRUE (Utils::ApplyLanguage ("English"));
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), read);
    EXPECT_EQ (Utils::LanguageInUse(), "English");

    // Mappings put in by others: the table is read again.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Test\n\"Yes\" = \"Y\"", false));
    // The last language applied was English already, yet the mappings in place are another's.
    // Remembering the name is not enough: the call has to look at what JUCE translates with now,
    // and the same goes for the null mappings further down.
    EXPECT_TRUE (Utils::ApplyLanguage ("English"));
    EXPECT_EQ (TRANS ("Yes"), "Yes");
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "English");
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_TRUE (Utils::ApplyLanguage ("German"));
    EXPECT_EQ (TRANS ("Yes"), "Ja");
}

TEST_F (LanguageTest, TheScriptsFontFollowsTheLanguage)
{
    struct Case
    {
        const char* language;
        const char* font;
    };

    // The order matters, as each language starts from the fonts the one before it left. German
    // after Japanese shows that a script's face is taken back. "nonsense" after Korean shows that
    // an unknown name resets the font too, although it leaves the table in use alone.
    for (const auto& c :
         {Case{"Japanese", "Noto Sans CJK JP"}, Case{"German", "Liberation Sans"}, Case{"Chinese", "Noto Sans CJK SC"},
          Case{"Korean", "Noto Sans CJK KR"}, Case{"nonsense", "Liberation Sans"}, Case{"Finnish", "Liberation Sans"}})
    {
        Utils::ApplyLanguage (c.language);
        EXPECT_EQ (defaultFont(), c.font) << c.language;
    }
}

// Without fonts-noto-cjk the Chinese and Korean tables fall back to single-face fonts whose Latin
// letters, digits and signs are wider than the layouts' ("+" did not fit its button, "-130.0 dB"
// its label): text of those alone is drawn in the program's own face, text of the script in the
// script's, and the preferred faces, whose Latin letters fit, draw both.
TEST_F (LanguageTest, LatinTextKeepsTheProgramsFaceBesideAFallbackScriptFont)
{
    // The names are tried from left to right. The first is no installed face, so the second is
    // taken, as on a machine without the preferred fonts.
    const LanguageTable fallback{"Chinese", "chinese.txt", "No Such CJK Face;Droid Sans Fallback"};
    ASSERT_EQ (Utils::ScriptFont (fallback), "Droid Sans Fallback");
    EXPECT_EQ (Utils::LatinTextFont (fallback), "Liberation Sans");
    EXPECT_EQ (Utils::LatinTextFont (*LanguageTables::find ("Chinese")), "") << "Noto Sans CJK SC draws Latin";
    EXPECT_EQ (Utils::LatinTextFont (*LanguageTables::find ("German")), "");

    // The first label holds Latin text alone, the second mixes it with the script. The label's
    // font is chosen by its text, so under the fallback table the two get different faces.
    juce::Label number ({}, "-130.0 dB"), state ({}, juce::CharPointer_UTF8 ("\xe7\x8a\xb6\xe6\x80\x81: OK"));
    juce::TextButton plus ("+");
    juce::ToggleButton group ("Group 1");
    plus.setSize (17, 17);
    group.setSize (120, 20);

    // The fonts come from the look and feel, asked for each component, and not from a font made
    // here: the choice of the face is part of what is measured.
    const auto widths = [&]
    {
        return std::vector<float>{
            theme.getLabelFont (number).getStringWidthFloat (number.getText()),
            theme.getTextButtonFont (plus, plus.getHeight()).getStringWidthFloat ("+"),
            KorvanLookAndFeel::toggleText (group).first.getStringWidthFloat (group.getButtonText())};
    };

    for (auto* c : std::initializer_list<juce::Component*>{&number, &state, &plus, &group})
        c->setLookAndFeel (&theme);

    // A null table stands for the program's own fonts. The widths taken now are the measure that
    // the fallback table has to reproduce exactly.
    Utils::ApplyScriptFonts (theme, nullptr);
    const auto english = widths();

    Utils::ApplyScriptFonts (theme, &fallback);
    EXPECT_EQ (widths(), english) << "Latin text takes the room it takes in English";
    EXPECT_EQ (theme.getTypefaceForFont (theme.getLabelFont (number))->getName(), "Liberation Sans");
    EXPECT_EQ (theme.getTypefaceForFont (theme.getLabelFont (state))->getName(), "Droid Sans Fallback");

    // The fallback table is still applied here: exchanging the face must not lose the style the
    // label was given.
    number.setFont (juce::Font (15.0f, juce::Font::bold));
    EXPECT_TRUE (theme.getLabelFont (number).isBold());

    Utils::ApplyScriptFonts (theme, LanguageTables::find ("Korean"));
    // The preferred Korean face draws Latin letters that fit, so even the label with Latin text
    // alone gets the script's face now.
    EXPECT_EQ (theme.getTypefaceForFont (theme.getLabelFont (number))->getName(), "Noto Sans CJK KR");

    for (auto* c : std::initializer_list<juce::Component*>{&number, &state, &plus, &group})
        c->setLookAndFeel (nullptr);
}

// The fallback faces of the scripts lack Latin letters (Droid Sans Fallback has none: "ORV4" inside
// Chinese text was drawn as nothing) or draw them in fixed-width cells (IPAGothic): the Latin runs
// of a mixed text are drawn in the program's own face, each character in a face that has it.
TEST_F (LanguageTest, LatinInsideScriptTextDrawsInAFaceThatHasIt)
{
    struct Case
    {
        LanguageTable table;
        const char* text;
        // Pieces of the text, neighbouring spaces and signs included, whose width must be that of
        // the Latin face. In the Korean text the comma between "dB" and "ORV4" belongs to the run
        // as well.
        std::vector<const char*> latinRuns;
    };

    // The Japanese text is cut into two literals before "100 Hz" for a reason: a hex escape takes
    // in all hex digits that follow, so "\x81" and "100" written together would be read as one
    // escape too large for a char.
    const Case cases[] = {
        {{"Chinese", "chinese.txt", "No Such CJK Face;Droid Sans Fallback"},
         "\xe5\xa2\x9e\xe7\x9b\x8a -24.0 dB\xef\xbc\x8c\xe5\x9e\x8b\xe5\x8f\xb7 Q201A (ORV4)",
         {" -24.0 dB", " Q201A (ORV4)"}},
        {{"Japanese", "japanese.txt", "No Such CJK Face;IPAGothic"},
         "\xe3\x82\xb2\xe3\x82\xa4\xe3\x83\xb3 -24.0 dB\xe3\x80\x81"
         "100 Hz\xe3\x81\xae ORV4",
         {" -24.0 dB", "100 Hz"}},
        {{"Korean", "korean.txt", "No Such CJK Face;NanumGothic"},
         "\xea\xb2\x8c\xec\x9d\xb8 -24.0 dB, ORV4 \xeb\xaa\xa8\xeb\x8d\xb8 Q201A",
         {" -24.0 dB, ORV4 ", " Q201A"}},
    };

    for (const auto& c : cases)
    {
        // Entry 0 is the face that does not exist, entry 1 the one that must be found. Where that
        // is not installed the test stops at the assertion, since nothing below would measure the
        // right face.
        const auto fallbackFace = juce::StringArray::fromTokens (c.table.fontNames, ";", {})[1];
        ASSERT_EQ (Utils::ScriptFont (c.table), fallbackFace);
        Utils::ApplyScriptFonts (theme, &c.table);
        const auto text = juce::String::fromUTF8 (c.text);

        for (const auto style : {juce::Font::plain, juce::Font::bold})
        {
            const juce::Font font (15.0f, style);
            const auto what = juce::String (c.table.setting) + (style == juce::Font::bold ? " bold" : " plain");
            auto face = font.getTypefacePtr();
            EXPECT_EQ (face->getName(), fallbackFace) << what << ": the lines are the script face's";

            // A glyph number has a meaning only for the face that gave it out, so the outlines are
            // asked of the font's own face, for the Latin runs too.
            const auto outline = [&face] (int glyph)
            {
                juce::Path path;
                face->getOutlineForGlyph (glyph, path);
                return path;
            };
            juce::Array<int> noGlyph;
            juce::Array<float> noOffsets;
            // 0x10ffff is the last code point of Unicode and never assigned to a character, so a
            // face can answer only with its missing glyph.
            face->getGlyphPositions (juce::String::charToString (0x10ffff), noGlyph, noOffsets);
            const auto missing = outline (noGlyph[0]); // the face's box (or nothing) for what it lacks

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            font.getGlyphPositions (text, glyphs, offsets);
            // The loops below use a position in the text as an index into the glyphs, which holds
            // only with one glyph for each character.
            ASSERT_EQ (glyphs.size(), text.length()) << what;

            for (int i = 0; i < text.length(); ++i)
            {
                // A space has no outline in a face that does have it, so it would fail the check
                // for emptiness.
                if (text[i] == ' ')
                    continue;

                const auto glyph = outline (glyphs[i]);
                // Two checks, because faces differ in how they show a character they lack: this
                // one finds the face that draws nothing, the next one the face that draws a box.
                EXPECT_FALSE (glyph.isEmpty()) << what << ": nothing drawn for " << text.substring (i, i + 1);
                EXPECT_FALSE (glyph == missing) << what << ": the missing glyph for " << text.substring (i, i + 1);
            }

            const juce::Font latinFont (KorvanLookAndFeel::defaultSansFontName, 15.0f, style);

            for (const auto* run : c.latinRuns)
            {
                // The offsets hold one entry more than the glyphs, the end of the last one. A run
                // that closes the text, such as " Q201A" in the Korean case, can therefore use end
                // == text.length().
                const auto start = text.indexOf (run), end = start + juce::String (run).length();
                ASSERT_GE (start, 0) << run;
                // The offsets are summed from the start of the text and the string's width from
                // the start of the run, so the two may differ by rounding.
                EXPECT_NEAR (offsets[end] - offsets[start], latinFont.getStringWidthFloat (run), 0.01f)
                    << what << ": \"" << run << "\" takes the room it takes in the Latin face";
            }
        }
    }
}

TEST_F (LanguageTest, TheCjkFacesAreProportionalAndBoldToo)
{
    ASSERT_TRUE (Utils::ApplyLanguage ("Japanese"));
    const juce::Font plain (14.0f);
    // In a face with fixed cells both strings would be equally wide, and twice that width could
    // not be less than it.
    EXPECT_LT (plain.getStringWidthFloat ("iiii") * 2.0f, plain.getStringWidthFloat ("MMMM"))
        << "a narrow letter takes less room than a wide one: no fixed-width cells";

    const juce::Font bold (14.0f, juce::Font::bold);
    EXPECT_EQ (bold.getTypefacePtr()->getName(), "Noto Sans CJK JP");
    // The name alone would also fit the regular face of the family; the style shows that its bold
    // one was found.
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
}

// A look and feel made while the Japanese one is the default, then measured through before it
// takes over (as each pass of the screenshot tool does): German must not be drawn in the Japanese
// face, whose Latin letters stood apart ("Lef t", "Cent er").
TEST_F (LanguageTest, ALookAndFeelMadeAfterJapaneseDrawsGermanInTheLatinFace)
{
    ASSERT_TRUE (Utils::ApplyLanguage ("Japanese"));
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Noto Sans CJK JP");

    KorvanLookAndFeel next{juce::LookAndFeel_V4::getLightColourScheme()};
    // This measurement makes JUCE look up a face while the Japanese look and feel is the default.
    // It has to come before the change below, since a face kept from this lookup is what must not
    // reach German.
    EXPECT_GT (juce::Font (14.0f).getStringWidthFloat ("Left"), 0.0f); // found through the Japanese default
    juce::LookAndFeel::setDefaultLookAndFeel (&next);
    ASSERT_TRUE (Utils::ApplyLanguage ("German"));

    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Liberation Sans");
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
}

// JUCE's file dialogs look their texts up too: the program's Open and Save dialogs speak the
// window's language where JUCE lets them (its texts on Linux, as written in JUCE 7.0.5).
TEST_F (LanguageTest, TheFileDialogsTextsAreInEveryTable)
{
    // JUCE looks a text up by its full English wording, so the keys must match it letter for
    // letter. A wording that differs raises no error: the dialog just shows English.
    const char* juceTexts[] = {"file:",
                               "Open",
                               "Save",
                               "Choose",
                               "Cancel",
                               "Go up to parent directory",
                               "Home folder",
                               "Desktop",
                               "New Folder",
                               "Please enter the name for the folder",
                               "Create Folder",
                               "Couldn't create the folder!",
                               "File already exists",
                               "There's already a file called: FLNM",
                               "Are you sure you want to overwrite it?",
                               "Overwrite"};

    for (const auto& fileName : TranslationTables::fileNames())
    {
        // The false keeps the keys sensitive to case, so an entry for "open" would not pass for
        // "Open".
        const juce::LocalisedStrings table (TranslationTables::text (fileName.toRawUTF8()), false);

        for (const auto* text : juceTexts)
            EXPECT_TRUE (table.getMappings().containsKey (text)) << fileName << " lacks \"" << text << "\"";
    }

    // Keys in a table do not prove that JUCE asks for them, so a real browser component and the
    // names of its root folders are read under German.
    ASSERT_TRUE (Utils::ApplyLanguage ("German"));
    juce::FileBrowserComponent browser (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, {}, nullptr, nullptr);
    EXPECT_EQ (browser.getActionVerb(), "Speichern");
    juce::StringArray names, paths;
    juce::FileBrowserComponent::getDefaultRoots (names, paths);
    EXPECT_TRUE (names.contains (juce::String::fromUTF8 ("Pers\xc3\xb6nlicher Ordner"))) << names.joinIntoString (", ");
}

TEST (TranslationTablesTest, EveryTableReadsCleanlyWithTheEnglishTexts)
{
    const auto english = TranslationText::check (TranslationTables::text ("english.txt"));
    // Guards the loops below: with an English table that failed to load there would be no keys to
    // look for, and the search in the other tables would pass unnoticed.
    ASSERT_GT (english.entries, 20);
    EXPECT_TRUE (english.problems.isEmpty()) << english.problems.joinIntoString ("\n");

    juce::LocalisedStrings englishStrings (english.cleanText, false);
    const auto& keys = englishStrings.getMappings().getAllKeys();

    for (const auto& table : LanguageTables::all())
    {
        const auto text = TranslationTables::text (table.fileName);
        ASSERT_TRUE (text.isNotEmpty()) << table.fileName;
        const auto checked = TranslationText::check (text);
        EXPECT_TRUE (checked.problems.isEmpty()) << table.fileName << ": " << checked.problems.joinIntoString ("\n");
        // The same number of entries, together with the search for each English key below, means
        // the same set of keys: none missing and none added.
        EXPECT_EQ (checked.entries, english.entries) << table.fileName;

        juce::LocalisedStrings strings (checked.cleanText, false);
        for (const auto& key : keys)
            EXPECT_TRUE (strings.getMappings().containsKey (key)) << table.fileName << " lacks \"" << key << '"';
    }
}

TEST (TranslationTablesTest, JuceReadsEveryLineAsTheCheckDoes)
{
    // An unescaped quote inside a text makes JUCE cut the line short or drop it, silently.
    for (const auto& fileName : TranslationTables::fileNames())
    {
        const auto text = TranslationTables::text (fileName.toRawUTF8());
        const auto checked = TranslationText::check (text);
        const juce::LocalisedStrings parsed (text, false);
        // JUCE gets the raw text here, not the cleaned one, so a line it drops shows as a
        // difference in the count.
        EXPECT_EQ (parsed.getMappings().size(), checked.entries) << fileName;

        juce::StringArray lines;
        lines.addLines (text);

        for (const auto& line : lines)
        {
            juce::String original, translation;

            if (TranslationText::splitLine (line, original, translation))
            {
                // translate gives back the text itself when there is no entry, so a dropped line
                // whose translation equals its original would pass here; the count above catches
                // it.
                EXPECT_EQ (parsed.translate (original), translation) << fileName << ": " << line;
            }
        }
    }
}

TEST (TranslationTextTest, DamagedTablesKeepWhatReadsCleanly)
{
    struct Case
    {
        const char* what;
        const char* text;
        int entries;
        int problems;
        const char* problemFragment;
    };

    const Case cases[] = {
        {"clean", "language: X\ncountries: x\n\"a\" = \"b\"\n", 1, 0, ""},
        {"no headers", "\"a\" = \"b\"\n", 1, 2, "language:"},
        {"no countries", "language: X\n\"a\" = \"b\"", 1, 1, "countries:"},
        {"duplicate: the first is kept", "language: X\ncountries: x\n\"a\" = \"b\"\n\"a\" = \"c\"\n", 1, 1,
         "given again"},
        {"missing closing quote", "language: X\ncountries: x\n\"a\" = \"b\n\"c\" = \"d\"\n", 1, 1, "line 3"},
        {"missing opening quote", "language: X\ncountries: x\na\" = \"b\"\n", 0, 1, "line 3"},
        {"no equals sign", "language: X\ncountries: x\n\"a\" \"b\"\n", 0, 1, "line 3"},
        {"text after the translation", "language: X\ncountries: x\n\"a\" = \"b\" x\n", 0, 1, "line 3"},
        {"empty translation", "language: X\ncountries: x\n\"a\" = \"\"\n", 0, 1, "empty"},
        {"escaped quotes are fine", "language: X\ncountries: x\n\"say \\\"hi\\\"\" = \"sag \\\"hallo\\\"\"\n", 1, 0,
         ""},
        {"comments and blank lines", "language: X\ncountries: x\n\n// note\n\"a\" = \"b\"\n", 1, 0, ""},
        {"a lone quote", "language: X\ncountries: x\n\"\n", 0, 1, "line 3"},
        {"an escaped backslash before a closing quote", "language: X\ncountries: x\n\"x\\\\\" = \"y\\\\\"\n", 0, 1,
         "line 3: a backslash"},
        {"an escape JUCE does not resolve", "language: X\ncountries: x\n\"a\\qb\" = \"c\"\n\"d\" = \"e\"\n", 1, 1,
         "line 3: a backslash"},
        {"empty text", "", 0, 2, "language:"},
    };

    for (const auto& c : cases)
    {
        const auto checked = TranslationText::check (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (checked.entries, c.entries) << c.what;
        EXPECT_EQ (checked.problems.size(), c.problems) << c.what << ": " << checked.problems.joinIntoString ("; ");

        if (c.problems > 0)
        {
            EXPECT_TRUE (checked.problems.joinIntoString (";").contains (c.problemFragment)) << c.what;
        }
    }

    LogCapture log;
    // The second "a" is a duplicate and "d" lacks its closing quote: two problems and two log
    // lines that name the file. "d" then has no entry and comes back untranslated.
    const auto strings =
        TranslationText::load ("language: X\ncountries: x\n\"a\" = \"b\"\n\"a\" = \"c\"\n\"d\" = \"e", "test.txt");
    EXPECT_EQ (strings->translate ("a"), "b");
    EXPECT_EQ (strings->translate ("d"), "d");
    EXPECT_EQ (log.count ("Translation table test.txt"), 2);
}

TEST (TranslationTextTest, JuceReadsTheCleanTextAsTheCheckDoes)
{
    // Texts as the decoding of a table can leave them: bytes that are not UTF-8 (a broken
    // sequence, an overlong zero) and escapes JUCE's reader takes otherwise than ours.
    const auto rawText = [] (const std::string& bytes) {
        // The pair of pointers takes in the bytes up to the string's real size, broken sequences
        // included.
        return juce::String (juce::CharPointer_UTF8 (bytes.data()),
                             juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    };
    const std::string headers = "language: X\ncountries: x\n";
    // A sound line after the damaged one: the single entry expected below is this one, so the
    // damage neither spreads nor gets through.
    const std::string tail = "\n\"kept\" = \"yes\"\n";

    struct Case
    {
        const char* what;
        std::string line;
        const char* problem;
    };

    const Case cases[] = {
        {"broken UTF-8 before an escaped backslash", "\"\xff\xff\xd7\\\\\" = \"a\"", "line 3: not UTF-8"},
        {"an overlong zero", "\"a\xc0\x80\" = \"b\"", "line 3: not UTF-8"},
        {"a cut sequence at the end", "\"a\" = \"b\xe2\x82\"", "line 3: not UTF-8"},
        {"escaped backslashes before both closing quotes", "\"x\\\\\" = \"y\\\\\"", "line 3: a backslash"},
        {"an escaped backslash inside", "\"x\\\\y\" = \"z\"", "line 3: a backslash"},
    };

    for (const auto& c : cases)
    {
        const auto checked = TranslationText::check (rawText (headers + c.line + tail));
        EXPECT_EQ (checked.entries, 1) << c.what;
        EXPECT_TRUE (checked.problems.joinIntoString (";").contains (c.problem))
            << c.what << ": " << checked.problems.joinIntoString ("; ");

        const juce::LocalisedStrings strings (checked.cleanText, false);
        EXPECT_EQ (strings.getMappings().size(), static_cast<int> (checked.mappings.size())) << c.what;

        // With equal sizes checked above, equal translations make the two tables the same. The
        // "(none)" tells a missing entry from a text that is translated by itself.
        for (const auto& [original, translation] : checked.mappings)
            EXPECT_EQ (strings.translate (original, "(none)"), translation) << c.what;
    }
}

TEST (TranslationTextTest, SplitsALineWithEscapes)
{
    juce::String original, translation;
    // Spaces around the line and none around the equals sign are both accepted. The escaped quotes
    // come out as plain quotes and the escaped n as a real line break.
    ASSERT_TRUE (TranslationText::splitLine ("  \"a \\\"b\\\"\"=\"c\\nd\"  ", original, translation));
    EXPECT_EQ (original, "a \"b\"");
    EXPECT_EQ (translation, "c\nd");
}

TEST (TranslationTextTest, LoadedTableReadsAsItsCleanText)
{
    // What a table loads as must be what its cleaned text reads as, damaged or not: the same
    // language, countries and translations, nothing more.
    juce::StringArray texts{
        "language: X\ncountries: x y\n\"a\" = \"b\"\n\"a\" = \"c\"\n\"d\" = \"e\n\"f\" = \"\"\n\"g\" = \"h\"",
        "\"a\" = \"b\"\n// note\n\n\"say \\\"hi\\\"\" = \"sag \\\"hallo\\\"\"\n\"tab\" = \"x\\ty\\nz\"",
        "countries: a\nlanguage: One\nlanguage: Two\ncountries: b c\n\"a\" = \"b\"", ""};

    // The texts above bring damage, missing or repeated headers and no content at all; the
    // program's own tables join them and go through the same comparison.
    for (const auto& fileName : TranslationTables::fileNames())
        texts.add (TranslationTables::text (fileName.toRawUTF8()));

    for (const auto& text : texts)
    {
        const auto what = text.upToFirstOccurrenceOf ("\n", false, false);
        // Made anew for each text, so the count below holds the problems of this text alone, one
        // log line for each.
        LogCapture log;
        const auto loaded = TranslationText::load (text, "test.txt");
        const auto checked = TranslationText::check (text);
        const juce::LocalisedStrings reference (checked.cleanText, false);

        EXPECT_EQ (log.count ("Translation table test.txt"), checked.problems.size()) << what;
        EXPECT_EQ (loaded->getLanguageName(), reference.getLanguageName()) << what;
        EXPECT_EQ (loaded->getCountryCodes(), reference.getCountryCodes()) << what;
        EXPECT_EQ (loaded->getMappings().size(), checked.entries) << what;
        EXPECT_EQ (loaded->getMappings().size(), reference.getMappings().size()) << what;

        const auto& keys = reference.getMappings().getAllKeys();
        const auto& values = reference.getMappings().getAllValues();

        // Going through the reference's pairs is enough, because the equal sizes above rule out
        // further entries in the loaded table.
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ (loaded->translate (keys[i], "(none)"), values[i]) << what << ": " << keys[i];

        EXPECT_EQ (loaded->translate ("not in any table"), "not in any table") << what;
    }
}
