#pragma once

#include "network/HidTransport.h"
#include "network/KNetProtocol.h"
#include "network/KNetTransaction.h"
#include "network/kvnUSB.h"
#include "platform/Sleeper.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The network side of the system: owns the USB link, keeps the node table (which unique id
    sits at which bus address), discovers unaddressed nodes and gives them addresses, checks that
    known nodes still answer, resets the network, broadcasts the master level, probes the adapter,
    reads node identification texts and versions, and carries every KNet exchange through
    transact(), one at a time under the network lock.

    Threads: every exchange is serialised by the network lock inside transact(). The node table,
    the address cursors, the master level and the adapter kind are atomics, so the controller's
    supervision, the message thread and the firmware workers may read and write them at any time.
*/
class kvnKNetEngine
{
public:
    // The protocol's names under the engine's, for its callers (see KNetProtocol).
    static constexpr uint8_t broadcastAddress = KNetProtocol::broadcastAddress;
    static constexpr uint8_t unaddressedNode = KNetProtocol::unaddressedNode;
    static constexpr uint8_t adapterAddress = KNetProtocol::adapterAddress;
    static constexpr int firstDeviceAddress = KNetProtocol::firstDeviceAddress;
    static constexpr int lastDeviceAddress = KNetProtocol::lastDeviceAddress;
    static constexpr int nodeTableSize = KNetProtocol::nodeTableSize;

    static constexpr uint8_t opDiscoveryQuery = KNetProtocol::Opcode::discoveryQuery;
    static constexpr uint8_t opAssignAddress = KNetProtocol::Opcode::assignAddress;
    static constexpr uint8_t opReset = KNetProtocol::Opcode::reset;
    static constexpr uint8_t opRefresh = KNetProtocol::Opcode::refresh;
    static constexpr uint8_t opMasterLevel = KNetProtocol::Opcode::masterLevel;
    static constexpr uint8_t opPing = KNetProtocol::Opcode::ping;
    static constexpr uint8_t opNodeInfo = KNetProtocol::Opcode::nodeInfo;
    static constexpr uint8_t opVersions = KNetProtocol::Opcode::versions;
    static constexpr uint8_t acknowledged = KNetProtocol::acknowledge;

    static constexpr float initialMasterLevelDb = -150.0f;

    /** Adapter kinds: none answering, the older adapter, the newer adapter. */
    static constexpr int adapterNone = 0;
    static constexpr int adapterOlder = 4;
    static constexpr int adapterNewer = 5;

    /** First character of the adapter's model text that marks the newer adapter. */
    static constexpr char newerAdapterModelMark = 'B';

    /** Discovery's bounds per call: never more queries than this ... */
    static constexpr int maxDiscoveryQueries = 2 * (lastDeviceAddress - firstDeviceAddress + 1);
    /** ... and it stops after this many address assignments in a row went unacknowledged. */
    static constexpr int maxFailedAssignmentsInARow = 3;

    kvnKNetEngine (std::shared_ptr<HidTransport> transport, Sleeper& sleeper = Sleeper::system(),
                   bool startLinkThread = true);
    ~kvnKNetEngine();

    /** Frames the request, sends it and reads the reply, under the network lock. The caller
        reads the reply (acknowledge byte 1 = 0x09). With the link closed nothing is sent and the
        reply is left as it was. A request that cannot be framed is not sent; its reply is cleared. */
    void transact (KNetTransaction& transaction);

    /** A pause between requests on the calling thread (no wait for 0 or less). */
    void pause (int milliseconds);

    /** Gives every unaddressed node that answers the discovery query an address. True when at
        least one assignment was acknowledged. */
    bool discoverNodes();

    /** discoverNodes(), then the stored master level is broadcast again. */
    bool discoverAndRestoreVolume();

    /** The next free address (2 to 124) in rotation from the cursor, or 0; moves the cursor. */
    int nextFreeAddress();

    /** Pings every known node (twice before giving up); true when an entry was cleared. */
    bool checkPresence();

    /** Forgets every node and makes the network forget its addresses (reset broadcast twice). */
    void resetNetwork();

    void broadcastReset();
    void broadcastRefresh();

    /** Stores the level and broadcasts it as a 24-bit linear gain (clamped to 0 dB; NaN is silence). */
    void setMasterVolume (float levelDb);

    /** The 24-bit gain that the master level broadcast carries for a level. */
    static uint32_t masterGainFor (float levelDb);

    /** Pings the adapter (up to four times) and returns its kind (0, 4 or 5). */
    int probeAdapter();

    /** Node information of the node with this unique id: five texts. False when no address holds
        the id or the reply is short or not acknowledged; the outputs are then unchanged. */
    bool queryNodeInfo (uint32_t uniqueId, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                        juce::String& microVersion, juce::String& dspVersion);

    /** The versions reply of the node at an address. False on no acknowledge or fewer than five
        fields; the outputs are then unchanged. When fieldCount is given it receives the number of
        ";"-separated fields the text held (a ";" that ends the text starts none), also on failure. */
    bool queryVersions (int address, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                        juce::String& microVersion, juce::String& dspVersion, int* fieldCount = nullptr);

    void getCaptureLevel (double& peakDb, double& averageDb) const;
    int getCapturedSampleCount() const;
    void setCaptureFilePath (const juce::String& path);

    /** Node table: the unique id at an address, 0 for none and outside 0..255. */
    uint32_t getNodeId (int address) const;
    void setNodeId (int address, uint32_t uniqueId);
    void clearNodeId (int address);

    /** The lowest device address (2 to 124) whose table entry holds this unique id; 0 for none
        and for the id 0. */
    int findAddress (uint32_t uniqueId) const;

    /** The stored master level (dB); set stores only, setMasterVolume also broadcasts. */
    float getMasterLevel() const { return masterLevelDb.load(); }
    void setMasterLevel (float levelDb) { masterLevelDb = levelDb; }

    int getAdapterKind() const { return adapterKind.load(); }
    int getLastAddress() const { return lastAddress.load(); }
    int getNextAddressCursor() const { return nextAddressCursor.load(); }

    bool isLinkOpen() const { return link != nullptr && link->isConnected(); }

    kvnUSB& getLink() { return *link; }
    Sleeper& getSleeper() { return sleeper; }

private:
    void exchange (KNetTransaction& transaction);
    void sendBroadcast (uint8_t opcode);
    bool sendPing (KNetTransaction& transaction);

    Sleeper& sleeper;
    std::atomic<int> lastAddress{0};
    std::array<std::atomic<uint32_t>, nodeTableSize> nodeTable{};
    std::atomic<float> masterLevelDb{initialMasterLevelDb};
    std::atomic<int> adapterKind{adapterNone};
    std::unique_ptr<kvnUSB> link;
    std::atomic<int> nextAddressCursor{firstDeviceAddress};

    std::mutex networkLock;

    JUCE_DECLARE_NON_COPYABLE (kvnKNetEngine)
};
