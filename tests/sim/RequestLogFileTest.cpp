/*
 * Checks the log of requests that the simulated network receives. A log is opened on a temporary
 * file and attached to the network, after which frames go in through the engine's send or as raw
 * reports, and the text of the file is compared. The naming of signal states and indications is
 * checked on formatLine alone, with frames filled in by hand. A log that cannot be opened comes
 * back as null, and attaching that null has to leave the network working.
 */
#include "sim/RequestLogFile.h"
#include "sim/SimWire.h"
#include "support/SimFixture.h"

namespace
{
class RequestLogFileTest : public SimFixture
{
protected:
    // Takes bytes that already carry their CRC and end byte and writes them straight to the
    // adapter's port, so a frame with a wrong CRC can reach the network.
    void writeFramed (const sim::Bytes& framed)
    {
        auto port = network->openPath (sim::SimNetwork::adapterPath);

        for (const auto& report : sim::SimWire::toOutputReports (framed))
            port->write (report.data(), report.size());
    }

    juce::TemporaryFile file{".log"};
};

TEST_F (RequestLogFileTest, WritesOneLinePerFrameAsItArrives)
{
    file.getFile().replaceWithText ("left over from an earlier run\n");
    sim::RequestLogFile::attachTo (*network, sim::RequestLogFile::open (file.getFile()));

    KNetTransaction t;
    send (t, {0x01, 0x08});
    // A damaged frame still takes a number, which makes the next one 3, and it is logged with its
    // CRC and end byte, while good frames show the request bytes alone.
    writeFramed ({0x01, 0x08, 0x4D, 0xC7, 0x7E}); // bad CRC
    send (t, {0xFF, 0x1F, 0x00, 0x00, 0x08});

    // Read while the network still holds the file: every line is flushed at once.
    EXPECT_EQ (file.getFile().loadFileAsString(), "1: 01 08\n"
                                                  "2: bad CRC 01 08 4D C7 7E\n"
                                                  "3: FF 1F 00 00 08\n");
}

TEST_F (RequestLogFileTest, SignalStatesAndIndicationsAreNamedAfterTheirFrames)
{
    // Each request is paired with the ending its line must have. The third byte counts as well as
    // the state bytes: 04 80 00 03 is noise, 06 80 00 03 is mute-all. An empty ending means that
    // the line gets no description.
    const std::pair<sim::Bytes, const char*> cases[] = {
        {{0x02, 0x05, 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xDA}, " # signal noise"},
        {{0x02, 0x05, 0x04, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xDA},
         " # signal mute-all"},
        {{0x02, 0x05, 0x04, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xDA},
         " # signal mute-woofer"},
        {{0x02, 0x05, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xDA},
         " # signal normal"},
        {{0x02, 0x05, 0x04, 0x80, 0x00, 0x03}, " # signal noise"},    // first generation
        {{0x02, 0x05, 0x06, 0x80, 0x00, 0x03}, " # signal mute-all"}, // first generation, idle
        {{0x02, 0x05, 0x06, 0x80, 0x00, 0x00}, " # signal normal"},
        {{0x03, 0x2B, 0x0B}, " # indication sound-off light1 light3"},
        {{0x03, 0x2B, 0x00}, " # indication sound-on dark"},
        {{0x03, 0x2B, 0x1F}, ""}, // no indication the devices know
        {{0xFF, 0x1F, 0x00, 0x00, 0x08}, ""},
    };

    for (const auto& [request, described] : cases)
    {
        sim::SimNetwork::ReceivedFrame frame;
        frame.number = 7;
        frame.request = request;
        frame.crcOk = true;
        const auto line = sim::RequestLogFile::formatLine (frame);
        EXPECT_TRUE (line.endsWith (described)) << line;
        // Any line ends with an empty text, so for the undescribed requests it is this check for
        // the # sign that does the work.
        EXPECT_EQ (line.contains ("#"), juce::String (described).isNotEmpty()) << line;
    }
}

TEST_F (RequestLogFileTest, AFileThatCannotBeWrittenIsReportedAndNothingIsAttached)
{
    // The parent folder does not exist, so the file cannot be created.
    const auto folder = file.getFile().getSiblingFile ("no such folder").getChildFile ("requests.log");
    EXPECT_EQ (sim::RequestLogFile::open (folder), nullptr);
    EXPECT_EQ (logs.count ("cannot be written"), 1);

    sim::RequestLogFile::attachTo (*network, nullptr);
    KNetTransaction t;
    send (t, {0x01, 0x08});
    // The network goes on recording frames when it was given no log.
    EXPECT_EQ (network->getReceivedFrames().size(), 1u);
}
} // namespace
