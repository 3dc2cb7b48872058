#pragma once

#include <functional>
#include <memory>

/** A rotary knob that is also a push button, as the controller reads it once per cycle. The reader
    is made where the program is put together (the PowerMate reader, or a simulated knob's); a setup
    owns one while its knob is enabled. */
class KnobReader
{
public:
    /** Makes a reader that starts looking for its knob at once. */
    using Factory = std::function<std::unique_ptr<KnobReader>()>;

    virtual ~KnobReader() = default;

    /** False while the knob is not connected (the outputs untouched); otherwise hands out the
        rotation in dB and the press and long-press flags gathered since the last call, resets them
        and returns true. Any thread. */
    virtual bool getState (float& rotation, bool& pressed, bool& longPress) = 0;
};
