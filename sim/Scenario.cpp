/*
 * Turns a JSON scenario into checked settings and builds the simulated network and the PowerMate
 * knob from them. loadFromFile finds the device catalogue, reads the scenario text within a size
 * bound and passes both to loadFromJson, which fills the members, calling readDevice for each
 * device and readTimeline for the scheduled events. Small helpers convert and check single values,
 * and a failure travels up as a juce::Result whose text gains the place it came from. makeNetwork
 * and makePowerMate only read the stored members, so a load must have succeeded first: a failed
 * one can leave some members new and others old.
 */
#include "sim/Scenario.h"

#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"
#include "platform/ProgramData.h"
#include "sim/SimFirmwareImages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace sim
{
namespace
{
constexpr int64_t maxUniqueId = 0xFFFFFF; // unique ids are 24 bits
// Both bounds are inclusive. The error texts in loadFromJson and readDevice spell out 2 and 124,
// so they have to change together with these constants.
constexpr int firstDeviceAddress = 2;
constexpr int lastDeviceAddress = 124;
// 124 - 2 + 1 gives 123 devices. Changing one of the bounds without Scenario::maxDevices stops the
// build here.
static_assert (Scenario::maxDevices == lastDeviceAddress - firstDeviceAddress + 1, "one device per bus address");

/** Numbers of a scenario are far below this; a larger one is taken as no number at all (and a
    text of more digits than it has is never converted). */
constexpr double largestNumber = 1.0e15;
// Fifteen decimal digits stay below 1.0e15 and fifteen hexadecimal digits are 60 bits, so a text
// of this length cannot overflow int64_t.
constexpr int mostDigits = 15;

/** A number (a fraction cut off), or a text holding a decimal number, with a minus sign or not, or
    "0x" and a hexadecimal number; nothing for anything else and for numbers beyond largestNumber. */
std::optional<int64_t> wholeNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        // The finite and range tests have to come before the conversion, because converting NaN or
        // a double outside int64_t is undefined. The fraction is cut towards zero: 2.9 gives 2 and
        // -2.9 gives -2.
        const auto number = static_cast<double> (value);
        return std::isfinite (number) && std::abs (number) < largestNumber ? std::optional<int64_t> (number)
                                                                           : std::nullopt;
    }

    // What is neither an integer nor a double is judged by its text. A missing property arrives as
    // a void var, whose text is empty, and so ends as no number.
    const auto text = value.toString().trim();
    const auto hexDigits = text.substring (2);

    // A bare "0x" is refused for having no digits. "0x1F" gives 31, while "-0x1F" fails here and
    // again below, since the minus sign is accepted for decimal texts only.
    if (text.startsWithIgnoreCase ("0x") && hexDigits.isNotEmpty() && hexDigits.length() <= mostDigits &&
        hexDigits.containsOnly ("0123456789abcdefABCDEF"))
        return hexDigits.getHexValue64();

    // The sign is taken off only for the digit check; the conversion gets the whole text, so "-12"
    // gives -12. A lone "-" leaves no digits and is refused, as are "+5" and "1.5".
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isNotEmpty() && digits.length() <= mostDigits && digits.containsOnly ("0123456789"))
        return text.getLargeIntValue();

    return std::nullopt;
}

/** wholeNumber(), -1 when there is none. */
int64_t readNumber (const juce::var& value)
{
    // A given -1 and an unreadable value look the same to the caller. This suits only ranges that
    // start at 0 or above; a setting that may be negative needs wholeNumber() itself.
    return wholeNumber (value).value_or (-1);
}

/** A whole number for a setting that takes an int: the nearest int to it, the fallback when it is
    no number or beyond largestNumber. */
int clampedInt (const juce::var& value, int fallback)
{
    const auto number = wholeNumber (value);
    // The limit is applied in 64 bits before the cast to int, so 3000000000 becomes 2147483647
    // instead of wrapping round. A text such as "abc" gives the fallback.
    return number.has_value() ? static_cast<int> (juce::jlimit<int64_t> (std::numeric_limits<int>::min(),
                                                                         std::numeric_limits<int>::max(), *number))
                              : fallback;
}

// An empty text, which is what an absent "fault" gives, means no fault, whereas nullopt means an
// unknown word that readDevice refuses. The comparison is case-sensitive, so "Silent" is unknown.
std::optional<ReplyFault> faultFromText (const juce::String& text)
{
    if (text.isEmpty() || text == "none")
        return ReplyFault::none;
    if (text == "silent")
        return ReplyFault::silent;
    if (text == "garbled")
        return ReplyFault::garbled;
    if (text == "truncated")
        return ReplyFault::truncated;
    if (text == "oversized")
        return ReplyFault::oversized;
    return std::nullopt;
}

