// The ends that come from outside the window system: signals, and the
// session manager's end of the session.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/backend.h"

namespace pelto::tk::qt {

namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void OnEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Nothing else is safe in a signal handler; the event loop does the rest.
  [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// The X session manager's "die", which Qt passes on as a Quit event to the
// application. Its save requests are no end: Qt asks to commit data at
// every checkpoint ("Save session") as well as at logout.
class SessionEnd : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == qApp && e->type() == QEvent::Quit) tk::detail::EndSession();
    return false;
  }
};

}  // namespace

void EndWithSession() {
  qApp->installEventFilter(new SessionEnd(qApp));
  // Never restored by the session manager: the colony keeps nothing to
  // restore, and one started from the autostart folder as well would walk
  // twice after the next login. Windows brings back only what is in the
  // Startup folder, too.
  const auto never = [](QSessionManager& m) { m.setRestartHint(QSessionManager::RestartNever); };
  QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, qApp, never);
}

void EndOnSignals() {
  if (signal_pipe[0] >= 0) return;
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the default actions stay
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buf[16];
    while (read(signal_pipe[0], buf, sizeof buf) > 0) {
    }
    // Asked to stop as at logoff: every form closes the way it would then;
    // whatever is still standing afterwards ends with the process.
    tk::detail::EndSession();
    tk::End(0);
  });
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace pelto::tk::qt
