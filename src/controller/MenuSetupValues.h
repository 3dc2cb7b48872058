#pragma once

/** The open setup's values the menu bar shows (SetupDocument::getMenuValues). */
struct MenuSetupValues
{
    int groups = 0;
    bool automaticPowerUp = true;
    bool automaticShutDown = false;
    bool knobEnabled = false;
    int ledOff = 0;
    float referenceLevelDb = -120.0f; // the active group's calibrated standard-loudness level
};
