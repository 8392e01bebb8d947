// The zombie modification's firearms: four automatic weapons sharing one
// burst, the heavy pistol with its zoom and empty-clip reload, the automatic
// shotgun that reloads shell by shell, and their ammunition.
#include "zombie_weapons.h"

#include "glock.h"
#include "player.h"
#include "util.h"

// Runs the firing, reloading, zooming and idling of the player's guns, and names the ammunition
// each pick-up gives. The automatics share one base class that reads a constant look table, and
// their attacks pass a burst profile and their own attack timer to a common routine. The pistol
// and shotgun keep their own firing and reload code but share the zoom helpers, which move a flag
// on the weapon and the player's field of view together. Next-attack and idle times are measured
// against UTIL_WeaponTimeBase, while the shotgun's pump sound is timed by gpGlobals->time. Spawn
// precaches before it sets the world model, and the event numbers stored then are the ones the
// shots play.
LINK_ENTITY_TO_CLASS(weapon_ak47, Cak47)
LINK_ENTITY_TO_CLASS(weapon_mp41a, CMP41a)
LINK_ENTITY_TO_CLASS(weapon_9mm41a, CMP41a)
LINK_ENTITY_TO_CLASS(weapon_uzi, CUZI)
LINK_ENTITY_TO_CLASS(weapon_minigun, CMinigun)
LINK_ENTITY_TO_CLASS(weapon_eagel, CEagel)
LINK_ENTITY_TO_CLASS(weapon_autoshotgun, CShotgunA)
LINK_ENTITY_TO_CLASS(ammo_ak47clip, Cak47AmmoClip)
LINK_ENTITY_TO_CLASS(ammo_mp41aclip, CMP41aAmmoClip)
LINK_ENTITY_TO_CLASS(ammo_9mm41a, CMP41aAmmoClip)
LINK_ENTITY_TO_CLASS(ammo_92mmbox, CMP41aChainammo)
LINK_ENTITY_TO_CLASS(ammo_mp41agrenades, CMP41aAmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_41agrenades, CMP41aAmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_minigun, CMinigunAmmoClip)
LINK_ENTITY_TO_CLASS(ammo_minigunbox, CMinigunChainammo)
LINK_ENTITY_TO_CLASS(ammo_eagelclip, CEagelAmmo)

// Named, not anonymous: the profiles compile eight sources to a unit.
namespace zombie_arms {

constexpr float kAimCone = 0.08715574f;
constexpr float kPistolAimCone = 0.17364818f;
constexpr float kShotDistance = 8192;
constexpr float kPelletDistance = 2048;
constexpr float kDryLock = 0.15f;
constexpr int kZoomFov = 40;
// Fills the origin and angles arguments of the playback_event calls, which here carry no position
// of their own.
const Vector kNoVector(0, 0, 0);

// One use of the automatic burst.
struct Burst {
  // Chosen by WeaponsInMultiplayer for each round. Of the profiles below only kMp41aBurst tells
  // the modes apart, with 0.05234 against 0.02618; the rest repeat one value.
  float multiplayerSpread;
  float spread;
  int bulletType;
  float delay;
  float fallback;  // when the catch-up would put the next shot in the past
  bool shakes;
};

// Puts the next idle 10 to 15 seconds ahead. The roll comes from the player's shared seed, so the
// server and the predicting client reach the same time.
float NextIdle(CBasePlayer *player) {
  return UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15);
}

// FEV_NOTHOST leaves out the shooting player, whose own client plays the event by prediction. The
// spread given here is the offset that FireBulletsPlayer returned, not the cone asked for, so the
// drawn shot can follow the one that was traced.
void PlayShot(CBasePlayer *player, unsigned short event, const Vector &spread, int emptied) {
  g_engfuncs.playback_event(FEV_NOTHOST, player->edict(), event, 0, kNoVector, kNoVector, spread.x, spread.y, 0, 0,
                            emptied, 0);
}

// Speaks only when clip and reserve are both empty, so it has to run after the round has been
// taken from the clip. A last round fired with 30 in reserve stays silent.
void WarnOutOfAmmo(CBasePlayerWeapon &gun) {
  if (gun.m_iClip == 0 && gun.m_pPlayer->AmmoInventory(gun.m_iPrimaryAmmoType) <= 0)
    gun.m_pPlayer->SetSuitUpdate("!HEV_AMO0", 0, 0);
}