// Looks at the type only and is stricter than wholeNumber(): the text "5" converts there but is
// not a number here.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** Fails, naming the field, when an optional field is present with a value of the wrong type. */
juce::Result checkField (const juce::var& object, const juce::Identifier& field, const juce::String& where,
                         bool (*isRightType) (const juce::var&), const juce::String& expected)
{
    // An absent field passes, but one that is present as null is tested like any other value and
    // fails. An object that is itself no JSON object has no properties and passes, so its own type
    // has to be checked separately.
    if (!object.hasProperty (field) || isRightType (object.getProperty (field, {})))
        return juce::Result::ok();

    return juce::Result::fail (where + "\"" + field.toString() + "\" must be " + expected);
}

bool isText (const juce::var& value)
{
    return value.isString();
}

// Numbers are accepted as well, since juce::var converts them to bool: 0 is false and anything
// else true.
bool isBool (const juce::var& value)
{
    return value.isBool() || isNumber (value);
}

// juce::var answers isObject() with true for an array too, hence the second test.
bool isJsonObject (const juce::var& value)
{
    return value.isObject() && !value.isArray();
}

/** The adapter's settings and its microphone's: every field that is given has the right type. */
juce::Result checkAdapterSettings (const juce::var& adapter)
{
    // A scenario without "adapter" is valid; makeNetwork then leaves the adapter as it was
    // constructed.
    if (adapter.isVoid())
        return juce::Result::ok();

    if (!isJsonObject (adapter))
        return juce::Result::fail ("\"adapter\" must be an object");

    const juce::String where ("adapter: ");

    // The braces evaluate all these checks before the loop starts, and the first failure in list
    // order is the one reported.
    for (const auto& result : {checkField (adapter, "model", where, isText, "a text"),
                               checkField (adapter, "softwareVersion", where, isNumber, "a number"),
                               checkField (adapter, "nameText", where, isText, "a text"),
                               checkField (adapter, "microphoneSerial", where, isText, "a text"),
                               checkField (adapter, "plugged", where, isBool, "true or false"),
                               checkField (adapter, "microphone", where, isJsonObject, "an object"),
                               checkField (adapter, "remoteMicrophone", where, isJsonObject, "an object"),
                               checkField (adapter, "firmwareFault", where, isJsonObject, "an object"),
                               checkField (adapter, "holdIdentificationMs", where, isNumber, "a number")})
        if (result.failed())
            return result;

    if (adapter.hasProperty ("holdIdentificationMs"))
    {
        // checkField has already refused texts, so a missing value here means a double that is not
        // finite or is too large. The fraction is cut before the range test: 1500.7 counts as
        // 1500.
        const auto ms = wholeNumber (adapter.getProperty ("holdIdentificationMs", {}));

        if (!ms.has_value() || *ms < 0 || *ms > Scenario::longestIdentificationHoldMs)
            return juce::Result::fail ("adapter: \"holdIdentificationMs\" must be a number from 0 to " +
                                       juce::String (Scenario::longestIdentificationHoldMs) + " (milliseconds)");
    }

    // Without a "remoteMicrophone" this is a void var, which has no properties, so the loop below
    // skips both levels.
    const auto remote = adapter.getProperty ("remoteMicrophone", {});

    for (const auto* level : {"levelDb", "peakDb"})
    {
        if (!remote.hasProperty (level))
            continue;

        const auto dB = wholeNumber (remote.getProperty (level, {}));

        // isNumber refuses a text such as "-20", which wholeNumber would accept. The range test
        // sees the value after its fraction is cut, so 0.5 passes as 0. The message spells out
        // -180 and has to follow SimAdapter::quietestMicrophoneDb.
        if (!isNumber (remote.getProperty (level, {})) || !dB.has_value() || *dB < SimAdapter::quietestMicrophoneDb ||
            *dB > 0)
            return juce::Result::fail ("adapter remoteMicrophone: \"" + juce::String (level) +
                                       "\" must be a number from -180 to 0 (dB below full scale)");
    }

    const auto microphone = adapter.getProperty ("microphone", {});

    if (microphone.isVoid())
        return juce::Result::ok();

    const juce::String micWhere ("adapter microphone: ");

    for (const auto& result : {checkField (microphone, "waveform", micWhere, isText, "a text"),
                               checkField (microphone, "levelDb", micWhere, isNumber, "a number"),
                               checkField (microphone, "frequencyHz", micWhere, isNumber, "a number"),
                               checkField (microphone, "reports", micWhere, isNumber, "a number"),
                               checkField (microphone, "dropReport", micWhere, isNumber, "a number"),
                               checkField (microphone, "endCountError", micWhere, isNumber, "a number"),
                               checkField (microphone, "endReport", micWhere, isBool, "true or false"),
                               checkField (microphone, "refuse", micWhere, isBool, "true or false")})
        if (result.failed())
            return result;

    return juce::Result::ok();
}

