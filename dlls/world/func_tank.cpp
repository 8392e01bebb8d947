// Guns mounted in the level: they turn within their limits toward a player
// they can see, or follow the view of the player who took them over at their
// controls, and fire bullets, a laser, rockets or a mortar shell's blast.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "effects.h"
#include "explode.h"
#include "func_tank.h"
#include "library_data.h"
#include "player.h"
#include "util.h"
#include "weapons.h"

namespace {

// The map's "bullet" key holds one of these numbers, and CFuncTankGun::Fire uses it as an index
// into its kBulletOfType table, so the order here and there must stay the same.
enum { TANK_BULLET_NONE = 0, TANK_BULLET_9MM, TANK_BULLET_MP5, TANK_BULLET_12MM };
enum { kRenderTransAlpha = 4, kRenderTransAdd = 5, kRenderFxNoDissipation = 14 };

constexpr float kControlDistance = 30;
// Degrees per second of turn for each degree still to go, so the gun slows as it comes onto its
// aim.
constexpr float kTurnGain = 10;
constexpr float kShotRange = 4096;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr int kLoudGunVolume = 1000;
// Far beyond any map's gun, and small enough that a frame's shots stay few.
constexpr float kMaxFireRate = 100;

// Sideways and upward offsets per unit of distance, picked by the "firespread" key. At 0.05 the
// widest shot lands 0.05 * 4096 = 204.8 units off to one side at full range.
const Vector gTankSpread[] = {
    Vector(0, 0, 0),
    Vector(0.025f, 0.025f, 0.025f),
    Vector(0.05f, 0.05f, 0.05f),
    Vector(0.1f, 0.1f, 0.1f),
    Vector(0.25f, 0.25f, 0.25f),
};
constexpr int kTankSpreads = static_cast<int>(sizeof(gTankSpread) / sizeof(gTankSpread[0]));

// A muzzle sprite that plays its frames once at `rate` and goes.
CSprite *MuzzleSprite(string_t model, const Vector &at, float rate) {
  // Creation can fail, and callers must take null as no sprite at all.
  CSprite *sprite = CSprite::SpriteCreate(STRING(model), at, 1);
  if (!sprite) return nullptr;
  sprite->SetThink(&CSprite::AnimateUntilDead);
  sprite->pev->framerate = rate;
  // The moment the last frame falls due: a sprite with m_maxFrame 15 at rate 60 gets 0.25 seconds.
  sprite->pev->dmgtime = gpGlobals->time + sprite->m_maxFrame / rate;
  sprite->pev->nextthink = gpGlobals->time;
  return sprite;
}

}  // namespace

TYPEDESCRIPTION CFuncTank::m_SaveData[] = {
    DEFINE_FIELD(CFuncTank, m_yawCenter, ftFloat),
    DEFINE_FIELD(CFuncTank, m_yawRate, ftFloat),
    DEFINE_FIELD(CFuncTank, m_yawRange, ftFloat),
    DEFINE_FIELD(CFuncTank, m_yawTolerance, ftFloat),
    DEFINE_FIELD(CFuncTank, m_pitchCenter, ftFloat),
    DEFINE_FIELD(CFuncTank, m_pitchRate, ftFloat),
    DEFINE_FIELD(CFuncTank, m_pitchRange, ftFloat),
    DEFINE_FIELD(CFuncTank, m_pitchTolerance, ftFloat),
    DEFINE_FIELD(CFuncTank, m_fireLast, ftTime),
    DEFINE_FIELD(CFuncTank, m_fireRate, ftFloat),
    DEFINE_FIELD(CFuncTank, m_lastSightTime, ftTime),
    DEFINE_FIELD(CFuncTank, m_persist, ftFloat),
    DEFINE_FIELD(CFuncTank, m_minRange, ftFloat),
    DEFINE_FIELD(CFuncTank, m_maxRange, ftFloat),
    DEFINE_FIELD(CFuncTank, m_barrelPos, ftVector),
    DEFINE_FIELD(CFuncTank, m_spriteScale, ftFloat),
    DEFINE_FIELD(CFuncTank, m_iszSpriteSmoke, ftString),
    DEFINE_FIELD(CFuncTank, m_iszSpriteFlash, ftString),
    DEFINE_FIELD(CFuncTank, m_bulletType, ftInteger),
    DEFINE_FIELD(CFuncTank, m_sightOrigin, ftVector),
    DEFINE_FIELD(CFuncTank, m_spread, ftInteger),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CFuncTank, m_pControls, ftHandle),
    DEFINE_FIELD(CFuncTank, m_pSequence, ftHandle),
    DEFINE_FIELD(CFuncTank, m_pSequenceEnemy, ftHandle),
    DEFINE_FIELD(CFuncTank, m_pSpot, ftHandle),  // the last field both records share
    DEFINE_FIELD(CFuncTank, m_pFireProxy, ftHandle),
#else
    DEFINE_FIELD(CFuncTank, m_pController, ftHandle),
    DEFINE_FIELD(CFuncTank, m_vecControllerUsePos, ftVector),
