/*
 * Checks how calibration results turn into levels and delays, from the result files through the
 * alignment to the values the simulated devices receive. The tests place devices, give them levels
 * directly or through result files, run one of the controller's import calls and read the device
 * models back. Alignment sets a level to the quietest calibrated level minus the device's own, so
 * a loud device ends below zero and the quietest at 0. Monitor delays align to the farthest
 * monitor in the same way. The last test produces its result files itself, by measuring and
 * running the optimiser first.
 */
#include "calibration/OptimiserProcess.h"
#include "support/ControllerFixture.h"

#include <set>

namespace
{
/** A controller on the simulated network with a fixed clock, devices found and placed. */
class ResultsImportTest : public ControllerFixture
{
protected:
    // The clock has to be in the services before they are moved into the start, because the
    // calibration date checked below is read from it.
    ResultsImportTest()
    {
        auto s = services();
        s.clock = &fixedClock;
        start (std::move (s));
    }

    // Dereferences the model without a check, so it is only for devices that have one. The
    // reference is borrowed from the device.
    static DeviceModel& modelOf (KNetDevice& device) { return *device.getModel(); }

    FixedClock fixedClock{juce::Time (2022, 9, 4, 9, 5, 3)}; // 4 Oct 2022, month from 0
};
} // namespace

// The quietest calibrated level is 2, so 5, 2 and 3 become 2 - 5 = -3, 2 - 2 = 0 and 2 - 3 = -1.
TEST_F (ResultsImportTest, LevelsAlignToTheQuietestAndTheLevelsFileIsExact)
{
    auto& a = place ("Q203A", 1001, 1, 0);
    auto& b = place ("Q201A", 1002, 1, 1);
    auto& c = place ("Q203A", 1003, 1, 2);
    auto& woofer = place ("R601A", 1004, 1, 3);
    auto& outside = place ("Q201A", 1005, 1, 4);
    modelOf (a).setLevel (5.0, false);
    modelOf (b).setLevel (2.0, false);
    modelOf (c).setLevel (3.0, false);
    // Both excluded devices are quieter than the calibrated ones on purpose: if the -9 counted as
    // the quietest, the first monitor would end at -14 instead of -3.
    modelOf (woofer).setLevel (-7.0, false);
    modelOf (outside).setLevel (-9.0, false);
    modelOf (outside).setGroupOn (false);

    EXPECT_TRUE (controller->writeRoomFitLevels());

    EXPECT_DOUBLE_EQ (modelOf (a).getLevel(), -3.0);
    EXPECT_DOUBLE_EQ (modelOf (b).getLevel(), 0.0);
    EXPECT_DOUBLE_EQ (modelOf (c).getLevel(), -1.0);
    // The aligned level is also kept as the calibration level, not only as the current one.
    EXPECT_DOUBLE_EQ (modelOf (a).getCalibrationLevel(), -3.0);
    EXPECT_DOUBLE_EQ (modelOf (woofer).getLevel(), -7.0) << "woofer extensions are not calibrated here";
    EXPECT_DOUBLE_EQ (modelOf (outside).getLevel(), -9.0) << "nor devices outside the group";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (calibrationFile ("roomfit_levels.txt").loadFileAsData (bytes));
    // One line per calibrated device, in the order of placing, with tabs between the columns and
    // an LF before the CR LF. The woofer extension and the device outside the group have no line.
    EXPECT_EQ (bytes.toString(), juce::String ("1001\t-3\t0\n\r\n1002\t0\t0\n\r\n1003\t-1\t0\n\r\n"));
}

// Aligned to the quietest alone, 70 and 65 would end at -5 and 0. Both end 5 dB lower, at 60 minus
// their level, so even the quietest device stays below zero here.
TEST_F (ResultsImportTest, LevelsAboveTheCeilingAllEndBelowZero)
{
    auto& a = place ("Q201A", 1001, 1, 0);
    auto& b = place ("Q201A", 1002, 1, 1);
    modelOf (a).setLevel (70.0, false);
    modelOf (b).setLevel (65.0, false);
    controller->writeRoomFitLevels();
    EXPECT_DOUBLE_EQ (modelOf (a).getLevel(), -10.0);
    EXPECT_DOUBLE_EQ (modelOf (b).getLevel(), -5.0);
}

