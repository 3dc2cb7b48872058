// The real HID seam tells why a device could not be opened, in the system's words.

#include "network/HidApiTransport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

TEST (HidApiTransport, AnOpenThatFailsSaysWhy)
{
    TempFolder folder;
    HidApiTransport transport;
    ASSERT_TRUE (transport.init());

    EXPECT_EQ (transport.openPath (folder["hidraw9"].getFullPathName()), nullptr);
    EXPECT_EQ (transport.getOpenError(), juce::String (std::strerror (ENOENT)));

    // A node the user may not open (root may open any: the check needs an ordinary user).
    const auto node = folder["hidraw3"];
    ASSERT_TRUE (node.create());
    ASSERT_TRUE (node.setReadOnly (true));

    if (::geteuid() != 0)
    {
        EXPECT_EQ (transport.openPath (node.getFullPathName()), nullptr);
        EXPECT_EQ (transport.getOpenError(), juce::String (std::strerror (EACCES)));
    }

    transport.exit();
}
