// The bullsquid: a ground predator with a spit of acid at range, a bite and a
// tail whip up close. It feeds on what it smells, walking to the scent and
// back, and treats headcrabs as prey it threatens, forgets while something
// else hurts it and gives up when they fight back.
#include "bullsquid.h"

#include <cmath>

#include "game.h"
#include "monsters.h"
#include "skilldata.h"
#include "soundent.h"
#include "weapons.h"
#include "profile_hooks.h"

// Runs a monster that spits, bites, whips and feeds, on top of the schedule system of
// CBaseMonster. Senses become conditions, GetSchedule turns state and conditions into a schedule
// type, GetScheduleOfType maps that to the task lists below, and StartTask and RunTask carry the
// tasks out. The attacks themselves land later, when the animation reaches an event that
// HandleAnimEvent handles. TakeDamage stamps m_flLastHurtTime, which then steers IRelationship,
// IgnoreConditions and Dodge. A spit is an entity of its own that flies, hits and removes itself.
int iSquidSpitSprite;

namespace {

// Numbered past the common tasks, so StartTask and RunTask can tell it from those of the base
// class. The assert stops the build if a change to the common list shifts it.
enum { TASK_SQUID_HOPTURN = LAST_COMMON_TASK + 1 };
static_assert(TASK_SQUID_HOPTURN == TaskOfStockNumber(91));

static_assert(SCHED_SQUID_WALLOW == 48);

constexpr float kSquidReach = 70;
constexpr float kSquidSpitSpeed = 900;
constexpr float kSquidSpitHeight = 256;
// Seconds counted from m_flLastHurtTime, like the next two. Hurt at time 100, it ignores headcrabs
// until 105, ignores smells through 120, and does not dodge again until after 103.
constexpr float kSquidForgetCrabs = 5;
constexpr float kSquidNoSmell = 20;
constexpr float kSquidDodgeGap = 3;
constexpr int kSquidSpitDecal1 = 33;  // "{spit1"; "{spit2" follows it
constexpr int kSquidFeedHint = 10;

const char kSquidPrey[] = "monster_headcrab";


constexpr int kSquidHurt = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
// Feeding breaks off for a new enemy or for damage, but not for a further smell, which would
// restart the walk.
constexpr int kSquidFeedInterrupts = COND_NEW_ENEMY | kSquidHurt;

const Task_t tlSquidRangeAttack1[] = {
    {TASK_STOP_MOVING, 0}, {TASK_FACE_IDEAL, 0}, {TASK_RANGE_ATTACK1, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}};
// The fail schedule is set first, so that when TASK_PATH_TO_ENEMY finds no route the squid falls
// back to spitting from where it stands.
const Task_t tlSquidChaseEnemy[] = {{TASK_SET_FAIL_SCHEDULE, SCHEDULE_RANGE_ATTACK1},
                                    {TASK_PATH_TO_ENEMY, 0},
                                    {TASK_RUN_PATH, 0},
                                    {TASK_WAIT_FOR_MOVEMENT, 0}};
const Task_t tlSquidHurtHop[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SOUND_ALERT, 0}, {TASK_SQUID_HOPTURN, 0}, {TASK_FACE_ENEMY, 0}};
const Task_t tlSquidSeeCrab[] = {
    {TASK_STOP_MOVING, 0}, {TASK_SOUND_ALERT, 0}, {TASK_PLAY_SEQUENCE, ACT_EXCITED}, {TASK_FACE_ENEMY, 0}};

// The walk to a scent and back; the sniffing and the eating in between.
#define VT_SQUID_WALK_TO_SCENT \
  {TASK_STORE_LAST_POSITION, 0}, {TASK_PATH_TO_BEST_SCENT, 0}, {TASK_WALK_PATH, 0}, {TASK_WAIT_FOR_MOVEMENT, 0}
// Goes back to the spot that TASK_STORE_LAST_POSITION saved on the way out, so the two macros
// belong together in this order. TASK_EAT holds off hunger for its number of seconds: the 10 at
// the head of each list covers a walk that fails, the 50 here follows a finished meal.
#define VT_SQUID_WALK_BACK                                                                       \
  {TASK_EAT, 50}, {TASK_PATH_TO_LAST_POSITION, 0}, {TASK_WALK_PATH, 0}, {TASK_WAIT_FOR_MOVEMENT, 0}, \
      {TASK_CLEAR_LAST_POSITION, 0}