#endif
    DEFINE_FIELD(CFuncTank, m_flNextAttack, ftTime),
    DEFINE_FIELD(CFuncTank, m_iBulletDamage, ftInteger),
    DEFINE_FIELD(CFuncTank, m_iszMaster, ftString),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CFuncTank, m_iszFireMaster, ftString),
    DEFINE_FIELD(CFuncTank, m_iTankClass, ftInteger),
    DEFINE_FIELD(CFuncTank, m_iszLocusFire, ftString),
#endif
};

// Defined after the table because the header declares the array without a size; its length is
// known only from here on.
const int CFuncTank::m_SaveFieldCount = static_cast<int>(ARRAYSIZE(CFuncTank::m_SaveData));

// The record as the stock line writes it; Hollowmere's framework orders its
// end otherwise.
IMPLEMENT_REPLACEABLE_SAVERESTORE(CFuncTank, CBaseEntity)

namespace {

// Ties a map key to the member it fills, so that KeyValue needs just one loop for the plain
// numbers. A new float setting needs a row in the table, and a line in m_SaveData if it is to
// outlast a saved game.
struct TankFloatKey {
  const char *name;
  float CFuncTank::*field;
};

const TankFloatKey kTankFloatKeys[] = {
    {"yawrate", &CFuncTank::m_yawRate},
    {"yawrange", &CFuncTank::m_yawRange},
    {"yawtolerance", &CFuncTank::m_yawTolerance},
    {"pitchrange", &CFuncTank::m_pitchRange},
    {"pitchrate", &CFuncTank::m_pitchRate},
    {"pitchtolerance", &CFuncTank::m_pitchTolerance},
    {"firerate", &CFuncTank::m_fireRate},
    {"spritescale", &CFuncTank::m_spriteScale},
    {"persistence", &CFuncTank::m_persist},
    {"minRange", &CFuncTank::m_minRange},
    {"maxRange", &CFuncTank::m_maxRange},
};

struct TankIntKey {
  const char *name;
  int CFuncTank::*field;
};

const TankIntKey kTankIntKeys[] = {
    {"bullet", &CFuncTank::m_bulletType},
    {"bullet_damage", &CFuncTank::m_iBulletDamage},
    {"firespread", &CFuncTank::m_spread},
};

}  // namespace

void CFuncTank::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  const char *value = kvd->szValue;
  // Taken as handled up front, since the matching branches return or fall out without touching it
  // again. The last branch alone takes it back before the base class has its turn.
  kvd->fHandled = 1;
  for (const TankFloatKey &k : kTankFloatKeys) {
    if (FStrEq(key, k.name)) {
      this->*k.field = UTIL_TextToFloat(value);
      return;
    }
  }
  for (const TankIntKey &k : kTankIntKeys) {
    if (FStrEq(key, k.name)) {
      this->*k.field = UTIL_TextToInt(value);
      return;
    }
  }
  // The three barrel keys are offsets in the gun's own frame: ahead, to the right and up, as
  // BarrelPosition applies them.
  if (FStrEq(key, "barrel")) {
    m_barrelPos.x = UTIL_TextToFloat(value);
  } else if (FStrEq(key, "barrely")) {
    m_barrelPos.y = UTIL_TextToFloat(value);
  } else if (FStrEq(key, "barrelz")) {
    m_barrelPos.z = UTIL_TextToFloat(value);
  } else if (FStrEq(key, "spritesmoke")) {
    m_iszSpriteSmoke = ALLOC_STRING(value);
  } else if (FStrEq(key, "spriteflash")) {
    m_iszSpriteFlash = ALLOC_STRING(value);
  } else if (FStrEq(key, "rotatesound")) {
    // The entity's general sound field holds the turning sound; StartRotSound and StopRotSound
    // read it there, and an empty one keeps the gun silent.
    pev->noise = ALLOC_STRING(value);
  } else if (FStrEq(key, "master")) {
    m_iszMaster = ALLOC_STRING(value);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(key, "firemaster")) {
    m_iszFireMaster = ALLOC_STRING(value);
  } else if (FStrEq(key, "m_iClass")) {
    m_iTankClass = UTIL_TextToInt(value);
  } else if (FStrEq(key, "m_iszLocusFire")) {
    m_iszLocusFire = ALLOC_STRING(value);
#endif
  } else {
    kvd->fHandled = 0;
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncTank::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // The angles the gun is placed with become the middle of its arcs, so the yaw and pitch ranges
  // count to either side of them.
  m_yawCenter = pev->angles.y;
  m_pitchCenter = pev->angles.x;
  // An inactive gun is given no think here; it stays idle until SwitchOn or a player taking
  // control schedules one.
  if (IsActive()) SetNextThink(1.0f);
  // AimOnOwn aims at this point even when it has not yet seen its target, so it needs a sensible
  // value from the start: straight out along the barrel.
  m_sightOrigin = BarrelPosition();
  // The rate divides time between controlled shots.
  if (m_fireRate <= 0) m_fireRate = 1;
  // Both limits matter: a rate of zero would divide by zero in FireOnce, and the cap keeps the gap
  // between shots at 0.01 seconds or more.
  m_fireRate = std::min(m_fireRate, kMaxFireRate);
  if (m_spread < 0 || m_spread >= kTankSpreads) m_spread = 0;
  pev->oldorigin = pev->origin;
  FinishSpawn();
}

