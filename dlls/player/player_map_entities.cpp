// Entities maps place for the player: a dead suited body, the weapon strip,
// the reload of the saved game, and the intermission camera spots.
#include <cstdlib>

#include "basemonster.h"
#include "player.h"
#include "player_map_entities.h"
#include "saverestore.h"
#include "util.h"

namespace {

// Puts four entity classes in reach of maps by class name. The dead body reads its pose as a key
// and settles on a sequence once, at spawn. The strip acts at the moment it is used. The reload is
// a chain started by Use: fade, then MessageThink, then LoadThink, each step setting up the next.
// The intermission spot spawns facing nowhere in particular and aims at its target in a single
// later think.
const char *const kDeadSuitPoses[] = {"deadback", "deadsitting", "deadstomach", "deadtable"};
// Taken from the array itself, so a pose added to the table widens the range that Spawn accepts.
constexpr int kDeadSuitPoseCount = sizeof(kDeadSuitPoses) / sizeof(kDeadSuitPoses[0]);
constexpr float kIntermissionAimDelay = 2;
enum { EF_BRIGHTFIELD_POSE = 1 };

}  // namespace

// The pose key has to arrive before Spawn, which turns it into a sequence number once and does not
// look at it again.
class CDeadHEV : public CBaseMonster {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Classify() override { return CLASS_HUMAN_MILITARY; }

  // Index into kDeadSuitPoses, so 2 means "deadstomach"; 0 to 3 are in range.
  int m_iPose;
};

// The fade's two times live in borrowed pev fields, dmg_take and dmg_save. Only the two delays
// below are fields of its own, and they are in the save table so that they outlast a saved game.
class CRevertSaved : public CPointEntity {
 public:
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  VT_EXPORT void MessageThink();
  VT_EXPORT void LoadThink();

  static TYPEDESCRIPTION m_SaveData[];
  float m_messageTime;
  // Counted from the use, like m_messageTime, and not from the moment the message appears.
  float m_loadTime;
};

LINK_ENTITY_TO_CLASS(monster_hevsuit_dead, CDeadHEV)
LINK_ENTITY_TO_CLASS(player_weaponstrip, CStripWeapons)
LINK_ENTITY_TO_CLASS(player_loadsaved, CRevertSaved)
LINK_ENTITY_TO_CLASS(info_intermission, CInfoIntermission)

// --- the dead suit ----------------------------------------------------------------------

void CDeadHEV::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "pose")) {
    m_iPose = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseMonster::KeyValue(kvd);
  }
}

// A pose outside the table is shown like a pose the model lacks.
void CDeadHEV::Spawn() {
  // The engine accepts a model in set_model only after it has been precached, so this order
  // matters.
  g_engfuncs.precache_model("models/player.mdl");
  g_engfuncs.set_model(edict(), "models/player.mdl");
  pev->effects = 0;
  pev->yaw_speed = 8;
  pev->sequence = 0;
  pev->body = 1;
  m_bloodColor = BLOOD_COLOR_RED;
  // Tested before the table is indexed: a pose of 4 or -1 never reaches the array.
  const bool known = m_iPose >= 0 && m_iPose < kDeadSuitPoseCount;
  pev->sequence = known ? LookupSequence(kDeadSuitPoses[m_iPose]) : -1;
  // Both failures arrive here as -1. The body still spawns, in sequence 0 and with an effect that
  // makes the mapper's mistake visible.
  if (pev->sequence == -1) {
    ALERT(at_console, "Dead hevsuit with bad pose\n");
    pev->sequence = 0;
    pev->effects = EF_BRIGHTFIELD_POSE;
  }
  pev->health = 8;
  MonsterInitDead();
}

// --- the weapon strip -------------------------------------------------------------------

#ifdef VT_FRAMEWORK
TYPEDESCRIPTION CStripWeapons::m_SaveData[] = {
    DEFINE_FIELD(CStripWeapons, m_i9mm, ftInteger),    DEFINE_FIELD(CStripWeapons, m_i357, ftInteger),
    DEFINE_FIELD(CStripWeapons, m_iBuck, ftInteger),   DEFINE_FIELD(CStripWeapons, m_iBolt, ftInteger),
    DEFINE_FIELD(CStripWeapons, m_iARGren, ftInteger), DEFINE_FIELD(CStripWeapons, m_iRock, ftInteger),
    DEFINE_FIELD(CStripWeapons, m_iUranium, ftInteger), DEFINE_FIELD(CStripWeapons, m_iSatchel, ftInteger),
    DEFINE_FIELD(CStripWeapons, m_iSnark, ftInteger),  DEFINE_FIELD(CStripWeapons, m_iTrip, ftInteger),
    DEFINE_FIELD(CStripWeapons, m_iGren, ftInteger),   DEFINE_FIELD(CStripWeapons, m_iHornet, ftInteger),
};

