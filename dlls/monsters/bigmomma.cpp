// The big mother: a boss the map leads along a chain of nodes. At each node
// she may play sequences, fire the node's targets and take a new health; she
// cannot die before the path is done. On the way she slashes, lobs acid from
// her sack and gives birth to baby crabs.
#include "bigmomma.h"

#include <cmath>
#include <cstdlib>

#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "profile_hooks.h"

// Leads a monster along named nodes through one schedule and supplies the node and acid projectile
// entities it needs. Each round of the node tasks looks up the name in pev->netname, walks there,
// waits, plays sequences, and ends in NodeReach, which takes health and the next name from the
// node. The MEM_BM flags tie fighting to the path: a blow that would kill sets the advance flag,
// and NodeReach clears it. Attacks split in two: a check decides, and an animation event later
// acts, with the mortar's velocity kept between them in pev->movedir. Precache must run first,
// since it fills the sprite indices the sprays send.
int gSpitSprite = 0;
int gSpitDebrisSprite = 0;

namespace {

// HandleAnimEvent compares these with the numbers stored in the model's animations, so a value
// cannot change without the model. A number not handled there goes to the base class.
enum {
  BM_AE_STEP1 = 1,
  BM_AE_STEP2 = 2,
  BM_AE_STEP3 = 3,
  BM_AE_STEP4 = 4,
  BM_AE_SACK = 5,
  BM_AE_DEATHSOUND = 6,
  BM_AE_MELEE_ATTACKBR = 8,
  BM_AE_MELEE_ATTACKBL = 9,
  BM_AE_MELEE_ATTACK1 = 10,
  BM_AE_MORTAR_ATTACK1 = 11,
  BM_AE_LAY_CRAB = 12,
  BM_AE_JUMP_FORWARD = 13,
  BM_AE_SCREAM = 14,
  BM_AE_PAIN_SOUND = 15,
  BM_AE_ATTACK_SOUND = 16,
  BM_AE_BIRTH_SOUND = 17,
  BM_AE_EARLY_TARGET = 50,
};

// Numbered from just past the common tasks, so the switches in StartTask and RunTask can pass
// whatever they do not know to the base without a clash.
enum {
  TASK_BM_MOVE_TO_NODE_RANGE = LAST_COMMON_TASK + 1,
  TASK_BM_FIND_NODE,
  TASK_BM_PLAY_NODE_PRESEQUENCE,
  TASK_BM_PLAY_NODE_SEQUENCE,
  TASK_BM_PROCESS_NODE,
  TASK_BM_WAIT_NODE,
  TASK_BM_NODE_DELAY,
  TASK_BM_NODE_YAW,
};
// The numbers run on without gaps, so this stops the build if a task is added or dropped above, or
// if the common tasks shift. Swapping two of the earlier ones would not be caught.
static_assert(TASK_BM_NODE_YAW == TaskOfStockNumber(98));

enum { SCHED_BM_NODE = LAST_COMMON_SCHEDULE + 1, SCHED_BM_NODE_FAIL };
// The failure schedule is the second past the common ones, so 44 holds just while
// LAST_COMMON_SCHEDULE is 42.
static_assert(SCHED_BM_NODE_FAIL == 44);

// Spawn flags of a node.
enum { SF_BM_NODE_RUN = 1, SF_BM_NODE_WAIT_FOREVER = 2 };

// Marks the mortar's blast. CBigMomma::TakeDamage tests this bit to ignore her own acid, so it
// must stay distinct from the damage bits other attacks use.
constexpr int kBMAcid = 0x100000;
constexpr float kBMSlashReach = 170;
constexpr float kBMMortarRange = 800;
// Both the arc check and the launch start from this height; if they differed, the velocity worked
// out by one would miss when used by the other.
constexpr float kBMSackHeight = 180;
constexpr int kBMDecalBirth = 40;
constexpr int kBMDecalSpit = 41;
constexpr int kBMSprayMany = 24;
const char kBMSpitModel[] = "sprites/mommaspit.spr";

// A slash's shove of the victim: along forward, up and right.
struct BMSlash {
  int event;
  float forward;
  float up;
  float right;
};

// HandleAnimEvent searches this table before its switch, which is why these three events have no
// case there. A negative last number shoves to her left.
const BMSlash kBMSlashes[] = {
    {BM_AE_MELEE_ATTACKBR, 150, 250, -200},
    {BM_AE_MELEE_ATTACKBL, 150, 250, 200},
    {BM_AE_MELEE_ATTACK1, 220, 200, 0},
};

// The order carries meaning. The fail schedule is set before anything can fail, the yaw is chosen
// before TASK_FACE_IDEAL turns to it, and the node is processed last, so its health, targets and
// next name take effect after the wait and the sequence.
const Task_t tlBigNode[] = {
    {TASK_SET_FAIL_SCHEDULE, SCHED_BM_NODE_FAIL},
    {TASK_STOP_MOVING, 0},
    {TASK_BM_FIND_NODE, 0},
    {TASK_BM_PLAY_NODE_PRESEQUENCE, 0},
    {TASK_BM_MOVE_TO_NODE_RANGE, 0},
    {TASK_STOP_MOVING, 0},
    {TASK_BM_NODE_YAW, 0},
    {TASK_FACE_IDEAL, 0},
    {TASK_BM_WAIT_NODE, 0},
    {TASK_BM_PLAY_NODE_SEQUENCE, 0},
    {TASK_BM_PROCESS_NODE, 0},
    {TASK_SET_ACTIVITY, ACT_IDLE},
};
// Both masks are 0, so no condition or sound interrupts the walk; it ends when its tasks run out
// or one of them fails.
const Schedule_t slBigNode = {tlBigNode, static_cast<int32_t>(ARRAYSIZE(tlBigNode)), 0, 0, "Big Node"};

const Task_t tlNodeFail[] = {{TASK_BM_NODE_DELAY, 10}, {TASK_SET_ACTIVITY, ACT_IDLE}};
const Schedule_t slNodeFail = {tlNodeFail, static_cast<int32_t>(ARRAYSIZE(tlNodeFail)), 0, 0, "NodeFail"};

// A map string for the console: unset reads as "".
const char *BMText(string_t text) { return FStringNull(text) ? "" : STRING(text); }

}  // namespace

