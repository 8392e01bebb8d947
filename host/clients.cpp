/*
 * Takes the host's clients through joining, commands and leaving, and answers the game's questions
 * about them from one slot per player entity. The functions put into the engine's table reach
 * those slots through the current host, so one must exist whenever the game calls them. A normal
 * join fills the slot's info string, asks the game's ClientConnect and only then marks the slot
 * connected; a normal leave clears the slot but keeps its user id. Info strings are not edited in
 * place: a change parses them into pairs, alters the list and joins it again.
 */
#include "clients.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "host.h"

namespace vt::host {

namespace {

Host &H() { return *Host::current(); }

struct Pair {
  std::string key, value;
};

// Reads "\name\Bob\rate\9" as name=Bob and rate=9. Parsing stops at text that does not begin with
// a backslash and at a last key with no value after it, so such a tail is dropped. Null reads as
// an empty string.
std::vector<Pair> ParseInfo(const char *info) {
  std::vector<Pair> pairs;
  const std::string text(info ? info : "");
  size_t at = 0;
  while (at < text.size() && text[at] == '\\') {
    const size_t key_end = text.find('\\', at + 1);
    if (key_end == std::string::npos) break;
    const size_t value_end = text.find('\\', key_end + 1);
    // The last value has no backslash after it and runs to the end of the text. Otherwise this is
    // the backslash that opens the next key, where the loop goes on.
    const size_t stop = value_end == std::string::npos ? text.size() : value_end;
    pairs.push_back({text.substr(at + 1, key_end - at - 1), text.substr(key_end + 1, stop - key_end - 1)});
    at = stop;
  }
  return pairs;
}

std::string JoinInfo(const std::vector<Pair> &pairs) {
  std::string text;
  for (const Pair &p : pairs) text += "\\" + p.key + "\\" + p.value;
  return text;
}

// Null is refused, but an empty text passes, so SetInfoValue has to test for an empty key itself.
bool SafeInfoText(const char *text) { return text && !std::strpbrk(text, "\\\""); }

// The engine hands out info values in buffers of its own; a few rotate so
// that two values can be used in one expression.
const char *KeptValue(const std::string &value) {
  // The fifth call writes over the first buffer, so a caller must copy a value it needs for
  // longer. InfoKeyValue and PlayerAuthId share these four buffers. A value longer than 255
  // characters is cut.
  static char buffers[4][256];
  static int next = 0;
  char *out = buffers[next];
  next = (next + 1) % 4;
  std::snprintf(out, sizeof(buffers[0]), "%s", value.c_str());
  return out;
}

// It has room for the NUL alone, so nothing may be written to it. RemoveKey knows it by its
// address, and SetClientKeyValue refuses it because it is no slot's buffer.
char gNoInfo[1] = "";

// Hands out the slot's own array, not a copy: SetClientKeyValue later compares this very pointer,
// and changes to the info show through it at once.
char *InfoKeyBuffer(edict_t *e) {
  if (!e) return gNoInfo;  // the server's own info is not kept
  Host::ClientSlot *slot = H().clientSlot(e);
  return slot ? slot->info : gNoInfo;
}

const char *InfoKeyValue(char *buffer, const char *key) { return KeptValue(InfoValue(buffer, key)); }

// The call brings no buffer size, so it writes only when the buffer is this client's own info
// array, whose size is known. Unlike setClientInfo it does not call ClientUserInfoChanged, so the
// game may use it inside that callback without being called again.
void SetClientKeyValue(int client, char *buffer, const char *key, const char *value) {
  Host::ClientSlot *slot = H().clientSlot(H().edict(client));
  if (!slot || buffer != slot->info) return;
  SetInfoValue(slot->info, sizeof(slot->info), key, value);
}

void RemoveKey(char *buffer, const char *key) {
  if (buffer && buffer != gNoInfo) RemoveInfoKey(buffer, key);
}

// The connected test matters because a slot keeps its user id after the client left. During
// ClientConnect the slot is not yet marked connected, so the answer is still -1.
int PlayerUserId(edict_t *e) {
  const Host::ClientSlot *slot = H().clientSlot(e);
  return slot && slot->connected ? slot->user_id : -1;
}

// Built from the user id, so user id 7 gives "VT:7" and a client who joins again gets a new one.
// The text lives in a rotating buffer of KeptValue.
const char *PlayerAuthId(edict_t *e) {
  const Host::ClientSlot *slot = H().clientSlot(e);
  if (!slot || !slot->connected) return "";
  return KeptValue("VT:" + std::to_string(slot->user_id));
}

// These keys reach the movement code: runCommand copies the slot's physics string into the
// movement state before each move.
void SetPhysicsKeyValue(const edict_t *e, const char *key, const char *value) {
  if (Host::ClientSlot *slot = H().clientSlot(e)) SetInfoValue(slot->physics, sizeof(slot->physics), key, value);
}

const char *PhysicsInfoString(const edict_t *e) {
  const Host::ClientSlot *slot = H().clientSlot(e);
  return slot ? slot->physics : "";
}

// Valid only while clientCommand is handing a command to the game; it clears the text and the
// words afterwards.
const char *CommandArgs() { return H().commandArgs.c_str(); }

// Index 0 is the command itself. An index out of range gives an empty string, so the game may ask
// for arguments that were not typed.
const char *CommandArgv(int index) {
  const auto &words = H().commandWords;
  if (index < 0 || index >= static_cast<int>(words.size())) return "";
  return words[static_cast<size_t>(index)].c_str();
}

int CommandArgc() { return static_cast<int>(H().commandWords.size()); }

// What follows the first word of a command line, as typed.
std::string ArgumentsOf(const std::string &line) {
  // Quotes in the arguments are kept: the line say "hi there" gives "hi there" with both quotes,
  // while CommandArgv(1) gives it without them.
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return "";
  // A quoted first word may hold spaces, so it ends at the closing quote and not at the first
  // blank. Without a closing quote it takes the whole line and no arguments are left.
  if (line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    at = close == std::string::npos ? line.size() : close + 1;
  } else {
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string::npos ? "" : line.substr(at);
}

}  // namespace

// The first pair with the key wins. A missing key and an empty value both give an empty string, so
// a caller cannot tell them apart.
std::string InfoValue(const char *info, const char *key) {
  if (!key) return "";
  for (const Pair &p : ParseInfo(info))
    if (p.key == key) return p.value;
  return "";
}

// A changed key moves to the end: setting name to Al in "\name\Bob\rate\9" gives
// "\rate\9\name\Al". Removing a key that is not there counts as success.
bool SetInfoValue(char *info, size_t size, const char *key, const char *value) {
  if (!info || !SafeInfoText(key) || !*key || !SafeInfoText(value)) return false;
  std::vector<Pair> pairs = ParseInfo(info);
  // Every pair with the key goes, so duplicates do not survive. Stepping i back after an erase
  // keeps the next pair from being skipped; at 0 it wraps around and the loop's ++i brings it back
  // to 0.
  for (size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].key == key) pairs.erase(pairs.begin() + static_cast<long>(i--));
  if (*value) pairs.push_back({key, value});
  const std::string text = JoinInfo(pairs);
  // The test comes before the copy, so a text that is too long leaves the old info whole. The
  // extra byte is the NUL.
  if (text.size() + 1 > size) return false;
  std::memcpy(info, text.c_str(), text.size() + 1);
  return true;
}

// Needs no size because pairs are only taken out of what the buffer already held.
void RemoveInfoKey(char *info, const char *key) {
  if (!info || !key) return;
  std::vector<Pair> pairs = ParseInfo(info);
  for (size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].key == key) pairs.erase(pairs.begin() + static_cast<long>(i--));
  const std::string text = JoinInfo(pairs);
  std::memcpy(info, text.c_str(), text.size() + 1);  // never longer than before
}

