#pragma once

#include <juce_core/juce_core.h>

/** A look at XML text from outside before JUCE's parser takes it. juce::XmlDocument calls itself
    once per level of nesting (a file of 50,000 nested elements overflows the stack) and expands
    the entities a document type declaration defines, each through the others (a few lines grow
    without end or never end). The check walks the bytes once, without recursion, and refuses
    text nested deeper than the limit and any document type declaration; comments, CDATA sections,
    processing instructions and quoted attribute values are stepped over. */
namespace XmlBounds
{
/** Ok, or the reason the text is refused. */
juce::Result check (const char* text, size_t numBytes, int maxDepth);
} // namespace XmlBounds
