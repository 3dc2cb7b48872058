#pragma once

#include "platform/Clock.h"
#include "platform/PlatformInfo.h"
#include "setup/ApplicationFolders.h"
#include "setup/RecentFiles.h"
#include "setup/SetupFiles.h"
#include "setup/SystemSetup.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"
#include "support/SetupBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/** The controller's side of a setup read, as a test sees it: it owns the open setup and records
    the calls in order. */
class RecordingSetupSwap final : public SetupSwap
{
public:
    void swapIn (std::unique_ptr<SystemSetup> setup) override
    {
        open = std::move (setup);
        calls.push_back ("swap");
    }
    void readEnded() override { calls.push_back ("ended"); }

    std::unique_ptr<SystemSetup> open = std::make_unique<SystemSetup>();
    std::vector<std::string> calls;
    bool ready = true;
};

/** Setup files in a temporary folder laid out as the program lays out its folders, read and
    written through SetupFiles on the given engine and adapter (none unless a test gives them). */
class SetupFilesFixture
{
public:
    static juce::Time writingDay() { return juce::Time (2022, 9, 14, 12, 0, 0, 0, true); }

    explicit SetupFilesFixture (kvnKNetEngine* engine = nullptr, KNetAdapterNode* adapter = nullptr)
        : files (SetupFiles::Services{swap, recent, clock, sleeper, engine, adapter, "4.2.2",
                                      folders.getSetupFilesFolder()})
    {
        folders.createApplicationFolders ("4.2.2");
    }

    juce::File setupFile (const juce::String& name) const { return folders.getSetupFilesFolder().getChildFile (name); }

    /** A setup with these devices and groups, made as the pages make one. */
    std::unique_ptr<SystemSetup> makeSetup (const juce::StringArray& models, const juce::StringArray& groups) const
    {
        auto setup = std::make_unique<SystemSetup>();
        setup->setVersion ("4.2.2");
        SetupBuilder::fill (*setup, models, groups);
        return setup;
    }

    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    static void writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        file.create();

        if (!bytes.empty()) // replaceWithData deletes the file for no bytes
            file.replaceWithData (bytes.data(), bytes.size());
    }

    TempFolder temp;
    FolderPlatformInfo platform{temp.get()};
    ApplicationFolders folders{platform};
    juce::PropertySet settings;
    RecentFiles recent{folders.getSystemFolder(), settings};
    FixedClock clock{writingDay()};
    sim::SimSleeper sleeper;
    RecordingSetupSwap swap;
    LogCapture logs;
    SetupFiles files;
};
