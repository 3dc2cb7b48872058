// The File menu: a new setup, opening, the recent files, saving, saving under a new name, the
// older-version import and exit.

#include "app/DamagedSetupNotice.h"
#include "app/ui/MainComponent.h"
#include "app/ui/MainMenuBar.h"
#include "controller/MainController.h"
#include "setup/SetupNames.h"
#include "setup/SetupSaveDialog.h"

void MainMenuBar::performFile (int number)
{
    namespace F = MenuItems::File;

    if (services.controller == nullptr)
        return;

    switch (number)
    {
    case F::newSetup:
        newSetup();
        break;
    case F::open:
        openSetup();
        break;
    case F::save:
        saveSetup();
        break;
    case F::saveAs:
        saveSetupAs();
        break;
    case F::openFromCloud:
        afterExtraWindowsClosed (
            [this]
            {
                if (saveBack())
                    cloudActions->openFromCloud();
            });
        break;
    case F::saveToCloud:
        afterExtraWindowsClosed ([this] { cloudActions->saveToCloud(); });
        break;
    case F::importOldSetup:
        importOldSetup();
        break;
    case F::exit:
        closeExtraWindows(); // an editor with unconfirmed changes asks before the program goes

        if (services.quit)
            services.quit();
        break;
    default:
        if (number >= F::firstRecent && number <= F::lastRecent)
            openRecent (number - F::firstRecent);
        break;
    }
}

void MainMenuBar::newSetup()
{
    afterExtraWindowsClosed (
        [this]
        {
            auto& controller = *services.controller;

            if (!saveBack())
                return;

            controller.prepareDevicesForNewLayout();
            main.closeCurrentPage(); // no page outlives the device list it shows
            controller.newSetup();
            afterQueuedCommands ([this] { main.showPage (PageIds::createLayout); });
        });
}

void MainMenuBar::openSetup()
{
    afterExtraWindowsClosed (
        [this]
        {
            prompts.chooseFile (TRANS ("ORV4 - Open the TYR File..."), getSetupFilesFolder(), SetupFileName::pattern,
                                false,
                                whileAlive<juce::File> (
                                    [this] (juce::File file)
                                    {
                                        if (file != juce::File() && saveBack())
                                            readSetupAndShowIt (file, false);
                                    }));
        });
}

void MainMenuBar::openRecent (int index)
{
    const auto path = services.controller->getRecentFiles()[index];

    afterExtraWindowsClosed (
        [this, path]
        {
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && saveBack())
                readSetupAndShowIt (juce::File (path), false);
        });
}

void MainMenuBar::importOldSetup()
{
    afterExtraWindowsClosed (
        [this]
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                    .getChildFile ("Korvan/ORVv3/Setup Files");
            prompts.chooseFile (TRANS ("ORV4 - Import ORV3 Setup..."), folder, SetupFileName::pattern, false,
                                whileAlive<juce::File> (
                                    [this] (juce::File file)
                                    {
                                        // Written back first, as before every other change of
                                        // setup: the import replaces it.
                                        if (file != juce::File() && saveBack())
                                            readSetupAndShowIt (file, true);
                                    }));
        });
}

void MainMenuBar::readSetupAndShowIt (const juce::File& file, bool oldVersion)
{
    auto& controller = *services.controller;
    main.closeCurrentPage(); // no page outlives the device list it shows
    const auto path = file.getFullPathName();

    // The file is read on a worker (it may lie in a folder that answers slowly): the window keeps
    // answering, and what follows comes with the read's result.
    auto shown = whileAlive<bool> (
        [this, file, path] (bool read)
        {
            const auto damage = services.controller->getSetupReadDamage();

            if (!read)
                prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                                TRANS ("The setup file could not be read: ") + path +
                                    (damage.isEmpty() ? juce::String() : "\n\n" + damage.joinIntoString ("\n")));
            else if (!damage.isEmpty())
                DamagedSetupNotice::tell (prompts, file, damage);

            // The read setup is put in place on the controller thread: the view shows it after that.
            afterQueuedCommands ([this] { showMainView(); });
        });

    if (oldVersion)
        controller.importOldVersionSetupAsync (path, std::move (shown));
    else
        controller.readSetupAsync (path, std::move (shown));
}

void MainMenuBar::saveSetup()
{
    afterExtraWindowsClosed (
        [this]
        {
            // A setup that has no file yet is given one, as "Save As..." does.
            if (services.controller->getSetupPath().isEmpty())
                saveSetupAs();
            else
                saveBack (true);
        });
}

void MainMenuBar::saveSetupAs()
{
    afterExtraWindowsClosed (
        [this]
        {
            SetupSaveDialog::choose (prompts, getSetupFilesFolder().getFullPathName(),
                                     whileAlive<SetupSaveDialog::Choice> (
                                         [this] (SetupSaveDialog::Choice choice)
                                         {
                                             if (choice.outcome == SetupSaveDialog::Choice::invalidName)
                                                 return; // the page stays; the user chooses the item again

                                             // Closed by a quit or a close: what comes next is theirs.
                                             if (choice.closed)
                                                 return;

                                             if (choice.outcome == SetupSaveDialog::Choice::chosen)
                                                 writeSetup (choice.file.getFullPathName(), true, true);

                                             showMainView();
                                         }));
        });
}
