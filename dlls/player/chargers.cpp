// The wall chargers: brush entities that give a player one point of health or
// suit armour per tenth of a second while he holds the use key on them, run
// dry, and refill after the rules' delay.
#include "chargers.h"

#include <initializer_list>

#include "gamerules.h"
#include "library_data.h"
#include "movers.h"
#include "player.h"
#include "saverestore.h"
#include "skilldata.h"
#include "util.h"

namespace {

// One Use routine drives both chargers, while a ChargerKind table supplies the sounds, capacity,
// refill delay and the functions that give a point or test for a full player. As long as the key
// is held, Use spends m_iJuice and keeps pushing back a think that calls Off. A dry charger swaps
// that think for Recharge, so the think function and m_iJuice together tell its phase. The air
// tank at the end is a separate entity: touch empties it, think fills it and destruction explodes
// it.
constexpr float kChargeInterval = 0.1f;
// Must outlast the gap between two Use calls, or Off would cut the loop while the key is still
// held.
constexpr float kOffDelay = 0.25f;
constexpr float kStartSoundLength = 0.56f;
constexpr float kRefusalInterval = 0.62f;
constexpr float kFullArmor = 100;
// With "chargerfix" a suit already full is refused: batteries fill the zombie
// modification's suit to 200.
float ChargerFixArmor() { return g_LibraryData.full_armour; }

// One point of health; it counts only when the player took it.
int GiveHealthPoint(CWallCharger &, CBasePlayer *player) { return player->TakeHealth(1, DMG_GENERIC) ? 1 : 0; }
bool HealthFull(CBasePlayer *player) { return player->pev->health >= player->pev->max_health; }

// One point of armour, through the charger's activator handle.
int GiveArmorPoint(CWallCharger &charger, CBasePlayer *player) {
  charger.m_hActivator = player;
  CBaseEntity *charged = charger.m_hActivator;
  // At 100 or more the answer is 0 and Use spends no juice. The clamp below is for fractions: 99.5
  // becomes 100.5, then 100, and still costs a whole point.
  if (!charged || charged->pev->armorvalue >= kFullArmor) return 0;
  charged->pev->armorvalue += 1;
  if (charged->pev->armorvalue > kFullArmor) charged->pev->armorvalue = kFullArmor;
  return 1;
}
// Equality with the library's full value, which is separate from the cap of 100 in GiveArmorPoint.
bool ArmorFull(CBasePlayer *player) { return player->pev->armorvalue == ChargerFixArmor(); }

const ChargerKind kHealthCharger = {
    "CWallHealth", &skilldata_t::sk_healthcharger, &CGameRules::FlHealthChargerRechargeTime,
    "items/medshot4.wav", "items/medcharge4.wav", "items/medshotno1.wav", "items/medshot4.wav", 1.0f,
    GiveHealthPoint, HealthFull,
};
// Entries follow the member order of ChargerKind. The null is the refill sound, so Recharge is
// silent here; 0.85 applies to the start, loop and refusal sounds.
const ChargerKind kSuitCharger = {
    "CRecharge", &skilldata_t::sk_suitcharger, &CGameRules::FlHEVChargerRechargeTime,
    "items/suitchargeok1.wav", "items/suitcharge1.wav", "items/suitchargeno1.wav", nullptr, 0.85f,
    GiveArmorPoint, ArmorFull,
};

}  // namespace

const ChargerKind &CWallHealth::Kind() const { return kHealthCharger; }
const ChargerKind &CRecharge::Kind() const { return kSuitCharger; }

LINK_ENTITY_TO_CLASS(func_healthcharger, CWallHealth)
LINK_ENTITY_TO_CLASS(func_recharge, CRecharge)

TYPEDESCRIPTION CWallCharger::m_SaveData[] = {
    DEFINE_FIELD(CWallCharger, m_flNextCharge, ftTime), DEFINE_FIELD(CWallCharger, m_iReactivate, ftInteger),
    DEFINE_FIELD(CWallCharger, m_iJuice, ftInteger),    DEFINE_FIELD(CWallCharger, m_iOn, ftInteger),
    DEFINE_FIELD(CWallCharger, m_flSoundTime, ftTime),
};