// --- path nodes ---------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(info_bigmomma, CInfoBM)

TYPEDESCRIPTION CInfoBM::m_SaveData[] = {
    DEFINE_FIELD(CInfoBM, m_preSequence, ftString),
};

IMPLEMENT_SAVERESTORE(CInfoBM, CPointEntity)

void CInfoBM::KeyValue(KeyValueData *kvd) {
  // Apart from the pre-sequence, the keys are kept in borrowed entity fields: scale is the reach
  // radius, speed the wait in seconds, message the targets to fire and netname the sequence.
  // CBigMomma reads them back under those names.
  const char *key = kvd->szKeyName;
  if (FStrEq(key, "radius")) {
    pev->scale = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(key, "reachdelay")) {
    pev->speed = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(key, "reachtarget")) {
    pev->message = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "reachsequence")) {
    pev->netname = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "presequence")) {
    m_preSequence = ALLOC_STRING(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    // Leaves before the line below, so a key this class does not know is marked handled or not by
    // the base alone.
    return;
  }
  kvd->fHandled = 1;
}

// --- mortar -------------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(bmortar, CBMortar)

TYPEDESCRIPTION CBMortar::m_SaveData[] = {
    DEFINE_FIELD(CBMortar, m_maxFrame, ftInteger),
};

IMPLEMENT_SAVERESTORE(CBMortar, CBaseEntity)

void MortarSpray(const Vector &position, const Vector &direction, int sprite, int count) {
  // The client reads the fields by position, so their order and widths must not change, and no
  // other message may begin before message_end. The position also picks the receivers: clients
  // whose visible set includes it.
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &position.x, nullptr);
  g_engfuncs.write_byte(TE_SPRITE_SPRAY);
  WriteCoords(position);
  WriteCoords(direction);
  g_engfuncs.write_short(sprite);
  g_engfuncs.write_byte(count);
  g_engfuncs.write_byte(130);
  g_engfuncs.write_byte(80);
  g_engfuncs.message_end();
}

void CBMortar::Spawn() {
  pev->movetype = MOVETYPE_TOSS;
  pev->classname = MAKE_STRING("bmortar");
  pev->solid = SOLID_BBOX;
  pev->rendermode = 4;
  pev->renderamt = 255;
  g_engfuncs.set_model(edict(), kBMSpitModel);
  pev->frame = 0;
  pev->scale = 0.5f;
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  // Frames count from 0, so the last is one less than the count. The model must be set first, as
  // that is what fills pev->modelindex.
  m_maxFrame = g_engfuncs.model_frame_count(pev->modelindex) - 1;
  // Holds back the trail for the first 0.4 seconds of flight; Animate then reuses the field as its
  // spray timer.
  pev->dmgtime = gpGlobals->time + 0.4f;
}

// Returns null when no entity could be made, so callers must test the result. Spawn runs first
// because it sets a scale of 0.5 that is replaced here by 2.5. The owner is the one Touch credits
// with the blast.
CBMortar *CBMortar::Shoot(edict_t *owner, const Vector &start, const Vector &velocity) {
  CBMortar *mortar = GetClassPtr(static_cast<CBMortar *>(nullptr));
  if (!mortar) return nullptr;
  mortar->Spawn();
  UTIL_SetOrigin(mortar->pev, start);
  mortar->pev->velocity = velocity;
  mortar->pev->owner = owner;
  mortar->pev->scale = 2.5f;
  mortar->SetThink(&CBMortar::Animate);
  mortar->SetNextThink(0.1f);
  return mortar;
}

