/*
 * Builds a support request from a description, an optional picture and the attach-setup toggle,
 * then hands it to a CloudSupportThread. A click on the image area leads to the file chooser, a
 * read on a JobRunner job and a return to the message thread, where the picture is shown or
 * refused with a box. Two flags steer this: readingPicture blocks a second choice while a read
 * runs, and imageAttached decides the cursor, the remove button, the attachment word and whether
 * the path is sent. Sending trims and checks the text, then works out the attachment word, in that
 * order.
 */
#include "cloud/ui/CloudSupport.h"

#include "cloud/ui/CloudSupportThread.h"
#include "cloud/ui/FirstPaintFocus.h"
#include "platform/BoundedFileRead.h"
#include "platform/JobRunner.h"
#include "platform/PromptService.h"
#include "ui/NamedControls.h"
#include "ui/TextRoom.h"

namespace
{
constexpr int editorWidth = 504, buttonWidth = 150, buttonHeight = 32, toggleSize = 24;
constexpr int imageWidth = 88, imageHeight = 50, removeSize = 18;
constexpr float editorShare = 0.6183f; // of the page's height

juce::String t (const char* text)
{
    return juce::translate (text);
}
} // namespace

// Texts and children are set up before setSize at the end, because the layout it triggers measures
// the attach label's text.
CloudSupport::CloudSupport (CloudPageServices s) : services (std::move (s)), placeholder (makePlaceholder())
{
    picture = placeholder;
    attachLabel.setText (t ("Attach current setup file with this request."), juce::dontSendNotification);
    imageLabel.setText (t ("Attach an image from your listening environment (max 15MB)."), juce::dontSendNotification);
    counter.setText ("0/" + juce::String (SupportRequest::maxDescriptionLength), juce::dontSendNotification);
    counter.setJustificationType (juce::Justification::centred);
    hint.setText (t ("Problem Description"), juce::dontSendNotification);

    for (auto* label : {&attachLabel, &imageLabel})
        label->setJustificationType (juce::Justification::centredLeft);

    for (auto* label : {&attachLabel, &imageLabel, &counter})
        addAndMakeVisible (*label);

    attachSetup.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (attachSetup);
    addAndMakeVisible (imageArea);
    // Clicks on the image area reach the page's mouseUp through this listener; the page tells them
    // apart by eventComponent.
    imageArea.addMouseListener (this, false);

    description.setMultiLine (true, true);
    description.setReturnKeyStartsNewLine (true);
    description.setInputRestrictions (SupportRequest::maxDescriptionLength);
    description.onTextChange = [this] { descriptionChanged(); };
    addAndMakeVisible (description);
    NamedControls::setName (description, "Description");

    // The hint lies over the editor's top-left corner and hands clicks to the page.
    addAndMakeVisible (hint);
    hint.addMouseListener (this, false);

    removeButton.setButtonText ("X");
    removeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    removeButton.addListener (this);
    // Added without being made visible: the button appears only while a picture is attached.
    addChildComponent (removeButton);
    removeButton.setEnabled (false);

    cancelButton.setButtonText (t ("Cancel"));
    sendButton.setButtonText (t ("Send"));

    for (auto* button : {&cancelButton, &sendButton})
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    updateImageCursor();
    setSize (pageWidth, pageHeight);
}

CloudSupport::~CloudSupport()
{
    imageArea.removeMouseListener (this);
    hint.removeMouseListener (this);
}

juce::Image CloudSupport::makePlaceholder()
{
    // A framed landscape: the picture a room photo takes the place of.
    juce::Image image (juce::Image::ARGB, 96, 64, true);
    juce::Graphics g (image);
    // The inset leaves room for the 2-pixel outline, which is centred on the frame's edge and
    // would otherwise be cut off by the image's border.
    const auto frame = image.getBounds().toFloat().reduced (2.0f);
    g.setColour (juce::Colour (0xffd8dce0));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (juce::Colour (0xff8a949e));
    g.drawRoundedRectangle (frame, 6.0f, 2.0f);
    juce::Path hills;
    hills.startNewSubPath (10.0f, 52.0f);
    hills.lineTo (34.0f, 26.0f);
    hills.lineTo (50.0f, 42.0f);
    hills.lineTo (62.0f, 32.0f);
    hills.lineTo (86.0f, 52.0f);
    hills.closeSubPath();
    g.fillPath (hills);
    g.fillEllipse (64.0f, 12.0f, 12.0f, 12.0f);
    return image;
}

