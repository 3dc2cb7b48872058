// The device record's section of the setup file.
#include "devices/KNetDevice.h"
#include "devices/SetupField.h"
#include "devices/SetupText.h"

namespace
{
const juce::String dashLine48 ("------------------------------------------------");
const juce::String sectionEndLine ("Data_End: ");
} // namespace

// Ties a key in the file to the device member behind it, so the same entry can write the value out
// and read it back in.
struct KNetDevice::SectionKey
{
    const char* key; // without its colon
    SetupField field;
};

/** The keys of lines 1 and 3 to 16, in write order. */
std::vector<KNetDevice::SectionKey> KNetDevice::sectionKeys()
{
    // Both directions use this table, so an entry added here is written and also matched on
    // reading. Order matters only for writing, where the first entry is the one followed by the
    // dashes.
    return {{"Model", SetupField::text (identity.modelName)},
            {"Type", SetupField::text (identity.type)},
            {"Serial", SetupField::serial (identity.serial)},
            {"Name", SetupField::text (name)},
            {"Uniq_ID", SetupField::text (identity.storedUniqueId)},
            {"Barcode", SetupField::text (identity.barcode)},
            {"Hardware_Version", SetupField::text (identity.hardwareVersion)},
            {"DSP_Sw_Version", SetupField::text (identity.dspVersion)},
            {"Micro_Sw_Version", SetupField::text (identity.microVersion)},
            {"DBM_Filter", SetupField::flag (bassManagementFilterSent)},
            {"SineTone_Supported", SetupField::flag (sineToneSupported)}, // written only: nothing sets it
            {"XPos", SetupField::integer (placement.ring)},
            {"YPos", SetupField::integer (placement.index)},
            {"ZPos", SetupField::integer (placement.layer)},
            {"TK_Output", SetupField::integer (identity.tkOutput)}};
}

bool KNetDevice::writeSetupSection (juce::OutputStream& stream)
{
    const auto keys = sectionKeys();

    // Line breaks are dropped, not escaped: a name "Hall\nLeft" is written as "HallLeft" and reads
    // back that way.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A value never breaks its line, whatever a page or a node put into it.
        SetupText::writeLine (stream, juce::String (keys[i].key) + ":",
                              keys[i].field.write().removeCharacters ("\r\n"));

        if (i == 0)
            SetupText::writeLine (stream, dashLine48, {});
    }

    SetupText::writeLine (stream, sectionEndLine, {});
    SetupText::writeLine (stream, SetupText::noKey, {});
    return true;
}

bool KNetDevice::readSetupSection (juce::InputStream& stream)
{
    const auto keys = sectionKeys();
    // Keys match by exact, case-sensitive name, so file order is irrelevant, unmatched keys are
    // ignored and a member whose key is absent keeps its value. SineTone_Supported is skipped, so
    // a file cannot change that flag.
    const auto handleLine = [&keys] (const juce::String& key, const juce::String& value)
    {
        for (const auto& entry : keys)
            if (key == entry.key && key != "SineTone_Supported")
                entry.field.read (value);
    };

    const bool ended = SetupText::readSection (stream, handleLine);
    // The result is dropped, so the call matters only for what it does inside; it comes after the
    // fields are read, and runs even when ended is false.
    getDisplayModelName();
    return ended;
}
