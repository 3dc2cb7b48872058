#pragma once

/** Content that has something to settle before its window goes: the window's close button calls
    windowClosing() first (questions are asked there, not in a destructor), then deletes the window
    with the content. */
class ClosingWindowContent
{
public:
    virtual ~ClosingWindowContent() = default;

    virtual void windowClosing() = 0;
};
