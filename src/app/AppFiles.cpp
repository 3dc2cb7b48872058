#include "app/AppFiles.h"

#include "platform/BoundedFileRead.h"
#include "platform/FileKind.h"
#include "platform/TextDecoding.h"
#include "platform/XmlBounds.h"

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace AppFiles
{
namespace
{
const juce::String vendorFolder ("Korvan");
const juce::String settingsName ("ORVv4.cfg");

/** Why the settings file cannot be read as one, or "" when it can (or there is none): checked
    before JUCE reads it, whose reader takes any size, any depth (recursively) and the binary and
    compressed forms of the settings too. */
juce::String problemWith (const juce::File& file)
{
    if (!file.exists() && !file.isSymbolicLink())
        return {};

    // A FIFO or a device would block the start or never end.
    if (!FileKind::isRegularFile (file))
        return "it is no regular file";

    juce::MemoryBlock bytes;

    switch (BoundedFileRead::readFile (file, static_cast<size_t> (maxSettingsBytes), bytes))
    {
    case BoundedFileRead::Outcome::ok:
        break;
    case BoundedFileRead::Outcome::tooLarge:
        return "it is larger than " + juce::String (maxSettingsBytes) + " bytes";
    case BoundedFileRead::Outcome::missing:
    case BoundedFileRead::Outcome::unreadable:
        return "it cannot be read";
    }

    const auto* text = static_cast<const char*> (bytes.getData());

    // JUCE reads a broken UTF-8 sequence past its end.
    if (!TextDecoding::isUtf8 (text, bytes.getSize()))
        return "it is no UTF-8 text";

    if (const auto shape = XmlBounds::check (text, bytes.getSize(), maxSettingsDepth); shape.failed())
        return shape.getErrorMessage();

    const auto xml = juce::parseXML (juce::String::createStringFromData (text, static_cast<int> (bytes.getSize())));

    if (xml == nullptr || !xml->hasTagName ("PROPERTIES"))
        return "it holds no settings";

    return {};
}

/** A user settings file that does not read is set aside (renamed, nothing deleted), so that the
    defaults apply and the next save does not write over what the user may want back. */
void setAsideIfUnreadable (const juce::File& file)
{
    const auto problem = problemWith (file);

    if (problem.isEmpty())
        return;

    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (true);
    const bool moved = file.moveFileTo (aside);
    juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + " does not read (" + problem +
                              "): " + (moved ? "set aside as " + aside.getFullPathName() : juce::String ("not used")) +
                              ", defaults used");
}

/** The file a symbolic link leads to, through every link on the way; the file itself when it is no
    link, or when the links go round in a circle. */
juce::File linkTarget (const juce::File& file)
{
    auto target = file;

    for (int hop = 0; hop < maxLinkHops && target.isSymbolicLink(); ++hop)
        target = target.getLinkedTarget();

    return target.isSymbolicLink() ? file : target;
}

/** Why a settings file cannot be written there, or "" when nothing shows it: the new file is
    written beside it and renamed into its place, so its folder must be one that takes files. */
juce::String whyNotWritable (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    if (folder.existsAsFile())
        return "its folder " + folder.getFullPathName() + " is a file";

    if (!folder.isDirectory())
        return "its folder " + folder.getFullPathName() + " cannot be made";

    // Asked with this thread's own rights (JUCE's hasWriteAccess says yes to the superuser
    // whatever its capabilities).
    if (::faccessat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return "its folder " + folder.getFullPathName() + " cannot be written";

    return {};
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
    setAsideIfUnreadable (userFile);
    existed = userFile.existsAsFile();
    const auto target = linkTarget (userFile);
    target.getParentDirectory().createDirectory();

    auto readOnly = settingsOptions();
    readOnly.doNotSave = true;

    // The all-users file is not ours to move: one that does not read is left out.
    if (const auto problem = problemWith (commonFile); problem.isNotEmpty())
        juce::Logger::writeToLog ("Settings file " + commonFile.getFullPathName() + " does not read (" + problem +
                                  "): not used");
    else if (commonFile.existsAsFile())
        common = std::make_unique<juce::PropertiesFile> (commonFile, readOnly);

    // Saved by this object's timer, which sees a failed save (JUCE's own drops it).
    auto options = settingsOptions();
    options.millisecondsBeforeSaving = -1;
    user = std::make_unique<juce::PropertiesFile> (target, options);
    user->addChangeListener (this);

    if (common != nullptr)
        user->setFallbackPropertySet (common.get());

    if (const auto why = whyNotWritable (target); why.isNotEmpty())
        unsaved (why);
}

Settings::~Settings()
{
    stopTimer();
    user->removeChangeListener (this);
    save();
    user.reset();
    common.reset();
}

bool Settings::save()
{
    if (user == nullptr || !user->needsToBeSaved())
        return true;

    if (user->save())
        return true;

    const auto why = whyNotWritable (user->getFile());
    unsaved (why.isNotEmpty() ? why : juce::String ("the file cannot be written"));
    return false;
}

void Settings::unsaved (const juce::String& why)
{
    if (unsavedBecause.isNotEmpty())
        return;

    unsavedBecause = why;
    juce::Logger::writeToLog ("Settings file " + user->getFile().getFullPathName() + " cannot be written (" + why +
                              "): the settings are not saved");

    if (unsavedNotice != nullptr && !std::exchange (noticeGiven, true))
        unsavedNotice();
}

void Settings::tellUnsavedTo (std::function<void()> notice)
{
    unsavedNotice = std::move (notice);

    if (unsavedBecause.isNotEmpty() && unsavedNotice != nullptr && !std::exchange (noticeGiven, true))
        unsavedNotice();
}

void Settings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    startTimer (settingsSaveDelayMs);
}

void Settings::timerCallback()
{
    stopTimer();
    save();
}
} // namespace AppFiles
