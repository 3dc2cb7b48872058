#include "platform/XdgOpenBrowserLauncher.h"
#include "platform/DesktopOpener.h"
#include "support/TempFolder.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
/** An "xdg-open" of our own first on the PATH (or none at all), writing the number of its arguments
    and each one on a line of its own to "opened.txt", then ending with the status given; the PATH
    is put back at the end. */
class FakeOpener
{
public:
    explicit FakeOpener (int exitStatus = 0, bool installed = true)
    {
        const auto bin = temp["bin"];
        bin.createDirectory();

        if (installed)
        {
            const auto script = bin.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\nout=\"" + output().getFullPathName() +
                                        "\"\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.part\"\n"
                                        "mv \"$out.part\" \"$out\"\nexit " +
                                        juce::String (exitStatus) + "\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
        }

        // Without the opener the PATH holds only the empty folder: no xdg-open is found.
        const auto path = bin.getFullPathName() + (installed ? ":" + oldPath : juce::String());
        ::setenv ("PATH", path.toRawUTF8(), 1);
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

/** This process's children, running or ended and never taken back ("defunct"). Other tests of the
    same process may have left some: a case compares the count with the one before it. */
int childrenLeft()
{
    int found = 0;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (!entry.getFileName().containsOnly ("0123456789"))
            continue;

        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");

        if (fields.size() > 1 && fields[1].getIntValue() == static_cast<int> (::getpid()))
            ++found;
    }

    return found;
}

/** Opens the argument and turns the message loop until the opener has ended; the failure told by
    the opener's end, if any. */
DesktopOpener::Failure openAndWait (DesktopOpener& opener, const juce::String& argument)
{
    DesktopOpener::Failure told;
    const auto started = opener.open (argument, [&told] (const DesktopOpener::Failure& f) { told = f; });
    EXPECT_EQ (started.reason, "") << started.detail;
    EXPECT_TRUE (turnMessageLoopUntil ([&opener] { return opener.getNumRunning() == 0; }));
    return told;
}
} // namespace

// A program folder may hold quotes, "$(...)" or spaces: the path reaches the opener as it is, as
// one argument, and nothing in it is run. The opener, once ended, is taken back.
TEST (DesktopOpenerTest, AFileIsOpenedByItsPathWithoutAShell)
{
    FakeOpener fake;
    const int childrenBefore = childrenLeft();
    const auto marker = fake.temp["marker"];
    const auto folder = fake.temp["it's \"$(touch " + marker.getFullPathName() + ")\" `x` $HOME"];
    ASSERT_TRUE (folder.createDirectory());
    const auto manual = folder.getChildFile ("ORV4Manual.pdf");
    ASSERT_TRUE (manual.create());

    DesktopOpener opener;
    EXPECT_EQ (openAndWait (opener, manual.getFullPathName()).reason, "") << "no failure";
    EXPECT_EQ (fake.opened().joinIntoString ("|"), "1|" + manual.getFullPathName());
    EXPECT_FALSE (marker.exists());
    EXPECT_LE (childrenLeft(), childrenBefore);
}

// Without an opener on the machine the failure is said at once, and no child stays behind.
TEST (DesktopOpenerTest, WithoutAnOpenerTheFailureIsSaidAndNoChildStays)
{
    FakeOpener fake (0, false);
    const int childrenBefore = childrenLeft();
    DesktopOpener opener;
    const auto failure = opener.open ("/tmp/ORV4Manual.pdf", [] (const DesktopOpener::Failure&) { FAIL(); });

    EXPECT_EQ (failure.reason, DesktopOpener::notStartedText);
    EXPECT_TRUE (failure.detail.contains ("xdg-open")) << failure.detail;
    EXPECT_EQ (opener.getNumRunning(), 0);
    EXPECT_LE (childrenLeft(), childrenBefore);
}

// An opener that ends with a failure status is told with its reason, and is taken back.
TEST (DesktopOpenerTest, AFailedOpenerIsToldWithItsReason)
{
    const struct
    {
        int status;
        const char* reason;
    } cases[] = {{3, DesktopOpener::noProgramText}, {4, DesktopOpener::programFailedText}};

    for (const auto& c : cases)
    {
        FakeOpener fake (c.status);
        const int childrenBefore = childrenLeft();
        DesktopOpener opener;
        const auto told = openAndWait (opener, "/tmp/ORV4Manual.pdf");

        EXPECT_EQ (told.reason, c.reason) << c.status;
        EXPECT_EQ (told.detail, "xdg-open ended with status " + juce::String (c.status));
        EXPECT_LE (childrenLeft(), childrenBefore) << c.status;
    }
}

TEST (XdgOpenBrowserLauncherTest, OnlyWebAddressesAreOpenedAsAddresses)
{
    FakeOpener fake;
    XdgOpenBrowserLauncher launcher;
    EXPECT_FALSE (launcher.open (juce::URL ("file:///etc/passwd")));
    EXPECT_TRUE (launcher.open (juce::URL ("https://example.org/manual")));
    EXPECT_EQ (fake.opened().joinIntoString ("|"), "1|https://example.org/manual");
}
