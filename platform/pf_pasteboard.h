#pragma once
// The general pasteboard. Programs declare the types they put on it and then
// put a string; only plain strings are used.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pf {

extern const char *const kPasteboardTypeString;

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Empties the pasteboard and announces the types that follow.
  virtual void declareTypes(const std::vector<std::string> &types) = 0;
  // False when the type was not declared first.
  virtual bool setString(const std::string &text, const std::string &type) = 0;
  virtual std::optional<std::string> stringForType(const std::string &type) const = 0;
  // Counts every successful setString, so tests can tell a write happened.
  virtual int changeCount() const = 0;
};

// Keeps the contents in memory. An optional listener sees every string put on
// it (the terminal front end hands it on to the terminal's clipboard).
class MemoryPasteboard : public Pasteboard {
 public:
  using Listener = std::function<void(const std::string &)>;

  void declareTypes(const std::vector<std::string> &types) override;
  bool setString(const std::string &text, const std::string &type) override;
  std::optional<std::string> stringForType(const std::string &type) const override;
  int changeCount() const override { return m_changeCount; }
  void setListener(Listener listener) { m_listener = std::move(listener); }

 private:
  std::vector<std::string> m_types;
  std::optional<std::string> m_string;
  int m_changeCount = 0;
  Listener m_listener;
};

// The escape sequence (OSC 52) that asks a terminal to put text on its clipboard.
std::string terminalClipboardSequence(const std::string &text);

}  // namespace pf