// A trail of spray behind it, and its frames over and over.
void CBMortar::Animate() {
  SetNextThink(0.1f);
  // Thinks come every 0.1 seconds, but the spray is held to gaps of at least 0.2. It is thrown
  // backwards, against the direction of flight.
  if (gpGlobals->time > pev->dmgtime) {
    pev->dmgtime = gpGlobals->time + 0.2f;
    MortarSpray(pev->origin, pev->velocity.Normalize() * -1, gSpitSprite, 3);
  }
  // With m_maxFrame 3 the frame goes 0, 1, 2, 3; the next step makes it 4, which is past the last
  // and becomes 0 within the same call.
  if (pev->frame++ != 0 && pev->frame > static_cast<float>(m_maxFrame)) pev->frame = 0;
}

void CBMortar::Touch(CBaseEntity *other) {
  const int pitch = static_cast<int>(RANDOM_FLOAT(90, 110));
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "bullchicken/bc_acid1.wav", 1, ATTN_NORM, 0, pitch);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RANDOM_LONG(0, 1) ? "bullchicken/bc_spithit2.wav" : "bullchicken/bc_spithit1.wav",
                 1, ATTN_NORM, 0, pitch);
  if (other->IsBSPModel()) {
    TraceResult tr;
    // Looks a little ahead along the flight for the surface that was struck, since the decal and
    // the spray need its end point and normal. Against a creature there is no such surface, and
    // the spray goes back the way the mortar came.
    UTIL_TraceLine(pev->origin, pev->origin + pev->velocity * 10, dont_ignore_monsters, edict(), &tr);
    UTIL_DecalTrace(&tr, kBMDecalSpit);
    MortarSpray(tr.end_position, tr.plane_normal, gSpitSprite, kBMSprayMany);
  } else {
    MortarSpray(pev->origin, pev->velocity.Normalize() * -1, gSpitSprite, kBMSprayMany);
  }
  ::RadiusDamage(pev->origin, pev, VARS(pev->owner), gSkillData.sk_bigmomma_dmg_blast,
                 gSkillData.sk_bigmomma_radius_blast, CLASS_NONE, kBMAcid);
  UTIL_Remove(this);
}

// Finds the velocity that lobs something from start to target, or a zero vector when there is no
// arc; callers test for that zero. The peak lies above the midpoint, at maxHeight or at the
// ceiling if that is lower, and the straight line from start to the peak must be clear.
Vector VecCheckSplatToss(entvars_t *pev, const Vector &start, const Vector &target, float maxHeight) {
  float gravity = g_engfuncs.cvar_float("sv_gravity");
  const Vector mid = (start + target) * 0.5f;
  TraceResult tr;
  UTIL_TraceLine(mid, mid + Vector(0, 0, maxHeight), ignore_monsters, ENT(pev), &tr);
  const Vector apex = tr.end_position;
  UTIL_TraceLine(start, apex, dont_ignore_monsters, ENT(pev), &tr);
  if (tr.fraction != 1.0f) return Vector(0, 0, 0);
  // Keeps the division by gravity below finite when the server runs with none.
  if (gravity < 0.1f) gravity = 0.1f;
  // Aims 15 units under the traced peak, so the arc turns over before it meets a ceiling there.
  const float height = apex.z - start.z - 15;
  // A ceiling too low above the launch point leaves no arc to throw.
  if (height < 0) return Vector(0, 0, 0);
  const float up = std::sqrt(2 * gravity * height);
  const float time = up / gravity;
  // A height of exactly 0 passes the test above but gives no rise time, and the next line divides
  // by it.
  if (time <= 0) return Vector(0, 0, 0);
  // Half the distance is covered during the rise and the rest during the fall. With gravity 800
  // and height 100, up is sqrt(160000) = 400 and time 0.5; a target 400 units away along x then
  // needs 200 / 0.5 = 400 along x.
  return Vector((target.x - start.x) * 0.5f / time, (target.y - start.y) * 0.5f / time, up);
}

// --- the big mother -----------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_bigmomma, CBigMomma)

TYPEDESCRIPTION CBigMomma::m_SaveData[] = {
    DEFINE_FIELD(CBigMomma, m_nodeTime, ftTime),
    DEFINE_FIELD(CBigMomma, m_crabTime, ftTime),
    DEFINE_FIELD(CBigMomma, m_mortarTime, ftTime),
    DEFINE_FIELD(CBigMomma, m_painSoundTime, ftTime),
    DEFINE_FIELD(CBigMomma, m_crabCount, ftInteger),
    DEFINE_ARRAY(CBigMomma, m_crabs, ftHandle, CBigMomma::kMaxCrabs),
};

IMPLEMENT_SAVERESTORE(CBigMomma, CBaseMonster)

