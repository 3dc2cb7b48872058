/*
 * Exercises how a speaker group's section of a setup file is read and written: "key:value" lines,
 * a node list of nested model sections, then an end line. The tests feed hand-built text to
 * readSetupSection and check the group's getters, or write a group and read the result back. The
 * text is built from the inside out: modelSection makes a member, groupSection wraps members into
 * a group, and sectionOf returns what a group writes. A read takes effect only when its end line
 * has arrived, so several tests check that a failed read left the group alone.
 */
#include "common/TestStreams.h"
#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "support/GroupSettings.h"
#include "support/LogCapture.h"
#include "support/ModelTesting.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
// The exact text of a default group, so a changed default, line order or number format shows up
// here. Order matters to the reader too: Frequency, Gain and SR appear twice under the same keys
// and belong to the shelf line just before them. The blank line after Group_End is written with
// the section, but a read stops in front of it.
const std::string freshSection = "Group_Name:Group\r\n"
                                 "----------------------------------------------\r\n"
                                 "Group_Calibrated:Not calibrated!\r\n"
                                 "Calibration_Description:-\r\n"
                                 "RoomFit_Cloud:1\r\n"
                                 "ReferenceLevelActive:0\r\n"
                                 "Loudness_Signal_Level:-23\r\n"
                                 "Loudness_Target_Level:73\r\n"
                                 "Loudness_Calibrated_Level:-120\r\n"
                                 "VolumePreset1:-40\r\n"
                                 "VolumePreset2:-50\r\n"
                                 "VolumeMute:0\r\n"
                                 "VolumeDim:0\r\n"
                                 "SubwooferBypass:0\r\n"
                                 "Video_Delay:0\r\n"
                                 "Group_Sensitivity:0.0\r\n"
                                 "Group_Microphone_Serial:0\r\n"
                                 "Group_Crossover:85\r\n"
                                 "Group_Crossover_GlobalMode:1\r\n"
                                 "Group_BE_XOMin:150\r\n"
                                 "Group_BE_XOMax:250\r\n"
                                 "Group_BE_Mode:0\r\n"
                                 "GroupDelayCompensation:2\r\n"
                                 "Group_RoomProfile:0\r\n"
                                 "Group_RoomProfile_MidRange:0\r\n"
                                 "Group_RoomProfile_Strength:0\r\n"
                                 "Group_LP_Shelve:1\r\n"
                                 "Frequency:100\r\n"
                                 "Gain:0\r\n"
                                 "SR:96000\r\n"
                                 "Group_HP_Shelve:1\r\n"
                                 "Frequency:1000\r\n"
                                 "Gain:0\r\n"
                                 "SR:96000\r\n"
                                 "Group_SymmetricalEQ:1\r\n"
                                 "Group_Audio:4\r\n"
                                 "Group_Nodes:0\r\n"
                                 " \r\n"
                                 "Group_End:\r\n"
                                 " \r\n";

std::string sectionOf (SpeakerGroup& group)
{
    juce::MemoryOutputStream out;
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest need a function that returns
    // void. After a refused write the text collected so far is still returned.
    EXPECT_TRUE (group.writeSetupSection (out));
    return out.toString().toStdString();
}

/** A model section of the class with these body lines. */
std::string modelSection (const std::string& className, const std::string& body = "Serial:5\r\n")
{
    // The body goes in unchecked, so a test can place foreign lines inside a member, even a
    // Group_End. Each body line has to bring its own CR LF, otherwise Data_End would be glued to
    // the last one.
    return "Class:" + className + "\r\n----------------------------------------------\r\n" + body +
           "Data_End:\r\n \r\n";
}

/** A group section: lines, then the node list with these model sections, then the end. */
std::string groupSection (const std::string& lines, const std::string& nodes, const std::string& models)
{
    // The node count is a text and is not derived from the models, which lets tests claim a count
    // that is wrong, negative or no number.
    return "Group_Name:Read\r\n" + lines + "Group_Nodes:" + nodes + "\r\n \r\n" + models + "Group_End:\r\n \r\n";
}

