#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The channel names the layout templates give to grid cells ("Left", "Center", "TpFL" ...), and
    for "Auro 3D" the cell's layer.

    The layout name is the setup's: a template name, "2.1" (read as "Stereo with sub"), or a room
    size name, which matches no template. Names are compared exactly; the channel names are the
    templates' own and are not translated. */
namespace LayoutTemplateChannels
{
struct Channel
{
    juce::String name;
    int layer = noLayer; ///< the layer the template puts the cell on, or noLayer

    static constexpr int noLayer = -1;
};

/** The channel of cell (ring, index) in the template of this name; nothing when the name is no
    template or the template does not use the cell. */
std::optional<Channel> find (const juce::String& layoutName, int ring, int index);

/** The template names in the order they are compared. */
juce::StringArray getTemplateNames();
} // namespace LayoutTemplateChannels
