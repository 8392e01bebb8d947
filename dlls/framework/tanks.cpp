// Mounted guns as the framework drives them: a scripted tank sequence, else a
// player at tank controls, else the gun's own choice of the enemy it hates
// most. The controls look their guns up on every use, so one controls entity
// may command several guns; a sequence takes one gun for a scripted moment.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "arsenal.h"
#include "effects.h"
#include "func_tank.h"
#include "library_data.h"
#include "movewith.h"
#include "player.h"
#include "util.h"

namespace {

constexpr int kHideCrosshair = 0x10;  // the player's display shows the gun's crosshair
// Stands in when the map leaves frags at 0, so a radius of exactly 0 cannot be asked for; -1 lifts
// the limit instead (see OnControls).
constexpr float kDefaultControlRadius = 30;
// Half the side of the search box for a gun whose range rounds to 0.
constexpr float kSearchNoRange = 512;
// The distance a first candidate of relation 1 must not exceed; a candidate of relation 2 is taken
// at any distance within the box.
constexpr float kFarthest = 8192;
constexpr float kCrosshairReach = 1000;
constexpr float kSpotReach = 8192;
// What is left to turn must be below this on both axes before a sequence is told that the gun
// faces its goal.
constexpr float kFacing = 0.1f;  // degrees
constexpr int kMaxCandidates = 100;
constexpr int kLoudGunVolume = 1000;

// How a gun of each class feels about targets of classes 1 to 11.
struct TankRelations {
  int gunClass;
  // Indexed by target class minus 1. 0 means never a target, and a higher number is preferred over
  // a lower one: gun class 4 holds 2 for class 2 and 1 for class 3, so it picks the class 2 target
  // even when that one stands farther away.
  int toClass[11];
};
// A gun class without a row here relates as 0 to everything, so its own search finds no target.
const TankRelations kTankRelations[] = {
    {0, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {4, {0, 2, 1, 0, 2, 0, 2, 2, 2, 0, 2}},
    {5, {0, 2, 1, 2, 0, 0, 0, 0, 0, 0, 2}},
    {11, {2, 0, 0, 2, 2, 0, 2, 2, 2, 0, 0}},
};

// An end-of-sequence change of a flag: 1 sets it, 2 clears it, another
// non-zero value toggles it.
void ChangeFlag(entvars_t *pev, int flag, int how) {
  // 0 matches no branch and leaves the flag as the gun has it.
  if (how == 1)
    pev->spawnflags |= flag;
  else if (how == 2)
    pev->spawnflags &= ~flag;
  else if (how != 0)
    pev->spawnflags ^= flag;
}

}  // namespace

// --- func_tankcontrols -----------------------------------------------------------------

// A volume through which a player takes every gun its target names, held
// while he stays within its radius of where he took them.
class CFuncTankControls : public CBaseEntity {
 public:
  // The first flag only withdraws the player's direct use through ObjectCaps; Use does not test
  // it, so another entity can still trigger the controls on a player's behalf.
  enum { SF_TANKCONTROLS_NO_USE = 1, SF_TANKCONTROLS_VISIBLE = 2 };

  // Set as soon as one gun accepts the player and cleared on release; GetState reports it.
  int m_active;
  EHANDLE m_pController;  // a handle: a controller gone lets the guns go
  // Kept relative to the parent's origin so that the radius travels with a moving parent. With the
  // parent at x 100 and the player at x 130 it holds 30; once the parent is at x 200, the radius
  // is measured around x 230.
  Vector m_vecControllerUsePos;
  int m_iCrosshair;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return (pev->spawnflags & SF_TANKCONTROLS_NO_USE) ? 0 : FCAP_IMPULSE_USE; }
  STATE GetState() override { return m_active ? STATE_ON : STATE_OFF; }
  int OnControls(entvars_t *pevTest) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  // Only the parent's origin counts; a parent that turns on the spot does not carry the use
  // position round with it.
  Vector ParentOrigin() const { return m_pMoveWith ? m_pMoveWith->pev->origin : Vector(0, 0, 0); }
};

LINK_ENTITY_TO_CLASS(func_tankcontrols, CFuncTankControls)