/** Everything a member shows through the model interface, as "name=value" texts. */
juce::String memberFields (DeviceModel& m)
{
    // The order of the calls below is part of the result: repeated names such as the eight
    // "inputChannel" entries can be told apart only by their position. Two members are comparable
    // because both go through the same sequence.
    juce::StringArray f;
    const auto add = [&f] (const char* name, auto value) { f.add (juce::String (name) + "=" + juce::String (value)); };

    add ("class", m.getClassName());
    add ("serial", juce::String (m.getSerialNumber()));
    add ("groupOn", m.isGroupOn() ? 1 : 0);
    add ("level", m.getLevel());
    add ("calibrationLevel", m.getCalibrationLevel());
    add ("delay", m.getDelay());
    add ("videoDelay", m.getVideoDelay());
    add ("inputSelect", m.getInputSelect());
    add ("groupSensitivity", m.getGroupSensitivity());
    add ("calibrationGroupId", m.getCalibrationGroupId());
    add ("subwooferGroupId", m.getSubwooferGroupId());
    add ("calibrationStatusFlag", m.getCalibrationStatusFlag());
    add ("tkOutput", m.getTkOutput());
    add ("phasePartner", m.getPhaseCalibratedWith());

    // Input channels are counted from 1, whereas the shelves and notches further down are counted
    // from 0.
    for (int input = 1; input <= 8; ++input)
        add ("inputChannel", m.getInputChannel (input));

    for (int input = 1; input <= 4; ++input)
        add ("aesChannel", m.getAesChannel (input));

    int hz = 0, mode = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
    bool flag = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    add ("crossover", m.getCrossover (hz));
    // The result of getBassExtension is not looked at, so its outputs are cleared first. Otherwise
    // a class that leaves them alone would show whatever the crossover getter had put into hz.
    mode = hz = 0;
    m.getBassExtension (mode, hz);
    add ("bassExtension", juce::String (mode) + "/" + juce::String (hz));
    a = 0;
    m.getPhase (a);
    add ("phase", a);
    a = b = c = d = e = 0;
    m.getLfeRouting (a, b, c, d, e);
    add ("lfe", juce::String (a) + "/" + juce::String (b) + "/" + juce::String (c) + "/" + juce::String (d) + "/" +
                    juce::String (e));
    // Here the result is tested before the output is read, so no reset is needed; -1 stands for a
    // getter that returned false. The bool settings below combine both, so "not available" and
    // "available but off" show the same 0.
    add ("groupDelayCompensation", m.getGroupDelayCompensation (mode) ? mode : -1);
    add ("polarity", m.getPolarityInverted (flag) && flag ? 1 : 0);
    add ("multiChannelAes", m.getMultiChannelAes (mode) ? mode : -1);
    add ("passThrough", m.getPassThrough (flag) && flag ? 1 : 0);
    add ("rollOff", m.getRollOff (a));
    add ("optionalGain", m.getOptionalGain (x) ? x : -1.0f);
    add ("ratings", m.getCalibrationRatings (x, y) ? juce::String (x) + "/" + juce::String (y) : juce::String ("-"));

    // Classes without shelves or notches leave the outputs as they were.
    for (int i = 0; i < 2; ++i)
    {
        x = y = 0.0f;
        m.getLowShelf (i, x, y);
        add ("lowShelf", juce::String (x) + "/" + juce::String (y));
        x = y = 0.0f;
        m.getHighShelf (i, x, y);
        add ("highShelf", juce::String (x) + "/" + juce::String (y));
    }

    for (int i = 0; i < 16; ++i)
    {
        x = y = z = 0.0f;
        m.getNotch (i, x, y, z);
        add ("notch", juce::String (x) + "/" + juce::String (y) + "/" + juce::String (z));
    }

    // The number of these lines varies with the member, so they stand last, where one filter more
    // or less does not shift the other fields in a line-by-line comparison.
    for (const auto& s : m.getActiveFilters())
        add ("filter", s.type + "/" + juce::String (s.frequency) + "/" + juce::String (s.gain) + "/" +
                           juce::String (s.q) + "/" + juce::String (s.sampleRate));

    return f.joinIntoString ("\n");
}

/** Values that differ from every default, stored by every class that keeps them (offline: only stored). */
void setMemberValues (DeviceModel& m, int n)
{
    // The number n keeps members apart. With n = 3 the setters are given serial 0x500003, group
    // off, level -5.5, delay 4.5, input 2, crossover 103 and a low shelf at 123 Hz. Values without
    // n are the same for each member.
    float f = 120.0f + n, g = -2.5f, q = 3.5f;
    m.setTkOutput (3); // first: a TK channel without its output sends nothing and says so
    m.setSerialNumber (0x500000 + n);
    m.setGroupOn (n % 2 == 0);
    m.setLevel (-2.5 - n, false);
    m.setCalibrationLevel (-7.25);
    m.setDelay (1.5 + n, false);
    m.setVideoDelay (4, false);
    m.setGroupSensitivity (-1.5f);
    m.setCalibrationGroupId (3);
    m.setSubwooferGroupId (2);
    m.setCalibrationStatusFlag (1);
    m.setInputSelect (n % 2 == 0 ? 1 : 2, false, false, false, false);
    m.setAesChannels (2, 1, 2, 1, false, false);
    m.setAesChannels8 (1, 2, 1, 2, 2, 1, 2, 1, false, false);
    m.setCrossover (100 + n, false);
    m.setLowShelf (0, f, g, false);
    f = 8000.0f;
    g = 1.5f;
    m.setHighShelf (0, f, g, false);

    for (int i = 0; i < 16; ++i)
    {
        // Each notch gets its own frequency, from 200 Hz at i = 0 to 950 Hz at i = 15, so notches
        // stored in the wrong order or twice become visible. All three variables are assigned
        // again in each round, so nothing depends on what an earlier call may have left in them.
        f = 200.0f + 50.0f * i;
        g = -3.0f;
        q = 4.0f;
        m.setNotch (i, f, g, q, false);
    }

    m.setPhase (90, false);
    m.setPhaseCalibratedWith ("123_TK_2A");
    m.setLfeRouting (4, 100, true, true, 2, false);
    m.setBassExtensionMode (1, false);
    m.setBassExtensionCrossover (70, false);
    m.setGroupDelayCompensation (1, false);
    m.setPolarityInverted (true, false);
    m.setMultiChannelAes (1, false);
    m.setPassThrough (true, false);
    m.setRollOff (2, false);
    m.setOptionalGain (2.0f, false);
    m.setCalibrationRatings (0.75f, 0.5f);
}

