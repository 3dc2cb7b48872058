// The Group Preset menu (adding, duplicating and deleting groups, their editing and calibration pages,
// the preset levels) and the Setup menu (power, the knob, the level limit, the LEDs, the layout).

#include "app/ui/MainComponent.h"
#include "app/ui/MainMenuBar.h"
#include "calibration/ui/ProfilerComponent.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/MainController.h"
#include "layout/ui/GroupPresetInfoComponent.h"

// Maps the chosen item's id to one action; an id without a case does nothing. The null check here
// also covers the helpers below: they dereference services.controller without testing it, so a new
// caller of theirs has to test it first.
void MainMenuBar::performGroupPreset (int number)
{
    namespace G = MenuItems::GroupPreset;

    if (services.controller == nullptr)
        return;

    switch (number)
    {
    case G::add:
        addGroup();
        break;
    case G::duplicate:
        duplicateGroup();
        break;
    case G::edit:
        showGroupPage (PageIds::editGroup);
        break;
    case G::calibrate:
        showGroupPage (PageIds::calibrate);
        break;
    case G::standardLoudness:
        main.showPage (PageIds::refCal);
        break;
    case G::viewSummary:
        viewGroupSummary();
        break;
    case G::remove:
        deleteGroup();
        break;
    case G::tonecraft:
        openTonecraft();
        break;
    case G::setPreset1:
        storeCurrentLevelAsPreset (1);
        break;
    case G::setPreset2:
        storeCurrentLevelAsPreset (2);
        break;
    case G::storeToLoudspeakers:
        openStorePage();
        break;
    default:
        break;
    }
}

// The page change is handed over as a callback, which holds its own copy of pageId and so doesn't
// depend on the caller's string. The group is saved before the new page is shown, and solo and
// mute are cleared last.
void MainMenuBar::showGroupPage (const juce::String& pageId)
{
    // A closing editor's answer (a store in the active group) is saved back with the group, and
    // its question is not closed unanswered by the next page.
    afterExtraWindowsClosed (
        [this, pageId]
        {
            saveBack();
            main.showPage (pageId);
            services.controller->clearSoloMute();
        });
}

void MainMenuBar::viewGroupSummary()
{
    showDialog (std::make_unique<GroupPresetInfoComponent> (*services.controller), TRANS ("Group Preset Summary"),
                summaryDialogWidth, summaryDialogHeight);
}

void MainMenuBar::openTonecraft()
{
    ProfilerComponent::Options options;
    // Runs when the user leaves the page, not when this method returns. The view is looked up at
    // that moment, and without one the tooltip update is skipped.
    options.afterLeave = whileAlive (
        [this]
        {
            if (auto* view = getMainView())
                view->updateGroupPresetTooltip();
        });
    ProfilerComponent::open (*services.controller, prompts, std::move (options));
}

// Returns true when the group is refused, and the user has then already been told, so callers just
// return. groups is the count before the new one: at maxGroups - 1 one more is let through, at
// maxGroups none, so the count ends at the maximum at most.
bool MainMenuBar::refuseEleventhGroup (int groups)
{
    if (groups < MenuItems::GroupPreset::maxGroups)
        return false;

    prompts.inform (PromptService::Icon::info, TRANS ("Info"), TRANS ("No more group presets allowed."));
    return true;
}

void MainMenuBar::addGroup()
{
    // Checked before the extra windows are closed: a refusal leaves them as they are and saves
    // nothing.
    if (refuseEleventhGroup (static_cast<int> (latestSnapshot()->groups.size())))
        return;

    afterExtraWindowsClosed (
        [this]
        {
            saveBack();
            services.controller->addGroup();
            // The edit page waits for the queued commands, because the new group has to exist
            // before the page that edits it is shown.
            afterQueuedCommands (
                [this]
                {
                    main.showPage (PageIds::editGroup);
                    services.controller->clearSoloMute();
                });
        });
}

void MainMenuBar::duplicateGroup()
{
    if (refuseEleventhGroup (static_cast<int> (latestSnapshot()->groups.size())))
        return;

    // What a closing editor's answer posts (a store in the active group) runs before the group is
    // copied.
    afterExtraWindowsClosed ([this] { services.controller->duplicateActiveGroup ([this] { followGroupChange(); }); });
}

