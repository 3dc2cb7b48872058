/*
 * Keeps the live client of each calibration class in its own slot and runs calls on it under that
 * slot's lock. A replaced or released client is moved out under the lock and destroyed after the
 * lock is let go, so its teardown does not hold up other users of the slot.
 */
#include "cloud/CloudCalibrationClients.h"

CloudClientSlot CloudRoomfit::current;
CloudClientSlot CloudRoomFit2::current;
CloudClientSlot CloudBassWeld::current;

void CloudClientSlot::install (std::unique_ptr<CloudCalibrationClient> newClient)
{
    std::unique_ptr<CloudCalibrationClient> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::move (client);
        client = std::move (newClient);
    }

    if (old != nullptr)
        old->stopCloudCalibration();
}

void CloudClientSlot::release()
{
    std::unique_ptr<CloudCalibrationClient> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::move (client);
    }
}

bool CloudClientSlot::isEmpty() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return client == nullptr;
}

bool CloudClientSlot::withClient (const std::function<void (CloudCalibrationClient&)>& fn)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (client == nullptr)
        return false;

    // The lock is still held here, so fn must not use the same slot again: std::mutex is not
    // recursive.
    fn (*client);
    return true;
}

void CloudClientSlot::stopCloudCalibration()
{
    withClient ([] (CloudCalibrationClient& c) { c.stopCloudCalibration(); });
}

void CloudClientSlot::cancel()
{
    withClient ([] (CloudCalibrationClient& c) { c.cancel(); });
}
