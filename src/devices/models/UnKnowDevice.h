#pragma once

#include "devices/InertModel.h"

/** The model of a device whose model number the system does not know, and of a setup section
    whose class name it does not know: it keeps the device's place, serial and group membership
    and writes and reads them, while every acoustic, routing and node operation does nothing.
    Class name "UnKnowDevice".

    Its section: "Class:", the dash line, "Serial:", "Group_ON:", "Data_End:" and a line holding
    one blank; any other key of a section read into it is dropped.
*/
class UnKnowDevice : public InertModel
{
public:
    UnKnowDevice();
    /** Copies what every model has (the base fields); a group also copies a member whose class
        name it does not know this way. */
    UnKnowDevice (const DeviceModel& other, bool copyCalibration);

private:
    SetupSectionTable makeSectionTable() override;
};