/** The lines in which two field lists differ, for a readable failure. */
std::string differingLines (const juce::String& actual, const juce::String& expected)
{
    // The loop runs to the longer of the two lists. A StringArray gives an empty string for an
    // index past its end, so lines that only one side has are reported as well.
    const auto a = juce::StringArray::fromLines (actual), e = juce::StringArray::fromLines (expected);
    std::string differences;

    for (int i = 0; i < std::max (a.size(), e.size()); ++i)
        if (a[i] != e[i])
            differences += (a[i] + " instead of " + e[i] + "\n").toStdString();

    return differences;
}

// GoogleTest constructs this anew for each test, so members and settings read in one test cannot
// reach the next. Within a test, repeated calls of read work on the same group, which some tests
// rely on.
class GroupSection : public ::testing::Test
{
protected:
    /** Reads the text into the test's group; the result of readSetupSection. */
    bool read (const std::string& text)
    {
        // The stream is local and its position is lost on return. Tests that go on reading after
        // the end line keep a stream of their own instead.
        auto in = TestStreams::streamOf (text);
        return group.readSetupSection (in);
    }

    // Declared before the group, so it is constructed first and destroyed last and exists for the
    // group's whole life.
    LogCapture logs;
    SpeakerGroup group;
};

//==============================================================================
TEST_F (GroupSection, AFreshGroupWritesItsFortyLines)
{
    const auto written = sectionOf (group);
    EXPECT_EQ (written, freshSection);
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (written)).size() - 1, 40) << "the last CR LF ends line 40";
}

TEST_F (GroupSection, EveryWriterOfTheFileReportsAFullDisk)
{
    // With a device added, the text holds a member and a device record besides the group's own
    // lines, so the capacities below also cut into nested writers.
    group.addModelForDevice (KNetDevice{});
    const auto written = sectionOf (group);

    // The group, its members' model sections and a device record each tell a refused write.
    for (const size_t capacity : {size_t (0), written.size() / 2, written.size() - 1})
    {
        // Capacity 0 refuses the first byte, half the size breaks off in the middle, and one byte
        // too few hits only the very last write. That last case fails if the writer drops the
        // result of its final line.
        TestStreams::FullDiskStream disk (capacity);
        EXPECT_FALSE (group.writeSetupSection (disk)) << capacity;
    }

    // The counterpart: with exactly enough room the write succeeds, so the failures above come
    // from the missing space and not from the stream class.
    TestStreams::FullDiskStream roomy (written.size());
    EXPECT_TRUE (group.writeSetupSection (roomy));
    EXPECT_EQ (roomy.taken, written);

    // Ten bytes do not even hold a first line such as "Class:TwowayGen2", which has 16 characters
    // before its line end.
    TestStreams::FullDiskStream memberDisk (10);
    EXPECT_FALSE (group.getMember (0)->writeSetupSection (memberDisk));

    KNetDevice record;
    TestStreams::FullDiskStream recordDisk (10);
    EXPECT_FALSE (record.writeSetupSection (recordDisk));
}

TEST_F (GroupSection, AFreshGroupReadsBackToItsDefaults)
{
    SpeakerGroup fresh;
    ASSERT_TRUE (read (freshSection));
    // All fields are compared with those of an untouched group, so reading the default text must
    // not change a single one of them.
    EXPECT_EQ (GroupSettings::fieldsOf (group), GroupSettings::fieldsOf (fresh));
    int mode = 0;
    group.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 2);
}

TEST_F (GroupSection, WithoutItsLineTheDelayCompensationIsTheOlderMode)
{
    ASSERT_TRUE (read ("Group_Name:Old\r\nGroup_Nodes:0\r\n \r\nGroup_End:\r\n"));
    int mode = 0;
    group.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);

    // This read leaves mode 2 in the group, so the 1 expected after the next read shows that a
    // missing line sets the older mode and does not just keep the present value. A fresh group has
    // mode 2, so keeping the defaults would not do either.
    ASSERT_TRUE (read ("GroupDelayCompensation:2\r\nGroup_End:\r\n"));
    group.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 2);

    // A node count larger than the sections that follow makes no difference.
    ASSERT_TRUE (read ("Group_Nodes:3\r\n \r\nGroup_End:\r\n"));
    group.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);
}

TEST_F (GroupSection, PresetsAndLoudnessTakeACommaButTheSensitivityDoesNot)
{
    // Presets and loudness treat the comma as a decimal point, so "-12,5" gives -12.5. The
    // sensitivity is read without that step: "-1,5" ends at the comma and gives -1.0.
    ASSERT_TRUE (read ("VolumePreset1:-12,5\r\nVolumePreset2:-7.75\r\nLoudness_Calibrated_Level:-31,25\r\n"
                       "Group_Sensitivity:-1,5\r\nGroup_End:\r\n"));
    EXPECT_FLOAT_EQ (group.getVolumePreset (1), -12.5f);
    EXPECT_FLOAT_EQ (group.getVolumePreset (2), -7.75f);
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    group.getLoudness (signal, target, calibrated);
    EXPECT_FLOAT_EQ (calibrated, -31.25f);
    EXPECT_FLOAT_EQ (group.getSensitivity(), -1.0f);

    ASSERT_TRUE (read ("Group_Sensitivity:-3.5\r\nGroup_End:\r\n"));
    EXPECT_FLOAT_EQ (group.getSensitivity(), -3.5f);
}