void CFuncTank::Precache() {
  if (!FStringNull(m_iszSpriteSmoke)) g_engfuncs.precache_model(STRING(m_iszSpriteSmoke));
  if (!FStringNull(m_iszSpriteFlash)) g_engfuncs.precache_model(STRING(m_iszSpriteFlash));
  if (!FStringNull(pev->noise)) g_engfuncs.precache_sound(STRING(pev->noise));
}

// Both ends count as in range, and a maximum of 0 or less means no upper limit. With limits of 256
// and 1024, a target at 1024 passes and one at 1025 does not.
int CFuncTank::InRange(float range) const {
  if (range < m_minRange) return 0;
  if (m_maxRange > 0 && range > m_maxRange) return 0;
  return 1;
}

// Turns the barrel's offset with the gun's current angles, so the result moves as the gun turns.
// An unturned gun with offset (64, 0, 8) has its muzzle 64 units ahead of its origin and 8 above
// it.
Vector CFuncTank::BarrelPosition() {
  Vector forward, right, up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  return pev->origin + forward * m_barrelPos.x + right * m_barrelPos.y + up * m_barrelPos.z;
}

const Vector &CFuncTank::Spread() const {
  return gTankSpread[m_spread >= 0 && m_spread < kTankSpreads ? m_spread : 0];
}

int CFuncTank::ShotsDue() const {
  // Zero marks that no firing run is under way, and without this test the whole time since the
  // clock began would count as owed.
  if (m_fireLast == 0) return 0;
  // At a rate of 10, a quarter of a second comes to 2.5 shots before it is made whole. The
  // fraction is not carried over, because CFuncTank::Fire restarts the count from the current
  // time.
  return UTIL_WholeNumber((gpGlobals->time - m_fireLast) * m_fireRate);
}

// --- control by a player ---------------------------------------------------------------

void CFuncTank::SwitchOn() {
  pev->spawnflags |= SF_TANK_ACTIVE;
  SetNextThink(0.1f);
  // Forgets any earlier run, so time spent switched off is not paid back in a burst: the next Fire
  // only starts the clock.
  m_fireLast = 0;
  ShowSpot(true);
}

void CFuncTank::SwitchOff() {
  // The pending think is left alone. When it comes with no player in control, AimOnOwn finds the
  // gun inactive, stops its turn and ends the thinking.
  pev->spawnflags &= ~SF_TANK_ACTIVE;
  m_fireLast = 0;
  StopRotSound();
  ShowSpot(false);
}

void CFuncTank::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The flag splits guns into two kinds: without it a use switches the gun on or off, with it a
  // use is about taking control and leaves the active flag as it was.
  if (!(pev->spawnflags & SF_TANK_CANCONTROL)) {
    if (!ShouldToggle(type, IsActive())) return;
    if (IsActive())
      SwitchOff();
    else
      SwitchOn();
    return;
  }
  UseControls(activator, type, value);
}

// Fires for a player at once instead of waiting for a run to build up. Backdating m_fireLast also
// makes it nonzero, which Fire needs in order to shoot rather than merely start a run; at a rate
// of 10 it lies 0.11 seconds back.
void CFuncTank::FireOnce(CBaseEntity *attacker) {
  Vector forward, right, up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  // Exactly one shot is due.
  m_fireLast = gpGlobals->time - 1.0f / m_fireRate - 0.01f;
  // The player's own variables go along as the attacker, whereas a gun firing by itself passes its
  // own.
  TryFire(BarrelPosition(), forward, attacker->pev);
  m_flNextAttack = gpGlobals->time + 1.0f / m_fireRate;
}

// --- aiming ----------------------------------------------------------------------------

void CFuncTank::Think() {
  // Comes before the aim so that when TrackTarget returns early, for want of a target or of range,
  // the gun is left at rest instead of drifting on at its last speed.
  StopTurnBeforeAim();
  TrackTarget();
  // Judged on the speed just set: below one degree per second on both axes the gun counts as
  // still, which keeps the sound from running through tiny corrections.
  if (std::fabs(pev->avelocity.x) > 1 || std::fabs(pev->avelocity.y) > 1)
    StartRotSound();
  else
    StopRotSound();
}

// Turns the aim so that a barrel set off to the side or below the gun's
// centre points at the target rather than past it.
void CFuncTank::AdjustAnglesForBarrel(Vector &angles, float distance) const {
  if (m_barrelPos.y == 0 && m_barrelPos.z == 0) return;
  const double along = static_cast<double>(distance) - m_barrelPos.z;
  const double q = along * along;
  const double y = m_barrelPos.y;
  const double z = m_barrelPos.z;
  // The barrel's line runs beside the line from the centre, so the turn is the angle whose sine is
  // offset over distance. With y 10, z 0 and distance 100 that is atan2(10, 99.5), about 5.7
  // degrees. A target nearer than the offset has no such angle, and the test keeps the square root
  // from going negative.
  if (y != 0 && q > y * y) angles.y += static_cast<float>(std::atan2(y, std::sqrt(q - y * y)) * kRadiansToDegrees);
  // A barrel above the centre lowers the aim. Pitch still counts upward as positive at this stage;
  // TurnToward flips it.
  if (z != 0 && q > z * z) angles.x += static_cast<float>(std::atan2(-z, std::sqrt(q - z * z)) * kRadiansToDegrees);
}

