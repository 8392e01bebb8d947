// The player object: creation, spawn, precache, save and restore and the
// small services other code asks of it.
#include <cstdlib>
#include <cstring>

#include "player.h"

#include "client.h"
#include "game_entry.h"
#include "gamerules.h"
#include "library_data.h"
#include "nodes.h"
#include "profile_values.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"
#include "profile_hooks.h"
#ifdef VT_QUILLARY
#include "quillary_player.h"
#endif

// Ties the map and engine name "player" to this class; Spawn writes the same name into
// pev->classname.
LINK_ENTITY_TO_CLASS(player, CBasePlayer)

edict_t *g_pLastSpawn = nullptr;
// Refreshed from pev->modelindex in both Spawn and Restore, because model indices belong to the
// level that is loaded.
int g_ulModelIndexPlayer = 0;
int gInitHUD = 1;
int gDisplayTitle = 0;

// The members that survive a save or a level change. Fields marked ftTime are stored relative to
// the clock and shifted to the new level's time on loading, so a time declared as a plain float
// would come back wrong. Members not listed here must be set again in Restore or Precache if they
// matter after a load.
TYPEDESCRIPTION CBasePlayer::m_playerSaveData[] = {
    DEFINE_FIELD(CBasePlayer, m_flFlashLightTime, ftTime),
    DEFINE_FIELD(CBasePlayer, m_iFlashBattery, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_afButtonLast, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_afButtonPressed, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_afButtonReleased, ftInteger),
    DEFINE_ARRAY(CBasePlayer, m_rgItems, ftInteger, MAX_ITEMS),
    DEFINE_FIELD(CBasePlayer, m_afPhysicsFlags, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_flTimeStepSound, ftTime),
    DEFINE_FIELD(CBasePlayer, m_flTimeWeaponIdle, ftTime),
    DEFINE_FIELD(CBasePlayer, m_flSwimTime, ftTime),
    DEFINE_FIELD(CBasePlayer, m_flDuckTime, ftTime),
    DEFINE_FIELD(CBasePlayer, m_flWallJumpTime, ftTime),
    DEFINE_FIELD(CBasePlayer, m_flSuitUpdate, ftTime),
    DEFINE_ARRAY(CBasePlayer, m_rgSuitPlayList, ftInteger, CSUITPLAYLIST),
    DEFINE_FIELD(CBasePlayer, m_iSuitPlayNext, ftInteger),
    DEFINE_ARRAY(CBasePlayer, m_rgiSuitNoRepeat, ftInteger, CSUITNOREPEAT),
    DEFINE_ARRAY(CBasePlayer, m_rgflSuitNoRepeatTime, ftTime, CSUITNOREPEAT),
    DEFINE_FIELD(CBasePlayer, m_lastDamageAmount, ftInteger),
    DEFINE_ARRAY(CBasePlayer, m_rgpPlayerItems, ftClassPointer, MAX_PLAYER_ITEM_TYPES),
    DEFINE_FIELD(CBasePlayer, m_pActiveItem, ftClassPointer),
    DEFINE_FIELD(CBasePlayer, m_pLastItem, ftClassPointer),
    DEFINE_ARRAY(CBasePlayer, m_rgAmmo, ftInteger, MAX_PLAYER_AMMO_SLOTS),
    DEFINE_FIELD(CBasePlayer, m_idrowndmg, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_idrownrestored, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_tSneaking, ftTime),
    DEFINE_FIELD(CBasePlayer, m_iTrain, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_bitsHUDDamage, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_flFallVelocity, ftFloat),
    DEFINE_FIELD(CBasePlayer, m_iTargetVolume, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_iWeaponVolume, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_iExtraSoundTypes, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_iWeaponFlash, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_fLongJump, ftBoolean),
    DEFINE_FIELD(CBasePlayer, m_fInitHUD, ftBoolean),
    DEFINE_FIELD(CBasePlayer, m_tbdPrev, ftTime),
    DEFINE_FIELD(CBasePlayer, m_pTank, ftHandle),
    DEFINE_FIELD(CBasePlayer, m_iHideHUD, ftInteger),
    DEFINE_FIELD(CBasePlayer, m_iFOV, ftInteger),
};