// Relies on checkAdapterSettings having verified the field types during loading. No "microphone"
// at all leaves the microphone untouched, while an empty object still sets each of its settings to
// the default: a sine of 1000 Hz at -20 dB, and so on.
void applyMicrophone (SimMicrophone& microphone, const juce::var& settings)
{
    if (!settings.isObject())
        return;

    const auto waveform = settings.getProperty ("waveform", "sine").toString();

    // The word is not restricted when the scenario is loaded: anything other than "silence" and
    // "room" selects the sine.
    if (waveform == "silence")
        microphone.setSilence();
    else if (waveform == "room")
        microphone.setRoomSound (settings.getProperty ("levelDb", -20.0));
    else
        microphone.setSine (settings.getProperty ("levelDb", -20.0), settings.getProperty ("frequencyHz", 1000.0));

    microphone.setSampleReportCount (clampedInt (settings.getProperty ("reports", SimMicrophone::defaultSampleReports),
                                                 SimMicrophone::defaultSampleReports));
    microphone.dropReport (clampedInt (settings.getProperty ("dropReport", -1), -1));
    microphone.setEndCountError (clampedInt (settings.getProperty ("endCountError", 0), 0));
    microphone.setSendsEndReport (settings.getProperty ("endReport", true));
    microphone.setRefuseCapture (settings.getProperty ("refuse", false));
}
/** The scenario's "clip", "protection", "levelDb", "statusWord", "offline" and "firmwareUpdate". */
juce::Result readReportedStatus (const juce::var& entry, Scenario::Device& device)
{
    device.clipped = entry.getProperty ("clip", false);
    device.protection = entry.getProperty ("protection", false);
    device.offline = entry.getProperty ("offline", false);
    device.firmwareUpdate = entry.getProperty ("firmwareUpdate", false);

    if (entry.hasProperty ("firmwareFault"))
    {
        // Parsed into a local first, so the device gets a fault only when the whole object was
        // read successfully.
        SimFirmwareFault fault;

        if (const auto read = SimFirmwareFault::fromJson (entry.getProperty ("firmwareFault", {}), fault);
            read.failed())
            return read;

        device.firmwareFault = fault;
    }

    if (entry.hasProperty ("levelDb"))
    {
        const auto value = entry.getProperty ("levelDb", {});
        // A hexadecimal text is turned away before wholeNumber could accept it, so "0x10" fails
        // instead of meaning 16 dB. A decimal text such as "-20" is fine, and a fraction is cut:
        // -20.7 gives -20.
        const auto dB = value.toString().trim().startsWithIgnoreCase ("0x") ? std::nullopt : wholeNumber (value);

        if (!dB.has_value() || *dB < -128 || *dB > 127)
            return juce::Result::fail ("\"levelDb\" must be a whole number from -128 to 127");

        device.levelDb = static_cast<int> (*dB);
    }

    if (entry.hasProperty ("statusWord"))
    {
        // An unreadable value comes back as -1 and so fails the same range test as a negative
        // number. Hexadecimal texts are welcome here: "0x1F" gives 31.
        const auto word = readNumber (entry.getProperty ("statusWord", {}));

        if (word < 0 || word > 0xFF)
            return juce::Result::fail ("\"statusWord\" must be a number from 0 to 255");

        device.statusWord = static_cast<int> (word);
    }

    // Rewrites the identity texts in place from what they hold now, so readDevice has to fill in
    // versionsText and nodeInfoText, from the catalogue or the entry, before it calls this method.
    if (device.firmwareUpdate)
    {
        auto& identity = device.entry.identity;
        identity.versionsText = SimFirmwareImages::outdatedVersionsText (identity.versionsText);
        identity.nodeInfoText = SimFirmwareImages::outdatedNodeInfoText (identity.nodeInfoText);
    }

    return juce::Result::ok();
}

/** How the microphone hears one room response object; fails with the reason. */
juce::Result readRoomResponse (const juce::var& room, const juce::String& where, SimMicrophone::RoomResponse& response)
{
    // These reads come before the object test below and do no harm on another type, where
    // getProperty returns the default. The response is written even when the result is a failure,
    // so callers pass a local and store it only on success.
    response.delayMs = ResultJson::numberOf (room.getProperty ("delayMs", 0.0));
    response.levelDb = ResultJson::numberOf (room.getProperty ("levelDb", 0.0));

    if (!room.isObject() || !std::isfinite (response.delayMs) || response.delayMs < 0.0 ||
        !std::isfinite (response.levelDb))
        return juce::Result::fail (where + "needs a finite \"delayMs\" of 0 or more and a finite \"levelDb\"");

    return juce::Result::ok();
}

