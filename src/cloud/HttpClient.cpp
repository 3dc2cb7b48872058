#include "cloud/HttpClient.h"

HttpReply HttpClient::postMultipart (const juce::String&, const std::vector<HttpParameter>&,
                                     const std::vector<HttpFilePart>&, int, const HttpOptions&)
{
    return {};
}

HttpDownload HttpClient::download (const juce::String&, const std::vector<HttpParameter>&, const juce::File&,
                                   juce::int64, int, const HttpOptions&)
{
    return {};
}

juce::String HttpClient::withoutQuery (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
}

void HttpClient::logFailure (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + withoutQuery (address) + " failed!");
}