// One round of an automatic firearm on the attack whose timer is `next`.
void FireBurst(CBasePlayerWeapon &gun, const Burst &burst, float &next, unsigned short event) {
  CBasePlayer *player = gun.m_pPlayer;
  // Under water or with nothing in the clip the gun clicks and only the timer passed in is held,
  // for 0.15 seconds; no round, flash or event is spent.
  if (HeadUnderWater(player->pev) || gun.m_iClip <= 0) {
    gun.PlayEmptySound();
    next = UTIL_WeaponTimeBase() + kDryLock;
    return;
  }
  player->m_iWeaponVolume = 600;
  player->m_iWeaponFlash = 256;
  // The round goes before the shot is traced. WarnOutOfAmmo below relies on this to see a clip of
  // 0 on the last round.
  --gun.m_iClip;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);

  const Vector source = player->GetGunPosition();
  const Vector aim = player->GetAutoaimVector(kAimCone);
  const float s = WeaponsInMultiplayer() ? burst.multiplayerSpread : burst.spread;
  const Vector offsets = player->FireBulletsPlayer(1, source, aim, Vector(s, s, s), kShotDistance, burst.bulletType,
                                                   0, 0, player->pev, player->m_iRandomSeed);
  PlayShot(player, event, offsets, 0);
  WarnOutOfAmmo(gun);

  // GetNextAttackDelay may shorten the wait to make up for a late frame. If its result falls
  // behind the time base, the profile's fallback is used instead: the AK47 burst then waits 0.1
  // seconds and the Uzi 0.01.
  next = gun.GetNextAttackDelay(burst.delay);
  if (next < UTIL_WeaponTimeBase()) next = UTIL_WeaponTimeBase() + burst.fallback;
#if !VT_CLIENT_WEAPONS
  // Shaking the screen belongs to the server build, so the prediction build leaves it out.
  if (burst.shakes) UTIL_ScreenShake(gun.pev->origin, 5, 150, 0.75f, 250);
#endif
  gun.m_flTimeWeaponIdle = NextIdle(player);
}

// Takes the engine function as an argument, so one loop serves models and sounds. The indexes it
// returns are dropped, which is why a shell model, whose index is kept, is precached on its own.
void PrecacheList(const char *const *names, int count, int (*precache)(const char *)) {
  for (int i = 0; i < count; ++i) precache(names[i]);
}

// The weapon's flag and both of the player's fields change together, because PutAway tests the
// flag while ToggleZoom tests pev->fov. A field of view of 0 means the player's default view.
void ZoomOff(CBasePlayer *player, int &zoom) {
  zoom = 0;
  player->m_iFOV = 0;
  player->pev->fov = 0;
}

// The zoom of the pistol and the shotgun: toggled by the field of view.
void ToggleZoom(CBasePlayerWeapon &gun, int &zoom) {
  CBasePlayer *player = gun.m_pPlayer;
  if (player->pev->fov != 0) {
    ZoomOff(player, zoom);
  } else {
    zoom = 1;
    player->m_iFOV = kZoomFov;
    player->pev->fov = kZoomFov;
  }
  // Half a second must pass before the next toggle, or a held button would flip the zoom in and
  // out.
  gun.m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
}

// Putting the pistol or the shotgun away ends its zoom first.
void PutAway(CBasePlayerWeapon &gun, int zoom, int anim) {
  // SecondaryAttack is virtual, and for both weapons that come here it is ToggleZoom. That looks
  // at pev->fov and not at this flag, so the zoom ends only as long as the two agree.
  if (zoom) gun.SecondaryAttack();
  gun.m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 1;
  gun.m_flTimeWeaponIdle = NextIdle(gun.m_pPlayer);
  gun.SendWeaponAnim(anim, 1, 0);
}

// Stands above the sound lists because they copy its pointers while they are being initialised.
const char *const kClipSounds[] = {"items/9mmclip1.wav", "items/clipinsert1.wav", "items/cliprelease1.wav"};

const char *const kAk47Models[] = {"models/w_ak47clip.mdl"};
const char *const kAk47Sounds[] = {kClipSounds[0],      kClipSounds[1],      kClipSounds[2],
                                   "weapons/ak471.wav", "weapons/ak472.wav", "weapons/ak473.wav",
                                   "weapons/357_cock1.wav"};