Vector CFuncTank::AimAngles(const Vector &point) const {
  // Measured from the origin, not the muzzle, because the gun turns about its origin; the barrel's
  // offset is put right afterwards.
  const Vector direction = point - pev->origin;
  Vector angles = UTIL_VecToAngles(direction);
  AdjustAnglesForBarrel(angles, direction.Length());
  return angles;
}

bool CFuncTank::AimOnOwn(Vector &angles, bool &seen, CBaseEntity *&target, Vector &direction) {
  if (!IsActive()) {
    DontThink();
    UTIL_SetAvelocity(this, Vector(0, 0, 0));
    return false;
  }
  SetNextThink(0.1f);
  UpdateSpot();
  target = OwnTarget();
  if (!target) {
    // Replaces the tenth of a second set above, so a gun with nobody about looks just once every
    // two seconds.
    SetNextThink(2.0f);
    return false;
  }
  const Vector barrelEnd = BarrelPosition();
  // The range check and the sight line go to the target's eyes, while the point aimed at later
  // comes from UpdateTargetPosition.
  const Vector targetPosition = target->pev->origin + target->pev->view_ofs;
  const float range = (targetPosition - barrelEnd).Length();
  if (!InRange(range)) return false;

  TraceResult tr;
  UTIL_TraceLine(barrelEnd, targetPosition, dont_ignore_monsters, edict(), &tr);
  // A clear line, or one stopped by the target itself, counts as sight. A dead target does not, so
  // the gun stops refreshing its aim and CanFire runs out.
  if ((tr.fraction == 1.0f || tr.hit == target->edict()) && target->IsAlive()) {
    seen = true;
    // Changed only on sight, so a target that slips behind cover leaves the gun aiming at the last
    // place it was seen.
    m_sightOrigin = UpdateTargetPosition(target);
  }
  direction = m_sightOrigin - pev->origin;
  angles = AimAngles(m_sightOrigin);
  return true;
}

// Takes a copy of the angles, limits it to the arcs and sets a turning speed; nothing snaps to the
// aim. The distances it returns are to the limited angles, not to the target's true direction.
void CFuncTank::TurnToward(Vector angles, bool seen, float &distX, float &distY) {
  const Vector centre = ArcCentre();
  const float pitchCenter = centre.x;
  const float yawCenter = centre.y;
  angles.x = -angles.x;
  // Rewrites the angle as the centre plus its shortest difference, so the limits work across the
  // 360 degree seam. With centre 350, a wanted yaw of 10 becomes 370, which a range of 30 (320 to
  // 380) rightly lets through.
  angles.y = yawCenter + UTIL_AngleDistance(angles.y, yawCenter);
  angles.x = pitchCenter + UTIL_AngleDistance(angles.x, pitchCenter);

  // A target outside the yaw limits is not in sight, however clear the view.
  if (angles.y > yawCenter + m_yawRange) {
    angles.y = yawCenter + m_yawRange;
    seen = false;
  } else if (angles.y < yawCenter - m_yawRange) {
    angles.y = yawCenter - m_yawRange;
    seen = false;
  }
  // Starts the persistence time afresh; CanFire lets the gun go on shooting for m_persist seconds
  // after this moment. Under a player's control seen arrives false, so the stamp stays as it is.
  if (seen) m_lastSightTime = gpGlobals->time;

  distY = UTIL_AngleDistance(angles.y, pev->angles.y);
  // With 2 degrees to go the gun turns at 20 degrees per second; a yaw rate of 30 caps it from 3
  // degrees upward.
  const float yawSpeed = std::clamp(distY * kTurnGain, -m_yawRate, m_yawRate);
  // Unlike yaw, a pitch beyond its range is held at the limit without clearing seen.
  angles.x = std::clamp(angles.x, pitchCenter - m_pitchRange, pitchCenter + m_pitchRange);
  distX = UTIL_AngleDistance(angles.x, pev->angles.x);
  const float pitchSpeed = std::clamp(distX * kTurnGain, -m_pitchRate, m_pitchRate);
  UTIL_SetAvelocity(this, Vector(pitchSpeed, yawSpeed, 0));
}

