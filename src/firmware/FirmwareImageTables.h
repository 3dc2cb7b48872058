#pragma once

#include <juce_core/juce_core.h>

/** The two image tables: which image is the newest for what a node reports about itself. Rows are
    tried in order; the first that fits decides. Neither table checks that its image exists.
*/
namespace FirmwareImageTables
{
/** A first-generation row: the row text occurs in the upper-cased firmware key. With variants the
    DSP version's fourth character chooses the image ("0" the first, "1" the second, ...); without,
    the one image fits every DSP version. */
struct Gen1Row
{
    const char* text;
    std::vector<const char*> images;
    bool byVariant;
};

/** A second-generation (or adapter) row: the model equals one of the names, the hardware pattern
    ("hw0_2_x") is the one given. */
struct Gen2Row
{
    std::vector<const char*> models;
    const char* hardwarePattern;
    const char* image;
    int build;
};

const std::vector<Gen1Row>& gen1Rows();
const std::vector<Gen2Row>& gen2Rows();

/** Every image name both tables give, for the image maker and the tests. */
juce::StringArray allGen1ImageNames();
juce::StringArray allGen2ImageNames();
} // namespace FirmwareImageTables
