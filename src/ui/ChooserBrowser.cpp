#include "ui/ChooserBrowser.h"

ChooserBrowser::Filter::Filter (const juce::String& patterns) : juce::FileFilter ({}), names (patterns, "*", {}) {}

bool ChooserBrowser::Filter::isFileSuitable (const juce::File& file) const
{
    return names.isFileSuitable (file);
}

bool ChooserBrowser::Filter::isDirectorySuitable (const juce::File& folder) const
{
    return !folder.isHidden();
}

ChooserBrowser::ChooserBrowser (int flags, const juce::File& initial, const juce::String& patterns)
    : filter (patterns), browser (flags, initial, &filter, nullptr)
{
    // JUCE's browser leaves every hidden entry out before a filter sees it, and lists every folder
    // without asking one: its list is given the filter to decide both.
    if (auto* list = getList())
    {
        list->setFileFilter (&filter);
        list->setIgnoresHiddenFiles (false);
        list->refresh();
    }
}

juce::DirectoryContentsList* ChooserBrowser::getList() const
{
    for (auto* child : browser.getChildren())
        if (auto* display = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            return &display->directoryContentsList;

    return nullptr;
}
