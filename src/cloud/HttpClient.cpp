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

namespace
{
bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}
} // namespace

std::string HttpClient::encodeParameters (const std::vector<HttpParameter>& parameters)
{
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;

    for (const auto& parameter : parameters)
    {
        if (!encoded.empty())
            encoded += '&';

        for (const auto* text : {&parameter.name, &parameter.value})
        {
            for (const auto byte : text->toStdString())
            {
                const auto c = static_cast<unsigned char> (byte);

                if (isUnreserved (c))
                    encoded += static_cast<char> (c);
                else
                    encoded += std::string ("%") + hex[c >> 4] + hex[c & 15];
            }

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
