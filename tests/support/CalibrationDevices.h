#pragma once

#include "common/TestStreams.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** Device records with a model each, as the calibration readers see them in the controller's
    device list (no network). */
class CalibrationDevices
{
public:
    /** A record of this model number, serial and name with a model of its class, in the group. */
    KNetDevice& add (const juce::String& modelNumber, int64_t serial, const juce::String& name = {})
    {
        records.push_back (std::make_unique<KNetDevice>());
        auto& record = *records.back();
        const auto section = "Model:" + modelNumber + "\r\nSerial:" + juce::String (serial) + "\r\nData_End: \r\n";
        auto in = TestStreams::streamOf (section.toStdString());
        EXPECT_TRUE (record.readSetupSection (in));
        record.setSerialNumber (serial); // the setup file's "Serial" holds 32 bits
        record.setName (name.isNotEmpty() ? name : modelNumber + "-" + juce::String (serial));

        models.push_back (ModelFactory::makeForModelNumber (modelNumber, 0));
        record.setModel (models.back().get());
        return record;
    }

    std::vector<KNetDevice*> list() const
    {
        std::vector<KNetDevice*> devices;
        for (const auto& record : records)
            devices.push_back (record.get());
        return devices;
    }

    std::vector<std::unique_ptr<KNetDevice>> records;
    std::vector<std::unique_ptr<DeviceModel>> models;
};