void CFuncTank::FireOnOwn(float distX, float distY, CBaseEntity *target, const Vector &direction) {
  const bool aimed = std::fabs(distX) < m_pitchTolerance && std::fabs(distY) < m_yawTolerance;
  // The line of sight flag does away with the tolerance test, and the trace along the barrel below
  // decides instead.
  if (!CanFire() || !(aimed || (pev->spawnflags & SF_TANK_LINEOFSIGHT))) {
    // Ends the run, so that when the gun may fire again the first call starts the clock and the
    // first shot comes one interval later.
    m_fireLast = 0;
    return;
  }
  Vector forward, right, up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  if ((pev->spawnflags & SF_TANK_LINEOFSIGHT) && target) {
    const Vector barrelEnd = BarrelPosition();
    TraceResult tr;
    // Traced along where the barrel points now, not toward the target, so a shot is allowed only
    // when the barrel itself bears on the target.
    UTIL_TraceLine(barrelEnd, barrelEnd + forward * direction.Length(), dont_ignore_monsters, edict(), &tr);
    if (tr.hit != target->edict()) {
      m_fireLast = 0;
      return;
    }
  }
  TryFire(BarrelPosition(), forward, pev);
}

void CFuncTank::StartRotSound() {
  // The flag remembers that the sound is playing; without it each think of a turning gun would
  // start the sound again.
  if (FStringNull(pev->noise) || (pev->spawnflags & SF_TANK_SOUNDON)) return;
  pev->spawnflags |= SF_TANK_SOUNDON;
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0.85f, 0.8f, 0, PITCH_NORM);
}

void CFuncTank::StopRotSound() {
  if (!(pev->spawnflags & SF_TANK_SOUNDON)) return;
  // A stop must name the same entity, channel and sample as the start, or the engine finds nothing
  // to silence.
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
  pev->spawnflags &= ~SF_TANK_SOUNDON;
}

// --- firing ----------------------------------------------------------------------------

// Starts a firing run, or shows a shot of one and fires the gun's targets.
void CFuncTank::Fire(const Vector &barrelEnd, const Vector &, entvars_t *) {
  // The first call of a run does no more than stamp the time. The derived guns make the same test
  // around their own shooting and call this last, since the stamp below would otherwise leave them
  // no shots due.
  if (m_fireLast != 0) {
    if (!FStringNull(m_iszSpriteSmoke)) {
      if (CSprite *smoke = MuzzleSprite(m_iszSpriteSmoke, barrelEnd, RANDOM_FLOAT(15, 20))) {
        smoke->pev->rendermode = kRenderTransAlpha;
        smoke->pev->rendercolor = Vector(static_cast<float>(UTIL_WholeNumber(pev->rendercolor.x)),
                                         static_cast<float>(UTIL_WholeNumber(pev->rendercolor.y)),
                                         static_cast<float>(UTIL_WholeNumber(pev->rendercolor.z)));
        smoke->pev->renderamt = 255;
        smoke->pev->renderfx = 0;
        smoke->pev->velocity.z = RANDOM_FLOAT(40, 80);
        smoke->pev->scale = m_spriteScale;
      }
    }
    if (!FStringNull(m_iszSpriteFlash)) {
      if (CSprite *flash = MuzzleSprite(m_iszSpriteFlash, barrelEnd, 60)) {
        flash->pev->rendermode = kRenderTransAdd;
        flash->pev->rendercolor = Vector(255, 255, 255);
        flash->pev->renderamt = 255;
        flash->pev->renderfx = kRenderFxNoDissipation;
        flash->pev->scale = m_spriteScale;
        flash->pev->nextthink = gpGlobals->time + 0.1f;  // seen for a moment at least
      }
    }
    ShotShown();
    // Once per call, however many shots the derived gun fired in it.
    SUB_UseTargets(this, USE_TOGGLE, 0);
  }
  m_fireLast = gpGlobals->time;
}

// A shot within the spread's cone, the two offsets drawn from a round
// distribution that gathers toward the centre.
void CFuncTank::TankTrace(const Vector &start, const Vector &forward, const Vector &spread, TraceResult &tr) {
  // Each offset is the sum of two draws from -0.5 to 0.5, which gives -1 to 1 with the middle
  // likeliest. Pairs outside the unit circle are drawn again, to make the cone round instead of
  // square.
  float x = 0;
  float y = 0;
  int draws = 0;
  do {
    x = RANDOM_FLOAT(-0.5f, 0.5f);
    x += RANDOM_FLOAT(-0.5f, 0.5f);
    y = RANDOM_FLOAT(-0.5f, 0.5f);
    y += RANDOM_FLOAT(-0.5f, 0.5f);
  } while (x * x + y * y > 1 && ++draws < kMaxRandomRedraws);
  // If the redraws run out while still outside the circle, the shot goes straight down the middle.
  if (x * x + y * y > 1) x = y = 0;
  // The right and up vectors come from the globals, so a caller must run UTIL_MakeAimVectors with
  // the gun's angles first, as the laser and the mortar do. An x of 0.5 with spread 0.05 shifts
  // the far end 102.4 units.
  const Vector direction = forward + gpGlobals->right * (x * spread.x) + gpGlobals->up * (y * spread.y);
  UTIL_TraceLine(start, start + direction * kShotRange, dont_ignore_monsters, edict(), &tr);
}

// --- func_tank -------------------------------------------------------------------------

