#pragma once

/** Prepares an X server that runs without a window manager (Xvfb in tests and CI) for JUCE's
    windows: JUCE uses atoms such as "WM_PROTOCOLS" and "WM_STATE" that only a window manager
    creates, and on a server where none ever did, the first window's requests fail and Xlib ends the
    process. Creating those atoms first (once, before JUCE opens its display) is enough. Does nothing without a display
   or libX11. The connection it opens stays open, so that the server keeps the atom. */
void prepareBareXServer();

/** For a program that is no JUCE application (the tests, the screenshot tool): JUCE installs its
    X error handler only in an application, so there Xlib's default handler ends the process at the
    first error, such as a query of a window destroyed a moment before. This installs a handler that
    ignores them, as JUCE's own does. Does nothing without libX11. */
void ignoreXErrorsOutsideAnApplication();
