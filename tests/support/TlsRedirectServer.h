#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An https stand-in on a loopback port with a certificate of its own for 127.0.0.1, made when it
    is constructed and written as a PEM file that a client can trust (getAuthorities()).

    "/moved" answers every method with 307 and the location given to redirectTo() (a 307 keeps the
    method and the body); "/landed" answers "landed". */
class TlsRedirectServer
{
public:
    /** The certificate goes into the folder, which must exist. */
    explicit TlsRedirectServer (const juce::File& folder);
    ~TlsRedirectServer();

    TlsRedirectServer (const TlsRedirectServer&) = delete;
    TlsRedirectServer& operator= (const TlsRedirectServer&) = delete;

    /** Listens on a free loopback port; false when it cannot. */
    bool start();

    /** "https://127.0.0.1:<port>/". */
    juce::String getRoot() const;

    const juce::File& getAuthorities() const;

    void redirectTo (const juce::String& location);

    /** The requests answered so far, by path. */
    juce::StringArray getRequestedPaths() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