const char *const kMp41aModels[] = {"models/grenade.mdl", "models/w_9mmARclip.mdl"};
const char *const kMp41aSounds[] = {kClipSounds[0],           kClipSounds[1],           kClipSounds[2],
                                    "weapons/41ahks1.wav",     "weapons/41ahks2.wav",     "weapons/41ahks3.wav",
                                    "weapons/41aglauncher.wav", "weapons/41aglauncher2.wav", "weapons/357_cock1.wav"};
const char *const kUziModels[] = {"models/w_uziclip.mdl"};
const char *const kUziSounds[] = {kClipSounds[0],     kClipSounds[1],     kClipSounds[2],          "weapons/uzi1.wav",
                                  "weapons/uzi2.wav", "weapons/uzi3.wav", "weapons/357_cock1.wav"};
const char *const kMinigunModels[] = {"models/w_minigunclip.mdl"};
const char *const kMinigunSounds[] = {kClipSounds[0],         kClipSounds[1],         kClipSounds[2],
                                      "weapons/minigun1.wav", "weapons/minigun2.wav", "weapons/minigun3.wav",
                                      "weapons/minigun.wav"};
const char *const kEagelSounds[] = {"items/9mmclip1.wav", "items/9mmclip2.wav", "weapons/eagel_fire1.wav",
                                    "weapons/eagel_fire2.wav", "weapons/eagel_fire3.wav"};
const char *const kAutoshotgunSounds[] = {"items/9mmclip1.wav",  "weapons/dbarrel1.wav",  "weapons/sbarrel1.wav",
                                          "weapons/reload1.wav", "weapons/reload3.wav",   "weapons/sshell1.wav",
                                          "weapons/sshell3.wav", "weapons/357_cock1.wav", "weapons/scock1.wav"};

// Expands to two initialisers, the pointer and its count, to fill neighbouring fields such as
// sounds and soundCount. It needs a real array: kAk47Sounds gives 7, while a plain pointer would
// give a wrong count.
#define ZOMBIE_LIST(list) list, static_cast<int>(sizeof(list) / sizeof(list[0]))

// Filled by position, so the values must keep the field order of ZombieFirearmLook, with each
// ZOMBIE_LIST taking two fields. The null second event and null secondary ammunition mark a gun
// without a launcher.
const ZombieFirearmLook kAk47 = {"weapon_ak47", WEAPON_AK47, 30, "models/v_ak47.mdl", "models/w_ak47.mdl",
                                 "models/p_ak47.mdl", "models/ak47_shell.mdl", ZOMBIE_LIST(kAk47Models),
                                 ZOMBIE_LIST(kAk47Sounds), "events/ak47.sc", nullptr, "9mm", nullptr, 4, "ak47", 3,
                                 2.3f};
// The class is linked under two weapon names, but Spawn writes this className, so a weapon_mp41a
// becomes a weapon_9mm41a once it has spawned.
const ZombieFirearmLook kMp41a = {"weapon_9mm41a", WEAPON_MP41A, 40, "models/v_9mm41a.mdl", "models/w_9mm41a.mdl",
                                  "models/p_9mm41a.mdl", "models/shell.mdl", ZOMBIE_LIST(kMp41aModels),
                                  ZOMBIE_LIST(kMp41aSounds), "events/mp41a.sc", "events/mp41a2.sc", "9mm",
                                  "ARgrenades", 4, "mp41a", 3, 1.5f};
const ZombieFirearmLook kUzi = {"weapon_uzi", WEAPON_UZI, 30, "models/v_uzi.mdl", "models/w_uzi.mdl",
                                "models/p_uzi.mdl", "models/9mm_shell.mdl", ZOMBIE_LIST(kUziModels),
                                ZOMBIE_LIST(kUziSounds), "events/uzi.sc", nullptr, "9mm", nullptr, 3, "uzi", 2, 3.0f};
const ZombieFirearmLook kMinigun = {"weapon_minigun", WEAPON_MINIGUN, 100, "models/v_minigun.mdl",
                                    "models/w_minigun.mdl", "models/p_minigun.mdl", "models/12mm_shell.mdl",
                                    ZOMBIE_LIST(kMinigunModels), ZOMBIE_LIST(kMinigunSounds), "events/minigun.sc",
                                    nullptr, "12mm", nullptr, 3, "minigun", 2, 2.5f};

