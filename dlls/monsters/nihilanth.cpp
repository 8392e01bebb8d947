// The final boss and the balls it throws. The ring of spheres is the boss's
// reserve of health: while hurt it absorbs one a think, so damage only sticks
// once they are spent; it can lose its last point only in its open phase and
// only through its one soft spot. The map scripts the fight through entities
// of agreed names: height markers, recharge points, teleport targets and the
// targets fired when it dies.
#include "nihilanth.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>

#include "effects.h"
#include "monsters.h"
#include "profile_hooks.h"
#include "nodes.h"
#include "saverestore.h"
#include "sentences.h"
#include "skilldata.h"
#include "weapons.h"

// NewBall creates the ball by the name linked here, and NihBallOf and NihBossOf compare against
// these names before they cast, so a rename has to reach them too.
LINK_ENTITY_TO_CLASS(monster_nihilanth, CNihilanth)
LINK_ENTITY_TO_CLASS(nihilanth_energy_ball, CNihilanthHVR)

namespace {

constexpr int kNihRenderNormal = 0;
constexpr int kNihRenderAdditive = 5;
constexpr int kNihGlowNoDissipation = 14;
constexpr float kNihAttenuation = 0.2f;
// Both the time between thinks and the step by which Flight moves the boss. Thrust and drag are
// applied once a think, so another value would change how it flies, not just how smoothly.
constexpr float kNihThink = 0.1f;
// Half the side of the cube a ball may fly in; also the height limit where the map has no n_min or
// n_max, and the height above the boss toward which absorbed spheres climb.
constexpr float kNihCube = 4096;
constexpr float kNihOrbit = 360;
constexpr float kNihOrbitHeight = 240;
// Levels are numbers appended to the map's names: with the default base name, level 1 looks for
// n_recharger1 and level 9 for n_recharger9.
constexpr int kNihFirstRecharger = 1;
constexpr int kNihLastRecharger = 9;
constexpr int kNihSoftSpot = 2;  // the hit group of the open phase

// The order counts: tests with >= kNihOpen take in the exposed phase as well. A use starts the
// fight, running out of recharge levels opens the boss, and TraceAttack moves it between open and
// exposed.
enum { kNihIdle = 0, kNihFighting = 1, kNihOpen = 2, kNihExposed = 3 };

enum {
  kNihEventVolley = 2,
  kNihEventTeleport = 3,
  kNihEventSphere = 4,
  kNihEventRecharge = 5,
  kNihEventZap = 6,
};

const char *const kNihAttack[] = {"X/x_attack1.wav", "X/x_attack2.wav", "X/x_attack3.wav"};
const char *const kNihBall[] = {"X/x_ballattack1.wav"};
const char *const kNihShoot[] = {"X/x_shoot1.wav"};
const char *const kNihRecharge[] = {"X/x_recharge1.wav", "X/x_recharge2.wav", "X/x_recharge3.wav"};
const char *const kNihLaugh[] = {"X/x_laugh1.wav", "X/x_laugh2.wav"};
const char *const kNihPain[] = {"X/x_pain1.wav", "X/x_pain2.wav"};
const char *const kNihDeath[] = {"X/x_die1.wav"};

const char *const kHvrTeleportSound = "x/x_teleattack1.wav";

// A zero vector's direction is straight up, so no steering ever divides by
// its length.
Vector NihUnit(const Vector &v) { return v.Length() == 0 ? Vector(0, 0, 1) : v.Normalize(); }

// The range test is negated so that a coordinate that is not a number, for which both comparisons
// are false, counts as outside and the ball is removed.
bool NihOutsideCube(const Vector &v) {
  for (int i = 0; i < 3; ++i)
    if (!(v[i] >= -kNihCube && v[i] <= kNihCube)) return true;
  return false;
}

// An entity reference on the wire: the index, plus an attachment above 12 bits.
void NihWriteEntity(CBaseEntity *entity, int attachment) {
  // Entity 5 with attachment 2 goes out as 5 + 8192 = 8197. Attachments count from 1 here, with 0
  // for the entity itself, while GetAttachment counts from 0, so number 3 here is GetAttachment's
  // 2.
  g_engfuncs.write_short(entity->entindex() + 4096 * attachment);
}

// These ten bytes end a beam message in the order the client reads them: start frame, frame rate,
// life in tenths of a second, width, noise, red, green, blue, brightness and scroll speed.
void NihWriteBeamBytes(const int (&bytes)[10]) {
  for (int b : bytes) g_engfuncs.write_byte(b);
}

// A broadcast light that follows an entity (or one of its attachments).
void NihEntityLight(CBaseEntity *entity, int attachment, const Vector &at, float radius, int r, int g, int b,
                    int life, float decay) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_ELIGHT);
  NihWriteEntity(entity, attachment);
  WriteCoords(at);
  g_engfuncs.write_coord(radius);
  g_engfuncs.write_byte(r);
  g_engfuncs.write_byte(g);
  g_engfuncs.write_byte(b);
  g_engfuncs.write_byte(life);
  g_engfuncs.write_coord(decay);
  g_engfuncs.message_end();
}

// A broadcast beam from an entity (or attachment) to a point.
void NihBeamToPoint(CBaseEntity *entity, int attachment, const Vector &end, const int (&bytes)[10]) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMENTPOINT);
  NihWriteEntity(entity, attachment);
  WriteCoords(end);
  g_engfuncs.write_short(g_sModelIndexLaser);
  NihWriteBeamBytes(bytes);
  g_engfuncs.message_end();
}

// Per-level names: the base name and the number. A map's base name may fill the field; the number is then cut
// like any overlong name.
void NihNumbered(char (&out)[CNihilanth::kNameSize], const char *base, int number) {
  // Room for the longest int, -2147483648: eleven characters and the terminator.
  char digits[12];
  std::snprintf(digits, sizeof(digits), "%d", number);
  UTIL_CopyText(out, sizeof(out), base);
  UTIL_AppendText(out, sizeof(out), digits);
}

// A name from a map or a save ends inside its field.
void NihTerminate(char (&name)[CNihilanth::kNameSize]) { name[CNihilanth::kNameSize - 1] = '\0'; }

void NihDefaultName(char (&name)[CNihilanth::kNameSize], const char *text) {
  if (name[0] == '\0') UTIL_CopyText(name, sizeof(name), text);
}

// Only an energy ball is treated as one, whatever a save's handle names.
CNihilanthHVR *NihBallOf(const EHANDLE &handle) {
  // The handle gives null once its entity is gone. The class name is checked before the cast
  // because using another class's object as a ball would be undefined behaviour.
  CBaseEntity *entity = handle;
  return entity && FClassnameIs(entity->pev, "nihilanth_energy_ball") ? static_cast<CNihilanthHVR *>(entity)
                                                                        : nullptr;
}

CNihilanth *NihBossOf(const EHANDLE &handle) {
  CBaseEntity *entity = handle;
  return entity && FClassnameIs(entity->pev, "monster_nihilanth") ? static_cast<CNihilanth *>(entity) : nullptr;
}

}  // namespace

