#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class KNetDevice;

/** The labels under the cells of the phase alignment and woofer-system pages, which number the
    partners (subwoofers, or woofer extensions) of the active group and show on each monitor the
    numbers of the partners paired with it.

    Partners in the active group are numbered from 1 in device-list order; a partner outside the
    group takes no number and shifts none. A partner's label is "[n]"; a monitor's lists the
    partners whose stored pair text (DeviceModel::getPhaseCalibratedWith) is its unique-id text,
    "[1,2]"; a cell with nothing to show gets one blank. */
namespace PairLabels
{
enum class Partners
{
    subwoofers,      ///< "SubwooferGen1", "SubwooferGen2", "TKSubwooferGen1"
    wooferExtensions ///< "WooferExtensionGen2"
};

bool isPartner (const KNetDevice& device, Partners partners);

/** The label of `cellDevice` among `setupDevices` (a copy of the setup's list). */
juce::String labelFor (const std::vector<KNetDevice*>& setupDevices, KNetDevice& cellDevice, Partners partners);
} // namespace PairLabels