namespace {

// The standing hull is 72 units high and the ducked one 36, both centred on the origin. The
// standing feet are therefore 36 below it, and the eyes, 28 above it, are 64 above the floor.
const Vector kStandingMins(-16, -16, -36);
const Vector kStandingMaxs(16, 16, 36);
const Vector kDuckedMins(-16, -16, -18);
const Vector kDuckedMaxs(16, 16, 18);
const Vector kViewOffset(0, 0, 28);
float SpawnHealth() { return g_LibraryData.player_spawn_health; }

}  // namespace

// Starts a life from scratch, also for an observer who returns to play. Whatever must not carry
// over from the last life has to be reset here, before the game rules get their turn at the end.
void CBasePlayer::Spawn() {
  m_flChargeStartTime = gpGlobals->time;
  pev->classname = MAKE_STRING("player");

  pev->health = SpawnHealth();
  pev->armorvalue = 0;
  pev->takedamage = DAMAGE_AIM;
  pev->movetype = MOVETYPE_WALK;
  pev->solid = SOLID_SLIDEBOX;
  pev->max_health = SpawnHealth();
  // Keeps the proxy mark and drops the rest, including FL_FROZEN and FL_DUCKING; SetDuckedHull
  // reads the latter further down.
  pev->flags = (pev->flags & FL_PROXY) | FL_CLIENT;
  pev->air_finished = gpGlobals->time + PLAYER_AIR_TIME;
  pev->dmg = PLAYER_FIRST_DROWN_DAMAGE;
  pev->effects = 0;
  pev->deadflag = DEAD_NO;
  pev->dmg_take = 0;
  pev->dmg_save = 0;
  pev->friction = 1;
  pev->gravity = 1;

  m_bitsHUDDamage = -1;
  m_bitsDamageType = 0;
  m_afPhysicsFlags = 0;
  m_fLongJump = 0;
  RestartNameDisplay();
  if (g_LibraryData.death_fade) SendDeathFade(false);  // a new life lifts the death's red

  edict_t *e = edict();
  // These keys are held by the engine for each client and outlast a death, so the long jump has to
  // be switched off here as well as in m_fLongJump.
  g_engfuncs.set_physics_key_value(e, "slj", "0");
  g_engfuncs.set_physics_key_value(e, "vt", "1");
  g_engfuncs.set_physics_key_value(e, "fr", "1");
  // The key is the inverse of the setting: "1" when mp_bhopcap is 0, otherwise "0".
  g_engfuncs.set_physics_key_value(e, "bj", g_engfuncs.cvar_float("mp_bhopcap") == 0 ? "1" : "0");

  m_iFOV = 0;
  pev->fov = 0;
  m_iFOVSent = -1;
  m_flNextSprayTime = 0;
  m_flNextGeigerTime = gpGlobals->time + 2;
  m_flTimeStepSound = 0;
  m_iStepSide = 0;
  // The cosine of half the viewing angle: 0.5 means 60 degrees to either side, a cone of 120.
  m_flFieldOfView = 0.5f;
  m_bloodColor = BLOOD_COLOR_RED;
  m_flNextAttack = UTIL_WeaponTimeBase();

  StartSneaking();
  m_flFlashLightTime = 1;
  m_iFlashBattery = 99;
  m_flFallVelocity = 0;

  if (g_pGameRules) {
    // The team is settled before the spot, so rules that place players by team already know it.
    g_pGameRules->SetDefaultPlayerTeam(this);
    g_pGameRules->GetPlayerSpawnSpot(this);
  }

  g_engfuncs.set_model(e, "models/player.mdl");
  g_ulModelIndexPlayer = pev->modelindex;
  pev->sequence = LookupActivity(ACT_IDLE);

  // Has to follow set_model, which replaces the entity's bounds with those of the model.
  SetDuckedHull();
  pev->view_ofs = kViewOffset;

  Precache();
  m_HackedGunPos = Vector(0, 32, 0);

  m_fSilent = 0;
  m_pLastItem = nullptr;
  m_fInitHUD = 1;
  // The "Sent" members hold what the client was last told. Values that match no real state, such
  // as -1, make the next comparison differ, so the fresh HUD receives everything again.
  m_iHideHUDSent = -1;
  m_fCurWeaponSent = 0;
  m_pActiveItemSent = nullptr;
  m_iArmorSent = -1;
  // Ammunition and its sent copy are zeroed together, so the two agree and empty slots cause no
  // messages.
  for (int i = 0; i < MAX_PLAYER_AMMO_SLOTS; ++i) m_rgAmmo[i] = m_rgAmmoSent[i] = 0;
  m_iCrosshairSentX = m_iCrosshairSentY = 0;
  m_flNextChatTime = gpGlobals->time;
#ifdef VT_QUILLARY  // a slower player
  g_engfuncs.set_client_max_speed(edict(), 200);
#endif
  TellBotsOfSpawn(this);

  // Comes last because the resets above, the ammunition loop among them, would wipe out whatever
  // the rules hand the player.
  if (g_pGameRules) g_pGameRules->PlayerSpawn(this);
}

