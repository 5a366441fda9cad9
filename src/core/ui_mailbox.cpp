#include "core/ui_mailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace {

const QEvent::Type kDelivery = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the UI thread; one bare event per posted function wakes it.
class Mailbox : public QObject {
 public:
  ~Mailbox() override {
    std::deque<std::function<void()>> dropped;
    {
      const std::lock_guard lock(mutex_);
      dropped.swap(queue_);
    }
  }

  void post(std::function<void()> fn) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    QCoreApplication::postEvent(this, new QEvent(kDelivery));
  }

  // The event itself is not looked at: the posting thread made it and Qt's
  // queue carried it, out of ThreadSanitizer's sight. Any event (the object
  // gets few others) delivers the next function; a delivery event that finds
  // the queue empty then does nothing.
  bool event(QEvent* event) override {
    deliverNext();
    return QObject::event(event) || true;
  }

 private:
  void deliverNext() {
    std::function<void()> fn;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

Mailbox& mailbox() {
  static std::mutex creation;
  static QPointer<Mailbox> box;
  const std::lock_guard lock(creation);
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr)
    throw std::logic_error("posting to the UI thread needs an application object");
  if (!box) {
    box = new Mailbox;
    if (box->thread() != app->thread()) box->moveToThread(app->thread());
    // Goes with the application object, on its thread.
    QObject::connect(app, &QObject::destroyed, [doomed = box.data()] { delete doomed; });
  }
  return *box;
}

}  // namespace

void postToUiThread(std::function<void()> fn) {
  mailbox().post(std::move(fn));
}
