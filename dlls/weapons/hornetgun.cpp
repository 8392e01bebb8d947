// The hornet gun.
#include "hornetgun.h"

#include "glock.h"
#include "player.h"
#include "sentences.h"
#include "util.h"

// Gnawfield has no hornet gun: its maps' hornet guns are its chaingun.
#ifndef VT_GNAWFIELD
LINK_ENTITY_TO_CLASS(weapon_hornetgun, CHgun)
#endif

namespace {

enum { HGUN_IDLE1 = 0, HGUN_FIDGETSWAY = 1, HGUN_FIDGETSHAKE = 2, HGUN_DOWN = 3, HGUN_UP = 4 };

constexpr int kHgunId = 11;
constexpr int kHgunWorldHornets = 8;
// The most hornets the gun grows.
int MaxHornets() { return ArsenalRow(kHgunId).max1; }
constexpr float kHgunRechargeSingle = 0.5f;
constexpr float kHgunRechargeMultiplayer = 0.3f;
constexpr float kHgunTrackSpeed = 300;
constexpr float kHgunDartSpeed = 1200;
constexpr float kHgunTrackCycle = 0.25f;
constexpr float kHgunDartCycle = 0.1f;

// Where each dart of a burst leaves the muzzle, clockwise from the top: the
// up and right offsets.
struct DartOffset {
  float up, right;
};
const DartOffset kDartOffsets[8] = {{8, 0}, {8, 8}, {0, 8}, {-8, 8}, {-8, 0}, {-8, -8}, {0, -8}, {8, -8}};

const IdleChoice kHgunIdles[] = {
    {0.75f, HGUN_IDLE1, 30.0f / 16 * 2}, {0.875f, HGUN_FIDGETSWAY, 40.0f / 16}, {1.0f, HGUN_FIDGETSHAKE, 35.0f / 16}};

// Sends a hornet on its way, tracking or as a dart; the client predicts none.
void LaunchHornet(CBasePlayer *owner, const Vector &start, const Vector &velocity, bool dart);

// The muzzle before a dart's offset, with the vectors made from the view.
Vector HornetMuzzle(CBasePlayer *player) {
  UTIL_MakeVectors(player->pev->v_angle);
  return player->GetGunPosition() + Vector(gpGlobals->forward) * 16 + Vector(gpGlobals->right) * 8 +
         Vector(gpGlobals->up) * -12;
}

}  // namespace

TYPEDESCRIPTION CHgun::m_SaveData[] = {
    DEFINE_FIELD(CHgun, m_flRechargeTime, ftTime),
    DEFINE_FIELD(CHgun, m_iFirePhase, ftInteger),
};

IMPLEMENT_WEAPON_SAVERESTORE(CHgun, CBasePlayerWeapon)

void CHgun::Spawn() {
  Precache();
  m_iId = WeaponId(kHgunId);
  g_engfuncs.set_model(edict(), "models/w_hgun.mdl");
  m_iDefaultAmmo = GivenAmount(STRING(pev->classname), kHgunWorldHornets);
  m_iFirePhase = 0;
  FallInit();
}

void CHgun::Precache() {
  g_engfuncs.precache_model("models/v_hgun.mdl");
  g_engfuncs.precache_model("models/w_hgun.mdl");
  g_engfuncs.precache_model("models/p_hgun.mdl");
  m_usHornetFireEvent = g_engfuncs.precache_event(1, "events/firehornet.sc");
  UTIL_PrecacheOther("hornet");
}

int CHgun::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(kHgunId);
  return DescribeWeapon(info, STRING(pev->classname), "Hornets", nullptr, kHgunId);
}

int *CHgun::Hornets() { return AmmoCount(m_pPlayer->m_rgAmmo, m_iPrimaryAmmoType); }

float CHgun::RechargeInterval() { return WeaponsInMultiplayer() ? kHgunRechargeMultiplayer : kHgunRechargeSingle; }

int CHgun::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  // In multiplayer a hornet gun always comes full.
  if (WeaponsInMultiplayer())
    if (int *hornets = Hornets()) *hornets = MaxHornets();
  return SendWeaponPickup(player, m_iId);
}

int CHgun::Deploy() { return DefaultDeploy("models/v_hgun.mdl", "models/p_hgun.mdl", HGUN_UP, "hive", 0, 0); }

void CHgun::Holster(int skiplocal) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(HGUN_DOWN, 1, 0);
  // Never put away empty, so it stays selectable.
  int *hornets = Hornets();
  if (hornets && *hornets == 0) *hornets = 1;
}

void CHgun::Reload() {
  int *hornets = Hornets();
  if (!hornets || *hornets >= MaxHornets()) return;
  while (*hornets < MaxHornets() && m_flRechargeTime < gpGlobals->time) {
    ++*hornets;
    m_flRechargeTime += RechargeInterval();
  }
}

// The launch is shown by the client, through an event.
VT_REPLACEABLE void CHgun::ShowLaunch() {
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), m_usHornetFireEvent, 0, zero, zero, 0, 0, 0, 0, 0, 0);
}

void CHgun::Launched(int volume) {
  m_flRechargeTime = gpGlobals->time + RechargeInterval();
  --*Hornets();
  m_pPlayer->m_iWeaponVolume = volume;
  m_pPlayer->m_iWeaponFlash = 128;
  ShowLaunch();
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

void CHgun::PrimaryAttack() {
  Reload();
  const int *hornets = Hornets();
  if (!hornets || *hornets <= 0) return;

  const Vector start = HornetMuzzle(m_pPlayer);
  LaunchHornet(m_pPlayer, start, Vector(gpGlobals->forward) * kHgunTrackSpeed, false);
  Launched(200);

  // Measured from the shot before, so uneven frames do not slow the gun.
  m_flNextPrimaryAttack += kHgunTrackCycle;
  if (m_flNextPrimaryAttack < UTIL_WeaponTimeBase()) m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kHgunTrackCycle;
}

void CHgun::SecondaryAttack() {
  Reload();
  const int *hornets = Hornets();
  if (!hornets || *hornets <= 0) return;

  Vector start = HornetMuzzle(m_pPlayer);
  const int phase = m_iFirePhase & 7;  // a restored phase may be anything
  start = start + Vector(gpGlobals->up) * kDartOffsets[phase].up + Vector(gpGlobals->right) * kDartOffsets[phase].right;
  m_iFirePhase = (phase + 1) & 7;
  LaunchHornet(m_pPlayer, start, Vector(gpGlobals->forward) * kHgunDartSpeed, true);
  Launched(600);

  m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kHgunDartCycle;
}

void CHgun::WeaponIdle() {
  Reload();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  const IdleChoice &idle = PickIdle(kHgunIdles, UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1));
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + idle.next;
  SendWeaponAnim(idle.anim, 1, 0);
}

#if VT_CLIENT_WEAPONS
namespace {
void LaunchHornet(CBasePlayer *, const Vector &, const Vector &, bool) {}
}  // namespace
#else
#include "hornet.h"

namespace {

void LaunchHornet(CBasePlayer *owner, const Vector &start, const Vector &velocity, bool dart) {
  CBaseEntity *hornet = CBaseEntity::Create("hornet", start, owner->pev->v_angle, owner->edict());
  if (!hornet) return;
  hornet->pev->velocity = velocity;
  if (!dart) return;
  hornet->pev->angles = UTIL_VecToAngles(velocity);
  hornet->SetThink(&CHornet::StartDart);  // the first think time Spawn set stays
}

}  // namespace
#endif