/** "drivers": the room responses of a device's drivers by name ("woofer", "middle", "tweeter"). */
juce::Result readDriverResponses (const juce::var& drivers, const juce::String& where, Scenario::Device& device)
{
    if (drivers.isVoid())
        return juce::Result::ok();

    auto* object = drivers.getDynamicObject();

    if (object == nullptr)
        return juce::Result::fail (where + "\"drivers\" must be an object");

    // The bit is the key of device.drivers, and makeNetwork hands it on to the microphone as the
    // driver's identification. Names have to match exactly, including their case.
    const std::pair<const char*, uint8_t> bits[] = {{"woofer", 0x10}, {"middle", 0x08}, {"tweeter", 0x04}};

    for (const auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        const auto* bit =
            std::find_if (std::begin (bits), std::end (bits), [&] (const auto& entry) { return name == entry.first; });

        if (bit == std::end (bits))
            return juce::Result::fail (where + "unknown driver \"" + name + "\"");

        SimMicrophone::RoomResponse response;

        if (const auto read = readRoomResponse (property.value, where + "driver \"" + name + "\" ", response);
            read.failed())
            return read;

        // A later driver may still fail after this one is stored. That has no effect on the
        // scenario, because readDevice then returns without adding the device.
        device.drivers[bit->second] = response;
    }

    return juce::Result::ok();
}

/** The scenario's "captures" of a device: one object per measurement attempt with "peakDb",
    "averageDb" (finite numbers), "reports" (0 to the longest stream) and "acknowledge". */
juce::Result readCaptures (const juce::var& list, std::vector<SimMicrophone::ScriptedCapture>& captures)
{
    const auto* array = list.getArray();

    if (array == nullptr)
        return juce::Result::fail ("\"captures\" must be a list");

    for (const auto& item : *array)
    {
        SimMicrophone::ScriptedCapture capture;
        capture.peakDb = ResultJson::numberOf (item.getProperty ("peakDb", capture.peakDb));
        capture.averageDb = ResultJson::numberOf (item.getProperty ("averageDb", capture.averageDb));
        // The fallback of -1 is below the allowed range, so a count that cannot be converted is
        // refused by the test below instead of being replaced by the default.
        const auto reports = clampedInt (item.getProperty ("reports", capture.sampleReports), -1);

        // The default of 0 counts as a number, so a field that is not given passes and keeps the
        // value the new capture started with. Only a field given with another type, such as a
        // text, fails.
        const bool numbers = isNumber (item.getProperty ("peakDb", 0)) &&
                             isNumber (item.getProperty ("averageDb", 0)) && isNumber (item.getProperty ("reports", 0));

        if (!item.isObject() || !numbers || !std::isfinite (capture.peakDb) || !std::isfinite (capture.averageDb) ||
            reports < 0 || reports > SimMicrophone::defaultSampleReports)
            return juce::Result::fail ("each of \"captures\" needs finite \"peakDb\" and \"averageDb\" and "
                                       "\"reports\" from 0 to " +
                                       juce::String (SimMicrophone::defaultSampleReports));

        capture.sampleReports = reports;
        capture.acknowledged = item.getProperty ("acknowledge", true);
        // List order is kept, and an empty list is valid and adds nothing.
        captures.push_back (capture);
    }

    return juce::Result::ok();
}

/** A finite number of a listening-room entry, or the fallback when it is not given. */
juce::Result readRoomNumber (const juce::var& block, const char* key, const juce::String& where, double& value)
{
    // The value is written only at the very end, after all the tests. When the key is absent,
    // whatever the caller put there beforehand stays and serves as the default.
    if (!block.hasProperty (key))
        return juce::Result::ok();

    const auto given = block.getProperty (key, {});

    // Unlike wholeNumber(), this refuses numbers written as text, and it keeps the fraction.
    if (!given.isDouble() && !given.isInt() && !given.isInt64())
        return juce::Result::fail (where + "\"" + key + "\" is not a number");

    const auto number = ResultJson::numberOf (given);

    if (!std::isfinite (number))
        return juce::Result::fail (where + "\"" + key + "\" is not finite");

    value = number;
    return juce::Result::ok();
}

juce::Result readListeningRoom (const juce::var& block, SimListeningRoom::Settings& room)
{
    const juce::String where ("listeningRoom: ");

    if (!isJsonObject (block))
        return juce::Result::fail (where + "an object is needed");

    // The table below writes through pointers to double, so these settings are read into doubles,
    // preset with their defaults, and converted back afterwards.
    double seed = static_cast<double> (room.seed);
    double pulled = room.pulledAfterPings, frozen = room.frozenAfterPings;

    // The first pair spells out its type because the nested braces of the others give the compiler
    // nothing to deduce from; the list takes its element type from it.
    for (const auto& [key, value] : {std::pair<const char*, double*>{"phaseOffset", &room.defaultPhaseOffset},
                                     {"sensitivity", &room.defaultSensitivityDb},
                                     {"background", &room.backgroundDb},
                                     {"pairBaseDb", &room.pairBaseDb},
                                     {"noiseDb", &room.noiseDb},
                                     {"correction1Db", &room.correction1Db},
                                     {"correction2Db", &room.correction2Db},
                                     {"seed", &seed},
                                     {"microphonePulledAfterPings", &pulled},
                                     {"frozenAfterPings", &frozen}})
        if (const auto read = readRoomNumber (block, key, where, *value); read.failed())
            return read;

    // Only the size counts, so -3 and 3 mean the same.
    room.noiseDb = std::abs (room.noiseDb);
    room.seed = static_cast<int64_t> (juce::jlimit (-1.0e15, 1.0e15, seed));
    // The limits come before the cast because a double outside the range of int must not be
    // converted. 2.7 gives 2, -5 gives -1 and 5.0e12 gives 1000000000, which still fits an int.
    room.pulledAfterPings = static_cast<int> (juce::jlimit (-1.0, 1.0e9, pulled));
    room.frozenAfterPings = static_cast<int> (juce::jlimit (-1.0, 1.0e9, frozen));
    return juce::Result::ok();
}
} // namespace

