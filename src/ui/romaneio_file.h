#pragma once

#include "workflows/Romaneio.h"

#include <QString>

// The loading sheets are kept as PDF files in the installation's Romaneios
// folder (platform::romaneioDirectoryPath()), one per sheet made, named
// romaneio-<código>-<AAAA-MM-DD>-<HHMM>.pdf after the salesperson and the
// moment it was made; those made more than kDiasGuardados days ago go when
// the next one is saved.
constexpr int kDiasGuardados = 90;

QString CaminhoRomaneio(const Romaneio& romaneio);

// Saves the sheet and returns its path. The folder is created when missing;
// the file appears whole or not at all (a sheet of the same minute is
// replaced). Raises std::runtime_error, in the operator's words, when the
// folder or the file cannot be written. Touches no widget.
QString SalvarRomaneio(const Romaneio& romaneio);
