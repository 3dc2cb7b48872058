#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>
#include <vector>

/** The rendered-bounds check of the screenshot run: walks a window, box or panel as it is laid out
    and finds text that does not fit where it is drawn, at the font it is drawn with, and controls
    that lie outside their parent.

    Text is measured the way the look and feel draws it (TextLines): a label in its area inside its
    border, in as many lines as its height holds at its font, a text button inside its indents on as
    many lines as its text area holds (one in a button of the usual height), a toggle button beside its tick (wrapping
   as far as its height goes), a combo box's every item and its empty text in the box's label. Text fits only at its own
   font, in lines that end where its language lets a line end: a text that would need a smaller font, more lines than
    there is room for, or a line ended inside a word, does not. A button, a combo box or a toggle
    drawn in a smaller font than LookAndFeel_V4 gives a control of its size, or any text drawn
    condensed, was made to fit, and is found too. The texts a component paints itself (a drawing's
    captions, PaintedTexts) are measured as a label's, each in its box; a window's title on one
    line in the room its title bar leaves beside the title bar's buttons, and a menu bar's names
    each in its place on the bar (which must lie inside the bar). */
namespace RenderedBounds
{
/** The property of a component that is drawn in part on purpose (see check). */
inline const juce::Identifier mayReachOutsideParent{"mayReachOutsideParent"};

/** The property of a control whose text is the same in every language: a name or a value as the
    device, the adapter or the setup gives it (see checkLanguage). */
inline const juce::Identifier keptAsItIs{"keptAsItIs"};

struct Offender
{
    juce::String where; ///< the component, as a path of types and texts from the root
    juce::String what;  ///< what is wrong with it
};

/** Every offender among the visible components of root (root included). A component whose
    properties hold mayReachOutsideParent (true) is drawn in part on purpose, and may lie partly
    outside its parent. */
std::vector<Offender> check (juce::Component& root);

/** Every item of an open pop-up menu (a menu window on the desktop) whose text does not fit the
    menu's width as LookAndFeel_V4 draws it (beside the tick, before a sub-menu's arrow). */
std::vector<Offender> checkMenu (juce::Component& menuWindow);

/** The words of one language among the tables the program carries: a text shown in that language
    is its table's translation of some text, or a text its table keeps as it is. A text that is
    another table's (the English one's included) and not this one's is of another language. */
class LanguageWords
{
public:
    /** table: English text to translation, for each language by its name ("English" included). */
    using Tables = std::map<juce::String, std::map<juce::String, juce::String>>;

    LanguageWords (const Tables& tables, const juce::String& language);

    /** The words of the language from the tables the program carries ("" or "English": English). */
    static LanguageWords ofProgram (const juce::String& language);

    const juce::String& getLanguage() const { return language; }

    /** True when the text (trimmed, longer than two characters) is another language's and not this
        one's. */
    bool isForeign (const juce::String& text) const;

private:
    juce::String language;
    std::set<juce::String> own, others;
};

/** Every visible text of root (labels, buttons, combo box items, window titles, painted texts) that is of another
    language than the words', but for controls whose properties hold keptAsItIs (true). */
std::vector<Offender> checkLanguage (juce::Component& root, const LanguageWords& words);

/** Whether the text, at the font, fits the area on at most maxLines lines laid out by TextLines
    (lines end where the language allows; a line end in the text starts a new line), no unit split. */
bool textFits (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int maxLines);
} // namespace RenderedBounds