TYPEDESCRIPTION CFuncTankControls::m_SaveData[] = {
    DEFINE_FIELD(CFuncTankControls, m_active, ftBoolean),
    DEFINE_FIELD(CFuncTankControls, m_pController, ftHandle),
    DEFINE_FIELD(CFuncTankControls, m_vecControllerUsePos, ftVector),
    DEFINE_FIELD(CFuncTankControls, m_iCrosshair, ftInteger),
};

IMPLEMENT_SAVERESTORE(CFuncTankControls, CBaseEntity)

void CFuncTankControls::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "crosshair")) {
    m_iCrosshair = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncTankControls::Spawn() {
  // A trigger volume can be found and used without blocking the player who stands in it.
  pev->solid = SOLID_TRIGGER;
  pev->movetype = MOVETYPE_NONE;
  if (!(pev->spawnflags & SF_TANKCONTROLS_VISIBLE)) pev->effects |= EF_NODRAW;
  // The model comes before the size call, because setting a brush model is what fills in mins and
  // maxs.
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (pev->frags == 0) pev->frags = kDefaultControlRadius;
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);
}

// Tells whether the player may keep the guns: he must be no farther than frags from where he took
// them, the limit itself included. With the default of 30, a distance of 30 holds and 31 does not.
int CFuncTankControls::OnControls(entvars_t *pevTest) {
  if (pev->frags == -1) return 1;
  return (pevTest->origin - (m_vecControllerUsePos + ParentOrigin())).Length() <= pev->frags;
}

// Takes or releases depending on whether a controller is held. A toggle does whichever applies,
// USE_ON while held and USE_OFF while free do nothing, and the release does not look at who asked
// for it.
void CFuncTankControls::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  CBaseEntity *controller = m_pController;
  if (!controller && type != USE_OFF) {
    if (!activator || !activator->IsPlayer() || m_active) return;
    CBasePlayer *player = static_cast<CBasePlayer *>(activator);
    // A player commands one set of controls at a time; m_pTank on him marks it.
    if (player->m_pTank) return;
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)); e;
         e = UTIL_FindEntityByTargetname(e, STRING(pev->target))) {
      // Other entities may share the target name, hence the class test before the cast. A gun may
      // refuse because it is manned, in a sequence or locked by its master; one that accepts is
      // enough.
      if (IsMountedGun(e) && static_cast<CFuncTank *>(e)->StartControl(player, this)) m_active = 1;
    }
    // Nothing on the player has been changed up to here, so when every gun refuses he keeps his
    // weapon and display.
    if (!m_active) return;
    m_pController = player;
    player->m_pTank = this;
    if (player->m_pActiveItem) player->m_pActiveItem->Holster(0);
    player->pev->weaponmodel = 0;
    player->m_iHideHUD |= HIDEHUD_WEAPONS;
    if (m_iCrosshair) player->m_iHideHUD |= kHideCrosshair;
    // Stored with the parent's origin taken off, which OnControls adds back at its present value.
    m_vecControllerUsePos = player->pev->origin - ParentOrigin();
  } else if (controller && type != USE_ON) {
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)); e;
         e = UTIL_FindEntityByTargetname(e, STRING(pev->target))) {
      // StopControl compares the controls it is given with its own, so a gun of the same name that
      // other controls hold keeps its player.
      if (IsMountedGun(e)) static_cast<CFuncTank *>(e)->StopControl(this);
    }
    // Released whether or not he holds a weapon to take up again.
    CBasePlayer *player = static_cast<CBasePlayer *>(controller);
    if (player->m_pActiveItem) player->m_pActiveItem->Deploy();
    // Both bits go together whatever m_iCrosshair says, since clearing one that was not set is
    // harmless.
    player->m_iHideHUD &= ~(HIDEHUD_WEAPONS | kHideCrosshair);
    player->m_pTank = nullptr;
    m_pController = nullptr;
    m_active = 0;
    // Hollowmere's player lets go of a zoomed view with the gun.
    if (g_LibraryData.tank_release_resets_view) player->m_iFOV = 0;
  }
}

