#pragma once

/** Which result file the acoustic editor draws for a device: the second cloud version's reply
    ("toorv.json") when the group's data folder holds one and the device is not a woofer extension,
    otherwise the device's own text result (".tt", "_we.tt"). Results not yet confirmed on the
    calibration page are read from the calibration folder, all others from the data folder. The
    editor always names its own device. */
namespace ResponseSource
{
enum class Reader
{
    reply,
    text
};

struct Choice
{
    Reader reader = Reader::text;
    bool fromCalibrationFolder = false;

    bool operator== (const Choice& other) const
    {
        return reader == other.reader && fromCalibrationFolder == other.fromCalibrationFolder;
    }
};

/** dataFolderKnown: the setup has a file (its group data folder is not empty); replyInDataFolder:
    "toorv.json" exists there; unconfirmed: the editor was opened from the calibration page while
    its finished result waits for confirmation. */
Choice choose (bool dataFolderKnown, bool replyInDataFolder, bool wooferExtension, bool unconfirmed);
} // namespace ResponseSource
