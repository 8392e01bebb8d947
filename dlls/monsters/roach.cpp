// Small ambient creatures. The rat lives on the monster framework's defaults;
// the cockroach runs its own little loop: it idles in the dark, flees light
// and what it fears, wanders when bored, walks to food it smells, and dies
// under a moving player's foot.
#include "basemonster.h"
#include "monsters.h"
#include "soundent.h"
#include "util.h"

// Gives the rat a body and leaves its behaviour to the base class, while the roach replaces
// thinking, looking, moving and dying with a small mode machine. MonsterThink runs IdleOrEat,
// whose choices go through Flee and PickNewDest to set m_iMode and the single waypoint m_Route[0].
// While there is ground speed, Move walks toward that waypoint and on arrival returns the mode to
// idle or eating. m_flLastLightLevel is the brightness the roach is used to, and IdleOrEat
// measures fright against it.
class CRat : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model(CreatureModel("models/bigrat.mdl")); }
  int Classify() override { return CreatureClass(CLASS_INSECT); }
  void SetYawSpeed() override { pev->yaw_speed = 45; }
};

LINK_ENTITY_TO_CLASS(monster_rat, CRat)

void CRat::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/bigrat.mdl"));
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->health = 8;
  pev->view_ofs = Vector(0, 0, 6);
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
}

class CRoach : public CBaseMonster {
 public:
  enum Mode { kIdle = 0, kBored = 1, kScaredByEnt = 2, kScaredByLight = 3, kSmellFood = 4, kEat = 5 };

  void Spawn() override;
  void Precache() override;
  int Classify() override { return CreatureClass(CLASS_INSECT); }
  void Killed(entvars_t *attacker, int gib) override;
  void Touch(CBaseEntity *other) override;
  void Look(int distance) override;
  void MonsterThink() override;
  void Move(float interval = 0.1f) override;
  void SetYawSpeed() override { pev->yaw_speed = 120; }
  int ISoundMask() override { return AISOUND_CARCASS | AISOUND_MEAT; }
  void PickNewDest(int mode);

  // A negative level means no sample yet; MonsterThink then takes the first one, and later samples
  // replace it when a walk or a light scare ends.
  float m_flLastLightLevel = -1;
  bool m_fLightHacked = false;
  int m_iMode = kIdle;

 private:
  // The mode and waypoint are settled before the walk starts, because MonsterThink calls Move as
  // soon as there is ground speed and Move reads both.
  void Flee(int mode) {
    PickNewDest(mode);
    SetActivity(ACT_WALK);
  }
  void IdleOrEat();
  bool FoodAtMyHeight();
};

LINK_ENTITY_TO_CLASS(monster_cockroach, CRoach)

namespace {

constexpr int kYellowBloodDecals = 6;
constexpr float kLookRadius = 150;
constexpr float kFoodHeight = 3;
// Shorter random walks are drawn again by PickNewDest, so that a scare or a wander shows as a real
// change of place.
constexpr float kLeastWander = 128;

// Gives 30 to 44 inclusive, since RANDOM_LONG includes both ends.
float NotHungryFor() { return 30 + RANDOM_LONG(0, 14); }

}  // namespace

void CRoach::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/roach.mdl"));
  UTIL_SetSize(pev, Vector(-1, -1, 0), Vector(1, 1, 2));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kAlienBlood;
  pev->effects = 0;
  pev->health = 1;
  pev->view_ofs = Vector(0, 0, 1);
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
  SetActivity(ACT_IDLE);
  // Set after MonsterInit, like the activity and the mode fields below, so that these values are
  // the ones that stand when the first think comes.
  pev->takedamage = DAMAGE_YES;
  m_fLightHacked = false;
  m_flLastLightLevel = -1;
  m_iMode = kIdle;
}

void CRoach::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/roach.mdl"));
  g_engfuncs.precache_sound("roach/rch_die.wav");
  g_engfuncs.precache_sound("roach/rch_walk.wav");
  g_engfuncs.precache_sound("roach/rch_smash.wav");
}