// A client that runs its weapons itself needs no animation message from the
// server for them.
int CanSkipPlayer(const edict_t *e) {
  const Host::ClientSlot *slot = H().clientSlot(e);
  return slot && slot->local_weapons ? 1 : 0;
}

void CrosshairAngle(const edict_t *e, float pitch, float yaw) {
  if (Host::ClientSlot *slot = H().clientSlot(e)) {
    slot->crosshair_pitch = pitch;
    slot->crosshair_yaw = yaw;
  }
}

edict_t *CreateFakeClient(const char *name) { return H().createFakeClient(name); }

void RunPlayerMove(edict_t *client, const float *view_angles, float forward_move, float side_move, float up_move,
                   unsigned short buttons, unsigned char impulse, unsigned char msec) {
  H().runPlayerMove(client, view_angles, forward_move, side_move, up_move, buttons, impulse, msec);
}

// The view handed back to the client itself reads as no view entity.
void SetView(const edict_t *client, const edict_t *view) {
  // Index 0 stands for no view entity, which covers a null view as well.
  if (Host::ClientSlot *slot = H().clientSlot(client)) slot->view_entity = view && view != client ? H().indexOf(view) : 0;
}

// A client's top speed, as the game tells it, is kept where the movement and
// the client's snapshot read it.
void SetClientMaxSpeed(const edict_t *client, float speed) {
  // The slot serves only as the test that this entity is a player; the speed itself goes into the
  // entity's own variables. The cast is needed because the engine function takes a const entity.
  if (H().clientSlot(client)) const_cast<edict_t *>(client)->v.client_max_speed = speed;
}

