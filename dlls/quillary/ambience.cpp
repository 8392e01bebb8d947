// The random shake, the random shooter and the passable furniture.
#include "ambience.h"

#include "gib.h"
#include "sentences.h"
#include "util.h"

// These entities act through the think function. The shake and the shooter lie idle after Spawn
// until a use sets their ShootThink, which then books its own next run each time, so they go on
// without further uses. Each keeps a countdown that changes the pace when it runs out: the shake
// repeats at once, the shooter takes a long pause. The furniture only picks its solidity at spawn.
LINK_ENTITY_TO_CLASS(env_random_shake, CRandomShake)
LINK_ENTITY_TO_CLASS(env_random_shooter, CEnvRandomShooter)

namespace {

constexpr int kShakesPerRun = 10;
constexpr float kFirstDelay = 0.1f;
constexpr float kPieceLife = 6;
// Spawn flags that choose the shake's strength; a later one wins.
const struct {
  int flag;
  float low, high;
} kStrengths[] = {{1, 1, 5}, {2, 4, 10}, {4, 8, 16}};

}  // namespace

// --- the random shake ------------------------------------------------------------------

void CRandomShake::Spawn() {
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->effects = 0;
  pev->frame = 0;
  pev->dmg = 0;  // every player on the ground
  pev->dmg_take = static_cast<float>(RANDOM_LONG(2, 8));
  m_iShakes = kShakesPerRun;
  if (m_flDelay == 0) m_flDelay = kFirstDelay;
  pev->scale = 4;
  // No break here, so the last matching row wins: flags 1 and 4 together (5) end with a strength
  // from 8 to 16. With no flag set the 4 above stays.
  for (const auto &strength : kStrengths)
    if (pev->spawnflags & strength.flag) pev->scale = RANDOM_FLOAT(strength.low, strength.high);
}

void CRandomShake::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "frequency")) {
    pev->dmg_save = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  CBaseDelay::KeyValue(kvd);
}

// The use type is ignored, so an "off" starts it too. Another use brings the next shake forward to
// now and keeps the count.
void CRandomShake::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CRandomShake::ShootThink);
  pev->nextthink = gpGlobals->time;
}

void CRandomShake::Shake() {
  UTIL_ScreenShake(pev->origin, pev->scale, pev->dmg_save, pev->dmg_take, pev->dmg);
  EMIT_GROUPNAME_SUIT(edict(), "FRAGILE");
}

// Every tenth shake comes twice: the next follows in the next frame. A
// loaded shake has lost its count, so its first shake comes twice too.
void CRandomShake::ShootThink() {
  m_flDelay = RANDOM_FLOAT(9, 24);
  pev->nextthink = gpGlobals->time + m_flDelay;
  Shake();
  const int before = m_iShakes--;
  if (m_iShakes <= 0) {
    // The tenth shake comes in with 1 and leaves 1 + 10 - 1 = 10, so its immediate repeat counts
    // as the first of the next ten. A count of 0 leaves 9.
    m_iShakes = before + kShakesPerRun - 1;
    pev->nextthink = gpGlobals->time;
  }
}

// --- the random shooter ------------------------------------------------------------------

TYPEDESCRIPTION CGibShooter2::m_SaveData[] = {
    DEFINE_FIELD(CGibShooter2, m_iGibs, ftInteger),
    DEFINE_FIELD(CGibShooter2, m_iGibCapacity, ftInteger),
    DEFINE_FIELD(CGibShooter2, m_iGibMaterial, ftInteger),
    DEFINE_FIELD(CGibShooter2, m_iGibModelIndex, ftInteger),
    DEFINE_FIELD(CGibShooter2, m_flGibVelocity, ftFloat),
    DEFINE_FIELD(CGibShooter2, m_flVariance, ftFloat),
    DEFINE_FIELD(CGibShooter2, m_flGibLife, ftFloat),
};
IMPLEMENT_SAVERESTORE(CGibShooter2, CBaseDelay)

void CGibShooter2::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  if (m_flDelay == 0) m_flDelay = kFirstDelay;
  m_flGibLife = kPieceLife;
  // The burst size is drawn once here; ShootThink refills from the capacity, so later bursts keep
  // it.
  m_iGibs = m_iGibCapacity = RANDOM_LONG(2, 6);
  SetMovedir(pev);
  pev->body = g_engfuncs.model_frame_count(m_iGibModelIndex);
}

void CGibShooter2::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CGibShooter2::ShootThink);
  pev->nextthink = gpGlobals->time;
}

void CGibShooter2::ShootThink() {
  m_flDelay = RANDOM_FLOAT(0.1f, 0.4f);
  pev->nextthink = gpGlobals->time + m_flDelay;
  m_flVariance = RANDOM_FLOAT(0.1f, 0.3f);
  Vector direction = Spread(pev->movedir);
  // A zero direction would leave the piece without speed, so it goes straight up.
  if (direction.Length() == 0) direction = Vector(0, 0, 1);
  CreateGib(pev->origin, direction * m_flGibVelocity);
  StopForRoom();
  // With a capacity of 3, two pieces return here on the short delay; the third refills the count
  // and replaces that delay with the long pause.
  if (--m_iGibs > 0) return;
  m_iGibs = m_iGibCapacity;
  pev->nextthink = gpGlobals->time + RANDOM_FLOAT(8, 21);
}

LINK_ENTITY_TO_CLASS(monster_passable_furniture, CPassableFurniture)

void CPassableFurniture::Spawn() { SpawnAs(SOLID_NOT); }