const Task_t tlSquidEat[] = {
    {TASK_STOP_MOVING, 0},         {TASK_EAT, 10},
    VT_SQUID_WALK_TO_SCENT,        {TASK_PLAY_SEQUENCE, ACT_EAT},
    {TASK_PLAY_SEQUENCE, ACT_EAT}, {TASK_PLAY_SEQUENCE, ACT_EAT},
    VT_SQUID_WALK_BACK,
};
const Task_t tlSquidSniffAndEat[] = {
    {TASK_STOP_MOVING, 0},         {TASK_EAT, 10},
    {TASK_PLAY_SEQUENCE, ACT_DETECT_SCENT},
    VT_SQUID_WALK_TO_SCENT,        {TASK_PLAY_SEQUENCE, ACT_EAT},
    {TASK_PLAY_SEQUENCE, ACT_EAT}, {TASK_PLAY_SEQUENCE, ACT_EAT},
    VT_SQUID_WALK_BACK,
};
const Task_t tlSquidWallow[] = {
    {TASK_STOP_MOVING, 0}, {TASK_EAT, 10}, VT_SQUID_WALK_TO_SCENT, {TASK_PLAY_SEQUENCE, ACT_INSPECT_FLOOR},
    VT_SQUID_WALK_BACK,
};

#undef VT_SQUID_WALK_TO_SCENT
#undef VT_SQUID_WALK_BACK

// Takes the task array itself, not a pointer, so ARRAYSIZE keeps the count right when a list grows
// or shrinks.
#define VT_SQUID_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

// Light damage is not in the mask, so a scratch does not spoil a spit under way; a heavy hit or
// losing sight of the enemy does.
VT_SQUID_SCHEDULE(slSquidRangeAttack1, tlSquidRangeAttack1,
                  COND_NEW_ENEMY | COND_ENEMY_DEAD | COND_HEAVY_DAMAGE | COND_ENEMY_OCCLUDED | COND_NO_AMMO_LOADED,
                  0, "Squid Range Attack1");
// Each attack condition ends the chase, so the squid stops to spit or bite as soon as it may. The
// sound mask narrows which sounds can raise COND_HEAR_SOUND.
VT_SQUID_SCHEDULE(slSquidChaseEnemy, tlSquidChaseEnemy,
                  COND_NEW_ENEMY | COND_ENEMY_DEAD | COND_SMELL_FOOD | COND_CAN_RANGE_ATTACK1 |
                      COND_CAN_MELEE_ATTACK1 | COND_CAN_MELEE_ATTACK2 | COND_TASK_FAILED | COND_HEAR_SOUND,
                  AISOUND_DANGER | AISOUND_MEAT, "Squid Chase Enemy");
// With an empty interrupt mask, further hits cannot cut the hop short and start it over, as a
// stream of bullets otherwise would.
VT_SQUID_SCHEDULE(slSquidHurtHop, tlSquidHurtHop, 0, 0, "SquidHurtHop");
VT_SQUID_SCHEDULE(slSquidSeeCrab, tlSquidSeeCrab, kSquidHurt, 0, "SquidSeeCrab");
VT_SQUID_SCHEDULE(slSquidEat, tlSquidEat, kSquidFeedInterrupts, AISOUND_CARCASS | AISOUND_MEAT, "SquidEat");
VT_SQUID_SCHEDULE(slSquidSniffAndEat, tlSquidSniffAndEat, kSquidFeedInterrupts, AISOUND_CARCASS | AISOUND_MEAT,
                  "SquidSniffAndEat");
VT_SQUID_SCHEDULE(slSquidWallow, tlSquidWallow, kSquidFeedInterrupts, AISOUND_SCENT_OTHER, "SquidWallow");

#undef VT_SQUID_SCHEDULE

const char *const kSquidAttackSounds[] = {"bullchicken/bc_attack2.wav", "bullchicken/bc_attack3.wav"};

void SquidSound(CBaseEntity *squid, int channel, const char *sample, float attenuation, int pitch) {
  EMIT_SOUND_DYN(squid->edict(), channel, sample, 1, attenuation, 0, pitch);
}

// Null counts as no prey, so callers can pass an empty enemy handle or a missing attacker without
// a check of their own.
bool IsSquidPrey(CBaseEntity *entity) { return entity && FClassnameIs(entity->pev, kSquidPrey); }

