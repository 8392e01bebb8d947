// The trip mine weapon and the mine it places.
#include "tripmine.h"

#include "library_data.h"
#include "player.h"
#include "sentences.h"
#include "util.h"

// Places a mine on a nearby surface and runs it until it explodes, drops off or is removed. The
// weapon traces ahead, creates the mine with the player as owner and retires when the last one is
// used. The mine is a chain of thinks: PowerupThink finds the surface and waits, MakeBeam measures
// the free path and hands over to BeamBreakThink, and Killed leads to DelayDeathThink, which
// explodes. pev->owner changes meaning on the way, from player to surface and back to whoever gets
// the credit, so m_pRealOwner and m_hOwner keep the two apart.
LINK_ENTITY_TO_CLASS(weapon_tripmine, CTripmine)

namespace {

enum {
  TRIPMINE_IDLE1 = 0,
  TRIPMINE_IDLE2 = 1,
  TRIPMINE_ARM2 = 3,
  TRIPMINE_FIDGET = 4,
  TRIPMINE_HOLSTER = 5,
  TRIPMINE_DRAW = 6,
  TRIPMINE_WORLD = 7,   // the mine on a wall
  TRIPMINE_GROUND = 8,  // the weapon lying on the ground
};

constexpr int kTripmineId = 13;
constexpr float kTripmineReach = 128;
constexpr float kTripmineWallOffset = 8;

// The last value of a row is the wait in seconds before the next idle: 3, 2 and about 3.3.
const IdleChoice kTripmineIdles[] = {
    {0.25f, TRIPMINE_IDLE1, 90.0f / 30}, {0.75f, TRIPMINE_IDLE2, 60.0f / 30}, {1.0f, TRIPMINE_FIDGET, 100.0f / 30}};

// Whether the game is deathmatch; the client never asks.
bool TripmineDeathmatch();

}  // namespace

void CTripmine::Spawn() {
  Precache();
  m_iId = WeaponId(kTripmineId);
  g_engfuncs.set_model(edict(), "models/v_tripmine.mdl");
  pev->frame = 0;
  // The view model doubles as the world model: body 3 is set while it lies in the world, and
  // Deploy and WeaponIdle put it back to 0 for the hand.
  pev->body = 3;
  pev->sequence = TRIPMINE_GROUND;
  pev->framerate = 0;
  FallInit();
  m_iDefaultAmmo = 1;
  if (!TripmineDeathmatch()) UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 28));
}

// Fixes the absolute box around the origin, whatever size Spawn did or did not set, and reaches 5
// units below it.
void CTripmine::SetObjectCollisionBox() {
  pev->absmin = pev->origin + Vector(-16, -16, -5);
  pev->absmax = pev->origin + Vector(16, 16, 28);
}

void CTripmine::Precache() {
  g_engfuncs.precache_model("models/v_tripmine.mdl");
  g_engfuncs.precache_model("models/p_tripmine.mdl");
  // Loads the placed mine's model and sounds too, since it is created during play.
  UTIL_PrecacheOther("monster_tripmine");
  if (kWeaponPrediction) m_usTripFireEvent = g_engfuncs.precache_event(1, "events/tripfire.sc");
}

int CTripmine::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(kTripmineId);
  return DescribeWeapon(info, STRING(pev->classname), "Trip Mine", nullptr, kTripmineId);
}

int CTripmine::Deploy() {
  pev->body = 0;
  return DefaultDeploy("models/v_tripmine.mdl", "models/p_tripmine.mdl", TRIPMINE_DRAW, "trip", 0, 0);
}

void CTripmine::Holster(int skiplocal) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  CBasePlayer *player = m_pPlayer;
  if (player->AmmoInventory(m_iPrimaryAmmoType) <= 0) RetireExhausted();
  SendWeaponAnim(TRIPMINE_HOLSTER, 1, 0);
  EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

