#pragma once

#include "devices/DeviceModel.h"
#include "devices/ModelTraits.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Which DeviceModel class stands for a device, in the three ways a group makes a model:

    - for a device found on the network, by its model number ("Q201A"), compared exactly against
      the fixed list of model numbers; the new model also gets its class's first digital channels
      and group membership, and a number not in the list gives an UnKnowDevice outside the group;
    - for a model section of a setup file, by the class name on its "Class:" line, compared
      without regard to case; an unknown name gives an UnKnowDevice;
    - for a copied group, by the member's class name, compared exactly, with that class's copy
      constructor; an unknown name gives an UnKnowDevice made by the base copy.

    The model-number list and the class-name list are kept here, once.
*/
namespace ModelFactory
{
/** The class of a device the program knows nothing particular of, and of any model number not in
    the list. */
inline constexpr const char* unknownClassName = "UnKnowDevice";

/** A new model for a device of this model number: the class of the first row that lists the
    number, with its digital channels (setAesChannels, send set, stored) and group-on flag; an
    UnKnowDevice with group-on off for any other number. `tkChannelInput` is the device record's
    channel (1 or 2 for a TK output, 0 for any other device); the rows that route a monitor by it
    pass it as channel 1. The model has no engine and no address yet. */
std::unique_ptr<DeviceModel> makeForModelNumber (const juce::String& modelNumber, int tkChannelInput);

/** The name of the class makeForModelNumber() makes for this model number ("UnKnowDevice" for a
    number not in the list). */
juce::String classNameForModelNumber (const juce::String& modelNumber);

/** A model of the class of this name, compared without regard to case, made by the class's
    default constructor; an UnKnowDevice for any other name. */
std::unique_ptr<DeviceModel> makeByClassName (const juce::String& className);

/** A copy of the model by the copy constructor of the class its class name names (compared
    exactly); a model whose name is not one of the classes, or whose object is not of that class,
    is copied as an UnKnowDevice. */
std::unique_ptr<DeviceModel> copyByClassName (const DeviceModel& source, bool copyCalibration);

/** The traits of the class of this name (compared exactly); for a name that is no class, the
    traits of a device the system knows nothing particular of (ModelTraits' defaults). */
const ModelTraits& traitsOf (const juce::String& className);

/** As traitsOf, the name compared without regard to case (as a setup file names a class). */
const ModelTraits& traitsOfClassIgnoringCase (const juce::String& className);

/** The thirteen class names, in the order of the class table (UnKnowDevice last). */
juce::StringArray getClassNames();
} // namespace ModelFactory