// The client reads the fields of TE_SPRITE_SPRAY in this fixed order: position, direction, sprite,
// count, speed, noise. A write added, dropped or resized here would garble all that follows it.
void SquidSpitSpray(const Vector &origin, const Vector &direction, int count, int speed, int noise) {
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &origin.x, nullptr);
  g_engfuncs.write_byte(TE_SPRITE_SPRAY);
  WriteCoords(origin);
  WriteCoords(direction);
  g_engfuncs.write_short(iSquidSpitSprite);
  g_engfuncs.write_byte(count);
  g_engfuncs.write_byte(speed);
  g_engfuncs.write_byte(noise);
  g_engfuncs.message_end();
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_bullchicken, CBullsquid)
LINK_ENTITY_TO_CLASS(squidspit, CSquidSpit)

TYPEDESCRIPTION CBullsquid::m_SaveData[] = {
    DEFINE_FIELD(CBullsquid, m_fCanThreatDisplay, ftBoolean),
    DEFINE_FIELD(CBullsquid, m_flLastHurtTime, ftTime),
    DEFINE_FIELD(CBullsquid, m_flNextSpitTime, ftTime),
};

// Adds the three fields above to what CBaseMonster saves. The two times are ftTime, so a restore
// shifts them to the clock of the loaded game instead of keeping stale absolute values.
IMPLEMENT_SAVERESTORE(CBullsquid, CBaseMonster)

TYPEDESCRIPTION CSquidSpit::m_SaveData[] = {DEFINE_FIELD(CSquidSpit, m_maxFrame, ftInteger)};

IMPLEMENT_SAVERESTORE(CSquidSpit, CBaseEntity)

const char *const CBullsquid::pTossSounds[] = {"bullchicken/bc_bite2.wav", "bullchicken/bc_bite3.wav"};

// ScheduleFromName searches this table by the schedule's name. A new schedule needs an entry here
// as well as a case in GetScheduleOfType.
const Schedule_t *const CBullsquid::m_scheduleList[] = {
    &slSquidRangeAttack1, &slSquidChaseEnemy, &slSquidHurtHop, &slSquidSeeCrab,
    &slSquidEat,          &slSquidSniffAndEat, &slSquidWallow,
};

// --- the spit -------------------------------------------------------------------------

void CSquidSpit::Spawn() {
  // Flies without gravity, which is why Spit can aim in a straight line at the enemy.
  pev->movetype = MOVETYPE_FLY;
  // Set by hand because Shoot makes the entity through GetClassPtr and not by its class name.
  pev->classname = MAKE_STRING("squidspit");
  pev->solid = SOLID_BBOX;
  pev->rendermode = 4;  // alpha-tested
  pev->renderamt = 255;
  g_engfuncs.set_model(edict(), kSquidSpitModel);
  pev->frame = 0;
  // The scale of a spit of size 1. Shoot multiplies it by the size and Touch doubles it to get the
  // size back, so the three must change together.
  pev->scale = 0.5f;
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  // Needs the model index, so it follows set_model. Frames count from 0: a sprite of 5 frames
  // gives 4.
  m_maxFrame = g_engfuncs.model_frame_count(pev->modelindex) - 1;
}

// The first step always leaves frame 0; later ones wrap past the last frame.
void CSquidSpit::Animate() {
  SetNextThink(0.1f);
  const float before = pev->frame;
  // With m_maxFrame at 4 the frame runs 1, 2, 3, 4, and the step to 5 wraps to 0.
  pev->frame += 1;
  if (before != 0 && pev->frame > m_maxFrame) pev->frame = 0;
}

// Gives up quietly when no entity can be had. Spawn comes first because it sets the base scale
// that the size multiplies: 0.5 stays 0.5 for size 1 and becomes 1.0 for size 2. Naming the
// shooter as owner keeps the spit from colliding with the squid it starts in front of.
void CSquidSpit::Shoot(entvars_t *owner, const Vector &start, const Vector &velocity, int size) {
  CSquidSpit *spit = GetClassPtr(static_cast<CSquidSpit *>(nullptr));
  if (!spit) return;
  spit->Spawn();
  UTIL_SetOrigin(spit->pev, start);
  spit->pev->velocity = velocity;
  spit->pev->owner = ENT(owner);
  spit->SetThink(&CSquidSpit::Animate);
  spit->SetNextThink(0.1f);
  spit->pev->scale *= static_cast<float>(size);
}

