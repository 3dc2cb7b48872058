/*
 * Converts between plain messages, stuffed KNet frames and HID reports. Sending runs frame() and
 * then one of the two report cutters; unframe() takes the frame bytes back to the message and
 * checks them. The functions share no state.
 */
#include "sim/SimWire.h"

#include "network/KNetFrame.h"
#include "network/kvnUSB.h"

#include <algorithm>

namespace sim::SimWire
{
namespace
{
constexpr int minimumFrame = 5; // address, opcode, CRC high, CRC low, flag
constexpr int outputReportSize = 65;
} // namespace

Bytes frame (const Bytes& unframed)
{
    // The CRC covers the bytes before stuffing, so unframe() has to undo the stuffing before it
    // can check it.
    const auto crc = KNetFrame::crc16 (unframed.data(), static_cast<int> (unframed.size()));
    Bytes withCrc (unframed);
    withCrc.push_back (static_cast<uint8_t> (crc >> 8));
    withCrc.push_back (static_cast<uint8_t> (crc & 0xFF));

    Bytes framed;
    // Room for the worst case, in which every byte is escaped, plus the flag.
    framed.reserve (withCrc.size() * 2 + 1);

    for (size_t i = 0; i < withCrc.size(); ++i)
    {
        const auto byte = withCrc[i];

        // Address and opcode go out as they are; from offset 2 on, CRC bytes included, a flag or
        // escape value becomes two bytes, so the closing flag stays unique there.
        if (i >= 2 && (byte == KNetFrame::flag || byte == KNetFrame::escapeByte))
        {
            framed.push_back (KNetFrame::escapeByte);
            framed.push_back (static_cast<uint8_t> (byte ^ KNetFrame::escapeXor));
        }
        else
        {
            framed.push_back (byte);
        }
    }

    framed.push_back (KNetFrame::flag);
    return framed;
}

bool unframe (const Bytes& received, Bytes& unframed)
{
    unframed.clear();

    const bool hasFlag = !received.empty() && received.back() == KNetFrame::flag;
    const size_t end = hasFlag ? received.size() - 1 : received.size();

    for (size_t i = 0; i < end; ++i)
    {
        auto byte = received[i];

        if (i >= 2 && byte == KNetFrame::escapeByte)
        {
            // An escape byte with nothing after it ends the loop, and the CRC check then works on
            // what was read.
            if (++i >= end)
                break;

            byte = static_cast<uint8_t> (received[i] ^ KNetFrame::escapeXor);
        }

        unframed.push_back (byte);
    }

    // The flag is not in the unframed bytes, hence one less than the minimum: 4. This also keeps
    // the count below from going under 2.
    if (!hasFlag || static_cast<int> (unframed.size()) < minimumFrame - 1)
        return false;

    const auto count = static_cast<int> (unframed.size()) - 2;
    const auto crc = KNetFrame::crc16 (unframed.data(), count);
    const bool crcOk = unframed[static_cast<size_t> (count)] == (crc >> 8) &&
                       unframed[static_cast<size_t> (count + 1)] == (crc & 0xFF);
    // Drops the CRC even when it is wrong, so the caller still gets the message bytes.
    unframed.resize (static_cast<size_t> (count));
    return crcOk;
}

std::vector<Report> toInputReports (const Bytes& framed)
{
    std::vector<Report> reports;

    for (size_t offset = 0; offset < framed.size(); offset += bytesPerReport)
    {
        const auto count = std::min<size_t> (bytesPerReport, framed.size() - offset);
        const bool last = offset + count >= framed.size();
        Report report{};
        // A frame of 100 bytes gives two reports: count 63, then 37 with bit 7 set, which is 0xA5.
        // An empty frame gives no report.
        report[0] = static_cast<uint8_t> (last ? (lastReportBit | count) : count);
        std::copy_n (framed.begin() + static_cast<long> (offset), count, report.begin() + 1);
        reports.push_back (report);
    }

    return reports;
}

HidDeviceInfo adapterListing (const juce::String& path, const juce::String& serialNumber)
{
    HidDeviceInfo info;
    info.path = path;
    info.vendorId = kvnUSB::adapterVendorId;
    info.productId = kvnUSB::adapterProductId;
    info.serialNumber = serialNumber;
    return info;
}

std::vector<Bytes> toOutputReports (const Bytes& framed)
{
    std::vector<Bytes> reports;
    size_t offset = 0;

    // The body runs at least once, so an empty frame still gives one report, with count byte 0x80.
    do
    {
        const auto count = std::min<size_t> (bytesPerReport, framed.size() - offset);
        const bool last = offset + count >= framed.size();
        Bytes report (outputReportSize, 0);
        // Byte 0 stays zero, the count is in byte 1 and the frame bytes start at 2: 2 + 63 fills
        // the 65 bytes.
        report[1] = static_cast<uint8_t> (last ? (lastReportBit | count) : bytesPerReport);
        std::copy_n (framed.begin() + static_cast<long> (offset), count, report.begin() + 2);
        reports.push_back (std::move (report));
        offset += count;
    } while (offset < framed.size());

    return reports;
}
} // namespace sim::SimWire
