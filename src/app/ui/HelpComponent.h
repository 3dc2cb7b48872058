#pragma once

#include "app/ui/HelpVideoPlayer.h"
#include "platform/PromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The help page: a column of topic buttons, a paragraph of help text and a video area. "Layout"
    and "Group" each replace the video area by a new one playing the topic's video; the other
    topics and "Close" do nothing (the window's own close button closes it). A video that cannot be
    loaded is reported as "Couldn't load the file!" with the reason. */
class HelpComponent final : public juce::Component, private juce::Button::Listener
{
public:
    using PlayerFactory = std::function<std::unique_ptr<HelpVideoPlayer>()>;

    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 600;

    /** The topic videos, in the help folder of the program's data folder. */
    static constexpr const char* layoutVideoName = "layout.mp4";
    static constexpr const char* groupVideoName = "group.mp4";

    /** videoFolder holds the topic videos; makePlayer makes each video area (NoVideoPlayer by
        default). */
    HelpComponent (PromptService& prompts, juce::File videoFolder = defaultVideoFolder(),
                   PlayerFactory makePlayer = {});
    ~HelpComponent() override;

    /** "help" in the program's data folder (ProgramData). */
    static juce::File defaultVideoFolder();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Button& getTopicButton (const juce::String& topic);
    juce::Button& getCloseButton() { return closeButton; }
    const juce::Label& getHelpText() const { return helpText; }
    HelpVideoPlayer* getVideoArea() const { return videoArea.get(); }

    /** The storing paragraph, as the help text shows it before translation. */
    static const char* const storingText;

private:
    void buttonClicked (juce::Button*) override;
    void showVideo (const juce::String& fileName);

    PromptService& prompts;
    juce::File videoFolder;
    PlayerFactory makePlayer;
    juce::TextButton closeButton;
    juce::Label helpText;
    juce::OwnedArray<juce::TextButton> topicButtons;
    std::unique_ptr<HelpVideoPlayer> videoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpComponent)
};
