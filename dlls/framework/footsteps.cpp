// env_footsteps: changes the step sounds of the players who use it, through
// their physics keys, which the movement code reads when it plays a step, and
// switches them back on a second use.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "util.h"

namespace {

enum { SF_FOOTSTEPS_SET = 0x1, SF_FOOTSTEPS_ONCE = 0x2 };
// The players whose bit the mask holds: client slots 1 to 32.
constexpr int kFootstepSlots = 32;
// A name with its '?' replaced must fit here, terminator included.
constexpr size_t kFootstepName = 128;

}  // namespace

class CEnvFootsteps : public CBaseEntity {
 public:
  void Spawn() override { Precache(); }
  void Precache() override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override;
  STATE GetState(CBaseEntity *activator) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void PrecacheNoise(const char *name);

 private:
  // The mask is kept in impulse; its bits are worked on unsigned.
  unsigned Mask() const { return static_cast<unsigned>(pev->impulse); }
  void SetMask(unsigned mask) { pev->impulse = static_cast<int>(mask); }
  void Apply(const edict_t *player);
  void SwitchBack(const edict_t *player);
};

LINK_ENTITY_TO_CLASS(env_footsteps, CEnvFootsteps)

void CEnvFootsteps::Precache() {
  for (string_t noise : {pev->noise, pev->noise1, pev->noise2, pev->noise3})
    if (!FStringNull(noise)) PrecacheNoise(STRING(noise));
}

// At every '?' the four digit variants; the engine keeps the names it is given,
// so each comes from the string pool. A name too long for its variants is
// left out with a warning rather than cut.
void CEnvFootsteps::PrecacheNoise(const char *name) {
  if (!std::strchr(name, '?')) {
    g_engfuncs.precache_sound(name);
    return;
  }
  if (std::strlen(name) >= kFootstepName) {
    ALERT(at_console, "env_footsteps \"%s\": sound name too long, not precached: %s\n", STRING(pev->targetname),
          name);
    return;
  }
  for (const char *mark = std::strchr(name, '?'); mark; mark = std::strchr(mark + 1, '?')) {
    char variant[kFootstepName];
    UTIL_CopyText(variant, sizeof(variant), name);
    for (char digit = '1'; digit <= '4'; ++digit) {
      variant[mark - name] = digit;
      g_engfuncs.precache_sound(STRING(ALLOC_STRING(variant)));
    }
  }
}

STATE CEnvFootsteps::GetState() {
  if ((pev->spawnflags & SF_FOOTSTEPS_SET) || Mask() == 0) return STATE_OFF;
  return STATE_ON;
}

STATE CEnvFootsteps::GetState(CBaseEntity *activator) {
  if (pev->spawnflags & SF_FOOTSTEPS_SET) return STATE_OFF;
  if (!activator || !activator->IsPlayer()) return GetState();
  const int slot = activator->entindex();
  if (slot < 1 || slot > kFootstepSlots) return STATE_OFF;
  return (Mask() & (1u << (slot - 1))) ? STATE_ON : STATE_OFF;
}

void CEnvFootsteps::Apply(const edict_t *player) {
  if (pev->frags != 0) {
    char type[16];
    std::snprintf(type, sizeof(type), "%d", UTIL_WholeNumber(pev->frags));
    g_engfuncs.set_physics_key_value(player, "stype", type);
  } else if (!FStringNull(pev->noise)) {
    g_engfuncs.set_physics_key_value(player, "ssnd", STRING(pev->noise));
  }
  if (!FStringNull(pev->noise1)) g_engfuncs.set_physics_key_value(player, "lsnd", STRING(pev->noise1));
  if (!FStringNull(pev->noise2)) g_engfuncs.set_physics_key_value(player, "wsnd", STRING(pev->noise2));
  if (!FStringNull(pev->noise3)) g_engfuncs.set_physics_key_value(player, "psnd", STRING(pev->noise3));
  g_engfuncs.set_physics_key_value(player, "x", "0");
}

void CEnvFootsteps::SwitchBack(const edict_t *player) {
  if (pev->frags != 0)
    g_engfuncs.set_physics_key_value(player, "stype", "0");
  else if (!FStringNull(pev->noise))
    g_engfuncs.set_physics_key_value(player, "ssnd", "0");
  if (!FStringNull(pev->noise1)) g_engfuncs.set_physics_key_value(player, "lsnd", "0");
  if (!FStringNull(pev->noise2)) g_engfuncs.set_physics_key_value(player, "wsnd", "0");
  if (!FStringNull(pev->noise3)) g_engfuncs.set_physics_key_value(player, "psnd", "0");
  g_engfuncs.set_physics_key_value(player, "x", "0");
}

// Only the players of slots 1 to 32 have a bit; any other activator changes
// nothing.
void CEnvFootsteps::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!activator || !activator->IsPlayer()) return;
  const int slot = activator->entindex();
  if (slot < 1 || slot > kFootstepSlots) return;
  const unsigned bit = 1u << (slot - 1);
  const bool setOnly = (pev->spawnflags & SF_FOOTSTEPS_SET) != 0;

  if (!setOnly && (Mask() & bit)) {
    if (type != USE_OFF && type != USE_TOGGLE) return;
    SetMask(Mask() & ~bit);
    SwitchBack(activator->edict());
    if (pev->spawnflags & SF_FOOTSTEPS_ONCE) UTIL_Remove(this);
    return;
  }
  if (!setOnly && type != USE_ON && type != USE_TOGGLE) return;
  SetMask(Mask() | bit);
  Apply(activator->edict());
  if (setOnly && (pev->spawnflags & SF_FOOTSTEPS_ONCE)) UTIL_Remove(this);
}