// The pace of its next activity, quicker the more it is hurt; without a
// skill health to measure by, double.
VT_REPLACEABLE float NihilanthPace(float health, float full) { return full > 0 ? 2 - health / full : 2; }

// --- the boss ---------------------------------------------------------------------------

TYPEDESCRIPTION CNihilanth::m_SaveData[] = {
    DEFINE_FIELD(CNihilanth, m_flForce, ftFloat),
    DEFINE_FIELD(CNihilanth, m_flNextPainSound, ftTime),
    DEFINE_FIELD(CNihilanth, m_velocity, ftVector),
    DEFINE_FIELD(CNihilanth, m_avelocity, ftVector),
    DEFINE_FIELD(CNihilanth, m_vecTarget, ftVector),
    DEFINE_FIELD(CNihilanth, m_posTarget, ftPosition),
    DEFINE_FIELD(CNihilanth, m_vecDesired, ftVector),
    DEFINE_FIELD(CNihilanth, m_posDesired, ftPosition),
    DEFINE_FIELD(CNihilanth, m_flMinZ, ftFloat),
    DEFINE_FIELD(CNihilanth, m_flMaxZ, ftFloat),
    DEFINE_FIELD(CNihilanth, m_vecGoal, ftVector),
    DEFINE_FIELD(CNihilanth, m_flLastSeen, ftTime),
    DEFINE_FIELD(CNihilanth, m_flPrevSeen, ftTime),
    DEFINE_FIELD(CNihilanth, m_irritation, ftInteger),
    DEFINE_FIELD(CNihilanth, m_iLevel, ftInteger),
    DEFINE_FIELD(CNihilanth, m_iTeleport, ftInteger),
    DEFINE_FIELD(CNihilanth, m_hRecharger, ftHandle),
    DEFINE_ARRAY(CNihilanth, m_hSphere, ftHandle, CNihilanth::kMaxSpheres),
    DEFINE_FIELD(CNihilanth, m_iActiveSpheres, ftInteger),
    DEFINE_FIELD(CNihilanth, m_flAdj, ftFloat),
    DEFINE_FIELD_SAVED_AS(CNihilanth, m_hBall, "m_pBall", ftHandle),
    DEFINE_ARRAY(CNihilanth, m_szRechargerTarget, ftCharacter, CNihilanth::kNameSize),
    DEFINE_ARRAY(CNihilanth, m_szDrawUse, ftCharacter, CNihilanth::kNameSize),
    DEFINE_ARRAY(CNihilanth, m_szTeleportUse, ftCharacter, CNihilanth::kNameSize),
    DEFINE_ARRAY(CNihilanth, m_szTeleportTouch, ftCharacter, CNihilanth::kNameSize),
    DEFINE_ARRAY(CNihilanth, m_szDeadUse, ftCharacter, CNihilanth::kNameSize),
    DEFINE_ARRAY(CNihilanth, m_szDeadTouch, ftCharacter, CNihilanth::kNameSize),
    DEFINE_FIELD(CNihilanth, m_flShootEnd, ftTime),
    DEFINE_FIELD(CNihilanth, m_flShootTime, ftTime),
    DEFINE_ARRAY(CNihilanth, m_hFriend, ftHandle, CNihilanth::kMaxFriends),
};

int CNihilanth::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CNihilanth", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

int CNihilanth::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  const int read = restore.ReadFields("CNihilanth", this, m_SaveData, ARRAYSIZE(m_SaveData));
  // The arrays come back as raw characters, perhaps filled to the last one. Later copies and
  // target searches read up to a terminator, so each name gets one before anything uses it.
  for (auto *name : {&m_szRechargerTarget, &m_szDrawUse, &m_szTeleportUse, &m_szTeleportTouch, &m_szDeadUse,
                     &m_szDeadTouch})
    NihTerminate(*name);
  return read;
}

// The yardstick for the pace, the sphere healing and the half-health tests. It is the bare skill
// value, while Spawn passes it through CreatureHealth first.
float CNihilanth::FullHealth() const { return gSkillData.sk_nihilanth_health; }

int CNihilanth::BloodColor() { return LargeAlienBlood(this); }

void CNihilanth::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), CreatureModel("models/nihilanth.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  UTIL_SetOrigin(pev, pev->origin);
  pev->flags |= FL_MONSTER;
  pev->takedamage = DAMAGE_AIM;
  pev->health = CreatureHealth(FullHealth());
  pev->view_ofs = Vector(0, 0, 300);
  // A cosine limit of -1 puts all directions inside its field of view.
  m_flFieldOfView = -1;
  m_bloodColor = LargeAlienBlood(this);
  pev->sequence = 0;
  ResetSequenceInfo();
  InitBoneControllers();

  // The height markers are looked up in a first think rather than here, because entities placed
  // later in the map do not exist yet while this one spawns.
  SetThink(&CNihilanth::StartupThink);
  SetNextThink(kNihThink);
  m_vecDesired = Vector(1, 0, 0);
  // The height to hold until an enemy or a recharge point sets another; HuntThink still clamps it
  // between the markers.
  m_posDesired = Vector(pev->origin.x, pev->origin.y, 512);
  m_iLevel = kNihFirstRecharger;
  m_iTeleport = 1;
  NihDefaultName(m_szRechargerTarget, "n_recharger");
  NihDefaultName(m_szDrawUse, "n_draw");
  NihDefaultName(m_szTeleportUse, "n_leaving");
  NihDefaultName(m_szTeleportTouch, "n_teleport");
  NihDefaultName(m_szDeadUse, "n_dead");
  NihDefaultName(m_szDeadTouch, "n_ending");
}

void CNihilanth::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/nihilanth.mdl"));
  g_engfuncs.precache_model("sprites/lgtning.spr");
  // NewBall and MakeFriend create these in mid-fight, when it is too late to precache, so their
  // resources are loaded along with the boss.
  UTIL_PrecacheOther("nihilanth_energy_ball");
  UTIL_PrecacheOther("monster_alien_controller");
  UTIL_PrecacheOther("monster_alien_slave");
  PrecacheSoundList(kNihAttack);
  PrecacheSoundList(kNihBall);
  PrecacheSoundList(kNihShoot);
  PrecacheSoundList(kNihRecharge);
  PrecacheSoundList(kNihLaugh);
  PrecacheSoundList(kNihPain);
  PrecacheSoundList(kNihDeath);
  g_engfuncs.precache_sound("debris/beamstart7.wav");
}

// Its glow and beams reach far beyond the small hull it moves with.
void CNihilanth::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-240, -240, -720);
  pev->absmax = pev->origin + Vector(240, 240, 420);
}

void CNihilanth::Play(int channel, const char *sample, float attenuation) {
  EMIT_SOUND_DYN(edict(), channel, sample, 1, attenuation, 0, PITCH_NORM);
}

