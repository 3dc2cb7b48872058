#include "network/kvnKNetEngine.h"

#include "network/KNetFrame.h"
#include "network/KNetRequests.h"

#include <cmath>

namespace
{
constexpr int adapterPingAttempts = 4;    // two pings, then two more
constexpr int minimumNodeInfoLength = 10; // address, acknowledge, five text bytes, CRC, flag
constexpr int minimumDiscoveryLength = 5; // up to the last unique-id byte
constexpr int nodeInfoFieldLength = 8;    // characters per node-information field
constexpr int nodeInfoFields = 5;
constexpr int frameTailLength = KNetProtocol::frameTailLength;
constexpr int versionsFields = 5;
constexpr float fullScaleGain = 8388607.0f; // 0 dB in the 24-bit gain field (0x7FFFFF)
constexpr uint32_t maxGain = 0x7FFFFF;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String idText (uint32_t uniqueId)
{
    return "0x" + juce::String::toHexString (static_cast<int> (uniqueId)).paddedLeft ('0', 6).toUpperCase();
}

void buildRequest (KNetTransaction& transaction, uint8_t address, uint8_t opcode)
{
    transaction.startRequest (address, opcode);
    transaction.finishRequest();
}

/** One node-information field: up to 8 characters, ending early at a blank or a point (consumed,
    not stored) or where the reply's data ends. */
juce::String readInfoField (const KNetBuffer& reply, int& position, int dataEnd)
{
    juce::String field;

    for (int taken = 0; taken < nodeInfoFieldLength && position < dataEnd; ++taken)
    {
        const auto c = reply.at (position++);

        if (c == ' ' || c == '.')
            break;

        if (c != 0)
            field += juce::String::charToString (static_cast<juce::juce_wchar> (c));
    }

    return field;
}

/** The part after the first "-" of a versions field, up to a further "-"; empty without one. */
juce::String versionsValue (const juce::String& token)
{
    const auto parts = juce::StringArray::fromTokens (token, "-", "");
    return parts.size() > 1 ? parts[1] : juce::String();
}
} // namespace

kvnKNetEngine::kvnKNetEngine (std::shared_ptr<HidTransport> transport, Sleeper& sleeperToUse, bool startLinkThread)
    : sleeper (sleeperToUse), link (std::make_unique<kvnUSB> (std::move (transport), startLinkThread))
{
}

kvnKNetEngine::~kvnKNetEngine()
{
    std::lock_guard<std::mutex> network (networkLock);
    link.reset();
}

void kvnKNetEngine::transact (KNetTransaction& transaction)
{
    exchange (transaction);
}

void kvnKNetEngine::pause (int milliseconds)
{
    if (milliseconds > 0)
        sleeper.sleepMs (milliseconds);
}

void kvnKNetEngine::exchange (KNetTransaction& transaction)
{
    std::lock_guard<std::mutex> network (networkLock);

    // The frame is always built from the request as it was built, so a request sent twice
    // goes out as the same frame both times.
    if (!transaction.frameRequest())
    {
        log ("KNet request not sent: length " + juce::String (transaction.request.length) + " does not fit a frame");
        transaction.reply.clear();
        return;
    }

    if (link == nullptr || !link->isConnected())
        return;

    link->transact (transaction);

    if (KNetProtocol::expectsReply (transaction.request.at (0), transaction.request.at (1)))
        KNetFrame::unescape (transaction.reply);
}

