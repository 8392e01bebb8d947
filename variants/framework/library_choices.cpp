// What a library built on the framework chooses inside the framework's code
// that data cannot say. The framework profile is compiled once for all its
// libraries; this file is compiled again for each of them, with that library's
// switches (VT_ZOMBIE_MOD for the zombie modification), so a library's choice
// costs a few lines here rather than a second compile of the profile. The
// rest of what a library chooses is its data (variants/data/<library>.cpp).
#include "extdll.h"
#include "library_bots.h"

const LibraryBotHooks *LibraryBots() {
#ifdef VT_ZOMBIE_MOD
  return ZombieBots();
#else
  return nullptr;
#endif
}
