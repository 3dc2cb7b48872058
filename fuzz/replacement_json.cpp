// Feeds arbitrary bytes as a group's result file ("toorv.json") to the rewrite of a device
// replacement. Nothing may crash, hang or overflow the stack; the text is either left as it was
// or it is still JSON and differs from the original in the first matching speaker's "uid" only,
// which now holds the new serial text.
#include "calibration/ReplacementResultFile.h"
#include "devices/results/ResultJson.h"
#include "fuzz/common/FuzzChecks.h"

#include <cstdint>
#include <cstring>

namespace
{
using FuzzChecks::check;

const juce::Identifier speakerKey ("speaker");
const juce::Identifier uidKey ("uid");

bool sameValue (const juce::var& a, const juce::var& b, int depth)
{
    if (depth > ResultJson::maxNestingDepth + 1)
        return false;

    if (a.isDouble() || b.isDouble())
    {
        if (!a.isDouble() || !b.isDouble())
            return false;

        const double x = a, y = b;
        return std::memcmp (&x, &y, sizeof (double)) == 0;
    }

    if (a.isArray() || b.isArray())
    {
        if (!a.isArray() || !b.isArray() || a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (!sameValue (a[i], b[i], depth + 1))
                return false;

        return true;
    }

    auto* x = a.getDynamicObject();
    auto* y = b.getDynamicObject();

    if (x != nullptr || y != nullptr)
    {
        if (x == nullptr || y == nullptr || x->getProperties().size() != y->getProperties().size())
            return false;

        for (int i = 0; i < x->getProperties().size(); ++i)
            if (x->getProperties().getName (i) != y->getProperties().getName (i) ||
                !sameValue (x->getProperties().getValueAt (i), y->getProperties().getValueAt (i), depth + 1))
                return false;

        return true;
    }

    if (a.isString() != b.isString() || a.isInt64() != b.isInt64() || a.isInt() != b.isInt() ||
        a.isBool() != b.isBool() || a.isVoid() != b.isVoid())
        return false;

    return a.toString() == b.toString();
}

/** The original document with the first matching uid set as the rewrite should have set it. */
void expectOneUidChanged (const std::string& original, const std::string& rewritten, const juce::String& oldSerial,
                          const juce::String& newSerial)
{
    juce::var before, after;
    check (ResultJson::parse (juce::String::fromUTF8 (original.data(), (int)original.size()), before).wasOk());
    check (ResultJson::parse (juce::String::fromUTF8 (rewritten.data(), (int)rewritten.size()), after).wasOk());

    auto speaker = before.getProperty (speakerKey, {});
    bool set = false;

    if (auto* list = speaker.getArray())
    {
        for (auto& entry : *list)
        {
            if (ResultJson::isObject (entry) &&
                ReplacementResultFile::uidText (entry.getProperty (uidKey, {})) == oldSerial)
            {
                entry.getDynamicObject()->setProperty (uidKey, newSerial);
                set = true;
                break;
            }
        }
    }
    else if (auto* object = speaker.getDynamicObject();
             object != nullptr && ReplacementResultFile::uidText (speaker.getProperty (uidKey, {})) == oldSerial)
    {
        object->setProperty (uidKey, newSerial);
        set = true;
    }

    check (set);
    check (sameValue (before, after, 0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();
    const std::string text (reinterpret_cast<const char*> (data), size);

    for (const auto* oldSerial : {"101", "1004", "9007199254740993"})
    {
        std::string rewritten = "untouched";
        juce::String reason;
        const auto outcome = ReplacementResultFile::rewriteText (text, oldSerial, "777", rewritten, reason);

        if (outcome == ReplacementResultFile::Outcome::rewritten)
            expectOneUidChanged (text, rewritten, oldSerial, "777");
        else
            check (rewritten == "untouched");
    }

    return 0;
}
