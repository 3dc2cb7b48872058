/*
 * Runs a speaker group against simulated devices and compares its stored fields, its members and
 * the raw bytes it sends. Members come from addMemberFor, which needs no device address, or from
 * onlineMember, which also puts a device model at an address whose request log the tests read.
 * Sending tests set up first, call clearLogs, act, and then count requests, so traffic from the
 * setup stays out of the counts. The byte helpers build expected adapter requests by hand, so a
 * change in the wire layout shows up as a mismatch here.
 */
#include "devices/SpeakerGroup.h"
#include "devices/ModelFactory.h"
#include "network/KNetFrame.h"
#include "network/KNetRequests.h"
#include "support/BuiltRequests.h"
#include "support/GroupFixture.h"
#include "support/GroupSettings.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using Bytes = std::vector<uint8_t>;

/** Bytes followed by their KNet CRC, high byte first: a frame without its flag. */
Bytes withCrc (Bytes bytes)
{
    // The CRC is taken before anything is appended, so it covers the given bytes and not itself.
    const auto crc = KNetFrame::crc16 (bytes.data(), static_cast<int> (bytes.size()));
    bytes.push_back (static_cast<uint8_t> (crc >> 8));
    bytes.push_back (static_cast<uint8_t> (crc & 0xFF));
    return bytes;
}

/** The adapter's paired-routing request around two parts. */
Bytes pairRouting (const Bytes& subPart, const Bytes& monitorPart)
{
    // The last of these nine bytes is the length of the first part. With two 17-byte tones the
    // whole is 9 + 17 + 1 + 17 = 44 bytes.
    Bytes request{0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0, static_cast<uint8_t> (subPart.size())};
    request.insert (request.end(), subPart.begin(), subPart.end());
    // The length byte is written for an empty part too, so a missing monitor shows as a single
    // trailing 0.
    request.push_back (static_cast<uint8_t> (monitorPart.size()));
    request.insert (request.end(), monitorPart.begin(), monitorPart.end());
    return request;
}

/** The second-generation sine tone at 85 Hz with middle driver and tweeter muted. */
Bytes lowToneAt85 (uint8_t address)
{
    // The bytes 0x00, 0x55 are the 85 Hz, high byte first. The address is part of the CRC input,
    // so the same tone for two devices differs in its first byte and in its CRC.
    return withCrc ({address, 0x05, 0x08, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA});
}

// Adds to the group fixture the adapter and device lookups, and the pair of members in and out of
// the group, that several tests below share.
class SpeakerGroupTest : public GroupFixture
{
protected:
    /** The last request the adapter received, as built (address, opcode, payload). */
    Bytes lastAdapterRequest()
    {
        // An empty log gives empty bytes, because back() on an empty container is undefined; a
        // comparison with an expected request then simply fails.
        const auto& log = network->getAdapter().getRequestLog();
        return log.empty() ? Bytes() : log.back().bytes();
    }

    /** Names of the requests the device at the address received. */
    juce::StringArray requestNames (int address) { return deviceAt (address).getRequestNames(); }

    // Holds references, so a structured binding on the result names the members themselves, and
    // changes made through it reach the group's own objects.
    struct InAndOut
    {
        DeviceModel& inGroup;
        DeviceModel& outOfGroup;
    };

    /** Online members: a two-way monitor in the group at address 5 and one of this model outside it at 6. */
    InAndOut inAndOutOfGroup (const char* modelOutside)
    {
        // Both members are made the same way and the second is taken out of the group afterwards,
        // so a difference in what they receive comes from the group flag and not from a missing
        // device.
        auto& inGroup = onlineMember ("Q201A", 5);
        auto& outOfGroup = onlineMember (modelOutside, 6);
        outOfGroup.setGroupOn (false);
        return {inGroup, outOfGroup};
    }

    // Sets type, frequency and gain; every other field keeps the default of FilterSection.
    static FilterSection shelf (const char* type, double frequency, double gain)
    {
        FilterSection s;
        s.type = type;
        s.frequency = frequency;
        s.gain = gain;
        return s;
    }
};