// Asks first and counts later: the check for the last group is made in removeActiveGroup, after
// the answer. With one group left the user therefore still gets the question, and a Yes then leads
// to the refusal there.
void MainMenuBar::deleteGroup()
{
    prompts.ask (TRANS ("Notification"), TRANS ("The current group will be deleted, are you sure you want to proceed?"),
                 TRANS ("Yes"), TRANS ("No"),
                 whileAlive<PromptService::Reply> (
                     [this] (PromptService::Reply yes)
                     {
                         // Closed by a quit or a close: what comes next is theirs (the windows'
                         // questions are asked there, not inside the close).
                         if (yes.closed)
                             return;

                         // The windows close whatever the user answered; a closing editor's
                         // answer (a store in the active group) comes before the deletion.
                         afterExtraWindowsClosed (
                             [this, yes = yes.ok]
                             {
                                 if (yes)
                                     removeActiveGroup();
                             });
                     }));
}

// Counts the groups when the deletion is due rather than when the question was asked, since a
// closing window may have run commands in between. With 2 groups one is deleted and one stays;
// with 1 the user is told and nothing changes.
void MainMenuBar::removeActiveGroup()
{
    auto& controller = *services.controller;

    if (static_cast<int> (latestSnapshot()->groups.size()) <= 1)
    {
        prompts.inform (PromptService::Icon::info, TRANS ("Info"),
                        TRANS ("The last group cannot be deleted, there must be at least one group."));
        return;
    }

    // The follow-up is passed as a callback instead of being called on the next line, so that it
    // saves and shows the groups as they are after the deletion.
    controller.deleteActiveGroup ([this] { followGroupChange(); });
}

// Shared last step of duplicating and deleting a group, passed to the controller as the completion
// callback by both.
void MainMenuBar::followGroupChange()
{
    // Once the controller thread made it: the file holds it and the main view shows it.
    saveBack();
    showMainView();

    // Looked up only after showMainView, as another page may have been in front until then.
    if (auto* view = getMainView())
        view->recallActiveGroup();
}

// which is the preset's number, 1 or 2. The volume is read when the item is chosen, so a later
// turn of the level doesn't alter what is stored. The buttons are refreshed in the callback, once
// the controller reports back.
void MainMenuBar::storeCurrentLevelAsPreset (int which)
{
    services.controller->setPresetLevel (which, services.controller->getCurrentVolume(),
                                         [this]
                                         {
                                             if (auto* view = getMainView())
                                                 view->refreshStateButtons();
                                         });
}

//==============================================================================
void MainMenuBar::performSetup (int number)
{
    namespace S = MenuItems::Setup;
    auto* controller = services.controller;

    if (controller == nullptr)
        return;

    // A copy, so it doesn't depend on how long the snapshot lives. The toggles below send the
    // opposite of what it holds: with knobEnabled true, the knob item calls setKnobEnabled
    // (false).
    const auto controls = latestSnapshot()->controls;

    switch (number)
    {
    case S::automaticWakeUp:
        controller->setAutomaticPowerUp (!controls.automaticPowerUp);
        break;
    case S::automaticShutDown:
        controller->setAutomaticShutDown (!controls.automaticShutDown);
        break;
    case S::wakeUpAll:
    case S::shutDownAll:
        // Both ids share this call, and the comparison picks the direction: shutDownAll gives
        // true, wakeUpAll gives false.
        controller->setSystemStandby (number == S::shutDownAll);
        break;
    case S::knob:
        controller->setKnobEnabled (!controls.knobEnabled);
        break;
    case S::setLevelLimit:
    case S::removeLevelLimit:
        // True takes the current level as the limit, false removes the limit.
        chooseLevelLimit (number == S::setLevelLimit);
        break;
    case S::ledOn:
    case S::ledOff:
        // The value runs against the intuitive sense: ledOff sends 1 and ledOn sends 0.
        controller->setLedState (number == S::ledOff ? 1 : 0);
        break;
    case S::editLayout:
        main.showPage (PageIds::openLayout);
        break;
    default:
        break;
    }
}

// Setting and removing use the same controller call; a removal passes 0.0f. Label, save and
// message wait for the callback, and the message shows the limit the controller hands back, not
// the volume read here.
void MainMenuBar::chooseLevelLimit (bool toCurrentLevel)
{
    auto& controller = *services.controller;
    controller.setLevelLimit (toCurrentLevel ? controller.getCurrentVolume() : 0.0f,
                              [this, toCurrentLevel] (float limit)
                              {
                                  // The label is shown for a set limit and hidden for a removed
                                  // one. Without a main view only this step is skipped: the save
                                  // and the message still follow.
                                  if (auto* view = getMainView())
                                      view->getMaxLevelLabel().setVisible (toCurrentLevel);

                                  saveBack();
                                  prompts.inform (PromptService::Icon::info, TRANS ("Info"),
                                                  toCurrentLevel ? TRANS ("Max level restriction is set to ") +
                                                                       juce::String (limit) + TRANS (" dB.")
                                                                 : TRANS ("Max level restriction is removed."));
                              });
}
