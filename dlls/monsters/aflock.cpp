// Flocking flyers: a flock is a list of birds headed by a leader. The leader
// flies ahead and turns from walls (and now and then from nothing, so the
// flock wanders); followers match its heading, close up or hang back, and
// keep off each other. A flock spawner makes one around itself and goes.
#include "aflock.h"

#include <cmath>

#include "monsters.h"
#include "util.h"
#include "weapons.h"

// Makes small birds fly as a flock. A spawner entity puts birds around its origin, strings them
// into a linked list headed by the leader, and removes itself. A bird idles until a client could
// see it, then Start gives it the leader's or the follower's think, run every tenth of a second.
// The leader steers by line traces, and followers read its angles, place and speed through their
// leader handle, so the list must stay headed by the bird that those handles name. Killed takes a
// bird out of the list before its body drops.
LINK_ENTITY_TO_CLASS(monster_flyer, CFlockingFlyer)
LINK_ENTITY_TO_CLASS(monster_flyer_flock, CFlockingFlyerFlock)

TYPEDESCRIPTION CFlockingFlyerFlock::m_SaveData[] = {
    DEFINE_FIELD(CFlockingFlyerFlock, m_cFlockSize, ftInteger),
    DEFINE_FIELD(CFlockingFlyerFlock, m_flFlockRadius, ftFloat),
};

// The header declares each save table with a fixed size, 2 entries here and 11 for the flyer, so a
// field added to a table needs its count raised there too.
IMPLEMENT_SAVERESTORE(CFlockingFlyerFlock, CBaseMonster)

TYPEDESCRIPTION CFlockingFlyer::m_SaveData[] = {
    DEFINE_FIELD(CFlockingFlyer, m_pSquadLeader, ftHandle),
    DEFINE_FIELD(CFlockingFlyer, m_pSquadNext, ftHandle),
    DEFINE_FIELD(CFlockingFlyer, m_fTurning, ftBoolean),
    DEFINE_FIELD(CFlockingFlyer, m_fCourseAdjust, ftBoolean),
    DEFINE_FIELD(CFlockingFlyer, m_fPathBlocked, ftBoolean),
    DEFINE_FIELD(CFlockingFlyer, m_vecReferencePoint, ftPosition),
    DEFINE_FIELD(CFlockingFlyer, m_vecAdjustedVelocity, ftVector),
    DEFINE_FIELD(CFlockingFlyer, m_flGoalSpeed, ftFloat),
    DEFINE_FIELD(CFlockingFlyer, m_flLastBlockedTime, ftTime),
    DEFINE_FIELD(CFlockingFlyer, m_flFakeBlockedTime, ftTime),
    DEFINE_FIELD(CFlockingFlyer, m_flAlertTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CFlockingFlyer, CBaseMonster)

namespace {

// The leader gains 5 per think while at or below this, so from 125 it steps once to 130 and stays
// there.
constexpr float kBoidCruiseSpeed = 125;
// Caps the speed a follower aims for; the leader's think does not use it.
constexpr float kBoidTopSpeed = 250;
// Added or taken once per think, so a follower's speed changes by about 100 units per second each
// second.
constexpr float kBoidAccelerate = 10;
constexpr float kBoidTurnRate = 75;
// At the leader's 130 units per second this looks about a second and a half ahead, time enough to
// turn some 110 degrees at kBoidTurnRate.
constexpr float kBoidWallProbe = 192;
constexpr float kBoidProbeSide = 12;
// Between this and kBoidTooFar a follower that has its leader in view keeps the goal speed it had,
// which stops it from switching back and forth at a single limit.
constexpr float kBoidTooClose = 100;
constexpr float kBoidTooFar = 256;
constexpr float kBoidRecruitRadius = 1024;
constexpr float kBoidClearBeforeFakeBlock = 6;
constexpr float kBoidAlertTime = 15;
constexpr float kBoidThink = 0.1f;
constexpr float kBoidIdleThink = 0.2f;

const char *const kBoidAlertSounds[] = {"boid/boid_alert1.wav", "boid/boid_alert2.wav"};
const char *const kBoidIdleSounds[] = {"boid/boid_idle1.wav", "boid/boid_idle2.wav"};

// Monsters are ignored, so flock mates and other creatures do not count as walls. A fraction of 1
// means that the line reached its end.
bool TraceStopsShort(const Vector &start, const Vector &end, edict_t *ignore, TraceResult *tr) {
  UTIL_TraceLine(start, end, ignore_monsters, ignore, tr);
  return tr->fraction != 1.0f;
}

}  // namespace

// --- the spawner ----------------------------------------------------------------------------

void CFlockingFlyerFlock::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "iFlockSize")) {
    m_cFlockSize = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "flFlockRadius")) {
    m_flFlockRadius = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    // Keys other than these two are reported as unhandled; none is passed on to the base class.
    kvd->fHandled = 0;
  }
}

