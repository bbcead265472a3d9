// A session manager of the smallest kind (X11R6 XSMP through libSM), for the
// session test. It starts PROGRAM with SESSION_MANAGER naming itself, takes
// its registration, asks it to save itself as a checkpoint ("Save session"
// in a desktop's menu) and then as at logout, and tells it to die. It
// prints what it saw, one fact a line:
//   restart: ARG...            the restart command the program gave
//   restart style: NAME        its restart hint: if-running (also when it
//                              gives none), anyway, immediately or never
//   checkpoint: running        or "checkpoint: ended STATUS"
//   logout: ended STATUS       or "logout: running" (then it is killed)
// and exits 1 with "FAIL: …" when the program does not talk XSMP.
//   pelto_test_sm PROGRAM
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Client {
  SmsConn conn = nullptr;
  IceConn ice = nullptr;
  bool registered = false;
  bool closed = false;
  int saves_done = 0;
  std::vector<std::string> restart;
  int restart_style = SmRestartIfRunning;
  pid_t pid = -1;
  bool ended = false;
  int status = 0;
} client;

std::vector<IceListenObj> listeners;

Bool AnyHost(char*) { return True; }

Status RegisterClient(SmsConn conn, SmPointer, char* previous) {
  char* id = SmsGenerateClientID(conn);
  char fallback[] = "1pelto-session-test";
  SmsRegisterClientReply(conn, id != nullptr ? id : fallback);
  std::free(id);
  std::free(previous);
  client.registered = true;
  return 1;
}
void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void SaveYourselfDone(SmsConn, SmPointer, Bool) { ++client.saves_done; }
void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  SmsCleanUp(conn);
  client.conn = nullptr;
  client.ice = nullptr;
  client.closed = true;
}
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(props[i]->name, SmRestartCommand) == 0) {
      client.restart.clear();
      for (int v = 0; v < props[i]->num_vals; ++v)
        client.restart.emplace_back(static_cast<const char*>(props[i]->vals[v].value),
                                    static_cast<std::size_t>(props[i]->vals[v].length));
    } else if (std::strcmp(props[i]->name, SmRestartStyleHint) == 0 && props[i]->num_vals == 1 &&
               props[i]->vals[0].length >= 1) {
      // A CARD8, though Qt sends it in an int's four bytes: managers read
      // the first.
      client.restart_style = *static_cast<const unsigned char*>(props[i]->vals[0].value);
    }
    SmFreeProperty(props[i]);
  }
  std::free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  client.conn = conn;
  std::memset(cb, 0, sizeof *cb);
  cb->register_client.callback = RegisterClient;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  return 1;
}

void Reap() {
  if (client.ended) return;
  int status = 0;
  if (waitpid(client.pid, &status, WNOHANG) == client.pid) {
    client.ended = true;
    client.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

// Serves the connection until `done` holds or `seconds` have passed.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::vector<pollfd> fds;
    for (IceListenObj l : listeners) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
    if (client.ice != nullptr) fds.push_back({IceConnectionNumber(client.ice), POLLIN, 0});
    poll(fds.data(), fds.size(), 20);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      IceAcceptStatus accepted;
      IceConn ice = IceAcceptConnection(listeners[i], &accepted);
      if (ice == nullptr) continue;
      while (IceConnectionStatus(ice) == IceConnectPending)
        if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess) break;
      if (IceConnectionStatus(ice) == IceConnectAccepted) client.ice = ice;
    }
    if (client.ice != nullptr && (fds.back().revents & (POLLIN | POLLHUP)) != 0) {
      IceConn ice = client.ice;
      if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess &&
          client.conn != nullptr) {
        SmsCleanUp(client.conn);
        client.conn = nullptr;
        client.ice = nullptr;
        client.closed = true;
      }
    }
    Reap();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelto_test_sm PROGRAM\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // A client that goes away is a fact to report, not a reason to exit.
  IceSetIOErrorHandler([](IceConn) {});
  char error[256] = "";
  if (!SmsInitialize("pelto-test", "1", NewClient, nullptr, AnyHost, sizeof error, error)) {
    std::printf("FAIL: SmsInitialize: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* all = nullptr;
  if (!IceListenForConnections(&count, &all, sizeof error, error)) {
    std::printf("FAIL: IceListenForConnections: %s\n", error);
    return 1;
  }
  // This machine's own transport only; no port opened to the network.
  std::string ids;
  for (int i = 0; i < count; ++i) {
    char* id = IceGetListenConnectionString(all[i]);
    if (std::strncmp(id, "local/", 6) == 0) {
      IceSetHostBasedAuthProc(all[i], AnyHost);
      listeners.push_back(all[i]);
      ids += (ids.empty() ? "" : ",") + std::string(id);
    }
    std::free(id);
  }
  if (ids.empty()) {
    std::printf("FAIL: no local ICE transport\n");
    return 1;
  }
  setenv("SESSION_MANAGER", ids.c_str(), 1);

  char* child_argv[] = {argv[1], nullptr};
  if (posix_spawn(&client.pid, argv[1], nullptr, nullptr, child_argv, environ) != 0) {
    std::printf("FAIL: cannot start %s\n", argv[1]);
    return 1;
  }
  const auto ended = [] { return client.ended; };
  const auto fail = [](const char* what) {
    std::printf("FAIL: %s\n", what);
    if (!client.ended) kill(client.pid, SIGKILL);
    return 1;
  };

  if (!RunUntil([] { return client.registered || client.ended; }, 30) || !client.registered)
    return fail("the program never registered with the session manager");
  // What a manager sends a client that registers without a previous id.
  SmsSaveYourself(client.conn, SmSaveLocal, False, SmInteractStyleNone, False);
  if (!RunUntil([] { return client.saves_done >= 1 || client.closed; }, 10) || client.closed)
    return fail("no answer to the first save");
  SmsSaveComplete(client.conn);

  // A checkpoint: the session is saved and goes on.
  SmsSaveYourself(client.conn, SmSaveBoth, False, SmInteractStyleNone, False);
  RunUntil([] { return client.saves_done >= 2 || client.closed; }, 10);
  if (client.conn != nullptr) SmsSaveComplete(client.conn);
  std::string restart;
  for (const std::string& a : client.restart) restart += (restart.empty() ? "" : " ") + a;
  std::printf("restart: %s\n", restart.c_str());
  static const char* const styles[] = {"if-running", "anyway", "immediately", "never"};
  std::printf("restart style: %s\n", client.restart_style >= 0 && client.restart_style < 4
                                         ? styles[client.restart_style]
                                         : "unknown");
  // A program that ends on a checkpoint does so at once.
  RunUntil(ended, 1.0);
  if (client.ended || client.closed) {
    RunUntil(ended, 5.0);
    std::printf("checkpoint: ended %d\n", client.ended ? client.status : -1);
    if (!client.ended) kill(client.pid, SIGKILL);
    return 0;
  }
  std::printf("checkpoint: running\n");

  // Logout: save, then die.
  SmsSaveYourself(client.conn, SmSaveBoth, True, SmInteractStyleNone, False);
  RunUntil([] { return client.saves_done >= 3 || client.closed || client.ended; }, 10);
  if (client.conn != nullptr) SmsDie(client.conn);
  if (RunUntil(ended, 10)) {
    std::printf("logout: ended %d\n", client.status);
  } else {
    std::printf("logout: running\n");
    kill(client.pid, SIGKILL);
  }
  std::fflush(stdout);
  return 0;
}
