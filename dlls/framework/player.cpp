// The framework's own steps of the player and the map entities that act on
// him, where their shared code asks its line: his spawn, blood, light, freeze,
// hurt and death (the flash of a blow, the suit's alarm, the death camera as
// an observer), the name under his crosshair, the use of what he aims at, the
// spectator's think, the manned tank, his impulses and what every client
// precaches; the suit's charge of its own full suit, the end of the death
// think through the framework's scheduling, the charger's light and state,
// the weapon strip's kept weapons and ammunition and its keys, the spawn spot
// that gives the suit, and the intermission spot's target found through
// aliases, and the spectator who sees what the player he follows sees.
#include <cstdio>

#include "chargers.h"
#include "framework_calls.h"
#include "gamerules.h"
#include "library_data.h"
#include "movers.h"
#include "player.h"
#include "player_map_entities.h"
#include "profile_hooks.h"
#include "util.h"
#include "weapons.h"
#include "world.h"

float CBasePlayer::ArmorPercent() const { return pev->armorvalue * 100 / g_LibraryData.full_armour; }

void CBasePlayer::EndDeathThink() { DontThink(); }

// The charge shows in a light style as a textured brush does: style n (32 or
// more) reads "a" while charged and "z" when empty, style -n the opposite on
// n.
void CWallCharger::ShowCharge(bool charged) { SwitchTextureStyle(m_iStyle, !charged); }

void CStripWeapons::Strip(CBasePlayer *player) {
  player->RemoveItems(pev->spawnflags, m_i9mm, m_i357, m_iBuck, m_iBolt, m_iARGren, m_iRock, m_iUranium, m_iSatchel,
                      m_iSnark, m_iTrip, m_iGren, m_iHornet);
}

edict_t *CInfoIntermission::FindAimTarget() {
  CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  return found ? found->edict() : nullptr;
}