// The stock line shows no names under the crosshair and has no bots.
VT_REPLACEABLE void CBasePlayer::RestartNameDisplay() {}

VT_REPLACEABLE void TellBotsOfSpawn(CBasePlayer *) {}

// A graph loaded from its file names its doors by model only: the map's
// entities exist once a player is precached, so the links are bound here.
namespace {
// Does nothing without a built graph or once the links are bound, so it can be called from each
// player's Precache.
void BindLoadedGraph() {
  if (!WorldGraph.m_fGraphBuilt || WorldGraph.m_fLinkEntitiesBound) return;
  if (WorldGraph.FSetGraphPointers())
    ALERT(at_console, "**Graph Pointers Set!\n");
  else
    ALERT(at_console, "**Graph pointers were not set!\n");
}
}  // namespace

// Besides its name's work, this puts the HUD and Geiger state back to values that get sent anew.
// Spawn calls it too, so nothing here may depend on being run only once per level.
void CBasePlayer::Precache() {
#ifdef VT_QUILLARY
  RestPlayer(this);
#endif
  BindLoadedGraph();
  m_flGeigerRange = 1000;
  m_iGeigerRangeSent = 1000;
  m_bitsHUDDamage = -1;
  m_iArmorSent = -1;
  m_flFlashLightTime = 1;
  // Added to the train state instead of replacing it: the current setting stays and is merely
  // marked as due for sending.
  m_iTrain |= TRAIN_NEW;
  LinkUserMessages();
  if (gInitHUD) m_fInitHUD = 1;
  // m_iFOV is in the save table and pev->fov is derived from it here, so a zoom held while saving
  // is taken up again.
  pev->fov = static_cast<float>(m_iFOV);
}

// The base class record is written first and Restore reads in the same order; changing one side
// alone would break saved games.
int CBasePlayer::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(kPlayerRecordOwner, "PLAYER", this, m_playerSaveData, ARRAYSIZE(m_playerSaveData));
}

