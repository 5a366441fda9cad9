#include "ui/romaneio_print.h"

#include "platform/services.h"
#include "ui/romaneio_sheet.h"

#include <QPageLayout>
#include <QPrinter>

bool ImprimirRomaneio(const Romaneio& romaneio) {
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setPageLayout(LayoutRomaneio());
  impressora.setDocName(QStringLiteral("Romaneio de carga - %1").arg(romaneio.nomeVendedor));
  if (!platform::services().printDialog->choose(impressora)) return false;
  DesenharRomaneio(romaneio, impressora);
  return true;
}