TEST_F (GroupSection, AFlagIsTrueUnlessItsValueIsExactlyZero)
{
    struct Case
    {
        const char* value;
        bool mute;
    };

    // The value is compared as text, not as a number: "00" and an empty value both count as true.
    // Blanks after the colon are dropped before the comparison, which is why " 0" is still false.
    for (const auto& c :
         {Case{"true", true}, Case{"", true}, Case{"1", true}, Case{"00", true}, Case{"0", false}, Case{" 0", false}})
    {
        // A new group for each case, so a mute flag from the previous value cannot pass for this
        // one's result.
        SpeakerGroup g;
        auto in = TestStreams::streamOf (std::string ("VolumeMute:") + c.value + "\r\nGroup_End:\r\n");
        ASSERT_TRUE (g.readSetupSection (in));
        EXPECT_EQ (g.isMute(), c.mute) << "\"" << c.value << "\"";
    }
}

TEST_F (GroupSection, ANameKeepsItsLaterColonsAndLosesItsLeadingBlanks)
{
    // Only the first colon separates key and value, so the later one stays in the name, while the
    // two blanks in front of "Studio" go.
    ASSERT_TRUE (read ("Group_Name:  Studio A:2\r\nGroup_End:\r\n"));
    EXPECT_EQ (group.getName(), "Studio A:2");

    group.setName ("Room: left:right");
    SpeakerGroup again;
    auto in = TestStreams::streamOf (sectionOf (group));
    ASSERT_TRUE (again.readSetupSection (in));
    EXPECT_EQ (again.getName(), "Room: left:right");
}

TEST_F (GroupSection, TabsInAKeyAreRemovedAndOtherKeysAreSkipped)
{
    // Without its tabs the first key is Group_Audio and sets the input mode to 1. "Group_audio"
    // differs in case and is skipped, otherwise the mode would be 7. The line without a colon and
    // the empty line must not stop the read, since the Video_Delay lines follow them.
    ASSERT_TRUE (read ("\tGroup\t_Audio:1\r\nGroup_audio:7\r\nno colon here\r\n\r\nGroup_Crossover :200\r\n"
                       "Video_Delay:12\r\nVideo_Delay:14\r\nGroup_End:\r\n"));
    EXPECT_EQ (group.getInputMode(), 1);
    int hz = 0;
    bool global = false;
    group.getCrossoverMode (hz, global);
    EXPECT_EQ (hz, 85) << "a blank before the colon makes another key";
    EXPECT_EQ (group.getVideoDelay(), 14) << "a later line overwrites an earlier one";
}

TEST_F (GroupSection, TheReadersLineAndNumberRulesAreTheSetupFilesOwn)
{
    const std::string text = "  Group\t_Name:   a:b \r\n";
    auto in = TestStreams::streamOf (text);
    juce::String key, value;
    // Leading blanks go from key and value and tabs go from the key, but the blank after "a:b" is
    // kept.
    EXPECT_TRUE (SpeakerGroup::readSetupLine (in, key, value));
    EXPECT_EQ (std::make_tuple (key, value), std::make_tuple (juce::String ("Group_Name"), juce::String ("a:b ")));
    // At the end of the stream the key becomes a single blank, so a caller that looks at it does
    // not see the previous line's key again.
    EXPECT_FALSE (SpeakerGroup::readSetupLine (in, key, value));
    EXPECT_EQ (key, " ");

    // Parsing ends at the first character that does not belong to the number, so the unit is
    // ignored. A text without a number gives 0 and no error.
    EXPECT_FLOAT_EQ (SpeakerGroup::parseDecimal ("-12,5dB"), -12.5f);
    EXPECT_FLOAT_EQ (SpeakerGroup::parseDecimal ("abc"), 0.0f);

    juce::MemoryOutputStream out;
    // For writing, the colon is part of the key argument; readSetupLine returns the key without
    // it.
    EXPECT_TRUE (SpeakerGroup::writeSetupLine (out, "Key:", "value"));
    EXPECT_EQ (out.toString(), "Key:value\r\n");
}

//==============================================================================
// The node list

TEST_F (GroupSection, ClassNamesAreComparedWithoutCaseAndUnknownOnesAreKept)
{
    // Both names differ from the factory's spelling, but in different ways: "twowaygen2" only in
    // case, so it becomes TwowayGen2, while "FancyModel" matches nothing. Its section is still
    // read into an UnKnowDevice member, so serial number and group flag survive.
    ASSERT_TRUE (
        read (groupSection ("", "2",
                            modelSection ("twowaygen2", "Serial:11\r\nLevel_Sensitivity:-4\r\n") +
                                modelSection ("FancyModel", "Serial:12\r\nGroup_ON:0\r\nLevel_Sensitivity:-3\r\n"))));
    ASSERT_EQ (group.getNumMembers(), 2);
    EXPECT_EQ (group.getMember (0)->getClassName(), "TwowayGen2");
    EXPECT_DOUBLE_EQ (group.getMember (0)->getLevel(), -4.0);
    EXPECT_EQ (group.getMember (1)->getClassName(), "UnKnowDevice");
    EXPECT_EQ (group.getMember (1)->getSerialNumber(), 12);
    EXPECT_FALSE (group.getMember (1)->isGroupOn());
    EXPECT_EQ (logs.count ("\"FancyModel\" is unknown"), 1);

    const auto written = sectionOf (group);
    // The member is written under the class it was given, so the name "FancyModel" does not
    // outlive a save. Its Level_Sensitivity line is gone as well: the expected body holds only the
    // serial number and the group flag.
    EXPECT_NE (written.find (modelSection ("UnKnowDevice", "Serial:12\r\nGroup_ON:0\r\n")), std::string::npos);
}

