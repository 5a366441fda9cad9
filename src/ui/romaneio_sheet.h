#pragma once

#include "workflows/Romaneio.h"

#include <QDate>
#include <QLocale>
#include <QString>

class QPageLayout;
class QPagedPaintDevice;

// A4 portrait with the sheet's margins.
QPageLayout LayoutRomaneio();

// The loading sheet on paper: A4 portrait, black on white (grey only for
// bands), page after page. The first page opens with the header; then the
// products to load are added up, and the deliveries listed client by client, each
// with a box to tick. Every page ends with the salesperson, the dispatch date
// and "Página N de M". Amounts, quantities and dates follow `regional`.
//
// Draws on a PDF writer or a printer, from any thread (it touches no
// widget). Returns the number of pages; raises std::runtime_error when the
// device cannot be painted on.
int DesenharRomaneio(const Romaneio& romaneio, QPagedPaintDevice& folha,
                     const QLocale& regional = QLocale());

// The dispatch date as the main screen's header shows it after "Saída: ":
// the weekday's name (as long as `dia` says) and the short date.
QString TextoDataSaida(const QDate& data, const QLocale& regional = QLocale(),
                       QLocale::FormatType dia = QLocale::LongFormat);