// The macro writes Save and Restore from the table above; a counter missing from the table would
// not come back with a saved game.
IMPLEMENT_SAVERESTORE(CStripWeapons, CPointEntity)
#endif

void CStripWeapons::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = activator && activator->IsPlayer() ? activator : nullptr;
  if (!target && gpGlobals->deathmatch == 0) target = UTIL_PlayerByIndex(1);
  if (!target || !target->IsPlayer()) return;
  Strip(static_cast<CBasePlayer *>(target));
}

// The stock strip takes every weapon (the framework's keeps some and takes
// amounts of ammunition).
VT_REPLACEABLE void CStripWeapons::Strip(CBasePlayer *player) {
#ifdef VT_QUILLARY  // one strip of one level takes the suit too
  // Map name and targetname must both match; the 1 asks RemoveAllItems for the suit as well.
  const bool suitToo = FStrEq(STRING(gpGlobals->map_name), "f16a") && FStrEq(STRING(pev->targetname), "strip");
  player->RemoveAllItems(suitToo ? 1 : 0);
#else
  player->RemoveAllItems(0);
#endif
}

// --- the reload -------------------------------------------------------------------------

TYPEDESCRIPTION CRevertSaved::m_SaveData[] = {
    DEFINE_FIELD(CRevertSaved, m_messageTime, ftFloat),
    DEFINE_FIELD(CRevertSaved, m_loadTime, ftFloat),
};

IMPLEMENT_SAVERESTORE(CRevertSaved, CPointEntity)

void CRevertSaved::KeyValue(KeyValueData *kvd) {
  // Pairs a key with the member it fills, so another float key needs one more row and no new
  // branch.
  static const struct {
    const char *key;
    float CRevertSaved::*member;
  } kFloats[] = {{"messagetime", &CRevertSaved::m_messageTime}, {"loadtime", &CRevertSaved::m_loadTime}};
  // Set ahead of the comparisons so that each early return leaves the key marked as handled.
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "duration")) {
    pev->dmg_take = UTIL_TextToFloat(kvd->szValue);
    return;
  }
  if (FStrEq(kvd->szKeyName, "holdtime")) {
    pev->dmg_save = UTIL_TextToFloat(kvd->szValue);
    return;
  }
  for (const auto &entry : kFloats)
    if (FStrEq(kvd->szKeyName, entry.key)) {
      this->*entry.member = UTIL_TextToFloat(kvd->szValue);
      return;
    }
  CPointEntity::KeyValue(kvd);
}

// With messagetime 2 and loadtime 5, the fade starts now, the message comes after 2 seconds and
// the load 3 seconds after that. Another use in between starts the sequence again.
void CRevertSaved::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  UTIL_ScreenFadeAll(pev->rendercolor, pev->dmg_take, pev->dmg_save, UTIL_WholeNumber(pev->renderamt), FFADE_OUT);
  SetThink(&CRevertSaved::MessageThink);
  SetNextThink(m_messageTime);
}

void CRevertSaved::MessageThink() {
  UTIL_ShowMessageAll(STRING(pev->message));
  // Both delays count from the use, so only their difference is left to wait: 5 - 2 gives 3.
  const float wait = m_loadTime - m_messageTime;
  if (wait > 0) {
    SetThink(&CRevertSaved::LoadThink);
    SetNextThink(wait);
  } else {
    // A load time equal to or below the message time leaves nothing to wait for, so the load
    // follows the message at once.
    LoadThink();
  }
}

void CRevertSaved::LoadThink() {
  // The command reloads the game for the whole server, hence the single player condition.
  if (gpGlobals->deathmatch == 0) g_engfuncs.server_command("reload\n");
}

// --- the intermission spot --------------------------------------------------------------

void CInfoIntermission::Spawn() {
  UTIL_SetOrigin(pev, pev->origin);
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  // These angles stay in force if the target is never found.
  pev->v_angle = Vector(0, 0, 0);
  SetNextThink(kIntermissionAimDelay);
}

// Looks at its target, which has spawned by now.
void CInfoIntermission::Think() {
  edict_t *target = FindAimTarget();
  // No further think is set here or below, so the aim is taken once and does not follow a target
  // that moves.
  if (FNullEnt(target)) return;
  Vector direction = (target->v.origin - pev->origin).Normalize();
  // A target on the very same point gives no direction; straight up stands in for it.
  if (direction == Vector(0, 0, 0)) direction = Vector(0, 0, 1);
  pev->v_angle = UTIL_VecToAngles(direction);
  // Angles made from a vector count pitch upwards, view angles count it downwards: a target 30
  // degrees above needs a view pitch of -30.
  pev->v_angle.x = -pev->v_angle.x;
}

// The engine's search (the framework's goes through aliases).
VT_REPLACEABLE edict_t *CInfoIntermission::FindAimTarget() {
  return g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->target));
}
