#pragma once

/** Who owns the window in front of the desktop: the test the tray icon makes before it shows its
    panel. The window program asks the windowing system; tests say what they want. */
class ForegroundWindow
{
public:
    enum class Owner
    {
        none,        // no window is in front
        thisProcess, // one of the program's own windows
        otherProcess // a window of another program
    };

    virtual ~ForegroundWindow() = default;

    virtual Owner getOwner() const = 0;
};

/** A foreground that is whatever the test set. */
class FixedForegroundWindow final : public ForegroundWindow
{
public:
    explicit FixedForegroundWindow (Owner initial = Owner::otherProcess) : owner (initial) {}

    Owner getOwner() const override { return owner; }
    void set (Owner newOwner) { owner = newOwner; }

private:
    Owner owner;
};
