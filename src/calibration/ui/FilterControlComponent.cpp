/*
 * Ties three sliders to one filter section, in a device or a group mode fixed at construction.
 * Moves travel up: the row looks for the enclosing editor or dialog in the component tree and
 * hands it the new values. State travels down on painting, when the row reads its shelf again from
 * that parent, so a model change shows after the next repaint. These writes to the sliders send no
 * notification; otherwise a repaint would count as a user's move.
 */
#include "calibration/ui/FilterControlComponent.h"

#include "calibration/ui/AcousticEditorComponent.h"
#include "calibration/ui/EditorControls.h"
#include "calibration/ui/ProfilerComponent.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"

namespace
{
constexpr int textBoxWidth = 80, textBoxHeight = 40;
constexpr int labelWidth = FilterControlComponent::leastNameWidth, sliderWidth = 120;
constexpr int frequencyX = 100, gainX = 230, qX = 360;
constexpr int lockTextWidth = 300;

void setUpSlider (juce::Slider& slider, FilterRowTable::Range range, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textBoxWidth, textBoxHeight);
    slider.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    slider.setScrollWheelEnabled (false);
    slider.setRange (range.minimum, range.maximum, FilterRowTable::sliderStep);
    slider.setTooltip (tooltip);
}
} // namespace

FilterControlComponent::FilterControlComponent (const juce::String& classNameToUse, const FilterSection& filterToEdit)
    : deviceVariant (true), className (classNameToUse), filter (filterToEdit)
{
    build (FilterRowTable::deviceRow (className, filter.index), true);
    setSize (deviceRowWidth, rowHeight);
}

FilterControlComponent::FilterControlComponent (const FilterSection& groupShelf)
    : deviceVariant (false), filter (groupShelf)
{
    build (FilterRowTable::groupRow (filter.type), false);
    setSize (groupRowWidth, rowHeight);
}

FilterControlComponent::~FilterControlComponent() = default;

void FilterControlComponent::build (const FilterRowTable::RowTraits& traits, bool tooltips)
{
    EditorControls::setUpLabel (label, traits.label);
    addAndMakeVisible (label);

    // Ranges are set before the values below, since a slider limits a value to the range it has at
    // that moment.
    setUpSlider (frequency, traits.frequency, tooltips ? TRANS ("Filter frequency.") : juce::String());
    setUpSlider (gain, traits.gain, tooltips ? TRANS ("Filter gain.") : juce::String());
    setUpSlider (q, traits.q, tooltips ? TRANS ("Filter Q-value.") : juce::String());

    for (auto* slider : {&frequency, &gain, &q})
    {
        addAndMakeVisible (*slider);
        slider->addListener (this);
    }

    q.setVisible (traits.qVisible);
    frequency.setValue (filter.frequency, juce::dontSendNotification);
    gain.setValue (filter.gain, juce::dontSendNotification);
    q.setValue (filter.q, juce::dontSendNotification);
}

void FilterControlComponent::sliderValueChanged (juce::Slider*)
{
    // The parent gets the values together, whichever slider moved, so the argument is not needed.
    const double f = frequency.getValue(), g = gain.getValue(), qValue = q.getValue();

    if (deviceVariant)
    {
        if (auto* editor = findParentComponentOfClass<AcousticEditorComponent>())
        {
            // While the preset holds the shelf, a change that still arrives is dropped here rather
            // than sent to the editor.
            if (!locked)
                editor->filterRowMoved (filter, f, g, qValue);
        }

        return;
    }

    if (auto* dialog = findParentComponentOfClass<ProfilerComponent>())
    {
        // The row's own copy is updated before the dialog is told, so getFilter already answers
        // the new values during that call. Q is not part of a group move.
        filter.frequency = f;
        filter.gain = g;
        dialog->shelfRowMoved (filter.type, f, g);
    }
}

void FilterControlComponent::paint (juce::Graphics& g)
{
    // Comes before the lock text is drawn, because followEditor may change the lock in this same
    // paint.
    if (deviceVariant)
        followEditor();
    else
        followDialog();

    if (locked)
    {
        g.setColour (getLookAndFeel().findColour (juce::Label::textColourId));
        auto area = getLocalBounds();

        // In a row 350 wide the text is centred in the right 300, clear of the leftmost 50; a row
        // of 300 or less uses its full width.
        if (area.getWidth() > lockTextWidth)
            area = area.removeFromRight (lockTextWidth);

        TextLines::draw (g, TRANS (lockText), g.getCurrentFont(), area.toFloat(), juce::Justification::centred);
    }
}

void FilterControlComponent::followEditor()
{
    auto* editor = findParentComponentOfClass<AcousticEditorComponent>();

    // Other rows leave here with their lock untouched, and as it starts false they are never
    // locked.
    if (editor == nullptr || !FilterRowTable::isPresetShelfRow (className, filter.index))
        return;

    float f = 0.0f, g = 0.0f;
    // The result decides the lock, while f and g are shown either way, so an unlocked shelf
    // follows the model too.
    locked = editor->readPresetShelf (filter.index, f, g);
    frequency.setEnabled (!locked);
    gain.setEnabled (!locked);
    frequency.setValue (f, juce::dontSendNotification);
    gain.setValue (g, juce::dontSendNotification);
}

void FilterControlComponent::followDialog()
{
    auto* dialog = findParentComponentOfClass<ProfilerComponent>();

    if (dialog == nullptr)
        return;

    FilterSection shelf;

    // Without a shelf to read, the row keeps the values it last showed.
    if (!dialog->readGroupShelf (filter.type, shelf))
        return;

    filter.frequency = shelf.frequency;
    filter.gain = shelf.gain;
    frequency.setValue (shelf.frequency, juce::dontSendNotification);
    gain.setValue (shelf.gain, juce::dontSendNotification);
}

int FilterControlComponent::nameWidthNeeded() const
{
    return juce::jmax (labelWidth, TextRoom::labelWidth (label));
}

void FilterControlComponent::setNameWidth (int width)
{
    nameWidth = juce::jmax (labelWidth, width);
    // A new name width leaves the component's bounds alone, so JUCE would not call resized by
    // itself.
    resized();
}

void FilterControlComponent::resized()
{
    // With a name width of 130 the shift is 30: the sliders start at 130, 260 and 390, each 120
    // wide with a gap of 10 between them.
    const int h = getHeight(), shift = nameWidth - labelWidth;
    label.setBounds (0, 0, nameWidth, h);
    frequency.setBounds (shift + frequencyX, 0, sliderWidth, h);
    gain.setBounds (shift + gainX, 0, sliderWidth, h);
    q.setBounds (shift + qX, 0, sliderWidth, h);
}