TEST_F (GroupSection, EveryClassIsFoundWhateverTheCaseOfItsName)
{
    // The names come from the factory, so a class added there is tested without a change here.
    // Whatever the spelling in the file, the member must report the factory's own.
    for (const auto& name : ModelFactory::getClassNames())
    {
        for (const auto& spelled : {name.toUpperCase(), name.toLowerCase(), name})
        {
            SpeakerGroup g;
            auto in = TestStreams::streamOf (groupSection ("", "1", modelSection (spelled.toStdString())));
            ASSERT_TRUE (g.readSetupSection (in)) << spelled;
            ASSERT_EQ (g.getNumMembers(), 1);
            EXPECT_EQ (g.getMember (0)->getClassName(), name);
        }
    }
}

TEST_F (GroupSection, AnEndLineInsideTheNodeListEndsTheGroup)
{
    // Three members are announced and two follow. The read still succeeds at Group_End, and the
    // difference is only logged.
    ASSERT_TRUE (read (groupSection ("", "3", modelSection ("TwowayGen2") + modelSection ("SubwooferGen2"))));
    EXPECT_EQ (group.getNumMembers(), 2);
    EXPECT_EQ (logs.count ("the node list gives 3 members, 2 model sections followed"), 1);
}

TEST_F (GroupSection, TheNodeCountIsNeverTrusted)
{
    // Each member carries a key that the group knows too. If the reader stopped at a count of 0 or
    // 1, it would take the remaining sections for group lines, and the group would end up with a
    // video delay of 20 or a sensitivity of -6.
    const auto twoModels = modelSection ("TwowayGen2", "Serial:1\r\nVideo_Delay:20\r\n") +
                           modelSection ("ThreewayGen2", "Serial:2\r\nGroup_Sensitivity:-6.0\r\n");

    // The counts are right, too small, negative, far too large, beyond the range of an int, no
    // number, empty, and a number with text after it.
    for (const auto* count : {"2", "1", "0", "-3", "1000000000", "99999999999999999999", "abc", "", "2x"})
    {
        SpeakerGroup g;
        auto in = TestStreams::streamOf (groupSection ("", count, twoModels));
        ASSERT_TRUE (g.readSetupSection (in)) << count;
        ASSERT_EQ (g.getNumMembers(), 2) << "every model section is read, whatever the count (" << count << ")";
        EXPECT_EQ (g.getMember (1)->getSerialNumber(), 2);
        EXPECT_EQ (g.getVideoDelay(), 0) << "a member's keys never reach the group";
        EXPECT_FLOAT_EQ (g.getSensitivity(), 0.0f);
    }
}

TEST_F (GroupSection, AHugeCountWithoutTheSectionsEndsWithTheStream)
{
    group.setName ("Kept");
    // A billion members are announced, one follows and no end line comes. The read has to give up
    // at the end of the stream, and the name "Lost", although already read, must not replace
    // "Kept".
    EXPECT_FALSE (read ("Group_Name:Lost\r\nGroup_Nodes:1000000000\r\n \r\n" + modelSection ("TwowayGen2")));
    EXPECT_EQ (group.getName(), "Kept");
    EXPECT_EQ (group.getNumMembers(), 0);
    EXPECT_EQ (logs.count ("ended before its \"Group_End\" line"), 1);
}

TEST_F (GroupSection, ANestedEndLineIsTheMembersAndTheGroupEndsAtItsOwn)
{
    // The first Group_End stands between the member's class line and its Data_End, so it belongs
    // to the member and ends nothing. The serial number after it proves that the member was read
    // on.
    const auto text = groupSection ("", "1", modelSection ("TwowayGen2", "Group_End:\r\nSerial:77\r\n")) +
                      "Group_End:\r\nGroup_Name:Next\r\nGroup_End:\r\n";
    auto in = TestStreams::streamOf (text);
    ASSERT_TRUE (group.readSetupSection (in));
    ASSERT_EQ (group.getNumMembers(), 1);
    EXPECT_EQ (group.getMember (0)->getSerialNumber(), 77) << "the member read on to its own end";

    // The second end line is not part of this group: the stream stands just after the first.
    SpeakerGroup next;
    // What is left begins with the first section's blank line, then a bare Group_End. That is a
    // valid section without settings, so the new group keeps its default name; the read after it
    // gets the section named "Next".
    ASSERT_TRUE (next.readSetupSection (in));
    EXPECT_EQ (next.getName(), "Group") << "an empty section";
    ASSERT_TRUE (next.readSetupSection (in));
    EXPECT_EQ (next.getName(), "Next");
}

TEST_F (GroupSection, ASectionWithoutANodeListKeepsTheMembersItHas)
{
    // A missing Group_Nodes line and "Group_Nodes:0" mean different things: the first leaves the
    // members in place, the second removes them.
    ASSERT_TRUE (read (groupSection ("", "1", modelSection ("SubwooferGen2"))));
    ASSERT_TRUE (read ("Group_Name:Renamed\r\nGroup_End:\r\n"));
    EXPECT_EQ (group.getName(), "Renamed");
    ASSERT_EQ (group.getNumMembers(), 1);
    EXPECT_EQ (group.getMember (0)->getClassName(), "SubwooferGen2");

    ASSERT_TRUE (read (groupSection ("", "0", "")));
    EXPECT_EQ (group.getNumMembers(), 0) << "a node list replaces them";
}

