/*
 * Selects the reply reader only when all three conditions allow it, while the folder depends on
 * the unconfirmed flag alone.
 */
#include "calibration/ResponseSource.h"

ResponseSource::Choice ResponseSource::choose (bool dataFolderKnown, bool replyInDataFolder, bool wooferExtension,
                                               bool unconfirmed)
{
    Choice choice;
    choice.fromCalibrationFolder = unconfirmed;
    choice.reader = dataFolderKnown && replyInDataFolder && !wooferExtension ? Reader::reply : Reader::text;
    return choice;
}
