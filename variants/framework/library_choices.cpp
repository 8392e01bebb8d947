// What a library built on the framework chooses inside the framework's code.
// The framework profile is compiled once for all its libraries; this file is
// compiled again for each of them, with that library's switches
// (VT_ZOMBIE_MOD for the zombie modification), so a library's choice costs a
// few lines here rather than a second compile of the profile.
#include <cstring>

#include "extdll.h"
#include "library_data.h"
#include "util.h"
#include "world.h"
#include "library_bots.h"

const LibraryBotHooks *LibraryBots() {
#ifdef VT_ZOMBIE_MOD
  return ZombieBots();
#else
  return nullptr;
#endif
}