TEST_F (GroupSection, TenThousandMembersAreRead)
{
    // Every tenth section is a TwowayGen2, 1000 in all, and the others are UnKnowDevice. The
    // serial numbers follow the order in the file, so the last member must have 9999.
    constexpr int count = 10000;
    std::string models;
    models.reserve (static_cast<size_t> (count) * 120);

    for (int i = 0; i < count; ++i)
        models += modelSection (i % 10 == 0 ? "TwowayGen2" : "UnKnowDevice", "Serial:" + std::to_string (i) + "\r\n");

    ASSERT_TRUE (read (groupSection ("", std::to_string (count), models)));
    ASSERT_EQ (group.getNumMembers(), count);
    EXPECT_EQ (group.getMember (count - 1)->getSerialNumber(), count - 1);
}

//==============================================================================
// Shelf blocks

TEST_F (GroupSection, AShelfBlockTakesTheThreeLinesAfterItByPosition)
{
    // The keys F, G and Rate are not the ones the writer uses, which shows that only the position
    // after the shelf line counts. Frequency and gain take a decimal comma; the sample rate is
    // read as a leading integer, so 48000.9 gives 48000.
    ASSERT_TRUE (read ("Group_LP_Shelve:0\r\nF:120,5\r\nG:-2,5\r\nRate:48000.9\r\nGroup_End:\r\n"));
    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.frequency, low.gain, low.sampleRate), std::make_tuple (120.5, -2.5, 48000.0));
    EXPECT_EQ (std::make_tuple (low.type, low.q), std::make_tuple (juce::String ("LOWSHELF"), 0.5))
        << "type and Q are not in the file";
}

TEST_F (GroupSection, AShelfBlockWithAMissingLineShiftsTheLinesAfterIt)
{
    // The Gain line is missing, so the low shelf takes 120 as frequency, 48000 from the SR line as
    // gain, and the 1 of "Group_HP_Shelve:1" as sample rate. With that key used up, the next three
    // lines follow no shelf line and are skipped, and the high shelf keeps 1000 Hz and 0 dB.
    ASSERT_TRUE (read ("Group_LP_Shelve:1\r\nFrequency:120\r\nSR:48000\r\n"
                       "Group_HP_Shelve:1\r\nFrequency:2000\r\nGain:-2\r\nSR:96000\r\n"
                       "Group_Audio:1\r\nGroup_End:\r\n"));
    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.frequency, low.gain, low.sampleRate), std::make_tuple (120.0, 48000.0, 1.0))
        << "the sample rate's line gave the gain, the high shelf's key the sample rate";
    EXPECT_EQ (std::make_tuple (high.frequency, high.gain), std::make_tuple (1000.0, 0.0)) << "its block was lost";
    EXPECT_EQ (group.getInputMode(), 1) << "the lines after the block are read again";

    // The shifted values stay in the group as they were read, a sample rate of 1 included, so
    // filters made from them still have to give a finite magnitude and not NaN or infinity.
    const auto filters = group.getShelfFilters();
    EXPECT_TRUE (std::isfinite (filters[0].getMagnitudeDb (100.0f)));
}

TEST_F (GroupSection, AShelfBlockCutShortByTheEndLineDoesNotSwallowTheNextGroup)
{
    // The block has only its frequency. Taking the next two lines purely by position would use up
    // Group_End and the blank line and run on into the next group, so the end line has to count
    // even inside a block. The gain then keeps its default of 0.
    const auto text = std::string ("Group_LP_Shelve:1\r\nFrequency:120\r\nGroup_End:\r\n \r\n") +
                      "Group_Name:Next\r\nGroup_HP_Shelve:1\r\nFrequency:5000\r\nGain:1\r\nSR:48000\r\nGroup_End:\r\n";
    auto in = TestStreams::streamOf (text);
    ASSERT_TRUE (group.readSetupSection (in));
    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.frequency, low.gain), std::make_tuple (120.0, 0.0));

    SpeakerGroup next;
    ASSERT_TRUE (next.readSetupSection (in));
    EXPECT_EQ (next.getName(), "Next");
    next.getShelves (low, high);
    EXPECT_EQ (high.frequency, 5000.0);
}

TEST_F (GroupSection, AShelfBlockAtTheEndOfTheStreamFails)
{
    // The stream ends inside the block and no Group_End has come, so the 120 Hz already read are
    // not taken over.
    EXPECT_FALSE (read ("Group_LP_Shelve:1\r\nFrequency:120\r\n"));
    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (low.frequency, 100.0) << "the group is unchanged";
}