const Burst kAk47Burst = {0.02618f, 0.02618f, BULLET_PLAYER_MP5, 0.1f, 0.1f, false};
const Burst kAk47Single = {0.00873f, 0.00873f, BULLET_PLAYER_MP5, 0.3f, 0.3f, false};
const Burst kMp41aBurst = {0.05234f, 0.02618f, BULLET_PLAYER_MP5, 0.1f, 0.1f, false};
const Burst kUziBurst = {0.02618f, 0.02618f, BULLET_PLAYER_MP5, 0.1f, 0.01f, false};
const Burst kMinigunBurst = {0.08716f, 0.08716f, BULLET_PLAYER_EXTRA, 0.05f, 0.05f, true};
// Twice the cone of kMinigunBurst and a fifth of its delay, 0.01 seconds against 0.05.
const Burst kMinigunSpray = {0.17365f, 0.17365f, BULLET_PLAYER_EXTRA, 0.01f, 0.01f, true};

enum { EAGEL_IDLE1 = 0, EAGEL_RELOAD = 3, EAGEL_HOLSTER = 4, EAGEL_DRAW = 5, EAGEL_IDLE2 = 6, EAGEL_IDLE3 = 7 };
constexpr int kEagelClip = 12;
// The last number is the wait in seconds before another idle, so EAGEL_IDLE1 holds for 3.75. The
// first numbers rise and end at 1, the top of the roll that WeaponIdle makes.
const IdleChoice kEagelIdles[] = {{0.3f, EAGEL_IDLE3, 3.0625f}, {0.6f, EAGEL_IDLE1, 3.75f}, {1, EAGEL_IDLE2, 2.5f}};

enum { AUTOSHOTGUN_IDLE = 0, AUTOSHOTGUN_FIDGET = 1, AUTOSHOTGUN_FIDGET2 = 2, AUTOSHOTGUN_INSERT = 4,
       AUTOSHOTGUN_START_RELOAD = 5, AUTOSHOTGUN_DRAW = 7, AUTOSHOTGUN_HOLSTER = 8 };
// The steps of the shell by shell reload, kept in m_fInSpecialReload. Reload moves from idle to
// between, then swings between the other two once for every shell; firing or finishing returns it
// to idle.
enum { SHELLS_IDLE = 0, SHELLS_BETWEEN = 1, SHELL_GOING_IN = 2 };
constexpr int kAutoshotgunClip = 8;

void CockSound(CBasePlayer *player) {
  // The pitch varies from 95 to 126, around the normal 100, so repeated pumps do not sound alike.
  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/scock1.wav", 1, ATTN_NORM, 0, 95 + RANDOM_LONG(0, 0x1f));
}

}  // namespace zombie_arms

using namespace zombie_arms;

// --- the automatic firearms ---------------------------------------------------------

void CZombieAutomatic::Spawn() {
  // Look is virtual, so one body serves every automatic. Precache must come before set_model, as
  // the engine refuses a model that has not been precached.
  const ZombieFirearmLook &look = Look();
  pev->classname = MAKE_STRING(look.className);
  Precache();
  g_engfuncs.set_model(edict(), look.worldModel);
  m_iId = look.id;
  m_iDefaultAmmo = look.defaultAmmo;
  FallInit();
}

void CZombieAutomatic::Precache() {
  const ZombieFirearmLook &look = Look();
  g_engfuncs.precache_model(look.viewModel);
  g_engfuncs.precache_model(look.worldModel);
  g_engfuncs.precache_model(look.playerModel);
  m_iShellModel = g_engfuncs.precache_model(look.shellModel);
  PrecacheList(look.models, look.modelCount, g_engfuncs.precache_model);
  PrecacheList(look.sounds, look.soundCount, g_engfuncs.precache_sound);
  m_usFireEvent = g_engfuncs.precache_event(1, look.fireEvent);
}

int CZombieAutomatic::GetItemInfo(ItemInfo *info) {
  const ZombieFirearmLook &look = Look();
  // The id is stored while the arguments are built, so it is right even on an instance that has
  // been asked for its item info without spawning.
  return DescribeWeapon(info, STRING(pev->classname), look.primaryAmmo, look.secondaryAmmo, m_iId = look.id);
}

