/*
 * Holds the program's sources against its translation tables. A scan collects the texts that reach
 * a lookup; the tests demand that the tables contain them, that lookups the scan cannot trace are
 * described by hand, and that literals shown untranslated are listed with a reason. The scan is
 * made once in scanned(), which also feeds it the descriptions before a test reads a result. The
 * lists are checked in both directions, so an entry that no longer matches the sources fails as
 * well. The last test runs the scanner on a small source tree of its own.
 */
#include "support/TemporaryFolder.h"
#include "support/TranslationTables.h"
#include "support/UserTextScan.h"

#include <gtest/gtest.h>

namespace
{
using Source = UserTextScan::Source;
using Kind = Source::Kind;

/** The lookups whose texts the scan cannot follow by itself, and where those texts are written. */
struct Described
{
    // The path below the source folder. The same argument in two files needs two entries, because
    // a lookup is matched by file and argument together.
    const char* file;
    const char* argument; // as written, without spaces
    // An argument can get its text from several places, and each of them has to be named, or its
    // texts would not be held against the tables.
    std::vector<Source> sources;
};

// An entry is needed when a lookup's argument is a variable, a field or a call whose text is
// written elsewhere. A new lookup of that kind fails EveryLookupTheScanCannotFollowIsDescribed
// until it is added here; an entry whose lookup is gone fails there too.
const std::vector<Described>& described()
{
    // A source is a kind, a file, mostly a name in that file, and for calls and fields a position
    // counted from 0. {Kind::fields, file, "rowTexts", 2} thus means the third field of each row
    // of rowTexts, and {Kind::callArguments, file, "item", 1} the second argument of the calls of
    // item. Kind::marked names a file alone.
    static const std::vector<Described> lookups{
        // the language names of the settings
        {"app/ui/MainComponent.cpp", "name", {{Kind::literals, "app/LanguageTables.cpp", "englishNames"}}},
        // why Help > ORV Manual could not show the manual
        {"app/ui/MainMenuBar.cpp",
         "failure.reason",
         {{Kind::literals, "platform/DesktopOpener.h", "notStartedText"},
          {Kind::literals, "platform/DesktopOpener.h", "noProgramText"},
          {Kind::literals, "platform/DesktopOpener.h", "programFailedText"}}},
        // the menus' names and entries
        {"app/ui/MainMenuBar.cpp", "name", {{Kind::literals, "app/MenuItems.cpp", "names"}}},
        {"app/ui/MainMenuBar.cpp",
         "entry.text",
         {{Kind::callArguments, "app/MenuItems.cpp", "item", 1},
          {Kind::callArguments, "app/MenuItems.cpp", "subMenu", 0},
          {Kind::literals, "app/MenuItems.cpp", "panelDelayTexts"},
          {Kind::literals, "app/MenuItems.cpp", "panelPositionTexts"}}},
        // the cloud calibration's status lines, passed on by the jobs' lambdas
        {"calibration/RoomOptimisationJobs.cpp",
         "text",
         {{Kind::callArguments, "cloud/CloudCalibrationSequence.cpp", "status", 0}}},
        {"calibration/WooferSystemOptimisation.cpp",
         "text",
         {{Kind::callArguments, "cloud/CloudCalibrationSequence.cpp", "status", 0}}},
        // the loudness standards of the reference level page
        {"calibration/ui/RefCalComponent.cpp",
         "LoudnessStandards::at(0).name",
         {{Kind::fields, "calibration/LoudnessStandards.cpp", "standards", 0}}},
        {"calibration/ui/RefCalComponent.cpp",
         "LoudnessStandards::at(i).name",
         {{Kind::fields, "calibration/LoudnessStandards.cpp", "standards", 0}}},
        // the login page's refusal of empty fields
        {"cloud/ui/CloudLogin.cpp", "message", {{Kind::literals, "cloud/LoginRequest.cpp", "checkLoginFields"}}},
        // the adapter panel's rows
        {"control/ui/AdapterInfoComponent.cpp",
         "r.caption",
         {{Kind::fields, "control/ui/AdapterInfoComponent.cpp", "rowTexts", 1}}},
        {"control/ui/AdapterInfoComponent.cpp",
         "r.initial",
         {{Kind::fields, "control/ui/AdapterInfoComponent.cpp", "rowTexts", 2}}},
        {"control/ui/AdapterInfoComponent.cpp",
         "r.tooltip",
         {{Kind::fields, "control/ui/AdapterInfoComponent.cpp", "rowTexts", 3}}},
        // the MIDI settings' functions and column headings
        {"control/ui/MidiSettingsComponent.cpp",
         "info.dialogText",
         {{Kind::fields, "control/midi/MidiFunction.cpp", "table", 1}}},
        {"control/ui/MidiSettingsComponent.cpp",
         "headingTexts[i%3]",
         {{Kind::literals, "control/ui/MidiSettingsComponent.cpp", "headingTexts"}}},
        // the first-generation update's steps up to the restart
        {"firmware/FirmwareUpdaterGen1Update.cpp",
         "row.message",
         {{Kind::fields, "firmware/FirmwareUpdaterGen1Update.cpp", "beforeRestart", 1}}},
        // the reason a restarted node gives when it does not run the new image
        {"firmware/FirmwareUpdaterGen2.cpp",
         "FirmwareRestartWatch::reasonOf(outcome)",
         {{Kind::literals, "firmware/FirmwareRestartWatch.h", "oldFirmwareText"},
          {Kind::literals, "firmware/FirmwareRestartWatch.h", "notBackText"}}},
        {"firmware/FirmwareUpdaterGen1Update.cpp",
         "FirmwareRestartWatch::reasonOf(outcome)",
         {{Kind::literals, "firmware/FirmwareRestartWatch.h", "oldFirmwareText"},
          {Kind::literals, "firmware/FirmwareRestartWatch.h", "notBackText"}}},
        // the firmware window's failure box: the step the update showed last and its reason
        {"control/ui/FirmwareUpdateProgressWindow.cpp",
         "step",
         {{Kind::callArguments, "firmware/FirmwareUpdaterGen2.cpp", "say", 0},
          {Kind::callArguments, "firmware/FirmwareUpdaterGen1Update.cpp", "say", 0},
          {Kind::fields, "firmware/FirmwareUpdaterGen1Update.cpp", "beforeRestart", 1},
          {Kind::literals, "firmware/FirmwareRestartWatch.h", "waitingText"}}},
        {"control/ui/FirmwareUpdateProgressWindow.cpp",
         "reason",
         {{Kind::callArguments, "firmware/FirmwareUpdaterGen2.cpp", "fail", 0},
          {Kind::callArguments, "firmware/FirmwareUpdaterGen1Update.cpp", "fail", 0},
          {Kind::literals, "firmware/FirmwareRestartWatch.h", "oldFirmwareText"},
          {Kind::literals, "firmware/FirmwareRestartWatch.h", "notBackText"}}},
        // a cell's context menu
        {"layout/ui/HexTestComponent.cpp", "entry.text", {{Kind::marked, "layout/CellContextMenu.cpp"}}},
        // the layout wizard's steps
        {"layout/ui/TextProgressComponent.cpp",
         "steps[i].label",
         {{Kind::fields, "layout/ui/TextProgressComponent.cpp", "steps", 0}}},
        {"layout/ui/TextProgressComponent.cpp",
         "titleOf(step)",
         {{Kind::fields, "layout/ui/TextProgressComponent.cpp", "steps", 1}}},
        // the device information panel
        {"settings/ui/DeviceControlComponent.cpp",
         "info.crossoverCaption",
         {{Kind::literals, "settings/DeviceInfo.h", "bassManagementCaption"},
          {Kind::literals, "settings/DeviceInfo.h", "wooferSystemCaption"}}},
        {"settings/ui/DeviceControlComponent.cpp",
         "info.modeText",
         {{Kind::literals, "settings/DeviceInfo.cpp", "modeName"},
          {Kind::literals, "settings/DeviceInfo.h", "notAvailable"}}},
        // the store page: the sequences' titles and the combo boxes' items
        {"settings/ui/StoreSettingsComponent.cpp",
         "progress->getTitle()",
         {{Kind::literals, "controller/DeviceOperations.cpp", "storeTitle"},
          {Kind::literals, "controller/DeviceOperations.cpp", "resetTitle"},
          {Kind::literals, "controller/DeviceOperations.cpp", "countTitle"}}},
        {"settings/ui/StoreSettingsComponent.cpp",
         "items[i]",
         {{Kind::literals, "settings/StoreSettingsRules.cpp", "delayItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "sensitivityItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "ledItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "inputItems"}}},
        {"settings/ui/StoreSettingsComponent.cpp",
         "items[0]",
         {{Kind::literals, "settings/StoreSettingsRules.cpp", "delayItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "sensitivityItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "ledItems"},
          {Kind::literals, "settings/StoreSettingsRules.cpp", "inputItems"}}},
        // the test controls' driver mutes
        {"settings/ui/TestControlsComponent.cpp", "toggles[i].text", {{Kind::marked, "settings/TestSignalRules.cpp"}}},
        {"settings/ui/TestControlsComponent.cpp",
         "toggles[i].tooltip",
         {{Kind::marked, "settings/TestSignalRules.cpp"}}},
    };
    // The list lives until the program ends and does not change, so an index into it can be used
    // elsewhere: ScannedSources stores its counts in the same order.
    return lookups;
}

/** A text and why it is not in the tables. */
struct Reasoned
{
    const char* text;
    // Needed for a match to count: reasonFor() returns this pointer, and null means that the text
    // is not listed.
    const char* why;
};

/** Literals shown as they are, in every language, and where. */
struct KeptLiteral
{
    const char* file;
    const char* text;
    const char* why;
};

// A literal is matched by file and by its exact text, spaces included: "Hz" and " Hz" are two
// entries, and a unit shown in another file needs its own. An entry that is no longer shown makes
// NoLiteralIsShownWithoutALookup fail.
const KeptLiteral keptAsTheyAre[] = {
    {"app/ui/SplashPicture.cpp", "ORV4", "the program's name"},
    {"cloud/ui/CloudSupport.cpp", "X", "the mark of the button that takes the picture off the support request"},
    {"calibration/ui/AcousticEditorComponent.cpp", "Hz", "a unit"},
    {"calibration/ui/FrequencyGraphComponent.cpp", " Hz", "a unit"},
    {"calibration/ui/FrequencyGraphComponent.cpp", " dB", "a unit"},
    {"calibration/ui/RoomFitDefinition.cpp", "%.1f m3 (%.1f ft3)", "units"},
    {"calibration/ui/RoomFitDefinition.cpp", "3.0 m3 (32 ft3)",
     "a sample value in units, replaced by the room's volume"},
    {"calibration/ui/RoomFitDefinition.cpp", "10 ft", "a sample length in units, replaced by the room's size"},
    {"control/ui/MonitorControllerComponent.cpp", "120 dB SPL",
     "a sample level in units, replaced by the microphone's"},
    {"control/ui/MonitorControllerComponent.cpp", "120 dB", "a sample level in units, replaced by the level"},
    {"control/ui/MonitorControllerComponent.cpp", "My great setup.tyr",
     "a sample file name, replaced by the setup's name before the page shows"},
    {"app/ui/InfoPanel.cpp", "Group 1", "a sample name, replaced by the group's own name"},
};

/** Texts the scan finds that a user never sees. */
const Reasoned neverShown[] = {
    {"writeStoredSector", "a step the first-generation update keeps without showing it (say with show false)"},
};

// Looks for the text in a list whose entries have text and why, and returns the reason of the
// first match or null if there is none. The list is taken by reference, so an array keeps its
// length and the range loop works.
template <typename List> const char* reasonFor (const List& list, const std::string& text)
{
    // The text is a std::string, so == compares characters and not the addresses of two literals.
    for (const auto& entry : list)
        if (text == entry.text)
            return entry.why;

    return nullptr;
}

/** The scan of the program's sources with the lookups above described, made once. */
struct ScannedSources
{
    // The scan is complete before the body runs, and the body then resolves the described lookups
    // in it. This order matters: resolve() takes a lookup off the unresolved list and adds its
    // texts to the scan, so results read earlier would lack those texts.
    ScannedSources() : scan (TranslationTables::sourceFolder())
    {
        // One count is stored for each description, also when it is 0, which keeps index i here in
        // step with described()[i].
        for (const auto& d : described())
            textsOfDescribed.push_back (scan.resolve (d.file, d.argument, d.sources));
    }

    UserTextScan scan;
    std::vector<size_t> textsOfDescribed;
};

// Built at the first call and shared by the tests of this program run, so the sources are scanned
// once and the order of the tests does not matter. It is const because a test that resolved
// further lookups would change what the others see.
const ScannedSources& scanned()
{
    static const ScannedSources sources;
    return sources;
}

// Lists where a text was found, for failure messages, as "file:line, file:line". An empty list
// gives an empty string.
std::string placesOf (const std::vector<UserTextScan::Place>& places)
{
    std::string list;

    // Three places are enough to find a text; a common one could otherwise fill the message.
    for (size_t i = 0; i < places.size() && i < 3; ++i)
        list += (i > 0 ? ", " : "") + places[i].file + ":" + std::to_string (places[i].line);

    return list;
}
} // namespace

TEST (UserTextsTest, EveryTextAUserCanSeeIsInAllTenTables)
{
    const auto& texts = scanned().scan.getTexts();
    // Guards the loops below: a scan that found nothing, for instance in a wrong folder, would
    // leave nothing to compare and the test would pass.
    ASSERT_GT (texts.size(), 600u);

    for (const auto& fileName : TranslationTables::fileNames())
    {
        // The table is built from the file's content, not from its name. The false keeps the keys
        // case sensitive, so "Mute" in the sources is not satisfied by "mute" in a table.
        const juce::LocalisedStrings table (TranslationTables::text (fileName.toRawUTF8()), false);
        // A table that could not be parsed has few or no mappings. Stopping here gives one clear
        // failure instead of one for each text.
        ASSERT_GT (table.getMappings().size(), 600) << fileName;

        for (const auto& [text, places] : texts)
        {
            if (reasonFor (neverShown, text) == nullptr)
            {
                // The scan keeps texts as UTF-8 bytes, and juce::String has to be told so; its
                // plain constructor from char* is meant for ASCII, and a text with an accent or a
                // degree sign would miss its key.
                EXPECT_TRUE (table.getMappings().containsKey (juce::String::fromUTF8 (text.c_str())))
                    << fileName << " lacks \"" << text << "\" (" << placesOf (places) << ")";
            }
        }
    }

    // The other direction, once and outside the loop over the tables: an exception whose text has
    // left the sources must go from the list.
    for (const auto& entry : neverShown)
        EXPECT_EQ (texts.count (entry.text), 1u) << "\"" << entry.text << "\" is no longer in the sources";
}

TEST (UserTextsTest, EveryLookupTheScanCannotFollowIsDescribed)
{
    // Each lookup left over is a failure of its own and the loop goes on, so one run names all
    // that need a description.
    for (const auto& site : scanned().scan.getUnresolved())
        ADD_FAILURE() << site.file << ":" << site.line << ": " << site.function << " (" << site.argument
                      << ") looks up texts the scan cannot find: describe where they come from in this test";

    // The counts were taken when the scan was made. A 0 fails the entry even if the program works,
    // because the description then no longer tells where texts come from.
    for (size_t i = 0; i < described().size(); ++i)
        EXPECT_GT (scanned().textsOfDescribed[i], 0u)
            << described()[i].file << ": no lookup of " << described()[i].argument
            << ", or a source of it gave no text: the description is stale";

    // the program's own wrappers are followed: the cloud pages' "t", the progress windows' titles
    const auto wrappers = scanned().scan.getWrappers();
    // The lambda refers to the local vector above, which must stay alive while it is used.
    const auto has = [&wrappers] (const std::string& name)
    { return std::find (wrappers.begin(), wrappers.end(), name) != wrappers.end(); };
    // A wrapper is named by its file without the extension, so header and source count as one,
    // then by the function and the position of the parameter that gets translated, counted from 0.
    EXPECT_TRUE (has ("cloud/ui/CloudLogin: t (parameter 0)"));
    EXPECT_TRUE (has ("cloud/ui/CloudProgressWindow: CloudProgressWindow (parameter 0)"));
    EXPECT_TRUE (has ("control/ui/FirmwareUpdateProgressWindow: showStatus (parameter 0)"));
}

TEST (UserTextsTest, NoLiteralIsShownWithoutALookup)
{
    // A set of file and text, so a literal shown at several places of one file is noted once and
    // the count below is either 0 or 1.
    std::set<std::pair<std::string, std::string>> used;

    for (const auto& site : scanned().scan.getUnlooked())
    {
        // Both parts must match. A literal that is accepted in one file is still reported when
        // another file shows it.
        const auto kept =
            std::find_if (std::begin (keptAsTheyAre), std::end (keptAsTheyAre),
                          [&site] (const auto& k) { return site.file == k.file && site.argument == k.text; });

        if (kept != std::end (keptAsTheyAre))
            used.insert ({kept->file, kept->text});
        else
            ADD_FAILURE() << site.file << ":" << site.line << ": \"" << site.argument << "\" is shown by "
                          << site.function << " without a lookup";
    }

    // Runs after the loop above has noted what was met, and finds the entries that nothing used.
    for (const auto& entry : keptAsTheyAre)
        EXPECT_EQ (used.count ({entry.file, entry.text}), 1u)
            << entry.file << ": \"" << entry.text << "\" is no longer shown: take it off the list";
}

namespace
{
/** A small source tree with one of each way a text reaches the screen. */
struct SampleSources
{
    // Writes the tree when the object is made. The files are text for the scanner and are not
    // compiled; together they hold ways it must follow and look-alikes it must leave alone.
    SampleSources()
    {
        // Holds declarations without bodies: that tr() translates its parameter can be learned
        // from the source file alone, and Sink::show() has no body of its own. The constant is
        // used from another file.
        write ("a/Words.h", R"(#pragma once
constexpr const char* farewell = "Goodbye";
juce::String tr (const juce::String& text);
struct Sink { virtual void show (const juce::String& text) = 0; };
)");
        // The body that makes tr() a wrapper. The TRANS in the comment must not count as a lookup.
        write ("a/Words.cpp", R"(#include "a/Words.h"
// TRANS ("In a comment")
juce::String tr (const juce::String& text) { return juce::translate (text); }
)");
        // The literal split over two lines must be joined to one text, and the conditional must
        // give both of its texts. The two lambdas differ: caption translates what it is given, put
        // shows it as it is. The texts of rows reach the lookup through a field, which the scan
        // cannot follow without help.
        write ("a/Page.cpp", R"(#include "a/Words.h"
struct Row { int id; const char* caption; };
const Row rows[] = {{1, "First row"}, {2, "Second row"}};
void build (juce::Label& label, juce::TextButton& button, bool wide)
{
    label.setText (tr ("Wrapped "
                       "over two lines"), juce::dontSendNotification);
    button.setButtonText (TRANS (farewell));
    const auto caption = [&] (juce::Label& l, const char* text) { l.setText (TRANS (text), juce::dontSendNotification); };
    caption (label, "By a named lambda");
    label.setTooltip (TRANS (wide ? "Wide" : "Narrow"));
    for (const auto& r : rows)
        label.setText (TRANS (r.caption), juce::dontSendNotification);
    button.setButtonText ("Shown as it is");
    const auto put = [&] (const juce::String& text) { label.setText (text, juce::dontSendNotification); };
    put ("Through a setter lambda");
}
)");
        // Another tr(), which takes a number and does not include a/Words.h. Matching wrappers by
        // name alone would take its argument for a text to translate.
        write ("b/Other.cpp", R"(juce::String tr (int n);
void other() { tr ("Not a lookup here"); }
)");
        // The override translates its parameter, while callers may know the base class alone.
        write ("b/Window.cpp", R"(#include "a/Words.h"
struct Window : Sink { void show (const juce::String& text) override; };
void Window::show (const juce::String& text) { setStatusMessage (juce::translate (text)); }
)");
        // The call goes through Sink, so the text is found just if the scan connects the
        // interface's show() with the override in b/Window.cpp.
        write ("c/Steps.cpp", R"(void run (Sink& sink) { sink.show ("Through an interface"); }
)");
    }

    void write (const char* path, const char* text) const
    {
        const auto file = folder.getFile().getChildFile (path);
        // The temporary folder starts without the subfolders a, b and c, so the parent has to
        // exist before the file is written.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    TemporaryFolder folder;
};
} // namespace

TEST (UserTextScanTest, FollowsEveryWayATextReachesTheScreen)
{
    // Declared before the scan, so the files exist when it starts and stay until it is gone.
    SampleSources sources;
    UserTextScan scan (sources.folder.getFile());
    // A reference and not a copy: the text that resolve() adds further down is seen through it.
    const auto& texts = scan.getTexts();

    for (const auto* text :
         {"Goodbye", "Wrapped over two lines", "By a named lambda", "Wide", "Narrow", "Through an interface"})
        EXPECT_EQ (texts.count (text), 1u) << text;

    // Four reasons to be absent: a comment, a function that merely shares a wrapper's name, a
    // table field not yet resolved, and a literal shown without a lookup.
    for (const auto* text : {"In a comment", "Not a lookup here", "First row", "Shown as it is"})
        EXPECT_EQ (texts.count (text), 0u) << text;

    const auto wrappers = scan.getWrappers();
    EXPECT_NE (std::find (wrappers.begin(), wrappers.end(), "a/Words: tr (parameter 0)"), wrappers.end());
    EXPECT_NE (std::find (wrappers.begin(), wrappers.end(), "b/Window: show (parameter 0)"), wrappers.end());

    // a field of a table is looked up: unresolved until its source is named
    ASSERT_EQ (scan.getUnresolved().size(), 1u);
    EXPECT_EQ (scan.getUnresolved()[0].argument, "r.caption");
    // Field 1 of rows is the caption, and the table has two rows, hence 2. The lookup then leaves
    // the unresolved list and its texts join the others.
    EXPECT_EQ (scan.resolve ("a/Page.cpp", "r.caption", {{Kind::fields, "a/Page.cpp", "rows", 1}}), 2u);
    EXPECT_TRUE (scan.getUnresolved().empty());
    EXPECT_EQ (texts.count ("Second row"), 1u);
    // No lookup has the argument r.id, and field 0 holds numbers. This is the 0 by which the test
    // of the descriptions recognises a stale entry.
    EXPECT_EQ (scan.resolve ("a/Page.cpp", "r.id", {{Kind::fields, "a/Page.cpp", "rows", 0}}), 0u);

    std::vector<std::string> shown;

    for (const auto& site : scan.getUnlooked())
        shown.push_back (site.argument);

    // Compares the whole list in its order, so a further find would fail too. The second text is
    // reported at the call of put, where the literal stands; inside the lambda there is just a
    // parameter.
    EXPECT_EQ (shown, (std::vector<std::string>{"Shown as it is", "Through a setter lambda"}));
}
