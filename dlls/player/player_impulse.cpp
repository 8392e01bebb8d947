// Impulses a client's command carries: the flashlight, the spray, the title
// logo and, on servers that allow them, the cheats. Also the spray can and
// the blood splat they create.
#include "player_impulse.h"

#include <cstring>

#include "client.h"
#include "gamerules.h"
#include "gib.h"
#include "globalstate.h"
#include "library_data.h"
#include "nodes.h"
#include "player.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"


// What the stock line's cheat with everything hands out, in this order; a
// library of another line may take it as its own (its data).
extern const char *const gStockCheatItems[kStockCheatItemCount] = {
    "item_suit",         "item_battery",   "weapon_crowbar", "weapon_9mmhandgun", "ammo_9mmclip",
    "weapon_shotgun",    "ammo_buckshot",  "weapon_9mmAR",   "ammo_9mmAR",        "ammo_ARgrenades",
    "weapon_handgrenade", "weapon_tripmine", "weapon_357",   "ammo_357",          "weapon_crossbow",
    "ammo_crossbow",     "weapon_egon",    "weapon_gauss",   "ammo_gaussclip",    "weapon_rpg",
    "ammo_rpgclip",      "weapon_satchel", "weapon_snark",   "weapon_hornetgun",
};

namespace {

enum {
  IMPULSE_LOGO = 99,
  IMPULSE_FLASHLIGHT = 100,
  IMPULSE_SPRAY = 201,
};
constexpr float kSprayReach = 128;
constexpr float kSprayInterval = 0.1f;
constexpr float kLookReach = 8192;
constexpr float kTextureReach = 1024;
constexpr float kFlashlightOnDelay = 1.2f;
constexpr float kFlashlightOffDelay = 0.2f;
enum { DECAL_LAMBDA6 = 10, BLOOD_COLOR_SPLAT = 247 };

enum { ALL_NODE_REALMS = 7 };

// What the cheat with everything hands out, in this order.
#ifdef VT_QUILLARY
// Quillary's two sets: the close-quarters weapons, then (impulse 102, its
// layer's gift) the heavy ones.
const char *const kEverything[] = {
    "item_suit",     "weapon_holster", "weapon_torch",   "weapon_crowbar", "weapon_9mmhandgun",
    "ammo_9mmclip",  "weapon_shotgun", "ammo_buckshot",  "weapon_9mmAR",   "ammo_9mmAR",
};
#else
const auto &kEverything = gStockCheatItems;
#endif
// The library's own list, else the code line's.
struct CheatList {
  const char *const *first;
  int count;
  const char *const *begin() const { return first; }
  const char *const *end() const { return first + count; }
};
CheatList CheatItems() {
  if (g_LibraryData.cheat_items) return {g_LibraryData.cheat_items, g_LibraryData.cheat_item_count};
  return {kEverything, static_cast<int>(sizeof(kEverything) / sizeof(kEverything[0]))};
}
const char *const kNodeViewers[] = {"node_viewer_fly", "node_viewer_large", "node_viewer_human"};

// A line 128 units ahead of the player's eyes, monsters ignored.
TraceResult TraceAhead(CBasePlayer *player) {
  UTIL_MakeVectors(player->pev->v_angle);
  const Vector eyes = player->pev->origin + player->pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(eyes, eyes + gpGlobals->forward * kSprayReach, ignore_monsters, player->edict(), &tr);
  return tr;
}

// Spray can and blood splat start alike: above the owner, along his view.
void PlaceAtOwner(CBaseEntity *self, entvars_t *owner) {
  self->pev->origin = owner->origin + Vector(0, 0, 32);
  self->pev->angles = owner->v_angle;
  self->pev->owner = ENT(owner);
}

// A spray can or a blood splat made for its owner; with the entity table
// full, none, and false.
template <class T>
bool MadeForOwner(entvars_t *owner) {
  T *made = GetClassPtr(static_cast<T *>(nullptr));
  if (!made) return false;
  made->Spawn(owner);
  return true;
}

TraceResult TraceFromAngles(CBaseEntity *self) {
  UTIL_MakeVectors(self->pev->angles);
  TraceResult tr;
  UTIL_TraceLine(self->pev->origin, self->pev->origin + gpGlobals->forward * kSprayReach, ignore_monsters,
                 self->pev->owner, &tr);
  return tr;
}

// The logo's message is registered with the engine once; gmsgLogo holds it
// while the logo shows and 0 while it is hidden.
void ToggleLogo(CBasePlayer *player) {
  static int registered = 0;
  const bool show = gmsgLogo == 0;
  if (show) {
    if (!registered) registered = g_engfuncs.register_user_message("Logo", 1);
    gmsgLogo = registered;
  }
  g_engfuncs.message_begin(MSG_ONE, gmsgLogo, nullptr, player->edict());
  g_engfuncs.write_byte(show ? 1 : 0);
  g_engfuncs.message_end();
  if (!show) gmsgLogo = 0;
}

void SendFlashlight(CBasePlayer *player, int on) {
  g_engfuncs.message_begin(MSG_ONE, gmsgFlashlight, nullptr, player->edict());
  g_engfuncs.write_byte(on);
  g_engfuncs.write_byte(player->m_iFlashBattery);
  g_engfuncs.message_end();
}

void DescribeEntity(CBaseEntity *entity) {
  ALERT(at_console, "Classname: %s", STRING(entity->pev->classname));
  if (entity->pev->targetname && *STRING(entity->pev->targetname))
    ALERT(at_console, " - Targetname: %s\n", STRING(entity->pev->targetname));
  else
    ALERT(at_console, " - TargetName: No Targetname\n");
  ALERT(at_console, "Model: %s\n", STRING(entity->pev->model));
  if (entity->pev->globalname) ALERT(at_console, "Globalname: %s\n", STRING(entity->pev->globalname));
}

}  // namespace

