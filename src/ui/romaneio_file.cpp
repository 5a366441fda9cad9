#include "ui/romaneio_file.h"

#include "platform/fixed_paths.h"
#include "ui/romaneio_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// Enough for print quality; far smaller and quicker than the writer's 1200.
constexpr int kResolucao = 300;

std::runtime_error Falha(const QString& texto) {
  return std::runtime_error(texto.toStdString());
}

// By the day each was made, its file's time: the name carries the dispatch
// date, which may lie far back for a sheet made today.
void RemoverAntigos(const QString& pasta, const QDate& hoje) {
  static const QRegularExpression nome(
      QStringLiteral("^romaneio-\\d+-\\d{4}-\\d{2}-\\d{2}-(\\d{4}|\\d{6}(-\\d+)?)\\.pdf$"));
  const QDate maisAntigo = hoje.addDays(-(kDiasGuardados - 1));
  const QFileInfoList arquivos = QDir(pasta).entryInfoList(QDir::Files);
  for (const QFileInfo& arquivo : arquivos)
    if (nome.match(arquivo.fileName()).hasMatch() && arquivo.lastModified().date() < maisAntigo)
      QFile::remove(arquivo.filePath());
}

// Written beside its final name and renamed once complete, so that the folder
// never holds half a sheet under a sheet's name.
void Gravar(const Romaneio& romaneio, const QString& caminho) {
  const QString provisorio = caminho + QStringLiteral(".parcial");
  {
    // The writer tells nothing of its file: a file that cannot be made is
    // found out here, with the system's reason.
    QFile arquivo(provisorio);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw Falha(QStringLiteral("O arquivo %1 não pôde ser gravado: %2")
                      .arg(QDir::toNativeSeparators(caminho), arquivo.errorString()));
  }
  {
    QPdfWriter pdf(provisorio);
    pdf.setResolution(kResolucao);
    pdf.setCreator(QStringLiteral("expedicao"));
    pdf.setTitle(QStringLiteral("Romaneio de carga - %1 - %2")
                     .arg(romaneio.nomeVendedor, romaneio.dataSaida.toString(Qt::ISODate)));
    try {
      DesenharRomaneio(romaneio, pdf);
    } catch (...) {
      QFile::remove(provisorio);
      throw;
    }
  }
  if (QFileInfo(provisorio).size() == 0) {
    QFile::remove(provisorio);
    throw Falha(QStringLiteral("O arquivo %1 não pôde ser gravado.")
                    .arg(QDir::toNativeSeparators(caminho)));
  }
  // Never over another sheet: rename() leaves a file of that name alone.
  if (!QFile::rename(provisorio, caminho)) {
    QFile::remove(provisorio);
    throw Falha(QStringLiteral("O arquivo %1 não pôde ser gravado.")
                    .arg(QDir::toNativeSeparators(caminho)));
  }
}

}  // namespace

QString CaminhoRomaneio(const Romaneio& romaneio) {
  const QString base = QStringLiteral("romaneio-%1-%2-%3")
                           .arg(romaneio.codVendedor)
                           .arg(romaneio.dataSaida.toString(QStringLiteral("yyyy-MM-dd")),
                                romaneio.emitidoEm.time().toString(QStringLiteral("HHmmss")));
  const QDir pasta(platform::romaneioDirectoryPath());
  QString caminho = pasta.filePath(base + QStringLiteral(".pdf"));
  for (int outro = 2; QFileInfo::exists(caminho); ++outro)
    caminho = pasta.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(outro));
  return caminho;
}

QString SalvarRomaneio(Romaneio& romaneio) {
  const QString pasta = platform::romaneioDirectoryPath();
  if (!QDir().mkpath(pasta))
    throw Falha(
        QStringLiteral("A pasta %1 não pôde ser criada.").arg(QDir::toNativeSeparators(pasta)));
  romaneio.arquivo = CaminhoRomaneio(romaneio);
  Gravar(romaneio, romaneio.arquivo);
  RemoverAntigos(pasta, romaneio.emitidoEm.date());
  return romaneio.arquivo;
}
