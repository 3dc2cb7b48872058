// Feeds arbitrary texts to both firmware image tables as firmware keys and version texts.
//
// Input: the text's bytes. Checks: the status is -1, 0 or 1; the first generation reports 0 only
// for a key found in the image name it names; the second generation's status matches its text.

#include "firmware/FirmwareImageTables.h"
#include "firmware/FirmwareUpdaterGen1.h"
#include "firmware/FirmwareUpdaterGen2.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

std::shared_ptr<FirmwareImageSet> everyImage()
{
    auto set = std::make_shared<FirmwareImageSet>();

    for (const auto& name : FirmwareImageTables::allGen1ImageNames())
        set->add (name, juce::MemoryBlock (1, true));

    for (const auto& name : FirmwareImageTables::allGen2ImageNames())
        set->add (name, juce::MemoryBlock (1, true));

    return set;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto images = everyImage();
    static FirmwareUpdaterGen1 gen1 (images);
    static FirmwareUpdaterGen2 gen2 (images);

    // The program's texts are valid UTF-8 (a node's identity fields are printable ASCII); JUCE's
    // strings take nothing else.
    const auto* chars = reinterpret_cast<const char*> (data);

    if (!juce::CharPointer_UTF8::isValidString (chars, static_cast<int> (size)))
        return 0;

    const auto key = juce::String::fromUTF8 (chars, static_cast<int> (size));
    juce::String text;

    const int first = gen1.getFirmwareStatus (key, text);
    check (first >= -1 && first <= 1);
    juce::String name;

    if (first == 0)
        check (gen1.findImageName (key, name) && name.contains (key.replaceCharacter (' ', '_')));

    const int second = gen2.getFirmwareStatus (key, text);
    check (second >= -1 && second <= 1);
    check ((second == 0) == (text == "Up-to-date."));
    check ((second == 1) == (text == "Update available."));

    // Any text makes a hardware pattern of three parts or none.
    const auto pattern = FirmwareUpdaterGen2::hardwarePattern (FirmwareUpdaterGen2::parseVersion (key).hardware);
    check (pattern.isEmpty() || pattern.endsWith ("_x"));
    return 0;
}
