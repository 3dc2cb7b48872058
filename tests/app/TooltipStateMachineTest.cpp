/*
 * Feeds a tooltip state machine with tables of timed mouse polls and compares the action it
 * returns with the one each row expects. TooltipTable plays the caller: it remembers between polls
 * whether a tip is on screen and supplies the setting that the machine asks for through a
 * callback. A row depends on the rows before it, so their order and times belong together. The
 * times are set just at or past the limits of 700 ms of rest and 8000 ms of showing.
 */
#include "app/TooltipStateMachine.h"

#include <gtest/gtest.h>

namespace
{
using Action = TooltipStateMachine::Action;

/** Two components with tips and the mouse somewhere; each row is one poll. */
struct Row
{
    const char* what;
    // A millisecond counter of 32 bits that may wrap to 0 between two rows.
    juce::uint32 now;
    int component; // 0 none, 1 "A", 2 "B", 3 a component without tip
    float x;
    int clicks;
    bool enabledSetting; // what "EnableTooltips" reads from now on
    Action expected;
    // Compared just in rows that expect show; the others leave it empty.
    const char* expectedTip;
};

class TooltipTable
{
public:
    // The callback holds this and reads the flag at the moment the machine asks. The table must
    // therefore stay where it was built: a copy's machine would still read the flag of the first
    // object.
    TooltipTable() : machine ([this] { return enabled; }) {}

    void run (const std::vector<Row>& rows)
    {
        for (const auto& row : rows)
        {
            enabled = row.enabledSetting;
            TooltipStateMachine::Tick tick;
            tick.now = row.now;
            // The machine is given an address as the component's identity, so plain ints will do.
            // Component 0 is a null pointer, while component 3 has an address but an empty tip.
            tick.component = row.component == 0 ? nullptr : &components[row.component];
            tick.tip = row.component == 1 ? "A" : row.component == 2 ? "B" : "";
            tick.clicks = row.clicks;
            tick.x = row.x;
            tick.tipVisible = visible;

            const auto decision = machine.tick (tick);
            EXPECT_EQ (decision.action, row.expected) << row.what << " at " << row.now;

            if (row.expected == Action::show)
            {
                EXPECT_EQ (decision.tip, row.expectedTip) << row.what;
            }

            // Follows the action that was returned, not the one expected, so the next tick gets a
            // tipVisible that fits the machine's own state even after a failed row. With none the
            // tip stays as it was.
            if (decision.action == Action::show)
                visible = true;
            else if (decision.action == Action::hide)
                visible = false;
        }
    }

    TooltipStateMachine machine;
    bool enabled = true;
    bool visible = false;
    int components[4] = {};
};

constexpr auto none = Action::none;
constexpr auto show = Action::show;
constexpr auto hide = Action::hide;
} // namespace

// The mouse arrives at 10000, so at 10700 the rest is exactly 700 ms and nothing shows, and at
// 10701 the tip appears. From there 18701 is 8000 ms and 18702 is 8001 ms, which hides it. A tip
// that timed out stays away while the mouse remains on A. B needs its own rest, but going back to
// A while B is visible swaps the tips without one.
TEST (TooltipStateMachineTest, ShowsAfterTheRestHidesAfterEightSecondsAndOnlyComesBackForAnotherTip)
{
    TooltipTable table;
    table.run ({
        {"mouse arrives on A", 10000, 1, 100, 0, true, none, ""},
        {"700 ms of rest is not more than 700", 10700, 1, 100, 0, true, none, ""},
        {"rested long enough", 10701, 1, 100, 0, true, show, "A"},
        {"still on A, shown", 12000, 1, 105, 0, true, none, ""},
        {"8000 ms shown: stays", 18701, 1, 105, 0, true, none, ""},
        {"8001 ms shown: hidden", 18702, 1, 105, 0, true, hide, ""},
        {"the mouse still on A: does not come back", 30000, 1, 105, 0, true, none, ""},
        {"to B", 30100, 2, 300, 0, true, none, ""},
        {"B after its rest", 30900, 2, 300, 0, true, show, "B"},
        {"back to A while B shows: A at once", 31000, 1, 305, 0, true, show, "A"},
    });
}

