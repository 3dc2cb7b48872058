#pragma once

#include "cloud/ui/CloudPageServices.h"
#include "platform/BoundedFileRead.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The support page: a problem description of at most 1000 characters, the open setup and one
    picture of the listening room as optional attachments; "Send" starts the request in its own
    progress window (CloudSupportThread), "Cancel" goes back to the main control view. */
class CloudSupport final : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int pageWidth = 600, pageHeight = 400;

    explicit CloudSupport (CloudPageServices services);
    ~CloudSupport() override;

    /** False, with the "Error" box, when the description is empty. */
    bool checkDescription();

    /** The attachment word from the attach-setup toggle and the attached picture. */
    void getAttachmentMode();

    /** Asks for a picture and attaches it when it is readable and not too large. */
    void choosePicture();
    /** Reads the chosen picture off the message thread; then shows it, or the box that says why
        not (too large, no regular file, no image). */
    void attachPicture (const juce::File& file);

    /** True from a picture's choice until it is shown or refused. */
    bool isReadingPicture() const { return readingPicture; }

    /** Takes the attached picture away. */
    void removePicture();

    juce::String getAttachment() const { return attachment; }
    bool isImageAttached() const { return imageAttached; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void mouseUp (const juce::MouseEvent& event) override;

    juce::ToggleButton& getAttachToggle() { return attachSetup; }
    juce::TextEditor& getDescriptionEditor() { return description; }
    juce::Label& getCounter() { return counter; }
    juce::Label& getHint() { return hint; }
    juce::Button& getRemoveButton() { return removeButton; }
    juce::Button& getSendButton() { return sendButton; }

private:
    /** The placeholder with the attached picture over it, both fitted and centred. */
    class ImageArea final : public juce::Component
    {
    public:
        explicit ImageArea (CloudSupport& owner) : page (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        CloudSupport& page;
    };

    /** A chosen picture as read: how the read ended, the image decoded from the bytes read. */
    struct PictureRead
    {
        BoundedFileRead::Outcome outcome = BoundedFileRead::Outcome::unreadable;
        juce::Image image;
    };

    static PictureRead readPicture (const juce::File& file);
    void showPicture (const PictureRead& read);

    void send();
    void descriptionChanged();
    void updateImageCursor();
    static juce::Image makePlaceholder();

    CloudPageServices services;
    juce::String attachment{SupportRequest::doNotAttach};
    bool imageAttached = false;
    bool readingPicture = false;
    juce::String imagePath{"NoPath"};
    juce::Image placeholder, picture;
    bool descriptionFocused = false;

    juce::Label attachLabel, imageLabel, counter, hint;
    juce::ToggleButton attachSetup;
    ImageArea imageArea{*this};
    juce::TextButton removeButton, cancelButton, sendButton;
    juce::TextEditor description;
};
