#pragma once

#include <QHash>
#include <QString>
#include <chrono>

// What this desk has seen of the holders of salespeople it could not take,
// on its own steady clock: a holder's token with its beat count, or the
// transaction of a take not yet committed. The server's clock may step
// (daylight saving, a resumed virtual machine); a count this desk has watched
// standing still cannot.
class HolderWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How long `sinal` has been what this desk saw of `vendedor`'s holder, from
  // the first time it saw it; zero when it is new.
  std::chrono::milliseconds unchangedFor(int vendedor, const QString& sinal,
                                         Clock::time_point now = Clock::now()) {
    auto seen = seen_.find(vendedor);
    if (seen == seen_.end() || seen->first != sinal) {
      seen_.insert(vendedor, {sinal, now});
      return std::chrono::milliseconds::zero();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - seen->second);
  }
  void forget(int vendedor) { seen_.remove(vendedor); }

 private:
  QHash<int, std::pair<QString, Clock::time_point>> seen_;
};
