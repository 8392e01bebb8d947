// Least forms of what the world's precache calls whose own areas come later:
// the weapons' precache with the shared effect indexes, the gibs' models and
// the message entity that shows a chapter title. Each is deleted here when
// its area lands with the real one.
#include <cstring>

#include "util.h"
#include "weapons.h"
#include "world.h"

int g_sModelIndexBubbles = 0;
int g_sModelIndexBloodSpray = 0;
int g_sModelIndexBloodDrop = 0;
short g_sModelIndexLaser = 0;

// The registries start empty and the shared effects get their indexes; the
// items and weapons precache themselves once their classes exist.
void W_Precache() {
  std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
  std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
  g_engfuncs.precache_model("sprites/zerogxplode.spr");
  g_engfuncs.precache_model("sprites/WXplo1.spr");
  g_engfuncs.precache_model("sprites/steam1.spr");
  g_sModelIndexBubbles = g_engfuncs.precache_model("sprites/bubble.spr");
  g_sModelIndexBloodSpray = g_engfuncs.precache_model("sprites/bloodspray.spr");
  g_sModelIndexBloodDrop = g_engfuncs.precache_model("sprites/blood.spr");
  g_sModelIndexLaser = static_cast<short>(g_engfuncs.precache_model("sprites/laserbeam.spr"));
  g_engfuncs.precache_model("sprites/laserdot.spr");
}

void GibPrecache() {
  g_engfuncs.precache_model("models/hgibs.mdl");
  g_engfuncs.precache_model("models/agibs.mdl");
}

// Shows its message to the player in client slot 1 (or to the player that
// used it) and removes itself when asked to show it once.
class CMessage : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
    if (pev->spawnflags & 2)
      UTIL_ShowMessageAll(STRING(pev->message));
    else
      UTIL_ShowMessage(STRING(pev->message), player);
    if (pev->spawnflags & 1) SUB_Remove();
  }
};

LINK_ENTITY_TO_CLASS(env_message, CMessage)
