#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** One running instance per user. The first start takes a lock file and listens on a local socket
    in the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder in the temporary folder);
    a later start finds the lock taken, passes its command line through the socket and ends. The
    first instance hands each command line it receives to the callback, on its listening thread. */
class SingleInstance
{
public:
    using Handler = std::function<void (const juce::String& commandLine)>;

    static constexpr int maxCommandLineBytes = 4096; // a longer message is cut here

    explicit SingleInstance (const juce::File& runtimeFolder);
    ~SingleInstance();

    /** The runtime folder of this user. */
    static juce::File defaultRuntimeFolder();

    /** True when this process is the first: it then listens, handing command lines to handler. */
    bool becomeFirst (Handler handler);

    /** Sends the command line to the first instance; false when none answers. */
    bool passToFirst (const juce::String& commandLine);

private:
    class Listener;

    juce::File folder;
    int lockFd = -1;
    std::unique_ptr<Listener> listener;
};