void CNihilanth::StartupThink() {
  m_irritation = kNihIdle;
  m_flAdj = 512;
  CBaseEntity *lowest = UTIL_FindEntityByTargetname(nullptr, "n_min");
  CBaseEntity *highest = UTIL_FindEntityByTargetname(nullptr, "n_max");
  m_flMinZ = lowest ? lowest->pev->origin.z : -kNihCube;
  m_flMaxZ = highest ? highest->pev->origin.z : kNihCube;

  // The first ring grows out of the boss itself.
  m_hRecharger = this;
  // EmitSphere takes its source from m_hRecharger, hence the boss in that role. The handle must be
  // cleared afterwards, or HuntThink would not track enemies and NextActivity would take the boss
  // for a point to recharge at.
  for (int i = 0; i < kMaxSpheres; ++i) EmitSphere();
  m_hRecharger = nullptr;

  StartHunting();
}

void CNihilanth::StartHunting() {
  SetThink(&CNihilanth::HuntThink);
  SetUse(&CNihilanth::CommandUse);
  SetNextThink(kNihThink);
}

// One step of the fight: animation events may open a volley, which ShootBalls works off; next come
// death, healing, the choice of sequence and the watch on the enemy, and at last the flight, which
// acts on the goals set just before it.
void CNihilanth::HuntThink() {
  SetNextThink(kNihThink);
  DispatchAnimEvents(kNihThink);
  StudioFrameAdvance();
  ShootBalls();

  // TakeDamage calls no Killed, so death is noticed here. Marking the sequence finished lets
  // DyingThink start the death animation at once instead of waiting for the current one to end.
  if (pev->health <= 0) {
    SetThink(&CNihilanth::DyingThink);
    m_fSequenceFinished = 1;
    return;
  }
  const float full = FullHealth();
  // The health test comes first, so no sphere is spent at full health. Each one gives back a
  // twentieth: with a full health of 800 that is 40 points a think.
  if (pev->health < full && AbsorbSphere()) pev->health += full / 20;

  if (m_fSequenceFinished) {
    pev->frame = 0;
    NextActivity();
    ResetSequenceInfo();
    // ResetSequenceInfo sets the normal frame rate, so the pace has to follow it. At half health
    // the pace is 2 - 0.5 = 1.5.
    pev->framerate = NihilanthPace(pev->health, full);
  }

  CBaseEntity *enemy = m_hEnemy;
  // While a recharge point is held the goals belong to SeekRecharger, and following the enemy
  // would overwrite them.
  if (enemy && !m_hRecharger) {
    if (FVisible(enemy)) {
      if (m_flLastSeen < gpGlobals->time - 5) m_flPrevSeen = gpGlobals->time;
      m_flLastSeen = gpGlobals->time;
      m_posTarget = enemy->pev->origin;
      m_vecTarget = NihUnit(m_posTarget - pev->origin);
      m_vecDesired = m_vecTarget;
      m_posDesired = Vector(pev->origin.x, pev->origin.y, m_posTarget.z + m_flAdj);
    } else {
      // Each think without sight raises the height it will take above the enemy, which applies
      // from the next sighting. From 512 it takes 49 thinks to reach the cap of 1000.
      m_flAdj = std::fmin(m_flAdj + 10, 1000.0f);
    }
  }
  // Clamped after the goal may have been written above, so that Flight does not aim past the
  // markers; should the two limits cross, the lower one has the last word.
  if (m_posDesired.z > m_flMaxZ) m_posDesired.z = m_flMaxZ;
  if (m_posDesired.z < m_flMinZ) m_posDesired.z = m_flMinZ;
  Flight();
}

// It turns toward where it wants to face and thrusts by its estimate of
// where it will be in two seconds.
void CNihilanth::Flight() {
  // The facing is taken one second ahead, as m_avelocity is in degrees a second, so the turn is
  // braked before the goal is passed. A goal to the left gives a negative side and raises the yaw
  // speed, one to the right lowers it.
  UTIL_MakeAimVectors(pev->angles + m_avelocity);
  const float side = DotProduct(m_vecDesired, gpGlobals->right);
  if (side < 0) {
    if (m_avelocity.y < 180) m_avelocity.y += 6;
  } else if (m_avelocity.y > -180) {
    m_avelocity.y -= 6;
  }
  m_avelocity.y *= 0.98f;

  // At height 100, climbing at 30 with a force of 10 and standing upright, the estimate is 100 +
  // 60 + 200 = 360.
  const float estimatedZ = pev->origin.z + 2 * m_velocity.z + 20 * m_flForce * gpGlobals->up.z;

  // The first call left the vectors of the turned-ahead angles in gpGlobals; thrust and drag need
  // those of the present ones.
  UTIL_MakeAimVectors(pev->angles);
  m_velocity = m_velocity + gpGlobals->up * m_flForce;
  const Vector right = gpGlobals->right;
  // Sideways drift is braked harder: an axis that lies along the right vector keeps 95 percent of
  // its speed each think, one at right angles to it keeps all, before the general drag below.
  for (int i = 0; i < 3; ++i)
    m_velocity[i] = static_cast<float>(m_velocity[i] * (1.0 - std::fabs(right[i]) * 0.05));
  m_velocity = m_velocity * 0.995f;

  if (m_flForce < 100 && estimatedZ < m_posDesired.z) {
    m_flForce += 10;
  } else if (m_flForce > -100 && estimatedZ > m_posDesired.z) {
    m_flForce -= 10;
  }
  // The boss is moved by hand from its own m_velocity and m_avelocity, so pev->velocity does not
  // hold its flying speed.
  UTIL_SetOrigin(pev, pev->origin + m_velocity * kNihThink);
  pev->angles = pev->angles + m_avelocity * kNihThink;
}

// The nearest recharge point of the current level; a level without one is
// skipped, and once the levels run out the boss opens up.
bool CNihilanth::SeekRecharger() {
  char name[kNameSize];
  NihNumbered(name, m_szRechargerTarget, m_iLevel);
  CBaseEntity *nearest = nullptr;
  float nearestDistance = 8192;
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e;
       e = UTIL_FindEntityByTargetname(e, name)) {
    const float distance = (e->pev->origin - pev->origin).Length();
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = e;
    }
  }
  if (!nearest) {
    ALERT(at_aiconsole, "nihilanth can't find %s\n", name);
    // The level moves on only here, one step a call, so a gap in the numbers costs one activity.
    // After level 9 it becomes 10, which opens the boss and also stops NextActivity from calling
    // again.
    if (++m_iLevel > kNihLastRecharger) m_irritation = kNihOpen;
    return false;
  }
  m_hRecharger = nearest;
  m_posDesired = Vector(pev->origin.x, pev->origin.y, nearest->pev->origin.z);
  // A point straight above or below makes NihUnit answer (0, 0, 1); flattening that leaves a zero
  // vector, which the second NihUnit turns into a unit vector again.
  Vector toward = NihUnit(nearest->pev->origin - m_posDesired);
  toward.z = 0;
  m_vecDesired = NihUnit(toward);
  return true;
}