//==============================================================================
TEST_F (SpeakerGroupTest, ANewGroupHasTheDefaultsOfEveryField)
{
    // A group of its own rather than the fixture's, so no setup can hide a wrong default.
    SpeakerGroup fresh;
    EXPECT_EQ (fresh.getNumMembers(), 0);
    EXPECT_EQ (fresh.getEngine(), nullptr);
    EXPECT_EQ (fresh.getName(), "Group");
    EXPECT_EQ (fresh.getDescription(), "-");
    EXPECT_EQ (fresh.getMicrophoneSerial(), "0");

    juce::String text, status;
    fresh.getCalibrationTexts (text, status);
    EXPECT_EQ (text, "Not calibrated!");
    EXPECT_EQ (status, "Not calibrated!");

    EXPECT_FLOAT_EQ (fresh.getVolumePreset (1), -40.0f);
    EXPECT_FLOAT_EQ (fresh.getVolumePreset (2), -50.0f);
    EXPECT_FALSE (fresh.isMute());
    EXPECT_FALSE (fresh.isDim());
    EXPECT_FALSE (fresh.isSubwooferBypass());
    EXPECT_TRUE (fresh.isRoomFitCloud());
    EXPECT_FALSE (fresh.isReferenceLevelActive());
    EXPECT_EQ (fresh.getInputMode(), 4);
    EXPECT_EQ (fresh.getSymmetricalEQ(), 1);
    EXPECT_FLOAT_EQ (fresh.getSensitivity(), 0.0f);
    EXPECT_EQ (fresh.getVideoDelay(), 0);
    EXPECT_EQ (fresh.getProfilePreset(), 0);

    // Each start value differs from the default expected below, so a getter that leaves its output
    // untouched fails the check.
    int hz = 0, mode = -1, minHz = 0, maxHz = 0, signal = 0, target = 0, midRange = -1, strength = -1;
    bool global = false;
    float calibrated = 0.0f;
    fresh.getCrossoverMode (hz, global);
    EXPECT_EQ (std::make_tuple (hz, global), std::make_tuple (85, true));
    fresh.getBassExtensionRange (mode, minHz, maxHz);
    EXPECT_EQ (std::make_tuple (mode, minHz, maxHz), std::make_tuple (0, 150, 250));
    fresh.getLoudness (signal, target, calibrated);
    EXPECT_EQ (std::make_tuple (signal, target, calibrated), std::make_tuple (-23, 73, -120.0f));
    fresh.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 2);
    fresh.getRoomProfile (midRange, strength);
    EXPECT_EQ (std::make_tuple (midRange, strength), std::make_tuple (0, 0));

    FilterSection low, high;
    fresh.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.type, low.frequency, low.gain, low.q, low.sampleRate),
               std::make_tuple (juce::String ("LOWSHELF"), 100.0, 0.0, 0.5, 96000.0));
    EXPECT_EQ (std::make_tuple (high.type, high.frequency, high.gain, high.q, high.sampleRate),
               std::make_tuple (juce::String ("HISHELF"), 1000.0, 0.0, 0.5, 96000.0));
}

