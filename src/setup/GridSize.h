#pragma once

#include <algorithm>

/** The size of the room grid a setup holds: its number of rings around the centre cell. */
namespace GridSize
{
/** The most rings a grid is built with; a ring count outside 1 to maxRings is brought into it. */
constexpr int maxRings = 7;

/** A ring count brought into 1 to maxRings. */
constexpr int clampRings (int rings)
{
    return std::clamp (rings, 1, maxRings);
}
} // namespace GridSize