void CTripmine::PrimaryAttack() {
  int *mines = AmmoCount(m_pPlayer->m_rgAmmo, m_iPrimaryAmmoType);
  // The pointer is null when the ammo type has no slot, so it is tested before the count is read.
  if (!mines || *mines <= 0) return;

  UTIL_MakeVectors(m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle);
  const Vector start = m_pPlayer->GetGunPosition();
  TraceResult tr;
  UTIL_TraceLine(start, start + Vector(gpGlobals->forward) * kTripmineReach, dont_ignore_monsters,
                 m_pPlayer->edict(), &tr);
  if (kMineArmShown) SendWeaponAnim(TRIPMINE_ARM2, 1, 0);

  if (kWeaponPrediction) {
    const Vector zero(0, 0, 0);
    // The last-mine flag is worked out here, before the count goes down below; with one mine left
    // it is 1.
    g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), m_usTripFireEvent, 0, zero, zero, 0, 0, 0, 0,
                              *mines == 1 ? 1 : 0, 0);
  }

  // Nothing sticks to a conveyor; an empty hit is the world.
  const int hitFlags = tr.hit ? tr.hit->v.flags : 0;
  // Only a hit within 128 units places a mine. A miss spends nothing but still falls through to
  // the 0.3-second delay.
  if (tr.fraction < 1.0f && !(hitFlags & FL_CONVEYOR)) {
    // Angles from the surface normal make the mine's forward direction, and so its beam, point
    // straight out of the wall.
    const Vector angles = UTIL_VecToAngles(tr.plane_normal);
    // The mine stands 8 units off the surface, half the depth of its 16-unit box, so the box just
    // touches the wall.
    CBaseEntity::Create("monster_tripmine", tr.end_position + tr.plane_normal * kTripmineWallOffset, angles,
                        m_pPlayer->edict());
    --*mines;
    m_pPlayer->SetAnimation(PLAYER_ATTACK1);
    // Retiring gives the weapon up, so the function returns without setting any more timers on it.
    if (*mines <= 0) {
      RetireWeapon();
      return;
    }
  }
  m_flNextPrimaryAttack = GetNextAttackDelay(0.3f);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

void CTripmine::WeaponIdle() {
  pev->body = 0;
  // Until the timer runs out, neither an idle animation nor the empty check below happens.
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0) {
    RetireWeapon();
    return;
  }
  SendWeaponAnim(TRIPMINE_DRAW, 1, 0);
  const IdleChoice &idle = PickIdle(kTripmineIdles, UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1));
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + idle.next;
  SendWeaponAnim(idle.anim, 1, 0);
}

// --- the mine -------------------------------------------------------------------------------

#if VT_CLIENT_WEAPONS
namespace {
bool TripmineDeathmatch() { return false; }
}  // namespace
#else
#include <cmath>

#include "effects.h"
#include "gamerules.h"
#include "skilldata.h"

LINK_ENTITY_TO_CLASS(monster_tripmine, CTripmineGrenade)

namespace {

constexpr float kMineThink = 0.1f;
constexpr float kMineBeamReach = 2048;
constexpr float kMineProbeFront = 8;
constexpr float kMineProbeBehind = 32;
constexpr float kMineBlastProbe = 64;
constexpr float kMineDropOffset = 24;
// A fraction of the 2048-unit reach, so the beam's length may vary by about 2 units before the
// mine goes off.
constexpr float kMineBeamTolerance = 0.001f;
constexpr int kMineNeverRespawn = 0x40000000;

// Answers false while no game rules object exists, as can happen when something spawns early.
bool TripmineDeathmatch() { return g_pGameRules && g_pGameRules->IsDeathmatch(); }

}  // namespace

// Neither the beam nor m_fAttached is in this record: the beam is made again by BeamBreakThink,
// and Restore works the flag out from m_hOwner.
TYPEDESCRIPTION CTripmineGrenade::m_SaveData[] = {
    DEFINE_FIELD(CTripmineGrenade, m_flPowerUp, ftTime),
    DEFINE_FIELD(CTripmineGrenade, m_vecDir, ftVector),
    DEFINE_FIELD(CTripmineGrenade, m_vecEnd, ftPosition),
    DEFINE_FIELD(CTripmineGrenade, m_flBeamLength, ftFloat),
    DEFINE_FIELD(CTripmineGrenade, m_hOwner, ftHandle),
    DEFINE_FIELD(CTripmineGrenade, m_posOwner, ftPosition),
    DEFINE_FIELD(CTripmineGrenade, m_angleOwner, ftVector),
    DEFINE_FIELD(CTripmineGrenade, m_pRealOwner, ftHandle),
};

// The record of a mine whose beam is an ordinary entity, saved with the game
// (the framework's and a library's choice).
TYPEDESCRIPTION CTripmineGrenade::m_SaveDataWithBeam[] = {
    DEFINE_FIELD(CTripmineGrenade, m_flPowerUp, ftTime),
    DEFINE_FIELD(CTripmineGrenade, m_vecDir, ftVector),
    DEFINE_FIELD(CTripmineGrenade, m_vecEnd, ftPosition),
    DEFINE_FIELD(CTripmineGrenade, m_flBeamLength, ftFloat),
    DEFINE_FIELD(CTripmineGrenade, m_hOwner, ftHandle),
    DEFINE_FIELD(CTripmineGrenade, m_pBeam, ftClassPointer),
    DEFINE_FIELD(CTripmineGrenade, m_posOwner, ftPosition),
    DEFINE_FIELD(CTripmineGrenade, m_angleOwner, ftVector),
    DEFINE_FIELD(CTripmineGrenade, m_pRealOwner, ftHandle),
};