const char *const CBigMomma::pChildDieSounds[] = {"gonarch/gon_childdie1.wav", "gonarch/gon_childdie2.wav",
                                                  "gonarch/gon_childdie3.wav"};
const char *const CBigMomma::pSackSounds[] = {"gonarch/gon_sack1.wav", "gonarch/gon_sack2.wav",
                                              "gonarch/gon_sack3.wav"};
const char *const CBigMomma::pDeathSounds[] = {"gonarch/gon_die1.wav"};
const char *const CBigMomma::pAttackSounds[] = {"gonarch/gon_attack1.wav", "gonarch/gon_attack2.wav",
                                                "gonarch/gon_attack3.wav"};
const char *const CBigMomma::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                   "zombie/claw_strike3.wav"};
const char *const CBigMomma::pBirthSounds[] = {"gonarch/gon_birth1.wav", "gonarch/gon_birth2.wav",
                                               "gonarch/gon_birth3.wav"};
const char *const CBigMomma::pAlertSounds[] = {"gonarch/gon_alert1.wav", "gonarch/gon_alert2.wav",
                                               "gonarch/gon_alert3.wav"};
const char *const CBigMomma::pPainSounds[] = {"gonarch/gon_pain2.wav", "gonarch/gon_pain4.wav",
                                              "gonarch/gon_pain5.wav"};
const char *const CBigMomma::pFootSounds[] = {"gonarch/gon_step1.wav", "gonarch/gon_step2.wav",
                                              "gonarch/gon_step3.wav"};
// ScheduleFromName searches this list, so a schedule added above must be entered here to be found
// by its name.
const Schedule_t *const CBigMomma::m_scheduleList[] = {&slBigNode, &slNodeFail};

void CBigMomma::Sound(int channel, const char *sample, int pitch) {
  EMIT_SOUND_DYN(edict(), channel, sample, 1, ATTN_NORM, 0, pitch);
}

void CBigMomma::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/big_mom.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = LargeAlienBlood(this);
  // The starting health; a node that carries health of its own replaces it in NodeReach.
  pev->health = CreatureHealth(150 * gSkillData.sk_bigmomma_health_factor);
  pev->view_ofs = Vector(0, 0, 128);
  m_flFieldOfView = 0.3f;
  m_MonsterState = MS_NONE;
  MonsterInit();
}

void CBigMomma::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/big_mom.mdl"));
  PrecacheSoundList(pChildDieSounds);
  PrecacheSoundList(pSackSounds);
  PrecacheSoundList(pDeathSounds);
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pBirthSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pFootSounds);
  // LayHeadcrab creates these during play, when it is too late to precache their models and
  // sounds.
  UTIL_PrecacheOther("monster_babycrab");
  g_engfuncs.precache_model(kBMSpitModel);
  // The index is given out anew for each map, so it is stored again at each precache.
  gSpitSprite = g_engfuncs.precache_model("sprites/mommaspout.spr");
  gSpitDebrisSprite = g_engfuncs.precache_model("sprites/mommablob.spr");
  g_engfuncs.precache_sound("bullchicken/bc_acid1.wav");
  g_engfuncs.precache_sound("bullchicken/bc_spithit1.wav");
  g_engfuncs.precache_sound("bullchicken/bc_spithit2.wav");
}

void CBigMomma::Activate() {
  CBaseMonster::Activate();
  // Holding no node, she is marked to advance, and TASK_BM_FIND_NODE then looks up pev->netname as
  // it stands. If a node is already held, the mark is left as it was.
  if (!m_hTargetEnt.Get()) Remember(MEM_BM_ADVANCE_NODE);
}

// Her hull from Spawn is just 64 units wide and high, which lets her move through the map. This
// wider box, 190 units each way, lets traces and touches find the legs and sack that reach outside
// it.
void CBigMomma::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-95, -95, 0);
  pev->absmax = pev->origin + Vector(95, 95, 190);
}

// --- children -----------------------------------------------------------------------------

int CBigMomma::CountCrabs() {
  // Counts afresh from the handles instead of keeping a running total, so a crab removed without a
  // notice drops out as well. m_crabCount is merely the latest result.
  int living = 0;
  for (const EHANDLE &crab : m_crabs) living += crab.Get() != nullptr;
  m_crabCount = living;
  return living;
}

void CBigMomma::DeathNotice(entvars_t *child) {
  // Frees the dead crab's slot, which makes room for another birth. A null child frees none,
  // though the recount and the cry still follow.
  for (EHANDLE &crab : m_crabs)
    if (child && crab.Get() == ENT(child)) crab = nullptr;
  CountCrabs();
  if (IsAlive()) {
    const char *sample = RandomSound(pChildDieSounds);
    Sound(CHAN_WEAPON, sample, RANDOM_LONG(95, 105));
  }
}

