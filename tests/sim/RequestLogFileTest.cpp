#include "sim/RequestLogFile.h"
#include "sim/SimWire.h"
#include "support/SimFixture.h"

namespace
{
class RequestLogFileTest : public SimFixture
{
protected:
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
    writeFramed ({0x01, 0x08, 0x4D, 0xC7, 0x7E}); // bad CRC
    send (t, {0xFF, 0x1F, 0x00, 0x00, 0x08});

    // Read while the network still holds the file: every line is flushed at once.
    EXPECT_EQ (file.getFile().loadFileAsString(), "1: 01 08\n"
                                                  "2: bad CRC 01 08 4D C7 7E\n"
                                                  "3: FF 1F 00 00 08\n");
}

TEST_F (RequestLogFileTest, AFileThatCannotBeWrittenIsReportedAndNothingIsAttached)
{
    const auto folder = file.getFile().getSiblingFile ("no such folder").getChildFile ("requests.log");
    EXPECT_EQ (sim::RequestLogFile::open (folder), nullptr);
    EXPECT_EQ (logs.count ("cannot be written"), 1);

    sim::RequestLogFile::attachTo (*network, nullptr);
    KNetTransaction t;
    send (t, {0x01, 0x08});
    EXPECT_EQ (network->getReceivedFrames().size(), 1u);
}
} // namespace