// The world gets a splash of acid; a creature, the spit's damage.
void CSquidSpit::Touch(CBaseEntity *other) {
  const int pitch = static_cast<int>(RANDOM_FLOAT(90, 110));
  SquidSound(this, CHAN_VOICE, "bullchicken/bc_acid1.wav", ATTN_NORM, pitch);
  SquidSound(this, CHAN_WEAPON, RANDOM_LONG(0, 1) ? "bullchicken/bc_spithit2.wav" : "bullchicken/bc_spithit1.wav",
             ATTN_NORM, pitch);
  if (other->pev->takedamage == DAMAGE_NO) {
    TraceResult tr;
    // Touch is not told where the hit was, so a trace along the flight finds the surface and the
    // normal that the decal and the splash need.
    UTIL_TraceLine(pev->origin, pev->origin + pev->velocity * 10, dont_ignore_monsters, edict(), &tr);
    UTIL_DecalTrace(&tr, kSquidSpitDecal1 + RANDOM_LONG(0, 1));
    SquidSpitSpray(tr.end_position, tr.plane_normal, 5, 30, 80);
  } else {
    // Turns the scale back into the size given to Shoot: 1.0 * 2 is 2, so a spit of size 2 does
    // twice the damage. Without the setting, size changes just the looks.
    const float size = kSquidSpitHurtsBySize ? pev->scale * 2 : 1;
    other->TakeDamage(pev, pev, gSkillData.sk_bullsquid_dmg_spit * size, DMG_GENERIC);
  }
  // Removal waits for the next think, because the engine is still busy with this entity during the
  // touch.
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);
}

// --- the bullsquid ----------------------------------------------------------------------

void CBullsquid::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/bullsquid.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = SmallAlienBlood();
  pev->effects = 0;
  pev->health = CreatureHealth(gSkillData.sk_bullsquid_health);
  m_flFieldOfView = 0.2f;
  m_MonsterState = MS_NONE;
  // Allows one threat display; GetSchedule clears it when the display is used.
  m_fCanThreatDisplay = 1;
  m_flNextSpitTime = gpGlobals->time;
  MonsterInit();
}

void CBullsquid::Precache() {
  // The engine plays only sounds that were precached, so a sample added to a list in this class
  // needs an entry here too.
  static const char *const kSounds[] = {
      "zombie/claw_miss2.wav",          "bullchicken/bc_attack2.wav",      "bullchicken/bc_attack3.wav",
      "bullchicken/bc_die1.wav",        "bullchicken/bc_die2.wav",         "bullchicken/bc_die3.wav",
      "bullchicken/bc_idle1.wav",       "bullchicken/bc_idle2.wav",        "bullchicken/bc_idle3.wav",
      "bullchicken/bc_idle4.wav",       "bullchicken/bc_idle5.wav",        "bullchicken/bc_pain1.wav",
      "bullchicken/bc_pain2.wav",       "bullchicken/bc_pain3.wav",        "bullchicken/bc_pain4.wav",
      "bullchicken/bc_attackgrowl.wav", "bullchicken/bc_attackgrowl2.wav", "bullchicken/bc_attackgrowl3.wav",
      "bullchicken/bc_acid1.wav",       "bullchicken/bc_bite2.wav",        "bullchicken/bc_bite3.wav",
      "bullchicken/bc_spithit1.wav",    "bullchicken/bc_spithit2.wav",
  };
  g_engfuncs.precache_model(CreatureModel("models/bullsquid.mdl"));
  g_engfuncs.precache_model(kSquidSpitModel);
  // SquidSpitSpray sends this index to the clients, so it has to be set before the first spit.
  iSquidSpitSprite = g_engfuncs.precache_model(kSquidSprayModel);
  PrecacheSoundList(kSounds);
}

// --- voice ------------------------------------------------------------------------------

void CBullsquid::IdleSound() {
  static const char *const kIdle[] = {"bullchicken/bc_idle1.wav", "bullchicken/bc_idle2.wav",
                                      "bullchicken/bc_idle3.wav", "bullchicken/bc_idle4.wav",
                                      "bullchicken/bc_idle5.wav"};
  // An attenuation of 1.5 fades faster than ATTN_NORM, so idle noises carry less far than pain or
  // alert.
  SquidSound(this, CHAN_VOICE, RandomSound(kIdle), 1.5f, PITCH_NORM);
}