void CFlockingFlyerFlock::Spawn() {
  // The birds set their model in SpawnCommonCode, which precaches nothing, so this has to come
  // before SpawnFlock. The removal comes last because SpawnFlock still reads this entity's origin
  // and angles.
  Precache();
  SpawnFlock();
  g_engfuncs.remove_entity(edict());
}

void CFlockingFlyerFlock::Precache() {
  g_engfuncs.precache_model("models/boid.mdl");
  PrecacheFlockSounds();
}

void CFlockingFlyerFlock::PrecacheFlockSounds() {
  for (const char *sample : kBoidAlertSounds) g_engfuncs.precache_sound(sample);
  for (const char *sample : kBoidIdleSounds) g_engfuncs.precache_sound(sample);
}

// The first bird made becomes the leader and later ones are put in right behind it, so four birds
// b0 to b3 end up listed as b0, b3, b2, b1. A size of zero or less makes none.
void CFlockingFlyerFlock::SpawnFlock() {
  const float radius = m_flFlockRadius;
  CFlockingFlyer *leader = nullptr;
  for (int i = 0; i < m_cFlockSize; ++i) {
    CFlockingFlyer *boid = GetClassPtr(static_cast<CFlockingFlyer *>(nullptr));
    // When no further bird can be had, the flock stays at the size reached so far.
    if (!boid) break;
    if (!leader) {
      leader = boid;
      // The leader points at itself; IsLeader and the walks that start from Leader() depend on it.
      leader->m_pSquadLeader = leader;
      leader->m_pSquadNext = nullptr;
    }
    // The birds fill a square of side 2 * radius, not a circle, and start at most 16 units above
    // the spawner and not below it.
    const float x = RANDOM_FLOAT(-radius, radius);
    const float y = RANDOM_FLOAT(-radius, radius);
    const float z = RANDOM_FLOAT(0, 16);
    UTIL_SetOrigin(boid->pev, pev->origin + Vector(x, y, z));
    boid->pev->movetype = MOVETYPE_FLY;
    boid->SpawnCommonCode();
    boid->pev->flags &= ~FL_ONGROUND;
    boid->pev->velocity = Vector(0, 0, 0);
    boid->pev->angles = pev->angles;
    boid->pev->frame = 0;
    boid->SetNextThink(kBoidIdleThink);
    boid->SetThink(&CFlockingFlyer::IdleThink);
    if (boid != leader) leader->SquadAdd(boid);
  }
}

// --- one flyer ------------------------------------------------------------------------------

void CFlockingFlyer::Spawn() {
  Precache();
  SpawnCommonCode();
  pev->frame = 0;
  SetNextThink(kBoidThink);
  SetThink(&CFlockingFlyer::IdleThink);
}

void CFlockingFlyer::Precache() {
  g_engfuncs.precache_model("models/boid.mdl");
  CFlockingFlyerFlock::PrecacheFlockSounds();
}

void CFlockingFlyer::SpawnCommonCode() {
  pev->deadflag = DEAD_NO;
  // Birds made by SpawnFlock do not come from a map entry with a class name, and FormFlock
  // recognises recruits by this name.
  pev->classname = MAKE_STRING("monster_flyer");
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_FLY;
  pev->takedamage = DAMAGE_NO;
  pev->health = 1;
  m_fPathBlocked = 0;
  // The cosine of the half angle of view, about 78 degrees to each side. FlockFollowerThink uses
  // it to tell whether the leader is still ahead.
  m_flFieldOfView = 0.2f;
  g_engfuncs.set_model(edict(), "models/boid.mdl");
  UTIL_SetSize(pev, Vector(-5, -5, 0), Vector(5, 5, 2));
}

// Alert calls replace the idle ones until m_flAlertTime, which Killed sets for the whole flock.
void CFlockingFlyer::MakeSound() {
  const int pick = RANDOM_LONG(0, 1);
  const char *sample = m_flAlertTime > gpGlobals->time ? kBoidAlertSounds[pick] : kBoidIdleSounds[pick];
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, sample, 1, ATTN_NORM, 0, PITCH_NORM);
}

// --- the flock list -------------------------------------------------------------------------

void CFlockingFlyer::SquadUnlink() {
  m_pSquadLeader = nullptr;
  m_pSquadNext = nullptr;
}

