// The program: a JUCE window on the real adapter, or on the simulated network with --sim.

#include "app/ui/ORVv4Application.h"

START_JUCE_APPLICATION (ORVv4Application)
