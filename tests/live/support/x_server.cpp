// SPDX-License-Identifier: GPL-2.0-or-later
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "processes.h"

// Starts a private Xvfb and works on its windows by two routes. Searching, capturing and measuring
// run command-line tools through CommandOutput and parse what they print, with the searches
// repeated until a deadline because windows come and go with the programs under test. The close
// request instead speaks the X protocol over the server's Unix socket, through a short-lived
// XConnection that must finish its setup before any request is sent.
extern char** environ;

namespace livetest {

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                        screen.c_str(), "-nolisten",  "tcp", "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 3 must match the "3" after -displayfd above.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read below reports end of file if Xvfb exits early,
  // instead of waiting out the 30 seconds.
  close(fds[1]);
  if (rc != 0) {
    error_ = "cannot start Xvfb (is the xvfb package installed?)";
    // After a failed spawn the pid's value is unspecified, and the destructor would signal it if
    // it were positive.
    pid_ = -1;
    close(fds[0]);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The number may arrive in pieces; the newline marks it complete, so "1" of "12" is not taken
  // for the display.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    // The 100 ms wait lets the loop get back to its deadline while nothing arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, size_t(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // pid_ stays set while display_ is -1: Running says false, yet the destructor still stops the
    // process.
    error_ = "Xvfb did not come up";
    return;
  }
  display_ = std::stoi(number);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    // SIGTERM, unlike SIGKILL, lets the server remove its socket and lock file, the two paths
    // UnusedDisplay looks at.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int UnusedDisplay() {
  for (int n = 300; n < 1000; ++n) {
    struct stat st;
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (stat(sock.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return n;
  }
  return 999;
}

namespace {
// The first window whose title matches the pattern, as the server holds it now.
std::optional<unsigned long> WindowMatching(const std::string& display, const std::string& pattern) {
  // The pattern is a regular expression inside single quotes in a shell command, so it must not
  // contain a single quote itself.
  if (auto out = CommandOutput("DISPLAY=" + display + " xdotool search --name '" + pattern + "' 2>/dev/null")) {
    std::istringstream in(*out);
    unsigned long id = 0;
    if (in >> id) return id;
  }
  return std::nullopt;
}
std::optional<unsigned long> WindowNow(const std::string& display, const std::string& title) {
  // The anchors keep a longer title out: for "T" this takes "T" and "T - no sound", but not "T2".
  return WindowMatching(display, "^" + title + "( .*no sound)?$");
}
}   // namespace

std::optional<unsigned long> FindWindow(const std::string& display, const std::string& title) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    if (auto id = WindowNow(display, title)) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

std::optional<unsigned long> FindSilentWindow(const std::string& display, const std::string& title) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    if (auto id = WindowMatching(display, "^" + title + " - no sound$")) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

bool WaitUntilNoWindow(const std::string& display, const std::string& title) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (WindowNow(display, title)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

namespace {
// Skips blanks and comments of a PNM header, then reads a number.
bool PnmNumber(const std::string& s, size_t& i, int& value) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    break;
  }
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  value = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) value = value * 10 + (s[i++] - '0');
  return true;
}
}   // namespace

std::optional<Picture> CaptureWindow(const std::string& display, unsigned long window) {
  auto out = CommandOutput("DISPLAY=" + display + " import -window " + std::to_string(window) +
                            " -depth 8 ppm:- 2>/dev/null");
  if (!out || out->compare(0, 2, "P6") != 0) return std::nullopt;
  size_t i = 2;
  Picture pic;
  int maxval = 0;
  // A maximum of 255 means one byte per sample, which the size computed below relies on.
  if (!PnmNumber(*out, i, pic.width) || !PnmNumber(*out, i, pic.height) || !PnmNumber(*out, i, maxval) ||
      maxval != 255)
    return std::nullopt;
  ++i;   // the single blank before the pixels
  const size_t bytes = size_t(pic.width) * pic.height * 3;
  // For 640 by 480 the pixels take 921,600 bytes; shorter output is refused before the copy could
  // run past its end.
  if (out->size() < i + bytes) return std::nullopt;
  pic.rgb.assign(out->begin() + long(i), out->begin() + long(i + bytes));
  return pic;
}

std::optional<std::pair<int, int>> WindowSize(const std::string& display, unsigned long window) {
  auto out = CommandOutput("DISPLAY=" + display + " xwininfo -id " + std::to_string(window));
  if (!out) return std::nullopt;
  // The search is case-sensitive, so "Width:" does not hit xwininfo's "Border width:" line. A
  // missing field gives -1, which is refused below.
  auto field = [&](const char* name) -> int {
    const size_t at = out->find(name);
    return at == std::string::npos ? -1 : std::atoi(out->c_str() + at + std::strlen(name));
  };
  const int w = field("Width:"), h = field("Height:");
  if (w < 0 || h < 0) return std::nullopt;
  return std::make_pair(w, h);
}

