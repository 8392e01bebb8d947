// The rocket launcher: one rocket to a clip, steered by the laser spot that
// marks the player's aim while the guidance is on. Every rocket in flight
// homes on the best laser spot it can see; the launcher stays in hand and
// unloaded while one of its own rockets is still guided.
#include "arsenal.h"

#include "glock.h"
#include "library_data.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

// Quillary's launcher goes by another name.
#ifdef VT_QUILLARY
LINK_ENTITY_TO_CLASS(weapon_sillyrocket, CRpg)
#else
LINK_ENTITY_TO_CLASS(weapon_rpg, CRpg)
#endif
LINK_ENTITY_TO_CLASS(rpg_rocket, CRpgRocket)
LINK_ENTITY_TO_CLASS(laser_spot, CLaserSpot)
LINK_ENTITY_TO_CLASS(ammo_rpgclip, CRpgAmmo)

namespace {

enum { RPG_IDLE = 0, RPG_FIDGET = 1, RPG_RELOAD = 2, RPG_FIRE2 = 3, RPG_HOLSTER = 4, RPG_DRAW = 5, RPG_HOLSTER_EMPTY = 6,
       RPG_DRAW_EMPTY = 7, RPG_IDLE_EMPTY = 8, RPG_FIDGET_EMPTY = 9 };
enum { EF_ROCKET_LIGHT = 0x40 };  // the light a burning rocket gives
enum { RENDER_FX_NO_DISSIPATION = 14 };
enum { CONTENTS_OF_SKY = -6 };

constexpr float kSpotReach = 8192;
constexpr float kSpotSuspend = 2.1f;
constexpr float kIgniteDelay = 0.4f;
constexpr float kLaunchSpeed = 250;
constexpr float kLaunchLift = 30;
constexpr float kGuideInterval = 0.1f;
constexpr float kBoostTime = 1;
constexpr float kWaterSpeedLimit = 300;
constexpr float kAirSpeedLimit = 2000;
constexpr float kStallSpeed = 1500;
constexpr float kGuidedRange = 8192;
constexpr float kGuidedTime = 6;
constexpr float kSpotSearchLimit = 4096;
constexpr int kHeadUnderWaterRocket = 3;

void StopRocketSound(CBaseEntity *rocket) {
  EMIT_SOUND_DYN(rocket->edict(), CHAN_VOICE, "weapons/rocket1.wav", 0, 0, SND_STOP, PITCH_NORM);
}

// The trail that follows a lit rocket.
void SendTrail(CBaseEntity *rocket, int sprite) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMFOLLOW);
  g_engfuncs.write_short(g_engfuncs.index_of_edict(rocket->edict()));
  g_engfuncs.write_short(sprite);
  g_engfuncs.write_byte(40);  // life
  g_engfuncs.write_byte(5);   // width
  g_engfuncs.write_byte(224);
  g_engfuncs.write_byte(224);
  g_engfuncs.write_byte(255);
  g_engfuncs.write_byte(255);
  g_engfuncs.message_end();
}

Vector ClampedTo(const Vector &velocity, float limit) {
  return velocity.Length() > limit ? velocity.Normalize() * limit : velocity;
}

}  // namespace

// --- the laser spot ---------------------------------------------------------------------

CLaserSpot *CLaserSpot::CreateSpot() { return CreateSpawnedAs<CLaserSpot>("laser_spot"); }

CLaserSpot *CLaserSpot::CreateSpot(const char *spriteName) {
  CLaserSpot *spot = CreateSpot();
  if (spot) g_engfuncs.set_model(spot->edict(), spriteName);
  return spot;
}

void CLaserSpot::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->rendermode = 3;  // glow
  pev->renderfx = RENDER_FX_NO_DISSIPATION;
  pev->renderamt = 255;
  g_engfuncs.set_model(edict(), "sprites/laserdot.spr");
  UTIL_SetOrigin(pev, pev->origin);
}

void CLaserSpot::Precache() { g_engfuncs.precache_model("sprites/laserdot.spr"); }

// -1 hides the spot until it is revived: no think is left that could show it
// (any other negative time does the same).
void CLaserSpot::Suspend(float seconds) {
  pev->effects |= EF_NODRAW;
  if (seconds < 0) {
    SetThink(nullptr);
    return;
  }
  SetThink(&CLaserSpot::Revive);
  SetNextThink(seconds);
}