// Brought into another level, she starts her family anew.
void CBigMomma::OverrideReset() {
  for (EHANDLE &crab : m_crabs) crab = nullptr;
  m_crabCount = 0;
}

// Her crabs outlive her: none of them is left naming her slot, which a
// newcomer may take.
void CBigMomma::UpdateOnRemove() {
  for (EHANDLE &crab : m_crabs) {
    if (CBaseEntity *child = crab) {
      // A crab that has since been given another owner keeps it.
      if (child->pev->owner == edict()) child->pev->owner = nullptr;
    }
    crab = nullptr;
  }
  CBaseMonster::UpdateOnRemove();
}

// Called from the birth animation. The crab gets her as its owner, which is how Slash knows to
// spare it. If none could be created, the timer, the decal and the sound go ahead regardless.
void CBigMomma::LayHeadcrab() {
  CBaseEntity *crab = CBaseEntity::Create("monster_babycrab", pev->origin, pev->angles, edict());
  if (crab) {
    crab->pev->spawnflags |= MONSTER_SF_NO_DROP;
    for (EHANDLE &slot : m_crabs) {
      if (slot.Get()) continue;
      slot = crab;
      break;
    }
  }
  // Crabs come in pairs, with a long rest after each pair.
  if (HasMemory(MEM_BM_CRAB_PAIR)) {
    // A first birth at time 100 allows the next from 100.5 to 102.5; if the second comes at 102,
    // the rest lasts until somewhere from 107 to 112.
    m_crabTime = gpGlobals->time + RANDOM_FLOAT(5, 10);
    Forget(MEM_BM_CRAB_PAIR);
  } else {
    m_crabTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 2.5f);
    Remember(MEM_BM_CRAB_PAIR);
  }
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, 100), ignore_monsters, edict(), &tr);
  UTIL_DecalTrace(&tr, kBMDecalBirth);
  const char *sample = RandomSound(pBirthSounds);
  Sound(CHAN_WEAPON, sample, 100 + RANDOM_LONG(-5, 5));
  CountCrabs();
}

// --- damage -------------------------------------------------------------------------------

