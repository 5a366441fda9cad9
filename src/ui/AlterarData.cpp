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

constexpr QSize kAreaCliente{350, 260};

// A chevron for the month buttons, drawn rather than taken from the style so
// the calendar matches the rest of the program.
QIcon seta(bool paraEsquerda) {
  QPixmap imagem(QSize(16, 16) * 2);
  imagem.setDevicePixelRatio(2);
  imagem.fill(Qt::transparent);
  QPainter pintor(&imagem);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setPen(QPen(palette::kText, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath caminho;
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
  const QDate hoje = platform::services().clock->today();
  calendario->setSelectedDate(hoje);
  calendario->setCurrentPage(hoje.year(), hoje.month());
  QTextCharFormat destaqueHoje;
  destaqueHoje.setFontWeight(QFont::Bold);
  calendario->setDateTextFormat(hoje, destaqueHoje);
}

}  // namespace

TAlterarDataForm1::TAlterarDataForm1(QWidget* owner) : QWidget(owner, Qt::Dialog) {
  AlterarDataForm1 = this;
  setObjectName(QStringLiteral("AlterarDataForm1"));
  setWindowTitle(QStringLiteral("Data de saída"));
  // While it is open the main window takes no click and no key: a date
  // half chosen cannot meet a list being opened behind it.
  setWindowModality(Qt::ApplicationModal);
  resize(kAreaCliente);

  Layout1 = new QWidget(this);
  Layout1->setObjectName(QStringLiteral("Layout1"));
  dock(Layout1, Align::Client);
  Rectangle1 = new ui::Rectangle(Layout1, palette::kPanel);
  Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
  dock(Rectangle1, Align::Client);

  Calendar1 = new QCalendarWidget(Rectangle1);
  Calendar1->setObjectName(QStringLiteral("Calendar1"));
  configurarCalendario(Calendar1);
  dock(Calendar1, Align::Top, {330, 160}, {10, 10, 10, 10});

  RoundRect1 = new ui::RoundRect(Rectangle1, palette::kAccent);
  RoundRect1->setObjectName(QStringLiteral("RoundRect1"));
  dock(RoundRect1, Align::Top, {250, 50}, {50, 10, 50, 0});

  Label1 = new QLabel(QStringLiteral("OK"), RoundRect1);
  Label1->setObjectName(QStringLiteral("Label1"));
  palette::styleLabel(Label1, palette::kDialogButton);
  Label1->setAlignment(Qt::AlignCenter);
  dock(Label1, Align::Client);

  connect(RoundRect1, &QAbstractButton::clicked, this,
          [this] { runHandler([this] { RoundRect1Click(RoundRect1); }); });

  // From the keyboard: the arrows move in the calendar, Enter confirms the
  // day as OK does, Escape closes as the window's close control does; Tab
  // reaches OK.
  Calendar1->setAccessibleName(QStringLiteral("Data de saída"));
  RoundRect1->setAccessibleName(QStringLiteral("OK"));
  connect(Calendar1, &QCalendarWidget::activated, this,
          [this] { runHandler([this] { RoundRect1Click(RoundRect1); }); });
  auto* fechar = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(fechar, &QShortcut::activated, this, [this] { close(); });
  setTabOrder(Calendar1, RoundRect1);
  Calendar1->setFocus(Qt::OtherFocusReason);
}

// Centred as a whole, frame included, once the frame is known.
void TAlterarDataForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keyboard goes to the calendar at once: the arrows move its day.
  activateWindow();
  raise();
  Calendar1->setFocus(Qt::ActiveWindowFocusReason);
  if (centrado_ || parentWidget() == nullptr) return;
  centrado_ = true;
  QRect janela = frameGeometry();
  janela.moveCenter(parentWidget()->window()->geometry().center());
  move(janela.topLeft());
}

TAlterarDataForm1::~TAlterarDataForm1() {
  if (AlterarDataForm1 == this) AlterarDataForm1 = nullptr;
}

void TAlterarDataForm1::RoundRect1Click(QObject*) {
  ConfirmarDataSaida(Calendar1->selectedDate());
  close();
}