TEST_F (SpeakerGroupTest, AccessorsStoreTheirFields)
{
    group.setName ("  Studio A \t");
    EXPECT_EQ (group.getName(), "Studio A");

    group.setVolumePreset (1, -12.5f);
    group.setVolumePreset (2, -30.0f);
    // Indexes 3 and 0 are written between the valid writes and the reads, which shows that they
    // neither change presets 1 and 2 nor get stored anywhere readable.
    group.setVolumePreset (3, -1.0f);
    group.setVolumePreset (0, -1.0f);
    EXPECT_FLOAT_EQ (group.getVolumePreset (1), -12.5f);
    EXPECT_FLOAT_EQ (group.getVolumePreset (2), -30.0f);
    EXPECT_FLOAT_EQ (group.getVolumePreset (3), -50.0f) << "any other index reads -50 dB";
    EXPECT_FLOAT_EQ (group.getVolumePreset (-7), -50.0f);

    // Both calls pass a float that is not finite. The two integers of the loudness must be stored
    // all the same, so one bad value does not cost the whole call.
    group.setVolumePreset (1, std::numeric_limits<float>::quiet_NaN());
    group.setLoudness (-20, 80, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (group.getVolumePreset (1), 0.0f) << "a value that is no number is kept as 0";
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    group.getLoudness (signal, target, calibrated);
    EXPECT_EQ (std::make_tuple (signal, target), std::make_tuple (-20, 80));
    EXPECT_TRUE (std::isfinite (calibrated));
}

//==============================================================================
// The factory

TEST_F (SpeakerGroupTest, TheFactoryMakesEachMemberFromItsDevicesModelNumber)
{
    // One model number with the channel input of its record, and what the factory is expected to
    // make of it.
    struct Case
    {
        const char* modelNumber;
        int tkChannelInput;
        const char* className;
        int firstChannel;
        bool groupOn;
    };

    // The channel input matters for some models and not for others: with input 2 a Q202A starts at
    // channel 2 while a Q201A starts at 0. Model numbers are case-sensitive, so "q201a" becomes an
    // unknown device, which also starts outside the group.
    const Case cases[]{
        {"Q201A", 2, "TwowayGen2", 0, true},         {"Q202A", 2, "TwowayGen2", 2, true},
        {"Q202A", 0, "TwowayGen2", 0, true},         {"q201a", 0, "UnKnowDevice", 0, false},
        {"TK Monitor", 2, "TKMonitorGen1", 0, true}, {"Q406A", 0, "SubwooferGen2", 3, true},
        {"Q302A", 1, "TwowayGen1", 1, true},         {"RAZ503I", 0, "TKSubwooferGen1", 3, true},
    };

    // Differs from the default of 2, so a member that reads 1 must have taken it from this group.
    group.setGroupDelayCompensation (1);
    int64_t uniqueId = 0x300000;

    for (const auto& c : cases)
    {
        // The number is raised before use, so each member has its own, from 0x300001 to 0x300008.
        auto& member = addMemberFor (recordFor (c.modelNumber, ++uniqueId, c.tkChannelInput), group);
        EXPECT_EQ (member.getClassName(), c.className) << c.modelNumber;
        EXPECT_EQ (member.getInputChannel (1), c.firstChannel) << c.modelNumber;
        EXPECT_EQ (member.isGroupOn(), c.groupOn) << c.modelNumber;
        EXPECT_EQ (member.getSerialNumber(), uniqueId) << c.modelNumber;
        EXPECT_EQ (member.getEngine(), &engine);
        EXPECT_EQ (member.getAddress(), 0) << "the owner gives the address";
        EXPECT_DOUBLE_EQ (member.getDelay(), 0.0);
        EXPECT_DOUBLE_EQ (member.getLevel(), 0.0);

        int mode = -1;
        // The getter returns false for a member without this setting, and the comparison is then
        // skipped instead of reading a mode that was never written.
        if (member.getGroupDelayCompensation (mode))
        {
            EXPECT_EQ (mode, 1) << c.modelNumber << " takes the group's compensation";
        }
    }

    EXPECT_EQ (group.getNumMembers(), static_cast<int> (std::size (cases)));
    // With eight members the valid indexes are 0 to 7, so -1 and 8 are the nearest values outside
    // on each side. Both give null rather than a fault.
    EXPECT_EQ (group.getMember (-1), nullptr);
    EXPECT_EQ (group.getMember (group.getNumMembers()), nullptr);
    EXPECT_TRUE (network->getReceivedFrames().empty()) << "a new member only stores";
}

TEST_F (SpeakerGroupTest, ATkChannelsMemberTakesItsOutputFromTheRecord)
{
    // A reference to the stored record. The output has to be set before addMemberFor, since the
    // member takes it over when it is made.
    auto& record = recordFor ("TK Monitor", 0x503007, 2);
    record.setTkOutput (6);
    auto& channel = addMemberFor (record, group);
    EXPECT_EQ (channel.getTkOutput(), 6);
    // The number is written in decimal, so the expected text is "5255175_TK_3B", where 3B stands
    // for output 6.
    EXPECT_EQ (channel.getSerialText(), juce::String (0x503007) + "_TK_3B");
    EXPECT_EQ (logs.count ("nothing sent"), 0) << "its first values are stored for output 6";

    auto& monitor = addMemberFor (recordFor ("Q201A", 0x10A001), group);
    EXPECT_EQ (monitor.getTkOutput(), 0);
}

TEST_F (SpeakerGroupTest, TheSubwooferRowsRouteBothChannelsToEveryInput)
{
    auto& gen1 = addMemberFor (recordFor ("Q502A", 1), group);
    auto& gen2 = addMemberFor (recordFor ("Q401A", 2), group);

    // The first-generation subwoofer reads 3 at all four inputs, whereas the second-generation one
    // below reads 3 at the first input and 0 at the second.
    for (int input = 1; input <= 4; ++input)
        EXPECT_EQ (gen1.getInputChannel (input), 3);

    EXPECT_EQ (std::make_tuple (gen2.getInputChannel (1), gen2.getInputChannel (2)), std::make_tuple (3, 0));
}

//==============================================================================
// The copy

class GroupCopy : public SpeakerGroupTest
{
protected:
    // Fills a group with values a copy can keep or drop, and with three members of different
    // classes. The last three settings come after the members exist, because they are also passed
    // on to them; the copies of the members are later checked for that sensitivity of -4.5.
    GroupCopy()
    {
        GroupSettings::setEveryStoredField (group);
        addMemberFor (recordFor ("Q201A", 7), group).setLevel (-6.0, false);
        addMemberFor (recordFor ("Q502A", 8), group).setGroupOn (false);
        addMemberFor (recordFor ("Q999Z", 9), group);
        group.setVideoDelay (12);
        group.setGroupDelayCompensation (1);
        group.setSensitivity (-4.5f);
    }

    /** Each member by its own class, with what every copy takes. */
    static void expectMembersCopied (SpeakerGroup& copy)
    {
        EXPECT_EQ (copy.getEngine(), nullptr) << "the owner sets it";
        // A wrong count ends this helper here, before a missing member is dereferenced below.
        ASSERT_EQ (copy.getNumMembers(), 3);
        EXPECT_EQ (copy.getMember (0)->getClassName(), "TwowayGen2");
        EXPECT_EQ (copy.getMember (1)->getClassName(), "SubwooferGen1");
        EXPECT_EQ (copy.getMember (2)->getClassName(), "UnKnowDevice");
        EXPECT_FALSE (copy.getMember (1)->isGroupOn());
        EXPECT_EQ (copy.getMember (2)->getSerialNumber(), 9);
    }
};

TEST_F (GroupCopy, ANewGroupFromThisOneKeepsItsPresetsAndCrossoverButNoCalibration)
{
    // The second argument chooses between a fresh start without calibration (false) and a full
    // duplicate (true).
    SpeakerGroup copy (group, false);
    expectMembersCopied (copy);

    // Only presets, crossover, bass-extension range, microphone, input, cloud flag and symmetrical
    // EQ come along; everything else is as in a new group.
    SpeakerGroup expected;
    // These values have to match what setEveryStoredField gives the source group. A change there
    // needs the same change here.
    expected.setVolumePreset (1, -12.5f);
    expected.setVolumePreset (2, -33.25f);
    // Two calls are needed: with the flag false the frequency is ignored, so the first call stores
    // 100 Hz and the second clears the flag. The second alone would leave the default of 85 Hz.
    expected.setCrossoverMode (100, true);
    expected.setCrossoverMode (100, false);
    // The ends are 180 Hz apart, so the minimum distance of 50 Hz does not alter them.
    expected.setBassExtensionRange (2, 120, 300);
    expected.setMicrophoneSerial ("123456");
    expected.setInputMode (1);
    expected.setRoomFitCloud (false);
    expected.setSymmetricalEQ (0);
    // The members are left out because the expected group has none while the copy has three; they
    // are checked separately.
    EXPECT_EQ (GroupSettings::without (GroupSettings::fieldsOf (copy), "members"),
               GroupSettings::without (GroupSettings::fieldsOf (expected), "members"));

    // The source member has a level of -6 dB and a group sensitivity of -4.5, so zeros here show
    // that the copy dropped both.
    EXPECT_DOUBLE_EQ (copy.getMember (0)->getLevel(), 0.0) << "members copied without calibration";
    EXPECT_FLOAT_EQ (copy.getMember (0)->getGroupSensitivity(), 0.0f);
}

TEST_F (GroupCopy, ADuplicateKeepsItsCalibrationButNotItsSensitivity)
{
    SpeakerGroup copy (group, true);
    expectMembersCopied (copy);

    EXPECT_FLOAT_EQ (copy.getSensitivity(), 0.0f);
    // Sensitivity is the one field taken out, as the copy resets it to 0 while the source holds
    // -4.5. Members are part of this comparison.
    EXPECT_EQ (GroupSettings::without (GroupSettings::fieldsOf (copy), "sensitivity"),
               GroupSettings::without (GroupSettings::fieldsOf (group), "sensitivity"));

    EXPECT_DOUBLE_EQ (copy.getMember (0)->getLevel(), -6.0);
    EXPECT_FLOAT_EQ (copy.getMember (0)->getGroupSensitivity(), -4.5f) << "the members keep theirs";
    // Different pointers show that the duplicate has member objects of its own, not the ones of
    // the source group.
    EXPECT_NE (copy.getMember (0), group.getMember (0));
}

//==============================================================================
// Group settings pushed into the members

TEST_F (SpeakerGroupTest, TheBassExtensionRangeKeepsItsEndsFiftyHertzApart)
{
    struct Case
    {
        int minHz, maxHz, expectedMin, expectedMax;
    };

    // The ends 200 and 220 are too close, and both move, each measured from the other's given
    // value: 220 - 50 = 170 and 200 + 50 = 250. With 150 and 180 the upper end moves to 150 + 50 =
    // 200 and the lower stays. 100 and 300 are far enough apart and are kept.
    for (const auto& c : {Case{200, 220, 170, 250}, Case{150, 180, 150, 200}, Case{100, 300, 100, 300}})
    {
        SpeakerGroup g;
        g.setBassExtensionRange (3, c.minHz, c.maxHz);
        int mode = 0, minHz = 0, maxHz = 0;
        g.getBassExtensionRange (mode, minHz, maxHz);
        EXPECT_EQ (std::make_tuple (mode, minHz, maxHz), std::make_tuple (3, c.expectedMin, c.expectedMax))
            << c.minHz << " / " << c.maxHz;
    }
}

TEST_F (SpeakerGroupTest, AProfilePresetSetsTheShelvesAndSendsThemToTheMembersInTheGroup)
{
    auto [inGroup, outOfGroup] = inAndOutOfGroup ("Q201A");
    // Starts from shelves that no preset gives, so the preset's effect is visible: the low shelf
    // keeps its 150 Hz but loses its 3 dB, and the high shelf changes in both values.
    group.applyShelves (shelf ("LOWSHELF", 150.0, 3.0), shelf ("HISHELF", 2000.0, 2.0));
    clearLogs();

    group.applyProfilePreset (4);
    EXPECT_EQ (group.getProfilePreset(), 4);
    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.frequency, low.gain), std::make_tuple (150.0, 0.0));
    EXPECT_EQ (std::make_tuple (high.frequency, high.gain), std::make_tuple (8000.0, -14.0));

    float f = 0.0f, g = 0.0f;
    inGroup.getHighShelf (0, f, g);
    EXPECT_EQ (std::make_tuple (f, g), std::make_tuple (8000.0f, -14.0f));
    inGroup.getLowShelf (0, f, g);
    EXPECT_EQ (std::make_tuple (f, g), std::make_tuple (150.0f, 0.0f));
    EXPECT_EQ (deviceAt (5).countRequests ("setBiquad"), 2) << "low shelf 0 and high shelf 0";
    EXPECT_TRUE (deviceAt (6).getRequestLog().empty()) << "a member outside the group gets nothing";

    // Manual: the shelves stay and are still sent.
    clearLogs();
    group.applyProfilePreset (5);
    FilterSection low5, high5;
    group.getShelves (low5, high5);
    EXPECT_EQ (std::make_tuple (low5.gain, high5.frequency, high5.gain), std::make_tuple (0.0, 8000.0, -14.0));
    EXPECT_EQ (deviceAt (5).countRequests ("setBiquad"), 2);
    EXPECT_EQ (group.getProfilePreset(), 5);
}