void CBullsquid::PainSound() {
  static const char *const kPain[] = {"bullchicken/bc_pain1.wav", "bullchicken/bc_pain2.wav",
                                      "bullchicken/bc_pain3.wav", "bullchicken/bc_pain4.wav"};
  const int pitch = RANDOM_LONG(85, 120);
  SquidSound(this, CHAN_VOICE, RandomSound(kPain), ATTN_NORM, pitch);
}

// Reuses two of the idle samples, raised well above the normal pitch of 100 to sound alarmed.
void CBullsquid::AlertSound() {
  static const char *const kAlert[] = {"bullchicken/bc_idle1.wav", "bullchicken/bc_idle2.wav"};
  const int pitch = RANDOM_LONG(140, 160);
  SquidSound(this, CHAN_VOICE, RandomSound(kAlert), ATTN_NORM, pitch);
}

void CBullsquid::DeathSound() {
  static const char *const kDie[] = {"bullchicken/bc_die1.wav", "bullchicken/bc_die2.wav",
                                     "bullchicken/bc_die3.wav"};
  SquidSound(this, CHAN_VOICE, RandomSound(kDie), ATTN_NORM, PITCH_NORM);
}

// Uses the weapon channel, so the spit does not cut off a growl or cry on the voice channel.
void CBullsquid::AttackSound() { SquidSound(this, CHAN_WEAPON, RandomSound(kSquidAttackSounds), ATTN_NORM, PITCH_NORM); }

// --- senses and relationships -------------------------------------------------------------

int CBullsquid::ISoundMask() {
  // Smells travel in the same list as sounds. Without the carcass, meat and other-scent bits here
  // no smell would be noticed and the feeding schedules would not start.
  return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_SCENT_OTHER;
}

int CBullsquid::FValidateHintType(short hintType) {
  if (hintType == kSquidFeedHint) return 1;
  ALERT(at_aiconsole, "Couldn't validate hint type\n");
  return 0;
}

// Something else hurt it lately: headcrabs are nothing to it for a while.
int CBullsquid::IRelationship(CBaseEntity *target) {
  if (gpGlobals->time - m_flLastHurtTime < kSquidForgetCrabs && IsSquidPrey(target)) return R_NONE;
  return CBaseMonster::IRelationship(target);
}

bool CBullsquid::HuntsHeadcrab() { return IsSquidPrey(m_hEnemy); }

// Recently hurt, or hunting a headcrab, it pays no heed to smells.
int CBullsquid::IgnoreConditions() {
  int ignored = CBaseMonster::IgnoreConditions();
  // Masking both smells keeps a fight from being dropped for food, since GetSchedule tests
  // COND_SMELL_FOOD ahead of the attacks.
  if (gpGlobals->time - m_flLastHurtTime <= kSquidNoSmell || HuntsHeadcrab()) ignored = COND_SMELL | COND_SMELL_FOOD;
  return ignored;
}

void CBullsquid::RunAI() {
  CBaseMonster::RunAI();
  // Opens the eyes again, whether they were shut by the 1 in 40 chance below or by
  // BSQUID_AE_BLINK, so a blink lasts about one pass. Sprint follows the base AI to act on the
  // activity it has just settled.
  if (pev->skin != 0) pev->skin = 0;
  if (RANDOM_LONG(0, 39) == 0) pev->skin = 1;
  Sprint();
}

// A sprint over the last stretch to the enemy.
void CBullsquid::Sprint() {
  CBaseEntity *enemy = m_hEnemy;
  if (enemy && m_Activity == ACT_RUN && (pev->origin - enemy->pev->origin).Length2D() < 256) pev->framerate = 1.25f;
}

// Shot at on the run by its enemy from afar, it swerves off its way.
void CBullsquid::Dodge(entvars_t *attacker) {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy || !IsMoving() || !attacker || attacker != enemy->pev) return;
  // Reads the time of the previous hit, since TakeDamage calls this before stamping the new one.
  if (gpGlobals->time - m_flLastHurtTime <= kSquidDodgeGap) return;
  if ((pev->origin - enemy->pev->origin).Length2D() <= 256) return;
  const Vector waypoint = m_Route[m_iRouteIndex].vecLocation;
  const float distance = (waypoint - pev->origin).Length2D();
  Vector apex;
  // Looks for a way round with half the distance to the current waypoint, 150 for one 300 units
  // off. If none is found the route stays as it was. Without the no-simplify flag the detour could
  // be dropped again as needless, because the direct way is open.
  if (FTriangulate(pev->origin, waypoint, distance * 0.5f, enemy, &apex))
    InsertWaypoint(apex, WAYPOINT_DETOUR | WAYPOINT_NO_SIMPLIFY);
}