void CStripWeapons::KeyValue(KeyValueData *kvd) {
  static const struct {
    const char *key;
    int CStripWeapons::*member;
  } kAmounts[] = {{"bullets", &CStripWeapons::m_i9mm},        {"magnum", &CStripWeapons::m_i357},
                  {"shotgun", &CStripWeapons::m_iBuck},       {"crossbow", &CStripWeapons::m_iBolt},
                  {"argrenades", &CStripWeapons::m_iARGren},  {"rockets", &CStripWeapons::m_iRock},
                  {"uranium", &CStripWeapons::m_iUranium},    {"satchels", &CStripWeapons::m_iSatchel},
                  {"snarks", &CStripWeapons::m_iSnark},       {"tripmines", &CStripWeapons::m_iTrip},
                  {"handgrenades", &CStripWeapons::m_iGren},  {"hornetgun", &CStripWeapons::m_iHornet}};
  for (const auto &entry : kAmounts)
    if (FStrEq(kvd->szKeyName, entry.key)) {
      this->*entry.member = UTIL_TextToInt(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  CPointEntity::KeyValue(kvd);
}

// The first start of a level with this flag gives the suit from then on.
void SpawnSpotTaken(edict_t *spot) {
  constexpr int SF_SPAWN_GIVES_SUIT = 1;
  if (spot->v.spawnflags & SF_SPAWN_GIVES_SUIT) g_startSuit = 1;
}

STATE CWallCharger::GetState() {
  if (m_iOn == 2) return STATE_IN_USE;
  return m_iJuice > 0 ? STATE_ON : STATE_OFF;
}

// A dead player cannot put on the suit.
bool SuitRefuses(CBasePlayer *player) { return player->pev->deadflag != DEAD_NO; }

// --- the player ---------------------------------------------------------------------

void CBasePlayer::RestartNameDisplay() { m_flNextNameDisplay = 0; }

void TellBotsOfSpawn(CBasePlayer *player) {
  if (const LibraryBotHooks *bots = LibraryBots()) bots->player_spawned(player);  // his bot camera ends
}

// A player bleeds only where the server allows blood, if the library says so.
int CBasePlayer::BloodColor() {
  return !g_LibraryData.player_blood_needs_allowblood || g_engfuncs.cvar_float("mp_allowblood") != 0 ? m_bloodColor : DONT_BLEED;
}

// A frozen player stops where he is.
void CBasePlayer::StopWhenFrozen() { pev->velocity = Vector(0, 0, 0); }

// A red flash as strong as the blow that got through the armour.
void CBasePlayer::FlashHurt(float damage) {
  const int alpha = UTIL_WholeNumber(3 * damage);
  UTIL_ScreenFade(this, Vector(128, 0, 0), 1, 1, alpha < 0 ? 0 : alpha > 255 ? 255 : alpha, 0);
}

// The suit's alarm needs a suit, except in deathmatch.
bool CBasePlayer::DeathAlarmSounds() { return HasSuit() || (g_pGameRules && g_pGameRules->IsDeathmatch()); }

// The dead player watches as an observer, who above his body is all he
// becomes.
bool WatchDeathFrom(CBasePlayer *player, const Vector &origin, const Vector *angles) {
  player->StartObserver(origin, angles ? *angles : UTIL_VecToAngles(origin - player->pev->origin));
  return angles != nullptr;
}

// The name and health of the player under the crosshair, shown twice a
// second at most while one is there.
void CBasePlayer::ShowNameUnderCrosshair() {
  constexpr float kNameRange = 1300;
  constexpr float kNameRefresh = 0.5f;
  static const hudtextparms_t kNameText = {0.01f, 0.91f, 0, 240, 110, 0, 100, 100, 100, 100, 100,
                                           1.0f,  1.5f,  0, 0, 1};
  if (!(gpGlobals->time > m_flNextNameDisplay)) return;
  UTIL_MakeVectors(pev->v_angle);
  const Vector eye = pev->origin + pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(eye, eye + gpGlobals->forward * kNameRange, dont_ignore_monsters, edict(), &tr);
  if (tr.fraction == 1.0f || !tr.hit || tr.hit == INDEXENT(0)) return;
  CBaseEntity *seen = ObjectOf(tr.hit);
  if (!seen || !seen->IsPlayer()) return;
  char text[64];
  std::snprintf(text, sizeof(text), "%s - %d%%", STRING(seen->pev->netname),
                seen->IsAlive() ? UTIL_WholeNumber(seen->pev->health) : 0);
  UTIL_HudMessage(this, kNameText, text);
  m_flNextNameDisplay = gpGlobals->time + kNameRefresh;
}

// What the player aims at within reach comes first; only objects that allow
// it are found by the search around him.
CBaseEntity *CBasePlayer::UseTargetAimedAt(float range, int usable) {
  const Vector eye = pev->origin + pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(eye, eye + gpGlobals->forward * range, dont_ignore_monsters, edict(), &tr);
  CBaseEntity *aimed = tr.fraction != 1.0f && tr.hit ? ObjectOf(tr.hit) : nullptr;
  return aimed && (aimed->ObjectCaps() & usable) ? aimed : nullptr;
}

bool CBasePlayer::UseSearchSkips(int caps) { return (caps & FCAP_ONLY_DIRECT_USE) != 0; }

// A spectator's think ends before the suit: no suit, no buttons, no impulses.
bool CBasePlayer::SpectatorThinkEnded() {
  if (!pev->observer_mode) return false;
  pev->impulse = 0;
  return true;
}

// The framework's tanks need no word while manned; a new press of the use key
// lets go of their controls.
void CBasePlayer::KeepTankManned(CBaseEntity *) {}

void CBasePlayer::UseWhileManning() {
  if (m_afButtonPressed & IN_USE) PlayerUse();
}

// Whatever the holster scheduled stops too.
void StopHolsteredItem(CBasePlayerItem *item) {
  item->DontThink();
  item->SetThink(nullptr);
}

// Impulse 204: the client asks for everything again.
bool CBasePlayer::OwnImpulse(int impulse) {
  if (impulse != 204) return false;
  ForceClientDllUpdate();
  return true;
}

// Impulses 90 to 92 let a mapper fire a named target from the console.
void CBasePlayer::OwnCheatImpulse(int impulse) {
  static const USE_TYPE kImpulseTargetUses[] = {USE_TOGGLE, USE_ON, USE_OFF};
  if (impulse < 90 || impulse > 92) return;
  const char *target = g_engfuncs.cvar_string("wisp_impulsetarget");
  if (target && *target) FireTargets(target, this, this, kImpulseTargetUses[impulse - 90], 0);
}

// --- what every client precaches ------------------------------------------------------

void PrecacheImpactSprites() { g_engfuncs.precache_model("sprites/wallsmoke.spr"); }

void PrecacheVoicesAndBots() {
  // The voices a listening player hears from the modification's people.
  static const char *const kVoices[] = {
      "hgrunt/gr_pain1.wav",       "hgrunt/gr_pain2.wav",         "hgrunt/gr_pain3.wav",
      "hgrunt/gr_pain4.wav",       "hgrunt/gr_pain5.wav",         "zazezu/ba_bring.wav",
      "zazezu/ba_pain1.wav",       "zazezu/ba_pain2.wav",         "zazezu/ba_pain3.wav",
      "zazezu/ba_die1.wav",        "scientist/sci_fear8.wav",     "scientist/sci_fear13.wav",
      "scientist/sci_fear14.wav",  "scientist/sci_fear15.wav",    "scientist/sci_pain3.wav",
      "zazezu/ba_another.wav",     "zazezu/ba_endline.wav",       "zazezu/ba_gotone.wav",
      "zazezu/ba_seethat.wav",     "zazezu/ba_tomb.wav",          "scientist/odorfromyou.wav",
      "scientist/smellburn.wav",   "scientist/somethingfoul.wav", "scientist/youlookbad.wav",
      "scientist/youneedmedic.wav", "zazezu/teamup2.wav",         "zazezu/seeya.wav",
      "zazezu/ba_raincheck.wav",
  };
  if (!g_engfuncs.is_dedicated_server())
    for (const char *sound : kVoices) g_engfuncs.precache_sound(sound);
  if (const LibraryBotHooks *bots = LibraryBots()) bots->precache();
  g_engfuncs.precache_model("models/mechgibs.mdl");
}
// A spectator sees what the player he follows sees.
bool SpectatorSeesFollowed() { return true; }