TEST_F (GroupSection, WholeNumbersReadBackAsWrittenAtAMillionAndBeyond)
{
    // The shelves' sample rates and a member's video delay: each is read as its leading integer,
    // so each is written as the integer, never in an exponent form ("1e+06" would read as 1).
    for (const std::string value : {"96000", "999999", "1000000", "1234567", "2147483647", "-1000000", "-2147483648"})
    {
        // The values lie on both sides of a million, where a short floating-point format may
        // change to an exponent, and at the two limits of a 32-bit int. One value goes into both
        // shelves and the member, so a single text tests three places.
        const auto shelf = [&value] (const std::string& key, const std::string& frequency)
        { return key + ":1\r\nFrequency:" + frequency + "\r\nGain:0\r\nSR:" + value + "\r\n"; };
        const auto text = groupSection (shelf ("Group_LP_Shelve", "100") + shelf ("Group_HP_Shelve", "1000"), "1",
                                        modelSection ("TwowayGen2", "Serial:5\r\nVideo_Delay:" + value + "\r\n"));
        // A double holds each 32-bit integer exactly, so the comparisons need no tolerance and the
        // cast back to int cannot overflow at the limits.
        const auto expected = std::stod (value);

        const auto check = [&] (SpeakerGroup& g, const char* which)
        {
            FilterSection low, high;
            g.getShelves (low, high);
            EXPECT_EQ (low.sampleRate, expected) << which << " " << value;
            EXPECT_EQ (high.sampleRate, expected) << which << " " << value;
            // A failure here leaves only the lambda, not the test. It guards the access to member
            // 0 in the next line.
            ASSERT_EQ (g.getNumMembers(), 1);
            EXPECT_EQ (g.getMember (0)->getVideoDelay(), static_cast<int> (expected)) << which << " " << value;
        };

        SpeakerGroup first;
        auto in = TestStreams::streamOf (text);
        ASSERT_TRUE (first.readSetupSection (in)) << value;
        check (first, "read");

        const auto written = sectionOf (first);
        // The search includes the line breaks on both sides, so a longer number or an added
        // fraction does not match.
        EXPECT_NE (written.find ("\r\nSR:" + value + "\r\n"), std::string::npos) << written;
        EXPECT_NE (written.find ("\r\nVideo_Delay:" + value + "\r\n"), std::string::npos) << written;

        SpeakerGroup second;
        auto writtenIn = TestStreams::streamOf (written);
        ASSERT_TRUE (second.readSetupSection (writtenIn)) << value;
        check (second, "read back");
        // Writing a second time must give the same text, so repeated loading and saving cannot
        // drift.
        EXPECT_EQ (sectionOf (second), written);
    }
}

//==============================================================================
// Round trips and failures

class GroupRoundTrip : public GroupSection
{
protected:
    // The filling is a function of its own because it uses ASSERT, which returns from a void
    // function and cannot stand in a constructor. Being static, it can also fill a second group
    // that has to match this one.
    GroupRoundTrip() { fillGroupWithEveryClass (group); }

    /** A group with one member of every class, each with values of its own, and every group field
        changed from its default. */
    static void fillGroupWithEveryClass (SpeakerGroup& g)
    {
        // The members are not added as objects: each model is created, given its values, written
        // as a section, and all the sections then reach the group through a read.
        std::string models;
        int n = 0;

        for (const auto& name : ModelFactory::getClassNames())
        {
            auto model = ModelFactory::makeByClassName (name);
            // Counting up here gives each model its own set of values and leaves the number of
            // models in n, which then serves as the node count and the expected number of members.
            setMemberValues (*model, n++);
            models += ModelTesting::writtenSection (*model);
        }

        // The values a group hands to every member are read, as a setup file brings them.
        const std::string pushedValues = "Video_Delay:15\r\nGroup_Sensitivity:-2.5\r\nGroupDelayCompensation:1\r\n";
        auto in = TestStreams::streamOf (groupSection (pushedValues, std::to_string (n), models));
        ASSERT_TRUE (g.readSetupSection (in));
        ASSERT_EQ (g.getNumMembers(), n);
        // Comes last because the read has just put its own values into the group, the name "Read"
        // among them, and would replace a setting made earlier.
        GroupSettings::setEveryStoredField (g);
    }
};

TEST_F (GroupRoundTrip, AGroupWithOneMemberOfEveryClassReadsBackFieldByField)
{
    // The copy is checked in three ways. The getters of group and members show a value that was
    // lost or mixed up on the way, and the final text comparison covers what is written but not
    // shown by a getter.
    const auto written = sectionOf (group);
    auto in = TestStreams::streamOf (written);
    auto again = SpeakerGroup::readFrom (in, nullptr);
    ASSERT_NE (again, nullptr);

    // The calibration text is the only field that is not written.
    EXPECT_EQ (GroupSettings::without (GroupSettings::fieldsOf (*again), "calibrationText"),
               GroupSettings::without (GroupSettings::fieldsOf (group), "calibrationText"));

    ASSERT_EQ (again->getNumMembers(), group.getNumMembers());

    for (int i = 0; i < group.getNumMembers(); ++i)
        EXPECT_EQ (differingLines (memberFields (*again->getMember (i)), memberFields (*group.getMember (i))), "")
            << group.getMember (i)->getClassName();

    EXPECT_EQ (sectionOf (*again), written);
    // The capture already exists while the constructor fills the group, so that read has to be
    // silent too. The UnKnowDevice member raises no message because its name is one the factory
    // knows.
    EXPECT_TRUE (logs.getLines().isEmpty()) << logs.getLines().joinIntoString ("\n");
}

