#pragma once

#include "workflows/Romaneio.h"

#include <QString>

// The loading sheets are kept as PDF files in the installation's Romaneios
// folder (platform::romaneioDirectoryPath()), one per sheet made, named
// romaneio-<código>-<AAAA-MM-DD>-<HHMMSS>.pdf after the salesperson, the
// dispatch date and the time it was made; a name taken already gets "-2",
// "-3", ... before ".pdf". Those made more than kDiasGuardados days before
// the day the next one is saved (by their files' time) go then.
constexpr int kDiasGuardados = 90;

// The first name of the sheet that no file in the folder has.
QString CaminhoRomaneio(const Romaneio& romaneio);

// Saves the sheet, which names its file (romaneio.arquivo), and returns its
// path. The folder is created when missing; the file appears whole or not at
// all, and never replaces another. Raises std::runtime_error, in the
// operator's words, when the folder or the file cannot be written. Touches
// no widget.
QString SalvarRomaneio(Romaneio& romaneio);
