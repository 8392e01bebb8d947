#pragma once
// The host's clients: info strings, user ids, physics keys and the words of
// the client command being handed to the game.

#include <string>

#include "engine_funcs.h"

namespace vt::host {

class Host;

// Whether the client of a slot left: as on an engine, disconnectClient keeps
// his player in the slot (the game made him unsolid and no client) until the
// next client to take the slot frees him. The slot keeps the user id he had;
// find_client_in_pvs does not answer him and no snapshot sends him.
bool ClientLeft(Host &host, int slot);

// Fills the engine slots of the client services.
void InstallClientServices(enginefuncs_t &engine);

class Console;
// The engine's own console commands that act on the host's clients:
// "kick <name>" (a quoted name may hold spaces) or "kick #<user id>".
void InstallClientCommands(Console &console, Host &host);

// Info strings: "\key\value\key\value", at most `size` bytes with the NUL.
// A key or value holding a backslash or a double quote is refused (it would
// change the string's structure); an empty value removes the key. Setting
// fails without a change when the result would not fit.
std::string InfoValue(const char *info, const char *key);
bool SetInfoValue(char *info, size_t size, const char *key, const char *value);
void RemoveInfoKey(char *info, const char *key);

}  // namespace vt::host