void CLaserSpot::Revive() {
  pev->effects &= ~EF_NODRAW;
  SetThink(nullptr);
}

// --- the launcher -----------------------------------------------------------------------

void CRpg::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_RPG);
  g_engfuncs.set_model(edict(), "models/w_rpg.mdl");
  m_fSpotActive = 1;
  m_iDefaultAmmo = WeaponsInMultiplayer() ? 2 : 1;
  FallInit();
}

void CRpg::Precache() {
  g_engfuncs.precache_model("models/w_rpg.mdl");
  g_engfuncs.precache_model("models/v_rpg.mdl");
  g_engfuncs.precache_model("models/p_rpg.mdl");
  g_engfuncs.precache_sound("items/9mmclip1.wav");
  UTIL_PrecacheOther("laser_spot");
  UTIL_PrecacheOther("rpg_rocket");
  g_engfuncs.precache_sound("weapons/rocketfire1.wav");
  g_engfuncs.precache_sound("weapons/glauncher.wav");
  if (kWeaponPrediction) m_usRpgEvent = g_engfuncs.precache_event(1, "events/rpg.sc");
}

int CRpg::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_RPG);
  return DescribeWeapon(info, STRING(pev->classname), "rockets", nullptr, WEAPON_RPG);
}

int CRpg::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CRpg::Deploy() {
  return DefaultDeploy("models/v_rpg.mdl", "models/p_rpg.mdl", m_iClip ? RPG_DRAW : RPG_DRAW_EMPTY, "rpg", 0, 0);
}

// A rocket that leaves the world without going off (left behind at a level
// change, where the engine frees everything at once) never tells its
// launcher: the count is taken again from the rockets that are still there,
// so such a rocket does not block the launcher for good.
int CRpg::ActiveRockets() {
#if !VT_CLIENT_WEAPONS
  if (m_cActiveRockets != 0) {
    int live = 0;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "rpg_rocket"); e;
         e = UTIL_FindEntityByClassname(e, "rpg_rocket"))
      if (static_cast<CRpgRocket *>(e)->m_hLauncher.Get() == edict()) ++live;
    m_cActiveRockets = live;
  }
#endif
  return m_cActiveRockets;
}

// A rocket still guided by this launcher keeps it in hand.
int CRpg::CanHolster() { return m_fSpotActive && ActiveRockets() ? 0 : 1; }

namespace {
// An empty launcher is put away with the empty holster animation where the
// library's is (Hollowmere's).
int RpgHolsterAnimation(int clip) {
  return g_LibraryData.weapons.launcher_holsters_empty && !clip ? RPG_HOLSTER_EMPTY : RPG_HOLSTER;
}
}  // namespace

void CRpg::Holster(int) {
  m_fReloading = 0;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(RpgHolsterAnimation(m_iClip), 1, 0);
  KillSpot();
}

CLaserSpot *CRpg::Spot() const { return static_cast<CLaserSpot *>(static_cast<CBaseEntity *>(m_pLaserSpot)); }

void CRpg::KillSpot() {
  if (CLaserSpot *spot = Spot()) spot->Killed(nullptr, GIB_NEVER);
  m_pLaserSpot = nullptr;
}

void CRpg::PrimaryAttack() {
  if (m_iClip) {
    m_pPlayer->m_iWeaponVolume = 1000;
    m_pPlayer->m_iWeaponFlash = 512;
    if (!kWeaponPrediction) SendWeaponAnim(RPG_FIRE2, 1, 0);
    m_pPlayer->SetAnimation(PLAYER_ATTACK1);

    UTIL_MakeVectors(m_pPlayer->pev->v_angle);
    const Vector start = m_pPlayer->GetGunPosition() + Vector(gpGlobals->forward) * 16 +
                         Vector(gpGlobals->right) * 8 + Vector(gpGlobals->up) * -8;
    CRpgRocket *rocket = CRpgRocket::CreateRpgRocket(start, m_pPlayer->pev->v_angle, m_pPlayer, this);

    // The rocket keeps the shooter's own speed along the aim.
    UTIL_MakeVectors(m_pPlayer->pev->v_angle);
    const Vector forward = gpGlobals->forward;
    if (rocket) rocket->pev->velocity = rocket->pev->velocity + forward * DotProduct(m_pPlayer->pev->velocity, forward);

    if (kWeaponPrediction) {
      const Vector zero(0, 0, 0);
      g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), m_usRpgEvent, 0, zero, zero, 0, 0, 0, 0, 0, 0);
    } else {
      // The older revision plays the launch from the server.
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/rocketfire1.wav", 0.9f, ATTN_NORM, 0, PITCH_NORM);
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_ITEM, "weapons/glauncher.wav", 0.7f, ATTN_NORM, 0, PITCH_NORM);
    }

    --m_iClip;
    m_flNextPrimaryAttack = GetNextAttackDelay(1.5f);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.5f;
    ResetEmptySound();
    if (!kWeaponPrediction) m_pPlayer->pev->punchangle.x -= 5;
  } else {
    PlayEmptySound();
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.2f;
  }
  UpdateSpot();
}