juce::File Scenario::findDataDirectory()
{
    return ProgramData::folder().getChildFile (dataFolderName);
}

juce::Result Scenario::loadFromFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("Scenario file not found: " + file.getFullPathName());

    // The nearest catalogue wins: first beside the scenario, then one folder up, then the
    // program's data folder. The last candidate goes to the loader without a check that it exists,
    // and a failure of the loader ends the load.
    auto catalogueFile = file.getParentDirectory().getChildFile ("catalogue.json");

    if (!catalogueFile.existsAsFile())
        catalogueFile = file.getParentDirectory().getParentDirectory().getChildFile ("catalogue.json");

    if (!catalogueFile.existsAsFile())
        catalogueFile = findDataDirectory().getChildFile ("catalogue.json");

    SimCatalogue catalogue;
    const auto loaded = catalogue.loadFromFile (catalogueFile);

    if (loaded.failed())
        return loaded;

    // A regular file within the guarded parser's bound only: an over-long file is refused unread, and
    // a device (/dev/zero) or a FIFO is not read at all (its reading would have no end, or no start).
    juce::MemoryBlock bytes;

    // The bytes are used only after the outcome ok. There is no default label, so an outcome added
    // to the enum needs its own case here; without one, control would run on to the parsing below.
    switch (BoundedFileRead::readFile (file, static_cast<size_t> (ResultJson::maxDocumentBytes), bytes))
    {
    case BoundedFileRead::Outcome::ok:
        break;
    case BoundedFileRead::Outcome::missing:
        return juce::Result::fail (file.getFullPathName() + " is not a regular file");
    case BoundedFileRead::Outcome::tooLarge:
        return juce::Result::fail (file.getFileName() + ": the file is longer than a scenario can be");
    case BoundedFileRead::Outcome::unreadable:
        return juce::Result::fail ("Cannot read the scenario file " + file.getFullPathName());
    }

    // The false makes the stream refer to the bytes without copying them, so they have to outlive
    // it; the stream is a temporary that ends with this statement.
    const auto result = loadFromJson (juce::MemoryInputStream (bytes, false).readEntireStreamAsString(), catalogue);
    return result.wasOk() ? result : juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());
}

