#include "calibration/MeasurementPreChecks.h"

#include <gtest/gtest.h>

TEST (MeasurementPreChecks, TheFirstFailingCheckInOrder)
{
    using Check = MeasurementPreChecks::Check;

    struct Case
    {
        MeasurementPreChecks::SystemState state;
        Check check;
        const char* title;
    };

    const Case cases[] = {
        {{false, true, false, -1}, Check::adapterOffline, "KNet adapter offline"},
        {{true, true, false, -1}, Check::loudspeakersOffline, "Loudspeakers Offline"},
        {{true, false, false, -1}, Check::microphoneMissing, "Microphone not connected"},
        {{true, false, true, -1}, Check::microphoneTooLow, "Microphone level problem"},
        {{true, false, true, 1}, Check::backgroundNoise, "High background noise level"},
        {{true, false, true, 0}, Check::passed, ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (MeasurementPreChecks::firstFailure (c.state), c.check) << c.title;
        EXPECT_EQ (MeasurementPreChecks::messageFor (c.check).title, c.title);
    }
}
