#pragma once
// What the end-to-end tests of Veltane Mods need around the real program: the
// loopback file origin (origin.py) as a child process, the program itself as
// a child process that a test can watch, kill or feed script lines to, the
// real archive tools, and small file helpers.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qve2e {

// The origin server on 127.0.0.1 serving the files of one folder.
class QVE2EOrigin {
 public:
  struct Options {
    std::string root;         // the folder served as "/<name>"
    bool tls = false;         // HTTPS with the test CA's localhost certificate
    long long rate = 0;       // bytes per second; 0: as fast as it goes
    long long stopAfter = 0;  // body bytes per connection before it closes; 0: all
  };

  QVE2EOrigin() = default;
  QVE2EOrigin(const QVE2EOrigin &) = delete;
  QVE2EOrigin &operator=(const QVE2EOrigin &) = delete;
  ~QVE2EOrigin() { stop(); }

  // `requestLog` receives one line per request. False with *error when the
  // server did not report ready within 15 s.
  bool start(const Options &options, const std::string &requestLog, std::string *error);
  void stop();

  int port() const { return m_port; }
  // "https://localhost:P/<name>" with TLS, else "http://127.0.0.1:P/<name>".
  std::string url(const std::string &name) const;
  // Lines "GET <path> range=<Range header or ->" in arrival order.
  std::vector<std::string> requests() const;

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
  bool m_tls = false;
  std::string m_requestLog;
};

// The program under test, started with HOME set and its output in a file.
class QVE2EProgram {
 public:
  QVE2EProgram() = default;
  QVE2EProgram(const QVE2EProgram &) = delete;
  QVE2EProgram &operator=(const QVE2EProgram &) = delete;
  ~QVE2EProgram();

  bool start(const std::vector<std::string> &argv, const std::string &home, const std::string &outPath);
  bool running();
  // Waits up to `seconds` for `condition` while the program runs, polling
  // every millisecond. False when the program ended or time ran out first.
  bool waitUntil(const std::function<bool()> &condition, double seconds);
  // SIGKILL, then reaps the process.
  void killNow();
  // Waits for the exit; after `seconds` kills the program and gives -1.
  // The exit status, or -1 when it did not exit normally.
  int waitForExit(double seconds);

  // A script fed through a FIFO, so lines can be sent while the program runs.
  bool openScript(const std::string &fifoPath, double seconds);
  bool sendScript(const std::string &lines);
  void closeScript();

 private:
  pid_t m_pid = -1;
  int m_status = 0;
  bool m_reaped = false;
  int m_script = -1;
};

// Runs a tool with `cwd` as its working folder, output discarded; true when
// it exited with 0 within 60 s.
bool RunTool(const std::string &cwd, const std::vector<std::string> &argv);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);  // parents created
long long FileSize(const std::string &path);                         // -1 when missing
// Deterministic bytes that do not compress.
std::string NoiseBytes(uint32_t seed, size_t count);
std::string FileMD5(const std::string &path);
std::string BytesMD5(const std::string &bytes);
// Every regular file below `root` by relative path, with the MD5 of its
// content (short enough to show in a failure).
std::map<std::string, std::string> TreeDigests(const std::string &root);

}  // namespace qve2e

// A run's log without its introduction: the lines that name the destination,
// which come first, then everything after the introduction, which is the
// same for every run.
std::string RunPartOfLog(const std::string &text);