bool kvnKNetEngine::discoverNodes()
{
    // Discovery has no natural end while a node keeps answering: it is bounded by the number
    // of queries per call, by the free addresses, and by unacknowledged assignments in a row.
    KNetTransaction transaction;
    bool added = false;
    int failedInARow = 0;

    for (int query = 0; query < maxDiscoveryQueries; ++query)
    {
        buildRequest (transaction, broadcastAddress, opDiscoveryQuery);
        transact (transaction);

        const auto& reply = transaction.reply;

        if (reply.at (1) != acknowledged || reply.length < minimumDiscoveryLength)
            return added;

        const uint32_t id =
            (static_cast<uint32_t> (reply.at (2)) << 16) | (static_cast<uint32_t> (reply.at (3)) << 8) | reply.at (4);

        if (id == 0)
        {
            log ("KNet discovery stopped: a node answered with unique id 0");
            return added;
        }

        const int address = nextFreeAddress();

        if (address == 0)
        {
            log ("KNet discovery stopped: no free address for node " + idText (id));
            return added;
        }

        transaction.startRequest (unaddressedNode, opAssignAddress);
        transaction.putByte (static_cast<uint8_t> (id >> 16));
        transaction.putByte (static_cast<uint8_t> (id >> 8));
        transaction.putByte (static_cast<uint8_t> (id));
        transaction.putByte (static_cast<uint8_t> (address));
        transaction.finishRequest();
        transact (transaction);

        if (transaction.reply.at (1) == acknowledged)
        {
            nodeTable[static_cast<size_t> (address)] = id;
            added = true;
            failedInARow = 0;
            log ("KNet node " + idText (id) + " addressed as " + juce::String (address));
        }
        else if (++failedInARow >= maxFailedAssignmentsInARow)
        {
            log ("KNet discovery stopped: node " + idText (id) + " does not acknowledge its address");
            return added;
        }
    }

    log ("KNet discovery stopped after " + juce::String (maxDiscoveryQueries) + " queries");
    return added;
}

bool kvnKNetEngine::discoverAndRestoreVolume()
{
    const bool added = discoverNodes();
    setMasterVolume (masterLevelDb.load());
    return added;
}

int kvnKNetEngine::nextFreeAddress()
{
    constexpr int looks = 125; // every device address once, whatever the cursor
    constexpr int wrapAt = lastDeviceAddress + 1;
    int address = nextAddressCursor;

    for (int look = 0; look < looks; ++look)
    {
        if (address < firstDeviceAddress || address >= wrapAt)
            address = firstDeviceAddress;

        if (nodeTable[static_cast<size_t> (address)] == 0)
        {
            lastAddress = address;
            nextAddressCursor = address + 1 >= wrapAt ? firstDeviceAddress : address + 1;
            return address;
        }

        ++address;
    }

    lastAddress = 0;
    return 0;
}

bool kvnKNetEngine::sendPing (KNetTransaction& transaction)
{
    transact (transaction);
    return transaction.reply.at (1) == acknowledged;
}

bool kvnKNetEngine::checkPresence()
{
    KNetTransaction transaction;
    bool cleared = false;

    for (int address = firstDeviceAddress; address <= lastDeviceAddress; ++address)
    {
        if (nodeTable[static_cast<size_t> (address)] == 0)
            continue;

        buildRequest (transaction, static_cast<uint8_t> (address), opPing);

        if (sendPing (transaction) || sendPing (transaction))
            continue;

        log ("KNet node at address " + juce::String (address) + " does not answer");
        nodeTable[static_cast<size_t> (address)] = 0;
        cleared = true;
    }

    return cleared;
}

void kvnKNetEngine::resetNetwork()
{
    // No discovery counter is kept: nothing would ever advance it, so the reset it could trigger
    // in discovery never happens. Discovery is bounded by its own limits instead.
    lastAddress = 0;
    broadcastReset();
    broadcastReset();
    for (auto& entry : nodeTable)
        entry = 0;
}

void kvnKNetEngine::sendBroadcast (uint8_t opcode)
{
    KNetTransaction transaction;
    buildRequest (transaction, broadcastAddress, opcode);
    transact (transaction);
}

void kvnKNetEngine::broadcastReset()
{
    sendBroadcast (opReset);
}

void kvnKNetEngine::broadcastRefresh()
{
    sendBroadcast (opRefresh);
}

uint32_t kvnKNetEngine::masterGainFor (float levelDb)
{
    const auto linear = static_cast<float> (std::pow (10.0, static_cast<double> (levelDb) / 20.0));
    const float gain = linear * fullScaleGain;

    // The callers never pass more than 0 dB, but the field holds 24 bits: anything above full
    // scale is sent as 0 dB, and NaN (or a level so low the gain is 0) as silence.
    if (!(gain > 0.0f))
        return 0;

    if (gain >= fullScaleGain)
        return maxGain;

    return static_cast<uint32_t> (gain);
}

void kvnKNetEngine::setMasterVolume (float levelDb)
{
    masterLevelDb = levelDb;
    const auto gain = masterGainFor (levelDb);

    KNetTransaction transaction;
    KNetRequests::setMasterLevel (transaction, gain);
    exchange (transaction);
}