// Only a foot that moves squashes it.
void CRoach::Touch(CBaseEntity *other) {
  if (!other->IsPlayer() || other->pev->velocity == Vector(0, 0, 0)) return;
  TraceResult tr;
  // The trace starts 8 units above the roach and ends 16 below it, passing through creatures, so
  // the stain lands on the floor and not on the player's foot.
  UTIL_TraceLine(pev->origin + Vector(0, 0, 8), pev->origin + Vector(0, 0, -16), ignore_monsters, edict(), &tr);
  UTIL_DecalTrace(&tr, DECAL_YBLOOD1 + RANDOM_LONG(0, kYellowBloodDecals - 1));
  // Damage equal to the remaining health makes one step enough, whatever health the roach was
  // given.
  TakeDamage(other->pev, other->pev, pev->health, DMG_CRUSH);
}

// The roach leaves no corpse: it makes its noise, tells its owner and is removed. The owner has to
// be told before UTIL_Remove, while pev still describes the roach.
void CRoach::Killed(entvars_t *, int) {
  pev->solid = SOLID_NOT;
  const int pitch = 80 + RANDOM_LONG(0, 39);
  if (RANDOM_LONG(0, 4) == 1) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "roach/rch_die.wav", 0.8f, ATTN_NORM, 0, pitch);
  } else {
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "roach/rch_smash.wav", 0.7f, ATTN_NORM, 0, pitch);
  }
  CSoundEnt::InsertSound(AISOUND_WORLD, pev->origin, 128, 1);
  if (CBaseEntity *owner = CBaseEntity::Instance(pev->owner)) owner->DeathNotice(pev);
  UTIL_Remove(this);
}

void CRoach::MonsterThink() {
  // Ten thinks a second are spent only on a roach some client may see; the rest think every 1 to
  // 1.5 seconds.
  SetNextThink(FClientInPVS(edict()) ? 0.1f : RANDOM_FLOAT(1, 1.5f));
  // The time covered by this frame advance is handed to Move, so the step length fits both the
  // fast and the slow think rate.
  const float interval = StudioFrameAdvance();
  // The first think waits for the rest of the world to spawn and light up.
  if (!m_fLightHacked) {
    SetNextThink(1);
    m_fLightHacked = true;
    return;
  }
  if (m_flLastLightLevel < 0) m_flLastLightLevel = Illumination();

  switch (m_iMode) {
    case kIdle:
    case kEat:
      IdleOrEat();
      break;
    case kScaredByLight:
      // A frightened roach stops once its spot is no brighter than the level it was used to, and
      // that darker level becomes the new measure.
      if (Illumination() <= m_flLastLightLevel) {
        SetActivity(ACT_IDLE);
        m_flLastLightLevel = Illumination();
      }
      break;
    default:
      break;
  }
  if (m_flGroundSpeed != 0) Move(interval);
}

void CRoach::IdleOrEat() {
  // Looking around costs a sphere search, so it happens on about one think in four; the boredom
  // roll sits inside it and is rarer still.
  if (RANDOM_LONG(0, 3) == 1) {
    Look(static_cast<int>(kLookRadius));
    if (HasConditions(COND_SEE_FEAR)) {
      Eat(NotHungryFor());
      Flee(kScaredByEnt);
    } else if (RANDOM_LONG(0, 149) == 1) {
      // Read before Flee, which overwrites m_iMode.
      const bool wasEating = m_iMode == kEat;
      Flee(kBored);
      if (wasEating) Eat(NotHungryFor());
    }
  }
  // If the block above started a walk, the mode has changed and no second choice may replace it.
  // An eating roach also stops here, so neither light nor new food disturbs it.
  if (m_iMode != kIdle) return;
  if (FShouldEat()) Listen();
  // Light is tested before food, so a roach in sudden light runs even when it smells a meal. Equal
  // brightness does not count as a scare.
  if (Illumination() > m_flLastLightLevel) {
    Flee(kScaredByLight);
  } else if (HasConditions(COND_SMELL_FOOD) && FoodAtMyHeight()) {
    Flee(kSmellFood);
  }
}

// Judges the first entry of the audible list only. A roach at height 10 accepts food at 13 but not
// at 14; with no entry the answer is no.
bool CRoach::FoodAtMyHeight() {
  const CSound *sound = CSoundEnt::SoundPointerForIndex(m_iAudibleList);
  return sound && std::fabs(sound->m_vecPosition.z - pev->origin.z) <= kFoodHeight;
}

