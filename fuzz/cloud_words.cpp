// Feeds arbitrary text to the readers of the calibration service's words: the server state and
// request count, the waiting number, the session id, the run reply and server text kept for the
// user. Nothing may crash; every answer is one the clients know, and the rules hold whatever comes.
#include "cloud/CloudCalibrationWords.h"
#include "fuzz/common/FuzzChecks.h"
#include "platform/TextDecoding.h"

#include <cstdint>

namespace
{
using FuzzChecks::check;
namespace Words = CloudCalibrationWords;

bool hasControlCharacters (const juce::String& text, bool allowLineFeedAndTab)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (allowLineFeedAndTab && (c == '\n' || c == '\t'))
            continue;

        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return true;
    }

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = TextDecoding::fromBytes (reinterpret_cast<const char*> (data), size);
    const auto half = text.substring (0, text.length() / 2);
    const auto rest = text.substring (text.length() / 2);

    const auto status = Words::classifyServerStatus (half, rest);
    check (juce::StringArray ({"ServerFree", "ServerBusy", "ServerFull", "NoResponse"}).contains (status));
    check (status != "ServerFree" || (half == "FREE" && rest == "0"));

    const auto number = Words::parseWaitingNumber (text);
    check (number == "0" || (number == text && text.containsOnly ("0123456789") && text.isNotEmpty()));

    if (const auto id = Words::extractSessionId (text))
    {
        check (id->isNotEmpty() && id->length() <= Words::longestSessionId);
        check (!hasControlCharacters (*id, false));
    }

    for (const auto* policy :
         {&CloudCalibrationPolicy::roomFit(), &CloudCalibrationPolicy::roomFit2(), &CloudCalibrationPolicy::bassWeld()})
    {
        const auto outcome = Words::classifyRunReply (*policy, text);
        check (outcome != Words::RunOutcome::none);
        check ((outcome == Words::RunOutcome::done) == (text.trim() == policy->doneWord));
    }

    const auto clean = Words::cleanServerText (text);
    check (clean.length() <= Words::longestServerText);
    check (!hasControlCharacters (clean, true));
    return 0;
}
