/*
 * Builds the help page and swaps in a fresh video player for each topic that has a video. The
 * constructor makes the children and sets the size last, which lays them out through resized. A
 * click arrives in buttonClicked, which recognises the topic by its component ID and hands a file
 * name to showVideo. That creates the player, loads the file and either plays it or reports the
 * failure through the prompt service.
 */
#include "app/ui/HelpComponent.h"

#include "platform/ProgramData.h"

namespace
{
constexpr int buttonWidth = 150;
constexpr int buttonHeight = 32;
constexpr int closeRightGap = 155; // the close button's left edge from the right edge
constexpr int closeBottomGap = 88; // its top from the bottom edge
constexpr int helpTextX = 184;
constexpr int helpTextY = 32;
constexpr int helpTextWidth = 640;
constexpr int helpTextHeight = 96; // up to the video area
constexpr float helpTextFontHeight = 15.0f;
constexpr int topicRadioGroup = 1;
const juce::Rectangle<int> videoBounds (200, 104, 528, 360);

struct TopicPlace
{
    const char* name;
    int y;
};

// The topics from top to bottom, at their places on the default 800 x 600 page.
constexpr TopicPlace topicPlaces[] = {{"Placement", 32}, {"Cabling", 88},   {"Layout", 176},  {"Group", 232},
                                      {"RoomFit", 288},  {"SyncTune", 344}, {"BassWeld", 408}};

juce::String topicText (const juce::String& name)
{
    // Spelled out so that every topic text is found in the translation tables.
    if (name == "Placement")
        return TRANS ("Placement");
    if (name == "Cabling")
        return TRANS ("Cabling");
    if (name == "Layout")
        return TRANS ("Layout");
    if (name == "Group")
        return TRANS ("Group");
    if (name == "RoomFit")
        return TRANS ("RoomFit");
    if (name == "SyncTune")
        return TRANS ("SyncTune");
    // Any name not tested above ends here, so a new topic needs a line in this function as well as
    // in topicPlaces.
    return TRANS ("BassWeld");
}
} // namespace

// The text is also the key into the translation tables, so a change here loses the translation
// until the tables follow.
const char* const HelpComponent::storingText =
    "Store the current group acoustic settings to the memory of the TYR monitors and subwoofers. Set optional "
    "settings, like ZDT Power Saving, before storing . Stored settings will be activated when the TYR monitors and "
    "subwoofers have the Stored Switch in the ON position (if available on back panel), and are powered up without "
    "ORV.";

HelpComponent::HelpComponent (PromptService& promptService, juce::File folder, PlayerFactory factory)
    : prompts (promptService), videoFolder (std::move (folder)), makePlayer (std::move (factory))
{
    // An empty factory is replaced here, so showVideo can call it without a check. A factory that
    // is passed in has to return a player each time.
    if (makePlayer == nullptr)
        makePlayer = [] { return std::make_unique<NoVideoPlayer>(); };

    closeButton.setName ("new button");
    closeButton.setButtonText (TRANS ("Close"));
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    helpText.setName ("new label");
    helpText.setText (TRANS (storingText), juce::dontSendNotification);
    helpText.setFont (juce::Font (helpTextFontHeight, juce::Font::plain));
    helpText.setJustificationType (juce::Justification::topLeft);
    helpText.setEditable (false, false, false);
    addAndMakeVisible (helpText);

    for (const auto& place : topicPlaces)
    {
        auto* button = topicButtons.add (new juce::TextButton (topicText (place.name)));
        // The ID keeps the untranslated name, so lookups and clicks work in any language while the
        // button shows the translation.
        button->setComponentID (place.name);
        button->setRadioGroupId (topicRadioGroup);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    setSize (defaultWidth, defaultHeight);
}

HelpComponent::~HelpComponent() = default;

juce::File HelpComponent::defaultVideoFolder()
{
    return ProgramData::folder().getChildFile ("help");
}

juce::Button& HelpComponent::getTopicButton (const juce::String& topic)
{
    for (auto* button : topicButtons)
        if (button->getComponentID() == topic)
            return *button;

    // A reference must be returned, so an unknown topic stops a debug build here and gets the
    // close button in a release build.
    jassertfalse;
    return closeButton;
}

void HelpComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void HelpComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Places are measured from the right and bottom edges: on the 800 x 600 page the close button
    // stands at x 645, y 512. The help text's top is the height less 568, so 32 on that page and 2
    // on one 570 high. Its width keeps 8 free at the right: 608 of the possible 640 at a page
    // width of 800.
    closeButton.setBounds (w - closeRightGap, h - closeBottomGap, buttonWidth, buttonHeight);
    helpText.setBounds (helpTextX, h - (defaultHeight - helpTextY), juce::jmin (helpTextWidth, w - helpTextX - 8),
                        helpTextHeight);

    // The topics stand at the left edge; the window's frame may leave the page a little narrower.
    for (int i = 0; i < topicButtons.size(); ++i)
        topicButtons[i]->setBounds (juce::jmax (0, w - defaultWidth), h - (defaultHeight - topicPlaces[i].y),
                                    buttonWidth, buttonHeight);
}

void HelpComponent::buttonClicked (juce::Button* button)
{
    const auto topic = button->getComponentID();

    if (topic == "Layout")
        showVideo (layoutVideoName);
    else if (topic == "Group")
        showVideo (groupVideoName);
}

void HelpComponent::showVideo (const juce::String& fileName)
{
    // The old player is destroyed before the next one is made, so the two never exist at once; its
    // destructor also takes it off the page.
    videoArea.reset();
    videoArea = makePlayer();
    addAndMakeVisible (*videoArea);
    videoArea->setBounds (videoBounds);

    const auto loaded = videoArea->load (videoFolder.getChildFile (fileName));

    // After a failure the new player stays on the page. A load that succeeds without an open video
    // starts nothing and reports nothing.
    if (loaded.failed())
        prompts.inform (PromptService::Icon::warning, TRANS ("Couldn't load the file!"), loaded.getErrorMessage());
    else if (videoArea->isVideoOpen())
        videoArea->play();
}
