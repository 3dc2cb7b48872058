#include "ui/TextRoom.h"

#include "ui/KorvanLookAndFeel.h"
#include "ui/TextLines.h"

#include <cmath>

namespace
{
/** The whole pixels a width of text takes. */
int pixels (float width)
{
    return (int)std::ceil (width);
}

/** The font the label's look and feel draws its text in (a text of Latin letters alone may be given
    another face than the label's font). */
juce::Font drawnFont (const juce::Label& label)
{
    return label.getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label));
}

float widestLine (const juce::String& text, const juce::Font& font)
{
    float widest = 0.0f;
    juce::StringArray lines;
    lines.addLines (text.trim());

    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line.trim()));

    return widest;
}

/** The room a label takes around its text: its border. */
int labelBorder (const juce::Label& label)
{
    return label.getBorderSize().getLeftAndRight();
}
} // namespace

int TextRoom::buttonWidth (juce::TextButton& button, const juce::StringArray& texts)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
    float widest = 0.0f;

    for (const auto& text : texts)
        widest = juce::jmax (widest, widestLine (text, font));

    // The indents of a button at least as wide as it is high (every text button of the program).
    const int side = button.getHeight();
    return pixels (widest) + side -
           KorvanLookAndFeel::buttonTextArea (button, font.getHeight(), {side, side}).getWidth();
}

int TextRoom::buttonWidth (juce::TextButton& button)
{
    return buttonWidth (button, {button.getButtonText()});
}

int TextRoom::comboBoxWidth (juce::ComboBox& box)
{
    const auto font = box.getLookAndFeel().getComboBoxFont (box);
    float widest = widestLine (box.getTextWhenNothingSelected(), font);

    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, widestLine (box.getItemText (i), font));

    // LookAndFeel_V4 puts the text in a label of the box's width less the arrow's, with a label's
    // border.
    const juce::Label text;
    return pixels (widest) + labelBorder (text) + KorvanLookAndFeel::comboBoxArrowWidth;
}

int TextRoom::toggleWidth (const juce::ToggleButton& toggle)
{
    const auto font = KorvanLookAndFeel::toggleText (toggle).first;
    return pixels (widestLine (toggle.getButtonText(), font)) + KorvanLookAndFeel::toggleTextIndents (toggle);
}

int TextRoom::labelWidth (const juce::Label& label)
{
    return pixels (widestLine (label.getText(), drawnFont (label))) + labelBorder (label);
}

int TextRoom::labelUnitWidth (const juce::Label& label)
{
    float widest = 0.0f;
    juce::StringArray paragraphs;
    paragraphs.addLines (label.getText().trim());

    for (const auto& paragraph : paragraphs)
    {
        const auto ends = TextLines::breaks (paragraph);
        int start = 0;

        for (const int end : ends)
        {
            widest =
                juce::jmax (widest, drawnFont (label).getStringWidthFloat (paragraph.substring (start, end).trim()));
            start = end;
        }
    }

    return pixels (widest) + labelBorder (label);
}

int TextRoom::labelHeight (const juce::Label& label, int width, int least)
{
    return juce::jmax (least, TextLines::heightOf (label, width));
}

int TextRoom::widest (std::initializer_list<juce::Component*> controls, int least, int height)
{
    int width = least;

    for (auto* control : controls)
    {
        if (control->getHeight() == 0)
            control->setSize (control->getWidth(), height);

        if (auto* button = dynamic_cast<juce::TextButton*> (control))
            width = juce::jmax (width, buttonWidth (*button));
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            width = juce::jmax (width, comboBoxWidth (*box));
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
            width = juce::jmax (width, toggleWidth (*toggle));
        else if (auto* label = dynamic_cast<juce::Label*> (control))
            // A label one line high needs its whole text on the line.
            width = juce::jmax (width, label->getHeight() < 2 * label->getFont().getHeight() ? labelWidth (*label)
                                                                                             : labelUnitWidth (*label));
    }

    return width;
}