int CZombieAutomatic::AddToPlayer(CBasePlayer *player) {
  // When the base class turns the weapon down, the pick-up message must not go out either.
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CZombieAutomatic::Deploy() {
  const ZombieFirearmLook &look = Look();
  return DefaultDeploy(look.viewModel, look.playerModel, look.drawAnim, look.animExtension, 0, 0);
}

void CZombieAutomatic::Reload() {
  // The clip size comes from the arsenal registry by weapon id, not from the look table, whose
  // defaultAmmo is a separate number. A full clip or an empty reserve ends the call before any
  // animation starts.
  const int clip = ArsenalRow(m_iId).clip;
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == clip) return;
  DefaultReload(clip, Look().reloadAnim, Look().reloadTime, 0);
}

void CZombieAutomatic::WeaponIdle() {
  ResetEmptySound();
  // Called for its effect on the player's autoaim; the vector is not used. It comes before the
  // timer test so that it runs on every idle call.
  m_pPlayer->GetAutoaimVector(kAimCone);
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  SendWeaponAnim(RANDOM_LONG(0, 1) ? 1 : 0, 1, 0);
  m_flTimeWeaponIdle = NextIdle(m_pPlayer);
}

const ZombieFirearmLook &Cak47::Look() const { return kAk47; }
void Cak47::PrimaryAttack() { FireBurst(*this, kAk47Burst, m_flNextPrimaryAttack, m_usFireEvent); }
void Cak47::SecondaryAttack() { FireBurst(*this, kAk47Single, m_flNextSecondaryAttack, m_usFireEvent); }

const ZombieFirearmLook &CMP41a::Look() const { return kMp41a; }
// Spawn in the base class reaches this override through the virtual call, so the grenade event is
// registered along with the rest.
void CMP41a::Precache() {
  CZombieAutomatic::Precache();
  m_usGrenadeEvent = g_engfuncs.precache_event(1, kMp41a.secondEvent);
}
void CMP41a::PrimaryAttack() { FireBurst(*this, kMp41aBurst, m_flNextPrimaryAttack, m_usFireEvent); }
void CMP41a::SecondaryAttack() {
  // A launch that is refused returns zero and stops here, so neither the event nor the steps after
  // a launch happen.
  if (!LaunchRifleGrenade(*this)) return;
  g_engfuncs.playback_event(FEV_NOTHOST, m_pPlayer->edict(), m_usGrenadeEvent, 0, kNoVector, kNoVector, 0, 0, 0, 0, 0,
                            0);
  AfterRifleGrenade(*this);
}

const ZombieFirearmLook &CUZI::Look() const { return kUzi; }
// One profile on the primary timer; this class defines no secondary attack of its own.
void CUZI::PrimaryAttack() { FireBurst(*this, kUziBurst, m_flNextPrimaryAttack, m_usFireEvent); }

const ZombieFirearmLook &CMinigun::Look() const { return kMinigun; }
void CMinigun::PrimaryAttack() { FireBurst(*this, kMinigunBurst, m_flNextPrimaryAttack, m_usFireEvent); }
void CMinigun::SecondaryAttack() { FireBurst(*this, kMinigunSpray, m_flNextSecondaryAttack, m_usFireEvent); }

// --- the heavy pistol ------------------------------------------------------------------

void CEagel::Spawn() {
  pev->classname = MAKE_STRING("weapon_eagel");
  Precache();
  g_engfuncs.set_model(edict(), "models/w_eagel.mdl");
  m_iId = WEAPON_EAGEL;
  m_iDefaultAmmo = kEagelClip;
  FallInit();
}

void CEagel::Precache() {
  g_engfuncs.precache_model("models/v_eagel.mdl");
  g_engfuncs.precache_model("models/w_eagel.mdl");
  g_engfuncs.precache_model("models/p_eagel.mdl");
  m_iShellModel = g_engfuncs.precache_model("models/shell.mdl");
  PrecacheList(ZOMBIE_LIST(kEagelSounds), g_engfuncs.precache_sound);
  m_usFireAutoaim = g_engfuncs.precache_event(1, "events/eagel1.sc");
  m_usFireNoAutoaim = g_engfuncs.precache_event(1, "events/eagel2.sc");
}

int CEagel::GetItemInfo(ItemInfo *info) {
  return DescribeWeapon(info, STRING(pev->classname), "9mm", nullptr, m_iId = WEAPON_EAGEL);
}

int CEagel::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CEagel::Deploy() {
  // Its multiplayer body is the quiet one.
  pev->body = WeaponsInMultiplayer() ? 1 : 0;
  return DefaultDeploy("models/v_eagel.mdl", "models/p_eagel.mdl", EAGEL_DRAW, "onehanded", 0, 0);
}

