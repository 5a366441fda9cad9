/*
 * Carries bytes between clients and the test server, with one thread accepting connections and one
 * pump thread for each pair of sockets. A pump reads from both sides, queues the data with a due
 * time and sends it on when that time has come. The test's thread steers the pumps through
 * atomics, while the mutex guards the lists of sockets and threads. Sockets are shut down to end a
 * connection but closed only after the threads are joined, so a descriptor number is not reused
 * under a running pump.
 */
#include "support/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

TcpProxy::TcpProxy(const char* targetHost, int targetPort)
    : targetHost_(targetHost), targetPort_(targetPort) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back for port().
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0) {
    throw std::runtime_error("proxy cannot listen");
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
  // The order matters: once the acceptor is joined no new pump can appear, and cutting the
  // connections then wakes the pumps so that they can be joined. A paused pump ends by seeing
  // stopping_.
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  cutConnections();
  for (std::thread& t : pumps_) t.join();
  for (int s : sockets_) close(s);
}

void TcpProxy::cutConnections() {
  // The mutex is not recursive, so a caller must not hold it already.
  std::lock_guard lock(mutex_);
  for (int s : sockets_) shutdown(s, SHUT_RDWR);
}

void TcpProxy::pause() {
  paused_ = true;
}

void TcpProxy::resume() {
  paused_ = false;
}

void TcpProxy::acceptLoop() {
  for (;;) {
    pollfd p{listener_, POLLIN, 0};
    // The 100 ms limit makes the loop look at stopping_ even when nobody connects.
    if (poll(&p, 1, 100) <= 0) {
      if (stopping_) return;
      continue;
    }
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(targetPort_));
    inet_pton(AF_INET, targetHost_, &address.sin_addr);
    // With the server down the client is simply dropped, and the proxy goes on accepting.
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(client);
      close(server);
      continue;
    }
    // Small requests and answers go at once, as the client library's own
    // sockets send them; without this every exchange can wait for an ack.
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Held until the pump is started, so cutConnections() finds both sockets of a pair or neither.
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    sockets_.push_back(server);
    pumps_.emplace_back([this, client, server] { pump(client, server); });
  }
}

namespace {

using Clock = std::chrono::steady_clock;

// Data read from one side, waiting for its time to reach the other.
struct Pending {
  Clock::time_point due;
  std::string bytes;
};

bool sendAll(int to, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the test program.
    const ssize_t k = send(to, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (k <= 0) return false;
    sent += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

// The first data from the server after the client spoke answers one request.
bool TcpProxy::countAnswer(bool& clientSpoke) {
  // Further pieces of the same answer are not counted, as the flag stays false until the client
  // sends again.
  if (!clientSpoke) return false;
  clientSpoke = false;
  const long n = ++exchanges_;
  const long pauseAt = pauseAt_;
  if (pauseAt > 0 && n >= pauseAt) {
    // Cleared so that it works once. The answer that set off the pause is still queued by the pump
    // and goes out after resume(). With 4 exchanges so far, pauseAtExchange(1) sets 5, and the
    // next answer matches.
    pauseAt_ = 0;
    paused_ = true;
    pausedAt_ = Clock::now().time_since_epoch().count();
  }
  const long at = cutAt_;
  if (at > 0 && n >= at) {
    cutAt_ = 0;
    cut_ = true;
    cutConnections();
    return true;
  }
  return false;
}

void TcpProxy::pump(int client, int server) {
  char buffer[65536];
  const int sides[2] = {client, server};
  std::deque<Pending> waiting[2];  // by the side they were read from
  bool clientSpoke = false;
  for (;;) {
    // Nothing is read meanwhile, so the data stays in the sockets and queues and none is lost.
    if (paused_) {
      if (stopping_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const Clock::time_point now = Clock::now();
    int timeout = 200;
    for (const auto& q : waiting) {
      if (q.empty()) continue;
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(q.front().due - now);
      // Sleeps no longer than the earliest due time: with a piece due in 30 ms the limit drops
      // from 200 to 30, and an overdue piece makes it 0.
      timeout = std::min(timeout, std::max(0, static_cast<int>(wait.count())));
    }
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = recv(sides[i], buffer, sizeof buffer, 0);
      if (n <= 0) {
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
        return;
      }
      if (i == 0) {
        clientSpoke = true;
        // The exchange lets one pump alone take the order, even if two clients send at once.
        if (pauseAtRequest_.exchange(false)) {
          paused_ = true;
          pausedAt_ = Clock::now().time_since_epoch().count();
        }
      }
      // Returning here drops the answer just read, so the client sees the connection end instead.
      if (i == 1 && countAnswer(clientSpoke)) return;
      const auto due = Clock::now() + std::chrono::microseconds(halfTrip_.load());
      waiting[i].push_back({due, std::string(buffer, static_cast<size_t>(n))});
    }
    // Read again after poll: with no delay set, data just received is already due and leaves in
    // this same round.
    const Clock::time_point after = Clock::now();
    for (int i = 0; i < 2; ++i) {
      // Looking at the front alone keeps the bytes in order even if the round trip was shortened
      // in between.
      while (!paused_ && !waiting[i].empty() && waiting[i].front().due <= after) {
        if (!sendAll(sides[1 - i], waiting[i].front().bytes)) return;
        waiting[i].pop_front();
      }
    }
  }
}
