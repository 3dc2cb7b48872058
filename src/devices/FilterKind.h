#pragma once

#include "devices/FilterSection.h"

/** The three kinds of filter a device model keeps: shelves at each end of the band and notches
    (peaking sections). Both generations' filter banks use them. */
enum class FilterKind
{
    lowShelf,
    highShelf,
    notch
};

namespace FilterKinds
{
/** Every kind in the order the models list and send them: low shelves, high shelves, notches. */
constexpr FilterKind all[] = {FilterKind::lowShelf, FilterKind::highShelf, FilterKind::notch};

/** The FilterSection type that draws a kind: "LOWSHELF", "HISHELF" or "NOTCH". */
const char* sectionType (FilterKind kind);

/** A section for the frequency-response graph, its coefficients computed. Shelves are drawn with
    Q 0.5 (the cookbook shelf of slope 1), notches with their own Q. */
FilterSection makeGraphSection (FilterKind kind, int index, double frequency, double gain, double q, double sampleRate);
} // namespace FilterKinds