// --- scripted_tanksequence -------------------------------------------------------------

// Takes one gun for a scripted moment: it turns to a heading, a place or an
// enemy, shoots as told and ends when facing, when the enemy is dead, on a
// time-out or on a use; then the gun's state changes as the map asks.
class CTankSequence : public CBaseEntity {
 public:
  enum { SF_TSEQ_DUMP_PLAYER = 1, SF_TSEQ_REPEATABLE = 2 };
  enum { UNTIL_FACING = 1, UNTIL_DEATH = 2 };
  enum { TURN_ANGLES = 1, TURN_ENTITY = 2, TURN_ENEMY = 3 };
  enum { SHOOT_AT_END = 1, SHOOT_ALWAYS = 2, SHOOT_FACING = 3 };

  string_t m_iszEntity;
  // When empty, the gun picks the enemy itself through BestVisibleEnemy.
  string_t m_iszEnemy;
  int m_iUntil;
  // Seconds until the time-out; 0 sets none, and the sequence then lasts until its condition is
  // met or it is used again.
  float m_fDuration;
  int m_iTurn;
  int m_iShoot;
  // Applied when the sequence ends: 1 switches the gun on, 2 off, 3 to the opposite of its state,
  // and other values leave it. Unlike the two flag changes below, not every other non-zero value
  // toggles.
  int m_iActive;
  int m_iControllable;
  int m_iLaserSpot;
  // Also the running state: GetState reads on for as long as this points to a gun.
  EHANDLE m_pTank;  // a handle: a gun the map removes ends nothing it cannot

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return m_pTank ? STATE_ON : STATE_OFF; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void TimeOutThink();
  VT_EXPORT void EndThink();
  void DeadEnemyNotify();
  void FacingNotify();
  void StopSequence();

 private:
  // The notifications arrive in the middle of the gun's TrackTarget, which goes on using the
  // sequence afterwards, so the ending waits for the sequence's own think. Setting that think also
  // replaces a pending time-out, so only one of the two endings runs.
  void EndSoon() {
    SetThink(&CTankSequence::EndThink);
    SetNextThink(0);
  }
};

LINK_ENTITY_TO_CLASS(scripted_tanksequence, CTankSequence)

TYPEDESCRIPTION CTankSequence::m_SaveData[] = {
    DEFINE_FIELD(CTankSequence, m_iszEntity, ftString),
    DEFINE_FIELD(CTankSequence, m_iszEnemy, ftString),
    DEFINE_FIELD(CTankSequence, m_iUntil, ftInteger),
    DEFINE_FIELD(CTankSequence, m_fDuration, ftFloat),
    DEFINE_FIELD(CTankSequence, m_iTurn, ftInteger),
    DEFINE_FIELD(CTankSequence, m_iShoot, ftInteger),
    DEFINE_FIELD(CTankSequence, m_iActive, ftInteger),
    DEFINE_FIELD(CTankSequence, m_iControllable, ftInteger),
    DEFINE_FIELD(CTankSequence, m_iLaserSpot, ftInteger),
    DEFINE_FIELD(CTankSequence, m_pTank, ftHandle),
};

IMPLEMENT_SAVERESTORE(CTankSequence, CBaseEntity)

void CTankSequence::KeyValue(KeyValueData *kvd) {
  static const struct {
    const char *name;
    int CTankSequence::*field;
  } kNumbers[] = {{"m_iUntil", &CTankSequence::m_iUntil},           {"m_iTurn", &CTankSequence::m_iTurn},
                  {"m_iShoot", &CTankSequence::m_iShoot},           {"m_iActive", &CTankSequence::m_iActive},
                  {"m_iControllable", &CTankSequence::m_iControllable}, {"m_iLaserSpot", &CTankSequence::m_iLaserSpot}};
  // Assumed handled for the keys below and taken back before the base class is asked about an
  // unknown one.
  kvd->fHandled = 1;
  for (const auto &key : kNumbers) {
    if (FStrEq(kvd->szKeyName, key.name)) {
      this->*key.field = UTIL_TextToInt(kvd->szValue);
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "m_iszEntity")) {
    m_iszEntity = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iszEnemy")) {
    m_iszEnemy = ALLOC_STRING(kvd->szValue);
  } else {
    kvd->fHandled = 0;
    CBaseEntity::KeyValue(kvd);
  }
}

