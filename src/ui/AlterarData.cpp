/*
 * Builds the dialog in which the operator picks the dispatch date, and hands the chosen day to
 * ConfirmarDataSaida. The constructor lays out a calendar above an OK button and leads both the
 * button and the calendar's own activation to AoConfirmar, while Escape merely closes. Each
 * showing gives the keyboard to the calendar, but just the first one places the window. A global
 * pointer follows the dialog created last, and the destructor clears it.
 */
#include "ui/AlterarData.h"

#include "core/EstadoTrabalho.h"
#include "core/application.h"
#include "platform/services.h"
#include "ui/Rectangle.h"
#include "ui/RoundRect.h"
#include "ui/dock_layout.h"
#include "ui/palette.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShortcut>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QToolButton>

using ui::Align;
using ui::dock;
namespace palette = ui::palette;

namespace {

// The width fits both rows exactly: 330 for the calendar with 10 on each side, and 250 for the
// button with 50 on each side.
constexpr QSize kAreaCliente{350, 260};

// A chevron for the month buttons, drawn rather than taken from the style so
// the calendar matches the rest of the program.
QIcon seta(bool paraEsquerda) {
  // Twice the pixels at a device ratio of 2 keep the chevron sharp on dense screens, while the
  // drawing below still works in 16x16 units.
  QPixmap imagem(QSize(16, 16) * 2);
  imagem.setDevicePixelRatio(2);
  imagem.fill(Qt::transparent);
  QPainter pintor(&imagem);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setPen(QPen(palette::kText, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath caminho;
  // Tip and base lie 2.5 to either side of the middle, 8, and swap places for the other direction,
  // so both chevrons are mirror images.
  const qreal ponta = paraEsquerda ? 5.5 : 10.5;
  const qreal base = paraEsquerda ? 10.5 : 5.5;
  caminho.moveTo(base, 3);
  caminho.lineTo(ponta, 8);
  caminho.lineTo(base, 13);
  pintor.drawPath(caminho);
  return QIcon(imagem);
}

void estilizarCalendario(QCalendarWidget* calendario) {
  calendario->setStyleSheet(
      QStringLiteral(
          "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
          "QCalendarWidget QToolButton { color: %2; background: transparent; border: none;"
          " font-weight: bold; padding: 2px 6px; }"
          "QCalendarWidget QToolButton:hover { background: %3; border-radius: 3px; }"
          "QCalendarWidget QToolButton::menu-indicator { image: none; }"
          "QCalendarWidget QSpinBox { background: %1; }")
          .arg(palette::kPanel.name(), palette::kText.name(), palette::kHover.name()));
  // These are the object names Qt gives the calendar's inner buttons. Should one not be found,
  // that button simply keeps the style's arrow.
  if (auto* anterior = calendario->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
    anterior->setIcon(seta(true));
  if (auto* proximo = calendario->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
    proximo->setIcon(seta(false));
  QPalette p = calendario->palette();
  p.setColor(QPalette::Highlight, palette::kAccent);
  p.setColor(QPalette::HighlightedText, palette::kOnColour);
  calendario->setPalette(p);
}

void configurarCalendario(QCalendarWidget* calendario) {
  estilizarCalendario(calendario);
  calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  calendario->setFirstDayOfWeek(Qt::Sunday);
  calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendario->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendario->setGridVisible(false);
  QTextCharFormat fimDeSemana;
  fimDeSemana.setForeground(palette::kHeader);
  calendario->setWeekdayTextFormat(Qt::Saturday, fimDeSemana);
  calendario->setWeekdayTextFormat(Qt::Sunday, fimDeSemana);
  // Today comes from the replaceable clock, not from QDate, so a test can fix the date. It is read
  // while the dialog is built: both the selected day and the bold one are set from this single
  // value.
  const QDate hoje = platform::services().clock->today();
  calendario->setSelectedDate(hoje);
  calendario->setCurrentPage(hoje.year(), hoje.month());
  QTextCharFormat destaqueHoje;
  destaqueHoje.setFontWeight(QFont::Bold);
  calendario->setDateTextFormat(hoje, destaqueHoje);
}

}  // namespace

// Qt::Dialog makes this a window of its own although it has a parent; the parent still owns it and
// is what showEvent centres it on.
AlterarData::AlterarData(QWidget* owner) : QWidget(owner, Qt::Dialog) {
  dialogoAlterarData = this;
  setObjectName(QStringLiteral("dialogoAlterarData"));
  setWindowTitle(QStringLiteral("Data de saída"));
  // While it is open the main window takes no click and no key: a date
  // half chosen cannot meet a list being opened behind it.
  setWindowModality(Qt::ApplicationModal);
  resize(kAreaCliente);

  conteudo = new QWidget(this);
  conteudo->setObjectName(QStringLiteral("conteudo"));
  dock(conteudo, Align::Client);
  fundo = new ui::Rectangle(conteudo, palette::kPanel);
  fundo->setObjectName(QStringLiteral("fundo"));
  dock(fundo, Align::Client);

  calendario = new QCalendarWidget(fundo);
  calendario->setObjectName(QStringLiteral("calendario"));
  configurarCalendario(calendario);
  dock(calendario, Align::Top, {330, 160}, {10, 10, 10, 10});

  botaoOk = new ui::RoundRect(fundo, palette::kAccent);
  botaoOk->setObjectName(QStringLiteral("botaoOk"));
  dock(botaoOk, Align::Top, {250, 50}, {50, 10, 50, 0});

  textoOk = new QLabel(QStringLiteral("OK"), botaoOk);
  textoOk->setObjectName(QStringLiteral("textoOk"));
  palette::styleLabel(textoOk, palette::kDialogButton);
  textoOk->setAlignment(Qt::AlignCenter);
  dock(textoOk, Align::Client);

  connect(botaoOk, &QAbstractButton::clicked, this,
          [this] { runHandler([this] { AoConfirmar(); }); });

  // From the keyboard: the arrows move in the calendar, Enter confirms the
  // day as OK does, Escape closes as the window's close control does; Tab
  // reaches OK.
  calendario->setAccessibleName(QStringLiteral("Data de saída"));
  botaoOk->setAccessibleName(QStringLiteral("OK"));
  // Qt emits activated for a double click on a day as well as for Enter, so that confirms too.
  connect(calendario, &QCalendarWidget::activated, this,
          [this] { runHandler([this] { AoConfirmar(); }); });
  // A plain QWidget does not close on Escape as a QDialog would, hence the shortcut. It does not
  // pass through AoConfirmar, so the dispatch date stays as it was.
  auto* fechar = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(fechar, &QShortcut::activated, this, [this] { close(); });
  setTabOrder(calendario, botaoOk);
  calendario->setFocus(Qt::OtherFocusReason);
}

// Centred as a whole, frame included, once the frame is known.
void AlterarData::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keyboard goes to the calendar at once: the arrows move its day.
  activateWindow();
  raise();
  calendario->setFocus(Qt::ActiveWindowFocusReason);
  // Placed once: when shown again, the dialog stays where the operator moved it.
  if (centrado_ || parentWidget() == nullptr) return;
  centrado_ = true;
  QRect janela = frameGeometry();
  // move() sets the corner of the frame, so the frame's rectangle is the one to centre. For an
  // owner of 1000x800 at the origin, the centre is (499, 399), and a frame of 360x300 goes to
  // (320, 250).
  janela.moveCenter(parentWidget()->window()->geometry().center());
  move(janela.topLeft());
}

AlterarData::~AlterarData() {
  // A newer dialog may have taken the pointer over; destroying the older one must not clear it.
  if (dialogoAlterarData == this) dialogoAlterarData = nullptr;
}

void AlterarData::AoConfirmar() {
  // The date is handed over before closing, so an exception from ConfirmarDataSaida leaves the
  // dialog open with the day still selected.
  ConfirmarDataSaida(calendario->selectedDate());
  close();
}
