/*
 * Blanks CRs and LFs in place, one byte for one, so lengths stay unchanged, and appends stream
 * writes to the same buffer.
 */
#include "devices/sections/SetupBytes.h"

#include <algorithm>

void SetupBytes::blankLineBreaks (size_t start)
{
    if (start < bytes.size())
        std::replace_if (
            bytes.begin() + static_cast<std::ptrdiff_t> (start), bytes.end(),
            [] (char c) { return c == '\r' || c == '\n'; }, ' ');
}

bool SetupBytes::write (const void* data, size_t numBytes)
{
    append (std::string_view (static_cast<const char*> (data), numBytes));
    return true;
}