// Starts the sequence on a gun, or ends a running one. A stop by use fires neither target nor
// netname; those belong to EndThink and TimeOutThink.
void CTankSequence::Use(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type)) return;
  if (GetState() == STATE_ON) {
    // Cancels a pending time-out or ending, which would otherwise stop the sequence a second time.
    DontThink();
    StopSequence();
    return;
  }
  CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszEntity));
  // Only the first entity of that name is looked at, and its classname must match before the cast
  // below is valid.
  if (!found || !FClassnameIs(found->pev, "func_tank")) {
    ALERT(at_error, "Invalid or missing tank \"%s\" for scripted_tanksequence!\n", STRING(m_iszEntity));
    return;
  }
  CFuncTank *tank = static_cast<CFuncTank *>(found);
  // A gun serves one sequence at a time; the one already running keeps it.
  if (tank->m_pSequence) return;
  if (CBaseEntity *controls = tank->m_pControls) {
    // A manned gun stays with its player unless the map set the flag to throw him off.
    if (!(pev->spawnflags & SF_TSEQ_DUMP_PLAYER)) return;
    tank->StopControl(controls);
  }
  if (m_iTurn == TURN_ENEMY) {
    CBaseEntity *enemy = FStringNull(m_iszEnemy)
                             ? tank->BestVisibleEnemy()
                             : UTIL_FindEntityGeneric(STRING(m_iszEnemy), tank->pev->origin, tank->m_maxRange);
    if (enemy) {
      tank->m_pSequenceEnemy = enemy;
      tank->StartSequence(this);
    }
  } else {
    tank->StartSequence(this);
  }
  // Settled at every start, so a firing flag left over from an earlier sequence does not carry on.
  // For SHOOT_FACING it begins cleared and FacingNotify sets it later.
  if (m_iShoot == SHOOT_ALWAYS)
    tank->pev->spawnflags |= SF_TANK_SEQFIRE;
  else
    tank->pev->spawnflags &= ~SF_TANK_SEQFIRE;
  m_pTank = tank;
  if (m_fDuration != 0) {
    SetThink(&CTankSequence::TimeOutThink);
    SetNextThink(m_fDuration);
  }
}

// Ends the hold in a fixed order: last shot, flag changes, release, then on or off. It fires no
// targets; the think that called it does so afterwards, when the gun is already free.
void CTankSequence::StopSequence() {
  CFuncTank *tank = static_cast<CFuncTank *>(static_cast<CBaseEntity *>(m_pTank));
  if (!tank) {
    ALERT(at_error, "TankSeq: StopSequence with no tank!\n");
    return;
  }
  // One shot due now, with the margin that keeps rounding from swallowing it.
  if (m_iShoot == SHOOT_AT_END) tank->FireOnce(tank);
  ChangeFlag(tank->pev, SF_TANK_LASERSPOT, m_iLaserSpot);
  ChangeFlag(tank->pev, SF_TANK_CANCONTROL, m_iControllable);
  // The release comes before the switch, because it cancels the gun's think and would wipe out one
  // that switching on asks for.
  tank->StopSequence();
  if (!(pev->spawnflags & SF_TSEQ_REPEATABLE)) UTIL_Remove(this);
  // Read once before either switch, so a toggle acts on the state the gun had: with m_iActive 3 an
  // active gun goes off and an inactive one goes on.
  const bool active = tank->pev->spawnflags & SF_TANK_ACTIVE;
  if (m_iActive == 1 || (m_iActive == 3 && !active))
    tank->SwitchOn();
  else if (m_iActive == 2 || (m_iActive == 3 && active))
    tank->SwitchOff();
  m_pTank = nullptr;
}

// A time-out fires netname, while an ending by facing or death fires target, so the map can tell
// the two apart.
void CTankSequence::TimeOutThink() {
  StopSequence();
  if (!FStringNull(pev->netname)) FireTargets(STRING(pev->netname), this, this, USE_TOGGLE, 0);
}

