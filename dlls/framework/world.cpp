// The framework's world entity: it heads the level's assist and alias lists,
// and precaches the sounds of its library and the invisible sprite that
// targets carry so that the clients see them.
#include "framework_calls.h"
#include "util.h"
#include "world.h"

// Lists left from an earlier level are never walked. Only the world entity
// heads them: a second worldspawn of a map may be refused and freed.
void CWorld::HeadLists() {
  if (ENTINDEX(edict()) != 0) return;
  g_pWorld = this;
  m_pAssistNext = nullptr;
  m_pAliasHead = nullptr;
}

void CWorld::PrecacheOwn() {
  for (int i = 0; i < gWorldLibrarySoundCount; ++i) g_engfuncs.precache_sound(gWorldLibrarySounds[i]);
  g_engfuncs.precache_model("sprites/null.spr");
}
