#include "app/ui/MainComponent.h"

#include "app/LanguageTables.h"
#include "app/StartTrace.h"
#include "app/ui/Language.h"
#include "control/ui/MonitorControllerComponent.h"
#include "resources/EmbeddedResources.h"
#include "ui/ControlLog.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

namespace
{
MainComponent* instance = nullptr;

/** The strip under the page that holds the logo, and where the logo sits in it. */
constexpr int logoStrip = 40;
constexpr int logoFromBottom = 32;
constexpr int logoHeight = 16;
/** The menu bar's height: JUCE's default. */
constexpr int menuBarHeight = 24;

/** Pages that a change of language rebuilds as they are; any other page gives way to a new layout. */
const char* const rebuiltPages[] = {PageIds::monitorController, PageIds::editGroup,  PageIds::calibrate,
                                    PageIds::syncTune,          PageIds::roDor,      PageIds::refCal,
                                    PageIds::cloudSupport,      PageIds::cloudLogin, PageIds::cloudOpen,
                                    PageIds::cloudUserSpace};
} // namespace

MainComponent::MainComponent (juce::PropertySet& userSettings, SetupSource& setupSource, PromptService& promptService,
                              PageFactory pageFactory, MenuServices menuServices, FirstPage firstPage)
    : settings (userSettings), setup (setupSource), prompts (promptService), pages (std::move (pageFactory)),
      tooltipWindow (userSettings), firstPageTime (firstPage),
      menus (std::make_unique<MainMenuBar> (*this, userSettings, promptService, std::move (menuServices)))
{
    instance = this;
    setOpaque (true); // paint fills it whole: the window need not paint beneath it

    auto& theme = isDarkTheme() ? darkLookAndFeel : lightLookAndFeel;
    setLookAndFeel (&theme);
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    Utils::ApplyLanguageFrom (settings);

    for (const auto& name : LanguageTables::englishNames())
        languageNames.set (name, TRANS (name));

    attachMenuBar();
    showFirstPage();
    loadThemeIcon();
    setSize (startWidth, startHeight);
}

MainComponent::~MainComponent()
{
    if (windowFollowed != nullptr)
        windowFollowed->removeComponentListener (this);

    menuBar.setModel (nullptr);
    closePageBoxes();
    replacedPages.deleteNow();
    currentPage.reset();
    setLookAndFeel (nullptr);

    auto* defaultLookAndFeel = &juce::LookAndFeel::getDefaultLookAndFeel();

    if (defaultLookAndFeel == &darkLookAndFeel || defaultLookAndFeel == &lightLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (instance == this)
        instance = nullptr;
}

MainComponent* MainComponent::getInstance()
{
    return instance;
}

bool MainComponent::isDarkTheme() const
{
    return KorvanLookAndFeel::isDarkThemeName (settings.getValue ("theme", "dark"));
}

void MainComponent::showFirstPage()
{
    // The start reads the last used setup on a worker (it may lie on a share that answers slowly):
    // the window shows no page until the read has come back, then the page its outcome calls for.
    setup.whenSetupRead (
        [self = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (self == nullptr)
                return;

            if (self->firstPageTime == FirstPage::afterFirstPaint && !self->painted)
                self->firstPageWaits = true;
            else if (self->currentPage == nullptr) // a page shown meanwhile (a setup the user opened) stays
                self->chooseFirstPage();
        });
}

void MainComponent::buildFirstPageAfterThisPaint()
{
    if (!firstPageWaits)
        return;

    // Built in the next turn: this paint puts the window's frame on the screen first.
    firstPageWaits = false;
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (self != nullptr && self->currentPage == nullptr)
                self->chooseFirstPage();

            StartTrace::mark ("first page");
        });
}