// Only fills the table. Each function looks up the current host when it is called, not when it is
// installed.
void InstallClientServices(enginefuncs_t &engine) {
  engine.set_view = SetView;
  engine.set_client_max_speed = SetClientMaxSpeed;
  engine.can_skip_player = CanSkipPlayer;
  engine.crosshair_angle = CrosshairAngle;
  engine.info_key_buffer = InfoKeyBuffer;
  engine.info_key_value = InfoKeyValue;
  engine.set_client_key_value = SetClientKeyValue;
  engine.remove_info_key = RemoveKey;
  engine.player_user_id = PlayerUserId;
  engine.player_auth_id = PlayerAuthId;
  engine.set_physics_key_value = SetPhysicsKeyValue;
  engine.physics_info_string = PhysicsInfoString;
  engine.command_args = CommandArgs;
  engine.command_argv = CommandArgv;
  engine.command_argc = CommandArgc;
  engine.create_fake_client = CreateFakeClient;
  engine.run_player_move = RunPlayerMove;
}

// The handler keeps references to both objects, so they must outlive the command. With no argument
// argv(1) is empty and the message names an empty client.
void InstallClientCommands(Console &console, Host &host) {
  console.addCommand("kick", [&console, &host] {
    if (console.argc() < 2 || !host.kickClient(console.argv(1)))
      host.addConsole(std::string("kick: no client \"") + console.argv(1) + "\"\n");
  });
}

// --- Host ---------------------------------------------------------------------------

Host::ClientSlot *Host::clientSlot(const edict_t *e) {
  // A slot number is the entity's index, from 1 to max_clients. The list is sized on first use
  // with one entry more, so 4 clients need 5 entries and entry 0 stays unused. A slot is returned
  // whether or not its client is connected.
  if (!e) return nullptr;
  const int index = indexOf(e);
  if (index < 1 || index > config_.max_clients) return nullptr;
  if (clients_.size() < static_cast<size_t>(config_.max_clients) + 1) clients_.resize(config_.max_clients + 1u);
  return &clients_[static_cast<size_t>(index)];
}

// Does not grow the list as clientSlot does, so it must also cope with a list that is still empty.
bool Host::clientConnected(int slot) const {
  return slot >= 1 && static_cast<size_t>(slot) < clients_.size() && clients_[static_cast<size_t>(slot)].connected;
}