TEST_F (SpeakerGroupTest, EveryProfilePresetHasItsHighShelf)
{
    struct Case
    {
        int preset;
        double highHz, highGain;
    };

    // Presets 0 to 4 set the high shelf and bring the low gain to 0. The values 7 and -1 lie
    // outside that range and leave both shelves as they were, here 5 dB at 1000 Hz and a low gain
    // of 4 dB.
    for (const auto& c : {Case{0, 1000.0, 0.0}, Case{1, 6000.0, -2.0}, Case{2, 6000.0, -4.0}, Case{3, 6000.0, 3.0},
                          Case{4, 8000.0, -14.0}, Case{7, 1000.0, 5.0}, Case{-1, 1000.0, 5.0}})
    {
        // A new group for each case, so the shelf frequency of one preset cannot carry over into
        // the next.
        SpeakerGroup g;
        FilterSection low, high;
        // The shelves are read first and just their gains changed, which keeps the default type,
        // frequency and q.
        g.getShelves (low, high);
        low.gain = 4.0;
        high.gain = 5.0;
        g.applyShelves (low, high);

        g.applyProfilePreset (c.preset);
        g.getShelves (low, high);
        EXPECT_EQ (std::make_tuple (high.frequency, high.gain), std::make_tuple (c.highHz, c.highGain)) << c.preset;
        EXPECT_EQ (low.gain, c.preset >= 0 && c.preset <= 4 ? 0.0 : 4.0) << c.preset;
    }
}

