#pragma once

#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <map>
#include <memory>

/** Device records as the setup holds them, on a simulated network: place ("Q201A", 5, 1, 0) puts a
    catalogue Q201A at address 5, makes its record and model, places it on ring 1 index 0 in the
    normal state, and reads its status once. The simulated device's status (clip, protection,
    levels, status word) is scripted through sim(address), and poll() reads it into the record as
    the controller's supervision does. */
class GridDevicesFixture : public SimDevicesFixture
{
protected:
    KNetDevice& place (const juce::String& modelNumber, int address, int ring, int index)
    {
        simDevices[address] = &addModel (modelNumber, address);

        auto record = std::make_unique<KNetDevice>();
        record->setEngine (&engine);
        EXPECT_TRUE (record->initFromNetwork (uniqueIdFor (address))) << modelNumber;

        auto model = ModelFactory::makeForModelNumber (modelNumber, 0);
        ModelTesting::putOnline (*model, engine, uniqueIdFor (address), address);
        record->setModel (model.get());
        record->setAddress (address);
        record->getPlacementLabel (ring, index, 1, false);
        record->setLayoutState (DeviceStateCode::normal);
        poll (*record);

        models.push_back (std::move (model));
        records.push_back (std::move (record));
        list.push_back (records.back().get());
        return *records.back();
    }

    /** One supervision step for the record: presence ping and its status records. */
    void poll (KNetDevice& record)
    {
        record.checkOnline();
        record.parseStatusReply();
    }

    sim::SimDevice& sim (int address) { return *simDevices.at (address); }

    std::map<int, sim::SimDevice*> simDevices;
    std::vector<std::unique_ptr<DeviceModel>> models;
    std::vector<std::unique_ptr<KNetDevice>> records;
    std::vector<KNetDevice*> list;
};