// --- the spray can and the blood splat --------------------------------------------------

void CSprayCan::Spawn(entvars_t *owner) {
  PlaceAtOwner(this, owner);
  pev->frame = 0;
  SetNextThink(kSprayInterval);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/sprayer.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

void CSprayCan::Think() {
  CBaseEntity *owner = pev->owner ? ObjectOf(pev->owner) : nullptr;
  const int frames = owner && owner->IsPlayer() ? static_cast<CBasePlayer *>(owner)->GetCustomDecalFrames() : -1;
  TraceResult tr = TraceFromAngles(this);
  if (frames == -1) {
    UTIL_DecalTrace(&tr, DECAL_LAMBDA6);
    UTIL_Remove(this);
  } else {
    const int frame = static_cast<int>(pev->frame);
    UTIL_PlayerDecalTrace(&tr, ENTINDEX(pev->owner), frame, 1);
    pev->frame += 1;
    if (frame >= frames - 1) UTIL_Remove(this);
  }
  SetNextThink(kSprayInterval);
}

void CBloodSplat::Spawn(entvars_t *owner) {
  PlaceAtOwner(this, owner);
  SetThink(&CBloodSplat::Spray);
  SetNextThink(kSprayInterval);
}

void CBloodSplat::Spray() {
  TraceResult tr = TraceFromAngles(this);
  UTIL_BloodDecalTrace(&tr, BLOOD_COLOR_SPLAT);
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kSprayInterval);
}

// --- the player's impulses --------------------------------------------------------------

void CBasePlayer::ImpulseCommands() {
  PlayerUse();
  const int impulse = pev->impulse;
  switch (impulse) {
    case IMPULSE_LOGO:
      ToggleLogo(this);
      break;
    case IMPULSE_FLASHLIGHT:
#ifdef VT_QUILLARY  // no suit flashlight: the hand torch lights the way
      break;
#endif
      if (FlashlightIsOn())
        FlashlightTurnOff();
      else
        FlashlightTurnOn();
      break;
    case IMPULSE_SPRAY: {
      if (gpGlobals->time < m_flNextSprayTime) break;
      TraceResult tr = TraceAhead(this);
      // A spray refused for want of room costs the player no wait.
      if (tr.fraction != 1.0f && MadeForOwner<CSprayCan>(pev))
        m_flNextSprayTime = gpGlobals->time + g_engfuncs.cvar_float("decalfrequency");
      break;
    }
    default:
      if (!OwnImpulse(impulse)) CheatImpulseCommands(impulse);
      break;
  }
  pev->impulse = 0;
}

void CBasePlayer::FlashlightTurnOn() {
  if (!g_pGameRules || !g_pGameRules->FAllowFlashlight()) return;
  if (!HasSuit()) return;
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/flashlight1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  pev->effects |= EF_DIMLIGHT;
  SendFlashlight(this, 1);
  m_flFlashLightTime = gpGlobals->time + kFlashlightOnDelay;
}