int CBasePlayer::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  const int status = restore.ReadFields("PLAYER", this, m_playerSaveData, ARRAYSIZE(m_playerSaveData));

  const auto *data = static_cast<const SAVERESTOREDATA *>(gpGlobals->save_data);
  // Without a landmark there is no common point between the two levels, so the saved position
  // means nothing here and the player is put at a spawn point, one unit up to keep him clear of
  // the floor.
  if (data && !data->use_landmark) {
    // The name may fill its array without a closing zero, so it is copied into a buffer one byte
    // longer and ended there before printing.
    char landmark[sizeof(data->landmark_name) + 1];
    std::memcpy(landmark, data->landmark_name, sizeof(data->landmark_name));
    landmark[sizeof(data->landmark_name)] = '\0';
    ALERT(at_console, "No Landmark:%s\n", landmark);
    edict_t *spot = EntSelectSpawnPoint(this);
    pev->origin = spot->v.origin + Vector(0, 0, 1);
    pev->angles = spot->v.angles;
  }

  // Roll is removed before the angles are copied to the body, so the player does not come back
  // with a tilted view.
  pev->v_angle.z = 0;
  pev->angles = pev->v_angle;
  // Tells the engine to impose these angles on the client, which would otherwise go on using its
  // own.
  pev->fixangle = 1;

  m_bloodColor = BLOOD_COLOR_RED;
  g_ulModelIndexPlayer = pev->modelindex;
  // FL_DUCKING comes back with the restored flags, so a player saved while crouching in a low
  // passage gets the small hull and does not stick in the ceiling.
  SetDuckedHull();

  // The engine's physics keys are not part of the save table, so they are rebuilt here, the long
  // jump from its saved member.
  g_engfuncs.set_physics_key_value(edict(), "vt", "1");
  g_engfuncs.set_physics_key_value(edict(), "slj", m_fLongJump ? "1" : "0");

  // The older revision leaves the next-attack time as it stands.
  if (kWeaponPrediction) m_flNextAttack = UTIL_WeaponTimeBase();
  if (m_flFlashLightTime == 0) m_flFlashLightTime = 1;
  m_iSprayFrames = -1;
  return status;
}

void CBasePlayer::SetDuckedHull() {
  if (pev->flags & FL_DUCKING)
    UTIL_SetSize(pev, kDuckedMins, kDuckedMaxs);
  else
    UTIL_SetSize(pev, kStandingMins, kStandingMaxs);
}

int CBasePlayer::Classify() { return CLASS_PLAYER; }

const char *CBasePlayer::TeamID() { return pev ? m_szTeam : ""; }

// Aims at a random height between the chest and just above the eyes. With the usual offset of 28
// the point lies 14 to 30.8 units above the centre, so shots do not all go to one place.
Vector CBasePlayer::BodyTarget(const Vector &from) {
  return Center() + pev->view_ofs * RANDOM_FLOAT(0.5f, 1.1f);
}

int CBasePlayer::Illumination() {
  int light = CBaseEntity::Illumination() + m_iWeaponFlash;
  if (FlashlightIsOn()) light += kFlashlightShowsBearer;
  // The sum can pass the top of the scale: light of 200 with a weapon flash of 100 makes 300 and
  // is reported as 255.
  return light > 255 ? 255 : light;
}

int CBasePlayer::HasWeapons() {
  for (CBasePlayerItem *item : m_rgpPlayerItems)
    if (item) return 1;
  return 0;
}

void CBasePlayer::EnableControl(int enable) {
  if (enable)
    pev->flags &= ~FL_FROZEN;
  else
    pev->flags |= FL_FROZEN;
  if (!enable) StopWhenFrozen();
}

VT_REPLACEABLE void CBasePlayer::StopWhenFrozen() {}

// Accepts 1 to 7 frames; anything else, such as 0 or 8, is stored as -1, the same value Restore
// uses for a count not yet known.
void CBasePlayer::SetCustomDecalFrames(int frames) { m_iSprayFrames = frames >= 1 && frames <= 7 ? frames : -1; }

void CBasePlayer::SetPrefsFromUserinfo(char *infobuffer) {
  const char *value = g_engfuncs.info_key_value(infobuffer, "cl_autowepswitch");
  // A missing or empty setting counts as 1, so automatic switching is on unless the client sends
  // an explicit 0.
  m_iAutoWeaponSwitch = value && *value ? UTIL_TextToInt(value) : 1;
}

// The stock library gives every item as it spawns.
VT_REPLACEABLE void CBasePlayer::PrepareGivenItem(entvars_t *) {}

