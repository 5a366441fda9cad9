#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Forwards connections from a local port to the test server, and can cut
// every forwarded connection at once, as a restarted server or a network
// failure does, or pause them, as a stalled link or a hung server does:
// while paused nothing passes either way (new connections are accepted but
// get no answer), and after resume() everything held back goes on.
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

 private:
  void acceptLoop();
  void pump(int client, int server);

  const char* targetHost_;
  int targetPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> paused_{false};
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};