TEST_F (SpeakerGroupTest, ANegativeStrengthMakesThePresetSix)
{
    // No preset has been chosen here, so the negative strength decides and gives 6, which
    // getProfilePreset reports afterwards as well.
    group.setRoomProfile (0, -1);
    EXPECT_EQ (group.resolveProfilePreset(), 6);
    EXPECT_EQ (group.getProfilePreset(), 6);

    SpeakerGroup plain;
    EXPECT_EQ (plain.resolveProfilePreset(), 0);

    SpeakerGroup chosen;
    chosen.setRoomProfile (0, -1);
    // An explicitly chosen preset takes precedence: it stays 2 although the strength is negative.
    chosen.setProfilePreset (2);
    EXPECT_EQ (chosen.resolveProfilePreset(), 2);
}

TEST_F (SpeakerGroupTest, ADigitalChannelOfAMemberInTheGroupMakesTheGroupDigital)
{
    auto& first = addMemberFor (recordFor ("Q201A", 1), group);
    auto& outside = addMemberFor (recordFor ("Q201A", 2), group);
    EXPECT_EQ (group.getEffectiveInputMode(), 4);

    outside.setGroupOn (false);
    outside.setInputSelect (1, false, false, false, false);
    EXPECT_EQ (group.getEffectiveInputMode(), 4) << "a member outside the group does not count";

    // The selection combines 2 with 4, and the 4 does not keep the group from counting as digital:
    // the effective mode becomes 1 while the group's own mode is still 4.
    first.setInputSelect (2 | 4, false, false, false, false);
    EXPECT_EQ (group.getEffectiveInputMode(), 1);

    // The group's own mode is now 1 and the member drops the 2 from its selection, so the result
    // rests on the group's setting.
    group.setInputMode (1);
    first.setInputSelect (4, false, false, false, false);
    EXPECT_EQ (group.getEffectiveInputMode(), 1) << "a digital group stays digital";
}