void CloudSupport::ImageArea::paint (juce::Graphics& g)
{
    // The placeholder may shrink but never grows: 96x64 in the 88x50 area is scaled by 50/64 to
    // 75x50. The attached picture below has no such restriction, so a small one is enlarged to
    // fit.
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    g.drawImageWithin (page.placeholder, 0, 0, getWidth(), getHeight(), placement);

    if (page.imageAttached)
        g.drawImageWithin (page.picture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

void CloudSupport::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    // Asked for here because the page is not yet on screen in its constructor; descriptionFocused
    // keeps later paints from taking the focus again.
    focusOnFirstPaint (*this, description, descriptionFocused);
}

void CloudSupport::resized()
{
    const int left = (getWidth() - editorWidth) / 2;
    const int right = left + editorWidth;
    // The attach text takes the lines its language needs, centred on its toggle.
    const int attachWidth = editorWidth - imageWidth - 12;
    const int attachHeight = TextRoom::labelHeight (attachLabel, attachWidth, toggleSize);
    // A one-line text of height 24 sits at y = 10, level with the toggle. At height 48 centring
    // would give -2, so jmax holds it at the top edge.
    attachLabel.setBounds (left, juce::jmax (0, 10 + (toggleSize - attachHeight) / 2), attachWidth, attachHeight);
    attachSetup.setBounds (right - imageWidth / 2 - toggleSize / 2, 10, toggleSize, toggleSize);
    imageLabel.setBounds (left, 44, editorWidth - imageWidth - 12, toggleSize);
    imageArea.setBounds (right - imageWidth, 40, imageWidth, imageHeight);
    removeButton.setBounds (imageArea.getRight() - removeSize, imageArea.getY(), removeSize, removeSize);

    const int buttonY = getHeight() - 40;
    const int editorHeight = juce::roundToInt (getHeight() * editorShare);
    // The editor's share of the height gives way to the controls around it. At 600x400 the share
    // is 247 and the buttons start at 360, which would put the editor at 105; the image ends at 90
    // and needs 28 more for the counter, so the editor starts at 118 and jmin cuts its height to
    // 234.
    const int editorY = juce::jmax (imageArea.getBottom() + 28, buttonY - 8 - editorHeight);
    description.setBounds (left, editorY, editorWidth, juce::jmin (editorHeight, buttonY - 8 - editorY));
    counter.setBounds (left, editorY - 24, editorWidth, 22);
    hint.setBounds (left, editorY, editorWidth / 2, 24);
    cancelButton.setBounds (left, buttonY, buttonWidth, buttonHeight);
    sendButton.setBounds (right - buttonWidth, buttonY, buttonWidth, buttonHeight);
}

void CloudSupport::descriptionChanged()
{
    counter.setText (juce::String (description.getText().length()) + "/" +
                         juce::String (SupportRequest::maxDescriptionLength),
                     juce::dontSendNotification);
    // The hint lies over the first line of the editor, so it must go as soon as there is text.
    hint.setVisible (description.isEmpty());
}

// The hand shows only while a click would open the chooser; call this after each change of
// imageAttached.
void CloudSupport::updateImageCursor()
{
    imageArea.setMouseCursor (imageAttached ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void CloudSupport::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == &hint)
        description.grabKeyboardFocus();
    else if (event.eventComponent == &imageArea && !imageAttached && !readingPicture)
        choosePicture();
}

void CloudSupport::choosePicture()
{
    if (services.prompts == nullptr)
        return;

    // The page may be deleted while the chooser is open, hence the SafePointer. An empty File
    // means that nothing was chosen and leaves the page as it was.
    services.prompts->chooseFile (t ("Select an Image"), services.picturesFolder, "*.png; *.jpg; *.jpeg", false,
                                  [page = juce::Component::SafePointer<CloudSupport> (this)] (juce::File file)
                                  {
                                      if (page != nullptr && file != juce::File())
                                          page->attachPicture (file);
                                  });
}

void CloudSupport::attachPicture (const juce::File& file)
{
    // Stored before the outcome is known; send() passes the path on only when imageAttached is
    // true, so a refused picture's path is not used.
    imagePath = file.getFullPathName();
    readingPicture = true;

    // The user's choice may be a FIFO, a device or a file on a slow share: read away from the
    // message thread, through the bounded reader, and decoded there too.
    JobRunner::pages().run ("Support picture read",
                            [page = juce::Component::SafePointer<CloudSupport> (this), file] (RunnerJob&)
                            {
                                auto read = readPicture (file);
                                // The SafePointer is only carried through the job and tested on
                                // the message thread, where the page is deleted; a result for a
                                // deleted page is dropped.
                                juce::MessageManager::callAsync (
                                    [page, read]
                                    {
                                        if (page != nullptr)
                                            page->showPicture (read);
                                    });
                            });
}

// Static and without access to the page, so it can finish on the job's thread after the page has
// gone. The image stays invalid unless the read ended with ok and the bytes could be decoded.
CloudSupport::PictureRead CloudSupport::readPicture (const juce::File& file)
{
    PictureRead read;
    juce::MemoryBlock bytes;
    read.outcome = BoundedFileRead::readFile (file, static_cast<size_t> (SupportRequest::maxImageBytes), bytes);

    if (read.outcome == BoundedFileRead::Outcome::ok)
        read.image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());

    return read;
}