// The offset is added to each subwoofer's level before the alignment. It depends on how many share
// the group id, and at seven it is 0 again, as for a single one.
TEST_F (ResultsImportTest, SubwoofersSharingAGroupGetTheirCountsOffset)
{
    struct Case
    {
        int count;
        double offset;
    };
    for (const auto& k : std::vector<Case>{{1, 0.0}, {2, 6.0}, {3, 9.0}, {6, 16.0}, {7, 0.0}})
    {
        // Each count needs an empty setup, or the subwoofers of the previous case would still be
        // counted in the group. The new setup is in place only once the waiting commands have run.
        controller->newSetup();
        runCommands();
        auto& monitor = place ("Q201A", 2000, 1, 0);
        modelOf (monitor).setLevel (-30.0, false); // the quietest: the others end at their difference to it

        std::vector<KNetDevice*> subs;
        for (int i = 0; i < k.count; ++i)
        {
            auto& sub = place ("Q401A", static_cast<uint32_t> (2001 + i), 2, i);
            modelOf (sub).setSubwooferGroupId (3);
            // Levels alternate between -2 and -4, which shows that the offset shifts the whole
            // group and keeps the differences within it.
            modelOf (sub).setLevel (-2.0 - 2.0 * (i % 2), false);
            subs.push_back (&sub);
        }

        controller->writeRoomFitLevels();
        // With two subwoofers the offset is 6: the first ends at -30 - (-2 + 6) = -34, the second
        // at -30 - (-4 + 6) = -32.
        for (int i = 0; i < k.count; ++i)
            EXPECT_DOUBLE_EQ (modelOf (*subs[static_cast<size_t> (i)]).getLevel(),
                              -30.0 - (-2.0 - 2.0 * (i % 2) + k.offset))
                << k.count << " subwoofers, number " << i;
    }
}

// Follows text results from the files into the models and on to the simulated devices, with two
// device kinds present that the import must leave alone.
TEST_F (ResultsImportTest, TextResultsAreImportedDelaysAlignedAndTheDevicesResent)
{
    auto& far = place ("Q203A", 1001, 1, 0);
    auto& near = place ("Q203A", 1002, 1, 1);
    auto& sub = place ("Q401A", 1003, 2, 0);
    auto& woofer = place ("R601A", 1004, 1, 3);
    auto& interface = place ("Q901B", 1005, -1, -1);
    double latency = 0.0;
    ASSERT_TRUE (modelOf (far).getLatency (latency));
    // The model gives its latency in seconds, while the delays here are in milliseconds.
    const auto latencyMs = latency * 1000.0;

    // Writes one device's result file, named by its serial number. The time is stored in seconds
    // with eight decimals, fine enough for the 1e-4 ms tolerance below.
    auto writeResult = [this] (const juce::String& serial, double delayMs, double levelDb)
    {
        calibrationFile (serial + ".txt")
            .replaceWithText ("[Time_of_Flight_s] " + juce::String (delayMs / 1000.0, 8) + "\r\n[Level_dB] " +
                              juce::String (levelDb) + "\r\n");
    };
    // The monitors' times include their own latency, which the import takes off again, leaving 5
    // and 2 ms.
    writeResult ("1001", 5.0 + latencyMs, 5.0);
    writeResult ("1002", 2.0 + latencyMs, 2.0);
    writeResult ("1003", 12.0, 3.0);
    // These two results are the latest and the quietest of all, so importing either would visibly
    // move every calibrated device.
    writeResult ("1004", 30.0, -20.0);
    writeResult ("1005", 30.0, -20.0);
    modelOf (woofer).setLevel (-1.0, false);
    modelOf (interface).setLevel (-1.0, false);
    // Read back after setting, so the later check compares with what the model really holds.
    const auto interfaceLevel = modelOf (interface).getLevel();
    // Marks where the import's traffic begins, so that frames from placing the devices are not
    // counted.
    const auto before = network->getReceivedFrames().size();

    EXPECT_EQ (controller->applyRoomFitResults(), 0);

    // The farthest monitor gets no delay and the nearer one waits 5 - 2 = 3 ms. The subwoofer's 12
    // ms does not take part: as the farthest time it would give the monitors 7 and 10 ms.
    EXPECT_NEAR (modelOf (far).getDelay(), 0.0, 1e-4);
    EXPECT_NEAR (modelOf (near).getDelay(), 3.0, 1e-4);
    EXPECT_DOUBLE_EQ (modelOf (sub).getDelay(), 0.0);
    // The text levels 5, 2 and 3 align to the quietest, 2, giving -3, 0 and -1.
    EXPECT_NEAR (modelOf (far).getLevel(), -3.0, 1e-5);
    EXPECT_NEAR (modelOf (near).getLevel(), 0.0, 1e-5);
    EXPECT_NEAR (modelOf (sub).getLevel(), -1.0, 1e-5);
    EXPECT_DOUBLE_EQ (modelOf (woofer).getLevel(), -1.0) << "woofer extensions keep their settings";
    EXPECT_DOUBLE_EQ (modelOf (interface).getLevel(), interfaceLevel);

    juce::String text, status;
    controller->getActiveGroup()->getCalibrationTexts (text, status);
    EXPECT_EQ (status, "Calibrated 4 Oct 2022");
    EXPECT_EQ (text, "tester : tester");

    // The devices hold what was imported: the near monitor's delay and level went out.
    auto* simNear = network->findDevice (1002);
    ASSERT_NE (simNear, nullptr);
    EXPECT_NEAR (static_cast<double> (simNear->getValue ("delay", "delayMs")), 3.0, 0.03);
    EXPECT_NEAR (static_cast<double> (simNear->getValue ("level", "levelDb")), 0.0, 1e-3);

    // One refresh broadcast per changed device (the calibrated ones), before its settings go out
    // once: the import and the alignment only store their values.
    int refreshes = 0, nearLevels = 0;
    const auto all = requests();
    const auto nearAddress = static_cast<uint8_t> (near.getAddress());
    for (auto i = before; i < all.size(); ++i)
    {
        refreshes += all[i] == Bytes{0xFF, 0x04} ? 1 : 0;
        // The size is tested first, since shorter frames have no fourth byte to compare.
        const bool mainGain = all[i].size() > 3 && all[i][0] == nearAddress &&
                              all[i][1] == KNetProtocol::Opcode::dspParameter &&
                              all[i][2] == KNetProtocol::DspSub::gain && all[i][3] == 0x00;
        nearLevels += mainGain ? 1 : 0;
    }
    // The two monitors and the subwoofer; the woofer extension and the interface must cause no
    // refresh.
    const int calibrated = 3;
    EXPECT_EQ (refreshes, calibrated);
    EXPECT_EQ (nearLevels, 1) << "the near monitor's level went out once, with its settings";
}