void CTankSequence::EndThink() {
  StopSequence();
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
}

// The gun sends this on each step that finds its enemy dead or gone; only a sequence waiting for a
// death acts on it.
void CTankSequence::DeadEnemyNotify() {
  if (m_iUntil == UNTIL_DEATH) EndSoon();
}

// Ending on facing is tested first, so such a sequence never gets as far as starting SHOOT_FACING
// fire. Otherwise the firing flag stays set on later steps, even if the goal moves and the gun has
// to turn again.
void CTankSequence::FacingNotify() {
  if (m_iUntil == UNTIL_FACING) {
    EndSoon();
  } else if (m_iShoot == SHOOT_FACING) {
    if (CBaseEntity *tank = m_pTank) tank->pev->spawnflags |= SF_TANK_SEQFIRE;
  }
}

// --- the gun's side --------------------------------------------------------------------

void CFuncTank::PostSpawn() {
  // The arc's centre is kept relative to the parent's angles, and ArcCentre adds them back. A gun
  // at yaw 90 on a parent at yaw 30 stores 60; when the parent turns to 50, the centre becomes
  // 110.
  Vector centre = pev->angles;
  if (m_pMoveWith) centre = centre - m_pMoveWith->pev->angles;
  m_yawCenter = centre.y;
  m_pitchCenter = centre.x;
}

int CFuncTank::IRelationship(CBaseEntity *target) {
  const int targetClass = target->Classify();
  // Keeps the index inside the 11 columns; a class outside them counts as no target.
  if (targetClass < 1 || targetClass > 11) return 0;
  for (const TankRelations &row : kTankRelations)
    if (row.gunClass == m_iTankClass) return row.toClass[targetClass - 1];
  return 0;
}

// Picks among living players and monsters in a box around the gun: the highest relation first,
// then the shortest distance. No line of sight is traced here, and the box reaches farther at its
// corners than the range.
CBaseEntity *CFuncTank::BestVisibleEnemy() {
  int reach = UTIL_WholeNumber(m_maxRange);
  if (reach == 0) reach = static_cast<int>(kSearchNoRange);
  const Vector half(static_cast<float>(reach), static_cast<float>(reach), static_cast<float>(reach));
  CBaseEntity *candidates[kMaxCandidates];
  const int count =
      UTIL_EntitiesInBox(candidates, kMaxCandidates, pev->origin - half, pev->origin + half, FL_CLIENT | FL_MONSTER);
  CBaseEntity *best = nullptr;
  // Starting at 1 lets a candidate of relation 1 in through the equal case, where the distance
  // limit applies.
  int bestRelation = 1;
  int bestDistance = static_cast<int>(kFarthest);
  for (int i = 0; i < count; ++i) {
    CBaseEntity *candidate = candidates[i];
    if (!candidate->IsAlive() || UTIL_PlayerLeft(candidate)) continue;
    const int relation = IRelationship(candidate);
    if (relation == 0) continue;
    const int distance = UTIL_WholeNumber((candidate->pev->origin - pev->origin).Length());
    // A stronger relation wins at any distance: after relation 1 at 200 units, relation 2 at 900
    // replaces it, and relation 1 at 50 can no longer win. At equal relation and equal whole
    // distance the later candidate is kept.
    if (relation > bestRelation || (relation == bestRelation && distance <= bestDistance)) {
      best = candidate;
      bestRelation = relation;
      bestDistance = distance;
    }
  }
  return best;
}

void CFuncTank::UpdateSpot() {
  if (!(pev->spawnflags & SF_TANK_LASERSPOT)) return;
  // Made on first need and kept by handle, so a spot that has been removed is made anew.
  if (!m_pSpot) m_pSpot = CLaserSpot::CreateSpot();
  CBaseEntity *spot = m_pSpot;
  if (!spot) return;
  Vector forward, right, up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  const Vector barrel = BarrelPosition();
  TraceResult tr;
  // The trace skips the gun itself, as its own body would otherwise stop the line at the barrel.
  UTIL_TraceLine(barrel, barrel + forward * kSpotReach, dont_ignore_monsters, edict(), &tr);
  UTIL_SetOrigin(spot->pev, tr.end_position);
}