TEST_F (SpeakerGroupTest, TheDelayHeadroomIsOneBelowTheSmallestMembers)
{
    EXPECT_EQ (group.getMinDelayHeadroom(), 10) << "no member";

    for (const auto* modelNumber : {"Q901A", "Q901B", "Q999Z"})
        addMemberFor (recordFor (modelNumber, 1), group);

    // Members without a headroom are skipped rather than counted as 0, so the fallback of 10 still
    // applies with three members present.
    EXPECT_EQ (group.getMinDelayHeadroom(), 10) << "interfaces and unknown devices have none";

    auto& monitor = addMemberFor (recordFor ("Q201A", 2), group);
    monitor.setGroupOn (false);
    EXPECT_EQ (group.getMinDelayHeadroom(), 199) << "200 ms, every member counts";

    monitor.setDelay (150.0, false);
    // Worked out as 200 - 150 = 50, less one.
    EXPECT_EQ (group.getMinDelayHeadroom(), 49);

    monitor.setDelay (199.0, false);
    // Here 200 - 199 = 1, and one less would be 0. That is not returned; the group falls back to
    // the same 10 as without members.
    EXPECT_EQ (group.getMinDelayHeadroom(), 10) << "a smallest headroom of 1";
}

TEST_F (SpeakerGroupTest, AGlobalCrossoverReachesEveryMemberThatHasOne)
{
    auto& monitor = addMemberFor (recordFor ("Q201A", 1), group);
    auto& channel = addMemberFor (recordFor ("TK Monitor", 2), group);
    auto& unknown = addMemberFor (recordFor ("Q999Z", 3), group);
    monitor.setGroupOn (false);

    // With the flag false the 120 is dropped: group and monitor both stay at 85.
    group.setCrossoverMode (120, false);
    int hz = 0;
    bool global = true;
    group.getCrossoverMode (hz, global);
    EXPECT_EQ (std::make_tuple (hz, global), std::make_tuple (85, false)) << "only the flag";
    EXPECT_EQ (monitor.getCrossover (hz), 85);

    group.setCrossoverMode (120, true);
    group.getCrossoverMode (hz, global);
    EXPECT_EQ (std::make_tuple (hz, global), std::make_tuple (120, true));
    EXPECT_EQ (monitor.getCrossover (hz), 120) << "in the group or not";
    // Reset before each call, because hz still holds the monitor's 120 and a getter that writes
    // nothing would otherwise leave it there.
    hz = 0;
    EXPECT_EQ (channel.getCrossover (hz), 0);
    hz = 0;
    unknown.getCrossover (hz);
    EXPECT_EQ (hz, 0);
}

TEST_F (SpeakerGroupTest, SensitivityVideoDelayAndCompensationReachEveryMember)
{
    auto [inGroup, outOfGroup] = inAndOutOfGroup ("Q207B");
    // A level other than 0 lets the test tell the member's own level from the group's offset: -10
    // must survive a sensitivity of -3.
    inGroup.setLevel (-10.0, false);
    clearLogs();

    group.setSensitivity (-3.0f);
    EXPECT_FLOAT_EQ (group.getSensitivity(), -3.0f);

    for (auto* member : {&inGroup, &outOfGroup})
        EXPECT_FLOAT_EQ (member->getGroupSensitivity(), -3.0f);

    EXPECT_DOUBLE_EQ (inGroup.getLevel(), -10.0) << "the member's own level stays";
    EXPECT_EQ (deviceAt (5).countRequests ("setLevelGain"), 1) << "sent again with the new offset";
    EXPECT_EQ (deviceAt (6).countRequests ("setLevelGain"), 1);

    group.setVideoDelay (20);
    EXPECT_EQ (group.getVideoDelay(), 20);
    EXPECT_EQ (inGroup.getVideoDelay(), 20);
    EXPECT_EQ (outOfGroup.getVideoDelay(), 20);

    group.setGroupDelayCompensation (1);
    int mode = 0;
    group.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);
    // The returned flag has to be checked first: mode still holds 1 from the group's getter, so
    // the comparison after it would pass even if the member wrote nothing.
    ASSERT_TRUE (outOfGroup.getGroupDelayCompensation (mode));
    EXPECT_EQ (mode, 1);
}

TEST_F (SpeakerGroupTest, TheTonalBalanceDialogsCancelRestoresTheMembersInTheGroup)
{
    auto [inGroup, outOfGroup] = inAndOutOfGroup ("Q201A");
    inGroup.setLevel (-3.0, false);
    outOfGroup.setLevel (-3.0, false);

    // The backup has to come after the level of -3 and before the change to -10, since it fixes
    // the state that the cancel returns to.
    group.backupMembers();
    inGroup.setLevel (-10.0, false);
    outOfGroup.setLevel (-10.0, false);
    clearLogs();

    // Sets the given shelves and brings the member in the group back to -3. The one outside keeps
    // -10 and is sent no level.
    group.setShelvesAndRestoreMembers (shelf ("LOWSHELF", 200.0, 1.0), shelf ("HISHELF", 4000.0, -1.0));
    EXPECT_DOUBLE_EQ (inGroup.getLevel(), -3.0);
    EXPECT_DOUBLE_EQ (outOfGroup.getLevel(), -10.0);
    EXPECT_GT (deviceAt (5).countRequests ("setLevelGain"), 0) << "all settings sent again";
    EXPECT_EQ (deviceAt (6).countRequests ("setLevelGain"), 0);

    FilterSection low, high;
    group.getShelves (low, high);
    EXPECT_EQ (std::make_tuple (low.frequency, high.frequency), std::make_tuple (200.0, 4000.0));
}

