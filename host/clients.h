#pragma once
// The host's clients: info strings, user ids, physics keys and the words of
// the client command being handed to the game.

#include <string>

#include "engine_funcs.h"

namespace vt::host {

// Fills the engine slots of the client services.
void InstallClientServices(enginefuncs_t &engine);

// Info strings: "\key\value\key\value", at most `size` bytes with the NUL.
// A key or value holding a backslash or a double quote is refused (it would
// change the string's structure); an empty value removes the key. Setting
// fails without a change when the result would not fit.
std::string InfoValue(const char *info, const char *key);
bool SetInfoValue(char *info, size_t size, const char *key, const char *value);
void RemoveInfoKey(char *info, const char *key);

}  // namespace vt::host