int kvnKNetEngine::probeAdapter()
{
    // The kind is an atomic, which stands in for the network lock around its updates.
    if (!isLinkOpen())
    {
        adapterKind = adapterNone;
        return adapterNone;
    }

    KNetTransaction transaction;
    buildRequest (transaction, adapterAddress, opPing);
    bool answered = false;

    for (int attempt = 0; attempt < adapterPingAttempts && !answered; ++attempt)
    {
        transact (transaction);
        answered = transaction.reply.at (0) == adapterAddress;
    }

    if (!answered)
    {
        adapterKind = adapterNone;
        return adapterNone;
    }

    const int known = adapterKind.load();

    if (known == adapterOlder || known == adapterNewer)
        return known;

    buildRequest (transaction, adapterAddress, opNodeInfo);
    transact (transaction);

    const int kind =
        transaction.reply.at (2) == static_cast<uint8_t> (newerAdapterModelMark) ? adapterNewer : adapterOlder;
    adapterKind = kind;
    return kind;
}

int kvnKNetEngine::findAddress (uint32_t uniqueId) const
{
    if (uniqueId == 0)
        return 0;

    for (int a = firstDeviceAddress; a <= lastDeviceAddress; ++a)
        if (nodeTable[static_cast<size_t> (a)].load() == uniqueId)
            return a;

    return 0;
}

bool kvnKNetEngine::queryNodeInfo (uint32_t uniqueId, juce::String& model, juce::String& type,
                                   juce::String& hardwareVersion, juce::String& microVersion, juce::String& dspVersion)
{
    const int address = findAddress (uniqueId);

    if (address == 0)
        return false;

    KNetTransaction transaction;
    buildRequest (transaction, static_cast<uint8_t> (address), opNodeInfo);
    transact (transaction);

    const auto& reply = transaction.reply;

    if (reply.length < minimumNodeInfoLength || reply.at (1) != acknowledged)
        return false;

    const int dataEnd = reply.length - frameTailLength; // the CRC is never read as text
    int position = 2;
    juce::String fields[nodeInfoFields];

    for (auto& field : fields)
        field = readInfoField (reply, position, dataEnd);

    model = fields[0];
    type = fields[1];
    hardwareVersion = fields[2];
    microVersion = fields[3];
    dspVersion = fields[4];
    return true;
}

bool kvnKNetEngine::queryVersions (int address, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                                   juce::String& microVersion, juce::String& dspVersion, int* fieldCount)
{
    if (fieldCount != nullptr)
        *fieldCount = 0;

    if (address < 0 || address >= nodeTableSize)
        return false;

    KNetTransaction transaction;
    buildRequest (transaction, static_cast<uint8_t> (address), opVersions);
    transact (transaction);

    const auto& reply = transaction.reply;

    if (reply.at (1) != acknowledged)
        return false;

    // The text is the reply data without its last byte (the node's terminator).
    juce::String text;

    for (int p = 2; p <= reply.length - 5; ++p)
        if (const auto c = reply.at (p); c != 0)
            text += juce::String::charToString (static_cast<juce::juce_wchar> (c));

    const auto tokens = juce::StringArray::fromTokens (text, ";", "");

    if (fieldCount != nullptr)
        *fieldCount = text.isEmpty() ? 0 : tokens.size() - (text.endsWithChar (';') ? 1 : 0);

    if (tokens.size() < versionsFields)
        return false;

    type = versionsValue (tokens[0]);
    model = versionsValue (tokens[1]);
    microVersion = versionsValue (tokens[2]);
    hardwareVersion = versionsValue (tokens[3]);
    dspVersion = versionsValue (tokens[4]);
    return true;
}

void kvnKNetEngine::getCaptureLevel (double& peakDb, double& averageDb) const
{
    link->getCaptureLevel (peakDb, averageDb);
}

int kvnKNetEngine::getCapturedSampleCount() const
{
    return link->getCapturedSampleCount();
}

void kvnKNetEngine::setCaptureFilePath (const juce::String& path)
{
    link->setCaptureFilePath (path);
}

uint32_t kvnKNetEngine::getNodeId (int address) const
{
    return address >= 0 && address < nodeTableSize ? nodeTable[static_cast<size_t> (address)].load() : 0u;
}

void kvnKNetEngine::setNodeId (int address, uint32_t uniqueId)
{
    if (address >= 0 && address < nodeTableSize)
        nodeTable[static_cast<size_t> (address)] = uniqueId;
}

void kvnKNetEngine::clearNodeId (int address)
{
    setNodeId (address, 0);
}
