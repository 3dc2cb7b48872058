#pragma once

#include "network/KNetBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class kvnKNetEngine;

/** Who a device is: its unique id (serial), the texts it reports about itself (model number,
    type, hardware, micro and DSP software versions), the name text read from it (barcode), the
    version text the firmware tables look images up by, and the texts a TK output channel derives
    from its subwoofer's serial and its output number.

    The identification queries live here; the device record decides which one to use by its
    model's traits. A failed query changes no field.
*/
class DeviceIdentity
{
public:
    static constexpr int maxNameTextBytes = 99; // the record keeps this much of a device's name text
    static constexpr int minNameTextBytes = 5;  // a shorter name text is no barcode

    /** The model text of a TK output channel. */
    static constexpr const char* tkMonitorModel = "TK Monitor";

    /** The model text of the TK subwoofer, whose eight outputs are TK channels. */
    static constexpr const char* tkSubwooferModel = "RAZ503I";

    /** Node information by unique id (first generation and unknown classes): five texts; the type
        must not be empty. False with a log line when there is no engine, no reply, or a reply that
        is not printable text. */
    bool queryNodeInformation (kvnKNetEngine* engine);

    /** The versions reply at an address (second generation and digital interfaces): the first five
        ";"-separated fields (more are logged and not used), the type the model number fixes, and
        the DSP version from the fourth part of a longer micro version. False with a log line when
        there is no engine or address, or the reply cannot be read. */
    bool queryVersions (kvnKNetEngine* engine, int address);

    /** Takes the name text of a name-text reply (bytes after the acknowledge up to the CRC): at most
        99 bytes, control characters dropped, trimmed, into the barcode. False (barcode unchanged)
        without acknowledge or with fewer than 5 text bytes. */
    bool takeNameText (const KNetBuffer& reply, bool acknowledged);

    /** The texts a node reports (model number, type, hardware, micro and DSP versions), taken from
        another identity that a query filled in. */
    void takeReported (const DeviceIdentity& queried);

    /** The version text: model, type, hardware, micro and DSP versions joined by single blanks. */
    void rebuildVersionText();

    /** The unique-id text, made from the serial, the model and the output each time it is asked
        for: the serial; for a TK channel "_TK_", the output pair and "A" (odd output) or "B" (even
        output). A reader writes nothing, so readers on several threads never meet. */
    juce::String uniqueIdText() const;

    /** The node table holds the low 32 bits of the serial. */
    uint32_t uniqueId() const { return static_cast<uint32_t> (serial); }

    bool isTkMonitor() const { return modelName == tkMonitorModel; }
    bool isTkSubwoofer() const { return modelName == tkSubwooferModel; }

    int64_t serial = 0;
    int tkOutput = 0;
    juce::String storedUniqueId; // the setup file's "Uniq_ID", written back unchanged
    juce::String type;
    juce::String modelName;
    juce::String hardwareVersion, dspVersion, microVersion;
    juce::String barcode;
    juce::String versionText;

private:
    struct Reported;
    void take (const Reported& reported);
    void log (const juce::String& text) const;
};