CTripmineGrenade::Record CTripmineGrenade::SavedBeamRecord() {
  return {m_SaveDataWithBeam, static_cast<int>(ARRAYSIZE(m_SaveDataWithBeam))};
}

// A saved beam missing all the same (a level change left it behind) is made
// again; what this think's beam trace hit becomes the surface.
void CTripmineGrenade::RemakeSavedBeam(const TraceResult &beamTrace) {
  MakeBeam();
  if (beamTrace.hit) m_hOwner.Set(beamTrace.hit);
}

// Save and Restore both choose their table here, so that a record is read back with the fields it
// was written with.
CTripmineGrenade::Record CTripmineGrenade::SaveRecord() {
  if (g_LibraryData.weapons.mine_beam_saved) return SavedBeamRecord();
  return {m_SaveData, static_cast<int>(ARRAYSIZE(m_SaveData))};
}

int CTripmineGrenade::Save(CSave &save) {
  if (!CGrenade::Save(save)) return 0;
  const Record record = SaveRecord();
  return save.WriteFields(SaveOwnerName(pev), "CTripmineGrenade", this, record.fields, record.count);
}

int CTripmineGrenade::Restore(CRestore &restore) {
  if (!CGrenade::Restore(restore)) return 0;
  const Record record = SaveRecord();
  if (!restore.ReadFields("CTripmineGrenade", this, record.fields, record.count)) return 0;
  // A mine restored before it found its surface has no m_hOwner, so PowerupThink searches again;
  // one already stuck goes straight to the moved-surface check.
  m_fAttached = m_hOwner.Get() != nullptr;
  return 1;
}

void CTripmineGrenade::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  // Not solid until powered up, so it cannot block the player who has just placed it. PowerupThink
  // makes it solid.
  pev->solid = SOLID_NOT;
  g_engfuncs.set_model(edict(), "models/v_tripmine.mdl");
  pev->frame = 0;
  pev->body = 3;
  pev->sequence = 7;  // on a wall
  ResetSequenceInfo();
  pev->framerate = 0;
  UTIL_SetSize(pev, Vector(-8, -8, -8), Vector(8, 8, 8));
  UTIL_SetOrigin(pev, pev->origin);

  // The power-up takes 2.5 seconds, or 1 second when spawn flag 1 is set.
  m_flPowerUp = gpGlobals->time + ((pev->spawnflags & 1) ? 1.0f : 2.5f);
  SetThink(&CTripmineGrenade::PowerupThink);
  SetNextThink(0.2f);

  pev->takedamage = DAMAGE_YES;
  pev->dmg = gSkillData.sk_plr_tripmine;
  pev->health = 1;

  // A mine placed by a player makes the deploy sounds and remembers him; one without an owner
  // stays silent and has no one to credit.
  if (pev->owner) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/mine_deploy.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/mine_charge.wav", 0.2f, ATTN_NORM, 0, PITCH_NORM);
    m_pRealOwner.Set(pev->owner);
  }

  // Model angles and view angles have opposite pitch signs. This call flips the pitch, so that on
  // floors and ceilings the beam also points away from the surface.
  UTIL_MakeAimVectors(pev->angles);
  m_vecDir = gpGlobals->forward;
  m_vecEnd = pev->origin + m_vecDir * kMineBeamReach;
}

void CTripmineGrenade::Precache() {
  g_engfuncs.precache_model("models/v_tripmine.mdl");
  g_engfuncs.precache_sound("weapons/mine_deploy.wav");
  g_engfuncs.precache_sound("weapons/mine_activate.wav");
  g_engfuncs.precache_sound("weapons/mine_charge.wav");
}

// The beam is an entity of its own and would stay behind in the world if the mine were removed
// without it.
void CTripmineGrenade::UpdateOnRemove() {
  CGrenade::UpdateOnRemove();
  KillBeam();
}

void CTripmineGrenade::KillBeam() {
  // Clearing the pointer after removal lets several paths call this, such as DelayDeathThink and
  // then UpdateOnRemove, without removing the beam twice.
  if (!m_pBeam) return;
  UTIL_Remove(m_pBeam);
  m_pBeam = nullptr;
}