// Does nothing until UpdateSpot has made a spot.
void CFuncTank::ShowSpot(bool shown) {
  CLaserSpot *spot = static_cast<CLaserSpot *>(static_cast<CBaseEntity *>(m_pSpot));
  if (!spot) return;
  if (shown)
    spot->Revive();
  else
    spot->Suspend(-1);
}

// Answers false, with nothing changed, when the gun is manned, in a sequence or locked by its
// master; the controls count only guns that answer true.
bool CFuncTank::StartControl(CBasePlayer *player, CBaseEntity *controls) {
  if (m_pControls || m_pSequence) return false;
  if (!FStringNull(m_iszMaster) && !UTIL_IsMasterTriggered(m_iszMaster, player)) return false;
  m_pControls = controls;
  ShowSpot(true);
  // On for the start of control alone: a controlled gun reports off.
  m_iActive = 1;
  SetNextThink(0.1f);
  m_iActive = 0;
  return true;
}

void CFuncTank::StopControl(CBaseEntity *controls) {
  // Only the controls that hold the gun can release it.
  if (static_cast<CBaseEntity *>(m_pControls) != controls) return;
  StopFire();
  ShowSpot(false);
  StopRotSound();
  DontThink();
  UTIL_SetAvelocity(this, Vector(0, 0, 0));
  m_pControls = nullptr;
  // Comes after DontThink, which would cancel it: an active gun goes back to its own search a
  // second later.
  if (IsActive()) SetNextThink(1.0f);
}

void CFuncTank::StartSequence(CBaseEntity *sequence) {
  m_pSequence = sequence;
  SetNextThink(1.0f);
}

void CFuncTank::StopSequence() {
  StopFire();
  StopRotSound();
  DontThink();
  pev->avelocity = Vector(0, 0, 0);
  m_pSequenceEnemy = nullptr;
  m_pSequence = nullptr;
}