// Right behind the leader.
void CFlockingFlyer::SquadAdd(CFlockingFlyer *member) {
  // The new member must take over the old second bird before the leader's link is overwritten, or
  // the rest of the list would be lost.
  member->m_pSquadNext = m_pSquadNext;
  m_pSquadNext = member;
  member->m_pSquadLeader = this;
}

// Counts from the head, so any member gives the size of the whole flock, the leader included. A
// bird without a leader gives 0.
int CFlockingFlyer::SquadCount() {
  int count = 0;
  for (CFlockingFlyer *member = Leader(); member; member = member->Next()) ++count;
  return count;
}

void CFlockingFlyer::SquadDisband() {
  CFlockingFlyer *member = Leader();
  while (member) {
    // The next bird is read first because SquadUnlink clears the link the walk needs.
    CFlockingFlyer *next = member->Next();
    member->SquadUnlink();
    member = next;
  }
}

// Called on the leader. A flock left with one flyer is none: below three the
// flock falls apart.
void CFlockingFlyer::SquadRemove(CFlockingFlyer *member) {
  // The count still includes the bird being removed, so a flock of two breaks up entirely while a
  // flock of three goes on as two.
  if (SquadCount() < 3) {
    SquadDisband();
    return;
  }
  // When the leader itself goes, the second bird inherits the rest of the list, and each remaining
  // bird must be pointed at it.
  if (member == this) {
    if (CFlockingFlyer *heir = Next()) {
      heir->m_vecEnemyLKP = m_vecEnemyLKP;
      for (CFlockingFlyer *f = heir; f; f = f->Next()) f->m_pSquadLeader = heir;
    }
  } else {
    for (CFlockingFlyer *f = this; f; f = f->Next()) {
      if (f->Next() == member) {
        f->m_pSquadNext = member->m_pSquadNext;
        break;
      }
    }
  }
  // Unlinking comes last, since both branches above still read the departing bird's link.
  member->SquadUnlink();
}

// --- flight ---------------------------------------------------------------------------------

void CFlockingFlyer::IdleThink() {
  SetNextThink(kBoidIdleThink);
  // Birds that no client could see keep to this cheap check five times a second and do not fly.
  if (FClientInPVS(edict())) {
    SetThink(&CFlockingFlyer::Start);
    SetNextThink(kBoidThink);
  }
}

// Gathers the flyers around into a flock led by this one (when it leads
// none yet). A flyer already in a flock stays in its own: taking it would
// join the two lists into one that may run in a circle.
void CFlockingFlyer::FormFlock() {
  if (!Leader()) {
    // The bird leads from here on even if the search finds nobody to join it.
    m_pSquadLeader = this;
    for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, kBoidRecruitRadius); e;
         e = UTIL_FindEntityInSphere(e, pev->origin, kBoidRecruitRadius)) {
      CBaseMonster *recruit = e->MyMonsterPointer();
      // Dead birds and those held by a scripted sequence are left alone.
      if (!recruit || recruit == this || !recruit->IsAlive() || recruit->m_pCine) continue;
      // The cast below is valid only because of this check on the class name.
      if (!FClassnameIs(recruit->pev, "monster_flyer")) continue;
      CFlockingFlyer *flyer = static_cast<CFlockingFlyer *>(recruit);
      if (flyer->Leader()) continue;
      SquadAdd(flyer);
    }
  }
  SetThink(&CFlockingFlyer::IdleThink);
  SetNextThink(0);
}

void CFlockingFlyer::Start() {
  SetNextThink(kBoidThink);
  if (IsLeader()) {
    SetThink(&CFlockingFlyer::FlockLeaderThink);
  } else {
    SetThink(&CFlockingFlyer::FlockFollowerThink);
  }
  SetActivity(ACT_FLY);
  ResetSequenceInfo();
  BoidAdvanceFrame();
  pev->speed = kBoidCruiseSpeed;
}

// Wing beats with the change of speed; it leans into climbs and banks into
// turns.
void CFlockingFlyer::BoidAdvanceFrame() {
  // armorvalue holds no armour here but a running average of the speed. With speed 125 and an
  // average of 0 the raw flap is 12.5, cut to 1.9, and the average becomes 25; as it catches up,
  // the flap sinks to 0.25.
  float flap = std::fabs(pev->speed - pev->armorvalue) / 10;
  pev->armorvalue = pev->armorvalue * 0.8f + pev->speed * 0.2f;
  if (flap < 0.25f) flap = 0.25f;
  if (flap > 1.9f) flap = 1.9f;
  pev->framerate = flap;
  // Each turn rate is the gap to a wanted angle, so the bird eases into it. Pitch heads for -5 *
  // flap, which is -1.25 in steady flight, and roll for the negative of the yaw rate, -75 in a
  // full turn. The yaw rate must therefore be set before this runs.
  pev->avelocity.x = -(pev->angles.x + flap * 5);
  pev->avelocity.z = -(pev->angles.z + pev->avelocity.y);
  StudioFrameAdvance(0.1f);
}

