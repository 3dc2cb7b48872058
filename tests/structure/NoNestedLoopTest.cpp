#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** The calls of the file that turn the message loop inside the caller's turn of it: JUCE's modal
    loops and the synchronous boxes, choosers and menus built on them. Their asynchronous twins
    (showAsync, showMessageBoxAsync, launchAsync, enterModalState with a callback, showMenuAsync)
    hand their answer to a callback instead. */
std::vector<std::string> nestedLoopCalls (const SourceFile& file)
{
    static const std::set<std::string> nested{"runModalLoop",
                                              "runDispatchLoop",
                                              "runDispatchLoopUntil",
                                              "runEventLoopForCurrentComponent",
                                              "showModalDialog",
                                              "showMessageBox",
                                              "showOkCancelBox",
                                              "showYesNoCancelBox",
                                              "showYesNoBox",
                                              "browseForFileToOpen",
                                              "browseForFileToSave",
                                              "browseForDirectory",
                                              "browseForMultipleFilesToOpen",
                                              "browseForMultipleFilesOrDirectories",
                                              "browseForFilesOrDirectories",
                                              "showAt",
                                              "runThread"};
    return file.placesOfCalls (nested);
}
} // namespace

// Nothing of the program turns the message loop from inside one of its own callbacks: a box, a
// question, a chooser or a menu answers through a callback. A nested loop runs whatever the
// window system sends (a close, a quit, a timer) inside a half-done turn of the outer one; JUCE
// 7.0.5's Linux run loop then walks a list its nested turn has changed. JUCE's own switch for
// this (JUCE_MODAL_LOOPS_PERMITTED) would take runDispatchLoopUntil from the tests as well, which
// turn the loop that way on purpose, so the program's sources are held to it here.
TEST (NoNestedLoop, NoSourceOfTheProgramTurnsTheMessageLoopItself)
{
    size_t files = 0;

    for (const auto& file : SourceTree::read())
    {
        ++files;

        for (const auto& place : nestedLoopCalls (file))
            ADD_FAILURE() << place;
    }

    EXPECT_GT (files, 300u) << "the sources were not found under " << SourceTree::folder().getFullPathName();
}

TEST (NoNestedLoop, TheCheckFindsEveryCall)
{
    const SourceFile file ("ui/SomeDialog.cpp", R"(
        void SomeDialog::ask()
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "a", "b");
            const bool yes = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "a", "b");
            juce::FileChooser chooser ("Open");
            if (chooser.browseForFileToOpen()) {}
            box->enterModalState (true, callback, true);
            const int answer = box->runModalLoop();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
    )");

    const std::vector<std::string> expected{
        "ui/SomeDialog.cpp:5 showOkCancelBox", "ui/SomeDialog.cpp:7 browseForFileToOpen",
        "ui/SomeDialog.cpp:9 runModalLoop", "ui/SomeDialog.cpp:10 runDispatchLoopUntil"};
    EXPECT_EQ (nestedLoopCalls (file), expected);
}