void CBigMomma::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                            int damage_bits) {
  if (tr->hit_group == 1) {
    // The sack takes the damage unchanged; just the cry is limited, to one in 1 to 3 seconds.
    if (gpGlobals->time > m_painSoundTime) {
      m_painSoundTime = gpGlobals->time + RANDOM_LONG(1, 3);
      const char *sample = RandomSound(pPainSounds);
      Sound(CHAN_VOICE, sample, RANDOM_LONG(95, 105));
    }
  } else {
    // Anywhere but the sack only stings.
    damage = 0.1f;
    // The first hit at a given game time always sparks, and further hits at that same time, such
    // as the pellets of one shot, do so 1 time in 11. pev->dmgtime remembers the time of the last
    // spark.
    if (pev->dmgtime != gpGlobals->time || RANDOM_LONG(0, 10) < 1) {
      UTIL_Ricochet(tr->end_position, RANDOM_FLOAT(1, 2));
      pev->dmgtime = gpGlobals->time;
    }
  }
  CBaseMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

// Before the end of her path no blow kills her: it sends her on instead.
int CBigMomma::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Comes before the health test, so her own acid cannot push her on to the next node either.
  if (damage_bits & kBMAcid) damage = 0;
  if (!HasMemory(MEM_BM_PATH_FINISHED) && damage >= pev->health) {
    // Health is raised just above the blow: with 40 left and a blow of 60 it becomes 61, and 1
    // remains once the base takes off the full 60. The mark then sends her on, and NodeReach may
    // give her new health.
    pev->health = damage + 1;
    Remember(MEM_BM_ADVANCE_NODE);
    ALERT(at_aiconsole, "BM: Finished node health!!!\n");
  }
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// --- attacks ------------------------------------------------------------------------------

int CBigMomma::CheckMeleeAttack1(float dot, float distance) { return dot >= 0.7f && distance <= kBMSlashReach; }

// A crab needs room at her feet and fewer than twenty brothers alive.
int CBigMomma::CheckMeleeAttack2(float, float) {
  if (gpGlobals->time <= m_crabTime || CountCrabs() >= kMaxCrabs) return 0;
  // Two places are enough: she may fill one herself, and any other monster in the box then shows
  // up in the second.
  CBaseEntity *list[2];
  const int count = UTIL_EntitiesInBox(list, 2, pev->origin + Vector(-32, -32, 0), pev->origin + Vector(32, 32, 0),
                                       FL_MONSTER);
  for (int i = 0; i < count; ++i)
    if (list[i] != this) return 0;
  return 1;
}

int CBigMomma::CheckRangeAttack1(float, float distance) {
  CBaseEntity *enemy = m_hEnemy;
  if (distance > kBMMortarRange || gpGlobals->time <= m_mortarTime || !enemy) return 0;
  const Vector start = pev->origin + Vector(0, 0, kBMSackHeight);
  const Vector target = enemy->BodyTarget(pev->origin);
  // The check also stores the throw: LaunchMortar uses this velocity when the animation reaches
  // its event. The peak height is drawn anew each time, so a throw refused now may be found at a
  // later check.
  pev->movedir = VecCheckSplatToss(pev, start, target, RANDOM_FLOAT(150, 500));
  return pev->movedir != Vector(0, 0, 0);
}

void CBigMomma::LaunchMortar() {
  m_mortarTime = gpGlobals->time + RANDOM_FLOAT(2, 15);
  const Vector start = pev->origin + Vector(0, 0, kBMSackHeight);
  Vector velocity = pev->movedir;
  // A script lobs it onto its target when the arc is clear.
  CBaseEntity *target = m_hTargetEnt;
  // If no arc reaches the script's target, the velocity from the last range check stands.
  if (ScriptAimsAttacks(*this) && target) {
    const Vector toss = VecCheckSplatToss(pev, start, target->pev->origin, RANDOM_FLOAT(150, 500));
    if (toss != Vector(0, 0, 0)) velocity = toss;
  }
  const char *sample = RandomSound(pSackSounds);
  Sound(CHAN_WEAPON, sample, 100 + RANDOM_LONG(-5, 5));
  // A factor of 1 gives the mortar the full sv_gravity, the value VecCheckSplatToss reckoned with.
  if (CBMortar *mortar = CBMortar::Shoot(edict(), start, velocity)) mortar->pev->gravity = 1;
  MortarSpray(start, Vector(0, 0, 1), gSpitSprite, kBMSprayMany);
}

// The first creature or player in reach ahead, sparing her and her crabs.
void CBigMomma::Slash(const Vector &push) {
  // Relies on gpGlobals->forward, so the caller must have run UTIL_MakeVectors on her angles just
  // before, as HandleAnimEvent does.
  const Vector centre = pev->origin + gpGlobals->forward * 128;
  CBaseEntity *list[8];
  const int count = UTIL_EntitiesInBox(list, 8, centre - Vector(64, 64, 0), centre + Vector(64, 64, 64),
                                       FL_MONSTER | FL_CLIENT);
  CBaseEntity *victim = nullptr;
  for (int i = 0; i < count && !victim; ++i)
    if (list[i] != this && list[i]->pev->owner != edict()) victim = list[i];
  if (!victim) return;
  victim->TakeDamage(pev, pev, gSkillData.sk_bigmomma_dmg_slash, DMG_CRUSH | DMG_SLASH);
  victim->pev->punchangle.x = 15;
  victim->pev->velocity = victim->pev->velocity + push;
  // While the victim counts as standing on the ground, the upward part of the shove would be lost.
  victim->pev->flags &= ~FL_ONGROUND;
  const char *sample = RandomSound(pAttackHitSounds);
  Sound(CHAN_WEAPON, sample, 100 + RANDOM_LONG(-5, 5));
}

void CBigMomma::HandleAnimEvent(MonsterEvent_t *event) {
  for (const BMSlash &slash : kBMSlashes) {
    if (slash.event != event->event) continue;
    UTIL_MakeVectors(pev->angles);
    Slash(gpGlobals->forward * slash.forward + Vector(0, 0, slash.up) + gpGlobals->right * slash.right);
    return;
  }
  switch (event->event) {
    case BM_AE_STEP1:
    case BM_AE_STEP3: {
      const char *sample = RandomSound(pFootSounds);
      Sound(CHAN_ITEM, sample, RANDOM_LONG(95, 105));
      break;
    }
    // Steps 2 and 4 use another channel than 1 and 3, so one footfall does not cut off the sound
    // of the one before.
    case BM_AE_STEP2:
    case BM_AE_STEP4: {
      const char *sample = RandomSound(pFootSounds);
      Sound(CHAN_BODY, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_SACK:
      if (RANDOM_LONG(0, 100) < 30) {
        const char *sample = RandomSound(pSackSounds);
        Sound(CHAN_BODY, sample, RANDOM_LONG(95, 105));
      }
      break;
    case BM_AE_DEATHSOUND: {
      const char *sample = RandomSound(pDeathSounds);
      Sound(CHAN_VOICE, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_MORTAR_ATTACK1:
      LaunchMortar();
      break;
    case BM_AE_LAY_CRAB:
      LayHeadcrab();
      break;
    case BM_AE_JUMP_FORWARD:
      // Lifted one unit and taken off the ground first, so that the floor does not hold back the
      // leap.
      pev->flags &= ~FL_ONGROUND;
      UTIL_SetOrigin(pev, pev->origin + Vector(0, 0, 1));
      UTIL_MakeVectors(pev->angles);
      pev->velocity = gpGlobals->forward * 200 + gpGlobals->up * 500;
      break;
    case BM_AE_SCREAM: {
      const char *sample = RandomSound(pAlertSounds);
      Sound(CHAN_VOICE, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_PAIN_SOUND: {
      const char *sample = RandomSound(pPainSounds);
      Sound(CHAN_VOICE, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_ATTACK_SOUND: {
      const char *sample = RandomSound(pAttackSounds);
      Sound(CHAN_WEAPON, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_BIRTH_SOUND: {
      const char *sample = RandomSound(pBirthSounds);
      Sound(CHAN_BODY, sample, RANDOM_LONG(95, 105));
      break;
    }
    case BM_AE_EARLY_TARGET: {
      CBaseEntity *node = Node();
      if (node && !FStringNull(node->pev->message)) FireTargets(STRING(node->pev->message), this, this, USE_TOGGLE, 0);
      // Tells NodeReach that this node's targets have been fired during the sequence, so they are
      // not toggled a second time.
      Remember(MEM_BM_FIRED_NODE);
      break;
    }
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// --- the path -----------------------------------------------------------------------------

// A name that finds no node ends the path: she lets go of the last node, so
// she neither walks back to it nor fires its targets again, and can die.
void CBigMomma::NodeStart(string_t name) {
  // The engine's search can answer with the world entity instead of null when nothing matches,
  // hence FNullEnt. The first entity of that name is taken, whatever its class; NodeSequence
  // allows for that.
  pev->netname = name;
  if (!FStringNull(name)) {
    edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(name));
    CBaseEntity *node = FNullEnt(found) ? nullptr : ObjectOf(found);
    if (node) {
      Remember(MEM_BM_HAS_NODE);
      m_hTargetEnt = node;
      return;
    }
  }
  ALERT(at_aiconsole, "BM: Finished the path!!\n");
  // This flag is what TakeDamage tests before it spares her, so from now on a blow can kill.
  Remember(MEM_BM_PATH_FINISHED);
  Forget(MEM_BM_ADVANCE_NODE);
  m_hTargetEnt = nullptr;
}

void CBigMomma::NodeReach() {
  Forget(MEM_BM_ADVANCE_NODE);
  CBaseEntity *node = Node();
  if (!node) return;
  // A node with health 200 and a factor of 1.5 gives her 300, as both current and full health. A
  // node with 0 leaves her health alone.
  if (node->pev->health != 0) {
    pev->health = node->pev->health * gSkillData.sk_bigmomma_health_factor;
    pev->max_health = pev->health;
  }
  if (!HasMemory(MEM_BM_FIRED_NODE) && !FStringNull(node->pev->message))
    FireTargets(STRING(node->pev->message), this, this, USE_TOGGLE, 0);
  Forget(MEM_BM_FIRED_NODE);
  // Stores the next name for the next round of TASK_BM_FIND_NODE. Without node health she is due
  // there at once; with it she stays until TakeDamage sets the mark.
  pev->netname = node->pev->target;
  if (node->pev->health == 0) Remember(MEM_BM_ADVANCE_NODE);
}

// The node's sequence of a task; only a path node has a pre-sequence, whatever
// else a map names as a node.
string_t CBigMomma::NodeSequence(int task) const {
  CBaseEntity *node = Node();
  if (!node) return 0;
  if (task == TASK_BM_PLAY_NODE_SEQUENCE) return node->pev->netname;
  if (!FClassnameIs(node->pev, "info_bigmomma")) return 0;
  return static_cast<CInfoBM *>(node)->m_preSequence;
}

// A sequence that is found leaves the task running until RunTask sees it finish. An unset name, or
// one the model lacks, completes the task at once, so the node is not held up.
void CBigMomma::StartNodeSequence(int task) {
  const string_t name = NodeSequence(task);
  ALERT(at_aiconsole, "BM: Playing node sequence %s\n", BMText(name));
  if (!FStringNull(name)) {
    const int sequence = LookupSequence(STRING(name));
    if (sequence != -1) {
      pev->sequence = sequence;
      pev->frame = 0;
      ResetSequenceInfo();
      ALERT(at_aiconsole, "BM: Sequence %s\n", BMText(Node()->pev->netname));
      return;
    }
  }
  TaskComplete();
}

void CBigMomma::StartTask(const Task_t *task) {
  CBaseEntity *node = Node();
  switch (task->iTask) {
    case TASK_MELEE_ATTACK1:
      Sound(CHAN_VOICE, RandomSound(pAttackSounds), PITCH_NORM);
      CBaseMonster::StartTask(task);
      break;
    case TASK_BM_MOVE_TO_NODE_RANGE:
      // A missing node fails here, which is how the schedule ends after NodeStart has found the
      // path finished. The test for already being there is strict, so a radius of 0 does not pass
      // it.
      if (!node) {
        TaskFail();
      } else if ((node->pev->origin - pev->origin).Length() < node->pev->scale) {
        TaskComplete();
      } else {
        m_vecMoveGoal = node->pev->origin;
        const Activity activity = (node->pev->spawnflags & SF_BM_NODE_RUN) ? ACT_RUN : ACT_WALK;
        if (!MoveToTarget(activity, 2)) TaskFail();
      }
      ALERT(at_aiconsole, "BM: Moving to node %s\n", BMText(pev->netname));
      break;
    case TASK_BM_FIND_NODE:
      // When the advance mark is set, pev->netname already holds the name to look for, from the
      // map or from NodeReach. Otherwise the node still held supplies its target, and the path
      // moves on by one.
      if (!HasMemory(MEM_BM_ADVANCE_NODE) && node) pev->netname = node->pev->target;
      NodeStart(pev->netname);
      TaskComplete();
      ALERT(at_aiconsole, "BM: Found node %s\n", BMText(pev->netname));
      break;
    case TASK_BM_PLAY_NODE_PRESEQUENCE:
    case TASK_BM_PLAY_NODE_SEQUENCE:
      StartNodeSequence(task->iTask);
      break;
    case TASK_BM_PROCESS_NODE:
      ALERT(at_aiconsole, "BM: Reached node %s\n", BMText(pev->netname));
      NodeReach();
      TaskComplete();
      break;
    case TASK_BM_WAIT_NODE:
      // Without a node the wait is 0 seconds, and RunTask ends it as soon as the time moves on.
      m_flWaitFinished = gpGlobals->time + (node ? node->pev->speed : 0);
      if (node && (node->pev->spawnflags & SF_BM_NODE_WAIT_FOREVER))
        ALERT(at_aiconsole, "BM: Wait at node %s forever\n", BMText(pev->netname));
      else
        ALERT(at_aiconsole, "BM: Wait at node %s for %.2f\n", BMText(pev->netname),
              static_cast<double>(node ? node->pev->speed : 0));
      break;
    case TASK_BM_NODE_DELAY:
      // Notes the time and completes at once, without waiting here. With the 10 from tlNodeFail, a
      // failure at time 50 stores 60.
      m_nodeTime = gpGlobals->time + task->flData;
      TaskComplete();
      ALERT(at_aiconsole, "BM: FAIL! Delay %.2f\n", static_cast<double>(task->flData));
      break;
    case TASK_BM_NODE_YAW:
      // A node yaw of 0 counts as unset, and she then keeps the way she faces.
      pev->ideal_yaw = (node && node->pev->angles.y != 0) ? node->pev->angles.y : pev->angles.y;
      TaskComplete();
      break;
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

void CBigMomma::RunTask(const Task_t *task) {
  CBaseEntity *node = Node();
  switch (task->iTask) {
    case TASK_BM_PLAY_NODE_PRESEQUENCE:
    case TASK_BM_PLAY_NODE_SEQUENCE:
      if (m_fSequenceFinished) {
        // The sequence was set directly, behind the back of the activity system. Resetting the
        // activity makes the next one start its own animation even if it is the same as before.
        m_Activity = ACT_RESET;
        TaskComplete();
      }
      break;
    case TASK_BM_WAIT_NODE:
      // Leaves without completing, so the tasks after the wait are not reached at such a node.
      if (node && (node->pev->spawnflags & SF_BM_NODE_WAIT_FOREVER)) return;
      if (gpGlobals->time > m_flWaitFinished) {
        TaskComplete();
        ALERT(at_aiconsole, "BM: The WAIT is over!\n");
      }
      break;
    case TASK_BM_MOVE_TO_NODE_RANGE: {
      if (!node) {
        TaskFail();
        break;
      }
      const Vector2D flat(m_vecMoveGoal.x - pev->origin.x, m_vecMoveGoal.y - pev->origin.y);
      // Height is left out, so a node above or below her feet can still be reached. A movement
      // goal of none means the route is over, and that counts as arrival even outside the radius.
      if (flat.Length() < node->pev->scale || m_movementGoal == GOAL_NONE) {
        ALERT(at_aiconsole, "BM: Reached node!\n");
        TaskComplete();
        RouteClear();
      }
      break;
    }
    default:
      CBaseMonster::RunTask(task);
      break;
  }
}

const Schedule_t *CBigMomma::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

const Schedule_t *CBigMomma::GetScheduleOfType(int type) {
  switch (type) {
    case SCHED_BM_NODE:
      return &slBigNode;
    case SCHED_BM_NODE_FAIL:
      return &slNodeFail;
    default:
      return CBaseMonster::GetScheduleOfType(type);
  }
}

// Walking the path comes before everything else whenever it is due.
const Schedule_t *CBigMomma::GetSchedule() {
  if (ShouldGoToNode()) return GetScheduleOfType(SCHED_BM_NODE);
  return CBaseMonster::GetSchedule();
}