// Chooses the sequence for HuntThink, which resets the frame data afterwards. Recharging comes
// before fighting: while a point is held the method returns before it looks for an enemy or an
// attack.
void CNihilanth::NextActivity() {
  UTIL_MakeAimVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const float full = FullHealth();

  if (m_irritation >= kNihOpen) {
    // The handle doubles as the mark that the glow exists, so later activities do not stack
    // further sprites on it.
    if (!m_hBall) {
      CSprite *glow = CSprite::SpriteCreate("sprites/tele1.spr", pev->origin, 1);
      if (glow) {
        glow->pev->rendermode = kNihRenderAdditive;
        glow->pev->rendercolor = Vector(255, 255, 255);
        glow->pev->renderamt = 255;
        glow->pev->renderfx = kNihGlowNoDissipation;
        glow->pev->aiment = edict();
        // For a following sprite the skin holds the entity's number and the body the attachment it
        // sits on.
        glow->pev->skin = entindex();
        glow->pev->body = 1;
        glow->pev->movetype = MOVETYPE_FOLLOW;
        glow->pev->scale = 4;
        glow->pev->framerate = 10;
        glow->TurnOn();
        m_hBall = glow;
      }
    }
    // The light lasts 20 seconds (200 tenths) and is sent anew with each activity, so it stays lit
    // through any sequence shorter than that.
    if (m_hBall) NihEntityLight(this, 1, pev->origin, 256, 255, 192, 64, 200, 0);
  }

  if ((pev->health < full * 0.5f || m_iActiveSpheres < 10) && !m_hRecharger && m_iLevel <= kNihLastRecharger)
    SeekRecharger();

  const float distance = (m_posDesired - pev->origin).Length();
  const float dot = DotProduct(m_vecDesired, forward);

  if (m_hRecharger) {
    if (distance < 128) {
      const int recharge = LookupSequence("recharge");
      // The draw target is fired only when the sequence changes to recharge. On the following
      // rounds the sequence is already that one, so the map is not signalled again during the
      // stay.
      if (pev->sequence != recharge) {
        char name[kNameSize];
        NihNumbered(name, m_szDrawUse, m_iLevel);
        FireTargets(name, this, this, USE_ON, 1);
        ALERT(at_console, "fireing %s\n", name);
      }
      pev->sequence = recharge;
    } else {
      FloatSequence();
    }
    return;
  }

  CBaseEntity *enemy = m_hEnemy;
  if (enemy && !enemy->IsAlive()) m_hEnemy = nullptr;
  // An enemy unseen for 15 seconds is forgotten, but the attack test below already fails after 5.
  if (m_flLastSeen + 15 < gpGlobals->time) m_hEnemy = nullptr;
  if (!m_hEnemy) {
    Look(4096);
    m_hEnemy = BestVisibleEnemy();
  }
  if (m_hEnemy && m_irritation != kNihIdle && m_flLastSeen + 5 > gpGlobals->time && ChooseAttack(distance, dot))
    return;
  FloatSequence();
}

bool CNihilanth::ChooseAttack(float distance, float dot) {
  // The distance is to the desired position, not to the enemy: it attacks once it is near its
  // chosen height and its wanted direction lies in the half it faces.
  if (!(distance < 256 && dot > 0)) return false;
  if (m_irritation >= kNihOpen && pev->health < FullHealth() * 0.5f) {
    pev->sequence = LookupSequence("attack1_open");
  } else if (RANDOM_LONG(0, 1) == 0) {
    pev->sequence = LookupSequence("attack1");
  } else {
    char touch[kNameSize];
    char use[kNameSize];
    NihNumbered(touch, m_szTeleportTouch, m_iTeleport);
    NihNumbered(use, m_szTeleportUse, m_iTeleport);
    // Either target is enough for a teleport. With m_iTeleport at 2 and neither n_teleport2 nor
    // n_leaving2 in the map, the number goes to 3 and this round is a plain attack.
    if (UTIL_FindEntityByTargetname(nullptr, touch) || UTIL_FindEntityByTargetname(nullptr, use)) {
      pev->sequence = LookupSequence("attack2");
    } else {
      ++m_iTeleport;
      pev->sequence = LookupSequence("attack1");
    }
  }
  return true;
}

void CNihilanth::FloatSequence() {
  // The first match wins, so the open pose hides turning, and turning hides climbing or sinking.
  const char *name = "float";
  if (m_irritation >= kNihOpen) {
    name = "float_open";
  } else if (m_avelocity.y > 30) {
    name = "walk_r";
  } else if (m_avelocity.y < -30) {
    name = "walk_l";
  } else if (m_velocity.z > 30) {
    name = "walk_u";
  } else if (m_velocity.z < -30) {
    name = "walk_d";
  }
  pev->sequence = LookupSequence(name);
}

CNihilanthHVR *CNihilanth::NewBall(const Vector &origin) {
  // The boss becomes the owner, by which TakeDamage knows its own balls. Spawn gives just a common
  // look, so the caller has to run one of the ball's Init methods.
  CBaseEntity *made = CBaseEntity::Create("nihilanth_energy_ball", origin, pev->angles, edict());
  return made ? static_cast<CNihilanthHVR *>(made) : nullptr;
}

void CNihilanth::LightAttachments() {
  // Attachments 3 and 4 of the message are GetAttachment's 2 and 3, the two points ShootBalls
  // throws from.
  NihEntityLight(this, 3, pev->origin, 256, 128, 128, 255, 10, 128);
  NihEntityLight(this, 4, pev->origin, 256, 128, 128, 255, 10, 128);
}

void CNihilanth::StartVolley() {
  LightAttachments();
  // A window of one second at 0.2 seconds a pair makes about five pairs; ShootBalls does the
  // throwing.
  m_flShootTime = gpGlobals->time;
  m_flShootEnd = gpGlobals->time + 1;
}

void CNihilanth::Teleport() {
  char touchName[kNameSize];
  char useName[kNameSize];
  NihNumbered(touchName, m_szTeleportTouch, m_iTeleport);
  NihNumbered(useName, m_szTeleportUse, m_iTeleport);
  CBaseEntity *touch = UTIL_FindEntityByTargetname(nullptr, touchName);
  CBaseEntity *use = UTIL_FindEntityByTargetname(nullptr, useName);
  if (touch || use) {
    Play(CHAN_VOICE, RandomSound(kNihAttack), kNihAttenuation);
    Vector from, angles;
    GetAttachment(2, from, angles);
    if (CNihilanthHVR *ball = NewBall(from)) {
      // Set before TeleportInit, which cuts the upward part to a fifth; MovetoTarget later takes
      // the result as its starting course.
      ball->pev->velocity = pev->origin - from;
      ball->TeleportInit(this, m_hEnemy, use, touch);
    }
    return;
  }
  ++m_iTeleport;
  Play(CHAN_WEAPON, RandomSound(kNihBall), kNihAttenuation);
  ALERT(at_aiconsole, "nihilanth can't target %s\n", useName);
  StartVolley();
}

