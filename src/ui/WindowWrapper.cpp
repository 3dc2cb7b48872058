#include "ui/WindowWrapper.h"

#include "ui/BoxLog.h"
#include "ui/ClosingWindowContent.h"
#include "ui/KorvanLookAndFeel.h"

#include <cmath>

WindowWrapper::WindowWrapper (std::unique_ptr<juce::Component> content, const juce::String& title,
                              juce::Colour backgroundColour)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    setContentOwned (content.release(), false);
}

WindowWrapper::~WindowWrapper()
{
    // Off the screen before the line says it is closed.
    setVisible (false);
    BoxLog::waitUntilOffScreen();
    juce::Logger::writeToLog ("Window closed: " + getName());
}

void WindowWrapper::settleContent()
{
    if (auto* closing = dynamic_cast<ClosingWindowContent*> (getContentComponent()))
        closing->windowClosing();
}

void WindowWrapper::closeButtonPressed()
{
    settleContent();
    delete this;
}

int WindowWrapper::titleRoom (juce::DocumentWindow& window)
{
    // DocumentWindow::paint's room: 6 pixels from each edge, and an eighth of the distance to the
    // far edge clear of the buttons.
    const auto bar = window.getTitleBarArea();
    int left = 6, right = bar.getWidth() - 6;

    for (auto* button : {window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton()})
        if (button != nullptr)
        {
            if (button->getX() < window.getWidth() / 2) // the buttons on the left
                left = juce::jmax (left, button->getRight() + (window.getWidth() - button->getRight()) / 8);
            else
                right = juce::jmin (right, button->getX() - button->getX() / 8);
        }

    return juce::jmax (1, right - left);
}

void WindowWrapper::widenForTitle (int maxWidth)
{
    const auto needed = (int)std::ceil (
        KorvanLookAndFeel::titleBarFont (getTitleBarArea().getHeight()).getStringWidthFloat (getName()));

    // The buttons move with the width: a few steps reach it.
    for (int step = 0; step < 8 && titleRoom (*this) < needed && getWidth() < maxWidth; ++step)
        setSize (juce::jmin (maxWidth, getWidth() + (needed - titleRoom (*this)) * 8 / 7 + 1), getHeight());
}