juce::Result Scenario::loadFromJson (const juce::String& json, const SimCatalogue& catalogue)
{
    // readDevice appends, so the list has to be emptied first. Otherwise loading the same scenario
    // a second time would fail with each unique id used twice.
    devices.clear();
    juce::var root;
    // The guarded parser: deep nesting and over-long numbers are refused before JUCE parses them.
    ResultJson::Refusal why;
    const auto parsed = ResultJson::parse (json, root, why);

    // A document over the bound of keys in all is most likely a list of far too many devices:
    // the refusal names the bus's limit too.
    if (why == ResultJson::Refusal::tooManyKeys)
        return juce::Result::fail (parsed.getErrorMessage() + "; the simulated bus holds at most " +
                                   juce::String (maxDevices) + " devices");

    if (parsed.failed())
        return parsed;

    if (!isJsonObject (root))
        return juce::Result::fail ("a scenario is a JSON object");

    name = root.getProperty ("name", "").toString();
    // Both are kept as raw JSON. The adapter's settings are checked just below and read again by
    // makeNetwork; the other block is passed on by makePowerMate.
    adapterSettings = root.getProperty ("adapter", {});
    powerMateSettings = root.getProperty ("powerMate", {});

    if (const auto adapterChecked = checkAdapterSettings (adapterSettings); adapterChecked.failed())
        return adapterChecked;

    // Cleared first, so that a fault from an earlier load does not survive into a scenario that
    // has none.
    adapterFirmwareFault.reset();

    if (adapterSettings.hasProperty ("firmwareFault"))
    {
        SimFirmwareFault fault;

        if (const auto read = SimFirmwareFault::fromJson (adapterSettings.getProperty ("firmwareFault", {}), fault);
            read.failed())
            return juce::Result::fail ("adapter: " + read.getErrorMessage());

        adapterFirmwareFault = fault;
    }

    const auto cloudRead = CloudScenario::fromJson (root.getProperty ("cloud", {}), cloud);

    if (cloudRead.failed())
        return cloudRead;

    // A missing "devices" and one that is not a list both end in the failure below. An empty list
    // is accepted and gives a network without devices.
    const auto* entries = root.getProperty ("devices", {}).getArray();

    if (entries == nullptr)
        return juce::Result::fail ("the scenario has no \"devices\" list");

    // Tested before any entry is read: 123 devices pass and 124 are refused, whether or not the
    // entries give addresses.
    if (entries->size() > maxDevices)
        return juce::Result::fail ("the scenario lists " + juce::String (entries->size()) +
                                   " devices; the simulated bus holds at most " + juce::String (maxDevices) +
                                   ", one at each address from 2 to 124");

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto result = readDevice (entries->getReference (i), catalogue, i);

        if (result.failed())
            return result;
    }

    if (const auto timelineRead = readTimeline (root.getProperty ("timeline", {})); timelineRead.failed())
        return timelineRead;

    waitScale = 1.0;

    if (const auto scale = root.getProperty ("waitScale", {}); !scale.isVoid())
    {
        // A value that is not a number becomes 0.0, which the range test refuses. That test is
        // written as a negated "in range" so that NaN, for which every comparison is false, fails
        // too.
        const double value = isNumber (scale) ? static_cast<double> (scale) : 0.0;

        if (!(value > 0.0 && value <= 1.0))
            return juce::Result::fail ("\"waitScale\" must be a number above 0 and at most 1");

        waitScale = value;
    }

    listeningRoom.reset();

    if (const auto room = root.getProperty ("listeningRoom", {}); !room.isVoid())
    {
        SimListeningRoom::Settings settings;

        if (const auto read = readListeningRoom (room, settings); read.failed())
            return read;

        listeningRoom = settings;
    }

    // A device with its own phase offset or sensitivity needs a listening room, so one with
    // default settings is created when the scenario has none. This has to follow the
    // "listeningRoom" block above, whose assignment replaces the settings as a whole and would
    // drop the values entered here.
    for (const auto& device : devices)
        if (device.phaseOffset.has_value() || device.sensitivity.has_value())
        {
            if (!listeningRoom.has_value())
                listeningRoom = SimListeningRoom::Settings();

            if (device.phaseOffset.has_value())
                listeningRoom->phaseOffsets[device.entry.uniqueId] = *device.phaseOffset;

            if (device.sensitivity.has_value())
                listeningRoom->sensitivities[device.entry.uniqueId] = *device.sensitivity;
        }

    std::set<uint32_t> ids;
    std::set<int> addresses;

    for (const auto& device : devices)
    {
        if (!ids.insert (device.entry.uniqueId).second)
            return juce::Result::fail (
                "unique id " + juce::String::toHexString (static_cast<int> (device.entry.uniqueId)) + " is used twice");

        // Address 0 is exempt. readDevice accepts only 2 to 124, so 0 is never a given address,
        // and several devices may hold it. insert() reports false for a value already in the set.
        if (device.entry.address != 0 && !addresses.insert (device.entry.address).second)
            return juce::Result::fail ("address " + juce::String (device.entry.address) + " is used twice");
    }

    return juce::Result::ok();
}

juce::Result Scenario::readTimeline (const juce::var& list)
{
    timeline.clear();

    if (list.isVoid())
        return juce::Result::ok();

    const auto* entries = list.getArray();

    if (entries == nullptr)
        return juce::Result::fail ("\"timeline\" must be a list");

    constexpr int maxEntries = 1000;  // a scenario is written by hand
    constexpr int maxTicks = 1000000; // about a day of 100 ms cycles

    // Only the first 1000 entries are read.
    for (int i = 0; i < juce::jmin (entries->size(), maxEntries); ++i)
    {
        const auto& entry = entries->getReference (i);
        const auto where = "timeline entry " + juce::String (i + 1) + ": ";
        const auto happeningText = entry.getProperty ("happening", "").toString();
        std::optional<SimNetwork::Happening> happening;

        // The words allowed in the JSON are exactly the texts of SimNetwork::describe(). A new
        // happening has to be added to this list as well before a scenario can use it.
        for (auto candidate : {SimNetwork::Happening::deviceSilent, SimNetwork::Happening::deviceBack,
                               SimNetwork::Happening::deviceBackReset, SimNetwork::Happening::deviceReset,
                               SimNetwork::Happening::adapterUnplugged, SimNetwork::Happening::adapterPluggedIn,
                               SimNetwork::Happening::adapterBlip})
            if (SimNetwork::describe (candidate) == happeningText)
                happening = candidate;

        if (!happening.has_value())
            return juce::Result::fail (where + "unknown \"happening\" \"" + happeningText + "\"");

        SimNetwork::TimelineEntry read;
        read.happening = *happening;
        // Both default to 0 when absent. An unreadable value becomes -1 and is refused below.
        const auto after = readNumber (entry.getProperty ("afterPings", 0));
        const auto repeat = readNumber (entry.getProperty ("repeatEvery", 0));

        if (after < 0 || after > maxTicks || repeat < 0 || repeat > maxTicks)
            return juce::Result::fail (where + "\"afterPings\" and \"repeatEvery\" run from 0 to 1000000");

        read.afterAdapterPings = static_cast<int> (after);
        read.repeatEvery = static_cast<int> (repeat);

        // The device is named by its unique id, not by its bus address or its place in the list.
        // Without this field the entry keeps the id it was constructed with.
        if (entry.hasProperty ("device"))
        {
            const auto id = readNumber (entry.getProperty ("device", {}));

            if (id <= 0 || id > 0xFFFFFF)
                return juce::Result::fail (where + "\"device\" must be a unique id from 1 to 0xFFFFFF");

            read.uniqueId = static_cast<uint32_t> (id);
        }

        timeline.push_back (read);
    }

    return juce::Result::ok();
}

