/*
 * Launches and controls the child processes of the end-to-end tests: a local HTTP or HTTPS origin,
 * the program under test and one-shot tools, beside helpers for files, digests and logs. Each
 * launch builds its arguments first, forks, redirects the standard streams and calls execve.
 * ReapWithin then puts a time limit on the wait. The origin reports its port through a pipe and
 * runs until its stdin closes, while the program is driven through a FIFO that has to be opened
 * after start() and before any script text is sent.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "qv_md5.h"

extern char **environ;

namespace qve2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kReadySeconds = 15.0;
constexpr double kStopSeconds = 5.0;
constexpr double kToolSeconds = 60.0;
// The origin ends itself after this long even when nobody stops it.
constexpr int kOriginMaxSeconds = 300;

// Uses the steady clock, so a change of the system time cannot stretch or cut a wait.
Clock::time_point Deadline(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Argument and environment arrays built before fork, so the child only
// calls what is safe between fork and exec.
struct ExecArgs {
  std::vector<std::string> strings;
  std::vector<char *> argv;
  std::vector<std::string> envStrings;
  std::vector<char *> envp;

  // argv and envp point into this object's own strings, so it must outlive the execve call, and a
  // copy would still point into the original.
  ExecArgs(const std::vector<std::string> &args, const std::string &home) : strings(args) {
    for (std::string &arg : strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (char **entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      // With a home given, the inherited HOME is dropped and replaced below, and VELTANE_RESOURCES
      // is removed altogether. An empty home passes the environment on unchanged.
      if (!home.empty() && (text.rfind("HOME=", 0) == 0 || text.rfind("VELTANE_RESOURCES=", 0) == 0)) continue;
      envStrings.push_back(text);
    }
    if (!home.empty()) envStrings.push_back("HOME=" + home);
    // Pointers are taken only once envStrings is complete, because a push_back that reallocates
    // would move the strings and leave earlier pointers dangling.
    for (std::string &entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
};

// Reaps `pid` within `seconds`, killing it when it does not end; the wait
// status, or -1 when it had to be killed.
int ReapWithin(pid_t pid, double seconds) {
  const auto deadline = Deadline(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Collects output until a newline arrives, since one read may return only part of the line. "READY
// 40123\n" sets *port to 40123; a port of 0 or any other text is refused.
bool ReadReadyLine(int fd, int *port) {
  const auto deadline = Deadline(kReadySeconds);
  std::string text;
  while (Clock::now() < deadline && text.find('\n') == std::string::npos) {
    struct pollfd pfd = {fd, POLLIN, 0};
    // Polling in 100 ms slices lets the loop look at the deadline again even when the server stays
    // silent.
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // End of file means the child closed its output, for instance because execve failed, so there
    // is no point in waiting out the deadline.
    if (got <= 0) return false;
    text.append(buffer, static_cast<size_t>(got));
  }
  return std::sscanf(text.c_str(), "READY %d", port) == 1 && *port > 0;
}

}  // namespace

bool QVE2EOrigin::start(const Options &options, const std::string &requestLog, std::string *error) {
  stop();
  const std::string caDir = QV_E2E_CA_DIR;
  std::vector<std::string> args = {"/usr/bin/python3", std::string(QV_E2E_DIR) + "/origin.py",
                                   "--root", options.root,
                                   "--log", requestLog,
                                   "--rate", std::to_string(options.rate),
                                   "--stop-after", std::to_string(options.stopAfter),
                                   "--max-seconds", std::to_string(kOriginMaxSeconds)};
  if (options.tls) {
    args.insert(args.end(), {"--cert", caDir + "/localhost.pem", "--key", caDir + "/localhost.key"});
  }
  ExecArgs exec(args, "");
  int in[2], out[2];
  // Close-on-exec keeps the child from holding its own copy of in[1]; with one open, closing
  // m_stdin would never give the server end of file. dup2 clears the flag on the two ends it
  // needs.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  close(in[0]);
  // The parent must drop its copy of the write end, or ReadReadyLine would not see end of file
  // when the server dies.
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    *error = "cannot fork the origin server";
    return false;
  }
  // Stored before the ready check so that stop() can close the pipe and reap the child if that
  // check fails.
  m_pid = pid;
  m_stdin = in[1];
  m_tls = options.tls;
  m_requestLog = requestLog;
  const bool ready = ReadReadyLine(out[0], &m_port);
  close(out[0]);
  if (!ready) {
    stop();
    *error = "the origin server did not start";
    return false;
  }
  return true;
}

void QVE2EOrigin::stop() {
  if (m_stdin >= 0) close(m_stdin);  // the server ends when its input closes
  m_stdin = -1;
  if (m_pid > 0) ReapWithin(m_pid, kStopSeconds);
  m_pid = -1;
  m_port = 0;
}

std::string QVE2EOrigin::url(const std::string &name) const {
  return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port) + "/" + name;
}

std::vector<std::string> QVE2EOrigin::requests() const {
  std::istringstream in(ReadFile(m_requestLog));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QVE2EProgram::~QVE2EProgram() {
  closeScript();
  if (m_pid > 0 && !m_reaped) killNow();
}

// Only stdout goes to outPath; stderr stays that of the test. A failed execve still returns true
// here and shows up later as exit status 127.
bool QVE2EProgram::start(const std::vector<std::string> &argv, const std::string &home,
                         const std::string &outPath) {
  ExecArgs exec(argv, home);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || none < 0) {
    if (out >= 0) close(out);
    if (none >= 0) close(none);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(none, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  close(out);
  close(none);
  if (pid < 0) return false;
  m_pid = pid;
  m_reaped = false;
  return true;
}

// May reap the child as a side effect. m_reaped then guards against waiting for, or killing, a pid
// the system may have given to another process.
bool QVE2EProgram::running() {
  if (m_pid <= 0 || m_reaped) return false;
  if (waitpid(m_pid, &m_status, WNOHANG) == 0) return true;
  m_reaped = true;
  return false;
}

bool QVE2EProgram::waitUntil(const std::function<bool()> &condition, double seconds) {
  const auto deadline = Deadline(seconds);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    // The program may have met the condition and ended between the two calls, so it is checked
    // once more.
    if (!running()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void QVE2EProgram::killNow() {
  if (m_pid <= 0 || m_reaped) return;
  kill(m_pid, SIGKILL);
  waitpid(m_pid, &m_status, 0);
  m_reaped = true;
}

int QVE2EProgram::waitForExit(double seconds) {
  if (m_pid <= 0) return -1;
  if (!m_reaped) {
    // A program that had to be killed leaves -1 in m_status, so later calls return -1 as well, as
    // they do for one ended by a signal.
    m_status = ReapWithin(m_pid, seconds);
    m_reaped = true;
  }
  return m_status >= 0 && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool QVE2EProgram::openScript(const std::string &fifoPath, double seconds) {
  // Opening the write end without waiting fails until the program has the
  // read end open, so a program that never opens it cannot hang the test.
  const auto deadline = Deadline(seconds);
  while (Clock::now() < deadline && running()) {
    m_script = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_script >= 0) return true;
    // ENXIO means the FIFO has no reader yet; other errors will not pass with time.
    if (errno != ENXIO) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The descriptor is non-blocking, so a full pipe fails the call instead of hanging it. The cancel
// script is 2420 bytes (7 + 13 + 240 × 10), below Linux's 4096-byte limit for atomic pipe writes.
bool QVE2EProgram::sendScript(const std::string &lines) {
  // A few short lines always fit in the pipe, so one write does it.
  return m_script >= 0 && write(m_script, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
}

void QVE2EProgram::closeScript() {
  if (m_script >= 0) close(m_script);
  m_script = -1;
}

bool RunTool(const std::string &cwd, const std::vector<std::string> &argv) {
  ExecArgs exec(argv, "");
  const std::string dir = cwd;
  const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (none < 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(none, STDIN_FILENO);
    dup2(none, STDOUT_FILENO);
    // Changing folder in the child leaves the test's own working directory alone. Exit codes 126
    // and 127 both make RunTool return false.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  close(none);
  if (pid < 0) return false;
  const int status = ReapWithin(pid, kToolSeconds);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

long long FileSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The standard fixes the mt19937 sequence, so a seed gives the same bytes on every run.
std::string NoiseBytes(uint32_t seed, size_t count) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char &byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

// Gives an empty string when no digest could be computed.
std::string FileMD5(const std::string &path) {
  const std::optional<std::string> digest = QVFileMD5Progress(path, nullptr);
  return digest ? *digest : std::string();
}

std::string BytesMD5(const std::string &bytes) {
  QVMD5State state;
  qv_md5_init(&state);
  qv_md5_update(&state, bytes.data(), bytes.size());
  uint8_t digest[16];
  qv_md5_final(&state, digest);
  return qv_md5_hex(digest);
}

// Keys are paths relative to root, so trees in different places compare equal. Empty folders leave
// no entry, and a missing root gives an empty map.
std::map<std::string, std::string> TreeDigests(const std::string &root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files[fs::relative(it->path(), root).string()] = FileMD5(it->path().string());
  }
  return files;
}

}  // namespace qve2e

// Cuts out the introduction: "Installing into: /d\n", then "Log: " up to the help line, then "Big
// Mod:\n" becomes "Installing into: /d\nBig Mod:\n". If a marker is missing, more of the text is
// kept, so a failed comparison shows it.
std::string RunPartOfLog(const std::string &text) {
  const std::string introEnd = "  Full instructions: Help menu, or press Cmd-?\n\n";
  const size_t at = text.find("Installing into: ");
  if (at == std::string::npos) return text;
  const size_t intro = text.find("Log: ", at);
  const size_t after = text.find(introEnd, at);
  if (intro == std::string::npos || after == std::string::npos) return text.substr(at);
  return text.substr(at, intro - at) + text.substr(after + introEnd.size());
}
