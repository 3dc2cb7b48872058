/*
 * Checks the bracketed numbers that tie subwoofers, or woofer extensions, to the monitors
 * calibrated with them. A test adds devices, pairs them and asks for labels; a label call
 * describes the whole list anew, so pairs made after the adding count. Partners are numbered from
 * 1 in list order, and a monitor shows the numbers of the partners that name it.
 */
#include "layout/PairLabels.h"

#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Records of a setup with models of the given classes, serial numbers from 1001; the labels are
    worked out from their display states, as a snapshot holds them. */
class PairLabelsTest : public ::testing::Test
{
protected:
    KNetDevice& add (const char* className, bool inGroup = true)
    {
        // Models and records sit behind unique_ptr, so the returned reference and the pointers in
        // list stay valid as the vectors grow.
        models.push_back (ModelFactory::makeByClassName (className));
        models.back()->setGroupOn (inGroup);
        records.push_back (std::make_unique<KNetDevice>());
        auto& record = *records.back();
        record.setSerialNumber (1001 + static_cast<int64_t> (records.size()) - 1);
        record.setModel (models.back().get());
        list.push_back (&record);
        return record;
    }

    static void pair (KNetDevice& partner, KNetDevice& monitor)
    {
        // The link is written to the partner's model and names the monitor; this call writes
        // nothing to the monitor.
        partner.getModel()->setPhaseCalibratedWith (monitor.getDisplayModelName());
    }

    juce::String label (KNetDevice& device, PairLabels::Partners partners = PairLabels::Partners::subwoofers)
    {
        return PairLabels::labelFor (describeDevices (list), describeDevice (device), partners);
    }

    // Declared before records, so the models outlive the records that point to them.
    std::vector<std::unique_ptr<DeviceModel>> models;
    std::vector<std::unique_ptr<KNetDevice>> records;
    std::vector<KNetDevice*> list;
};

TEST_F (PairLabelsTest, SubwoofersAreNumberedAndMonitorsListTheirPartners)
{
    auto& a = add ("SubwooferGen2");
    auto& outside = add ("SubwooferGen1", false);
    auto& b = add ("TKSubwooferGen1");
    auto& m = add ("ThreewayGen2");
    auto& unpaired = add ("TwowayGen2");
    pair (a, m);
    pair (b, m);
    pair (outside, m);

    EXPECT_EQ (label (a), "[1]");
    EXPECT_EQ (label (b), "[2]") << "a subwoofer outside the group takes no number and shifts none";
    EXPECT_EQ (label (m), "[1,2]");
    EXPECT_EQ (label (unpaired), " ");
    EXPECT_EQ (label (outside), " ") << "outside the group: no number of its own";
}

TEST_F (PairLabelsTest, TheWooferSystemPageNumbersWooferExtensionsOnly)
{
    auto& sub = add ("SubwooferGen2");
    auto& first = add ("WooferExtensionGen2");
    auto& second = add ("WooferExtensionGen2");
    auto& monitor = add ("ThreewayGen2");
    pair (second, monitor);
    pair (sub, monitor);

    // For this page sub drops out of the numbering, so first is 1 and second is 2 although sub
    // leads the list.
    const auto wooferPage = PairLabels::Partners::wooferExtensions;
    EXPECT_EQ (label (first, wooferPage), "[1]");
    EXPECT_EQ (label (second, wooferPage), "[2]");
    EXPECT_EQ (label (monitor, wooferPage), "[2]");
    EXPECT_EQ (label (sub, wooferPage), " ") << "a subwoofer is a monitor to this page, paired with nobody";
}

TEST_F (PairLabelsTest, DevicesWithoutModelOrMissingAreSkipped)
{
    auto& a = add ("SubwooferGen2");
    auto& m = add ("TwowayGen2");
    pair (a, m);

    KNetDevice bare;
    bare.setSerialNumber (77);
    // Put in front, so that an entry counted instead of skipped would push a's number above 1.
    list.insert (list.begin(), {nullptr, &bare});

    EXPECT_EQ (label (a), "[1]");
    EXPECT_EQ (label (m), "[1]");
    EXPECT_EQ (label (bare), " ");
}
} // namespace