TEST_F (SpeakerGroupTest, TheShelfFiltersAreComputedCopiesLowFirst)
{
    group.applyShelves (shelf ("LOWSHELF", 100.0, 6.0), shelf ("HISHELF", 8000.0, -6.0));
    const auto filters = group.getShelfFilters();
    ASSERT_EQ (filters.size(), 2u);
    EXPECT_EQ (filters[0].type, "LOWSHELF");
    EXPECT_EQ (filters[1].type, "HISHELF");
    // Each shelf is measured well beyond its corner, 20 Hz against 100 Hz and 20 kHz against 8
    // kHz, where it has nearly reached its full gain; the tolerance of 0.5 dB covers the rest.
    EXPECT_NEAR (filters[0].getMagnitudeDb (20.0f), 6.0f, 0.5f);
    EXPECT_NEAR (filters[1].getMagnitudeDb (20000.0f), -6.0f, 0.5f);
    EXPECT_NE (filters[0].b1, 0.0) << "not the identity";
}

//==============================================================================
// Signal requests of the phase alignment

TEST_F (SpeakerGroupTest, ThePairedRoutingOfASubwooferAndATwowayMonitorIsOneAdapterRequest)
{
    onlineMember ("Q406A", 5);
    onlineMember ("Q201A", 7);
    clearLogs();

    // The addresses and the records are passed separately, subwoofer first. Records are numbered
    // in the order the members were added, so recordOf (0) belongs to address 5 and recordOf (1)
    // to address 7.
    group.sendPairSignalRouting (5, 7, recordOf (0), recordOf (1), 0, 85);

    const auto request = lastAdapterRequest();
    EXPECT_EQ (request, pairRouting (lowToneAt85 (5), lowToneAt85 (7)));
    // The 44 bytes of the request plus two CRC bytes and one flag byte.
    EXPECT_EQ (request.size() + 3, 47u) << "the request's length, with CRC and flag";
    EXPECT_EQ (network->getAdapter().getRequestLog().back().name, "pairSignalRouting");

    for (const int address : {5, 7})
    {
        // The adapter passes each part on to its device, so each of them sees one ordinary
        // signal-state request and nothing of the routing around it.
        ASSERT_EQ (requestNames (address), juce::StringArray ("setSignalState")) << address;
        const auto& state = deviceAt (address).getSignalState();
        EXPECT_EQ (static_cast<int> (state["frequencyHz"]), 85);
        EXPECT_TRUE (static_cast<bool> (state["muteMiddle"]));
        EXPECT_TRUE (static_cast<bool> (state["muteTweeter"]));
    }
}

TEST_F (SpeakerGroupTest, AFirstGenerationMonitorIsSwitchedOffAndGetsItsOwnTone)
{
    onlineMember ("Q401A", 5);
    auto& monitor = onlineMember ("Q302A", 7);
    // Read before the routing, so the last check can show that switching the inputs off left the
    // stored selection unchanged.
    const int storedInput = monitor.getInputSelect();
    clearLogs();

    group.sendPairSignalRouting (5, 7, recordOf (0), recordOf (1), 0, 85);

    const auto monitorPart = withCrc ({7, 0x05, 0x00, 0x80, 0x00, 0x63, 0x04, 0x8A, 0xA7, 0x00, 0x5B, 0x25});
    EXPECT_EQ (lastAdapterRequest(), pairRouting (lowToneAt85 (5), monitorPart));

    // The model's own sequence switches the inputs off (with its driver mutes), then the
    // forwarded tone arrives last.
    const auto& log = deviceAt (7).getRequestLog();
    ASSERT_GE (log.size(), 2u);
    EXPECT_TRUE (requestNames (7).contains ("setInputSelectGen1"));
    EXPECT_EQ (log.back().name, "setSignalState");
    // The part in the adapter's request carries its CRC, while the device's log holds address,
    // opcode and payload, so the two CRC bytes are cut off before comparing.
    EXPECT_EQ (log.back().bytes(), Bytes (monitorPart.begin(), monitorPart.end() - 2));
    EXPECT_EQ (deviceAt (7).getSignalState()["layout"].toString(), "gen1");
    EXPECT_EQ (monitor.getInputSelect(), storedInput) << "switched off without storing";
}