void MainComponent::chooseFirstPage()
{
    if (setup.isSetupLoaded() || !setup.templateExists())
    {
        installPage (setup.isSetupLoaded() ? buildMainView() : buildLayoutPage());
        return;
    }

    // The page comes with the answer; until then the window shows none.
    prompts.ask (TRANS ("Load Template ORV Setup"),
                 TRANS ("No previous setup found but a templete ORV setup exists. Do you want to load it?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [self = juce::Component::SafePointer<MainComponent> (this)] (PromptService::Reply load)
                 {
                     // Closed by a close or a quit: what follows is theirs.
                     if (self == nullptr || self->currentPage != nullptr || load.closed)
                         return;

                     if (!load)
                     {
                         self->installPage (self->buildLayoutPage());
                         return;
                     }

                     // The template is copied and read on a worker; the main view comes after.
                     self->setup.importTemplateSetup (
                         [self] (bool)
                         {
                             if (self != nullptr && self->currentPage == nullptr)
                                 self->installPage (self->buildMainView());
                         });
                 });
}

std::unique_ptr<juce::Component> MainComponent::buildMainView()
{
    return pages.create (PageIds::monitorController);
}

std::unique_ptr<juce::Component> MainComponent::buildLayoutPage()
{
    return buildPage (PageIds::createLayout);
}

std::unique_ptr<juce::Component> MainComponent::buildPage (const juce::String& pageId)
{
    if (auto page = pages.create (pageId))
        return page;

    juce::Logger::writeToLog ("The page " + pageId + " is not available yet: showing the main control view");
    return buildMainView();
}

void MainComponent::attachMenuBar()
{
    menuBar.setModel (this);

    if (menuBar.getParentComponent() != this)
        addAndMakeVisible (menuBar, 0);
}

void MainComponent::installPage (std::unique_ptr<juce::Component> page)
{
    if (currentPage != nullptr)
    {
        removeChildComponent (currentPage.get());
        currentPage->setVisible (false);
        replacedPages.deleteLater (std::move (currentPage));
    }

    currentPage = std::move (page);

    if (currentPage != nullptr)
        addAndMakeVisible (*currentPage);

    resized();
    pageToReport = currentPage != nullptr ? currentPage->getComponentID() : juce::String();
}

void MainComponent::paintOverChildren (juce::Graphics&)
{
    if (pageToReport.isEmpty() || currentPage == nullptr || !currentPage->isShowing())
        return;

    // The page has been laid out and painted; whatever it does on its first paint (an editor that
    // takes the focus) is posted before this, so the line comes once the page takes input.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<MainComponent> (this),
         page = juce::Component::SafePointer<juce::Component> (currentPage.get()), id = pageToReport]
        {
            if (self != nullptr && page != nullptr && page == self->currentPage.get())
                self->reportPage (*page, id);
        });
    pageToReport.clear();
}

void MainComponent::reportPage (juce::Component& page, const juce::String& id)
{
    auto* window = getTopLevelComponent();

    if (window != windowFollowed.getComponent())
    {
        if (windowFollowed != nullptr)
            windowFollowed->removeComponentListener (this);

        windowFollowed = window;
        window->addComponentListener (this);
    }

    ControlLog::logPage (page);
    juce::Logger::writeToLog ("Showing the page " + id);
}

void MainComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Where the controls lie on the screen has changed: the page reported is logged anew (a page
    // not reported yet is logged when it is).
    if (currentPage != nullptr && pageToReport.isEmpty() && currentPage->isShowing())
        ControlLog::logPage (*currentPage);
}

void MainComponent::closePageBoxes()
{
    // Whatever the page showing opened (a question, a chooser, a dialog, a panel) goes with it,
    // closed (a question or a chooser answered as closed), before anything of the next page is
    // read or built.
    OpenBoxes::closeAll (OpenBoxes::Scope::page);
}

void MainComponent::showPage (std::unique_ptr<juce::Component> page)
{
    closePageBoxes();
    attachMenuBar();
    installPage (std::move (page));
}

void MainComponent::showPage (const juce::String& pageId)
{
    // The boxes close before the next page is built: one that its building opens stays.
    closePageBoxes();
    attachMenuBar();
    installPage (buildPage (pageId));
}

bool MainComponent::isMainViewShowing() const
{
    return currentPage != nullptr && currentPage->getComponentID() == PageIds::monitorController;
}

void MainComponent::closeCurrentPage()
{
    closePageBoxes();
    installPage (nullptr);
    replacedPages.deleteNow();
}

void MainComponent::setLongJobWatch (std::function<bool()> running)
{
    longJobRunning = std::move (running);
}

bool MainComponent::isLongJobRunning() const
{
    return longJobRunning != nullptr && longJobRunning();
}

void MainComponent::recallActiveGroup()
{
    if (auto* view = dynamic_cast<MonitorControllerComponent*> (getCurrentPage()))
        view->recallActiveGroup();
}

