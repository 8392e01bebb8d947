/*
 * Runs a Python origin server as a child process for the network tests and supplies the helpers
 * they share. start() launches it, waits for one line that lists the listener ports, and fills the
 * map that port() and url() read, so it has to come first. The server logs its requests to a file
 * in a temporary folder; logMark() and requestsFor() read that file, and stop() deletes it, so
 * requests must be checked before stopping. The recording sink keeps what it is told in lists
 * behind one mutex.
 */
#include "net_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. It is passed on so that the server inherits the
// test's environment.
extern char **environ;

namespace {

constexpr int kReadyTimeoutMs = 30000;
constexpr const char *kPython = "/usr/bin/python3";  // Debian's, not whatever the PATH offers
constexpr const char *kServerLifetime = "900";       // seconds; it also ends when our pipe closes

// Returns the text before the first newline. On timeout, end of file or a read error it returns
// whatever has arrived, possibly nothing, which start() then quotes in its error.
std::string readReadyLine(int fd) {
  std::string line;
  // One deadline for the whole line: each poll gets only the time left, so a server sending single
  // bytes cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry = {fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

std::string QVOriginServer::caDir() { return std::string(VT_NET_TEST_DIR) + "/ca"; }

bool QVOriginServer::start(std::string *error) {
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char pattern[] = "/tmp/qv-origin-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *error = "cannot make a temporary folder";
    return false;
  }
  // Stored before anything else can fail, so that stop() can remove the folder after a failed
  // start too.
  m_workDir = pattern;
  m_log = m_workDir + "/requests.log";
  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps the child from inheriting the raw pipe ends; the copies made by adddup2 lack
  // the flag and stay open. If the child held its own write end of toChild, closing ours would
  // never give it end of file.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    *error = "cannot make pipes";
    return false;
  }
  const std::string script = std::string(VT_NET_TEST_DIR) + "/origin_server.py";
  const std::string ca = caDir();
  const char *argv[] = {kPython, script.c_str(), "--ca-dir", ca.c_str(), "--log", m_log.c_str(), "--max-seconds",
                        kServerLifetime, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  const int spawned = posix_spawn(&m_pid, kPython, &actions, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies. If our fromChild[1] stayed open, a server that died early would
  // not give end of file, and the wait would last the full timeout.
  close(toChild[0]);
  close(fromChild[1]);
  m_stdin = toChild[1];
  if (spawned != 0) {
    // A failed spawn leaves the pid unspecified; -1 keeps stop() from waiting for or killing some
    // other process.
    m_pid = -1;
    close(fromChild[0]);
    *error = "cannot start /usr/bin/python3";
    return false;
  }
  const std::string ready = readReadyLine(fromChild[0]);
  close(fromChild[0]);
  std::istringstream words(ready);
  std::string word;
  words >> word;
  if (word != "READY") {
    *error = "the origin server did not start: '" + ready + "'";
    return false;
  }
  // Each further word is a listener and its port: "http=8080" stores 8080 under "http". Words
  // without an equals sign are skipped.
  while (words >> word) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos) m_ports[word.substr(0, equals)] = std::atoi(word.c_str() + equals + 1);
  }
  return true;
}

// Every handle is reset once used, so a second call does nothing, and it also cleans up after a
// start() that failed halfway.
void QVOriginServer::stop() {
  if (m_stdin >= 0) close(m_stdin);  // the server's signal to finish
  m_stdin = -1;
  if (m_pid > 0) {
    int status = 0;
    pid_t done = 0;
    // 100 tries 50 ms apart give the server about 5 s to finish by itself. done stays 0 only while
    // it is still running, and only then is it killed.
    for (int i = 0; i < 100 && (done = waitpid(m_pid, &status, WNOHANG)) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
  }
  m_pid = -1;
  if (!m_workDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_workDir, ignored);
  }
  m_workDir.clear();
}

// An unknown listener gives 0, and url() then builds an address with port 0.
int QVOriginServer::port(const std::string &listener) const {
  const auto found = m_ports.find(listener);
  return found == m_ports.end() ? 0 : found->second;
}

std::string QVOriginServer::url(const std::string &listener, const std::string &path) const {
  const std::string prefix = listener == "http" ? "http://127.0.0.1:" : "https://localhost:";
  return prefix + std::to_string(port(listener)) + path;
}

// The log size in bytes at this moment. Passed to requestsFor() later, it leaves out the requests
// logged before; a log that does not exist yet counts as 0.
size_t QVOriginServer::logMark() const { return QVReadFileBytes(m_log).size(); }

// Each record is "REQUEST", a length, a newline, that many bytes of request head and another
// newline. With "REQUEST 40" at offset 0 the newline is at 10, the head fills 11 to 50 and the
// next record starts at 52. mark must therefore fall on the start of a record.
std::vector<std::string> QVOriginServer::requestsFor(const std::string &path, size_t mark) const {
  const std::vector<uint8_t> bytes = QVReadFileBytes(m_log);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> found;
  size_t at = mark;
  while (at < text.size()) {
    const size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos || text.compare(at, 8, "REQUEST ") != 0) break;
    const size_t length = std::strtoull(text.c_str() + at + 8, nullptr, 10);
    const std::string head = text.substr(lineEnd + 1, length);
    // The space before and " HTTP/" after make the whole request target match, so "/a" does not
    // find "/a/b", and a query string has to be part of path.
    if (head.find(" " + path + " HTTP/") != std::string::npos) found.push_back(head);
    at = lineEnd + 1 + length + 1;
  }
  return found;
}

// Each byte is computed from its offset alone, so a piece of a download can be checked against the
// same positions here.
std::vector<uint8_t> QVPatternBytes(long long size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (long long i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = QVPatternByte(i);
  return bytes;
}

// m_lock guards all three lists, so one thread may report while another reads the results.
void QVRecordingSink::qvLog(const std::string &line) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_logs.push_back(line);
}

void QVRecordingSink::qvStatus(const std::string &line) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_statuses.push_back(line);
}

void QVRecordingSink::qvProgress(double value) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_progress.push_back(value);
}

// A negative limit never cancels. Otherwise it cancels once that many progress values are
// recorded: 0 at the first poll, 3 after the third value.
bool QVRecordingSink::qvCancelled() {
  const int after = m_cancelAfter.load();
  if (after < 0) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_progress.size()) >= after;
}

// Returns a copy made under the lock, so the caller can go through it while more lines arrive.
std::vector<std::string> QVRecordingSink::logs() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_logs;
}

std::vector<std::string> QVRecordingSink::statuses() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_statuses;
}

std::vector<double> QVRecordingSink::progress() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_progress;
}

bool QVRecordingSink::logged(const std::string &line) const {
  // logs() takes the lock itself; holding m_lock here as well would deadlock, since std::mutex is
  // not recursive.
  const std::vector<std::string> all = logs();
  return std::find(all.begin(), all.end(), line) != all.end();
}

QVTempDir::QVTempDir() {
  char pattern[] = "/tmp/qv-net-test-XXXXXX";
  // On failure m_path stays empty, and the destructor then removes nothing.
  if (mkdtemp(pattern) != nullptr) m_path = pattern;
}

QVTempDir::~QVTempDir() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened reads as empty, which is what lets logMark() work before the first
// request.
std::vector<uint8_t> QVReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The parent folder must exist, since a stream does not create one.
void QVWriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
