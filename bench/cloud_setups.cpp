// The cloud setups' transfers. A setup archive of 100 MB downloaded from the cloud stand-in on
// loopback through the program's HTTP client (whole body, then renamed into place) against curl
// writing the same reply to a file, in order in one run (counter "ratio", goal: within 1/0.7, that
// is at least 70 % of curl's rate); and a downloaded archive of 500 entries taken into the setups
// folder (staged, checked, moved in place) against JUCE's ZipFile::uncompressTo of the same archive
// (goal: within 1.05 times).
#include "cloud/CloudSetupJobs.h"
#include "cloud/CurlHttpClient.h"
#include "sim/cloud/CloudServer.h"

#include <benchmark/benchmark.h>

#include "common/BenchWorkspace.h"
#include "common/Ratio.h"

namespace
{
constexpr size_t archiveBytes = 100u * 1024u * 1024u;
constexpr int archiveEntries = 500;

struct Workspace : BenchWorkspace
{
    Workspace() : BenchWorkspace ("orv-bench-cloud-") {}
};

std::string randomBytes (size_t size)
{
    std::string bytes (size, '\0');
    juce::Random random (42);

    for (auto& byte : bytes)
        byte = static_cast<char> (random.nextInt (256));

    return bytes;
}

void downloadSetupArchive (benchmark::State& state)
{
    Workspace space;
    sim::CloudServer server;

    if (!server.start())
    {
        state.SkipWithError ("the stand-in did not start");
        return;
    }

    server.storeSetup ("17", "Big.tyr", randomBytes (archiveBytes));
    CurlHttpClient http;
    CloudStorageAccess access;
    access.http = &http;
    access.backupRoot = server.getUrls().backupRoot;
    access.userId = "17";
    access.loginId = "L-100";
    access.setupsFolder = space.folder;

    const auto curlTarget = space.folder.getChildFile ("curl.zip");
    const auto address = access.backupRoot + Utils::setupDownloadScript + "?user_id=17&login_id=L-100&setup_name=Big";
    bool ok = true;

    Ratio::measure (
        state, [&] { ok &= Utils::SetupDownload (access, "Big"); },
        [&]
        {
            juce::ChildProcess curl;
            ok &= curl.start (juce::StringArray{"curl", "-s", "-o", curlTarget.getFullPathName(), address}) &&
                  curl.waitForProcessToFinish (60000) && curl.getExitCode() == 0;
        },
        1.0 / 0.7);

    if (!ok || Utils::downloadArchiveOf (access, "Big").getSize() != static_cast<juce::int64> (archiveBytes) ||
        curlTarget.getSize() != static_cast<juce::int64> (archiveBytes))
        state.SkipWithError ("a download failed (is curl installed?)");

    state.counters["archive_bytes"] = static_cast<double> (archiveBytes);
    server.stop();
}

/** "Studio.tyr" and 499 files of its data folder, deflated. */
void writeArchive (const juce::File& archive)
{
    juce::ZipFile::Builder builder;
    juce::Random random (7);

    for (int i = 0; i < archiveEntries; ++i)
    {
        juce::MemoryOutputStream text;

        for (int line = 0; line < 40; ++line)
            text << (20 + line * 10) << " " << random.nextFloat() << "\r\n";

        const auto path = i == 0 ? juce::String ("Studio.tyr")
                                 : "_Studio/Group_" + juce::String (i % 10 + 1) + "/file_" + juce::String (i) + ".txt";
        builder.addEntry (new juce::MemoryInputStream (text.getMemoryBlock(), true), 6, path,
                          juce::Time::getCurrentTime());
    }

    juce::FileOutputStream out (archive);
    builder.writeToStream (out, nullptr);
}

void extractSetupArchive (benchmark::State& state)
{
    Workspace space;
    const auto archive = space.folder.getChildFile ("Studio.zip");
    writeArchive (archive);
    const auto setups = space.folder.getChildFile ("setups");
    const auto plainTarget = space.folder.getChildFile ("plain");
    setups.createDirectory();
    bool ok = true;

    Ratio::measure (
        state,
        [&]
        {
            // The setup read of the staged file is the setup reader's cost (bench/setup_file.cpp): here
            // every staged file is taken.
            juce::String error;
            ok &= CloudSetupJobs::extractSetup (
                      archive, setups, "Studio", "Studio", [] (const juce::File&) { return true; }, error) ==
                  CloudSetupJobs::success;
        },
        [&]
        {
            plainTarget.deleteRecursively();
            juce::ZipFile zip (archive);
            ok &= zip.uncompressTo (plainTarget).wasOk();
        },
        1.05);

    if (!ok)
        state.SkipWithError ("an extraction failed");

    state.counters["entries"] = archiveEntries;
}
} // namespace

BENCHMARK (downloadSetupArchive)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (2);
BENCHMARK (extractSetupArchive)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
