// Map entities of the framework that act on the player: the freeze, held
// until used again or for a time, and the status icon on the player's HUD.
#include "cbase.h"
#include "player.h"
#include "user_messages.h"
#include "util.h"

namespace {

constexpr int SF_FREEZE_ACTIVATOR = 1;  // freeze the activator, not the first player
constexpr int SF_HUDSPRITE_SHOWN = 1;
constexpr float kHudSpriteFirstShow = 2;
// The longest sprite name sent; the user message stays well within its limit.
constexpr size_t kHudSpriteNameMax = 64;

}  // namespace

// Holds a player where he stands; with a delay it lets him go by itself.
class CPlayerFreeze : public CBaseDelay {
 public:
  EHANDLE m_hFrozen;  // the player frozen for a time; not saved

  STATE GetState() override { return static_cast<CBaseEntity *>(m_hFrozen) ? STATE_ON : STATE_OFF; }
  void Think() override { Use(m_hFrozen, this, USE_OFF, 0); }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(player_freeze, CPlayerFreeze)

void CPlayerFreeze::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  CBaseEntity *target =
      (pev->spawnflags & SF_FREEZE_ACTIVATOR) ? activator : UTIL_FindEntityByClassname(nullptr, "player");
  if (!target || !(target->pev->flags & FL_CLIENT)) return;
  const bool frozen = (target->pev->flags & FL_FROZEN) != 0;
  if (!ShouldToggle(type, frozen)) return;
  if (frozen) {
    target->pev->flags &= ~FL_FROZEN;
    m_hFrozen = nullptr;
    DontThink();
    return;
  }
  target->pev->flags |= FL_FROZEN;
  target->pev->velocity = Vector(0, 0, 0);
  if (m_flDelay != 0) {
    m_hFrozen = target;
    SetNextThink(m_flDelay);
  }
}

// A sprite of the client's HUD list shown to a player in the entity's colour.
class CHudSprite : public CBaseEntity {
 public:
  void Spawn() override;
  STATE GetState() override { return (pev->spawnflags & SF_HUDSPRITE_SHOWN) ? STATE_ON : STATE_OFF; }
  void Think() override { Use(this, this, USE_ON, 0); }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(hud_sprite, CHudSprite)

// Nothing names an untargeted icon: it shows itself soon after the start.
void CHudSprite::Spawn() {
  if (FStringNull(pev->targetname)) pev->spawnflags |= SF_HUDSPRITE_SHOWN;
  if (pev->spawnflags & SF_HUDSPRITE_SHOWN) SetNextThink(kHudSpriteFirstShow);
}

void CHudSprite::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
  if (!player) return;
  if (ShouldToggle(type)) pev->spawnflags ^= SF_HUDSPRITE_SHOWN;
  char name[kHudSpriteNameMax];
  UTIL_CopyText(name, sizeof(name), STRING(pev->model));
  g_engfuncs.message_begin(MSG_ONE, gmsgStatusIcon, nullptr, player->edict());
  g_engfuncs.write_byte((pev->spawnflags & SF_HUDSPRITE_SHOWN) ? 1 : 0);
  g_engfuncs.write_string(name);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.x) & 0xFF);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.y) & 0xFF);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.z) & 0xFF);
  g_engfuncs.message_end();
}
