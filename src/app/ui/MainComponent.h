#pragma once

#include "app/SetupSource.h"
#include "app/ui/MainMenuBar.h"
#include "app/ui/ORVTooltip.h"
#include "app/ui/PageFactory.h"
#include "platform/PromptService.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/PageNavigation.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's content: the menu bar, one page at a time and the logo strip under it. It owns
    both themes and picks one from the user setting "theme". Pages move on with showPage and go
    back with showMainPage; the page that calls either is deleted after the switch, once the message
    loop runs again, so it may still return from its own callback safely. On every route a page
    goes (a switch, the main view again, its close, a change of language, the window's end) the
    questions, choosers, dialogs and panels still open are answered as Cancel and closed first
    (OpenBoxes), before anything of the next page is read or built. */
class MainComponent final : public juce::Component,
                            public juce::MenuBarModel,
                            public PageHost,
                            private juce::ComponentListener
{
public:
    /** menus gives the menu bar the controller and the program's commands and dialogs; without a
        controller only the Settings and Help menus have items. */
    MainComponent (juce::PropertySet& settings, SetupSource& setup, PromptService& prompts, PageFactory pages,
                   MenuServices menus = {});
    ~MainComponent() override;

    /** The main component of the main window, or nullptr while there is none. */
    static MainComponent* getInstance();

    /** Replaces the current page by page (owned from now on) and lays it out. */
    void showPage (std::unique_ptr<juce::Component> page);

    /** Shows a new page of that id; an id without a page shows the main control view instead. */
    void showPage (const juce::String& pageId) override;

    /** Reads the last used setup again and shows a new main control view (the layout wizard when no
        setup and no template can be read). The read runs on a worker: no page shows until it has
        come back. While a long job runs nothing happens: the setup it works on is never read again
        under it (the page stays; the job's window is modal). */
    void showMainPage() override;

    /** The main control view, when it is the page showing, applies the active group again. */
    void recallActiveGroup() override;

    /** What tells whether a long job runs (a measurement, a phase sweep, a cloud transfer, ...);
        without it none does. */
    void setLongJobWatch (std::function<bool()> running);
    bool isLongJobRunning() const;

    /** Switches the theme: this component's and JUCE's default look and feel, the stored "theme"
        and the language's font on the new default. */
    void setTheme (bool dark);

    /** Stores "language", installs its table and rebuilds the current page so that it is translated. */
    void setLanguage (const juce::String& language);

    /** True while the current page is the main control view. */
    bool isMainViewShowing() const;

    /** Takes the current page away and deletes it at once (before the setup it shows is replaced);
        the next showPage puts a new one in. */
    void closeCurrentPage();

    /** Makes the logo for the current theme (white on dark, green on light). */
    void loadThemeIcon();

    juce::Component* getCurrentPage() const noexcept { return currentPage.get(); }
    juce::MenuBarComponent& getMenuBar() noexcept { return menuBar; }
    KorvanLookAndFeel& getDarkLookAndFeel() noexcept { return darkLookAndFeel; }
    KorvanLookAndFeel& getLightLookAndFeel() noexcept { return lightLookAndFeel; }
    const juce::StringPairArray& getLanguageNames() const noexcept { return languageNames; }

    /** Deletes the pages replaced so far now instead of on the next message loop. */
    void deleteReplacedPages();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    /** Logs the window's named controls (ControlLog) and "Showing the page <id>" once a new page
        has been painted and takes input; the controls again when the window moves or changes size. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int menuIndex) override;

    /** The colour the light theme draws the logo's white in. */
    static constexpr juce::uint32 lightLogoColour = 0xff007a53;

    /** The content's size at start, and the smallest the window lets it be: every page, with its
        texts in every language, is laid out whole at both. */
    static constexpr int startWidth = 900;
    static constexpr int startHeight = 650;
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 630;

    /** Where the current page lies in content of this size: below the menu bar, above the logo strip. */
    static juce::Rectangle<int> pageArea (int width, int height);

private:
    /** Pages replaced by a switch, deleted when the message loop runs again. */
    class ReplacedPages final : private juce::AsyncUpdater
    {
    public:
        ~ReplacedPages() override { cancelPendingUpdate(); }
        void deleteLater (std::unique_ptr<juce::Component> page);
        void deleteNow();

    private:
        void handleAsyncUpdate() override { deleteNow(); }
        std::vector<std::unique_ptr<juce::Component>> pages;
    };

    /** chooseFirstPage once the start's read of the last used setup has come back; no page until
        then. */
    void showFirstPage();

    /** The main control view, the layout wizard, or (with a template and no setup) the question
        whether to load the template, the page following the answer. */
    void chooseFirstPage();
    std::unique_ptr<juce::Component> buildMainView();
    std::unique_ptr<juce::Component> buildLayoutPage();
    /** A new page of that id; the main control view (with a log line) for an id without a page. */
    std::unique_ptr<juce::Component> buildPage (const juce::String& pageId);
    void installPage (std::unique_ptr<juce::Component> page);
    /** Closes every box the page opened that is still open (a question answered as closed): the
        page showing goes. */
    void closePageBoxes();
    void attachMenuBar();
    bool isDarkTheme() const;
    void reportPage (juce::Component& page, const juce::String& id);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::PropertySet& settings;
    SetupSource& setup;
    PromptService& prompts;
    PageFactory pages;

    ORVTooltip tooltipWindow; // the program's one tooltip window, while the main window exists
    juce::StringPairArray languageNames{true};
    juce::MenuBarComponent menuBar;
    KorvanLookAndFeel darkLookAndFeel{juce::LookAndFeel_V4::getDarkColourScheme()};
    KorvanLookAndFeel lightLookAndFeel{juce::LookAndFeel_V4::getLightColourScheme()};
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::Component> currentPage;
    juce::String pageToReport; // the id of the page installed last until it has been painted
    juce::Component::SafePointer<juce::Component> windowFollowed; // whose moves bring the controls anew
    ReplacedPages replacedPages;
    std::unique_ptr<MainMenuBar> menus;
    std::function<bool()> longJobRunning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
