#pragma once

#include "platform/ForegroundWindow.h"

/** The foreground as JUCE's windowing sees it: one of the program's windows has the focus (JUCE
    tracks the X11 focus of its own windows), else another program's window is taken to be in
    front. X11 gives no reliable "no window at all" without a window manager, so that case is not
    told apart. */
class JuceForegroundWindow final : public ForegroundWindow
{
public:
    Owner getOwner() const override;
};
