#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

/** Where the updaters find the firmware images by their exact names
    ("_Q201A_sw1_12_2_5047_hw0_2_0_bin", "_Q207A_3_0013_0300_0300_bin", ...).

    The program itself carries no image: the store installed by default is empty, so no update is
    ever offered and a preparation always fails. The simulator installs a store of images of its
    own making for `--sim` and the tests. An updater takes the store installed when it is made.
*/
class FirmwareImages
{
public:
    virtual ~FirmwareImages() = default;

    /** True when an image of this name exists. */
    virtual bool exists (const juce::String& name) const = 0;

    /** A stream over the named image's bytes, or nullptr when there is no such image. The bytes
        stay valid as long as the store does. */
    virtual std::unique_ptr<juce::InputStream> open (const juce::String& name) const = 0;

    /** The store that updaters made from now on use; nullptr puts back the empty one. Call it
        before the network is opened (start-up, a test's fixture). */
    static void install (std::shared_ptr<const FirmwareImages> store);

    /** The store installed now (never null). */
    static std::shared_ptr<const FirmwareImages> installed();

    /** A store without any image. */
    static std::shared_ptr<const FirmwareImages> none();
};

/** A store of images held in memory, by name: what the simulator and the tests install. */
class FirmwareImageSet final : public FirmwareImages
{
public:
    void add (const juce::String& name, juce::MemoryBlock bytes);

    bool exists (const juce::String& name) const override;
    std::unique_ptr<juce::InputStream> open (const juce::String& name) const override;

    /** The named image's bytes, or nullptr. */
    const juce::MemoryBlock* find (const juce::String& name) const;

private:
    std::map<juce::String, juce::MemoryBlock> images;
};