void CNihilanth::ZapOnce() {
  Vector from, angles;
  GetAttachment(2, from, angles);
  if (CNihilanthHVR *ball = NewBall(from)) {
    // ZapInit aims again at the enemy, so this course holds just when the handle gives none.
    ball->pev->velocity = pev->origin - from;
    ball->ZapInit(m_hEnemy);
  }
}

void CNihilanth::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case kNihEventVolley:
      if (!m_hEnemy) break;
      if (RANDOM_LONG(0, 4) == 0) Play(CHAN_VOICE, RandomSound(kNihAttack), kNihAttenuation);
      Play(CHAN_WEAPON, RandomSound(kNihBall), kNihAttenuation);
      StartVolley();
      break;
    case kNihEventTeleport:
      if (m_hEnemy) Teleport();
      break;
    case kNihEventSphere:
      // EmitSphere fails once the ring is full, and letting go of the recharge point sends the
      // boss back to hunting.
      if (m_hRecharger && !EmitSphere()) m_hRecharger = nullptr;
      break;
    case kNihEventRecharge:
      Play(CHAN_VOICE, RandomSound(kNihRecharge), kNihAttenuation);
      break;
    case kNihEventZap:
      if (m_hEnemy) ZapOnce();
      break;
    default:
      break;
  }
}

// One ball pair per 0.2 s of the volley: a late think fires every pair that
// has come due, each placed where it would have been by now.
void CNihilanth::ShootBalls() {
  if (m_flShootEnd <= gpGlobals->time) return;
  // If the window opened at 10.0 and the next think comes at 10.5, the pairs of 10.0, 10.2 and
  // 10.4 are thrown now and 10.6 is left for later.
  while (m_flShootTime < m_flShootEnd && m_flShootTime < gpGlobals->time) {
    CBaseEntity *enemy = m_hEnemy;
    if (enemy) {
      for (int attachment = 2; attachment <= 3; ++attachment) {
        Vector from, angles;
        GetAttachment(attachment, from, angles);
        from = from + pev->velocity * (m_flShootTime - gpGlobals->time);
        const Vector direction = NihUnit(m_posTarget - pev->origin);
        from = from + direction * (gpGlobals->time - m_flShootTime);
        if (CNihilanthHVR *ball = NewBall(from)) {
          ball->pev->velocity = direction * 200;
          ball->ZapInit(enemy);
        }
      }
    }
    // The clock runs on without an enemy too, which ends the loop and drops those pairs rather
    // than saving them up.
    m_flShootTime += 0.2f;
  }
}

bool CNihilanth::EmitSphere() {
  // Counted afresh from the handles, since a sphere can remove itself and leave its slot null. A
  // sphere made below enters the count at the next call.
  m_iActiveSpheres = 0;
  int free = -1;
  for (int i = 0; i < kMaxSpheres; ++i) {
    if (m_hSphere[i])
      ++m_iActiveSpheres;
    else
      free = i;
  }
  CBaseEntity *source = m_hRecharger;
  if (free < 0 || !source) return false;
  CNihilanthHVR *sphere = NewBall(source->pev->origin);
  if (!sphere) return false;
  sphere->pev->velocity = pev->origin - source->pev->origin;
  sphere->CircleInit(this);
  m_hSphere[free] = sphere;
  return true;
}

bool CNihilanth::AbsorbSphere() {
  // The first filled slot is spent. It is cleared even when NihBallOf refuses it, so that handle
  // is not met again; the sphere itself lives on in DissipateThink until it removes itself.
  for (EHANDLE &slot : m_hSphere) {
    if (!slot) continue;
    if (CNihilanthHVR *sphere = NihBallOf(slot)) sphere->AbsorbInit();
    slot = nullptr;
    --m_iActiveSpheres;
    return true;
  }
  return false;
}

// A teleport ball that missed calls in one ally where it burst: a flyer at
// the nearest air node or a slave at the nearest ground node.
void CNihilanth::MakeFriend(const Vector &origin) {
  // Living allies keep their slots, and with none free nobody is called in. The first free slot
  // gets a single try, whether or not it succeeds.
  for (EHANDLE &ally : m_hFriend) {
    if (ally && !ally->IsAlive()) {
      if (pev->rendermode == kNihRenderNormal)
        if (CBaseMonster *monster = ally->MyMonsterPointer()) monster->FadeMonster();
      ally = nullptr;
    }
    if (ally) continue;

    const bool flyer = RANDOM_LONG(0, 1) == 0;
    const int node = WorldGraph.FindNearestNode(origin, flyer ? NODE_TYPE_AIR : NODE_TYPE_LAND | NODE_TYPE_WATER);
    if (node >= 0) {
      const Vector at = WorldGraph.Node(node).m_vecOrigin;
      // Lifted by half the height of the hull, 32 for the large and 36 for the human one, so that
      // the hull stands on the node. The trace has no length and just asks whether the place is
      // taken.
      const Vector test = at + Vector(0, 0, flyer ? 32 : 36);
      TraceResult tr;
      UTIL_TraceHull(test, test, dont_ignore_monsters, flyer ? NODE_LARGE_HULL : NODE_HUMAN_HULL, nullptr, &tr);
      if (!tr.start_solid)
        ally = CBaseEntity::Create(flyer ? "monster_alien_controller" : "monster_alien_slave", at, pev->angles);
    }
    if (ally) EMIT_SOUND_DYN(ally->edict(), CHAN_WEAPON, "debris/beamstart7.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    return;
  }
}

void CNihilanth::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                             int damage_bits) {
  // Exposure lasts from one traced hit to the next. AddMultiDamage only gathers the damage and
  // TakeDamage gets it later, so the last hit traced before that decides whether the blow may
  // kill.
  if (m_irritation == kNihExposed) m_irritation = kNihOpen;
  if (m_irritation == kNihOpen && tr->hit_group == kNihSoftSpot && damage > 2) {
    m_irritation = kNihExposed;
  } else {
    const float full = FullHealth();
    // The more it is hurt the more it bleeds: at 200 of 800 health the term is 100 - 25 = 75,
    // added to the damage.
    const float hurt = full > 0 ? 100 - 100 * pev->health / full : 100;
    UTIL_BloodStream(tr->end_position, NihUnit(tr->end_position - pev->origin), BloodColor(),
                     UTIL_WholeNumber(damage + hurt));
  }
  AddMultiDamage(attacker, this, damage, damage_bits);
}

// Its own balls never hurt it, and outside the exposed phase no blow takes
// its last point of health.
int CNihilanth::TakeDamage(entvars_t *inflictor, entvars_t *, float damage, int) {
  if (inflictor && inflictor->owner == edict()) return 0;
  // When exposed, with 20 points left and a damage of 30, the health goes to 1 and then to -29,
  // which HuntThink takes for death. In the other phases the 1 stays.
  if (damage >= pev->health) {
    pev->health = 1;
    if (m_irritation != kNihExposed) return 0;
  }
  PainSound();
  pev->health -= damage;
  return 0;
}

