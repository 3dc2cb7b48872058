#include "devices/FilterKind.h"

namespace
{
constexpr double graphShelfQ = 0.5; // the cookbook shelf of slope 1
}

const char* FilterKinds::sectionType (FilterKind kind)
{
    switch (kind)
    {
    case FilterKind::lowShelf:
        return FilterSection::lowShelf;
    case FilterKind::highShelf:
        return FilterSection::highShelf;
    case FilterKind::notch:
        break;
    }

    return FilterSection::notch;
}

FilterSection FilterKinds::makeGraphSection (FilterKind kind, int index, double frequency, double gain, double q,
                                             double sampleRate)
{
    FilterSection section;
    section.index = index;
    section.type = sectionType (kind);
    section.frequency = frequency;
    section.gain = gain;
    section.q = kind == FilterKind::notch ? q : graphShelfQ;
    section.sampleRate = sampleRate;
    section.computeCoefficients();
    return section;
}