void CloudSupport::showPicture (const PictureRead& read)
{
    // Cleared before the early returns below, so that a refused picture can be followed by another
    // choice.
    readingPicture = false;
    const auto name = juce::File (imagePath).getFileName();

    switch (read.outcome)
    {
    case BoundedFileRead::Outcome::tooLarge:
        services.prompts->inform (PromptService::Icon::warning, t ("Image Size Error"),
                                  t ("Image size is too large, please select a smaller image!"));
        return;
    case BoundedFileRead::Outcome::missing:
        juce::Logger::writeToLog ("The picture " + name + " is no regular file: not attached");
        services.prompts->inform (PromptService::Icon::warning, t ("Image Error"),
                                  t ("The selected item is not a regular file, please select an image file!"));
        return;
    case BoundedFileRead::Outcome::ok:
    // A failed read leaves the image invalid, so it shares the check below with bytes that were
    // read but are no image.
    case BoundedFileRead::Outcome::unreadable:
        break;
    }

    if (!read.image.isValid())
    {
        juce::Logger::writeToLog ("The picture " + name + " could not be read: not attached");
        services.prompts->inform (PromptService::Icon::warning, t ("Image Error"),
                                  t ("The image could not be read, please select another image!"));
        return;
    }

    picture = read.image;
    // Set only after every refusal has been passed; the remove button and the cursor follow it.
    imageAttached = true;
    removeButton.setVisible (true);
    removeButton.setEnabled (true);
    updateImageCursor();
    repaint();
}

// Puts back the state from before the choice, which makes the image area clickable again.
// imagePath keeps its old value, unused while imageAttached is false.
void CloudSupport::removePicture()
{
    picture = placeholder;
    imageAttached = false;
    removeButton.setVisible (false);
    removeButton.setEnabled (false);
    updateImageCursor();
    repaint();
}

bool CloudSupport::checkDescription()
{
    // Spaces count as text here; send() trims first, so a description of blanks alone is refused
    // there.
    if (description.getText().isNotEmpty())
        return true;

    if (services.prompts != nullptr)
        services.prompts->inform (PromptService::Icon::warning, t ("Error"),
                                  t ("Problem description is empty. Describe the problem in the text box and then "
                                     "press send!"));
    return false;
}

void CloudSupport::getAttachmentMode()
{
    // Stores the word in a member instead of returning it; send() must call this before it reads
    // attachment, or a word from an earlier state would go out.
    attachment = SupportRequest::attachmentWord (attachSetup.getToggleState(), imageAttached);
}

void CloudSupport::buttonClicked (juce::Button* button)
{
    if (button == &removeButton)
        removePicture();
    else if (button == &cancelButton)
    {
        // Nothing may touch a member after this call, so the branch ends here.
        if (services.showMainView)
            services.showMainView(); // deletes this page
    }
    else if (button == &sendButton)
        send();
}

void CloudSupport::send()
{
    // Passing true reports the change, so the counter and the hint follow the trimmed text: "  hum
    // " becomes "hum" and counts 3.
    description.setText (description.getText().trim(), true);

    if (!checkDescription())
        return;

    // The page keeps no pointer to the window it starts. An empty path stands for no picture.
    getAttachmentMode();
    (new CloudSupportThread (attachment, description.getText(), imageAttached ? imagePath : juce::String(), services))
        ->launchThread();
}
