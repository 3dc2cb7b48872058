#pragma once

/** The time-outs of the controller's cloud requests, one value so that tests can shorten them. */
struct CloudTimeouts
{
    int serverCheckMs = 5000; // the server check and the microphone file query
    int accountMs = 10000;    // the account query, the entry of a user without account, the setup list
};
