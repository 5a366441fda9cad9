/*
 * Sets the sheet's layout on a high-resolution printer, lets the operator choose through the
 * dialog, then draws; a runtime error while drawing is raised again as one that names the printer
 * chosen.
 */
#include "ui/romaneio_print.h"

#include "platform/services.h"
#include "ui/romaneio_sheet.h"

#include <QPageLayout>
#include <QPrinter>
#include <stdexcept>

bool ImprimirRomaneio(const Romaneio& romaneio) {
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setPageLayout(LayoutRomaneio());
  impressora.setDocName(QStringLiteral("Romaneio de carga - %1").arg(romaneio.nomeVendedor));
  if (!platform::services().printDialog->choose(impressora)) return false;
  try {
    DesenharRomaneio(romaneio, impressora);
  } catch (const std::runtime_error&) {
    throw std::runtime_error(QStringLiteral("A impressora %1 não pôde imprimir o romaneio.")
                                 .arg(impressora.printerName())
                                 .toStdString());
  }
  return true;
}
