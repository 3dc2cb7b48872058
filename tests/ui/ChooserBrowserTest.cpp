#include "ui/ChooserBrowser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
/** The names the browser lists once its scan of the folder has ended. */
juce::StringArray listed (ChooserBrowser& chooser)
{
    auto* list = chooser.getList();

    if (list == nullptr)
        return {"(no list)"};

    // A bound for a broken scan, not a measure.
    for (int turn = 0; turn < 1000 && list->isStillLoading(); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    juce::StringArray names;

    for (int i = 0; i < list->getNumFiles(); ++i)
        names.add (list->getFile (i).getFileName());

    names.sort (false);
    return names;
}
} // namespace

// A setup may be named ".hidden" (the name rule refuses no dot), which makes its file hidden: the
// dialogs list it with the other setups. The program's own hidden leftovers (a temporary file of a
// save, a staging folder of a download) and the files of other kinds stay out of the list.
TEST (ChooserBrowserTest, ListsHiddenFilesOfThePatternAndNoHiddenFolder)
{
    TempFolder temp;

    for (const auto* file : {".hidden.tyr", "Studio.tyr", "notes.txt", ".Studio.tyr.tmp-1a2b"})
        ASSERT_TRUE (temp.child (file).create().wasOk()) << file;

    for (const auto* folder : {"Archive", "_Studio", ".cloud-Room.unpacked", "..cloud-Room.unpacked.unzip-3f2e"})
        ASSERT_TRUE (temp.child (folder).createDirectory().wasOk()) << folder;

    for (const int mode : {juce::FileBrowserComponent::openMode, juce::FileBrowserComponent::saveMode})
    {
        ChooserBrowser chooser (mode | juce::FileBrowserComponent::canSelectFiles, temp.get(), "*.tyr");
        EXPECT_EQ (listed (chooser), juce::StringArray (".hidden.tyr", "Archive", "Studio.tyr", "_Studio")) << mode;
    }
}