// The device is built in a local and added at the very end, so an entry that fails leaves nothing
// in the list. The index counts from 0, while the messages count from 1.
juce::Result Scenario::readDevice (const juce::var& entry, const SimCatalogue& catalogue, int index)
{
    const auto where = "device " + juce::String (index + 1) + ": ";
    Device device;
    const auto model = entry.getProperty ("model", "").toString();
    const auto known = catalogue.find (model);

    if (model.isEmpty())
        return juce::Result::fail (where + "no \"model\"");

    // A catalogued model starts from a copy of its catalogue identity, which the fields below may
    // override one by one. A model the catalogue does not know has to bring at least its
    // "nodeInfo".
    if (known.has_value())
        device.entry.identity = *known;
    else if (!entry.hasProperty ("nodeInfo"))
        return juce::Result::fail (where + "model " + model + " is not in the catalogue and has no \"nodeInfo\"");

    device.entry.identity.model = model;
    // Here and in the lines below, the current value is the default, so a field the entry leaves
    // out keeps what the catalogue gave, or the initial value for an unknown model.
    device.entry.identity.nodeInfoText = entry.getProperty ("nodeInfo", device.entry.identity.nodeInfoText).toString();
    device.entry.identity.versionsText = entry.getProperty ("versions", device.entry.identity.versionsText).toString();
    device.entry.identity.type = entry.getProperty ("type", device.entry.identity.type).toString();
    // The generation of a catalogued model is the program's; a model of the scenario's own gives its.
    if (!known.has_value())
        device.entry.identity.generation = clampedInt (entry.getProperty ("generation", 0), 0);

    device.entry.identity.personality = entry.getProperty ("personality", device.entry.identity.personality).toString();
    device.entry.identity.barcode = entry.getProperty ("barcode", device.entry.identity.barcode).toString();
    device.storedSwitchOn = entry.getProperty ("storedSwitchOn", false);

    if (const auto status = readReportedStatus (entry, device); status.failed())
        return juce::Result::fail (where + status.getErrorMessage());

    // Tests the personality that results after the override, so one that came from the catalogue
    // is checked too.
    if (!SimDeviceFactory::isKnownPersonality (device.entry.identity.personality))
        return juce::Result::fail (where + "unknown \"personality\" " + device.entry.identity.personality);

    // The id is mandatory: a missing one reads as -1 and is refused. Numbers, decimal texts and
    // hexadecimal texts all work, so "0x1A2B" gives 6699.
    const auto id = readNumber (entry.getProperty ("uniqueId", {}));

    if (id <= 0 || id > maxUniqueId)
        return juce::Result::fail (where + "\"uniqueId\" must be a number from 1 to 0xFFFFFF");

    device.entry.uniqueId = static_cast<uint32_t> (id);

    if (entry.hasProperty ("address"))
    {
        const auto address = readNumber (entry.getProperty ("address", {}));

        if (address < firstDeviceAddress || address > lastDeviceAddress)
            return juce::Result::fail (where + "\"address\" must be from 2 to 124");

        device.entry.address = static_cast<int> (address);
    }

    const auto fault = faultFromText (entry.getProperty ("fault", "").toString());

    if (!fault.has_value())
        return juce::Result::fail (where + "unknown \"fault\" " + entry.getProperty ("fault", "").toString());

    const auto room = entry.getProperty ("room", {});

    if (room.isObject())
    {
        SimMicrophone::RoomResponse response;

        if (const auto read = readRoomResponse (room, where + "\"room\" ", response); read.failed())
            return read;

        device.room = response;
    }

    if (const auto checked = readDriverResponses (entry.getProperty ("drivers", {}), where, device); checked.failed())
        return checked;

    if (entry.hasProperty ("captures"))
        if (const auto read = readCaptures (entry.getProperty ("captures", {}), device.captures); read.failed())
            return juce::Result::fail (where + read.getErrorMessage());

    // Each value is read into a local so that the optional stays empty when the key is absent.
    // loadFromJson relies on that difference: a given 0.0 creates a listening room, an absent
    // value does not.
    for (const auto& [key, value] : {std::pair<const char*, std::optional<double>*>{"phaseOffset", &device.phaseOffset},
                                     {"sensitivity", &device.sensitivity}})
    {
        double number = 0.0;

        if (const auto read = readRoomNumber (entry, key, where, number); read.failed())
            return read;

        if (entry.hasProperty (key))
            *value = number;
    }

    device.fault = *fault;

    if (const auto checked = checkField (entry, "faultTimes", where, isNumber, "a number"); checked.failed())
        return checked;

    // Clamped to the range of int, so 1 applies only when the field is absent or beyond what
    // wholeNumber() converts.
    device.faultTimes = clampedInt (entry.getProperty ("faultTimes", 1), 1);
    devices.push_back (device);
    return juce::Result::ok();
}