void CRpg::SecondaryAttack() {
  m_fSpotActive = !m_fSpotActive;
  if (!m_fSpotActive) KillSpot();
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.2f;
}

void CRpg::UpdateSpot() {
  if (!m_fSpotActive || !m_pPlayer->pev->viewmodel) return;
  if (!Spot()) m_pLaserSpot = CLaserSpot::CreateSpot();
  CLaserSpot *spot = Spot();
  if (!spot) return;

  UTIL_MakeVectors(m_pPlayer->pev->v_angle);
  const Vector source = m_pPlayer->GetGunPosition();
  TraceResult tr;
  UTIL_TraceLine(source, source + Vector(gpGlobals->forward) * kSpotReach, dont_ignore_monsters, m_pPlayer->edict(),
                 &tr);
  UTIL_SetOrigin(spot->pev, tr.end_position);
}

void CRpg::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == 1) return;
  m_flNextPrimaryAttack = GetNextAttackDelay(0.5f);
  // No reload while a rocket is still being guided.
  if (m_fSpotActive && ActiveRockets()) return;

  CLaserSpot *spot = Spot();
  if (spot && m_fSpotActive) {
    spot->Suspend(kSpotSuspend);
    m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kSpotSuspend;
  }
  if (m_iClip == 0 && DefaultReload(1, RPG_RELOAD, 2, 0))
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

void CRpg::WeaponIdle() {
  UpdateSpot();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0) {
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1;
    return;
  }

  ResetEmptySound();
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim;
  if (r <= 0.75f || m_fSpotActive) {
    anim = m_iClip ? RPG_IDLE : RPG_IDLE_EMPTY;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 6;
  } else {
    anim = m_iClip ? RPG_FIDGET : RPG_FIDGET_EMPTY;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + FidgetIdle();
  }
  SendWeaponAnim(anim, 1, 0);
}

float CRpg::FidgetIdle() { return g_LibraryData.launcher_fidget_idle; }

const AmmoPickup &CRpgAmmo::Pickup() const {
  static const AmmoPickup kRockets = {"models/w_rpgammo.mdl", "rockets", 1, 2, ArsenalRow(WEAPON_RPG).max1};
  return kRockets;
}

// --- the rocket -----------------------------------------------------------------------------

CRpgRocket *CRpgRocket::CreateRpgRocket(const Vector &origin, const Vector &angles, CBaseEntity *owner,
                                        CRpg *launcher) {
  CRpgRocket *rocket = GetClassPtr(static_cast<CRpgRocket *>(nullptr));
  if (!rocket) return nullptr;
  UTIL_SetOrigin(rocket->pev, origin);
  rocket->pev->angles = angles;
  rocket->Spawn();
  rocket->SetTouch(&CRpgRocket::RocketTouch);
  rocket->m_hLauncher = launcher;
  if (launcher) ++launcher->m_cActiveRockets;
  rocket->pev->owner = owner ? owner->edict() : nullptr;
  rocket->KeepLauncher();
  return rocket;
}

void CRpgRocket::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_BOUNCE;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "models/rpgrocket.mdl");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(pev, pev->origin);
  pev->classname = MAKE_STRING("rpg_rocket");
  SetThink(&CRpgRocket::IgniteThink);
  SetTouch(&CGrenade::ExplodeTouch);

  // Launched above the aim; the model's pitch is the aim's, negated.
  pev->angles.x -= kLaunchLift;
  UTIL_MakeVectors(pev->angles);
  pev->angles.x = -(pev->angles.x + kLaunchLift);
  pev->velocity = Vector(gpGlobals->forward) * kLaunchSpeed;
  pev->gravity = 0.5f;
  SetNextThink(kIgniteDelay);
  pev->dmg = gSkillData.sk_plr_rpg;
}

