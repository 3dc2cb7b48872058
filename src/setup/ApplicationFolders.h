#pragma once

#include <juce_core/juce_core.h>

class PlatformInfo;

/** The folders in which the program keeps its setups, its own small files and the calibration
    work of the optimiser programs, laid out at every start, and the optimiser tools copied from
    their installation into the calibration folder.

    Below the user's documents: "Korvan"/"ORV4" (the application folder) with "DSP" (the
    calibration folder, with "Microphones"), "System" and "Setup Files". The installed tools are
    in "Korvan"/"Roomfit" of the program tools root; the template setup in
    "Korvan"/"ORV4"/"TemplateSetup" of the documents common to all users. The paths are known from
    construction on; createApplicationFolders() makes the folders. */
class ApplicationFolders
{
public:
    static constexpr const char* versionFileName = "version.txt";

    explicit ApplicationFolders (const PlatformInfo& platform);

    /** Creates the calibration, system, setup-files and microphones folders (in this order, with
        their parents) and the template folder, rewrites "version.txt" and refreshes the deployed
        tools. Failures are not reported here: later reads and writes in a missing folder log
        their own. */
    void createApplicationFolders (const juce::String& versionText);

    /** "version.txt" of the system folder: the version text and one zero byte, nothing else. A
        folder of that name is left alone, and a file that holds these bytes already is not written
        again. False when it was not written (and does not hold them). */
    bool writeVersionFile (const juce::String& versionText) const;

    /** Copies every file of the installed tools folder into the calibration folder when the copy
        is missing or its size differs from the installed file's. Returns the number copied; an
        installed folder that does not exist copies nothing. */
    int deployTools() const;

    /** The same for any installed tools folder and calibration folder (deleting the measurement
        files takes the optimiser's data file with it; CalibrationFolder deploys again). */
    static int deployTools (const juce::File& installedToolsFolder, const juce::File& calibrationFolder);

    juce::File getApplicationFolder() const { return applicationFolder; }
    juce::File getInstalledToolsFolder() const { return installedToolsFolder; }
    juce::File getCalibrationFolder() const { return calibrationFolder; }
    juce::File getSystemFolder() const { return systemFolder; }
    juce::File getSetupFilesFolder() const { return setupFilesFolder; }
    juce::File getMicrophonesFolder() const { return microphonesFolder; }
    juce::File getTemplateFolder() const { return templateFolder; }

private:
    juce::File applicationFolder, installedToolsFolder, calibrationFolder, systemFolder, setupFilesFolder,
        microphonesFolder, templateFolder;
};