// ---- A few requests of the X11 core protocol -----------------------------
namespace {

// One connection that takes requests in turn: each method reads its reply before returning, so
// replies need no matching by sequence number. ok_ turns true after the whole setup answer has
// been read.
class XConnection {
 public:
  explicit XConnection(int display) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", display);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    // Connection setup: little-endian, protocol 11.0, no authorisation
    // (the test server runs without access control).
    const uint8_t setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t head[8];
    if (!SendAll(setup, sizeof setup) || !RecvAll(head, 8) || head[0] != 1) return;
    // Bytes 6 and 7 hold the length of the remaining setup data in 4-byte units. It must be read
    // out, or its bytes would be taken for the first reply.
    std::vector<uint8_t> rest(size_t(head[6] | head[7] << 8) * 4);
    ok_ = RecvAll(rest.data(), rest.size());
  }
  ~XConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return ok_; }

  std::optional<uint32_t> InternAtom(const std::string& name) {
    uint8_t req[8 + 64] = {};
    if (name.size() > 64) return std::nullopt;
    // Names are padded to a multiple of 4 and the length field counts 4-byte units: "WM_PROTOCOLS"
    // has 12 characters, so the request is 20 bytes, sent as 5.
    const size_t length = 8 + (name.size() + 3) / 4 * 4;
    req[0] = 16;   // InternAtom, only_if_exists = 0
    Put16(req, 2, uint16_t(length / 4));
    Put16(req, 4, uint16_t(name.size()));
    std::memcpy(req + 8, name.data(), name.size());
    uint8_t reply[32];
    if (!SendAll(req, length) || !ReadReply(reply)) return std::nullopt;
    return Get32(reply, 8);
  }

  // A ClientMessage of format 32 to the client that made the window.
  bool SendClientMessage(uint32_t window, uint32_t type, uint32_t data0) {
    uint8_t req[44] = {};
    req[0] = 25;   // SendEvent, propagate = 0
    // The request is 44 bytes, 11 units: 12 of header and then the 32-byte event, so the event's
    // own fields start at offset 12.
    Put16(req, 2, 11);
    Put32(req, 4, window);
    Put32(req, 8, 0);   // event mask 0: to the window's creator
    req[12] = 33;       // ClientMessage
    req[13] = 32;       // format
    Put32(req, 16, window);
    Put32(req, 20, type);
    Put32(req, 24, data0);
    Put32(req, 28, 0);   // CurrentTime
    // A round trip afterwards shows that the server took the event.
    const uint8_t get_input_focus[4] = {43, 0, 1, 0};
    uint8_t reply[32];
    // SendEvent has no reply of its own. An error from it, as for a window already gone, arrives
    // before the focus reply, and ReadReply returns false on it.
    return SendAll(req, sizeof req) && SendAll(get_input_focus, 4) && ReadReply(reply);
  }

 private:
  static void Put16(uint8_t* b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  static void Put32(uint8_t* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
  static uint32_t Get32(const uint8_t* b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  }
  bool SendAll(const uint8_t* p, size_t n) {
    while (n > 0) {
      // A send may take part of the data, hence the loop. MSG_NOSIGNAL turns a closed connection
      // into a failed call where SIGPIPE would end the test program.
      const ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }
  bool RecvAll(uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = ::recv(fd_, p, n, 0);
      // A result of 0 means the server closed the connection, which counts as failure. A request
      // for 0 bytes succeeds without reading.
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }
  // The next reply, skipping events; false on an error.
  bool ReadReply(uint8_t* reply) {
    for (;;) {
      if (!RecvAll(reply, 32)) return false;
      // Each message starts with 32 bytes whose first byte tells its kind: 0 an error, 1 a reply,
      // anything else an event to pass over.
      if (reply[0] == 0) return false;
      if (reply[0] == 1) {
        // Data beyond the 32 bytes is read and dropped so that the next message starts at its
        // first byte.
        std::vector<uint8_t> extra(size_t(Get32(reply, 4)) * 4);
        return RecvAll(extra.data(), extra.size());
      }
    }
  }

  int fd_ = -1;
  bool ok_ = false;
};

}   // namespace

bool RequestClose(int display, unsigned long window, std::string& error) {
  XConnection x(display);
  if (!x.Ok()) {
    error = "cannot speak to the X server";
    return false;
  }
  const auto protocols = x.InternAtom("WM_PROTOCOLS");
  const auto del = x.InternAtom("WM_DELETE_WINDOW");
  // The message's type is WM_PROTOCOLS and its first data word names WM_DELETE_WINDOW. True means
  // the server accepted the event; whether the program then closes is for the caller to wait for.
  if (!protocols || !del || !x.SendClientMessage(uint32_t(window), *protocols, *del)) {
    error = "the X server refused the close request";
    return false;
  }
  return true;
}

}   // namespace livetest
