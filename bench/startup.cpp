// Start to first paint of the main window (themes, translation table, menu bar, first page and
// logo) against a bare JUCE window of the same size, measured side by side, with the resident memory
// each adds (counter "residentKb"). Goals: at most 1.5 times the bare window's time and 3 times its
// memory. Needs a display: scripts/test.sh runs it under Xvfb.

#include "app/SetupSource.h"
#include "app/ui/BareXServer.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SetupSummaryView.h"
#include "platform/PromptService.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
/** The longest wait for a first paint before the run counts as failed. */
constexpr int paintTimeoutMs = 5000;

/** Sets its flag when painted: the last thing painted in a window. */
class PaintProbe final : public juce::Component
{
public:
    // The flag belongs to the caller and must outlive the probe. Mouse clicks pass through to
    // whatever lies beneath.
    explicit PaintProbe (bool& paintedFlag) : painted (paintedFlag) { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { painted = true; }

private:
    bool& painted;
};

/** The first page of the program with a probe over it. */
class ProbedPage final : public juce::Component
{
public:
    ProbedPage (const SetupSource& setup, bool& painted) : summary (setup), probe (painted)
    {
        setName ("MonitorController");
        // The probe is added last, so it lies in front and is painted after the summary. Swapping
        // the two would set the flag before the summary has been drawn.
        addAndMakeVisible (summary);
        addAndMakeVisible (probe);
    }

    void resized() override
    {
        summary.setBounds (getLocalBounds());
        // One pixel row is enough to receive a paint call; with an empty area the probe would not
        // be painted and the wait would time out.
        probe.setBounds (getLocalBounds().removeFromTop (1));
    }

private:
    SetupSummaryView summary;
    PaintProbe probe;
};

// Gives fixed answers from memory, so no setup file is read while the window is timed.
class LoadedSetup final : public SetupSource
{
public:
    bool isSetupLoaded() const override { return true; }
    bool templateExists() const override { return false; }
    bool importTemplateSetup() override { return false; }
    void loadLastUsedSetup() override {}
    State getState() const override { return {true, "Control Room", 5, 5, 2}; }
};

// Answers at once without opening a dialog: a question gets false and a file choice an empty file,
// so a run cannot hang waiting for a user.
class NoPrompts final : public PromptService
{
public:
    void inform (Icon, const juce::String&, const juce::String&) override {}
    bool ask (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    juce::File chooseFile (const juce::String&, const juce::File&, const juce::String&, bool) override { return {}; }
};

bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    // A variable that is set but empty counts as no display.
    return display != nullptr && *display != 0;
}

bool waitForPaint (const bool& painted)
{
    const auto end = juce::Time::getMillisecondCounter() + paintTimeoutMs;

    // Painting happens on this same message thread, so the loop has to be run for it to occur.
    // Slices of 1 ms keep the delay between the paint and its discovery short.
    while (!painted && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return painted;
}

long residentKb()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // The second field of statm counts pages, so it is scaled by the page size: with pages of
    // 4,096 bytes, 5,000 pages give 20,000 KB. If the file cannot be read, the result is 0.
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// Times from the call of makeWindow until the flag it is given turns true. makeWindow must return
// an owning pointer to a visible window that has a probe in it.
template <typename MakeWindow> void measureFirstPaint (benchmark::State& state, MakeWindow makeWindow)
{
    if (!hasDisplay())
    {
        state.SkipWithError ("no display (run under xvfb-run)");
        return;
    }

    long residentGrowth = 0;

    for (auto _ : state)
    {
        // Declared before the window, so that the flag is still there when the window and its
        // probe are destroyed, also on the early break.
        bool painted = false;
        const auto before = residentKb();
        auto window = makeWindow (painted);

        if (!waitForPaint (painted))
        {
            state.SkipWithError ("the window was never painted");
            break;
        }

        state.PauseTiming();
        // Keeps the largest growth of all passes, since a later window may reuse memory the
        // process already holds.
        residentGrowth = std::max (residentGrowth, residentKb() - before);
        window.reset();
        // Lets messages left over from closing the window be handled while the clock stands, so
        // they are not charged to the next pass.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        state.ResumeTiming();
    }

    state.counters["residentKb"] = (double)residentGrowth;
}

void BM_BareWindowToFirstPaint (benchmark::State& state)
{
    measureFirstPaint (state,
                       [] (bool& painted)
                       {
                           auto window = std::make_unique<juce::DocumentWindow> (
                               "ORV4  4.2.2", juce::Colours::black, juce::DocumentWindow::allButtons, true);
                           window->setUsingNativeTitleBar (false);
                           // The window takes ownership of the probe. The false keeps it from
                           // resizing to its content, which has no size yet; centreWithSize sets
                           // the size below.
                           window->setContentOwned (new PaintProbe (painted), false);
                           window->centreWithSize (900, 650);
                           window->setVisible (true);
                           return window;
                       });
}

void BM_MainWindowToFirstPaint (benchmark::State& state)
{
    // Static, so the references handed to the window stay valid and the lambdas can use them
    // without capturing them.
    static juce::PropertySet settings;
    static LoadedSetup setup;
    static NoPrompts prompts;

    measureFirstPaint (
        state,
        [] (bool& painted)
        {
            PageFactory pages;
            pages.add ("MonitorController", [&painted] { return std::make_unique<ProbedPage> (setup, painted); });
            return std::make_unique<MainWindow> (
                "ORV4  4.2.2", settings, std::make_unique<MainComponent> (settings, setup, prompts, pages), [] {});
        });
}
} // namespace

void BM_MainComponentOnly (benchmark::State& state)
{
    static juce::PropertySet settings;
    static LoadedSetup setup;
    static NoPrompts prompts;

    // Makes and destroys the component within the timed pass, with no window and no paint. Nothing
    // reads the flag here; the page merely needs one.
    for (auto _ : state)
    {
        bool painted = false;
        PageFactory pages;
        pages.add ("MonitorController", [&painted] { return std::make_unique<ProbedPage> (setup, painted); });
        auto main = std::make_unique<MainComponent> (settings, setup, prompts, pages);
        benchmark::DoNotOptimize (main.get());
    }
}
BENCHMARK (BM_MainComponentOnly)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_BareWindowToFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainWindowToFirstPaint)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    prepareBareXServer();
    // Lives until main returns, so the message manager exists for every benchmark. The X server
    // preparation comes first, before JUCE starts its GUI side.
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
