// Group Preset > "Store to Loudspeakers": the page that stores the group's settings into the devices.

#include "app/ui/MainComponent.h"
#include "app/ui/MainMenuBar.h"
#include "control/ui/MonitorControllerComponent.h"
#include "settings/ui/StoreSettingsComponent.h"
#include "ui/Utils.h"

void MainMenuBar::openStorePage()
{
    closeExtraWindows();

    StoreSettingsComponent::Services store;
    store.controller = services.controller;
    store.prompts = &prompts;

    // After a successful store the main view applies the active group again (levels and master
    // level back from what the store sent).
    store.afterStored = [this, alive = juce::Component::SafePointer<MainComponent> (&main)]
    {
        if (alive != nullptr)
            if (auto* view = getMainView())
                view->recallActiveGroup();
    };

    // The page may be larger than its least size: its texts need more room in some languages.
    auto page = std::make_unique<StoreSettingsComponent> (std::move (store));
    const int w = juce::jmax (StoreSettingsComponent::width, page->getWidth());
    const int h = juce::jmax (StoreSettingsComponent::height, page->getHeight());
    Utils::ShowInWindow (std::move (page), TRANS ("Store Group Settings to the Monitors"), w, h);
}