void CNihilanth::PainSound() {
  if (m_flNextPainSound > gpGlobals->time) return;
  m_flNextPainSound = gpGlobals->time + RANDOM_FLOAT(2, 5);
  // Above half health it laughs at the blow; from there down it cries out only when open.
  // Otherwise it stays silent, though the wait of 2 to 5 seconds has been set all the same.
  if (pev->health > FullHealth() / 2) {
    Play(CHAN_VOICE, RandomSound(kNihLaugh), kNihAttenuation);
  } else if (m_irritation >= kNihOpen) {
    Play(CHAN_VOICE, RandomSound(kNihPain), kNihAttenuation);
  }
}

void CNihilanth::DeathSound() { Play(CHAN_VOICE, RandomSound(kNihDeath), 0.1f); }

// It rises to the top of its shaft, spinning, throwing lightning and green
// balls until the map takes it away.
void CNihilanth::DyingThink() {
  SetNextThink(kNihThink);
  DispatchAnimEvents(kNihThink);
  StudioFrameAdvance();

  // The deadflag keeps the steps in order: the sound and the new goal on the first think, the
  // climb while dying, and within 16 units of the top the dead target, fired once because the flag
  // then moves on.
  if (pev->deadflag == DEAD_NO) {
    DeathSound();
    pev->deadflag = DEAD_DYING;
    m_posDesired.z = m_flMaxZ;
  }
  if (pev->deadflag == DEAD_DYING) {
    Flight();
    if (std::fabs(pev->origin.z - m_flMaxZ) < 16) {
      pev->velocity = Vector(0, 0, 0);
      FireTargets(m_szDeadUse, this, this, USE_ON, 1);
      pev->deadflag = DEAD_DEAD;
    }
  }
  if (m_fSequenceFinished) {
    pev->avelocity.y = std::fmax(-100.0f, std::fmin(pev->avelocity.y + RANDOM_FLOAT(-100, 100), 100.0f));
    pev->sequence = LookupSequence("die1");
    ResetSequenceInfo();
  }
  FadeGlow();
  DyingBeam();
  GreenBall();
}

void CNihilanth::FadeGlow() {
  CBaseEntity *glow = m_hBall;
  if (!glow) return;
  // From 255 in steps of 2 the glow is gone after 128 thinks, about 13 seconds. The floor at 0
  // lets the equality test below succeed.
  glow->pev->renderamt = std::fmax(glow->pev->renderamt - 2, 0.0f);
  if (glow->pev->renderamt == 0) {
    UTIL_Remove(glow);
    m_hBall = nullptr;
  }
}

void CNihilanth::DyingBeam() {
  UTIL_MakeAimVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  const int attachment = RANDOM_LONG(1, 4);
  Vector direction;
  int draws = 0;
  // Redraws until the point lies inside the unit ball, so that the corners of the cube are not
  // favoured. The cap on draws ends the loop in any case, then with the last point drawn.
  do {
    direction.x = RANDOM_FLOAT(-1, 1);
    direction.y = RANDOM_FLOAT(-1, 1);
    direction.z = RANDOM_FLOAT(-1, 1);
  } while (DotProduct(direction, direction) > 1 && ++draws < kMaxRandomRedraws);
  // One of four sides: up, forward, left or right. The draw is mirrored into that half and two
  // units are added along it, so a draw from inside the ball strays at most about 27 degrees from
  // that side.
  switch (RANDOM_LONG(1, 4)) {
    case 1:
      direction.z = std::fabs(direction.z) * 0.5f;
      direction = direction + up * 2;
      break;
    case 2:
      if (DotProduct(direction, forward) < 0) direction = direction * -1;
      direction = direction + forward * 2;
      break;
    case 3:
      if (DotProduct(direction, right) > 0) direction = direction * -1;
      direction = direction - right * 2;
      break;
    default:
      if (DotProduct(direction, right) < 0) direction = direction * -1;
      direction = direction + right * 2;
      break;
  }
  Vector from, angles;
  GetAttachment(attachment - 1, from, angles);
  TraceResult tr;
  // Monsters are ignored, so the beam runs through them to the wall; it is for show and deals no
  // damage.
  UTIL_TraceLine(from, from + direction * 4096, ignore_monsters, edict(), &tr);
  NihBeamToPoint(this, attachment, tr.end_position, {0, 10, 5, 100, 120, 64, 128, 255, 255, 10});
}

void CNihilanth::GreenBall() {
  Vector from, angles;
  GetAttachment(0, from, angles);
  CNihilanthHVR *ball = NewBall(from);
  if (!ball) return;
  const float x = RANDOM_FLOAT(-0.7f, 0.7f) * 600;
  const float y = RANDOM_FLOAT(-0.7f, 0.7f) * 600;
  // Up at 600 and at most 420 (0.7 * 600) along each level axis.
  ball->pev->velocity = Vector(x, y, 600);
  ball->GreenBallInit();
}

// Off: the map ends the fight, sending the enemy (or the living player) to
// the ending; on: the fight begins.
void CNihilanth::CommandUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (type == USE_ON) {
    // Tested for idle so that a second use cannot throw an open boss back to the fighting phase.
    if (m_irritation == kNihIdle) m_irritation = kNihFighting;
    return;
  }
  if (type != USE_OFF) return;
  CBaseEntity *ending = UTIL_FindEntityByTargetname(nullptr, m_szDeadTouch);
  if (!ending) return;
  CBaseEntity *toucher = m_hEnemy;
  if (!toucher) {
    CBaseEntity *player = UTIL_FirstPlayer();
    if (player && player->IsAlive()) toucher = player;
  }
  // Touch is called directly, as if the toucher had walked into the ending entity, wherever he
  // stands.
  if (toucher) ending->Touch(toucher);
}

void CNihilanth::UpdateOnRemove() {
  CBaseMonster::UpdateOnRemove();
  if (CBaseEntity *glow = m_hBall) UTIL_Remove(glow);
  m_hBall = nullptr;
  // The ring goes with the boss; called-in allies and balls already thrown are left to themselves.
  for (EHANDLE &slot : m_hSphere) {
    if (CNihilanthHVR *sphere = NihBallOf(slot)) UTIL_Remove(sphere);
    slot = nullptr;
  }
}

// --- the balls ---------------------------------------------------------------------------

TYPEDESCRIPTION CNihilanthHVR::m_SaveData[] = {
    DEFINE_FIELD(CNihilanthHVR, m_flIdealVel, ftFloat),
    DEFINE_FIELD(CNihilanthHVR, m_vecIdeal, ftVector),
    DEFINE_FIELD_SAVED_AS(CNihilanthHVR, m_hNihilanth, "m_pNihilanth", ftHandle),
    DEFINE_FIELD(CNihilanthHVR, m_hTouch, ftHandle),
    DEFINE_FIELD(CNihilanthHVR, m_nFrames, ftInteger),
};

