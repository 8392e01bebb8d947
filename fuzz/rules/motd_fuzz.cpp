// Any bytes as the message of the day ("motdfile"), sent to a player as the
// rules send it when he enters the game. The pieces must each fit a message,
// be full but for the last, and only the last may say it is; together they
// are the text up to its first NUL, cut only where the text is longer than
// the rules send.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deathmatch_server.h"
#include "util.h"

namespace {

constexpr size_t kLongestText = 1536;  // the rules stop after the piece that reaches it
constexpr size_t kPiece = 60;
constexpr int kClient = 1;

void CheckPieces(const LinkedServer &server, int client, const std::string &text) {
  std::vector<vt::host::DecodedMessage> pieces;
  int names = 0;
  for (const vt::host::CapturedMessage &message : server.messages.messages) {
    if (message.name != "MOTD" && message.name != "ServerName") continue;
    if (message.destination != MSG_ONE || message.client != client) std::abort();
    if (message.name == "ServerName")
      ++names;
    else
      pieces.push_back(server.messages.decode(message));
  }
  if (names != 1) std::abort();
  std::string sent;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string piece = pieces[i].text("chunk");
    const bool last = i + 1 == pieces.size();
    if (!pieces[i].complete || piece.empty() || piece.size() > kPiece || (!last && piece.size() != kPiece))
      std::abort();
    if (pieces[i].integer("last") != (last ? 1 : 0)) std::abort();
    sent += piece;
  }
  if (text.compare(0, sent.size(), sent) != 0 || sent.size() > text.size()) std::abort();
  if (text.size() <= kLongestText ? sent.size() != text.size()
                                  : sent.size() < kLongestText || sent.size() >= kLongestText + kPiece)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  LinkedServer &server = DeathmatchServer(2, 1);
  const std::string file(reinterpret_cast<const char *>(data), size);
  server.console.set("motdfile", "motd_fuzz.txt");
  server.host.files.addFile("motd_fuzz.txt", file);
  server.messages.clear();

  DeathmatchRules().SendMOTDToClient(server.host.edict(kClient));
  CheckPieces(server, kClient, file.substr(0, std::strlen(file.c_str())));
  if (!server.messages.protocolErrors.empty()) std::abort();
  return 0;
}