void CEagel::Holster(int) {
  m_fReloading = 0;
  // The flag is passed by value, so PutAway still acts on the state from before the toggle clears
  // the member.
  PutAway(*this, m_fInZoom, EAGEL_HOLSTER);
}

void CEagel::PrimaryAttack() { EagelFire(0.01f, 0.4f, 1); }

void CEagel::SecondaryAttack() { ToggleZoom(*this, m_fInZoom); }

void CEagel::EagelFire(float spread, float cycleTime, int useAutoAim) {
  if (m_iClip <= 0) {
    // With the clip empty the click and the 0.2 second wait depend on m_fEmptyFire; without it the
    // call returns and leaves the timer alone.
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = GetNextAttackDelay(0.2f);
    }
    return;
  }
  --m_iClip;
  m_pPlayer->pev->effects |= EF_MUZZLEFLASH;
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  const bool quiet = pev->body == 1;
  m_pPlayer->m_iWeaponVolume = quiet ? 200 : 600;
  m_pPlayer->m_iWeaponFlash = quiet ? 128 : 256;

  const Vector source = m_pPlayer->GetGunPosition();
  Vector aim;
  if (useAutoAim) {
    aim = m_pPlayer->GetAutoaimVector(kPistolAimCone);
  } else {
    aim = gpGlobals->forward;
  }
  const Vector offsets = m_pPlayer->FireBulletsPlayer(1, source, aim, Vector(spread, spread, spread), kShotDistance,
                                                      BULLET_PLAYER_9MM, 0, 0, m_pPlayer->pev,
                                                      m_pPlayer->m_iRandomSeed);
  // The clip is already lowered, so the shot that takes it from 1 to 0 is the one that sends the
  // emptied flag as 1.
  PlayShot(m_pPlayer, useAutoAim ? m_usFireAutoaim : m_usFireNoAutoaim, offsets, m_iClip == 0 ? 1 : 0);
  // Both timers move, so the zoom cannot be toggled during the wait after a shot either.
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = GetNextAttackDelay(cycleTime);
  WarnOutOfAmmo(*this);
  m_flTimeWeaponIdle = NextIdle(m_pPlayer);
}

void CEagel::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kEagelClip) return;
  // Comes before the test for a partly filled clip: with 5 of 12 rounds the key ends the zoom and
  // loads nothing, while an empty clip goes on to the reload.
  if (m_pPlayer->pev->fov != 0) ZoomOff(m_pPlayer, m_fInZoom);
  // The reload key tops up no partly filled clip.
  if (m_iClip != 0) return;
  if (DefaultReload(kEagelClip, EAGEL_RELOAD, 1.5f, 0)) m_flTimeWeaponIdle = NextIdle(m_pPlayer);
}

void CEagel::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kPistolAimCone);
  // An empty pistol plays no idle, so its last animation stays in view.
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase() || m_iClip == 0) return;
  const IdleChoice &idle = PickIdle(kEagelIdles, UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1));
  SendWeaponAnim(idle.anim, 1, 0);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + idle.next;
}

// --- the automatic shotgun ---------------------------------------------------------------

void CShotgunA::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_autoshotgun.mdl");
  m_iId = WEAPON_AUTOSHOTGUN;
  // More than one clip of 8.
  m_iDefaultAmmo = 12;
  FallInit();
}

void CShotgunA::Precache() {
  g_engfuncs.precache_model("models/v_autoshotgun.mdl");
  g_engfuncs.precache_model("models/w_autoshotgun.mdl");
  g_engfuncs.precache_model("models/p_autoshotgun.mdl");
  m_iShellModel = g_engfuncs.precache_model("models/autoshotgunshell.mdl");
  PrecacheList(ZOMBIE_LIST(kAutoshotgunSounds), g_engfuncs.precache_sound);
  m_usSingleFire = g_engfuncs.precache_event(1, "events/autoshotgun1.sc");
  m_usDoubleFire = g_engfuncs.precache_event(1, "events/autoshotgun2.sc");
}

int CShotgunA::GetItemInfo(ItemInfo *info) {
  return DescribeWeapon(info, STRING(pev->classname), "buckshot", nullptr, m_iId = WEAPON_AUTOSHOTGUN);
}

int CShotgunA::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CShotgunA::Deploy() {
  return DefaultDeploy("models/v_autoshotgun.mdl", "models/p_autoshotgun.mdl", AUTOSHOTGUN_DRAW, "autoshotgun", 0,
                       0);
}