std::shared_ptr<SimPowerMate> Scenario::makePowerMate() const
{
    auto knob = std::make_shared<SimPowerMate>();
    knob->applyScenario (powerMateSettings);
    return knob;
}

// Changes nothing in the scenario, so each call builds a separate network from the same settings.
// The adapter comes first, then the devices in list order, then the timeline and the listening
// room.
std::shared_ptr<SimNetwork> Scenario::makeNetwork() const
{
    auto network = std::make_shared<SimNetwork>();
    auto& adapter = network->getAdapter();

    if (adapterSettings.isObject())
    {
        // The adapter's present values serve as defaults, so a setting the scenario leaves out is
        // written back unchanged.
        adapter.setModelText (adapterSettings.getProperty ("model", adapter.getModelText()).toString());
        adapter.setSoftwareVersion (adapterSettings.getProperty ("softwareVersion", adapter.getSoftwareVersion()));
        adapter.setNameText (adapterSettings.getProperty ("nameText", adapter.getNameText()).toString());
        adapter.setMicrophoneSerial (
            adapterSettings.getProperty ("microphoneSerial", adapter.getMicrophoneSerial()).toString());
        applyMicrophone (adapter.getMicrophone(), adapterSettings.getProperty ("microphone", {}));

        if (const auto remote = adapterSettings.getProperty ("remoteMicrophone", {}); remote.isObject())
        {
            SimAdapter::RemoteMicrophone microphone;
            microphone.levelDb = clampedInt (remote.getProperty ("levelDb", microphone.levelDb), microphone.levelDb);
            microphone.peakDb = clampedInt (remote.getProperty ("peakDb", microphone.peakDb), microphone.peakDb);
            adapter.setRemoteMicrophone (microphone);
        }

        // The cast picks the bool conversion of juce::var. An adapter is plugged in unless the
        // scenario says otherwise.
        if (!static_cast<bool> (adapterSettings.getProperty ("plugged", true)))
            network->unplug();

        network->holdIdentification (clampedInt (adapterSettings.getProperty ("holdIdentificationMs", 0), 0));
    }

    if (adapterFirmwareFault.has_value())
        adapter.getFirmwareReceiver().script (*adapterFirmwareFault);

    for (const auto& device : devices)
    {
        // The reference is to the device now held by the network, and the steps below configure it
        // there.
        auto& added = network->addDevice (SimDeviceFactory::make (device.entry));
        added.measureReadings();

        if (device.fault != ReplyFault::none)
            added.injectReplyFault (device.fault, device.faultTimes);

        // Called for true only; otherwise the device keeps the state the factory gave it.
        if (device.storedSwitchOn)
            added.getStatus().setStoredSwitchOn (true);

        auto& status = added.getStatus();
        status.setClipped (device.clipped);
        status.setProtection (device.protection);

        // The single level of the scenario goes into each of the output level records. Without
        // one, the records are left as they are.
        if (device.levelDb.has_value())
            for (const auto record : SimDeviceStatus::recordOutputLevels)
                status.setLevelRecord (record, *device.levelDb);

        if (device.statusWord.has_value())
            status.setStatusWord (device.statusWord);

        if (device.firmwareFault.has_value())
            added.scriptFirmwareFault (*device.firmwareFault);

        if (device.offline)
            added.disappear();
        // The microphone files room responses, driver responses and captures under the unique id,
        // which is why loadFromJson must refuse an id used twice: the second device would share
        // the entries of the first.
        if (device.room.has_value())
            adapter.getMicrophone().setRoomResponse (device.entry.uniqueId, *device.room);

        for (const auto& [bit, response] : device.drivers)
            adapter.getMicrophone().setDriverResponse (device.entry.uniqueId, bit, response);

        adapter.getMicrophone().scriptCaptures (device.entry.uniqueId, device.captures);
    }

    for (const auto& entry : timeline)
        network->addTimelineEntry (entry);

    // The stored settings are passed as const, so the room built from them cannot alter what a
    // later call of this method starts from.
    if (listeningRoom.has_value())
        network->setListeningRoom (std::make_shared<SimListeningRoom> (*listeningRoom));

    return network;
}
} // namespace sim