class CFuncTankGun : public CFuncTank {
 public:
  void Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) override;
};

LINK_ENTITY_TO_CLASS(func_tank, CFuncTankGun)

void CFuncTankGun::Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  if (m_fireLast != 0) {
    UTIL_MakeAimVectors(pev->angles);
    const int shots = ShotsDue();
    // Leaving before the base call keeps m_fireLast where it is, so the time goes on building up.
    // At a rate of 2 with a think each tenth of a second, the calls end here until half a second
    // has passed.
    if (shots <= 0) return;
    static const int kBulletOfType[] = {BULLET_NONE, BULLET_MONSTER_9MM, BULLET_MONSTER_MP5, BULLET_MONSTER_12MM};
    // Guards the table lookup against any number a map may give. A type outside it fires no
    // bullets, yet the sprites and targets below still go off.
    const bool known = m_bulletType > TANK_BULLET_NONE && m_bulletType <= TANK_BULLET_12MM;
    for (int i = 0; known && i < shots; ++i)
      FireBullets(1, barrelEnd, forward, Spread(), kShotRange, kBulletOfType[m_bulletType], 1, m_iBulletDamage,
                  pevAttacker);
  }
  CFuncTank::Fire(barrelEnd, forward, pevAttacker);
}

// --- func_tanklaser --------------------------------------------------------------------

class CFuncTankLaser : public CFuncTank {
 public:
  EHANDLE m_pLaser;  // a handle: a laser removed by the map is forgotten
  // When the laser last fired; the first later think turns the beam off, so it shows for about one
  // think.
  float m_laserTime;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;
  void Think() override;
  void Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) override;
  void StopFire() override;

  CLaser *GetLaser();
};

LINK_ENTITY_TO_CLASS(func_tanklaser, CFuncTankLaser)

TYPEDESCRIPTION CFuncTankLaser::m_SaveData[] = {
    DEFINE_FIELD(CFuncTankLaser, m_pLaser, ftHandle),
    DEFINE_FIELD(CFuncTankLaser, m_laserTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CFuncTankLaser, CFuncTank)

void CFuncTankLaser::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "laserentity")) {
    // Keeps the name of the laser, not the entity, which may not exist yet while keys are being
    // read.
    pev->message = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CFuncTank::KeyValue(kvd);
  }
}

CLaser *CFuncTankLaser::GetLaser() {
  // The name search runs only while the handle is empty; once found, the laser is reused without
  // looking again.
  if (CBaseEntity *laser = m_pLaser) return static_cast<CLaser *>(laser);
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, STRING(pev->message)); e;
       e = UTIL_FindEntityByTargetname(e, STRING(pev->message))) {
    // Other entities may share the name, and the cast below is valid only for an env_laser.
    if (!FClassnameIs(e->pev, "env_laser")) continue;
    m_pLaser = e;
    return static_cast<CLaser *>(e);
  }
  return nullptr;
}

void CFuncTankLaser::Activate() {
  CFuncTank::Activate();
  CLaser *laser = GetLaser();
  if (!laser) {
    // A laser gun without its laser cannot work, so it takes itself out of the level, and the
    // return keeps the rest from using the null pointer.
    UTIL_Remove(this);
    ALERT(at_error, "Laser tank with no env_laser!\n");
    return;
  }
  laser->TurnOff();
}

void CFuncTankLaser::Think() {
  // Reads the handle directly rather than through GetLaser, so a think never sets off a search by
  // name.
  CLaser *laser = m_pLaser ? static_cast<CLaser *>(static_cast<CBaseEntity *>(m_pLaser)) : nullptr;
  if (laser && gpGlobals->time > m_laserTime) laser->TurnOff();
  CFuncTank::Think();
}

void CFuncTankLaser::Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  CLaser *laser = m_fireLast != 0 ? GetLaser() : nullptr;
  if (laser) {
    UTIL_MakeAimVectors(pev->angles);
    const int shots = ShotsDue();
    if (shots <= 0) return;
    for (int i = 0; i < shots; ++i) {
      laser->pev->origin = barrelEnd;
      TraceResult tr;
      TankTrace(barrelEnd, forward, Spread(), tr);
      m_laserTime = gpGlobals->time;
      laser->TurnOn();
      // Set back for each shot of the volley, so that each one starts from the same one second
      // interval.
      laser->pev->dmgtime = gpGlobals->time - 1.0f;
      laser->FireAtPoint(tr);
      LaserShotTrips(laser, tr);
      // The gun decides when the beam goes off, in Think or StopFire, so the laser must not run on
      // a schedule of its own.
      laser->DontThink();
    }
  }
  CFuncTank::Fire(barrelEnd, forward, pevAttacker);
}

void CFuncTankLaser::StopFire() {
  if (CBaseEntity *laser = m_pLaser) static_cast<CLaser *>(laser)->TurnOff();
}

// --- func_tankrocket -------------------------------------------------------------------

class CFuncTankRocket : public CFuncTank {
 public:
  void Precache() override;
  void Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) override;
};

LINK_ENTITY_TO_CLASS(func_tankrocket, CFuncTankRocket)