TEST_F (SpeakerGroupTest, AFirstGenerationSubwooferSendsItsOwnToneAndForwardsTheSame)
{
    onlineMember ("Q502A", 5);
    onlineMember ("Q201A", 7);
    clearLogs();

    group.sendPairSignalRouting (5, 7, recordOf (0), recordOf (1), 0, 85);

    KNetTransaction expected;
    KNetRequests::setSignalStateSubGen1 (expected, 5, false, false, 0, true, false, false, false, true, true, 46.0f,
                                         85);
    // A forwarded part has a CRC but no flag, so the built request loses its tail and gets the CRC
    // added back.
    const Bytes subPart = withCrc (BuiltRequests::withoutTail (expected));
    EXPECT_EQ (lastAdapterRequest(), pairRouting (subPart, lowToneAt85 (7)));

    const auto states = deviceAt (5).findRequests ("setSignalState");
    ASSERT_EQ (states.size(), 2u) << "the model's own test signal, then the forwarded frame";
    // Equal bytes mean that the device ends in the same state whichever of the two frames it
    // handles last.
    EXPECT_EQ (states[0].bytes(), states[1].bytes());
}

TEST_F (SpeakerGroupTest, ADeviceWithoutAToneIsLeftOutOfThePairedRouting)
{
    onlineMember ("Q401A", 5);
    onlineMember ("Q901A", 7);
    onlineMember ("RAZ503I", 9);
    clearLogs();

    group.sendPairSignalRouting (5, 7, recordOf (0), recordOf (1), 0, 85);
    // The missing tone does not stop the request: the subwoofer's part is sent, followed by a
    // length of 0 for the monitor.
    EXPECT_EQ (lastAdapterRequest(), pairRouting (lowToneAt85 (5), {}));
    EXPECT_EQ (requestNames (5), juce::StringArray ("setSignalState"));
    EXPECT_TRUE (deviceAt (7).getRequestLog().empty());
    EXPECT_EQ (logs.count ("no signal state for the monitor"), 1);

    clearLogs();
    // Neither the subwoofer at address 9 nor the interface at 7 has a tone, and with both parts
    // empty no adapter request is made at all.
    group.sendPairSignalRouting (9, 7, recordOf (2), recordOf (1), 0, 85);
    EXPECT_TRUE (network->getAdapter().getRequestLog().empty()) << "nothing to send for either";
    EXPECT_EQ (logs.count ("no signal state for the subwoofer"), 1);
}

TEST_F (SpeakerGroupTest, ASignalStateIsTheSecondGenerationSineWithTheTwoFlags)
{
    onlineMember ("Q401A", 5);
    onlineMember ("Q201A", 7);
    clearLogs();

    group.sendSignalState (5, 0, 1000, true, true);
    // The bytes 0x03, 0xE8 are the 1000 Hz, high byte first. With both flags set the fourth byte
    // is 0xA0 and the sixth is 3.
    const Bytes both{0x05, 0x05, 0x08, 0xA0, 0x00, 0x03, 0x00, 0x00, 0x16, 0x00, 0x03, 0xE8, 0x00, 0x02, 0xDA};
    ASSERT_EQ (deviceAt (5).getRequestLog().size(), 1u);
    EXPECT_EQ (deviceAt (5).getRequestLog()[0].bytes(), both);
    EXPECT_TRUE (deviceAt (7).getRequestLog().empty());

    struct Case
    {
        bool first, second;
        uint8_t x, y;
    };

    // The first flag adds 1 and the second adds 2 to the sixth byte. The fourth byte is 0xA0 as
    // soon as one flag is set and 0x80 when neither is.
    for (const auto& c : {Case{true, false, 0xA0, 1}, Case{false, true, 0xA0, 2}, Case{false, false, 0x80, 0}})
    {
        clearLogs();
        // Address 0xFF reaches every device on the network, and each logs the frame with 0xFF in
        // place of its own address.
        group.sendSignalState (0xFF, 0, 85, c.first, c.second);
        const Bytes broadcast{0xFF, 0x05, 0x08, c.x, 0x00, c.y, 0x00, 0x00, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA};

        for (const int address : {5, 7})
        {
            ASSERT_EQ (deviceAt (address).getRequestLog().size(), 1u);
            EXPECT_EQ (deviceAt (address).getRequestLog()[0].bytes(), broadcast);
        }
    }
}

TEST_F (SpeakerGroupTest, WithoutAnEngineTheSignalRequestsAreOnlyLogged)
{
    SpeakerGroup alone;
    alone.sendSignalState (5, 0, 85, true, true);
    auto& sub = addMemberFor (recordFor ("Q401A", 1), alone);
    auto& monitor = addMemberFor (recordFor ("Q201A", 2), alone);
    // Members made through the factory have an engine of their own, so it has to be removed from
    // both; a group without one would not be enough to rule out sending.
    sub.setEngine (nullptr);
    monitor.setEngine (nullptr);
    alone.sendPairSignalRouting (5, 7, recordOf (0), recordOf (1), 0, 85);
    // One entry for each of the two calls, the single signal state and the paired routing.
    EXPECT_EQ (logs.count ("no engine"), 2);
    EXPECT_TRUE (network->getReceivedFrames().empty());
}
} // namespace
