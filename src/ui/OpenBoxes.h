#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The boxes open over the program's windows: questions, file choosers, reports, dialogs and
    call-out panels. A box is listed while it is open; when a page goes, every question, chooser,
    dialog and panel still open is closed (a question or a chooser answered as closed: Cancel that
    no one gave), and when the program quits every box is, so that none outlives what it was
    opened for and none answers later into a page or a setup that has gone. A report (a box with
    only OK) stays over the next page: it answers nothing. Message thread only. */
namespace OpenBoxes
{
enum class Scope
{
    page,   ///< what the page showing opened: it closes with the page
    program ///< a report: it closes only with the program
};

/** Lists a box that deleting closes (a dialog, a panel, a report), until it is deleted. */
void add (juce::Component& box, Scope scope = Scope::page);

/** Lists a question whose answer is still to come: `close` closes its box and answers it as
    closed; listed while `isOpen` says so. Its answer is told with answered(). */
void add (std::function<bool()> isOpen, std::function<void()> close);

/** A listed question was answered: what afterAllAnswered holds looks again on the message loop's
    next turn, after what the answer posted. */
void answered();

/** How many rounds closeAll makes at most: an answer may open a box of its own (a report),
    which the next round closes. */
constexpr int maxCloseRounds = 8;

/** Closes every listed box still open, the last opened first (and those that the closes opened
    in turn, up to maxCloseRounds rounds); Scope::page: the page's boxes only, reports stay.
    Scope::program (a quit) first drops what afterAllAnswered held: it does not run; what is
    handed to afterAllAnswered after that is kept. */
void closeAll (Scope scope = Scope::program);

/** Runs `then` once no listed box that answers (a question, a chooser, a dialog or a panel; not
    a report) is open any more: at once when none is, else on the message loop's turn after the
    last one was answered or closed (a quit waits so for the question an extra window asked as it
    closed). */
void afterAllAnswered (std::function<void()> then);

/** The listed boxes still open, reports among them. */
int count();
} // namespace OpenBoxes
