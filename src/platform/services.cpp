/*
 * Implements the machine services on top of Qt and the operating system, and keeps the one
 * Services record through which the program reaches them. The record is built at the first call of
 * services() from static default objects, and resetServices() rebuilds it in place. Screen and
 * keyboard queries first check for a GUI application and answer with an empty or false value
 * without one. The installation root comes from the replaced root when one is set, so a
 * replacement survives a reset.
 */
#include "platform/services.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef MessageBox
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

QDate Clock::today() const {
  return QDate::currentDate();
}

QTime Clock::timeOfDay() const {
  return QTime::currentTime();
}

namespace {

// Without a GUI application there is no screen and no keyboard to ask.
bool haveGuiApplication() {
  // The cast also gives null when there is no application object yet, or just a QCoreApplication.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QScreen* primaryScreen() {
  return haveGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
}

bool modifierDown(Qt::KeyboardModifier modifier) {
  return haveGuiApplication() && QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

#ifdef Q_OS_WIN
// The taskbar window as Windows places it, in the toolkit's units.
std::optional<QRect> shellTrayRect(const QScreen& screen) {
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  RECT r{};
  if (tray == nullptr || !GetWindowRect(tray, &r)) return std::nullopt;
  // GetWindowRect is divided by the screen's scale to match Qt's geometry: at a ratio of 1.5, a
  // bar with top 1560 and height 60 becomes top 1040 and height 40.
  const qreal ratio = screen.devicePixelRatio();
  return QRect(QPoint(qRound(r.left / ratio), qRound(r.top / ratio)),
               QSize(qRound((r.right - r.left) / ratio), qRound((r.bottom - r.top) / ratio)));
}
#endif

}  // namespace

QSize Screen::primarySize() const {
  QScreen* screen = primaryScreen();
  return screen != nullptr ? screen->size() : QSize();
}

QRect Screen::taskbarRect() const {
  QScreen* screen = primaryScreen();
  if (screen == nullptr) return QRect();
#ifdef Q_OS_WIN
  if (const std::optional<QRect> tray = shellTrayRect(*screen)) return *tray;
#endif
  return taskbarRectBetween(screen->geometry(), screen->availableGeometry());
}

// The edges are tried in the order top, bottom, left, right, and the first with a gap gives the
// answer. QRect::bottom() is the last row inside, hence the + 1: for a screen of 1920x1080 with
// 1920x1040 available from the top, bottoms 1079 and 1039 give a bar at y 1040, 40 high.
QRect taskbarRectBetween(const QRect& geometry, const QRect& available) {
  if (available.isEmpty() || available == geometry) return QRect();
  if (available.top() > geometry.top())
    return QRect(geometry.left(), geometry.top(), geometry.width(),
                 available.top() - geometry.top());
  if (available.bottom() < geometry.bottom())
    return QRect(geometry.left(), available.bottom() + 1, geometry.width(),
                 geometry.bottom() - available.bottom());
  if (available.left() > geometry.left())
    return QRect(geometry.left(), geometry.top(), available.left() - geometry.left(),
                 geometry.height());
  if (available.right() < geometry.right())
    return QRect(available.right() + 1, geometry.top(), geometry.right() - available.right(),
                 geometry.height());
  return QRect();
}

bool Keyboard::shiftDown() const {
  return modifierDown(Qt::ShiftModifier);
}

bool Keyboard::ctrlDown() const {
  return modifierDown(Qt::ControlModifier);
}

namespace {

// A carriage return breaks the line, as in the message boxes of Windows;
// Qt's labels would run the lines together.
QString withLineBreaks(const QString& text) {
  QString lines = text;
  // The pair goes first; otherwise the lone-\r step would turn each "\r\n" into two breaks.
  // "a\r\nb\rc" becomes three lines.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return lines;
}

}  // namespace

void MessageBox::show(const QString& text) {
  QMessageBox box;
  box.setWindowTitle(QGuiApplication::applicationDisplayName());
  box.setText(withLineBreaks(text));
  // Every message of the program reports a failure.
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool MessageBox::ask(const QString& question) {
  QMessageBox box;
  box.setWindowTitle(QGuiApplication::applicationDisplayName());
  box.setText(withLineBreaks(question));
  box.setIcon(QMessageBox::Question);
  QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  // Comparing with `yes` makes every other way out a no, including the window's close control,
  // which Qt treats as the escape button.
  return box.clickedButton() == yes;
}

bool PrintDialog::choose(QPrinter& printer) {
  QPrintDialog dialog(&printer);
  dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
  return dialog.exec() == QDialog::Accepted;
}

bool Files::exists(const QString& path) const {
  return QFileInfo::exists(path);
}

namespace {

// A static inside the function exists from its first use, so the root can be replaced before
// services() is ever called. Empty stands for not replaced.
QString& replacedRoot() {
  static QString root;
  return root;
}

QString fixedRoot() {
  if (!replacedRoot().isEmpty()) return replacedRoot();
#ifdef Q_OS_WIN
  return QStringLiteral("C:\\ZER_OZ");
#else
  return QStringLiteral(EXPEDICAO_RAIZ);
#endif
}

QString accountName() {
#ifdef Q_OS_WIN
  wchar_t name[257];
  DWORD size = 257;
  // On success `size` counts the terminating null too, hence the - 1; a size of 1 would be an
  // empty name and falls through to the environment.
  if (GetUserNameW(name, &size) && size > 1) return QString::fromWCharArray(name, int(size) - 1);
  return qEnvironmentVariable("USERNAME");
#else
  // An account without an entry in the user database is known by its number instead, so the name
  // is not empty.
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
    return QString::fromLocal8Bit(entry->pw_name);
  return QString::number(geteuid());
#endif
}

// The objects are static, so the pointers stay valid for the whole run and each reset hands out
// the same ones. The account is looked up once, while the root and the current directory are read
// anew at each call.
Services defaultServices() {
  static Clock clock;
  static Screen screen;
  static Keyboard keyboard;
  static MessageBox messageBox;
  static Files files;
  static PrintDialog printDialog;
  static const QString account = accountName();
  return Services{&clock,       &screen,     &keyboard,           &messageBox, &files,
                  &printDialog, fixedRoot(), QDir::currentPath(), account};
}

}  // namespace

Services& services() {
  static Services current = defaultServices();
  return current;
}

void resetServices() {
  // Assigns to the existing record, so references obtained from services() earlier see the
  // defaults too.
  services() = defaultServices();
}

void replaceInstalledRoot(const QString& root) {
  // Set before services() is called: if that call is the first, the record is already built on the
  // new root. The assignment after it serves a record that existed before.
  replacedRoot() = root;
  services().root = root;
}

}  // namespace platform