void CBasePlayer::FlashlightTurnOff() {
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/flashlight1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  pev->effects &= ~EF_DIMLIGHT;
  SendFlashlight(this, 0);
  m_flFlashLightTime = gpGlobals->time + kFlashlightOffDelay;
}

CBaseEntity *CBasePlayer::FindEntityForward(CBaseEntity *entity) {
  UTIL_MakeVectors(entity->pev->v_angle);
  const Vector eyes = entity->pev->origin + entity->pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(eyes, eyes + gpGlobals->forward * kLookReach, dont_ignore_monsters, entity->edict(), &tr);
  if (tr.fraction == 1.0f || FNullEnt(tr.hit)) return nullptr;
  return ObjectOf(tr.hit);
}

// Impulse 102's gift: a gib.
VT_REPLACEABLE void CBasePlayer::CheatGift() { CGib::SpawnRandomGibs(pev, 1, 1); }

void CBasePlayer::CheatImpulseCommands(int impulse) {
  if (g_engfuncs.cvar_float("sv_cheats") == 0) return;
  switch (impulse) {
    case 76:
      if (!giPrecacheGrunt) {
        giPrecacheGrunt = 1;
        ALERT(at_console, "You must now restart to use Diraz-o-zovez.\n");
      } else {
        UTIL_MakeVectors(Vector(0, pev->v_angle.y, 0));
        CBaseEntity::Create("monster_human_grunt", pev->origin + gpGlobals->forward * 128, pev->angles);
      }
      break;
    case 101:
      gEvilImpulse101 = 1;
      for (const char *item : CheatItems()) {
        const GameLibraryData &library = g_LibraryData;
        if (library.armour_item_count > 0 && std::strcmp(item, "item_battery") == 0) {
          for (int i = 0; i < library.armour_item_count; ++i) GiveNamedItem(library.armour_items[i]);
          continue;
        }
        GiveNamedItem(item);
      }
      gEvilImpulse101 = 0;
      break;
    case 102:
      CheatGift();
      break;
    case 103: {
      CBaseEntity *entity = FindEntityForward(this);
      if (CBaseMonster *monster = entity ? entity->MyMonsterPointer() : nullptr) monster->ReportAIState();
      break;
    }
    case 104:
      gGlobalState.DumpGlobals();
      break;
    case 105:
      if (m_fSilent) {
        m_fSilent = 0;
        ALERT(at_console, "Player is audible\n");
      } else {
        m_fSilent = 1;
        ALERT(at_console, "Player is silent\n");
      }
      break;
    case 106:
      if (CBaseEntity *entity = FindEntityForward(this)) DescribeEntity(entity);
      break;
    case 107: {
      const Vector eyes = pev->origin + pev->view_ofs;
      const Vector end = eyes + gpGlobals->forward * kTextureReach;
      TraceResult tr;
      UTIL_TraceLine(eyes, end, ignore_monsters, edict(), &tr);
      edict_t *hit = tr.hit ? tr.hit : INDEXENT(0);
      if (const char *texture = g_engfuncs.trace_texture(hit, &eyes.x, &end.x))
        ALERT(at_console, "Texture: %s\n", texture);
      break;
    }
    case 195:
    case 196:
    case 197:
      CBaseEntity::Create(kNodeViewers[impulse - 195], pev->origin, pev->angles);
      break;
    case 199: {
      const int node = WorldGraph.FindNearestNode(pev->origin, ALL_NODE_REALMS);
      ALERT(at_console, "%d\n", node);
      WorldGraph.ShowNodeConnections(node);
      break;
    }
    case 202: {
      TraceResult tr = TraceAhead(this);
      if (tr.fraction != 1.0f) MadeForOwner<CBloodSplat>(pev);
      break;
    }
    case 203: {
      CBaseEntity *entity = FindEntityForward(this);
      // A player is never removed under the engine's feet.
      if (entity && entity->pev->takedamage && !entity->IsPlayer()) entity->SetThink(&CBaseEntity::SUB_Remove);
      break;
    }
    default:
      OwnCheatImpulse(impulse);
      break;
  }
}

// The stock line has no impulses of its own.
VT_REPLACEABLE bool CBasePlayer::OwnImpulse(int) { return false; }

VT_REPLACEABLE void CBasePlayer::OwnCheatImpulse(int) {}