// Another player or a second world spawned on top of the giver would break
// the level, and an empty name names nothing; any other class is handed out.
void CBasePlayer::GiveNamedItem(const char *className) {
  // The first character is read without a null test, so callers must pass a real string.
  if (!className[0] || UTIL_EngineMakesClass(className)) {
    ClientPrint(pev, HUD_PRINTCONSOLE, UTIL_VarArgs("Can't give \"%s\"\n", className));
    return;
  }

  // The entity keeps a reference to its class name, so the text is copied into engine memory and
  // may outlive the caller's buffer.
  edict_t *e = g_engfuncs.create_named_entity(ALLOC_STRING(className));
  if (FNullEnt(e)) {
    ALERT(at_console, "NULL Ent in GiveNamedItem!\n");
    return;
  }
  PrepareGivenItem(&e->v);
  e->v.origin = pev->origin;
  // Set before the item spawns and is touched, so that a given item disappears on pickup and does
  // not come back at this place.
  e->v.spawnflags |= SF_NORESPAWN;
  DispatchSpawn(e);
  // The item is handed over by a simulated touch and so passes the same checks as one on the
  // floor. It may be refused, in which case its own touch function decides what becomes of it.
  DispatchTouch(e, edict());
}

// Turns the player into a bodiless watcher: first he lets go of his weapon and tank, then the HUD,
// body and team are reset, and only at the end is he placed and given a view mode.
void CBasePlayer::StartObserver(const Vector &position, const Vector &viewAngle) {
  // Whoever can hear the player drops what was attached to him.
  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  g_engfuncs.write_byte(TE_KILLPLAYERATTACHMENTS);
  g_engfuncs.write_byte(entindex());
  g_engfuncs.message_end();

  // The weapon is put away while it still exists; RemoveAllItems below takes it from the player.
  if (m_pActiveItem) m_pActiveItem->Holster(0);
  // A mounted gun has to be told that its user is leaving, or it would remain under his control.
  if (CBaseEntity *tank = m_pTank) tank->Use(this, this, USE_OFF, 0);
  SetSuitUpdate(nullptr, 0, 0);

  g_engfuncs.message_begin(MSG_ONE, gmsgCurWeapon, nullptr, edict());
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(0xFF);
  g_engfuncs.write_byte(0xFF);
  g_engfuncs.message_end();
  m_iFOV = m_iFOVSent = 0;
  pev->fov = 0;
  g_engfuncs.message_begin(MSG_ONE, gmsgSetFOV, nullptr, edict());
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();

  m_iHideHUD = HIDEHUD_WEAPONS | HIDEHUD_FLASHLIGHT | HIDEHUD_HEALTH;
  m_afPhysicsFlags |= PFLAG_OBSERVER;
  pev->effects = EF_NODRAW;
  pev->view_ofs = Vector(0, 0, 0);
  pev->angles = pev->v_angle = viewAngle;
  pev->fixangle = 1;
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  pev->movetype = MOVETYPE_NONE;
  // Ducking is recorded both in the physics flags and in pev->flags; clearing just one would leave
  // the two in disagreement.
  m_afPhysicsFlags &= ~PFLAG_DUCKING;
  pev->flags &= ~FL_DUCKING;
  pev->deadflag = DEAD_RESPAWNABLE;
  pev->health = 1;

  m_fInitHUD = 1;
  pev->team = 0;
  g_engfuncs.message_begin(MSG_ALL, gmsgTeamInfo, nullptr, nullptr);
  g_engfuncs.write_byte(entindex());
  g_engfuncs.write_string("");
  g_engfuncs.message_end();

  RemoveAllItems(0);
  UTIL_SetOrigin(pev, position);
  // Zero lies in the past for the input delay, so the first button press counts at once.
  m_flObserverInputTime = 0;
  // Must come after UTIL_SetOrigin, since choosing a mode may move the observer to the player he
  // is to follow.
  Observer_SetMode(m_iLastObserverMode);
}

// Spawn clears neither the observer fields nor the hidden HUD parts, so that is done here first.
// With observer_mode at 0 other observers can pick this player as a target again.
void CBasePlayer::StopObserver() {
  pev->observer_mode = 0;
  pev->observer_target = 0;
  m_iHideHUD = 0;
  Spawn();
  pev->nextthink = -1;
  g_engfuncs.message_begin(MSG_ALL, gmsgTeamInfo, nullptr, nullptr);
  g_engfuncs.write_byte(entindex());
  // Undoes the empty team name sent by StartObserver: the real team in teamplay, otherwise the
  // common name "Players".
  g_engfuncs.write_string(g_pGameRules && g_pGameRules->IsTeamplay() ? TeamID() : "Players");
  g_engfuncs.message_end();
}