// Each kind keeps its own record name in a save.
int CWallCharger::Save(CSave &save) {
  // The base class's fields go first, and Restore has to read in the same order under the same
  // Kind name.
  if (!CBaseToggle::Save(save)) return 0;
  return save.WriteFields(Kind().saveName, this, m_SaveData, ARRAYSIZE(m_SaveData));
}

int CWallCharger::Restore(CRestore &restore) {
  if (!CBaseToggle::Restore(restore)) return 0;
  return restore.ReadFields(Kind().saveName, this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// Continuous use makes the player call Use repeatedly while the key is down, which the timing in
// Use depends on. The base class's caps are not merged in.
int CWallCharger::ObjectCaps() { return FCAP_CONTINUOUS_USE; }

void CWallCharger::KeyValue(KeyValueData *kvd) {
#ifdef VT_FRAMEWORK
  // The framework's entity keeps "style": the light that shows the charge.
  static const char *const kIgnored[] = {"height", "value1", "value2", "value3"};
#else
  static const char *const kIgnored[] = {"style", "height", "value1", "value2", "value3"};
#endif
  // These keys are marked handled and stop here, so the base class does not see them.
  for (const char *key : kIgnored)
    if (FStrEq(kvd->szKeyName, key)) {
      kvd->fHandled = 1;
      return;
    }
  if (FStrEq(kvd->szKeyName, "dmdelay")) {
    m_iReactivate = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  CBaseToggle::KeyValue(kvd);
}

void CWallCharger::Precache() {
  const ChargerKind &kind = Kind();
  // The refill sound is not in this list: the health charger's is the same sample as its start
  // sound. A kind with a different one would have to add it, since the engine plays only precached
  // sounds.
  for (const char *sound : {kind.startSound, kind.loopSound, kind.refusalSound}) g_engfuncs.precache_sound(sound);
}

void CWallCharger::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = SOLID_BSP;
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  m_iJuice = Capacity();
  pev->frame = 0;
  ShowCharge(true);
}

// The stock charger shows nothing of its charge (the framework's shows it in
// a light style).
VT_REPLACEABLE void CWallCharger::ShowCharge(bool) {}

// The fraction is dropped, so 40.9 gives 40 points. The skill value is read afresh at each spawn
// and refill.
int CWallCharger::Capacity() const { return static_cast<int>(gSkillData.*Kind().capacity); }

void CWallCharger::Sound(int channel, const char *sample, float volume, int flags) {
  EMIT_SOUND_DYN(edict(), channel, sample, volume, flags == SND_STOP ? 0 : ATTN_NORM, flags, PITCH_NORM);
}

void CWallCharger::StopLoop() {
  // Only state 2 has a loop to stop; in state 1 the start sound is left to finish by itself.
  if (m_iOn >= 2) Sound(CHAN_STATIC, Kind().loopSound, 0, SND_STOP);
  m_iOn = 0;
}

void CWallCharger::Refuse() {
  // m_flSoundTime is shared with the start sound, so a refusal waits until that has had its 0.56
  // seconds, and then repeats at most every 0.62 seconds.
  if (m_flSoundTime > gpGlobals->time) return;
  Sound(CHAN_ITEM, Kind().refusalSound, Kind().volume, 0);
  m_flSoundTime = gpGlobals->time + kRefusalInterval;
}

// A charger that runs dry refills after the rules' delay, or never.
void CWallCharger::ScheduleRefill() {
  // Whole seconds only: a delay of 0.9 becomes 0 and counts as never.
  m_iReactivate = static_cast<int>((g_pGameRules->*Kind().refillDelay)());
  if (m_iReactivate > 0) {
    SetThink(&CWallCharger::Recharge);
    SetNextThink(static_cast<float>(m_iReactivate));
  } else {
    SetThink(&CBaseEntity::SUB_DoNothing);
  }
}

void CWallCharger::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!activator || !activator->IsPlayer()) return;
  auto *player = static_cast<CBasePlayer *>(activator);
  const ChargerKind &kind = Kind();

  if (m_iJuice <= 0) {
    pev->frame = 1;
    ShowCharge(false);
    StopLoop();
    // Replaces a pending Off with Recharge, which is why StopLoop has to run first.
    if (m_iJuice == 0 && g_pGameRules) ScheduleRefill();
    Refuse();
    return;
  }
  // A refusal leaves the think alone, so an Off pending from the last accepted call still ends the
  // loop.
  if (!player->SuitServes() || (g_engfuncs.cvar_float("chargerfix") != 0 && kind.full(player))) {
    Refuse();
    return;
  }

  // Armed before the interval test below, so that calls falling between two points also keep the
  // charger running.
  SetThink(&CWallCharger::Off);
  SetNextThink(kOffDelay);
  if (m_flNextCharge > gpGlobals->time) return;

  if (m_iOn == 0) {
    m_iOn = 1;
    Sound(CHAN_ITEM, kind.startSound, kind.volume, 0);
    m_flSoundTime = gpGlobals->time + kStartSoundLength;
  }
  // With points every 0.1 seconds, the loop starts at the first one due after 0.56 seconds, about
  // 0.6 seconds in.
  if (m_iOn == 1 && m_flSoundTime <= gpGlobals->time) {
    m_iOn = 2;
    Sound(CHAN_STATIC, kind.loopSound, kind.volume, 0);
  }
  // Juice drops only for a point that counted, but the interval is charged either way.
  if (kind.givePoint(*this, player)) --m_iJuice;
  m_flNextCharge = gpGlobals->time + kChargeInterval;
}