void CShotgunA::Holster(int) { PutAway(*this, m_fInZoom, AUTOSHOTGUN_HOLSTER); }

void CShotgunA::SecondaryAttack() { ToggleZoom(*this, m_fInZoom); }

void CShotgunA::PrimaryAttack() {
  if (HeadUnderWater(m_pPlayer->pev)) {
    PlayEmptySound();
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.05f;
    return;
  }
  if (m_iClip <= 0) {
    // An empty gun turns the trigger into a reload step. Reload may have just put a shell in, so
    // the clip is tested again: from the going-in step it is now 1 and there is no click.
    Reload();
    if (m_iClip == 0) PlayEmptySound();
    return;
  }
  m_pPlayer->m_iWeaponVolume = 1000;
  m_pPlayer->m_iWeaponFlash = 256;
  --m_iClip;
  m_pPlayer->pev->effects |= EF_MUZZLEFLASH;

  const Vector source = m_pPlayer->GetGunPosition();
  const Vector aim = m_pPlayer->GetAutoaimVector(kAimCone);
  const bool multiplayer = WeaponsInMultiplayer();
  // In multiplayer 4 pellets fly in a cone half as high as it is wide; otherwise 8 pellets share
  // an even one.
  const Vector spread = multiplayer ? Vector(0.08716f, 0.04362f, 0) : Vector(0.08716f, 0.08716f, 0.08716f);
  const Vector offsets = m_pPlayer->FireBulletsPlayer(multiplayer ? 4 : 8, source, aim, spread, kPelletDistance,
                                                      BULLET_PLAYER_BUCKSHOT, 0, 0, m_pPlayer->pev,
                                                      m_pPlayer->m_iRandomSeed);
  PlayShot(m_pPlayer, m_usSingleFire, offsets, 0);
  WarnOutOfAmmo(*this);

  // Sets when WeaponIdle plays the pump sound, and is skipped after the last shell. It runs on
  // gpGlobals->time, so it must be compared with that clock and not with the weapon time base.
  if (m_iClip != 0) m_flPumpTime = gpGlobals->time + 0.5f;
  m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.35f;
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.65f;
  // After the last shell the idle comes in 0.75 seconds instead of 5, because WeaponIdle is what
  // starts the reload of an empty clip.
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + (m_iClip != 0 ? 5 : 0.75f);
  // A shot breaks off a reload. A shell still going in has not been counted yet, so neither clip
  // nor reserve loses anything.
  m_fInSpecialReload = SHELLS_IDLE;
}

// Each call does one step, and WeaponIdle keeps calling until the clip is full or the reserve is
// gone. From 5 shells at time 0, the primary timer holds the first insert until 1.0; the others
// start near 1.5 and 2.0, and the clip reaches 8 at about 2.5.
void CShotgunA::Reload() {
  const float now = UTIL_WeaponTimeBase();
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kAutoshotgunClip ||
      m_flNextPrimaryAttack > now)
    return;
  if (m_fInSpecialReload == SHELLS_IDLE) {
    SendWeaponAnim(AUTOSHOTGUN_START_RELOAD, 1, 0);
    if (m_pPlayer->pev->fov != 0) ZoomOff(m_pPlayer, m_fInZoom);
    m_fInSpecialReload = SHELLS_BETWEEN;
    m_pPlayer->m_flNextAttack = m_flTimeWeaponIdle = now + 0.6f;
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 1;
  } else if (m_fInSpecialReload == SHELLS_BETWEEN) {
    if (m_flTimeWeaponIdle > now) return;
    m_fInSpecialReload = SHELL_GOING_IN;
    const int which = RANDOM_LONG(0, 1);
    const int pitch = 85 + RANDOM_LONG(0, 0x1f);
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_ITEM, which ? "weapons/reload1.wav" : "weapons/reload3.wav", 1,
                   ATTN_NORM, 0, pitch);
    SendWeaponAnim(AUTOSHOTGUN_INSERT, 1, 0);
    m_flNextReload = m_flTimeWeaponIdle = now + 0.5f;
  } else {
    // The shell is counted only now, at the end of its insert, one into the clip for one out of
    // the reserve. The guard above has made sure that the reserve holds at least one. No timer is
    // set, so the next idle call can start another shell at once.
    ++m_iClip;
    TakePlayerAmmo(m_pPlayer, m_iPrimaryAmmoType, 1);
    m_fInSpecialReload = SHELLS_BETWEEN;
  }
}

