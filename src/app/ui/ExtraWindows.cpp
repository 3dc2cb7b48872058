/*
 * Owns the extra windows in one list that is created on first use.
 */
#include "app/ui/ExtraWindows.h"

namespace
{
// A window still listed at exit would be destroyed with the static objects, after JUCE's shutdown,
// so DeleteAllWindows has to run before that.
std::vector<std::unique_ptr<juce::DocumentWindow>>& windows()
{
    static std::vector<std::unique_ptr<juce::DocumentWindow>> list;
    return list;
}
} // namespace

namespace Utils
{
void AddExtraWindow (std::unique_ptr<juce::DocumentWindow> window)
{
    if (window != nullptr)
        windows().push_back (std::move (window));
}

void DeleteAllWindows()
{
    auto& list = windows();

    // Windows go newest first, and the list is checked again after each one.
    while (!list.empty())
        list.pop_back();
}

int CountExtraWindows()
{
    return static_cast<int> (windows().size());
}
} // namespace Utils