void CFuncTankRocket::Precache() {
  // Rockets are created during play, when it is too late to load their resources.
  UTIL_PrecacheOther("rpg_rocket");
  CFuncTank::Precache();
}

void CFuncTankRocket::Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  if (m_fireLast != 0) {
    const int shots = ShotsDue();
    if (shots <= 0) return;
    // Each rocket leaves from the muzzle with the gun's own angles; the spread plays no part here.
    // The gun is passed along as the rockets' owner.
    for (int i = 0; i < shots; ++i) {
      // A full entity table stops the volley.
      if (!CBaseEntity::Create("rpg_rocket", barrelEnd, pev->angles, edict())) break;
    }
  }
  CFuncTank::Fire(barrelEnd, forward, pevAttacker);
}

// --- func_tankmortar -------------------------------------------------------------------

class CFuncTankMortar : public CFuncTank {
 public:
  void KeyValue(KeyValueData *kvd) override;
  void Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) override;
};

LINK_ENTITY_TO_CLASS(func_tankmortar, CFuncTankMortar)

void CFuncTankMortar::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "iMagnitude")) {
    // The blast's strength is kept in the general impulse field and handed to ExplosionCreate with
    // each shell.
    pev->impulse = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CFuncTank::KeyValue(kvd);
  }
}

// One blast however many shots came due.
void CFuncTankMortar::Fire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  if (m_fireLast != 0) {
    if (ShotsDue() < 1) return;
    UTIL_MakeAimVectors(pev->angles);
    TraceResult tr;
    TankTrace(barrelEnd, forward, Spread(), tr);
    // The blast goes off where the trace ended: at whatever it struck, or 4096 units out along the
    // line if it met nothing.
    ExplosionCreate(tr.end_position, pev->angles, edict(), pev->impulse, 1);
  }
  CFuncTank::Fire(barrelEnd, forward, pevAttacker);
}

bool IsMountedGun(const CBaseEntity *entity) {
  // Full class names, compared one by one. A new kind of gun has to be added here, or
  // func_tankcontrols will pass over it.
  static const char *const kClasses[] = {"func_tank", "func_tanklaser", "func_tankmortar", "func_tankrocket"};
  for (const char *name : kClasses)
    if (FClassnameIs(entity->pev, name)) return true;
  return false;
}

// What the stock line's gun does of its own: a player takes it over through
// the gun itself, near its controls, and it looks for the nearest player in
// its view.
VT_REPLACEABLE void CFuncTank::FinishSpawn() {}
VT_REPLACEABLE Vector CFuncTank::ArcCentre() const { return Vector(m_pitchCenter, m_yawCenter, 0); }
VT_REPLACEABLE void CFuncTank::ShotShown() {}
VT_REPLACEABLE void CFuncTank::UpdateSpot() {}
VT_REPLACEABLE void CFuncTank::ShowSpot(bool) {}
// Leaves the gun still unless TurnToward sets a new speed within the same think.
VT_REPLACEABLE void CFuncTank::StopTurnBeforeAim() { pev->avelocity = Vector(0, 0, 0); }
VT_REPLACEABLE void CFuncTank::LaserShotTrips(CLaser *, TraceResult &) {}

VT_REPLACEABLE void CFuncTank::TryFire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  Fire(barrelEnd, forward, pevAttacker);
}

VT_REPLACEABLE CBaseEntity *CFuncTank::OwnTarget() {
  // The engine answers with a client in the gun's potentially visible set, which is wider than
  // real sight, so AimOnOwn still traces a line before it counts him as seen.
  edict_t *player = g_engfuncs.find_client_in_pvs(edict());
  return FNullEnt(player) ? nullptr : CBaseEntity::Instance(player);
}

// The stock line's controller: one player at a time, who stays near where he
// took the gun over.
#ifndef VT_FRAMEWORK
CBasePlayer *CFuncTank::Controller() const {
  // The cast relies on StartControl, which puts nothing but a player in the handle; an empty
  // handle gives null.
  return static_cast<CBasePlayer *>(static_cast<CBaseEntity *>(m_pController));
}

int CFuncTank::OnControls(entvars_t *pevTest) {
  if (!(pev->spawnflags & SF_TANK_CANCONTROL)) return 0;
  return (m_vecControllerUsePos - pevTest->origin).Length() < kControlDistance;
}

void CFuncTank::UseControls(CBaseEntity *activator, USE_TYPE type, float value) {
  // Turns away monsters and triggers, and makes the cast to a player further down valid.
  if (!activator || activator->Classify() != CLASS_PLAYER) return;
  CBaseEntity *controller = m_pController;
  // One player at a time: another's use neither takes the gun nor frees it.
  if (controller && controller != activator) return;
  // This pair of values is the controlling player's call to fire, not a request to take or leave
  // the gun, so it must be tested before the branches that would end his control.
  if (type == USE_SET && value == 2) {
    ControllerPostFrame();
  } else if (controller || type == USE_OFF) {
    StopControl();
  } else {
    StartControl(static_cast<CBasePlayer *>(activator));
  }
}

