#pragma once

#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class kvnKNetEngine;

/** The device core at work before the application window exists, in the steps the setup takes:
    discover the nodes and identify each (a TK subwoofer also brings the records of its eight
    outputs), make a group with a member for every record, activate it (each member gets its
    device's address, each record points at its member), send every member's settings, write the
    group's setup section to a file, and read that file back into a new group.

    It talks to whatever network the engine reaches; the program runs it on the simulated one.
*/
class DeviceCoreDemo
{
public:
    static constexpr int tkOutputs = 8; // the TK subwoofer's monitor outputs

    explicit DeviceCoreDemo (kvnKNetEngine& engineToUse);

    /** Runs discovery, then makes and identifies a record for every node the engine's table
        holds (nodes that cannot be identified or are not supported are logged and left out), and
        the eight channel records of each TK subwoofer. The number of records. */
    int discoverAndIdentify();

    /** A member for every record through the group's factory, then the activation: addresses and
        each record pointed at its member. */
    void buildAndActivateGroup();

    /** sendAllSettings() on every member, in order. */
    void sendAllSettings();

    /** Writes the group's section to the file (replacing it). False when it cannot be written. */
    bool writeSection (const juce::File& file);

    /** Reads the file into a new group with the same engine. False when it cannot be read. */
    bool readSectionBack (const juce::File& file);

    /** How the section the group read back writes compares with the section written. */
    struct Comparison
    {
        int differingLines = 0;
        juce::String firstDifference;

        bool isEqual() const { return differingLines == 0; }
    };

    /** Compares line by line. A first-generation filter's sample rate, which a group read from a
        file learns from the device again, is written as read until then: no line may differ. */
    Comparison compareRereadWithWritten();

    const std::vector<std::unique_ptr<KNetDevice>>& getRecords() const { return records; }
    SpeakerGroup& getGroup() { return group; }

    /** The group read back; nullptr before readSectionBack() succeeded. */
    SpeakerGroup* getRereadGroup() const { return reread.get(); }

private:
    static juce::String sectionText (SpeakerGroup& g);
    void addTkChannelRecords (const KNetDevice& subwoofer);

    kvnKNetEngine& engine;
    std::vector<std::unique_ptr<KNetDevice>> records;
    SpeakerGroup group;
    std::unique_ptr<SpeakerGroup> reread;
    juce::String writtenText;
};