bool Host::connectClient(int slot, const std::string &name, std::string *reject, const std::string &address,
                         const std::vector<std::pair<std::string, std::string>> &info) {
  if (ClientLeft(*this, slot)) freeEntity(&edicts_[slot]);  // the player of the client who left last
  // A slot in use gives a null entity here, which clientSlot turns into a null slot, so both cases
  // end in the same refusal below.
  edict_t *e = clientConnected(slot) ? nullptr : occupyClientSlot(slot);
  ClientSlot *client = clientSlot(e);
  if (!client) {
    if (reject) *reject = "no free client slot";
    return false;
  }
  *client = ClientSlot{};
  // The info is filled before ClientConnect so that the game can already read the name and the
  // other keys there. A pair that SetInfoValue refuses is left out without failing the join.
  SetInfoValue(client->info, sizeof(client->info), "name", name.c_str());
  for (const auto &[key, value] : info) SetInfoValue(client->info, sizeof(client->info), key.c_str(), value.c_str());
  e->v.netname = allocString(name.c_str());

  char reason[128] = "";
  if (!game_.ClientConnect(e, name.c_str(), address.c_str(), reason)) {
    // The game writes into this buffer, so the last byte is set again before it is read as a
    // string.
    reason[sizeof(reason) - 1] = '\0';
    if (reject) *reject = reason;
    freeEntity(e);
    return false;
  }
  // Marked before ClientPutInServer, so the game can get the user id and auth id while it spawns
  // the player. A refused client uses up no user id.
  client->connected = true;
  client->user_id = next_user_id_++;
  std::snprintf(client->address, sizeof(client->address), "%s", address.c_str());
  game_.ClientPutInServer(e);
  handOverForcedView(slot);
  return true;
}

// Moves a view the game forced from the entity into the slot and clears fixangle. While fixangle
// is set, TakeView ignores the view angles of the client's commands. A newer forced view replaces
// one not yet taken.
void Host::handOverForcedView(int slot) {
  if (!clientConnected(slot)) return;
  entvars_t &v = edicts_[slot].v;
  if (!v.fixangle) return;
  ClientSlot &client = clients_[static_cast<size_t>(slot)];
  client.view_forced = true;
  client.forced_view = v.angles;
  v.fixangle = 0;
}

// Collects a view the game has just forced before it looks in the slot. Each forced view is given
// out once; when there is none, angles is left as it was.
bool Host::takeForcedView(int slot, Vector *angles) {
  handOverForcedView(slot);
  if (!clientConnected(slot) || !clients_[static_cast<size_t>(slot)].view_forced) return false;
  ClientSlot &client = clients_[static_cast<size_t>(slot)];
  *angles = client.forced_view;
  client.view_forced = false;
  return true;
}

// Takes the client through the game's connect and spawn calls again without resetting the slot, so
// his info, address and user id carry over.
bool Host::reenterClient(int slot) {
  edict_t *e = occupyClientSlot(slot);
  ClientSlot *client = clientSlot(e);
  if (!client) return false;
  const std::string name = InfoValue(client->info, "name");
  e->v.netname = allocString(name.c_str());
  char reason[128] = "";
  if (!game_.ClientConnect(e, name.c_str(), client->address, reason)) {
    freeEntity(e);
    return false;
  }
  game_.ClientPutInServer(e);
  handOverForcedView(slot);
  return true;
}

void Host::disconnectClient(int slot) {
  if (!clientConnected(slot)) return;
  edict_t *e = edict(slot);
  // The game is told first, while the slot still holds the client's info and counts as connected.
  game_.ClientDisconnect(e);
  // The game left the player unsolid and no client; he stays in the slot,
  // which keeps the user id he had.
  ClientSlot &client = clients_[static_cast<size_t>(slot)];
  const int user_id = client.user_id;
  client = ClientSlot{};
  client.user_id = user_id;
}

// Takes the lowest slot with no connected client and returns null when all are in use.
// ClientConnect and ClientPutInServer are not called here, unlike in connectClient.
edict_t *Host::createFakeClient(const char *name) {
  int slot = 1;
  while (slot <= config_.max_clients && clientConnected(slot)) ++slot;
  if (slot > config_.max_clients) return nullptr;
  if (ClientLeft(*this, slot)) freeEntity(&edicts_[slot]);  // the player of the client who left last
  edict_t *e = occupyClientSlot(slot);
  ClientSlot *client = clientSlot(e);
  if (!client) return nullptr;
  *client = ClientSlot{};
  client->connected = true;
  client->fake = true;
  client->user_id = next_user_id_++;
  std::snprintf(client->address, sizeof(client->address), "%s", "127.0.0.1");
  SetInfoValue(client->info, sizeof(client->info), "name", name ? name : "");
  e->v.netname = allocString(name ? name : "");
  e->v.flags |= kFakeClientFlag;
  return e;
}

bool Host::fakeClient(int slot) const { return clientConnected(slot) && clients_[static_cast<size_t>(slot)].fake; }

