/*
 * Stands in where no video can be played: loading always fails with a message naming the file, and
 * the area is painted black.
 */
#include "app/ui/HelpVideoPlayer.h"

juce::Result NoVideoPlayer::load (const juce::File& video)
{
    return juce::Result::fail (TRANS ("Video playback is not available on this system.") + "\n" + video.getFileName());
}

void NoVideoPlayer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
