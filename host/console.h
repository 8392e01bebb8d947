#pragma once
// The host's console: console variables kept in the records the game owns
// (plus the engine's own variables), commands with their arguments, and
// queued server commands with `exec` reading configuration files from the
// game folder. The server host and the client host each keep one.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine_funcs.h"
#include "file_system.h"

namespace vt::host {

// The words of a command line: blanks separate them, double quotes group
// them, "//" ends the line.
std::vector<std::string> SplitCommandLine(const std::string &line);

class Console {
 public:
  // Which engine variables exist before the game registers any.
  enum class Side { Server, Client };
  // `game_dir`: the folder `exec` reads from (empty: exec finds nothing).
  explicit Console(std::string game_dir = {}, Side side = Side::Server);
  ~Console();

  // Points the console slots of the engine table at this console. Do this
  // before the table is handed to the game.
  void install(enginefuncs_t &engine);

  // An engine variable of this console (tests add what an engine may offer).
  void defineEngineVariable(const std::string &name, const std::string &value);

  // Commands, by name without regard to case; the first registration of a
  // name stands. While a handler runs, argc/argv describe its command line
  // (argv(0) the command's name; "" past the last word).
  bool addCommand(const std::string &name, std::function<void()> handler);
  bool hasCommand(const std::string &name) const;
  void removeCommand(const std::string &name);
  const std::vector<std::string> &commandOrder() const { return command_order_; }
  int argc() const { return static_cast<int>(args_.size()); }
  const char *argv(int index) const;
  // Runs command lines now (split at line ends and ';').
  void run(const std::string &text);

  // Variables, by name without regard to case.
  cvar_t *find(const std::string &name) const;
  void set(const std::string &name, const std::string &value);
  // Names in the order the game registered them.
  const std::vector<std::string> &registrationOrder() const { return order_; }
  // Names the game read or looked up (value, text or record) that neither the
  // engine nor the game had registered, each once: a game that reads a
  // variable of another library gets 0, "" or a null record here.
  const std::set<std::string> &unregisteredReads() const { return unregistered_reads_; }

  // Server commands. `exec` reads from the game folder given at
  // construction, or from a file system (with its files held in memory)
  // once one is set.
  void setFiles(const FileSystem *files) { files_ = files; }
  void queue(const std::string &text);
  void execute();  // runs everything queued, including what exec adds
  const std::vector<std::string> &log() const { return log_; }

  // Engine slots.
  void registerVariable(cvar_t *record);
  float floatValue(const char *name) const;
  const char *stringValue(const char *name) const;
  cvar_t *lookUp(const char *name) const;  // find, noting a miss

 private:
  struct Text {
    std::string value;
  };
  void runLine(const std::string &line);
  static std::vector<std::string> SplitLines(const std::string &text);
  void exec(const std::string &file);
  void setRecord(cvar_t *record, const std::string &value);

  std::string game_dir_;
  std::map<std::string, cvar_t *> vars_;                    // lower-case name -> record
  std::vector<std::unique_ptr<cvar_t>> engine_records_;     // the engine's own variables
  std::vector<std::unique_ptr<std::string>> names_;          // their names
  std::map<const cvar_t *, std::unique_ptr<Text>> texts_;   // text storage per record
  std::vector<std::string> order_;
  mutable std::set<std::string> unregistered_reads_;
  std::map<std::string, std::function<void()>> commands_;  // lower-case name -> handler
  std::vector<std::string> command_order_;
  std::vector<std::string> args_;
  std::vector<std::string> queued_;
  std::vector<std::string> log_;
  int exec_depth_ = 0;
  const FileSystem *files_ = nullptr;
};

}  // namespace vt::host
