/*
 * Calls Xlib functions looked up at run time, so the function types declared here must match
 * Xlib's own signatures. One function creates atoms on the server ahead of JUCE, the other
 * replaces Xlib's process-wide error handler. Both return quietly when the library or a function
 * is not found.
 */
#include "app/ui/BareXServer.h"

#include <dlfcn.h>
#include <initializer_list>

void prepareBareXServer()
{
    // libX11 is loaded the way JUCE loads it, so that nothing links against it.
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);

    static void* display = nullptr;

    // The pointer stays null after a failed open, so a later call tries again; after a successful
    // one it does nothing more.
    if (display != nullptr)
        return;

    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    // The atoms JUCE looks up only "if they exist" and then uses without checking.
    for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        internAtom (display, name, 0);
}

namespace
{
// Xlib ignores the returned value; returning at all is what lets the program go on.
int ignoreXError (void*, void*)
{
    return 0;
}
} // namespace

void ignoreXErrorsOutsideAnApplication()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler")))
        setErrorHandler (ignoreXError);
}
