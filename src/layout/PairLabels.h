#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The captions under the cells of the phase alignment and woofer-system pages, which number the
    partners (subwoofers, or woofer extensions) of the active group and show on each monitor the
    numbers of the partners paired with it.

    Partners in the active group are numbered from 1 in device-list order; a partner outside the
    group takes no number and shifts none. A partner's caption is "[n]"; a monitor's lists the
    partners whose stored pair text (DeviceModel::getPhaseCalibratedWith) is its serial text,
    "[1,2]"; a cell with nothing to show gets one blank. */
namespace PairLabels
{
enum class Partners
{
    subwoofers,      ///< "SubwooferGen1", "SubwooferGen2", "TKSubwooferGen1"
    wooferExtensions ///< "WooferExtensionGen2"
};

bool isPartner (const ControllerSnapshot::Device& device, Partners partners);

/** The caption of `cellDevice` among `setupDevices` (the snapshot's list). */
juce::String labelFor (const std::vector<ControllerSnapshot::Device>& setupDevices,
                       const ControllerSnapshot::Device& cellDevice, Partners partners);
} // namespace PairLabels
