// The device record's section of the setup file.
#include "devices/record/KNetDevice.h"
#include "devices/sections/SetupField.h"
#include "devices/sections/SetupSectionTable.h"
#include "devices/sections/SetupText.h"

namespace
{
constexpr int dashCount = 48; // the line under "Model:"

/** "Data_End: " closes the record's section (a blank after its colon, unlike a model's). */
SetupSectionTable::Frame recordFrame()
{
    SetupSectionTable::Frame frame;
    frame.endKey = SetupText::sectionEndKey;
    frame.endValue = " ";
    return frame;
}
} // namespace

/** The keys in write order, bound to the record's parts. */
SetupSectionTable KNetDevice::sectionTable()
{
    SetupSectionTable table (recordFrame());
    table.add ("Model", SetupField::text (identity.modelName))
        .addLine (juce::String::repeatedString ("-", dashCount))
        .add ("Type", SetupField::text (identity.type))
        .add ("Serial", SetupField::serial (identity.serial))
        .add ("Name", SetupField::text (name))
        .add ("Uniq_ID", SetupField::text (identity.storedUniqueId))
        .add ("Barcode", SetupField::text (identity.barcode))
        .add ("Hardware_Version", SetupField::text (identity.hardwareVersion))
        .add ("DSP_Sw_Version", SetupField::text (identity.dspVersion))
        .add ("Micro_Sw_Version", SetupField::text (identity.microVersion))
        .add ("DBM_Filter", SetupField::flag (bassManagementFilterSent))
        .addWriteOnly ("SineTone_Supported", SetupField::flag (sineToneSupported)) // nothing sets it
        .add ("XPos", SetupField::integer (placement.ring))
        .add ("YPos", SetupField::integer (placement.index))
        .add ("ZPos", SetupField::integer (placement.layer))
        .add ("TK_Output", SetupField::integer (identity.tkOutput));
    return table;
}

bool KNetDevice::writeSetupSection (juce::OutputStream& stream)
{
    return sectionTable().write (stream);
}

bool KNetDevice::readSetupSection (juce::InputStream& stream)
{
    return sectionTable().read (stream);
}
