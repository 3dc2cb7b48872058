/*
 * Checks how a job's device entry is filled from a device record read from setup text, first
 * without a model and then with one attached.
 */
#include "calibration/JobDevice.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"

#include <gtest/gtest.h>

namespace
{
TEST (JobDevice, TakesTheRecordsTextsAndItsModelsPairAndCompensation)
{
    const juce::String section = "Model:Q201A\r\nType:2\r\nSerial:10485765\r\nName:Left Side\r\nBarcode:SN-0042\r\n"
                                 "Micro_Sw_Version:0104\r\nData_End: \r\n";
    // The stream does not copy the text (last argument false), so the section string must outlive
    // it.
    juce::MemoryInputStream stream (section.toRawUTF8(), section.getNumBytesAsUTF8(), false);
    KNetDevice record;
    ASSERT_TRUE (record.readSetupSection (stream));

    const auto withoutModel = JobDevice::fromDevice (record);
    EXPECT_EQ (withoutModel.serialText, "10485765");
    EXPECT_EQ (withoutModel.name, "Left Side");
    EXPECT_EQ (withoutModel.model, "Q201A");
    EXPECT_EQ (withoutModel.type, "2");
    EXPECT_EQ (withoutModel.className, "");
    // The version stays text: as a number it would lose its leading zero.
    EXPECT_EQ (withoutModel.firmwareVersion, "0104");
    EXPECT_EQ (withoutModel.barcode, "SN-0042");
    EXPECT_EQ (withoutModel.calibrationGroupId, 0);
    EXPECT_EQ (withoutModel.groupDelayCompensation, 0);

    auto model = ModelFactory::makeByClassName ("TwowayGen2");
    ASSERT_NE (model, nullptr);
    model->setCalibrationGroupId (3);
    record.setModel (model.get());

    const auto withModel = JobDevice::fromDevice (record);
    EXPECT_EQ (withModel.className, "TwowayGen2");
    EXPECT_EQ (withModel.calibrationGroupId, 3);
    int compensation = -1;
    EXPECT_EQ (withModel.groupDelayCompensation, model->getGroupDelayCompensation (compensation) ? compensation : 0);
    // The record was given a raw pointer, and the model, declared later, is destroyed first;
    // detaching it keeps the record from pointing at a dead object.
    record.setModel (nullptr);
}
} // namespace