// Walls ahead, or a pretended wall after a long clear run, so that the flock
// wanders.
int CFlockingFlyer::FPathBlocked() {
  const float now = gpGlobals->time;
  if (m_flFakeBlockedTime > now) {
    // A pretended wall counts as a block too, so the next one can begin no sooner than six seconds
    // after this one ends.
    m_flLastBlockedTime = now;
    return 1;
  }
  UTIL_MakeVectors(pev->angles);
  const Vector ahead = gpGlobals->forward * kBoidWallProbe;
  const Vector side = gpGlobals->right * kBoidProbeSide;
  // The outer two lines run 12 units to each side, wider than the body's 5, so that a wing does
  // not clip an edge the middle line misses.
  const Vector starts[] = {pev->origin, pev->origin + side, pev->origin - side};
  int blocked = 0;
  for (const Vector &start : starts) {
    TraceResult tr;
    if (TraceStopsShort(start, start + ahead, edict(), &tr)) {
      m_flLastBlockedTime = now;
      blocked = 1;
    }
  }
  // This call still reports a clear path; the pretence starts with the next one. Last blocked at
  // 20, a bird clear at 26.1 acts as if blocked until 27.1, 28.1 or 29.1.
  if (!blocked && now - m_flLastBlockedTime > kBoidClearBeforeFakeBlock)
    m_flFakeBlockedTime = now + static_cast<float>(RANDOM_LONG(1, 3));
  return blocked;
}

// Turns toward the side with more room; either way when both have as much.
void CFlockingFlyer::TurnFromWall() {
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin + gpGlobals->right * kBoidWallProbe, ignore_monsters, edict(), &tr);
  const float rightSide = (tr.end_position - pev->origin).Length();
  UTIL_TraceLine(pev->origin, pev->origin - gpGlobals->right * kBoidWallProbe, ignore_monsters, edict(), &tr);
  const float leftSide = (tr.end_position - pev->origin).Length();
  if (rightSide > leftSide) {
    pev->avelocity.y = -kBoidTurnRate;
  } else if (leftSide > rightSide) {
    pev->avelocity.y = kBoidTurnRate;
  } else {
    pev->avelocity.y = RANDOM_LONG(0, 1) == 0 ? kBoidTurnRate : -kBoidTurnRate;
  }
  // Holds the chosen side until the path is clear. Choosing anew at each think could swing the
  // bird to and fro in a corner.
  m_fTurning = 1;
}

void CFlockingFlyer::KeepOffTheGround() {
  TraceResult tr;
  // Stops a descent when something solid lies within 16 units below.
  if (TraceStopsShort(pev->origin, pev->origin - gpGlobals->up * 16, edict(), &tr) && pev->velocity.z < 0)
    pev->velocity.z = 0;
  if (pev->flags & FL_ONGROUND) {
    // The one-unit lift takes a bird that has touched down off the surface.
    UTIL_SetOrigin(pev, pev->origin + Vector(0, 0, 1));
    pev->velocity.z = 0;
  }
}

void CFlockingFlyer::FlockLeaderThink() {
  SetNextThink(kBoidThink);
  UTIL_MakeVectors(pev->angles);
  if (!FPathBlocked()) {
    if (m_fTurning) {
      m_fTurning = 0;
      pev->avelocity.y = 0;
    }
    m_fPathBlocked = 0;
    if (pev->speed <= kBoidCruiseSpeed) pev->speed += 5;
    pev->velocity = gpGlobals->forward * pev->speed;
    BoidAdvanceFrame();
    return;
  }
  m_fPathBlocked = 1;
  if (!m_fTurning) TurnFromWall();
  SpreadFlock();
  // The velocity is rebuilt from the heading first, because KeepOffTheGround then corrects its
  // vertical part and would otherwise be overwritten.
  pev->velocity = gpGlobals->forward * pev->speed;
  KeepOffTheGround();
  // The leader calls out while it is turning away from a wall, real or pretended, at intervals of
  // one to three seconds.
  if (m_flFlockNextSoundTime < gpGlobals->time) {
    MakeSound();
    m_flFlockNextSoundTime = gpGlobals->time + RANDOM_FLOAT(1, 3);
  }
  BoidAdvanceFrame();
}