// A level correction is stored with its sign turned: 4.0 for the first device makes it -4, the
// quietest, so it aligns to 0 and the untouched second device to -4 - 0 = -4. In the array case -3
// and -1 become 0 and -2. Entries that cannot be used leave both at 0.
TEST_F (ResultsImportTest, JsonResultsMatchTheirDeviceByUidWhateverTheirShape)
{
    auto& a = place ("Q201A", 1001, 1, 0);
    auto& b = place ("Q201A", 1002, 1, 1);
    const auto result = calibrationFile ("toorv.json");

    struct Case
    {
        const char* name;
        const char* json;
        double levelA, levelB; // after the import and the alignment
    };
    const std::vector<Case> cases{
        {"one object, numeric uid", R"({"speaker": {"uid": 1001, "levelcorrdb": 4.0}})", 0.0, -4.0},
        {"an array", R"({"speaker": [{"uid": "1002", "levelcorrdb": 1.0}, {"uid": "1001", "levelcorrdb": 3.0}]})", 0.0,
         -2.0},
        {"no match", R"({"speaker": [{"uid": "77", "levelcorrdb": 1.0}]})", 0.0, 0.0},
        {"speaker a number", R"({"speaker": 5})", 0.0, 0.0},
        {"not an object", R"([1, 2])", 0.0, 0.0},
        {"truncated", R"({"speaker": [{"uid": "1001", )", 0.0, 0.0},
        {"deeply nested", nullptr, 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        // The alignment writes to the models, so without this reset one case's result would feed
        // the next.
        modelOf (a).setLevel (0.0, false);
        modelOf (b).setLevel (0.0, false);
        if (c.json != nullptr)
            result.replaceWithText (c.json);
        else
            result.replaceWithText ("{\"speaker\": " + juce::String::repeatedString ("[", 100000));

        controller->applyCalibrationResults (result);
        EXPECT_NEAR (modelOf (a).getLevel(), c.levelA, 1e-5) << c.name;
        EXPECT_NEAR (modelOf (b).getLevel(), c.levelB, 1e-5) << c.name;
    }

    result.deleteFile();
    controller->applyCalibrationResults (result); // missing: the finishing steps still run
    EXPECT_TRUE (calibrationFile ("roomfit_levels.txt").existsAsFile());
}

// The return value does not report the file: the call gives true and the alignment is kept, and
// only the log tells of the failed write. A lone device is its own quietest, so 4 becomes 4 - 4 =
// 0.
TEST_F (ResultsImportTest, ALevelsFileThatCannotBeWrittenIsLoggedAndTheLevelsStay)
{
    auto& a = place ("Q201A", 1001, 1, 0);
    modelOf (a).setLevel (4.0, false);
    calibrationFile ("roomfit_levels.txt").createDirectory(); // a folder in its place

    EXPECT_TRUE (controller->writeRoomFitLevels());
    EXPECT_DOUBLE_EQ (modelOf (a).getLevel(), 0.0);
    EXPECT_EQ (logs.count ("Levels file not written"), 1);
}

// Runs the whole chain in its order: measure each device, add it to the job, run the optimiser on
// the job's folder, read its text, import. Each step uses what the one before left in the
// calibration folder.
TEST_F (ResultsImportTest, EndToEndMeasuredOptimisedAndImportedIntoTheDevices)
{
    // The checks at the end pick devices by their index here, so the order matters.
    std::vector<KNetDevice*> measured{&place ("Q203A", 1001, 1, 1), &place ("Q203A", 1002, 1, 5),
                                      &place ("Q201A", 1003, 1, 0), &place ("Q401A", 1004, 2, 0)};
    auto& microphone = network->getAdapter().getMicrophone();
    // The first value is the extra travel time in ms. The largest, 22, makes 1002 the farthest
    // monitor, and 1001 at 18 has to wait 22 - 18 = 4 ms.
    microphone.setRoomResponse (1001, {18.0, -3.0});
    microphone.setRoomResponse (1002, {22.0, -6.0});
    microphone.setRoomResponse (1003, {20.0, 0.0});
    microphone.setRoomResponse (1004, {1.0, -1.0});

    for (auto* device : measured)
    {
        ASSERT_TRUE (controller->setCaptureFileName (device->getDisplayModelName() + ".wav"));
        ASSERT_TRUE (controller->startMeasurement (-20.0f, device, true));
        ASSERT_TRUE (controller->isCaptureLongEnough());
        controller->addMeasurementToJob (device, 0, -20.0, false);
    }

    const juce::File folder (controller->getCalibrationFolder());
    ASSERT_TRUE (
        juce::File (ORV_SIM_TOOLS_DIR).getChildFile ("roomopt.exe").copyFileTo (folder.getChildFile ("roomopt.exe")));
    OptimiserProcess optimiser;
    // The device count must match the jobs added above; the progress text read later ends with the
    // same 4.
    ASSERT_TRUE (optimiser.startRoomOptimiser (folder, static_cast<int> (measured.size()), 1));
    EXPECT_EQ (optimiser.waitForExit (60000), OptimiserProcess::Outcome::exited);
    ASSERT_TRUE (optimiser.succeeded()) << optimiser.getOutputTail();

    juce::String progress;
    const auto readout = controller->readRoomFitText (nullptr, progress, true);
    EXPECT_TRUE (readout.fileFound);
    EXPECT_FALSE (readout.rows.empty());
    EXPECT_TRUE (progress.endsWith ("/4)")) << progress;

    EXPECT_EQ (controller->applyRoomFitResults(), 0);

    std::set<double> delays;
    for (auto* device : measured)
    {
        auto& model = modelOf (*device);
        auto* sim = network->findDevice (static_cast<uint32_t> (device->getSerialNumber()));
        ASSERT_NE (sim, nullptr);
        // Compares the device with its model, not with a fixed number, to show that the imported
        // values were also sent.
        EXPECT_NEAR (static_cast<double> (sim->getValue ("delay", "delayMs")), model.getDelay(), 0.03)
            << device->getDisplayModelName();
        EXPECT_NEAR (static_cast<double> (sim->getValue ("level", "levelDb")), model.getLevel(), 1e-3)
            << device->getDisplayModelName();
        EXPECT_LE (model.getLevel(), 0.0);
        delays.insert (model.getDelay());
    }

    EXPECT_DOUBLE_EQ (modelOf (*measured[3]).getDelay(), 0.0) << "the subwoofer";
    // The set compares exactly, so four devices give three values only if the farthest monitor's
    // delay is precisely the subwoofer's 0.
    EXPECT_EQ (delays.size(), 3u) << "the room responses (beyond the monitors' latency) gave different delays (the "
                                     "farthest and the subwoofer at 0)";
    EXPECT_NEAR (modelOf (*measured[1]).getDelay(), 0.0, 0.05) << "the farthest monitor";
    EXPECT_NEAR (modelOf (*measured[0]).getDelay(), 4.0, 0.1);
    EXPECT_TRUE (folder.getChildFile ("roomfit_levels.txt").existsAsFile());
}