void CTripmineGrenade::WarningThink() {
  SetThink(&CTripmineGrenade::PowerupThink);
  SetNextThink(1.0f);
}

void CTripmineGrenade::StopPowerUpSounds() {
  // Stopping works by channel and sample name, so both must match the calls in Spawn.
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/mine_deploy.wav", 0, 0, SND_STOP, PITCH_NORM);
  EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/mine_charge.wav", 0, 0, SND_STOP, PITCH_NORM);
}

// The surface it sticks to was moved, turned or taken away.
bool CTripmineGrenade::SurfaceMoved() {
  CBaseEntity *surface = m_hOwner;
  // The comparison is exact: even a slight move or turn counts, and so does a surface entity that
  // no longer exists.
  return !surface || surface->pev->origin != m_posOwner || surface->pev->angles != m_angleOwner;
}

// Falls off its surface as a weapon to pick up (one that never respawns).
void CTripmineGrenade::DropOff() {
  StopPowerUpSounds();
  // Created 24 units out along the beam direction, clear of the surface the mine was on.
  CBaseEntity *weapon = CBaseEntity::Create("weapon_tripmine", pev->origin + m_vecDir * kMineDropOffset, pev->angles);
  if (weapon) weapon->pev->spawnflags |= kMineNeverRespawn;
  pev->owner = nullptr;  // the surface may be gone
  SetThink(&CBaseEntity::SUB_Remove);
  KillBeam();
  SetNextThink(kMineThink);
}

void CTripmineGrenade::PowerupThink() {
  // Runs until a surface is found. After that each think only checks that the surface has stayed
  // in place.
  if (!m_fAttached) {
    edict_t *player = LiveOwner(pev, m_pRealOwner);
    // A trace skips the owner of the entity it ignores, so the player must be unset as owner here
    // or the test below would never see him.
    pev->owner = nullptr;
    TraceResult tr;
    // Runs from 8 units in front to 32 behind. With the mine 8 off the wall, the hit comes 16
    // units along the 40, a fraction of 0.4.
    UTIL_TraceLine(pev->origin + m_vecDir * kMineProbeFront, pev->origin - m_vecDir * kMineProbeBehind,
                   dont_ignore_monsters, edict(), &tr);
    // Something is in the way, often the placer himself. The owner is put back, and the power-up
    // time moves on by the same 0.1 s as the think, so the countdown stands still until the space
    // is free.
    if (tr.start_solid || (player && tr.hit == player)) {
      pev->owner = player;
      m_flPowerUp += kMineThink;
      SetNextThink(kMineThink);
      return;
    }
    // Nothing is behind the mine to hold it, so it is removed rather than left floating.
    if (tr.fraction >= 1.0f) {
      StopPowerUpSounds();
      SetThink(&CBaseEntity::SUB_Remove);
      SetNextThink(kMineThink);
      ALERT(at_console, "WARNING:Tripmine at %.0f, %.0f, %.0f removed\n", pev->origin.x, pev->origin.y,
            pev->origin.z);
      KillBeam();
      return;
    }
    // A trace that hit without naming an entity hit the world, which is edict 0.
    edict_t *surface = tr.hit ? tr.hit : g_engfuncs.edict_of_offset(0);
    pev->owner = surface;
    m_hOwner.Set(surface);
    // SurfaceMoved compares with these, so they must be stored in the same step that attaches the
    // mine.
    m_posOwner = surface->v.origin;
    m_angleOwner = surface->v.angles;
    m_fAttached = 1;
  } else if (SurfaceMoved()) {
    DropOff();
    return;
  }

  if (gpGlobals->time > m_flPowerUp) {
    // Changing solid alone does not relink the entity; setting the origin again does, so that
    // shots and players now collide with it.
    pev->solid = SOLID_BBOX;
    UTIL_SetOrigin(pev, pev->origin);
    MakeBeam();
    if (kMineActivateSound) EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/mine_activate.wav", 0.5f, ATTN_NORM, 1, 75);
  }
  SetNextThink(kMineThink);
}

void CTripmineGrenade::MakeBeam() {
  TraceResult tr;
  UTIL_TraceLine(pev->origin, m_vecEnd, dont_ignore_monsters, edict(), &tr);
  // Stored as a fraction of the full reach. With a wall 512 units away it is 0.25, and the end
  // point below comes out at 512 again.
  m_flBeamLength = tr.fraction;
  // The next stage is set before the beam is created. If creation fails, BeamBreakThink finds no
  // beam and tries again.
  SetThink(&CTripmineGrenade::BeamBreakThink);
  SetNextThink(kMineThink);

  const Vector end = pev->origin + m_vecDir * kMineBeamReach * m_flBeamLength;
  m_pBeam = CBeam::BeamCreate(g_pModelNameLaser, 10);
  if (!m_pBeam) return;
  m_pBeam->pev->spawnflags |= BeamSpawnFlags();
  m_pBeam->PointEntInit(end, entindex());
  m_pBeam->SetScrollRate(255);
  PaintBeam();
}