void CRoach::PickNewDest(int mode) {
  m_iMode = mode;
  // If the food's entry is gone by now, the pointer is null and the roach takes a random walk
  // instead.
  const CSound *food = mode == kSmellFood ? CSoundEnt::SoundPointerForIndex(m_iAudibleList) : nullptr;
  if (food) {
    // Near the food, not on it.
    m_Route[0].vecLocation = Vector{food->m_vecPosition.x + 3 - RANDOM_LONG(0, 5),
                                    food->m_vecPosition.y + 3 - RANDOM_LONG(0, 5), food->m_vecPosition.z};
    m_Route[0].iType = WAYPOINT_LOCATION;
    m_movementGoal = RouteClassify(WAYPOINT_LOCATION);
    return;
  }
  // The walk is measured as drawn: far from the origin the sum with the
  // place may round the walk away.
  Vector walk;
  int draws = 0;
  // Both axes are drawn from -1 to 1 and scaled by 256 to 511. A direction of (0.3, 0.2) at 256
  // gives about 92 units and is redrawn; (0.6, 0) gives about 154 and is kept. The redraw limit
  // keeps the loop finite.
  do {
    const Vector direction{RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1), 0};
    const float distance = 256 + RANDOM_LONG(0, 255);
    walk = direction * distance;
  } while (walk.Length2D() < kLeastWander && ++draws < kMaxRandomRedraws);
  const Vector destination = pev->origin + walk;
  m_Route[0].vecLocation = Vector(destination.x, destination.y, pev->origin.z);
  m_Route[0].iType = WAYPOINT_LOCATION;
  m_movementGoal = RouteClassify(WAYPOINT_LOCATION);
  if (RANDOM_LONG(0, 9) == 1)
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "roach/rch_walk.wav", 1, ATTN_NORM, 0, 80 + RANDOM_LONG(0, 39));
}

void CRoach::Move(float interval) {
  // Measured before walking, so the arrival test below asks whether this step covers what was
  // left: with 4 units to go, a step of 5 arrives.
  const float distance = (m_Route[0].vecLocation - pev->origin).Length2D();
  MakeIdealYaw(m_Route[0].vecLocation);
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  // About one think in eight probes 4 units ahead; when blocked, the roach picks another place but
  // keeps its mode.
  if (RANDOM_LONG(0, 7) == 1 && !g_engfuncs.walk_move(edict(), pev->ideal_yaw, 4, WALKMOVE_NORMAL))
    PickNewDest(m_iMode);
  const float step = m_flGroundSpeed * interval;
  g_engfuncs.walk_move(edict(), pev->ideal_yaw, step, WALKMOVE_NORMAL);
  if (distance <= step) {
    SetActivity(ACT_IDLE);
    m_flLastLightLevel = Illumination();
    m_iMode = m_iMode == kSmellFood ? kEat : kIdle;
  }
  // A skitter now and then; it keeps walking but reads idle meanwhile.
  if (RANDOM_LONG(0, 149) == 1 && m_iMode != kScaredByLight && m_iMode != kSmellFood) PickNewDest(kIdle);
}

void CRoach::Look(int distance) {
  // Cleared before the visibility test, so a roach no client can see does not keep an old fear.
  ClearConditions(COND_SEE_HATE | COND_SEE_FEAR | COND_SEE_DISLIKE | COND_SEE_ENEMY);
  if (!FClientInPVS(edict())) return;
  int sighted = 0;
  m_pLink = nullptr;
  // The tail points at the link to fill next, so creatures are appended in the order found without
  // walking the list again.
  CBaseEntity **tail = &m_pLink;
  for (CBaseEntity *other = UTIL_FindEntityInSphere(nullptr, pev->origin, static_cast<float>(distance)); other;
       other = UTIL_FindEntityInSphere(other, pev->origin, static_cast<float>(distance))) {
    // The roach itself would close its own list into a ring.
    if (other == this) continue;
    if (!other->IsPlayer() && !(other->pev->flags & FL_MONSTER)) continue;
    if ((other->pev->flags & FL_NOTARGET) || other->pev->health <= 0) continue;
    // The link may still hold a neighbour from an earlier list, so it is cut before the creature
    // is appended.
    other->m_pLink = nullptr;
    *tail = other;
    tail = &other->m_pLink;
    const int relationship = IRelationship(other);
    // Fear is the one relationship that sets a condition; any other except indifference is just
    // reported on the console.
    if (relationship == R_FEAR) {
      sighted |= COND_SEE_FEAR;
    } else if (relationship != R_NONE) {
      ALERT(at_console, "%s can't asses %s\n", STRING(pev->classname), STRING(other->pev->classname));
    }
  }
  SetConditions(sighted);
}
