/*
 * Holds the parts of a web exchange that need no connection: refusing defaults for clients without
 * uploads or downloads, the encoding of parameters, the address a log line may show, and the
 * redirect decision. Both log functions pass the address through withoutQuery() before it is
 * written. Nothing here keeps state between calls.
 */
#include "cloud/HttpClient.h"

HttpReply HttpClient::postMultipart (const juce::String&, const std::vector<HttpParameter>&,
                                     const std::vector<HttpFilePart>&, int, const HttpOptions&)
{
    // A default reply reads as a failed exchange: opened false, status 0, HttpEnd::noAnswer.
    return {};
}

HttpDownload HttpClient::download (const juce::String&, const std::vector<HttpParameter>&, const juce::File&,
                                   juce::int64, int, const HttpOptions&)
{
    return {};
}

namespace
{
bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}
} // namespace

// A name "a b" with the value "é" gives "a%20b=%C3%A9": a space becomes %20, not "+", and each
// UTF-8 byte is escaped by itself.
std::string HttpClient::encodeParameters (const std::vector<HttpParameter>& parameters)
{
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;

    for (const auto& parameter : parameters)
    {
        // Even an empty name and value leave "=" behind, so the text is empty only before the
        // first pair.
        if (!encoded.empty())
            encoded += '&';

        for (const auto* text : {&parameter.name, &parameter.value})
        {
            for (const auto byte : text->toStdString())
            {
                // Where char is signed, a byte from 0x80 up would be negative and c >> 4 would
                // index outside hex.
                const auto c = static_cast<unsigned char> (byte);

                if (isUnreserved (c))
                    encoded += static_cast<char> (c);
                else
                    encoded += std::string ("%") + hex[c >> 4] + hex[c & 15];
            }

            // Compares addresses, not texts, so a value equal to its name gets no second "=".
            if (text == &parameter.name)
                encoded += '=';
        }
    }

    return encoded;
}

juce::String HttpClient::withQuery (const juce::String& address, const std::vector<HttpParameter>& parameters)
{
    if (parameters.empty())
        return address;

    return address + (address.containsChar ('?') ? "&" : "?") + juce::String (encodeParameters (parameters));
}

juce::String HttpClient::withoutQuery (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
}

void HttpClient::logFailure (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + withoutQuery (address) + " failed!");
}

void HttpClient::logDownloadFailure (const juce::String& address, const HttpDownload& download)
{
    if (download.complete)
        return;

    // Tested before the status, so the disk's refusal is logged with its reason whatever status
    // came with it.
    if (download.end == HttpEnd::notWritten)
        juce::Logger::writeToLog ("The download from " + withoutQuery (address) +
                                  " could not be written: " + download.writeError);
    else if (download.status == 0)
        logFailure (address);
}

bool HttpClient::mayFollowRedirects (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                     const HttpOptions& options)
{
    constexpr const char* loginIdName = "login_id";

    if (!options.followRedirects)
        return false;

    for (const auto& parameter : parameters)
        if (parameter.name == loginIdName)
            return false;

    // The id may already stand in the address, where the loop over the parameters does not see it.
    const auto query = address.fromFirstOccurrenceOf ("?", false, false);

    for (const auto& pair : juce::StringArray::fromTokens (query, "&", {}))
        if (pair.upToFirstOccurrenceOf ("=", false, false) == loginIdName)
            return false;

    return true;
}
