#pragma once

#include "cloud/HttpClient.h"

/** Whether a body under way keeps the pace of a speed floor: the bytes moved over each whole window
    (counted from the first look while a body is under way, judged at the first look after the
    window's time) must reach the floor's rate times the time the window took. A pause in which no body is under way
   (the server working on an upload before it answers) starts the next window afresh: waiting is the stall time-out's to
   judge, not the floor's. Times are given by the caller, in milliseconds of any steady clock. One thread. */
class TransferPace
{
public:
    explicit TransferPace (HttpSpeedFloor floor);

    /** Looks at the bytes moved so far (both ways) at `nowMs`; true once a whole window moved fewer
        than the floor asks, and from then on. */
    bool isTooSlow (juce::int64 nowMs, juce::int64 movedBytes, bool bodyUnderWay);

private:
    const HttpSpeedFloor floor;
    bool windowOpen = false;
    bool tooSlow = false;
    juce::int64 windowStartMs = 0;
    juce::int64 windowStartBytes = 0;
};
