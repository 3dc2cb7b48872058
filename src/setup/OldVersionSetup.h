#pragma once

#include <juce_core/juce_core.h>

class SetupFiles;
class SystemSetup;

/** Setups of the previous program generation: the same file format, but the devices stand on a
    square grid of 5, 7 or 9 cells a side ("GridSize"), column in "XPos" and row in "YPos", counted
    from 0 at the top left. Such a setup ("Magic" holding "ORVv3") is converted to rings and
    indexes of the hexagonal grid and saved as a new file in the setup-files folder. */
class OldVersionSetup
{
public:
    /** The text in "Magic" that marks a setup of the older generation (case-sensitive). */
    static constexpr const char* olderMagic = "ORVv3";

    /** A device position as the converters see it: the old column in ring, the old row in index,
        and the third coordinate. */
    struct Position
    {
        int ring = 0;
        int index = 0;
        int third = 0;
    };

    /** Converts a cell of the old 9-, 7- or 5-cell grid in place: ring and index from the table,
        the third coordinate set to the new index. A cell outside the grid (negative, too large)
        or in its listening area keeps its values; the result is then false. */
    static bool convertOldLayoutPosition9 (Position& position);
    static bool convertOldLayoutPosition7 (Position& position);
    static bool convertOldLayoutPosition5 (Position& position);

    /** False, changing nothing, unless the setup is of the older generation. Otherwise every
        device is placed on its converted cell (keeping its group membership); a device whose old
        cell has no place on the new grid (listening area, beyond the old grid) becomes unplaced
        with a log line, one already unplaced or not used stays so. "GridSize" becomes the
        outermost ring used + 1 (at least 3) and the layout size "small", "medium", "large" or
        "huge" follows it. With an old "GridSize" other than 9, 7 or 5 nothing is converted and
        only devices on a cell of the three inner rings keep their place. True. */
    static bool importOldLayout (SystemSetup& setup);

    /** True when the file is a setup of the older generation: its header's "Magic" (read from the
        first maxHeaderBytes bytes) holds olderMagic. */
    static bool isOlderVersionFile (const juce::File& file);
    static constexpr int maxHeaderBytes = 64 * 1024;

    /** Where the older generation keeps its setups: "Korvan/ORVv3/Setup Files" below the home
        folder. The menu's import starts its file chooser there, with the pattern "*.tyr". */
    static juce::File getOldVersionSetupFolder (const juce::File& homeFolder);

    explicit OldVersionSetup (SetupFiles& setupFiles);

    /** Reads the file (into a fresh setup, as every read) and saves it, converted when it is of
        the older generation, under its file name in the setup-files folder with its own data
        folder; that copy becomes the current setup, the last used setup and the newest recent
        file. False, the open setup and everything else as it was, when the path names no file or
        the file does not read. */
    bool importOldVersionSetup (const juce::File& path);

private:
    SetupFiles& files;
};