// One step of the gun: find the wanted angles, turn towards them, then fire if allowed. A sequence
// outranks a player, and a player outranks the gun's own choice; controls whose player is gone
// leave the gun to itself.
void CFuncTank::TrackTarget() {
  Vector forward, right, up;
  g_engfuncs.angle_vectors(pev->angles, forward, right, up);
  // Moved before any shot of this step, so that effects fired through it by ShotShown find the
  // barrel's present place and direction.
  if (CBaseEntity *proxy = m_pFireProxy) {
    UTIL_SetOrigin(proxy->pev, BarrelPosition());
    proxy->pev->velocity = forward;
  }
  CTankSequence *sequence = static_cast<CTankSequence *>(static_cast<CBaseEntity *>(m_pSequence));
  CFuncTankControls *controls = static_cast<CFuncTankControls *>(static_cast<CBaseEntity *>(m_pControls));
  CBaseEntity *controller = (!sequence && controls) ? static_cast<CBaseEntity *>(controls->m_pController) : nullptr;

  Vector angles;
  Vector direction;
  bool seen = false;
  CBaseEntity *target = nullptr;
  if (sequence) {
    UpdateSpot();
    SetNextThink(0.05f);
    if (sequence->m_iTurn == CTankSequence::TURN_ANGLES) {
      // The heading is the sequence entity's own angles, whereas TURN_ENTITY aims at the place
      // where that entity stands.
      angles = sequence->pev->angles;
    } else if (sequence->m_iTurn == CTankSequence::TURN_ENTITY) {
      angles = AimAngles(sequence->pev->origin);
    } else if (sequence->m_iTurn == CTankSequence::TURN_ENEMY) {
      CBaseEntity *enemy = m_pSequenceEnemy;
      if (enemy) {
        angles = AimAngles(enemy->pev->origin + enemy->pev->view_ofs);
      } else {
        // Without an enemy the gun's present heading becomes the goal, with the pitch negated as
        // for the player's view below: a pitch of 10 is handed on as -10.
        angles = pev->angles;
        angles.x = -angles.x;
      }
      // An enemy the map removed counts as dead.
      if (!enemy || (enemy->MyMonsterPointer() && !enemy->IsAlive())) sequence->DeadEnemyNotify();
    } else {
      angles = Vector(0, 0, 0);
    }
  } else if (controller) {
    UpdateSpot();
    SetNextThink(0.05f);
    if (pev->spawnflags & SF_TANK_MATCHTARGET) {
      // The point under the crosshair; the gun, owned by the controller for
      // the trace, is not in its way.
      Vector aim, aimRight, aimUp;
      g_engfuncs.angle_vectors(controller->pev->v_angle, aim, aimRight, aimUp);
      const Vector eye = controller->pev->origin + controller->pev->view_ofs;
      edict_t *owner = pev->owner;
      pev->owner = controller->edict();
      TraceResult tr;
      // Where nothing is hit the line ends 1000 units out, and the gun aims at that point. Aiming
      // at a point makes up for the gap between the player's eye and the gun.
      UTIL_TraceLine(eye, eye + aim * kCrosshairReach, missile, ignore_glass, controller->edict(), &tr);
      // Put back straight after the trace, since the owner was only borrowed for it.
      pev->owner = owner;
      angles = AimAngles(tr.end_position);
    } else {
      angles = controller->pev->v_angle;
      angles.x = -angles.x;
    }
  } else if (!AimOnOwn(angles, seen, target, direction)) {
    // No aim of its own this time, so the step ends without a turn or a shot.
    return;
  }

  float distX = 0;
  float distY = 0;
  // Sets distX and distY, which decide below whether the gun counts as facing its goal.
  TurnToward(angles, seen, distX, distY);

  if (sequence) {
    // Comes before the firing test, so a SHOOT_FACING sequence can fire in the very step in which
    // the gun comes to face its goal.
    if (std::fabs(distX) < kFacing && std::fabs(distY) < kFacing) sequence->FacingNotify();
    if (gpGlobals->time >= m_flNextAttack && (pev->spawnflags & SF_TANK_SEQFIRE)) FireOnce(this);
  } else if (controller) {
    if (gpGlobals->time >= m_flNextAttack && (controller->pev->button & IN_ATTACK)) {
      // The shot is fired in the controller's name, where a sequence's shot is fired in the gun's
      // own.
      FireOnce(controller);
      if (controller->IsPlayer()) static_cast<CBasePlayer *>(controller)->m_iWeaponVolume = kLoudGunVolume;
    }
  } else {
    FireOnOwn(distX, distY, target, direction);
  }
}

// --- the gun's own steps --------------------------------------------------------------
// The framework's guns are taken only through their controls, which command
// several guns, turn their arcs with a parent and pick the enemy they hate
// most.

// A gun the map removes takes its spot and its proxy along.
void CFuncTank::UpdateOnRemove() {
  StopFire();
  if (CBaseEntity *spot = m_pSpot) UTIL_Remove(spot);
  if (CBaseEntity *proxy = m_pFireProxy) UTIL_Remove(proxy);
  CBaseEntity::UpdateOnRemove();
}

// Hollowmere's tanks on from the start reach 4096 units where the map gives
// no range.
void CFuncTank::FinishSpawn() {
  const float range = g_LibraryData.tank_default_range;
  // Fills in only a range that rounds to 0 on a gun already active; a range from the map stays,
  // and a default of 0 turns this off.
  if (range != 0 && IsActive() && UTIL_WholeNumber(m_maxRange) == 0) m_maxRange = range;
  if (!FStringNull(m_iszLocusFire)) m_pFireProxy = CreateLocusProxy();
}

void CFuncTank::UseControls(CBaseEntity *, USE_TYPE, float) {}

// The arcs turn with the parent.
Vector CFuncTank::ArcCentre() const {
  // The counterpart of PostSpawn: without a parent the stored centre already is the world angle.
  if (!m_pMoveWith) return Vector(m_pitchCenter, m_yawCenter, 0);
  return Vector(m_pitchCenter + m_pMoveWith->pev->angles.x, m_yawCenter + m_pMoveWith->pev->angles.y, 0);
}

