/*
 * Builds and saves the two job files that collect the measurements of a room calibration. Both
 * writers follow one path: refuse a negative position, read what the file holds through
 * readExisting, add the new measurement in memory, then replace the whole file through
 * saveDurably. They differ when the old content cannot be used: the tab-separated text file is
 * then left alone, while the JSON request is started anew. No content is cached between calls, so
 * the files on disk carry the state from one measurement to the next.
 */
#include "calibration/RoomCalibrationJobFiles.h"

#include "calibration/OptimiserModelTable.h"
#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"
#include "platform/TextDecoding.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* fieldSeparator = "\t";
constexpr const char* lineEnd = "\r\n";
constexpr const char* fixedField = "0001"; // the optimiser's two fixed fields
// Ample for "%g", whose longest results, such as "-1.23457e+308", take 13 characters and the
// terminator.
constexpr int levelBufferSize = 32;

/** Replaces a job file as a whole or not at all; a failure keeps the old file and is logged. */
bool saveDurably (const juce::File& file, const void* data, size_t numBytes)
{
    juce::String error;

    if (FileReplacement::writeBytes (file, data, numBytes, &error))
        return true;

    juce::Logger::writeToLog ("\tCannot write " + file.getFullPathName() + ": " + error);
    return false;
}

bool saveDurably (const juce::File& file, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so none ends up in the file.
    return saveDurably (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** A field of a "roomopt.txt" line: each run of tabs, CRs and LFs becomes one blank. */
juce::String fieldText (const juce::String& text)
{
    if (!text.containsAnyOf ("\t\r\n"))
        return text;

    // A tab left inside a field would shift the fields after it, and a line break would split the
    // line. With "A", CR, LF, "B" the CR adds the blank and sets inRun, the LF adds nothing, and
    // "B" clears the flag: "A B".
    juce::String cleaned;
    bool inRun = false;

    for (auto c = text.getCharPointer(); !c.isEmpty(); ++c)
    {
        const bool separator = *c == '\t' || *c == '\r' || *c == '\n';

        if (separator && !inRun)
            cleaned << ' ';
        else if (!separator)
            cleaned << juce::String::charToString (*c);

        inRun = separator;
    }

    return cleaned;
}

/** The name of a measurement file of the device: the serial text, "_" and the position beyond 0. */
juce::String positionFileName (const JobDevice& device, int position, const char* extension)
{
    // For the serial text "X7" and ".wav", position 0 gives "X7.wav" and position 2 gives
    // "X7_2.wav".
    return device.serialText + (position == 0 ? juce::String() : "_" + juce::String (position)) + extension;
}

double finiteOrZero (double value)
{
    return std::isfinite (value) ? value : 0.0;
}

/** A copy of the value in which every real that is not finite is 0.0 (JUCE's writer says null). */
juce::var withFiniteReals (const juce::var& value)
{
    if (value.isDouble())
        return finiteOrZero (static_cast<double> (value));

    if (const auto* array = value.getArray())
    {
        // Arrays and objects are rebuilt recursively rather than edited in place, because a var
        // shares its array or object with its other holders and the caller's request must stay as
        // it is.
        juce::Array<juce::var> copy;

        for (const auto& element : *array)
            copy.add (withFiniteReals (element));

        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto copy = new juce::DynamicObject();

        for (const auto& property : object->getProperties())
            copy->setProperty (property.name, withFiniteReals (property.value));

        // The var takes over the reference-counted object, which until here is held by a raw
        // pointer.
        return juce::var (copy);
    }

    return value;
}

/** The pair an entry is sorted by: 1 to 100, or beyond them for every other. */
int sortKey (const juce::var& speaker)
{
    const auto pair = speaker.getProperty ("sympair", {});

    // A missing "sympair" arrives as a void var and also takes this way out, as do text and reals.
    if (!pair.isInt() && !pair.isInt64())
        return RoomCalibrationJobFiles::maxSymmetricPair + 1;

    // The range is tested in 64 bits before narrowing, so a huge number from an existing file
    // cannot wrap into 1 to 100. Pair 7 gives 7; 0, -3 and 250 all give 101.
    const auto number = static_cast<juce::int64> (pair);
    return number >= 1 && number <= RoomCalibrationJobFiles::maxSymmetricPair
               ? static_cast<int> (number)
               : RoomCalibrationJobFiles::maxSymmetricPair + 1;
}
} // namespace

RoomCalibrationJobFiles::RoomCalibrationJobFiles (juce::File folder, Clock clockToUse)
    : calibrationFolder (std::move (folder)), clock (std::move (clockToUse))
{
}

juce::String RoomCalibrationJobFiles::formatLevel (double levelDb)
{
    char text[levelBufferSize] = {};
    // Adding 0.0 turns -0 into 0.
    std::snprintf (text, sizeof (text), "%g", finiteOrZero (levelDb) + 0.0);
    return text;
}

juce::String RoomCalibrationJobFiles::roomOptLine (const JobDevice& device, const juce::String& microphoneSerial,
                                                   int position, double sweepLevelDb)
{
    // The order of this list is the order of the fields in the line. The empty last element makes
    // the line end in a tab before the CR LF.
    const juce::String fields[] = {positionFileName (device, position, ".wav"),
                                   OptimiserModelTable::optimiserModelFor (device.model),
                                   fixedField,
                                   fixedField,
                                   microphoneSerial,
                                   positionFileName (device, position, ".gtd"),
                                   formatLevel (sweepLevelDb),
                                   device.model + "_" + device.name,
                                   {}};
    juce::String line;

    // Cleaning happens field by field, before the separators go in, so the only tabs in the
    // finished line are the eight between the nine fields.
    for (size_t i = 0; i < std::size (fields); ++i)
        line << (i > 0 ? fieldSeparator : "") << fieldText (fields[i]);

    return line + lineEnd;
}

bool RoomCalibrationJobFiles::readExisting (const juce::File& file, juce::MemoryBlock& bytes) const
{
    switch (BoundedFileRead::readFile (file, maxJobFileBytes, bytes))
    {
    case BoundedFileRead::Outcome::ok:
        return true;
    case BoundedFileRead::Outcome::missing:
        // The reader also reports a folder or other non-regular file as missing. Only when nothing
        // at all has this name is it a success, with the block left empty, so that the first
        // measurement can start the file.
        if (!file.exists())
            return true;
        juce::Logger::writeToLog ("\t" + file.getFullPathName() +
                                  " is not a regular file, the job file is not written");
        return false;
    case BoundedFileRead::Outcome::tooLarge:
        // The size in this text is written out by hand and has to follow maxJobFileBytes when that
        // changes.
        juce::Logger::writeToLog ("\t" + file.getFullPathName() + " is larger than 16 MiB, not read");
        return false;
    case BoundedFileRead::Outcome::unreadable:
        juce::Logger::writeToLog ("\t" + file.getFullPathName() + " cannot be read");
        return false;
    }

    return false;
}

bool RoomCalibrationJobFiles::writeRoomOptInput (const JobHeader& header, const JobDevice& device,
                                                 const JobDevice& partner, int position, double sweepLevelDb)
{
    // Checked before any file is touched; a negative position would otherwise give names such as
    // "X7_-1.wav".
    if (position < 0)
        return false;

    const auto file = getRoomOptFile();
    juce::MemoryBlock bytes;

    // The old bytes and the two new lines go to the disk together.
    if (readExisting (file, bytes))
    {
        // Both lines carry the same position and level. A device passed as its own partner gets
        // the same line twice.
        const auto lines = roomOptLine (device, header.microphoneSerial, position, sweepLevelDb) +
                           roomOptLine (partner, header.microphoneSerial, position, sweepLevelDb);
        bytes.append (lines.toRawUTF8(), lines.getNumBytesAsUTF8());

        // Reached only after a successful read: saving after a failed one would replace the
        // earlier measurements with just these two lines.
        if (saveDurably (file, bytes.getData(), bytes.getSize()))
            return true;
    }

    juce::Logger::writeToLog ("\tThe measurement of " + device.serialText + " was not added to " + roomOptFileName);
    return false;
}

juce::DynamicObject::Ptr RoomCalibrationJobFiles::newRoomFitRequest (const JobHeader& header, int position) const
{
    // An empty clock function falls back to the system time. It is read once, so date and time
    // belong to the same moment.
    const auto now = clock != nullptr ? clock() : juce::Time::getCurrentTime();
    juce::DynamicObject::Ptr request (new juce::DynamicObject());
    request->setProperty ("setupname", header.setupName);
    request->setProperty ("groupname", header.groupName);
    request->setProperty ("groupdescription", header.groupDescription);
    request->setProperty ("roomdimensions",
                          juce::Array<juce::var>{finiteOrZero (header.roomLength), finiteOrZero (header.roomWidth),
                                                 finiteOrZero (header.roomHeight)});
    request->setProperty ("micsn", header.microphoneSerial);
    request->setProperty ("orvversion", header.version);
    // JUCE counts months from 0, hence the + 1. Numbers are not padded: five past nine and three
    // seconds is written "9:5:3".
    request->setProperty ("date", juce::String (now.getYear()) + "-" + juce::String (now.getMonth() + 1) + "-" +
                                      juce::String (now.getDayOfMonth()));
    request->setProperty ("time", juce::String (now.getHours()) + ":" + juce::String (now.getMinutes()) + ":" +
                                      juce::String (now.getSeconds()));
    request->setProperty ("nmultipoint", position);
    return request;
}

juce::var RoomCalibrationJobFiles::speakerEntry (const JobDevice& device, double sweepLevelDb)
{
    const auto type = OptimiserModelTable::roomFitTypeFor (device.type);
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("uid", device.serialText);
    entry->setProperty ("name", device.name);
    entry->setProperty ("model", OptimiserModelTable::roomFitModelFor (device.model));
    entry->setProperty ("type", type);
    entry->setProperty ("generation", device.className);
    entry->setProperty ("splcategory", "");
    entry->setProperty ("firmwareversion", device.firmwareVersion);
    entry->setProperty ("sn", device.barcode);
    entry->setProperty ("levelsweep", finiteOrZero (sweepLevelDb));
    // Type "1" gets pair 0 whatever its calibration group, which places it behind the numbered
    // pairs when the entries are sorted.
    entry->setProperty ("sympair", device.type == "1" ? 0 : device.calibrationGroupId);
    entry->setProperty ("subpair", 0);
    entry->setProperty ("groupdelaycompensation", device.groupDelayCompensation);
    return juce::var (entry);
}

void RoomCalibrationJobFiles::reorderBySymmetricPair (juce::Array<juce::var>& speakers)
{
    // Stability keeps entries with equal keys in the order they were added. Pairs 2, 0, 1, 2, 1
    // become 1, 1, 2, 2, 0.
    std::stable_sort (speakers.begin(), speakers.end(),
                      [] (const juce::var& a, const juce::var& b) { return sortKey (a) < sortKey (b); });
}

juce::DynamicObject::Ptr RoomCalibrationJobFiles::parseRoomFitRequest (const juce::String& text)
{
    // Guarded: JUCE's parser alone would overflow on deep nesting and on very long numbers.
    juce::var parsed;

    if (ResultJson::parse (text, parsed).failed())
        return nullptr;

    // Null for valid JSON of another kind, such as an array. The returned pointer holds its own
    // reference, so the object outlives the local var.
    return parsed.getDynamicObject();
}

void RoomCalibrationJobFiles::updateRoomFitRequest (juce::DynamicObject& request, const JobDevice& device, int position,
                                                    double sweepLevelDb)
{
    static const juce::Identifier speakersKey ("speakers");

    // Position 0 leaves the number already in the request alone; a new request got it from
    // newRoomFitRequest.
    if (position > 0)
        request.setProperty ("nmultipoint", position);

    // setProperty keeps a key's place: a "speakers" that is no array is replaced where it stands.
    if (request.hasProperty (speakersKey) && !request.getProperty (speakersKey).isArray())
        request.setProperty (speakersKey, juce::Array<juce::var>());

    if (position == 0)
    {
        if (!request.hasProperty (speakersKey))
            request.setProperty (speakersKey, juce::Array<juce::var>());

        // The pointer is not null here, since the steps above made sure the key holds an array.
        // The entry is added to the stored array itself. No "uid" is looked up, so a second call
        // at position 0 for the same device adds a second entry.
        request.getProperty (speakersKey).getArray()->add (speakerEntry (device, sweepLevelDb));
    }

    // Null when a further position is recorded in a request without "speakers"; the key is then
    // not created.
    if (auto* speakers = request.getProperty (speakersKey).getArray())
        reorderBySymmetricPair (*speakers);
}

juce::String RoomCalibrationJobFiles::toJsonText (const juce::var& value)
{
    return juce::JSON::toString (withFiniteReals (value));
}

bool RoomCalibrationJobFiles::writeRoomFitRequest (const JobHeader& header, const JobDevice& device, int position,
                                                   double sweepLevelDb)
{
    if (position < 0)
        return false;

    const auto file = getRoomFitFile();
    juce::DynamicObject::Ptr request;

    // A file that is not there yet goes straight to a new request, without a log line.
    if (file.existsAsFile())
    {
        juce::MemoryBlock bytes;

        if (readExisting (file, bytes))
            request = parseRoomFitRequest (TextDecoding::fromBytes (bytes));

        // Also reached when the read failed, in which case readExisting has already logged the
        // cause and this line follows it.
        if (request == nullptr)
            juce::Logger::writeToLog ("\t" + file.getFullPathName() + " holds no JSON object, a new one is started");
    }

    // A request started at a further position records that position but has no speaker entry, as
    // updateRoomFitRequest adds entries at position 0 only.
    if (request == nullptr)
        request = newRoomFitRequest (header, position);

    updateRoomFitRequest (*request, device, position, sweepLevelDb);

    // The old file is replaced only here, with the complete updated text, so a failed save costs
    // just this measurement.
    if (saveDurably (file, toJsonText (juce::var (request.get()))))
        return true;

    juce::Logger::writeToLog ("\tThe measurement of " + device.serialText + " was not added to " + roomFitFileName);
    return false;
}