IMPLEMENT_SAVERESTORE(CNihilanthHVR, CBaseMonster)

void CNihilanthHVR::Spawn() {
  Precache();
  pev->rendermode = kNihRenderAdditive;
  pev->renderamt = 255;
  pev->scale = 3;
}

void CNihilanthHVR::Precache() {
  // Also covers tele1.spr, which the boss's glow uses, and the sprites and sounds that the Init
  // methods and Strike name in place; a new name there must be added here.
  static const char *const kSprites[] = {
      "sprites/flare6.spr", "sprites/nhth1.spr",       "sprites/exit1.spr",        "sprites/tele1.spr",
      "sprites/animglow01.spr", "sprites/xspark4.spr", "sprites/muzzleflash3.spr",
  };
  static const char *const kSounds[] = {"debris/zap4.wav", "weapons/electro4.wav", kHvrTeleportSound};
  for (const char *sprite : kSprites) g_engfuncs.precache_model(sprite);
  PrecacheSoundList(kSounds);
}

void CNihilanthHVR::CircleInit(CBaseEntity *target) {
  // Without clipping or a solid body the ring can circle straight through walls.
  pev->movetype = MOVETYPE_NOCLIP;
  pev->solid = SOLID_NOT;
  g_engfuncs.set_model(edict(), "sprites/muzzleflash3.spr");
  pev->rendercolor = Vector(255, 224, 192);
  pev->scale = 2;
  m_nFrames = 1;
  pev->renderamt = 255;
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(pev, pev->origin);
  SetThink(&CNihilanthHVR::HoverThink);
  SetTouch(&CNihilanthHVR::BounceTouch);
  SetNextThink(kNihThink);
  m_hTargetEnt = target;
}

void CNihilanthHVR::AbsorbInit() {
  // No think time is set, as one is already pending from CircleInit or HoverThink. Without a
  // target the beam is skipped and DissipateThink removes the sphere.
  SetThink(&CNihilanthHVR::DissipateThink);
  pev->renderamt = 255;
  CBaseEntity *target = m_hTargetEnt;
  if (!target) return;
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMENTS);
  NihWriteEntity(this, 0);
  NihWriteEntity(target, 1);
  g_engfuncs.write_short(g_sModelIndexLaser);
  NihWriteBeamBytes({0, 0, 50, 80, 80, 255, 128, 64, 255, 30});
  g_engfuncs.message_end();
}

void CNihilanthHVR::ZapInit(CBaseEntity *enemy) {
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "sprites/nhth1.spr");
  pev->rendercolor = Vector(255, 255, 255);
  pev->scale = 2;
  // Aimed once: ZapThink speeds the ball up but does not steer it.
  if (enemy) pev->velocity = NihUnit(enemy->pev->origin - pev->origin) * 200;
  m_hEnemy = enemy;
  SetThink(&CNihilanthHVR::ZapThink);
  SetTouch(&CNihilanthHVR::ZapTouch);
  SetNextThink(kNihThink);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/zap4.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

void CNihilanthHVR::TeleportInit(CNihilanth *owner, CBaseEntity *enemy, CBaseEntity *target, CBaseEntity *touch) {
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "sprites/exit1.spr");
  pev->rendercolor = Vector(255, 255, 255);
  pev->velocity.z *= 0.2f;
  m_hNihilanth = owner;
  m_hEnemy = enemy;
  m_hTargetEnt = target;
  m_hTouch = touch;
  SetThink(&CNihilanthHVR::TeleportThink);
  SetTouch(&CNihilanthHVR::TeleportTouch);
  SetNextThink(kNihThink);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kHvrTeleportSound, 1, kNihAttenuation, 0, PITCH_NORM);
}

void CNihilanthHVR::GreenBallInit() {
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "sprites/exit1.spr");
  pev->rendercolor = Vector(255, 255, 255);
  pev->scale = 1;
  // With no think of its own and no damage, it flies straight on until its first touch removes it.
  SetTouch(&CNihilanthHVR::RemoveTouch);
}

// Frames cycle through the sprite's count; a count from a save below one
// stands for a single frame.
void CNihilanthHVR::NextFrame(int frames) {
  // Widened so that adding 1 to the greatest int cannot overflow. With 11 frames, frame 10 goes to
  // 11 % 11 = 0.
  const long long count = frames < 1 ? 1 : frames;
  pev->frame = static_cast<float>((static_cast<long long>(UTIL_WholeNumber(pev->frame)) + 1) % count);
}

void CNihilanthHVR::Light(int radius, int r, int g, int b, int life, int decay) {
  NihEntityLight(this, 0, pev->origin, static_cast<float>(radius), r, g, b, life, static_cast<float>(decay));
}

void CNihilanthHVR::Vanish() {
  // UTIL_Remove takes effect later in the frame, so touch is switched off first to keep a spent
  // ball from striking again.
  SetTouch(nullptr);
  UTIL_Remove(this);
}

void CNihilanthHVR::StopTeleportSound() {
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kHvrTeleportSound, 0, 0, SND_STOP, PITCH_NORM);
}

void CNihilanthHVR::HoverThink() {
  SetNextThink(kNihThink);
  // Once the boss is gone the handle reads null, and the sphere's next think removes it.
  if (CBaseEntity *target = m_hTargetEnt) {
    CircleTarget(target->pev->origin + Vector(0, 0, kNihOrbitHeight));
  } else {
    UTIL_Remove(this);
  }
  NextFrame(m_nFrames);
}

// Steers on a flat circle of the orbit's radius at a horizontal speed of 200,
// climbing or sinking toward the point's height.
void CNihilanthHVR::CircleTarget(const Vector &target) {
  const Vector start(pev->origin.x, pev->origin.y, 0);
  const Vector soon(pev->origin.x + pev->velocity.x * 0.5f, pev->origin.y + pev->velocity.y * 0.5f, 0);
  const Vector centre(target.x, target.y, 0);
  // Negative inside the ring, positive outside. At 300 from the centre the gap is -60; if half a
  // second on the sphere would be at 290, the gap becomes -70 and it is pushed outward. One
  // already heading for the ring is left alone.
  const float gap = (centre - start).Length() - kNihOrbit;
  const float gapSoon = (centre - soon).Length() - kNihOrbit;

  if (m_vecIdeal == Vector(0, 0, 0)) m_vecIdeal = pev->velocity;
  if (gap < 0 && gapSoon <= gap) {
    m_vecIdeal = m_vecIdeal - NihUnit(centre - start) * 50;
  } else if (gap > 0 && gapSoon >= gap) {
    m_vecIdeal = m_vecIdeal + NihUnit(centre - start) * 50;
  }
  pev->avelocity.z = gap * 20;

  Vector wobble;
  wobble.x = RANDOM_FLOAT(-2, 2);
  wobble.y = RANDOM_FLOAT(-2, 2);
  wobble.z = RANDOM_FLOAT(-2, 2);
  // The wobble also sets off the first ring: those spheres begin at the boss's own origin with no
  // velocity, and this random nudge, scaled to 200 on the next line, gives each its direction.
  m_vecIdeal = m_vecIdeal + wobble;
  // The level part is scaled apart from the climb: (30, 40) becomes (120, 160) and the vertical
  // speed stays.
  m_vecIdeal = NihUnit(Vector(m_vecIdeal.x, m_vecIdeal.y, 0)) * 200 + Vector(0, 0, m_vecIdeal.z);

  const float height = target.z - pev->origin.z;
  if (height > 0 && m_vecIdeal.z < 200) {
    m_vecIdeal.z += 20;
  } else if (height < 0 && m_vecIdeal.z > -200) {
    m_vecIdeal.z -= 20;
  }
  pev->velocity = m_vecIdeal;
}