// Effects placed through the proxy appear at the barrel.
void CFuncTank::ShotShown() {
  // The proxy goes along as activator, so the targets can take their place from it; FinishSpawn
  // makes it under this same condition.
  if (!FStringNull(m_iszLocusFire)) FireTargets(STRING(m_iszLocusFire), m_pFireProxy, this, USE_TOGGLE, 0);
}

void CFuncTank::TryFire(const Vector &barrelEnd, const Vector &forward, entvars_t *pevAttacker) {
  // Every shot through here asks the fire master first, with no activator; a closed one drops the
  // shot.
  if (!UTIL_IsMasterTriggered(m_iszFireMaster, nullptr)) return;
  Fire(barrelEnd, forward, pevAttacker);
}

CBaseEntity *CFuncTank::OwnTarget() { return BestVisibleEnemy(); }

void CFuncTank::StopTurnBeforeAim() {}

void CFuncTank::LaserShotTrips(CLaser *laser, TraceResult &tr) {
  // The tripped entity becomes the activator of the laser's target; a laser without a target has
  // nothing to fire.
  if (FStringNull(laser->pev->target)) return;
  if (CBaseEntity *tripped = laser->GetTripEntity(&tr))
    FireTargets(STRING(laser->pev->target), tripped, laser, USE_TOGGLE, 0);
}

// --- the gun's record ------------------------------------------------------------------

namespace {

// Hollowmere's record: the same fields up to the laser spot, then its own
// order of the rest, with the state the gun reports before its class.
constexpr int kTankSharedFields = 25;
TYPEDESCRIPTION gTankStateRecordEnd[] = {
    DEFINE_FIELD(CFuncTank, m_flNextAttack, ftTime),
    DEFINE_FIELD(CFuncTank, m_iBulletDamage, ftInteger),
    DEFINE_FIELD(CFuncTank, m_iszMaster, ftString),
    DEFINE_FIELD(CFuncTank, m_iszFireMaster, ftString),
    DEFINE_FIELD(CFuncTank, m_iszLocusFire, ftString),
    DEFINE_FIELD(CFuncTank, m_pFireProxy, ftHandle),
    DEFINE_FIELD(CFuncTank, m_iActive, ftInteger),
    DEFINE_FIELD(CFuncTank, m_iTankClass, ftInteger),
};
// 25 shared fields and the 8 above give 33. The shared part is the first 25 entries of m_SaveData,
// so adding or moving a field among those changes this record too.
constexpr int kTankStateRecordFields = kTankSharedFields + static_cast<int>(ARRAYSIZE(gTankStateRecordEnd));

struct TankRecord {
  TYPEDESCRIPTION *fields;
  int count;
};

// Save and Restore both take their field list from here, so the two agree as long as the library
// setting is the same.
TankRecord TankSaveRecord() {
  if (!g_LibraryData.tank_record_holds_state) return {CFuncTank::m_SaveData, CFuncTank::m_SaveFieldCount};
  static TYPEDESCRIPTION record[kTankStateRecordFields];
  // Runs the copy once, on the first call; later calls return the same filled array.
  static const bool built = [] {
    std::copy(CFuncTank::m_SaveData, CFuncTank::m_SaveData + kTankSharedFields, record);
    std::copy(std::begin(gTankStateRecordEnd), std::end(gTankStateRecordEnd), record + kTankSharedFields);
    return true;
  }();
  (void)built;
  return {record, kTankStateRecordFields};
}

}  // namespace

int CFuncTank::Save(CSave &save) {
  if (!CBaseEntity::Save(save)) return 0;
  const TankRecord record = TankSaveRecord();
  return save.WriteFields(SaveOwnerName(pev), "CFuncTank", this, record.fields, record.count);
}

// Reads in the order Save wrote: the base class first, then the gun's fields under the same block
// name.
int CFuncTank::Restore(CRestore &restore) {
  if (!CBaseEntity::Restore(restore)) return 0;
  const TankRecord record = TankSaveRecord();
  return restore.ReadFields("CFuncTank", this, record.fields, record.count);
}
