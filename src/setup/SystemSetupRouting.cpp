// Which devices play in the active group, how the digital signal reaches them and whether bass
// management is in force: all of it follows from the devices' classes, their cells on the grid
// and the group's input mode.

#include "devices/ModelFactory.h"
#include "setup/SystemSetup.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int digitalMode = SpeakerGroup::digitalInputMode;
constexpr int analogMode = SpeakerGroup::analogInputMode;
constexpr int fullBand = SpeakerGroup::fullBandCrossoverHz;

const juce::String q201a ("Q201A");
const juce::String q210a ("Q210A");

/** Multichannel AES modes of the second-generation subwoofers: none, the first- or the
    second-generation digital interface in the group. */
constexpr int aesModeNone = 0, aesModeInterface = 1, aesModeInterfaceGen2 = 2;

/** The cells of rings 0 to 5 in the order the device list takes them: size, start index s and
    split index e (s ... size - 1, then 0 ... e, then s - 1 down to e + 1). */
struct RingOrder
{
    int size, start, split;
};

// Each index of a ring comes up in the three runs. Ring 1 with {6, 5, 1} gives 5, then 0, 1, then
// 4, 3, 2. Changing one number without the others would skip a cell or visit it twice.
constexpr std::array<RingOrder, 6> ringOrders{
    {{1, 0, 0}, {6, 5, 1}, {12, 10, 2}, {18, 14, 4}, {24, 19, 5}, {30, 23, 7}}};

bool isPlaced (const KNetDevice& device)
{
    // Ring 0 counts as placed; a negative ring means the device has no cell on the grid.
    return device.getRing() >= 0;
}

int crossoverOf (DeviceModel& model)
{
    int hz = 0;
    model.getCrossover (hz);
    return hz;
}
} // namespace

//==============================================================================
bool SystemSetup::isSubwooferClass (const juce::String& className)
{
    return ModelFactory::traitsOf (className).isSubwoofer();
}

bool SystemSetup::isSubwoofer (const KNetDevice& device)
{
    return isSubwooferClass (device.getClassName());
}

// The predicate is asked last, after placement and membership, so those that read the model's
// crossover run for in-group devices only. No device, or none that is placed and in the group,
// gives false.
template <typename Predicate> bool SystemSetup::anyPlacedInGroup (Predicate predicate) const
{
    return std::any_of (devices.begin(), devices.end(),
                        [&predicate] (const std::unique_ptr<KNetDevice>& device)
                        { return isPlaced (*device) && device->isGroupOn() && predicate (*device); });
}

bool SystemSetup::hasSubwoofer() const
{
    return anyPlacedInGroup ([] (const KNetDevice& d) { return isSubwoofer (d); });
}

bool SystemSetup::isBassManagementActive() const
{
    // One subwoofer above full band is enough. This can be true together with
    // hasFullBandSubwoofer() when two subwoofers in the group have different crossovers.
    return anyPlacedInGroup ([] (const KNetDevice& d)
                             { return isSubwoofer (d) && crossoverOf (*d.getModel()) > fullBand; });
}

bool SystemSetup::hasFullBandSubwoofer() const
{
    return anyPlacedInGroup ([] (const KNetDevice& d)
                             { return isSubwoofer (d) && crossoverOf (*d.getModel()) == fullBand; });
}

bool SystemSetup::hasWooferExtension() const
{
    return anyPlacedInGroup ([] (const KNetDevice& d) { return d.getModelTraits().isWooferExtension(); });
}

void SystemSetup::countGroupSubwoofers (int& n) const
{
    // Counts online devices whether or not they have a cell, so n can be above zero while
    // hasSubwoofer() is false, and the other way round.
    n = static_cast<int> (std::count_if (devices.begin(), devices.end(),
                                         [] (const std::unique_ptr<KNetDevice>& d)
                                         { return d->isOnline() && d->isGroupOn() && isSubwoofer (*d); }));
}

bool SystemSetup::isFirstGenerationSubwoofer (const KNetDevice* device)
{
    return device != nullptr && device->getModelTraits().firstGenerationSubwoofer;
}

bool SystemSetup::hasQ210A() const
{
    return std::any_of (devices.begin(), devices.end(),
                        [] (const std::unique_ptr<KNetDevice>& d) { return d->getModelName() == q210a; });
}

bool SystemSetup::hasAesInputDevice() const
{
    // Group membership plays no part here: a device outside the group counts too. The null check
    // has to come before the channel is read.
    return std::any_of (devices.begin(), devices.end(),
                        [] (const std::unique_ptr<KNetDevice>& d) {
                            return d->getModelName() != q210a && d->getModel() != nullptr &&
                                   d->getModel()->getAesChannel (1) > 0;
                        });
}

int SystemSetup::getGroupInputType() const
{
    auto* group = getActiveGroup();
    return group != nullptr ? group->getEffectiveInputMode() : 0;
}