void CNihilanthHVR::BounceTouch(CBaseEntity *) {
  const Vector normal = gpGlobals->trace_plane_normal;
  const float speed = m_vecIdeal.Length();
  Vector direction = NihUnit(m_vecIdeal);
  // Mirrored at the plane: (1, 0, 0) against a normal of (-1, 0, 0) turns into (-1, 0, 0). Only
  // the ideal course changes here; the next CircleTarget puts it into the velocity.
  direction = direction - normal * (2 * DotProduct(normal, direction));
  m_vecIdeal = NihUnit(direction) * speed;
}

void CNihilanthHVR::ZapThink() {
  SetNextThink(0.05f);
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy || NihOutsideCube(pev->origin)) {
    Vanish();
    return;
  }
  // From 200 the speed passes 2000 after 13 thinks, 0.65 seconds, and then stays near 2140.
  if (pev->velocity.Length() < 2000) pev->velocity = pev->velocity * 1.2f;
  if ((enemy->Center() - pev->origin).Length() < 256) {
    Strike();
    return;
  }
  NextFrame(11);
  Light(128, 128, 128, 255, 10, 128);
}

// Close enough: one bolt to the enemy for the zap's damage, and the ball is
// spent.
void CNihilanthHVR::Strike() {
  CBaseEntity *enemy = m_hEnemy;
  TraceResult tr;
  UTIL_TraceLine(pev->origin, enemy->Center(), dont_ignore_monsters, edict(), &tr);
  // The trace stops at whatever stands in the way, so the damage may go to something other than
  // the enemy.
  CBaseEntity *hit = CBaseEntity::Instance(tr.hit);
  if (hit && hit->pev->takedamage) {
    ClearMultiDamage();
    hit->TraceAttack(pev, gSkillData.sk_nihilanth_zap, pev->velocity, &tr, DMG_SHOCK);
    ApplyMultiDamage(pev, pev);
  }
  NihBeamToPoint(this, 0, tr.end_position, {0, 10, 3, 20, 20, 64, 196, 255, 255, 10});
  UTIL_EmitAmbientSound(edict(), tr.end_position, "weapons/electro4.wav", 0.5f, ATTN_NORM, 0, RANDOM_LONG(140, 160));
  Vanish();
  SetNextThink(0.2f);
}

void CNihilanthHVR::ZapTouch(CBaseEntity *) {
  UTIL_EmitAmbientSound(edict(), pev->origin, "weapons/electro4.wav", 1, ATTN_NORM, 0, RANDOM_LONG(90, 95));
  // The ball is the inflictor and the boss its owner, so TakeDamage turns the blast away from the
  // boss even at close range.
  RadiusDamage(pev, pev, 50, CLASS_NONE, DMG_SHOCK);
  pev->velocity = Vector(0, 0, 0);
  Vanish();
  SetNextThink(0.2f);
}

void CNihilanthHVR::TeleportThink() {
  SetNextThink(kNihThink);
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy || !enemy->IsAlive() || NihOutsideCube(pev->origin)) {
    StopTeleportSound();
    UTIL_Remove(this);
    return;
  }
  if ((enemy->Center() - pev->origin).Length() < 128) {
    StopTeleportSound();
    UTIL_Remove(this);
    // UTIL_Remove marks the ball for removal at the end of the frame, so its handles can still be
    // read here.
    Arrive();
  } else {
    MovetoTarget(enemy->Center());
  }
  Light(256, 0, 255, 0, 10, 256);
  NextFrame(20);
}

// The enemy is carried off: the use target is used and the touch target
// touched by it.
void CNihilanthHVR::Arrive() {
  CBaseEntity *enemy = m_hEnemy;
  if (CBaseEntity *target = m_hTargetEnt) target->Use(enemy, enemy, USE_ON, 1);
  CBaseEntity *touch = m_hTouch;
  if (touch && enemy) touch->Touch(enemy);
}

void CNihilanthHVR::MovetoTarget(const Vector &target) {
  if (m_vecIdeal == Vector(0, 0, 0)) m_vecIdeal = pev->velocity;
  // Cut to 300 before a new pull of 300 is added, so the speed cannot pass 600 and the old course
  // fades. Moving at (300, 0, 0) with the target straight along y gives (300, 300, 0).
  if (m_vecIdeal.Length() > 300) m_vecIdeal = m_vecIdeal.Normalize() * 300;
  m_vecIdeal = m_vecIdeal + NihUnit(target - pev->origin) * 300;
  pev->velocity = m_vecIdeal;
}

void CNihilanthHVR::TeleportTouch(CBaseEntity *other) {
  CBaseEntity *enemy = m_hEnemy;
  if (enemy && other == enemy) {
    Arrive();
  } else if (CNihilanth *boss = NihBossOf(m_hNihilanth)) {
    boss->MakeFriend(pev->origin);
  }
  SetTouch(nullptr);
  StopTeleportSound();
  UTIL_Remove(this);
}

void CNihilanthHVR::DissipateThink() {
  SetNextThink(kNihThink);
  // Growing by 0.1 from the scale of 2 set in CircleInit, the sphere passes 5 after about 30
  // thinks, three seconds, with some 60 taken off its 255 of brightness.
  if (pev->scale > 5) UTIL_Remove(this);
  pev->renderamt -= 2;
  pev->scale += 0.1f;
  if (CBaseEntity *target = m_hTargetEnt) {
    // A goal 4096 above the boss instead of the orbit's 240 makes the sphere climb away while it
    // still circles.
    CircleTarget(target->pev->origin + Vector(0, 0, kNihCube));
  } else {
    UTIL_Remove(this);
  }
  // The light shrinks with the brightness, and its life of two tenths bridges the gap to the next
  // think.
  NihEntityLight(this, 0, pev->origin, pev->renderamt, 255, 192, 64, 2, 0);
}

void CNihilanthHVR::RemoveTouch(CBaseEntity *) {
  StopTeleportSound();
  UTIL_Remove(this);
}
