#pragma once
// The bots' hooks (LibraryBotHooks, LibraryBots) are in framework_calls.h.
#include "framework_calls.h"

// The zombie modification's bots (dlls/zombie, only in its library).
const LibraryBotHooks *ZombieBots();