void Host::runPlayerMove(edict_t *client, const float *view_angles, float forward_move, float side_move,
                         float up_move, unsigned short buttons, unsigned char impulse, unsigned char msec) {
  // A null entity becomes slot 0, which never counts as connected, so the call does nothing.
  const int slot = client ? indexOf(client) : 0;
  if (!clientConnected(slot)) return;
  // Zeroed first, so null view angles mean a view of 0, 0, 0. The move then takes the same path as
  // any client's command; an msec of 50 becomes a frame time of 0.05 seconds.
  usercmd_s cmd{};
  cmd.msec = msec;
  if (view_angles)
    for (int i = 0; i < 3; ++i) cmd.view_angles[i] = view_angles[i];
  cmd.forward_move = forward_move;
  cmd.side_move = side_move;
  cmd.up_move = up_move;
  cmd.buttons = buttons;
  cmd.impulse = impulse;
  runCommand(slot, cmd);
}

void Host::dropFakeClients() {
  for (int slot = 1; slot <= config_.max_clients; ++slot) {
    if (!fakeClient(slot)) continue;
    disconnectClient(slot);
    // Not a client who left: the slot is free for good once the level is
    // cleared. Until then his player stays, since the level's entities (his
    // weapons) may still name him while the level is saved.
    clients_[static_cast<size_t>(slot)] = ClientSlot{};
  }
}

// Removes the first match in slot order. A name must match exactly, including case; "#12" matches
// user id 12, but "#012" does not, since the digits are compared as text.
bool Host::kickClient(const std::string &who) {
  for (int slot = 1; slot <= config_.max_clients; ++slot) {
    if (!clientConnected(slot)) continue;
    const ClientSlot &client = clients_[static_cast<size_t>(slot)];
    const bool by_id = who.size() > 1 && who[0] == '#' && who.substr(1) == std::to_string(client.user_id);
    if (!by_id && InfoValue(client.info, "name") != who) continue;
    disconnectClient(slot);
    return true;
  }
  return false;
}

// A user id other than 0 on an unconnected slot is the mark disconnectClient leaves behind. The
// range is tested first because the slot is used to fetch an entity.
bool ClientLeft(Host &host, int slot) {
  if (slot < 1 || slot > host.globals().max_clients) return false;
  const Host::ClientSlot *client = host.clientSlot(host.edict(slot));
  return client && !client->connected && client->user_id != 0;
}

void Host::clientCommand(int slot, const std::string &line) {
  if (!clientConnected(slot)) return;
  // Both must be set before the game is called, since it reads them back through CommandArgv,
  // CommandArgc and CommandArgs.
  commandWords = SplitCommandLine(line);
  commandArgs = ArgumentsOf(line);
  // "kill" is the engine's own command: it asks the game to kill the player.
  if (commandWords.size() == 1 && commandWords[0] == "kill")
    game_.ClientKill(edict(slot));
  else
    game_.ClientCommand(edict(slot));
  commandWords.clear();
  commandArgs.clear();
}

void Host::setClientInfo(int slot, const std::string &key, const std::string &value) {
  if (!clientConnected(slot)) return;
  ClientSlot &client = clients_[static_cast<size_t>(slot)];
  // When the change is refused the game hears nothing of it.
  if (!SetInfoValue(client.info, sizeof(client.info), key.c_str(), value.c_str())) return;
  edict_t *e = edict(slot);
  game_.ClientUserInfoChanged(e, client.info);
  // Read back after the callback, because the game may have changed the name in the info there. A
  // new string is allocated only if the name differs.
  const std::string name = InfoValue(client.info, "name");
  if (name != string(e->v.netname)) e->v.netname = allocString(name.c_str());
}

std::string Host::clientInfo(int slot, const std::string &key) const {
  return clientConnected(slot) ? InfoValue(clients_[static_cast<size_t>(slot)].info, key.c_str()) : "";
}

std::string Host::physicsInfo(int slot) const {
  return clientConnected(slot) ? clients_[static_cast<size_t>(slot)].physics : "";
}

int Host::userId(int slot) const { return clientConnected(slot) ? clients_[static_cast<size_t>(slot)].user_id : -1; }

}  // namespace vt::host