void CShotgunA::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAimCone);
  // Zero means that no pump is waiting. The test stands before the idle timer's, since the pump is
  // due at 0.5 seconds and the idle only at 5.
  if (m_flPumpTime != 0 && m_flPumpTime < gpGlobals->time) {
    CockSound(m_pPlayer);
    m_flPumpTime = 0;
  }
  if (!(m_flTimeWeaponIdle < UTIL_WeaponTimeBase())) return;

  const bool shellsCarried = m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) > 0;
  // Begins the reload by itself once the gun is empty and shells are carried.
  if (m_iClip == 0 && m_fInSpecialReload == SHELLS_IDLE && shellsCarried) {
    Reload();
    return;
  }
  if (m_fInSpecialReload == SHELLS_BETWEEN || m_fInSpecialReload == SHELL_GOING_IN) {
    if (m_iClip < kAutoshotgunClip && shellsCarried) {
      Reload();
      return;
    }
    // Reached when the clip is full or the reserve has run out during a reload; the pump sound
    // closes it and the state returns to idle.
    CockSound(m_pPlayer);
    m_fInSpecialReload = SHELLS_IDLE;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.5f;
    return;
  }
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  if (r <= 0.8f) {
    SendWeaponAnim(AUTOSHOTGUN_IDLE, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 5;
  } else {
    // A roll of 0.9 gives the first fidget and 0.97 the second; either lasts about 2.2 seconds
    // before the next idle.
    SendWeaponAnim(r > 0.95f ? AUTOSHOTGUN_FIDGET2 : AUTOSHOTGUN_FIDGET, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 20.0f / 9;
  }
}

#if !VT_CLIENT_WEAPONS
// Lets a game saved in the middle of a reload go on from the same step. The ftTime fields are
// saved relative to the current time, so a pending pump keeps its remaining wait after loading.
TYPEDESCRIPTION CShotgunA::m_SaveData[] = {
    DEFINE_FIELD(CShotgunA, m_flNextReload, ftTime),
    DEFINE_FIELD(CShotgunA, m_fInSpecialReload, ftInteger),
    DEFINE_FIELD(CShotgunA, m_flPumpTime, ftTime),
};
#endif
IMPLEMENT_WEAPON_SAVERESTORE(CShotgunA, CBasePlayerWeapon)

// --- ammunition on the ground ------------------------------------------------------------

const AmmoPickup &Cak47AmmoClip::Pickup() const {
  // Static, because the caller receives a reference that must outlive the call; the pick-ups below
  // do the same. The 9mm type is shared, so this clip also feeds the MP41, the Uzi and the heavy
  // pistol.
  static const AmmoPickup kClip = {"models/w_ak47clip.mdl", "9mm", 30, 30, 250};
  return kClip;
}
const AmmoPickup &CMP41aAmmoClip::Pickup() const {
  static const AmmoPickup kClip = {"models/w_9mm41aclip.mdl", "9mm", 30, 30, 250};
  return kClip;
}
const AmmoPickup &CMP41aChainammo::Pickup() const {
  // Gives the same 9mm type as the clip above, 200 rounds instead of 30.
  static const AmmoPickup kChain = {"models/w_chainammo.mdl", "9mm", 200, 200, 250};
  return kChain;
}
const AmmoPickup &CMP41aAmmoGrenade::Pickup() const {
  // Its own carry limit, above the launcher's registered 10.
  static const AmmoPickup kGrenades = {"models/w_ARgrenade.mdl", "ARgrenades", 2, 2, 20};
  return kGrenades;
}
const AmmoPickup &CMinigunAmmoClip::Pickup() const {
  static const AmmoPickup kBelt = {"models/w_minigunclip.mdl", "12mm", 200, 200, 200};
  return kBelt;
}
const AmmoPickup &CMinigunChainammo::Pickup() const {
  // The same type and numbers as the belt above; only the model differs.
  static const AmmoPickup kBox = {"models/w_chainammo_minigun.mdl", "12mm", 200, 200, 200};
  return kBox;
}
const AmmoPickup &CEagelAmmo::Pickup() const {
  // Twelve rounds, one full clip of the pistol, in the 9mm type it shares with the automatics.
  static const AmmoPickup kClip = {"models/w_eagelclip.mdl", "9mm", 12, 12, 250};
  return kClip;
}