// False without any devices, but true when there are devices and no extension is in the group.
// Otherwise each in-group extension must be online and name a partner of its own that is online
// and in the group.
bool SystemSetup::areWooferExtensionsPaired() const
{
    if (devices.empty())
        return false;

    juce::StringArray seen;
    bool result = true;

    for (auto& extension : devices)
    {
        auto* model = extension->getModel();

        // An extension outside the group is skipped before its online state is looked at, so
        // switching it off does not spoil the result.
        if (!extension->getModelTraits().isWooferExtension() || model == nullptr || !model->isGroupOn())
            continue;

        const auto partner = model->getPhaseCalibratedWith();

        // Two extensions calibrated with the same monitor fail here: the first adds the text to
        // the list, the second finds it there.
        if (partner.isEmpty() || !extension->isOnline() || seen.contains (partner))
            return false;

        seen.add (partner);
        bool found = false;

        for (auto& monitor : devices)
        {
            auto* monitorModel = monitor->getModel();

            if (monitorModel == nullptr || monitorModel->getSerialText() != partner)
                continue;

            found = true;

            if (!monitor->isOnline() || !monitorModel->isGroupOn())
                return false;
        }

        if (!found)
            result = false; // the scan goes on: another extension may still fail it harder
    }

    return result;
}

//==============================================================================
KNetDevice* SystemSetup::findBySerialText (const juce::String& serialText) const
{
    // The text compared is the model's, so a device without a model is not found and callers may
    // use the result's model unchecked. The first match in list order wins.
    for (auto& device : devices)
        if (auto* model = device->getModel(); model != nullptr && model->getSerialText() == serialText)
            return device.get();

    return nullptr;
}

void SystemSetup::toggleGroupMembership (KNetDevice* device)
{
    if (device == nullptr)
        return;

    // Bass management and membership are both read before anything changes. applyGroupMembership()
    // and the setGroupOn() calls below can alter them, and the toggle and the comparison at the
    // end need the old values.
    const bool wasActive = isBassManagementActive();
    const int mode = getGroupInputType();
    const bool wasIn = device->isGroupOn();

    device->applyGroupMembership (mode);

    if (device->getModel() == nullptr)
        return; // nothing to join or leave with

    const bool newIn = !wasIn;
    const auto& traits = device->getModelTraits();

    // The input mode limits joining, not leaving. Toggling this model in while the mode is digital
    // gives newIn true but mode == analogMode false, so it stays out; toggling it out works in
    // every mode.
    if (device->getModelName() == q201a)
        device->setGroupOn (newIn && mode == analogMode);
    else if (traits.digitalGroupInputOnly)
        device->setGroupOn (newIn && mode != analogMode);
    else if (traits.isWooferExtension())
        toggleWooferExtension (*device, newIn, wasIn);
    else
        device->setGroupOn (newIn);

    auto* group = getActiveGroup();
    const bool nowActive = isBassManagementActive();

    // The group's crossover is touched only when this toggle started or ended bass management, for
    // example when the only subwoofer above full band leaves. A second such subwoofer joining or
    // leaving changes nothing here.
    if (group == nullptr || nowActive == wasActive)
        return;

    int hz = 0;
    bool global = false;
    group->getCrossoverMode (hz, global);

    if (!global)
        return;

    if (nowActive)
    {
        group->setCrossoverMode (SpeakerGroup::defaultCrossoverHz, true);
        group->setSubwooferBypass (false);
    }
    else
    {
        group->setCrossoverMode (fullBand, true);
    }
}

// Keeps the monitor's side of the pairing in step with the extension's membership. The caller has
// already made sure that the extension has a model.
void SystemSetup::toggleWooferExtension (KNetDevice& extension, bool newIn, bool wasIn)
{
    extension.setGroupOn (newIn);
    auto* model = extension.getModel();
    auto* monitor = findBySerialText (model->getPhaseCalibratedWith());

    if (monitor == nullptr || monitor == &extension)
        return;

    auto* monitorModel = monitor->getModel();

    // On leaving, only the monitor forgets the pairing. The extension keeps its partner's text,
    // which is how the next toggle finds the same monitor and restores the link with the
    // extension's own frequency.
    if (wasIn)
    {
        monitorModel->setBassExtensionCrossover (fullBand, false);
        monitorModel->setPhaseCalibratedWith ({});
    }
    else
    {
        int mode = 0, hz = 0;
        model->getBassExtension (mode, hz);
        monitorModel->setBassExtensionCrossover (hz, false);
        monitorModel->setPhaseCalibratedWith (model->getSerialText());
    }
}

void SystemSetup::setGroupInputType (int mode)
{
    auto* group = getActiveGroup();

    if (group == nullptr)
        return;

    group->setInputMode (mode);

    // Membership has to follow the new mode before the two steps below, because routing and bass
    // management both look at which devices are in the group.
    for (auto& device : devices)
        device->applyGroupMembership (mode);

    if (mode == digitalMode)
        updateDigitalRouting();

    applyBassManagement();
}