void CRpgRocket::Precache() {
  g_engfuncs.precache_model("models/rpgrocket.mdl");
  m_iTrailSprite = g_engfuncs.precache_model("sprites/smoke.spr");
  g_engfuncs.precache_sound("weapons/rocket1.wav");
  PrecacheSecondBlast();
}

// The stock rocket's blast is the grenade's alone.
VT_REPLACEABLE void CRpgRocket::PrecacheSecondBlast() {}
VT_REPLACEABLE void CRpgRocket::SecondBlast() {}

void CRpgRocket::IgniteThink() {
  pev->movetype = MOVETYPE_FLY;
  pev->effects |= EF_ROCKET_LIGHT;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/rocket1.wav", 1, 0.5f, 0, PITCH_NORM);
  SendTrail(this, m_iTrailSprite);
  m_flIgniteTime = gpGlobals->time;
  SetThink(&CRpgRocket::FollowThink);
  SetNextThink(kGuideInterval);
}

void CRpgRocket::FollowThink() {
  UTIL_MakeAimVectors(pev->angles);
  const Vector forward = gpGlobals->forward;

  // The laser spot it can see that lies most nearly ahead, weighed by distance.
  Vector target = forward;
  float best = kSpotSearchLimit;
  for (CBaseEntity *spot = UTIL_FindEntityByClassname(nullptr, "laser_spot"); spot;
       spot = UTIL_FindEntityByClassname(spot, "laser_spot")) {
    TraceResult tr;
    UTIL_TraceLine(pev->origin, spot->pev->origin, dont_ignore_monsters, edict(), &tr);
    if (tr.fraction < 0.9f) continue;
    const Vector toSpot = spot->pev->origin - pev->origin;
    const Vector dir = UnitOrUp(toSpot);
    const float dot = DotProduct(forward, dir);
    if (dot <= 0) continue;
    const float weighed = toSpot.Length() * (1 - dot);
    if (best > weighed) {
      target = dir;
      best = weighed;
    }
  }
  pev->angles = UTIL_VecToAngles(target);

  const float speed = pev->velocity.Length();
  if (gpGlobals->time - m_flIgniteTime < kBoostTime) {
    pev->velocity = target * (speed * 0.8f + 400) + pev->velocity * 0.2f;
    if (pev->waterlevel == kHeadUnderWaterRocket && UTIL_InWater(pev)) {
      pev->velocity = ClampedTo(pev->velocity, kWaterSpeedLimit);
      UTIL_BubbleTrail(pev->origin - pev->velocity * 0.1f, pev->origin, 4);
    } else {
      pev->velocity = ClampedTo(pev->velocity, kAirSpeedLimit);
    }
  } else {
    if (pev->effects & EF_ROCKET_LIGHT) {
      pev->effects = 0;
      StopRocketSound(this);
    }
    pev->velocity = target * speed * 0.798f + pev->velocity * 0.2f;
    // Once it has exploded it is done: no second blast in the sky, and the
    // smoke keeps its own time.
    if (!UTIL_InLiquid(pev) && pev->velocity.Length() < kStallSpeed) {
      Detonate();
      return;
    }
  }

  if (CBaseEntity *launcher = m_hLauncher) {
    if ((pev->origin - launcher->pev->origin).Length() > kGuidedRange ||
        gpGlobals->time - m_flIgniteTime > kGuidedTime)
      ReleaseLauncher();
  }

  if (UTIL_PointContents(pev->origin) == CONTENTS_OF_SKY) {
    Detonate();
    return;
  }
  SetNextThink(kGuideInterval);
}

// The launcher counts this rocket no longer; safe to call again.
void CRpgRocket::ReleaseLauncher() {
  if (CBaseEntity *launcher = m_hLauncher) --static_cast<CRpg *>(launcher)->m_cActiveRockets;
  m_hLauncher = nullptr;
}

void CRpgRocket::RocketTouch(CBaseEntity *other) {
  ReleaseLauncher();
  StopRocketSound(this);
  ExplodeTouch(other);
  SecondBlast();
}

void CRpgRocket::Explode(TraceResult *tr, int bitsDamageType) {
  ReleaseLauncher();
  StopRocketSound(this);
  CGrenade::Explode(tr, bitsDamageType);
}

void CRpgRocket::UpdateOnRemove() {
  ReleaseLauncher();
  CGrenade::UpdateOnRemove();
}
