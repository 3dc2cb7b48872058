#pragma once

#include "sim/cloud/CloudServer.h"

namespace sim
{
/** The support team's inbox of the cloud stand-in, kept in a folder so that a window run can read
    it: the file parts of every attachment upload under their own file names, and the fields of
    every support request, one "name=value" line each in the order received, in "request.txt"
    (the latest request replaces it). */
class SupportInbox
{
public:
    static constexpr const char* requestFileName = "request.txt";

    explicit SupportInbox (juce::File folderToUse);

    /** Keeps what a support endpoint received; requests of other endpoints are passed over. */
    void receive (CloudEndpoint endpoint, const CloudRequestRecord& request) const;

    /** An observer for CloudServer::setRequestObserver that keeps requests in this inbox. */
    CloudServer::RequestObserver observer() const;

private:
    juce::File folder;
};
} // namespace sim