int CFuncTank::StartControl(CBasePlayer *player) {
  if (m_pController) return 0;
  // A locked master refuses the player before anything about him or the gun has changed.
  if (!FStringNull(m_iszMaster) && !UTIL_IsMasterTriggered(m_iszMaster, player)) return 0;
  ALERT(at_console, "using TANK!\n");
  m_pController = player;
  // Gun and player now point at each other; StopControl must clear both ends together.
  player->m_pTank = this;
  if (player->m_pActiveItem) player->m_pActiveItem->Holster();
  player->pev->viewmodel = 0;
  player->pev->weaponmodel = 0;
  player->m_iHideHUD |= HIDEHUD_WEAPONS;
  // OnControls measures from this spot, not from the gun, so he may stray just under 30 units in
  // any direction.
  m_vecControllerUsePos = player->pev->origin;
  // Wakes the gun even if it is inactive; from then on TrackTarget sets the next think itself.
  SetNextThink(0.1f);
  return 1;
}

void CFuncTank::StopControl() {
  // Done before the controller is looked up, so a beam goes dark even when nobody holds the gun.
  StopFire();
  CBasePlayer *controller = Controller();
  if (!controller) return;
  if (controller->m_pActiveItem) controller->m_pActiveItem->Deploy();
  ALERT(at_console, "stopped using TANK\n");
  controller->m_iHideHUD &= ~HIDEHUD_WEAPONS;
  DontThink();
  controller->m_pTank = nullptr;
  m_pController = nullptr;
  // An active gun goes back to finding its own targets after a second; an inactive one stays
  // without a think.
  if (IsActive()) SetNextThink(1.0f);
}

// A gun the map removes hands its controller his weapons back.
void CFuncTank::UpdateOnRemove() {
  // Must run while the gun still exists, since it also clears the player's m_pTank, which would
  // otherwise name a gun that is gone.
  StopControl();
  CBaseEntity::UpdateOnRemove();
}

void CFuncTank::ControllerPostFrame() {
  CBasePlayer *controller = Controller();
  // FireOnce sets m_flNextAttack, so holding the button down fires at the gun's rate: at a rate of
  // 2, one shot each half second.
  if (!controller || gpGlobals->time < m_flNextAttack) return;
  if (!(controller->pev->button & IN_ATTACK)) return;
  FireOnce(controller);
  if (controller->IsPlayer()) controller->m_iWeaponVolume = kLoudGunVolume;
}

void CFuncTank::TrackTarget() {
  CBasePlayer *controller = Controller();
  Vector angles;
  Vector direction;
  bool seen = false;
  CBaseEntity *target = nullptr;
  if (controller) {
    angles = controller->pev->v_angle;
    // TurnToward negates the pitch again, so the barrel ends up with the pitch of the player's
    // view. The flip here matches the sign AimAngles gives on the other path.
    angles.x = -angles.x;
    SetNextThink(0.05f);
  } else if (!AimOnOwn(angles, seen, target, direction)) {
    return;
  }
  float distX = 0;
  float distY = 0;
  TurnToward(angles, seen, distX, distY);
  // Under control the gun only turns here; its shots come from ControllerPostFrame when the player
  // attacks.
  if (!controller) FireOnOwn(distX, distY, target, direction);
}

// --- func_tankcontrols -----------------------------------------------------------------

// The place a player uses to take a gun over; it finds its gun once the guns
// have spawned.
class CFuncTankControls : public CBaseEntity {
 public:
  EHANDLE m_pTank;  // a handle: a gun removed by the map leaves the controls inert

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return FCAP_IMPULSE_USE; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(func_tankcontrols, CFuncTankControls)

TYPEDESCRIPTION CFuncTankControls::m_SaveData[] = {
    DEFINE_FIELD(CFuncTankControls, m_pTank, ftHandle),
};

IMPLEMENT_SAVERESTORE(CFuncTankControls, CBaseEntity)

void CFuncTankControls::Spawn() {
  pev->solid = SOLID_TRIGGER;
  pev->movetype = MOVETYPE_NONE;
  pev->effects |= EF_NODRAW;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // Setting the model filled in the bounds, and they are applied again as the size of the trigger
  // the player stands in.
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);
  // The delay lets the guns finish spawning first, whatever their order in the map.
  pev->nextthink = gpGlobals->time + 0.3f;
}

void CFuncTankControls::Think() {
  // Only a gun: controls handed their own use, or each other's, would pass it
  // on for good.
  for (CBaseEntity *gun = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)); gun;
       gun = UTIL_FindEntityByTargetname(gun, STRING(pev->target))) {
    if (!IsMountedGun(gun)) continue;
    m_pTank = gun;
    // The first gun of that name wins. No further think is set, so the search happens once.
    return;
  }
  ALERT(at_console, "No tank %s\n", STRING(pev->target));
}

void CFuncTankControls::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The player is passed on as the activator, since the gun takes its controller from there. A gun
  // without the control flag is simply switched on or off by the same use.
  if (CBaseEntity *tank = m_pTank) tank->Use(activator, caller, type, value);
}
#endif