int CBullsquid::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Must run before the time is stamped below; otherwise the gap would be 0 and Dodge would return
  // each time a non-crab hurt it.
  Dodge(attacker);
  CBaseEntity *by = attacker ? CBaseEntity::Instance(attacker) : nullptr;
  // Damage without an attacker, such as a fall, counts as well, since a null entity is no prey. A
  // headcrab's own attack leaves the time alone.
  if (!IsSquidPrey(by)) m_flLastHurtTime = gpGlobals->time;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// --- attacks ---------------------------------------------------------------------------

int CBullsquid::CheckRangeAttack1(float dot, float distance) {
  // On the move the reach shrinks from 784 to under 512. Returning here also leaves the spit timer
  // untouched.
  if (IsMoving() && distance >= 512) return 0;
  return CanSpit(dot, distance, 64, 784);
}

// Spits only beyond `nearest` and up to `farthest`, at an enemy not far above
// or below; then rests 5 s on the move, half a second standing.
int CBullsquid::CanSpit(float dot, float distance, float nearest, float farthest) {
  if (distance <= nearest || distance > farthest || dot < 0.5f || gpGlobals->time < m_flNextSpitTime) return 0;
  CBaseEntity *enemy = m_hEnemy;
  if (enemy && std::fabs(pev->origin.z - enemy->pev->origin.z) > kSquidSpitHeight) return 0;
  // A yes starts the rest period by itself, so this is not a free query. At time 100 a standing
  // squid is refused until 100.5 and a moving one until 105, even if no spit follows.
  m_flNextSpitTime = gpGlobals->time + (IsMoving() ? 5 : 0.5f);
  return 1;
}

// The whip finishes the weak; the bite is for the healthier.
int CBullsquid::CheckMeleeAttack1(float dot, float distance) {
  CBaseEntity *enemy = m_hEnemy;
  // A dot of 0.7 is about 45 degrees to either side. If the whip does 35, an enemy with 35 health
  // left qualifies and one with 36 is left to the second melee attack.
  return distance <= 85 && dot >= 0.7f && enemy && enemy->pev->health <= gSkillData.sk_bullsquid_dmg_whip;
}

int CBullsquid::CheckMeleeAttack2(float dot, float distance) {
  // Relies on the result of CheckMeleeAttack1 being stored as a condition already, so that one has
  // to be checked first. This keeps the two attacks from being offered together.
  return distance <= 85 && dot >= 0.7f && !HasConditions(COND_CAN_MELEE_ATTACK1);
}

void CBullsquid::Spit(int size) {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return;
  // Fills the global forward, up and right vectors that place the mouth on the next line.
  UTIL_MakeVectors(pev->angles);
  const Vector start = pev->origin + gpGlobals->forward * 37 + gpGlobals->up * 23 + gpGlobals->right * 8;
  Vector direction = UnitOrUp(enemy->pev->origin + enemy->pev->view_ofs - start);
  // A script aims it at its target, or straight ahead.
  if (ScriptAimsAttacks(*this)) direction = ScriptedAimDirection(start, gpGlobals->forward);
  // Spreads the shot by up to 0.05 per axis, about 25 units at a distance of 500. The height is
  // only ever lowered, so the spread does not lift an aim at the eyes over the head.
  direction.x += RANDOM_FLOAT(-0.05f, 0.05f);
  direction.y += RANDOM_FLOAT(-0.05f, 0.05f);
  direction.z += RANDOM_FLOAT(-0.05f, 0);
  AttackSound();
  SquidSpitSpray(start, direction, 15, 210, 25);
  CSquidSpit::Shoot(pev, start, direction * kSquidSpitSpeed, size);
}