// The first in-group digital interface in list order decides the mode. With none, the subwoofers
// are set back to aesModeNone, so this must run again when an interface joins or leaves.
void SystemSetup::updateDigitalRouting()
{
    int aesMode = aesModeNone;

    for (auto& device : devices)
    {
        if (!device->isGroupOn())
            continue;

        const auto& traits = device->getModelTraits();

        if (traits.isDigitalInterface())
            aesMode = traits.generation == 1 ? aesModeInterface : aesModeInterfaceGen2;

        if (aesMode != aesModeNone)
            break;
    }

    // Second-generation subwoofers outside the group get the mode as well.
    for (auto& device : devices)
        if (const auto& traits = device->getModelTraits(); traits.isSubwoofer() && traits.generation == 2)
            device->getModel()->setMultiChannelAes (aesMode, false);
}

void SystemSetup::applyBassManagement()
{
    auto* group = getActiveGroup();

    if (group == nullptr)
        return;

    // Read once, before the loop rewrites the crossovers it is derived from.
    const bool active = isBassManagementActive();
    int groupHz = 0;
    bool global = false;
    group->getCrossoverMode (groupHz, global);
    bool anyChanged = false;

    for (auto& device : devices)
    {
        auto* model = device->getModel();

        if (model == nullptr)
            continue;

        if (active)
        {
            if (crossoverOf (*model) != fullBand)
                continue; // a device with its own crossover keeps it

            // With a global crossover of 80, a model at full band gets 80 while one at 100 was
            // skipped above and keeps 100. Without a global crossover the model stays at full
            // band.
            model->setCrossover (global ? groupHz : fullBand, false);
        }
        else
        {
            // Here a device's own crossover is not spared: every model goes to full band, in the
            // group or not.
            model->setCrossover (fullBand, false);
        }

        anyChanged = true;
        group->setSubwooferBypass (false);
    }

    // Without bass management the global crossover goes to full band on every member as well;
    // once is enough, whichever device came last.
    if (!active && anyChanged && global)
        group->setCrossoverMode (fullBand, true);
}

//==============================================================================
void SystemSetup::sortDevicesByPosition()
{
    // Everything before pos is in its final place; each step below only searches and moves devices
    // from pos on.
    size_t pos = 0;

    const auto moveFirstAt = [this, &pos] (int ring, int index, bool subwoofers, bool all)
    {
        for (size_t i = pos; i < devices.size(); ++i)
        {
            auto& device = *devices[i];

            if (device.getRing() != ring || device.getIndex() != index || isSubwoofer (device) != subwoofers)
                continue;

            // The device displaced from pos has already been checked against this cell, so going
            // on from i misses nothing. With A and B in the cell, X A B becomes A X B, then A B X.
            std::swap (devices[i], devices[pos]);
            ++pos;

            if (!all)
                return;
        }
    };

    // Loudspeakers first, one per cell, ring by ring.
    for (int ring = 0; ring < static_cast<int> (ringOrders.size()); ++ring)
    {
        const auto& order = ringOrders[static_cast<size_t> (ring)];

        for (int index = order.start; index < order.size; ++index)
            moveFirstAt (ring, index, false, false);

        for (int index = 0; index <= order.split; ++index)
            moveFirstAt (ring, index, false, false);

        for (int index = order.start - 1; index > order.split; --index)
            moveFirstAt (ring, index, false, false);
    }

    // Loudspeakers beyond ring 5 (the largest grid has a ring 6) follow in ring and index order,
    // before any subwoofer.
    const auto beyondTable = [] (const std::unique_ptr<KNetDevice>& d)
    { return d->getRing() >= static_cast<int> (ringOrders.size()) && !isSubwoofer (*d); };
    // Two devices in the same cell compare as equal, and the stable sort then keeps their order.
    const auto byCell = [] (const std::unique_ptr<KNetDevice>& a, const std::unique_ptr<KNetDevice>& b)
    { return a->getRing() != b->getRing() ? a->getRing() < b->getRing() : a->getIndex() < b->getIndex(); };

    auto tail = devices.begin() + static_cast<long> (pos);
    auto beyondEnd = std::stable_partition (tail, devices.end(), beyondTable);
    std::stable_sort (tail, beyondEnd, byCell);
    // Moves pos past the outer loudspeakers, so that the subwoofer passes cannot pull them back.
    pos = static_cast<size_t> (beyondEnd - devices.begin());

    // Then the subwoofers, every one of a cell in list order.
    for (int ring = 0; ring < static_cast<int> (ringOrders.size()); ++ring)
    {
        // Subwoofers use the start index but not the split: ring 1 runs 5, 0, 1, 2, 3, 4.
        const auto& order = ringOrders[static_cast<size_t> (ring)];

        for (int index = order.start; index < order.size; ++index)
            moveFirstAt (ring, index, true, true);

        for (int index = 0; index < order.start; ++index)
            moveFirstAt (ring, index, true, true);
    }

    const auto subwooferBeyondTable = [] (const std::unique_ptr<KNetDevice>& d)
    { return d->getRing() >= static_cast<int> (ringOrders.size()) && isSubwoofer (*d); };
    // The range is taken again from the advanced pos. Devices without a cell match none of the
    // passes and so end up last, behind these subwoofers.
    tail = devices.begin() + static_cast<long> (pos);
    beyondEnd = std::stable_partition (tail, devices.end(), subwooferBeyondTable);
    std::stable_sort (tail, beyondEnd, byCell);
}
