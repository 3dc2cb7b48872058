#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The file list of the program's file dialogs: JUCE's file browser showing the files whose names
    match the patterns, hidden ones among them (a setup named ".hidden" is the file ".hidden.tyr",
    a valid setup name that File > Open must list), and the folders that are not hidden (the
    program's own hidden temporary and staging folders stay out of sight). */
class ChooserBrowser
{
public:
    /** flags: juce::FileBrowserComponent's; patterns: such as "*.tyr". */
    ChooserBrowser (int flags, const juce::File& initial, const juce::String& patterns);

    juce::FileBrowserComponent& getBrowser() { return browser; }

    /** The list the browser shows (nullptr when it has none). */
    juce::DirectoryContentsList* getList() const;

private:
    class Filter final : public juce::FileFilter
    {
    public:
        explicit Filter (const juce::String& patterns);
        bool isFileSuitable (const juce::File& file) const override;
        bool isDirectorySuitable (const juce::File& folder) const override;

    private:
        juce::WildcardFileFilter names;
    };

    Filter filter; // before the browser, which scans through it from its construction on
    juce::FileBrowserComponent browser;
};
