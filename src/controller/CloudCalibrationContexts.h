#pragma once

#include "cloud/CloudCalibrationClient.h"

class MainController;

/** The program's side of a cloud calibration client: the controller's HTTP client, service
    roots, identity, machine and calibration folder, the stored MAC address in the user
    settings. sendRoomReport: the user asked for the room-acoustic report. */
CloudCalibrationContext makeCloudCalibrationContext (MainController& controller, bool sendRoomReport);
