// Renders the main window's page on the simulated network (every model) into a PNG file:
//   orv4_screenshot [output.png]     default build/screenshots/main.png beside the program

#include "app/ui/MainWindow.h"
#include "platform/PlatformInfo.h"
#include "sim/Scenario.h"
#include "sim/SimSleeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto output = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                       .getSiblingFile ("screenshots")
                                       .getChildFile ("main.png");

    sim::Scenario scenario;
    scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json"));
    const auto root = juce::File::createTempFile ("orv4-screenshot");
    FolderPlatformInfo platform (root);
    sim::SimSleeper sleeper;

    MainController::Services services;
    services.adapterTransport = scenario.makeNetwork();
    services.knobTransport = scenario.makePowerMate();
    services.sleeper = &sleeper;
    services.platform = &platform;
    services.startThread = false;
    services.startLinkThread = false;

    int written = 1;
    {
        MainController controller (services);
        controller.initialise ("4.2.2");
        {
            // The devices of the network join the setup as discovery would bring them.
            std::lock_guard<StateLock> state (controller.stateLock);
            controller.getEngine()->discoverNodes();
            controller.getSetup()->syncWithNetwork();
        }

        // The window's page, rendered off screen (no window manager is needed).
        MonitorControllerPage page (&controller);
        page.setSize (MainWindow::defaultWidth, MainWindow::defaultHeight);
        page.refresh();
        const auto image = page.createComponentSnapshot (page.getLocalBounds());

        output.getParentDirectory().createDirectory();
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat png;

        if (stream.openedOk() && png.writeImageToStream (image, stream))
        {
            std::printf ("%s\n", output.getFullPathName().toRawUTF8());
            written = 0;
        }
    }

    root.deleteRecursively();
    return written;
}
