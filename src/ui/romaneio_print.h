#pragma once

#include "workflows/Romaneio.h"

// Offers the loading sheet to the printers through the print dialog
// (platform::services().printDialog), the system's default printer chosen at
// first; the operator may pick another one, a PDF printer included. Prints
// the sheet when the operator confirms; returns false when the dialog was
// cancelled. Raises std::runtime_error when the chosen printer cannot print.
// Call on the UI thread.
bool ImprimirRomaneio(const Romaneio& romaneio);