TEST_F (GroupRoundTrip, AFailedReadLeavesTheGroupAsItWas)
{
    const auto before = sectionOf (group);
    const auto lines = juce::StringArray::fromLines (juce::String (before));
    // Makes sure that the loop below has plenty of places to cut, across the group's lines and its
    // members.
    ASSERT_GT (lines.size(), 300);
    std::string prefix;
    bool complete = false;
    // Filled in the same way as the fixture's group, so it writes the same text. It takes all the
    // failed reads, and "before" remains the yardstick for each of them.
    SpeakerGroup target;
    fillGroupWithEveryClass (target);

    // Cut after every line: until the end line is in, the read fails and changes nothing.
    for (int line = 0; line < lines.size(); ++line)
    {
        // The prefix holds the lines before this index, so the first round reads an empty stream.
        // It grows only after the check, and from the round after Group_End was added the read has
        // to succeed.
        auto in = TestStreams::streamOf (prefix);
        EXPECT_EQ (target.readSetupSection (in), complete) << "cut after " << line << " lines";

        if (!complete)
        {
            EXPECT_EQ (sectionOf (target), before) << "cut after " << line << " lines";
        }

        prefix += lines[line].toStdString() + "\r\n";
        complete = complete || lines[line] == "Group_End:";
    }
}

TEST_F (GroupRoundTrip, AMemberSectionCutShortLeavesNoMemberBehind)
{
    const auto before = sectionOf (group);
    // The first member is complete and the second lacks its Data_End. Neither may get into the
    // group: the read fails as a whole and the earlier members stay.
    auto in = TestStreams::streamOf ("Group_Nodes:2\r\n \r\n" + modelSection ("TwowayGen2") +
                                     "Class:SubwooferGen2\r\nSerial:9\r\nLevel_Sensitivity:-3\r\n");
    EXPECT_FALSE (group.readSetupSection (in));
    EXPECT_EQ (sectionOf (group), before);
    EXPECT_EQ (logs.count ("ended before its \"Data_End\" line; the member is left out"), 1);

    // Where readSetupSection returns false, readFrom returns a null pointer, so a caller gets no
    // half-read group.
    auto again = TestStreams::streamOf ("Group_Nodes:1\r\nClass:SubwooferGen2\r\nSerial:9\r\n");
    EXPECT_EQ (SpeakerGroup::readFrom (again, nullptr), nullptr);
}

TEST_F (GroupRoundTrip, ACopyWritesWhatItsSourceWrites)
{
    SpeakerGroup duplicate (group, true);
    // The first 200 characters lie within the group's own lines. The members are compared through
    // their getters below instead of through the text.
    EXPECT_EQ (sectionOf (duplicate).substr (0, 200), sectionOf (group).substr (0, 200)) << "the group's lines";

    for (int i = 0; i < group.getNumMembers(); ++i)
        EXPECT_EQ (differingLines (memberFields (*duplicate.getMember (i)), memberFields (*group.getMember (i))), "")
            << group.getMember (i)->getClassName();
}

TEST_F (GroupSection, ATextWithALineBreakIsWrittenAsOneLine)
{
    // Written as it is, the second line of this text would end the group when read back. Each
    // break character becomes a blank, so CR LF leaves two blanks and the single LF one.
    group.setDescription ("first line\r\nGroup_End:\nthird");
    SpeakerGroup again;
    auto in = TestStreams::streamOf (sectionOf (group));
    ASSERT_TRUE (again.readSetupSection (in));
    EXPECT_EQ (again.getDescription(), "first line  Group_End: third");
    // The three bytes are the blank, CR and LF that follow the end line.
    EXPECT_EQ (in.getNumBytesRemaining(), 3) << "the section ended at its own end line";
}

TEST_F (GroupSection, AStreamThatFailsOrCannotTellItsLengthReadsNothing)
{
    group.setName ("Kept");
    // The stream breaks off once among the group's own lines and once inside a model section,
    // whose failure has to be passed up to the group.
    TestStreams::FailingStream failing ("Group_Name:Lost\r\nGroup_Nodes:1\r\n", 1000);
    EXPECT_FALSE (group.readSetupSection (failing));

    TestStreams::FailingStream failingInMember ("Group_Nodes:1\r\nClass:TwowayGen2\r\n", 1000);
    EXPECT_FALSE (group.readSetupSection (failingInMember));

    // The text is a complete section that reads well from an ordinary stream, so the refusal is
    // due to the unknown length alone.
    TestStreams::UnknownLengthStream unknown (freshSection);
    EXPECT_FALSE (group.readSetupSection (unknown));

    auto empty = TestStreams::streamOf ("");
    EXPECT_FALSE (group.readSetupSection (empty));
    EXPECT_EQ (group.getName(), "Kept");
}

TEST_F (GroupSection, BinaryBytesReadAsAConsistentGroup)
{
    std::string bytes;

    // 73 is odd, so i * 73 + 11 modulo 256 takes each byte value once in 256 steps. The 4096 bytes
    // hold all of them 16 times, among them NUL, tab, CR, LF and the colon, and are the same in
    // each run.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back (static_cast<char> ((i * 73 + 11) & 0xFF));

    // The noise stands once among the group's lines and once inside the member. The CR LF after it
    // makes the next key start on a line of its own. The two bytes of the class name cannot occur
    // in valid UTF-8.
    const auto text = bytes + "\r\nGroup_Nodes:1\r\nClass:\xff\xfe\r\n" + bytes + "\r\nData_End:\r\nGroup_End:\r\n";
    ASSERT_TRUE (read (text));
    ASSERT_EQ (group.getNumMembers(), 1);

    SpeakerGroup again;
    auto in = TestStreams::streamOf (sectionOf (group));
    ASSERT_TRUE (again.readSetupSection (in));
    // The noise itself is not expected back. What the group made of it has to survive being
    // written and read again without a change.
    EXPECT_EQ (sectionOf (again), sectionOf (group));
}
} // namespace