void MainComponent::showMainPage()
{
    // Reading the setup again replaces every device and group, also those a running job works
    // with: the page stays until the job has ended.
    if (isLongJobRunning())
    {
        juce::Logger::writeToLog ("A long job runs: the page stays and the setup is not read again");
        return;
    }

    // The setup is read on a worker: no page shows the devices it replaces meanwhile, and the
    // page comes with the read's outcome.
    closePageBoxes();
    attachMenuBar();
    installPage (nullptr);
    setup.loadLastUsedSetup (
        [self = juce::Component::SafePointer<MainComponent> (this)]
        {
            // A page shown meanwhile (a setup the user opened) stays.
            if (self == nullptr || self->currentPage != nullptr)
                return;

            if (self->setup.isSetupLoaded())
            {
                self->installPage (self->buildMainView());
                return;
            }

            self->setup.importTemplateSetup (
                [self] (bool imported)
                {
                    if (self != nullptr && self->currentPage == nullptr)
                        self->installPage (imported ? self->buildMainView() : self->buildLayoutPage());
                });
        });
}

void MainComponent::ReplacedPages::deleteLater (std::unique_ptr<juce::Component> page)
{
    pages.push_back (std::move (page));
    triggerAsyncUpdate();
}

void MainComponent::ReplacedPages::deleteNow()
{
    cancelPendingUpdate();
    auto deleting = std::move (pages);
    pages.clear();
}

void MainComponent::deleteReplacedPages()
{
    replacedPages.deleteNow();
}

void MainComponent::setTheme (bool dark)
{
    auto& theme = dark ? darkLookAndFeel : lightLookAndFeel;
    settings.setValue ("theme", dark ? "dark" : "light");
    setLookAndFeel (&theme);
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    Utils::ApplyLanguageFrom (settings);
    repaint();
}

void MainComponent::setLanguage (const juce::String& language)
{
    closePageBoxes();
    settings.setValue ("language", language);
    Utils::ApplyLanguageFrom (settings);

    for (const auto& name : LanguageTables::englishNames())
        languageNames.set (name, TRANS (name));

    const auto pageId = currentPage != nullptr ? currentPage->getComponentID() : juce::String();
    const bool rebuilt = std::any_of (std::begin (rebuiltPages), std::end (rebuiltPages),
                                      [&pageId] (const char* id) { return pageId == id; });
    auto page = rebuilt ? pages.create (pageId) : nullptr;
    attachMenuBar();
    installPage (page != nullptr ? std::move (page) : buildLayoutPage());
    menuItemsChanged();
    repaint();
}

void MainComponent::loadThemeIcon()
{
    logoDrawable = juce::Drawable::createFromSVG (*juce::parseXML (EmbeddedResources::findText ("logo_svg")));

    if (logoDrawable != nullptr && !isDarkTheme())
        logoDrawable->replaceColour (juce::Colours::white, juce::Colour (lightLogoColour));
}

void MainComponent::lookAndFeelChanged()
{
    loadThemeIcon();
    repaint();
}

void MainComponent::paint (juce::Graphics& g)
{
    if (!painted)
    {
        painted = true;
        StartTrace::mark ("main window painted");
        buildFirstPageAfterThisPaint();
    }

    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));

    if (logoDrawable != nullptr)
        logoDrawable->drawWithin (
            g, juce::Rectangle<int> (0, getHeight() - logoFromBottom, getWidth(), logoHeight).toFloat(),
            juce::RectanglePlacement::centred, 1.0f);
}

juce::Rectangle<int> MainComponent::pageArea (int width, int height)
{
    const auto menuHeight = juce::jmin (height, menuBarHeight);
    return {0, menuHeight, width, height - menuHeight - juce::jmin (height - menuHeight, logoStrip)};
}

void MainComponent::resized()
{
    menuBar.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), menuBarHeight));

    if (currentPage != nullptr)
        currentPage->setBounds (pageArea (getWidth(), getHeight()));
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return MainMenuBar::getNames();
}

juce::PopupMenu MainComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    return menus->getMenu (menuIndex);
}

void MainComponent::menuItemSelected (int menuItemID, int menuIndex)
{
    menus->perform (menuIndex, menuItemID);
    menuItemsChanged(); // the names follow a change of language
}
