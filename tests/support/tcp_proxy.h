#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Forwards connections from a local port to the test server, and can cut
// every forwarded connection at once, as a restarted server or a network
// failure does, or pause them, as a stalled link or a hung server does:
// while paused nothing passes either way (new connections are accepted but
// get no answer), and after resume() everything held back goes on.
//
// It can also stand for a server far away: every piece of data waits half
// the round-trip time in each direction. It counts the request/response
// exchanges it carries (an answer from the server after the client spoke),
// and can cut the connections when a given exchange is about to be answered.
class TcpProxy {
 public:
  TcpProxy(const char* targetHost, int targetPort);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int port() const { return port_; }
  void cutConnections();
  void pause();
  void resume();

  void setRoundTrip(std::chrono::microseconds roundTrip) { halfTrip_ = roundTrip.count() / 2; }
  long exchanges() const { return exchanges_; }
  void resetExchanges() { exchanges_ = 0; }
  // Cuts every connection instead of passing on the answer to the
  // `exchange`-th request from now on (1: the next one); 0 switches it off.
  void cutAtExchange(long exchange) {
    cut_ = false;
    cutAt_ = exchange > 0 ? exchanges_ + exchange : 0;
  }
  bool wasCut() const { return cut_; }
  // Pauses every connection instead of passing on the answer to the
  // `exchange`-th request from now on, as a link that freezes there; 0
  // switches it off. When the freeze came, once it has.
  void pauseAtExchange(long exchange) {
    pausedAt_ = 0;
    pauseAt_ = exchange > 0 ? exchanges_ + exchange : 0;
  }
  // Pauses every connection as soon as a client next sends anything, that
  // request held back with the rest: a link that freezes right after the
  // client sent it, so the server gets it only after resume().
  void pauseAtNextRequest() {
    pausedAt_ = 0;
    pauseAtRequest_ = true;
  }
  std::optional<std::chrono::steady_clock::time_point> pausedAt() const {
    const long long at = pausedAt_;
    if (at == 0) return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at));
  }

 private:
  void acceptLoop();
  void pump(int client, int server);
  bool countAnswer(bool& clientSpoke);  // true: cut here

  const char* targetHost_;
  int targetPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> paused_{false};
  std::atomic<long> halfTrip_{0};  // microseconds
  std::atomic<long> exchanges_{0};
  std::atomic<long> cutAt_{0};
  std::atomic<bool> cut_{false};
  std::atomic<long> pauseAt_{0};
  std::atomic<bool> pauseAtRequest_{false};
  std::atomic<long long> pausedAt_{0};  // steady clock ticks; 0: not yet
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};
