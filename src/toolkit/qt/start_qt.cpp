// Bringing up Qt's platform: a platform that cannot start ends the program
// with one line and status 1, and a desktop without a session bus gets none
// started for it.
#include "toolkit/qt/start_qt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

namespace {

// What is written straight to the standard error while the platform starts:
// libxcb puts the X server's refusal there ("Authorization required, …")
// before Qt says anything.
class StderrCapture {
 public:
  StderrCapture() {
    int p[2];
    // Non-blocking: a chatty library loses its words rather than hangs.
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(p[1], STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      saved_ = -1;
      close(p[0]);
      close(p[1]);
      return;
    }
    close(p[1]);
    read_ = p[0];
  }
  ~StderrCapture() { Release(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Gives the standard error back; returns what was written to it meanwhile.
  std::string Release() {
    std::string out;
    if (saved_ < 0) return out;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    char buf[512];
    ssize_t n;
    while ((n = read(read_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(read_);
    read_ = -1;
    return out;
  }

 private:
  int saved_ = -1;
  int read_ = -1;
};

// Until the platform is up, Qt's messages wait: on a failed start its plugin
// loader and its X11 platform explain in several lines, then abort.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

struct Start {
  std::mutex lock;  // Qt's X event thread may speak while it starts
  bool holding = false;
  QtMessageHandler previous = nullptr;
  StderrCapture* capture = nullptr;
  std::string failure;  // "pelto: cannot …", without the reason
  std::vector<HeldMessage> held;
};
Start starting;

// The captured text as one line: " (reason)", or nothing.
std::string Reason(const std::string& captured) {
  std::string line;
  for (const char c : captured) {
    const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (space) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? line : " (" + line + ")";
}

[[noreturn]] void CannotStart(const std::string& failure, const std::string& captured) {
  const std::string line = failure + Reason(captured) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // Inside Qt's half-built application: nothing of it may run down now.
  std::_Exit(1);
}

void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock<std::mutex> hold(starting.lock);
  if (!starting.holding) {
    // Too late to hold: the platform is up.
    hold.unlock();
    if (starting.previous) starting.previous(type, context, text);
    return;
  }
  if (type == QtFatalMsg) CannotStart(starting.failure, starting.capture->Release());
  starting.held.push_back({type, context.category ? context.category : "", text});
}

// Without a session bus D-Bus starts one for the first caller: Qt's
// accessibility bridge asks as the first window shows, dbus-launch leaves
// a bus daemon running after the program ends and files in the home and
// temporary folders. An address of no known kind makes D-Bus answer "no
// bus" at once; the accessibility bridge then stays off.
void KeepWithoutSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  // The user's bus, which D-Bus finds there without the variable.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (!runtime.isEmpty() && lstat((runtime + "/bus").constData(), &st) == 0 &&
      S_ISSOCK(st.st_mode) && st.st_uid == getuid())
    return;
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace

QApplication* StartPlatform(int& argc, char** argv) {
  // Window shapes, placement and staying on top need X11: on a Wayland
  // desktop the program runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool x11 = platform.split(':').first() == "xcb" ||
                   (platform.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
  KeepWithoutSessionBus();

  StderrCapture capture;
  std::string failure;
  if (x11) {
    const QByteArray display = qgetenv("DISPLAY");
    failure = "pelto: cannot open display " +
              (display.isEmpty() ? std::string("(DISPLAY is not set)") : display.toStdString());
    // Asked before Qt connects: Qt aborts on a display it cannot open and
    // floods warnings on a screen it cannot paint on.
    if (const std::string problem = x11::DisplayProblem(); !problem.empty())
      CannotStart("pelto: cannot open display " + problem, capture.Release());
  } else if (!platform.isEmpty()) {
    failure = "pelto: cannot start: the platform \"" + platform.toStdString() +
              "\" that QT_QPA_PLATFORM names did not start";
  } else {
    failure = "pelto: cannot start: Qt's default platform did not start on WAYLAND_DISPLAY \"" +
              qgetenv("WAYLAND_DISPLAY").toStdString() + "\" (DISPLAY is not set)";
  }

  {
    const std::lock_guard<std::mutex> hold(starting.lock);
    starting.holding = true;
    starting.capture = &capture;
    starting.failure = failure;
    starting.previous = qInstallMessageHandler(HoldWhileStarting);
  }
  auto* app = new QApplication(argc, argv);
  std::vector<HeldMessage> held;
  {
    const std::lock_guard<std::mutex> hold(starting.lock);
    qInstallMessageHandler(starting.previous);
    starting.holding = false;
    starting.capture = nullptr;
    held.swap(starting.held);
  }

  // Started: what was held is said after all, as it would have been.
  const std::string captured = capture.Release();
  std::fputs(captured.c_str(), stderr);
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
    qt_message_output(m.type, context, m.text);
  }
  return app;
}

}  // namespace pelto::tk::qt