// The beam's colour and brightness: the stock line's is cyan.
VT_REPLACEABLE void CTripmineGrenade::PaintBeam() {
  m_pBeam->SetColor(0, 214, 198);
  m_pBeam->SetBrightness(kMineBeamBrightness);
}

// The beam is a temporary entity: never saved, a restored mine makes it again
// (the zombie modification saves it).
int CTripmineGrenade::BeamSpawnFlags() { return g_LibraryData.weapons.mine_beam_saved ? 0 : SF_BEAM_TEMPORARY; }

// A restored mine has no beam: it makes one and reads its surface again.
void CTripmineGrenade::RemakeBeam(const TraceResult &beamTrace) {
  if (g_LibraryData.weapons.mine_beam_saved) {
    RemakeSavedBeam(beamTrace);
    return;
  }
  TraceResult surface;
  UTIL_TraceLine(pev->origin + m_vecDir * kMineProbeFront, pev->origin - m_vecDir * kMineProbeBehind,
                 dont_ignore_monsters, edict(), &surface);
  // Measures the length afresh, so something that came to stand in the beam's path in the meantime
  // becomes part of the new length instead of setting the mine off.
  MakeBeam();
  if (surface.hit) {
    // m_posOwner and m_angleOwner are not read again, so SurfaceMoved still compares with the
    // place saved with the mine.
    pev->owner = surface.hit;
    m_hOwner.Set(surface.hit);
  }
}

void CTripmineGrenade::BeamBreakThink() {
  gpGlobals->trace_flags = 1;  // a plain box trace
  TraceResult tr;
  UTIL_TraceLine(pev->origin, m_vecEnd, dont_ignore_monsters, edict(), &tr);

  if (!m_pBeam) RemakeBeam(tr);

  // Either change counts. With a stored length of 0.25, a player crossing 256 units out gives
  // 0.125, far over the tolerance. A moved surface sets the mine off here, whereas during power-up
  // it only makes it drop.
  if (std::fabs(m_flBeamLength - tr.fraction) > kMineBeamTolerance || SurfaceMoved()) {
    edict_t *placer = m_pRealOwner.Get();
    pev->owner = placer;  // the placing player gets the credit
    pev->health = 0;
    // The placer may have left, so the attacker can be null; Killed tests for that.
    Killed(placer ? VARS(placer) : nullptr, GIB_NORMAL);
    return;
  }
  SetNextThink(kMineThink);
}

int CTripmineGrenade::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Health is 1, so only damage below one point counts as light. Anything stronger goes on to the
  // base class even during power-up.
  if (gpGlobals->time < m_flPowerUp && damage < pev->health) {
    // Still powering up: a light hit only takes it away.
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kMineThink);
    KillBeam();
    return 0;
  }
  return CGrenade::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CTripmineGrenade::Killed(entvars_t *attacker, int gib) {
  // Refuses further damage during the delay below, so a second hit cannot restart it.
  pev->takedamage = DAMAGE_NO;
  // A player who shoots the mine takes over the credit from the one who placed it.
  if (attacker && (attacker->flags & FL_CLIENT)) pev->owner = ENT(attacker);
  SetThink(&CTripmineGrenade::DelayDeathThink);
  // The random delay spreads out mines caught in the same blast, and keeps one explosion from
  // running inside another.
  SetNextThink(RANDOM_FLOAT(0.1f, 0.3f));
  // Replaces whatever plays on the body channel, which is where Spawn started the charging sound.
  EMIT_SOUND_DYN(edict(), CHAN_BODY, "common/null.wav", 0.5f, ATTN_NORM, 0, PITCH_NORM);
}

void CTripmineGrenade::DelayDeathThink() {
  // Removed before the trace and the explosion, so the beam is gone when the mine blows up.
  KillBeam();
  TraceResult tr;
  // Reaches 64 units behind the mine, deeper than the attach probe, to give Explode the surface it
  // sits on.
  UTIL_TraceLine(pev->origin + m_vecDir * kMineProbeFront, pev->origin - m_vecDir * kMineBlastProbe,
                 dont_ignore_monsters, edict(), &tr);
  Explode(&tr, DMG_BLAST);
}
#endif