// The quick move at 1600 restarts the rest: 2250 is 650 ms after it and still too early, though
// 1250 ms after the arrival, and 2301 is 701 ms after it. After the click at 2400 the tip stays
// away, first for the 500 ms pause and then because A was the last tip. Passing over places
// without a tip clears that memory, so A returns at 5001, 701 ms after 4300.
TEST (TooltipStateMachineTest, MovementClicksAndEmptyPlacesRestartTheRest)
{
    TooltipTable table;
    // The clicks column is a running count. The step from 0 to 1 hides the tip; staying at 1 in
    // later rows is no new click.
    table.run ({
        {"on A", 1000, 1, 0, 0, true, none, ""},
        {"moved 12: not quickly", 1500, 1, 12, 0, true, none, ""},
        {"moved 13 more: quickly, the rest starts again", 1600, 1, 25, 0, true, none, ""},
        {"rest measured from the quick move", 2250, 1, 25, 0, true, none, ""},
        {"rested", 2301, 1, 25, 0, true, show, "A"},
        {"a click hides", 2400, 1, 25, 1, true, hide, ""},
        {"within 500 ms of the hide nothing shows", 2800, 1, 25, 1, true, none, ""},
        {"A was showing and the tip did not change: not again", 4000, 1, 25, 1, true, none, ""},
        {"away to nothing", 4100, 0, 400, 1, true, none, ""},
        {"a component without tip", 4200, 3, 400, 1, true, none, ""},
        {"back on A", 4300, 1, 25, 1, true, none, ""},
        {"A shows again after the rest", 5001, 1, 25, 1, true, show, "A"},
        {"onto a component without tip while shown: hidden", 5100, 3, 30, 1, true, hide, ""},
    });
}

// Switching off at 2000 leaves A visible until 9702, which is 8001 ms after 1701. The move to B
// reads the setting as off, and switching on at 13000 does not help B, even after a long rest.
// Moving to A at 13100 reads it again, and A shows 701 ms later.
TEST (TooltipStateMachineTest, TheSettingIsReadWhenTheTipChanges)
{
    TooltipTable table;
    table.run ({
        {"on A", 1000, 1, 0, 0, true, none, ""},
        {"shown", 1701, 1, 0, 0, true, show, "A"},
        {"tooltips switched off while A shows: it stays", 2000, 1, 0, 0, false, none, ""},
        {"and is hidden after 8 s", 9702, 1, 0, 0, false, hide, ""},
        {"to B: the setting is read now", 10000, 2, 200, 0, false, none, ""},
        {"B never shows", 12000, 2, 200, 0, false, none, ""},
        {"switched on again: read at the next change", 13000, 2, 200, 0, true, none, ""},
        {"to A", 13100, 1, 0, 0, true, none, ""},
        {"A shows", 13801, 1, 0, 0, true, show, "A"},
    });
    // The machine keeps the value it read at the last change of tip, here the move to A with the
    // setting on.
    EXPECT_TRUE (table.machine.areTipsEnabled());
}

TEST (TooltipStateMachineTest, TheCounterWrapsWithoutStoppingTips)
{
    // 300 ms before the largest value of the counter. Adding 701 passes the end and gives 400, and
    // the unsigned difference 400 - nearWrap is again 701. Comparing the two times directly would
    // take 400 for the earlier one.
    const juce::uint32 nearWrap = 0xffffffffu - 300u;
    TooltipTable table;
    table.run ({
        {"on A just before the wrap", nearWrap, 1, 0, 0, true, none, ""},
        {"the counter wrapped: 701 ms later", nearWrap + 701u, 1, 0, 0, true, show, "A"},
        {"hidden by a move to nothing", nearWrap + 900u, 0, 500, 0, true, hide, ""},
        {"to B after the wrap", nearWrap + 1500u, 2, 300, 0, true, none, ""},
        {"B shows 701 ms later", nearWrap + 2201u, 2, 300, 0, true, show, "B"},
        {"8001 ms after, across nothing special", nearWrap + 10202u, 2, 300, 0, true, hide, ""},
    });
}