// The minus sign on forward drags the victim towards the squid while lifting it. The direction
// vectors are used as the hull trace leaves them; they are not set here.
CBaseEntity *CBullsquid::Bite(float reach, float back, float up) {
  CBaseEntity *hurt = CheckTraceHullAttack(reach, static_cast<int>(gSkillData.sk_bullsquid_dmg_bite), DMG_SLASH);
  if (hurt) {
    hurt->pev->velocity = hurt->pev->velocity - gpGlobals->forward * back;
    hurt->pev->velocity = hurt->pev->velocity + gpGlobals->up * up;
  }
  return hurt;
}

// Whatever is caught is shaken; a player is thrown along the squid's facing.
void CBullsquid::Toss(float reach, const char *const *sounds, int count, float forward, float up) {
  // With 0 damage the trace just reports who is within reach.
  CBaseEntity *victim = CheckTraceHullAttack(reach, 0, 0);
  if (!victim) return;
  const int pitch = static_cast<int>(RANDOM_FLOAT(90, 110));
  // RANDOM_LONG includes both ends, hence count - 1.
  SquidSound(this, CHAN_WEAPON, sounds[RANDOM_LONG(0, count - 1)], ATTN_NORM, pitch);
  UTIL_ScreenShake(victim->pev->origin, 25, 1.5f, 0.7f, 2);
  if (victim->IsPlayer()) {
    UTIL_MakeVectors(pev->angles);
    victim->pev->velocity = victim->pev->velocity + gpGlobals->forward * forward + gpGlobals->up * up;
  }
}

void CBullsquid::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case BSQUID_AE_SPIT:
      Spit();
      break;
    case BSQUID_AE_BITE:
      Bite(kSquidReach, 100, 100);
      break;
    case BSQUID_AE_BLINK:
      pev->skin = 1;
      break;
    case BSQUID_AE_TAILWHIP: {
      CBaseEntity *hurt = CheckTraceHullAttack(kSquidReach, static_cast<int>(gSkillData.sk_bullsquid_dmg_whip),
                                               DMG_CLUB | DMG_ALWAYSGIB);
      if (hurt) {
        hurt->pev->punchangle.z = -20;
        hurt->pev->punchangle.x = 20;
        hurt->pev->velocity = hurt->pev->velocity + gpGlobals->right * 200;
        hurt->pev->velocity = hurt->pev->velocity + gpGlobals->up * 100;
      }
      break;
    }
    case BSQUID_AE_HOP: {
      const float gravity = g_psv_gravity->value;
      // While the ground flag is set the engine treats the squid as standing, and the upward speed
      // below would not lift it off.
      if (pev->flags & FL_ONGROUND) pev->flags &= ~FL_ONGROUND;
      // Gravity times half the flight time is the speed for a hop of 0.625 s on level ground. At a
      // gravity of 800 that is 250 units a second: 250 / 800 up and the same down. The time stays
      // the same under other gravity.
      pev->velocity.z += gravity * 0.625f * 0.5f;
      break;
    }
    case BSQUID_AE_THROW:
      Toss(kSquidReach, pTossSounds, static_cast<int>(ARRAYSIZE(pTossSounds)), 300, 300);
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// --- schedules --------------------------------------------------------------------------

const Schedule_t *CBullsquid::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

// A scent out of sight is sniffed out first; one in view, or none, is eaten.
const Schedule_t *CBullsquid::FoodSchedule() {
  CSound *food = PBestScent();
  if (food && (!FInViewCone(food->m_vecPosition) || !FVisible(food->m_vecPosition)))
    return GetScheduleOfType(SCHED_SQUID_SNIFF_AND_EAT);
  return GetScheduleOfType(SCHED_SQUID_EAT);
}

