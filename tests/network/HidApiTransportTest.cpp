// The real HID seam tells why a device could not be opened, in the system's words.

#include "network/HidApiTransport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** A node this process may not open for reading and writing, as the transport opens: a read-only
    file of its own for an ordinary user; for the superuser, who opens any file of its own, a
    read-only attribute of the kernel's, which refuses every writer. None: a missing file. */
juce::File nodeNotOpenable (const TempFolder& folder)
{
    const auto ownFile = folder["hidraw3"];
    ownFile.create();
    ownFile.setReadOnly (true);

    for (const auto& node : {ownFile, juce::File ("/sys/devices/system/cpu/online")})
    {
        const int fd = ::open (node.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);

        if (fd >= 0)
            ::close (fd);
        else if (errno == EACCES)
            return node;
    }

    return {};
}
} // namespace

TEST (HidApiTransport, AnOpenThatFailsSaysWhy)
{
    TempFolder folder;
    HidApiTransport transport;
    ASSERT_TRUE (transport.init());

    EXPECT_EQ (transport.openPath (folder["hidraw9"].getFullPathName()), nullptr);
    EXPECT_EQ (transport.getOpenError(), juce::String (std::strerror (ENOENT)));
    transport.exit();
}

TEST (HidApiTransport, ANodeTheUserMayNotOpenSaysSo)
{
    TempFolder folder;
    const auto node = nodeNotOpenable (folder);

    if (node == juce::File())
        GTEST_SKIP() << "no node here refuses this user's open for writing";

    HidApiTransport transport;
    ASSERT_TRUE (transport.init());
    EXPECT_EQ (transport.openPath (node.getFullPathName()), nullptr);
    EXPECT_EQ (transport.getOpenError(), juce::String (std::strerror (EACCES)));
    transport.exit();
}
