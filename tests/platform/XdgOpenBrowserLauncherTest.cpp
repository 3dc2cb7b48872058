#include "platform/XdgOpenBrowserLauncher.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** An "xdg-open" of our own first on the PATH, writing the number of its arguments and each one on
    a line of its own to "opened.txt"; the PATH is put back at the end. */
class FakeOpener
{
public:
    FakeOpener()
    {
        const auto script = temp["bin/xdg-open"];
        script.getParentDirectory().createDirectory();
        script.replaceWithText ("#!/bin/sh\nout=\"" + output().getFullPathName() +
                                    "\"\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.part\"\n"
                                    "mv \"$out.part\" \"$out\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (script.getParentDirectory().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeOpener() { ::setenv ("PATH", oldPath.toRawUTF8(), 1); }

    juce::File output() const { return temp["opened.txt"]; }

    /** What the opener was given, once it ran (it runs on its own). */
    juce::StringArray opened() const
    {
        for (int i = 0; i < 500 && !output().existsAsFile(); ++i)
            juce::Thread::sleep (10);

        juce::StringArray lines;
        output().readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }

    TempFolder temp;
    juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", "");
};
} // namespace

// A program folder may hold quotes, "$(...)" or spaces: the path reaches the opener as it is, as
// one argument, and nothing in it is run.
TEST (XdgOpenBrowserLauncherTest, AFileIsOpenedByItsPathWithoutAShell)
{
    FakeOpener opener;
    const auto marker = opener.temp["marker"];
    const auto folder = opener.temp["it's \"$(touch " + marker.getFullPathName() + ")\" `x` $HOME"];
    ASSERT_TRUE (folder.createDirectory());
    const auto manual = folder.getChildFile ("ORV4Manual.pdf");
    ASSERT_TRUE (manual.create());

    ASSERT_TRUE (XdgOpenBrowserLauncher::openFile (manual));
    EXPECT_EQ (opener.opened().joinIntoString ("|"), "1|" + manual.getFullPathName());
    EXPECT_FALSE (marker.exists());
}

TEST (XdgOpenBrowserLauncherTest, OnlyWebAddressesAreOpenedAsAddresses)
{
    FakeOpener opener;
    XdgOpenBrowserLauncher launcher;
    EXPECT_FALSE (launcher.open (juce::URL ("file:///etc/passwd")));
    EXPECT_TRUE (launcher.open (juce::URL ("https://example.org/manual")));
    EXPECT_EQ (opener.opened().joinIntoString ("|"), "1|https://example.org/manual");
}
