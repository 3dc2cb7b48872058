#include "app/ui/BareXServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The window tests run under Xvfb, where no window manager made the atoms JUCE asks for.
    prepareBareXServer();
    // A message manager for the change broadcasters; tests dispatch its messages themselves.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