void CWallCharger::Off() {
  StopLoop();
  // Reached when the key was let go just as the last point was given, before another Use could see
  // the charger dry.
  if (m_iJuice == 0 && g_pGameRules)
    ScheduleRefill();
  else
    SetThink(&CBaseEntity::SUB_DoNothing);
}

void CWallCharger::Recharge() {
  if (const char *refill = Kind().refillSound) Sound(CHAN_ITEM, refill, 1, 0);
  m_iJuice = Capacity();
  pev->frame = 0;
  ShowCharge(true);
  SetThink(&CBaseEntity::SUB_DoNothing);
}

// --- the air tank -----------------------------------------------------------------

namespace {
constexpr float kTankRefillDelay = 30;
constexpr float kTankHealth = 20;
constexpr float kTankBlastDamage = 50;
constexpr const char *kTankModel = "models/w_oxygen.mdl";
constexpr const char *kTankFilledSound = "doors/aliendoor3.wav";
}  // namespace

LINK_ENTITY_TO_CLASS(item_airtank, CAirtank)

TYPEDESCRIPTION CAirtank::m_SaveData[] = {
    DEFINE_FIELD(CAirtank, m_state, ftInteger),
};

IMPLEMENT_SAVERESTORE(CAirtank, CGrenade)

void CAirtank::Precache() {
  g_engfuncs.precache_model(kTankModel);
  g_engfuncs.precache_sound(kTankFilledSound);
}

void CAirtank::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), kTankModel);
  // Set after the model, because set_model puts the model's own bounds on the entity.
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 36));
  UTIL_SetOrigin(pev, pev->origin);
  SetTouch(&CAirtank::TankTouch);
  SetThink(&CAirtank::TankThink);
  pev->flags |= FL_MONSTER;
  pev->takedamage = DAMAGE_YES;
  pev->health = kTankHealth;
  pev->dmg = kTankBlastDamage;
  m_state = 1;
}

// The blast is the attacker's doing.
void CAirtank::Killed(entvars_t *attacker, int) {
  pev->owner = attacker ? ENT(attacker) : nullptr;
  Explode(pev->origin, Vector(0, 0, -1));
}

// Runs only after a touch has armed it, as Spawn sets no think time. Targets get value 0 on
// refilling and 1 on emptying.
void CAirtank::TankThink() {
  m_state = 1;
  SUB_UseTargets(this, USE_TOGGLE, 0);
}

// An empty tank only hisses; a full one gives its air and refills later.
void CAirtank::TankTouch(CBaseEntity *other) {
  if (!other || !other->IsPlayer()) return;
  if (!m_state) {
    // This sample is on ClientPrecache's list in client.cpp, not in the tank's own Precache.
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "player/pl_swim2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    return;
  }
  other->pev->air_finished = gpGlobals->time + PLAYER_AIR_TIME;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kTankFilledSound, 1, ATTN_NORM, 0, PITCH_NORM);
  // Touching an empty tank returns above, so it cannot put off the refill.
  SetNextThink(kTankRefillDelay);
  m_state = 0;
  SUB_UseTargets(this, USE_TOGGLE, 1);
}