// The leader pushes the flyers that crowd it apart.
void CFlockingFlyer::SpreadFlock() {
  for (CFlockingFlyer *member = Leader(); member; member = member->Next()) {
    if (member == this || (pev->origin - member->pev->origin).Length() > kBoidTooClose) continue;
    const Vector away = UnitOrUp(member->pev->origin - pev->origin);
    const float speed = member->pev->velocity.Length();
    // Bends the member's course halfway toward straight away from the leader, scaled by the speed
    // it had.
    member->pev->velocity = (UnitOrUp(member->pev->velocity) + away) * 0.5f * speed;
  }
}

// A follower keeps off its flock mates.
void CFlockingFlyer::SpreadFlock2() {
  for (CFlockingFlyer *member = Leader(); member; member = member->Next()) {
    if (member == this || (pev->origin - member->pev->origin).Length() > kBoidTooClose) continue;
    // Each mate within 100 units adds a push of one unit per second, so a crowded bird drifts off
    // gradually over many thinks.
    pev->velocity = pev->velocity + UnitOrUp(pev->origin - member->pev->origin);
  }
}

void CFlockingFlyer::FlockFollowerThink() {
  SetNextThink(kBoidThink);
  CFlockingFlyer *leader = Leader();
  // Without a leader it flies by the leader's rules.
  if (!leader || leader == this) {
    // Birds of a disbanded flock end up here, since SquadUnlink cleared their leader.
    SetThink(&CFlockingFlyer::FlockLeaderThink);
    return;
  }
  const Vector toLeader = leader->pev->origin - pev->origin;
  const float distance = toLeader.Length();
  // Must come before FInViewCone, which then tests whether the leader lies ahead along the shared
  // heading.
  pev->angles = leader->pev->angles;
  const float leaderSpeed = leader->pev->velocity.Length();
  if (!FInViewCone(leader)) {
    m_flGoalSpeed = leaderSpeed * 0.5f;  // let the leader pass
  } else if (distance > kBoidTooFar) {
    // With the leader at 130 a straggler aims for 195, and a bird that is too close or already
    // past aims for 65.
    m_flGoalSpeed = leaderSpeed * 1.5f;
  } else if (distance < kBoidTooClose) {
    m_flGoalSpeed = leaderSpeed * 0.5f;
  }
  SpreadFlock2();
  pev->speed = pev->velocity.Length();
  pev->velocity = UnitOrUp(pev->velocity);
  // The mean of two unit vectors is shorter than 1 unless they agree, about 0.71 at a right angle,
  // so a bird turning hard toward its leader also slows down.
  if (distance > kBoidTooFar) pev->velocity = (pev->velocity + UnitOrUp(toLeader)) * 0.5f;
  if (m_flGoalSpeed > kBoidTopSpeed) m_flGoalSpeed = kBoidTopSpeed;
  if (pev->speed < m_flGoalSpeed) {
    pev->speed += kBoidAccelerate;
  } else if (pev->speed > m_flGoalSpeed) {
    pev->speed -= kBoidAccelerate;
  }
  pev->velocity = pev->velocity * pev->speed;
  BoidAdvanceFrame();
}

// --- death ----------------------------------------------------------------------------------

void CFlockingFlyer::Killed(entvars_t *, int) {
  if (CFlockingFlyer *leader = Leader()) {
    // The alarm is spread before SquadRemove, which may break up the list this loop walks.
    for (CFlockingFlyer *member = leader; member; member = member->Next())
      member->m_flAlertTime = gpGlobals->time + kBoidAlertTime;
    leader->SquadRemove(this);
  }
  pev->deadflag = DEAD_DEAD;
  pev->framerate = 0;
  pev->effects = EF_NOINTERP;
  // The box shrinks to a point so that the body can lie on the ground.
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  pev->movetype = MOVETYPE_TOSS;
  SetThink(&CFlockingFlyer::FallHack);
  SetNextThink(kBoidThink);
}

// A body that lands on anything but the world falls off it.
void CFlockingFlyer::FallHack() {
  if (!(pev->flags & FL_ONGROUND)) return;
  edict_t *ground = pev->groundentity;
  if (!ground || !FClassnameIs(&ground->v, "worldspawn")) {
    // Clearing the flag lets the body fall on from whatever it landed on, and the next think looks
    // again.
    pev->flags &= ~FL_ONGROUND;
    SetNextThink(kBoidThink);
    return;
  }
  pev->velocity = Vector(0, 0, 0);
  SetThink(nullptr);
}