const Schedule_t *CBullsquid::GetSchedule() {
  switch (m_MonsterState) {
    case MS_ALERT:
      // Damage comes before any smell, so a squid that is hurt hops round to face the trouble
      // before it feeds.
      if (HasConditions(kSquidHurt)) return GetScheduleOfType(SCHED_SQUID_HURTHOP);
      if (HasConditions(COND_SMELL_FOOD)) return FoodSchedule();
      // The wallow walks to the best scent, so one must exist. Food was dealt with above, which
      // leaves the other smells.
      if (HasConditions(COND_SMELL) && PBestScent()) return GetScheduleOfType(SCHED_SQUID_WALLOW);
      break;
    case MS_COMBAT:
      // A dead enemy is left to the base class, which picks what follows.
      if (HasConditions(COND_ENEMY_DEAD)) break;
      if (HasConditions(COND_NEW_ENEMY)) {
        if (m_fCanThreatDisplay && IRelationship(m_hEnemy) == R_HATE) {
          // Cleared before the display starts and set again only by Spawn, so later hated enemies
          // get the ordinary wake-up.
          m_fCanThreatDisplay = 0;
          return GetScheduleOfType(SCHED_SQUID_SEECRAB);
        }
        return GetScheduleOfType(SCHEDULE_WAKE_ANGRY);
      }
      // Food outranks attacking: a squid not hurt for 20 s and not after a headcrab leaves the
      // fight to eat.
      if (HasConditions(COND_SMELL_FOOD)) return FoodSchedule();
      if (HasConditions(COND_CAN_RANGE_ATTACK1)) return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
      if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
      if (HasConditions(COND_CAN_MELEE_ATTACK2)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK2);
      return GetScheduleOfType(SCHEDULE_CHASE_ENEMY);
    default:
      break;
  }
  return CBaseMonster::GetSchedule();
}

const Schedule_t *CBullsquid::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_CHASE_ENEMY: return &slSquidChaseEnemy;
    case SCHEDULE_RANGE_ATTACK1: return &slSquidRangeAttack1;
    case SCHED_SQUID_HURTHOP: return &slSquidHurtHop;
    case SCHED_SQUID_SEECRAB: return &slSquidSeeCrab;
    case SCHED_SQUID_EAT: return &slSquidEat;
    case SCHED_SQUID_SNIFF_AND_EAT: return &slSquidSniffAndEat;
    case SCHED_SQUID_WALLOW: return &slSquidWallow;
    default: return CBaseMonster::GetScheduleOfType(type);
  }
}

// A headcrab that fights back is not worth it: it is dropped as the enemy.
MONSTERSTATE CBullsquid::GetIdealState() {
  // IScheduleFlags holds just the conditions that the current schedule lists as interrupts. So the
  // crab is dropped during slSquidSeeCrab, which lists both kinds of damage, but not during
  // slSquidChaseEnemy, which lists neither.
  if (m_MonsterState == MS_COMBAT && HuntsHeadcrab() && (IScheduleFlags() & kSquidHurt)) {
    // Cleared before the base class is asked, so that it judges the state without the crab. Its
    // answer is the one returned.
    m_hEnemy = nullptr;
    m_IdealMonsterState = MS_ALERT;
  }
  m_IdealMonsterState = CBaseMonster::GetIdealState();
  return m_IdealMonsterState;
}

// --- tasks ------------------------------------------------------------------------------

void CBullsquid::StartTask(const Task_t *task) {
  // Set before the switch, so that a TaskComplete or TaskFail inside a case is not overwritten.
  m_iTaskStatus = TS_RUNNING;
  switch (task->iTask) {
    case TASK_PATH_TO_ENEMY: {
      CBaseEntity *enemy = m_hEnemy;
      // A missing enemy fails the task just like a missing route, and in the chase either one
      // leads to the fail schedule.
      if (enemy && BuildRoute(enemy->pev->origin, WAYPOINT_TO_ENEMY, enemy)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToEnemy failed!!\n");
        TaskFail();
      }
      break;
    }
    // Starts the animation and the turn; the leap itself comes from BSQUID_AE_HOP. It turns to
    // where the enemy was last known to be, so it needs no enemy in sight.
    case TASK_SQUID_HOPTURN:
      SetActivity(ACT_HOP);
      MakeIdealYaw(m_vecEnemyLKP);
      break;
    case TASK_MELEE_ATTACK2: {
      static const char *const kGrowl[] = {"bullchicken/bc_attackgrowl.wav", "bullchicken/bc_attackgrowl2.wav",
                                           "bullchicken/bc_attackgrowl3.wav"};
      SquidSound(this, CHAN_VOICE, RandomSound(kGrowl), ATTN_NORM, PITCH_NORM);
      CBaseMonster::StartTask(task);
      break;
    }
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

void CBullsquid::RunTask(const Task_t *task) {
  if (task->iTask != TASK_SQUID_HOPTURN) {
    CBaseMonster::RunTask(task);
    return;
  }
  // Aims and turns anew on each pass. The task ends with the animation, even if the turn is not
  // finished; TASK_FACE_ENEMY, next in the schedule, does the rest.
  MakeIdealYaw(m_vecEnemyLKP);
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  if (m_fSequenceFinished) TaskComplete();
}
