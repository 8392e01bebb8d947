// Display monsters that play one animation of their own model when used and
// take no part in the AI, and the point that sprays blood for a scene.
#include "basemonster.h"
#include "util.h"

namespace {

// Lets a map place models that play a single animation, and a source of blood. Each macro-made
// class spawns through CineSpawn, which leaves the model standing still; a use, or for an unnamed
// monster the first scheduled think, runs CineThink, which restarts the animation and then
// advances it once a second. With a spawnflag set, the end of the animation leads to Die and
// removal. CCineBlood works apart from these: a use starts BloodGush, which reschedules itself
// until its count runs out.
constexpr int kRedBlood = 247;
constexpr float kCineInterval = 1.0f;
constexpr float kGushInterval = 0.1f;

}  // namespace

class CLegacyCineMonster : public CBaseMonster {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  VT_EXPORT void CineThink();
  void Die();
  void Pain();

 protected:
  void CineSpawn(const char *model);
};

void CLegacyCineMonster::CineSpawn(const char *model) {
  // The engine accepts only precached models in set_model, so this order matters.
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  pev->effects = 0;
  pev->health = 1;
  pev->yaw_speed = 10;
  // The map chooses the sequence through the impulse value. It has to be stored before
  // ResetSequenceInfo, which works on the current sequence.
  pev->sequence = pev->impulse;
  ResetSequenceInfo();
  pev->framerate = 0;  // stands on the first frame until used
  m_bloodColor = kRedBlood;
  // Only a monster without a targetname starts by itself, since nothing could trigger it by name.
  // A named one gets no think here and waits for Use.
  if (FStringNull(pev->targetname)) {
    SetThink(&CLegacyCineMonster::CineThink);
    AbsoluteNextThink(ScheduledThink() + kCineFirstThink);
  }
}

void CLegacyCineMonster::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  // Zero is the mark that makes CineThink restart the sequence, so a use in the middle of playback
  // begins it again.
  pev->animtime = 0;
  SetThink(&CLegacyCineMonster::CineThink);
  SetNextThink(0);
}

void CLegacyCineMonster::CineThink() {
  if (pev->animtime == 0) ResetSequenceInfo();  // starts the animation
  // Set before the finish test so that the SetNextThink(0) in Die replaces this one-second wait.
  SetNextThink(kCineInterval);
  // Any spawnflag bit asks for removal at the end; with none set the monster stays and keeps
  // thinking. The flag is tested before this think's advance, so an end noticed by that advance is
  // acted on one think later.
  if (pev->spawnflags != 0 && m_fSequenceFinished) {
    Die();
    return;
  }
  StudioFrameAdvance(0);
}

// Removal gets a think of its own, so the entity is not freed while CineThink is still running on
// it.
void CLegacyCineMonster::Die() {
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);
}

void CLegacyCineMonster::Pain() {
  g_engfuncs.emit_sound(edict(), CHAN_VOICE, "player/pain3.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

// Makes a class and its map name together; only the name, class and model path differ, and all
// behaviour stays in the base class.
#define VT_CINE_MONSTER(mapName, className, model)           \
  class className : public CLegacyCineMonster {              \
   public:                                                   \
    void Spawn() override { CineSpawn(model); }              \
  };                                                         \
  LINK_ENTITY_TO_CLASS(mapName, className)

VT_CINE_MONSTER(monster_cine_scientist, CCineScientist, "models/cine-scientist.mdl")
VT_CINE_MONSTER(monster_cine_panther, CCinePanther, "models/cine-panther.mdl")
VT_CINE_MONSTER(monster_cine_zazezu, CCineZazezu, "models/cine-zazezu.mdl")
VT_CINE_MONSTER(monster_cine2_scientist, CCine2Scientist, "models/cine2-scientist.mdl")
VT_CINE_MONSTER(monster_cine2_hvyweapons, CCine2HeavyWeapons, "models/cine2_hvyweapons.mdl")
VT_CINE_MONSTER(monster_cine2_slave, CCine2Slave, "models/cine2_slave.mdl")
VT_CINE_MONSTER(monster_cine3_scientist, CCine3Scientist, "models/cine3-scientist.mdl")
VT_CINE_MONSTER(monster_cine3_zazezu, CCine3Zazezu, "models/cine3-zazezu.mdl")

#undef VT_CINE_MONSTER

// --- cine_blood ----------------------------------------------------------------------

// Counts its gushes down in its health.
class CCineBlood : public CBaseEntity {
 public:
  void Spawn() override;
  VT_EXPORT void BloodStart(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void BloodGush();
};

LINK_ENTITY_TO_CLASS(cine_blood, CCineBlood)

void CCineBlood::Spawn() {
  pev->solid = SOLID_NOT;
  SetUse(&CCineBlood::BloodStart);
  // BloodGush compares before it decrements, so it runs with 20, 19 and so on down to 0 and then
  // -1: 22 gushes over about 2.1 seconds. A second use does not refill the count.
  pev->health = 20;
}

void CCineBlood::BloodStart(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CCineBlood::BloodGush);
  SetNextThink(0);
}

void CCineBlood::BloodGush() {
  UTIL_MakeVectors(pev->angles);
  // The vectors in gpGlobals are shared by all code that calls UTIL_MakeVectors, so they are
  // copied at once.
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  SetNextThink(kGushInterval);
  // The last gush still happens: the entity goes at the end of the frame,
  // not under this think.
  if (pev->health-- < 0) UTIL_Remove(this);

  // About seven gushes in ten drip; the others send a stream of varying strength.
  if (RANDOM_FLOAT(0, 1) < 0.7f) {
    UTIL_BloodDrips(pev->origin, UTIL_RandomBloodVector(), kRedBlood, 10);
  } else {
    const Vector direction = UTIL_RandomBloodVector();
    UTIL_BloodStream(pev->origin, direction, kRedBlood, RANDOM_LONG(50, 150));
  }
  // About one gush in four leaves no mark on the world.
  if (RANDOM_FLOAT(0, 1) >= 0.75f) return;
  const float sideways = RANDOM_FLOAT(-1, 1) * 0.6f;
  const float ahead = RANDOM_FLOAT(-1, 1) * 0.6f;
  const Vector spray = right * sideways + forward * ahead + Vector(0, 0, -1);
  TraceResult tr;
  // The trace starts 64 units above the origin so that it does not begin inside the floor. With
  // level angles it ends 256 units below the origin and up to 0.6 * 256 = 153.6 units off along
  // each horizontal axis.
  UTIL_TraceLine(pev->origin + Vector(0, 0, 64), pev->origin + spray * 256, ignore_monsters, edict(), &tr);
  // A fraction of 1 means the trace met nothing, so there is no surface to put a decal on.
  if (tr.fraction != 1.0f) UTIL_BloodDecalTrace(&tr, kRedBlood);
}
