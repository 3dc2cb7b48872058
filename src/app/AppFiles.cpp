#include "app/AppFiles.h"

namespace AppFiles
{
namespace
{
const juce::String vendorFolder ("Korvan");
const juce::String settingsName ("ORVv4.cfg");

/** A settings file too large to be ours is set aside (renamed), so that the defaults apply and
    nothing reads it unbounded; nothing is deleted. */
void setAsideIfOversized (const juce::File& file)
{
    if (file.existsAsFile() && file.getSize() > maxSettingsBytes)
    {
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() +
                                  " is too large; set aside, defaults used");
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".oversized"));
    }
}
} // namespace

juce::File logFile (const LinuxPlatformInfo& platform)
{
    return platform.getStateFolder().getChildFile (vendorFolder).getChildFile ("orv4.log");
}

juce::File userSettingsFile (const LinuxPlatformInfo& platform)
{
    return platform.getConfigFolder().getChildFile (vendorFolder).getChildFile (settingsName);
}

juce::File commonSettingsFile (const LinuxPlatformInfo& platform)
{
    return platform.getAllUsersSettingsFolder().getChildFile (vendorFolder).getChildFile (settingsName);
}

std::unique_ptr<juce::FileLogger> openLog (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return std::make_unique<juce::FileLogger> (file, "ORV4 starting...", maxInitialLogBytes);
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ORVv4";
    options.filenameSuffix = "cfg";
    options.folderName = vendorFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::String createdStamp (juce::Time time)
{
    return time.formatted ("%d.%m.%y %H:%M:%S");
}

Settings::Settings (const juce::File& userFile, const juce::File& commonFile) : commonPath (commonFile)
{
    setAsideIfOversized (userFile);
    existed = userFile.existsAsFile();
    userFile.getParentDirectory().createDirectory();

    auto readOnly = settingsOptions();
    readOnly.doNotSave = true;

    if (commonFile.existsAsFile() && commonFile.getSize() <= maxSettingsBytes)
        common = std::make_unique<juce::PropertiesFile> (commonFile, readOnly);

    user = std::make_unique<juce::PropertiesFile> (userFile, settingsOptions());

    if (common != nullptr)
        user->setFallbackPropertySet (common.get());
}

Settings::~Settings()
{
    save();
    user.reset();
    common.reset();
}

bool Settings::save()
{
    return user == nullptr || user->saveIfNeeded();
}
} // namespace AppFiles
