// The firearms beyond the pistol: the 357 revolver with its zoom, the 9mm
// automatic rifle with its grenade launcher, the shotgun with its single and
// double loads and shell-by-shell reload, and their ammunition pick-ups.
#include "arsenal.h"

#include "glock.h"
#include "library_data.h"
#include "player.h"
#include "profile_values.h"
#include "sentences.h"
#include "soundent.h"
#include "util.h"

// Drives three bullet-firing guns, a grenade launcher and the boxes that feed them. A bullet
// attack tests water and clip, takes its rounds, fires through the player with the player's random
// seed, sends an event with the resulting direction and then sets the next attack and idle times.
// Reloading and idling hang on those times: the shotgun's reload moves one step per call, pushed
// on by its idle. Clip sizes and limits come from the arsenal's rows, and differences between
// libraries from g_LibraryData and compile-time constants, so the firing paths stay shared.
LINK_ENTITY_TO_CLASS(weapon_python, CPython)
LINK_ENTITY_TO_CLASS(weapon_357, CPython)
LINK_ENTITY_TO_CLASS(weapon_mp5, CMP5)
LINK_ENTITY_TO_CLASS(weapon_9mmAR, CMP5)
LINK_ENTITY_TO_CLASS(weapon_shotgun, CShotgun)
LINK_ENTITY_TO_CLASS(ammo_357, CPythonAmmo)
LINK_ENTITY_TO_CLASS(ammo_mp5clip, CMP5AmmoClip)
LINK_ENTITY_TO_CLASS(ammo_9mmAR, CMP5AmmoClip)
LINK_ENTITY_TO_CLASS(ammo_9mmbox, CMP5Chainammo)
LINK_ENTITY_TO_CLASS(ammo_mp5grenades, CMP5AmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_ARgrenades, CMP5AmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_buckshot, CShotgunAmmo)

namespace {

enum { PYTHON_IDLE1 = 0, PYTHON_FIDGET = 1, PYTHON_RELOAD = 3, PYTHON_HOLSTER = 4, PYTHON_DRAW = 5,
       PYTHON_IDLE2 = 6, PYTHON_IDLE3 = 7 };
enum { MP5_RELOAD = 3, MP5_DEPLOY = 4 };
// The holster animations of the rifle and the shotgun and the delay they
// leave, where a library puts its guns away animated; the spread of the
// revolver's rapid fire, where a line has it.
constexpr float kGunHolsterTime = 0.5f;
enum { kRifleHolster = 8, kShotgunHolster = 7 };
constexpr float kRevolverRapidSpread = 0.0349f;
// Sequences from the reload on move together by kShotgunSequenceShift while the first idle stays
// at 0. With a shift of 0 the draw is 6, with a shift of 1 it is 7.
enum {
  SHOTGUN_IDLE = 0,
  SHOTGUN_RELOAD = 3 + kShotgunSequenceShift,
  SHOTGUN_PUMP = 4 + kShotgunSequenceShift,
  SHOTGUN_START_RELOAD = 5 + kShotgunSequenceShift,
  SHOTGUN_DRAW = 6 + kShotgunSequenceShift,
  SHOTGUN_IDLE4 = 8 + kShotgunSequenceShift,
  SHOTGUN_IDLE_DEEP = 9 + kShotgunSequenceShift
};
// Steps of the shotgun's reload, held in m_fInSpecialReload. Reload() goes from 0 to 1, then swaps
// between 1 and 2 for each shell, counting the shell as it leaves 2. A shot, or the closing pump
// in WeaponIdle(), brings it back to 0.
enum { RELOAD_NONE = 0, RELOAD_BETWEEN_SHELLS = 1, RELOAD_SHELL_GOING_IN = 2 };

// The sine of 5 degrees, not an angle: autoaim takes its reach in this form.
constexpr float kAutoaim5Degrees = 0.08715574f;
constexpr float kRevolverAutoaim = 0.17364818f;
constexpr float kFirearmShotDistance = 8192;
constexpr float kBuckshotDistance = 2048;
constexpr float kDryClickDelay = 0.15f;
constexpr int kRevolverWorldRounds = 6;
constexpr int kRifleWorldRounds = 25;  // outside multiplayer; a full clip in it
// These read the row at each call, so the reload checks follow the row as it stands at that
// moment.
int RevolverClip() { return ArsenalRow(WEAPON_PYTHON).clip; }
int RifleClip() { return ArsenalRow(WEAPON_MP5).clip; }
// A nonzero kShotgunOwnClip wins over the row; zero means the row decides.
int ShotgunClip() { return kShotgunOwnClip ? kShotgunOwnClip : ArsenalRow(WEAPON_SHOTGUN).clip; }
#ifdef VT_QUILLARY
// One index for all shotguns, set in Precache() and read in ItemPostFrame(), so precaching must
// have run first.
unsigned short gShotgunPumpEvent;  // Quillary's pump, an event of its own
#endif
constexpr int kZoomedFov = 40;
// Idle waits are written as frames over this rate: 70 frames last 70 / 30, about 2.33 seconds.
constexpr float kSceneFrameRate = 30;

const Vector kZero(0, 0, 0);

const char *const kPythonSounds[] = {"items/9mmclip1.wav", "weapons/357_reload1.wav", "weapons/357_cock1.wav",
                                     "weapons/357_shot1.wav", "weapons/357_shot2.wav"};
const char *const kMP5Sounds[] = {"items/9mmclip1.wav",  "items/clipinsert1.wav", "items/cliprelease1.wav",
                                  "weapons/hks1.wav",    "weapons/hks2.wav",      "weapons/hks3.wav",
                                  "weapons/glauncher.wav", "weapons/glauncher2.wav", "weapons/357_cock1.wav"};
// Zero in kRevolverOwnId means the usual id. The arsenal row is looked up under WEAPON_PYTHON in
// either case.
constexpr int kRevolverId = kRevolverOwnId ? kRevolverOwnId : WEAPON_PYTHON;
const char *const kShotgunSounds[] = {"items/9mmclip1.wav",   "weapons/dbarrel1.wav",  "weapons/sbarrel1.wav",
                                      "weapons/reload1.wav",  "weapons/reload3.wav",   "weapons/357_cock1.wav",
                                      "weapons/scock1.wav"};

void PrecacheAll(const char *const *names, size_t count, int (*precache)(const char *)) {
  for (size_t i = 0; i < count; ++i) precache(names[i]);
}

// Puts the next idle 10 to 15 seconds on. The draw depends on the player's seed, so a client
// predicting with the same seed gets the same time as the server.
float IdleAfterShot(CBasePlayer *player) {
  return UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15);
}

// The x and y of the shot's direction travel as the event's two float parameters, so what a client
// draws can follow the spread the bullet really had. The integers stay 0 for guns whose event
// needs none.
void PlayShotEvent(CBasePlayer *player, unsigned short event, const Vector &dir, int i1 = 0, int i2 = 0) {
  g_engfuncs.playback_event(FEV_FIRING, player->edict(), event, 0, kZero, kZero, dir.x, dir.y, i1, i2, 0, 0);
}

// The suit's warning when the last round of every kind is gone.
void WarnWhenDry(CBasePlayerWeapon *weapon, int ammoType) {
  // Both counts must be out: an empty clip with 12 rounds still carried is only a reload away and
  // gives no warning.
  if (weapon->m_iClip == 0 && weapon->m_pPlayer->AmmoInventory(ammoType) <= 0)
    weapon->m_pPlayer->SetSuitUpdate("!HEV_AMO0", 0, 0);
}

// Callers differ only in loudness and brightness: 1000 and 512 for the revolver, 600 and 256 for
// the rifle, 1000 and 256 for the shotgun.
void FireFlash(CBasePlayer *player, int volume, int flash) {
  player->m_iWeaponVolume = volume;
  player->m_iWeaponFlash = flash;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);
}

// About a quarter of the rapid fire's spread of 0.0349.
constexpr float kRevolverSpread = 0.00873f;

// One round of the revolver, with its flash, sound and event.
void FireRevolverRound(CPython &gun, float spread) {
  // The caller must already have found a round in the clip. The count drops below without a test,
  // so a call at 0 would leave -1.
  CBasePlayer *player = gun.m_pPlayer;
  --gun.m_iClip;
  FireFlash(player, 1000, 512);
  // The view punch is added to the angles, so a view still kicked by recoil turns the directions
  // left in gpGlobals as well.
  UTIL_MakeVectors(player->pev->v_angle + player->pev->punchangle);
  const Vector source = player->GetGunPosition();
  const Vector aim = player->GetAutoaimVector(kRevolverAutoaim);
  // The returned direction already includes the random spread, which is why the event gets this
  // one and not the aim.
  const Vector dir = player->FireBulletsPlayer(1, source, aim, Vector(spread, spread, spread), kFirearmShotDistance,
                                               BULLET_PLAYER_357, 0, 0, player->pev, player->m_iRandomSeed);
  PlayShotEvent(player, gun.m_usRevolverEvent, dir);
  WarnWhenDry(&gun, gun.m_iPrimaryAmmoType);
}

// What a round of the rifle tells its event, and where its next round, fallen
// behind, is put: at the earliest `catchUp` on, once it is `behind` the clock.
// What a rifle shot's event names (where the library's does: the fire
// animation, 5 to 7, and the shell model), and how long a round that falls
// behind the clock waits (the library's margin and wait).
struct RifleShot {
  // Both stay 0 unless the library's event names them, and the event then carries zeros.
  int animation = 0, shell = 0;
  float behind = 0, catchUp = 0;
};

// The animation is drawn at random on each call, so call this once per shot and keep the result.
// Where the event names no animation, no random number is used up.
RifleShot RifleShotOf(const CMP5 &gun) {
  const WeaponWays &ways = g_LibraryData.weapons;
  RifleShot shot;
  if (ways.rifle_event_names_fire) {
    shot.animation = RANDOM_LONG(5, 7);
    shot.shell = gun.m_iShellModel;
  }
  shot.behind = ways.rifle_late_margin;
  shot.catchUp = ways.rifle_late_wait;
  return shot;
}

void PumpSound(CBasePlayer *player) {
  // 0x1f is 31, so the pitch falls between 95 and 126, around the normal 100, and repeated pumps
  // do not sound alike.
  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/scock1.wav", 1, ATTN_NORM, 0, 95 + RANDOM_LONG(0, 0x1f));
}

}  // namespace

// --- the 357 revolver ----------------------------------------------------------------

void CPython::Spawn() {
  // Two entity names lead to this class. Setting one here makes both carry weapon_357 from now on,
  // which is also the name GetItemInfo() passes on.
  pev->classname = MAKE_STRING("weapon_357");
  Precache();
  m_iId = WeaponId(kRevolverId);
  g_engfuncs.set_model(edict(), "models/w_357.mdl");
  m_iDefaultAmmo = kRevolverWorldRounds;
  FallInit();
}

void CPython::Precache() {
  g_engfuncs.precache_model("models/v_357.mdl");
  g_engfuncs.precache_model("models/w_357.mdl");
  g_engfuncs.precache_model("models/p_357.mdl");
  g_engfuncs.precache_model("models/w_357ammobox.mdl");
  PrecacheAll(kPythonSounds, ARRAYSIZE(kPythonSounds), g_engfuncs.precache_sound);
  m_usRevolverEvent = g_engfuncs.precache_event(1, "events/python.sc");
}

int CPython::GetItemInfo(ItemInfo *info) {
  // Described by the revolver's row, under the library's id for it.
  DescribeWeapon(info, STRING(pev->classname), "357", nullptr, WEAPON_PYTHON);
  // Must follow DescribeWeapon(), so that the library's id stands whatever the row gave.
  info->id = m_iId = WeaponId(kRevolverId);
  return 1;
}

int CPython::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CPython::Deploy() {
  // The scope shows only where the zoom works.
  pev->body = WeaponsInMultiplayer() ? 1 : 0;
  // Reload() and WeaponIdle() pass the same 1 or 0 for the body, so the scope does not come and go
  // between those animations.
  return DefaultDeploy("models/v_357.mdl", "models/p_357.mdl", PYTHON_DRAW, "python", UseDecrement(), pev->body);
}

void CPython::Holster(int) {
  // Clears the reload mark, which the animated holsters of the rifle and the shotgun leave alone.
  m_fReloading = 0;
  // Used here as the way out of the zoom: with the view narrowed it takes the ZoomOut() branch. A
  // rapid-fire revolver does not shoot here, since SecondaryAttack() sets m_fZoomed only past its
  // rapid-fire return.
  if (m_fZoomed) SecondaryAttack();
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + g_LibraryData.weapons.revolver_holster_time;
  m_flTimeWeaponIdle = IdleAfterShot(m_pPlayer);
  SendWeaponAnim(PYTHON_HOLSTER, 1, 0);
}

// Hollowmere puts its rifle and shotgun away with their holster animation
// and the next attack half a second off, a reload under way left as it was;
// every other library's are the weapon base's.
void CMP5::Holster(int skiplocal) {
  if (!g_LibraryData.weapons.guns_holster_animated) return CBasePlayerWeapon::Holster(skiplocal);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kGunHolsterTime;
  SendWeaponAnim(kRifleHolster, 1, 0);
}

void CShotgun::Holster(int skiplocal) {
  if (!g_LibraryData.weapons.guns_holster_animated) return CBasePlayerWeapon::Holster(skiplocal);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kGunHolsterTime;
  SendWeaponAnim(kShotgunHolster, 1, 0);
}

// Clears the mark and both copies of the field of view together. SecondaryAttack() and Reload()
// judge the zoom by pev->fov, so a copy left behind would make them disagree with m_fZoomed. A
// field of 0 means the default view.
void CPython::ZoomOut() {
  m_fZoomed = 0;
  m_pPlayer->m_iFOV = 0;
  m_pPlayer->pev->fov = 0;
}

// The framework's revolver has no zoom: its secondary attack is a rapid,
// wider shot, five a second while held, on its own timer.
void CPython::RapidFire() {
  // An empty clip only clicks here and starts no reload, unlike in PrimaryAttack(). The return
  // also guards FireRevolverRound(), which does not test the clip.
  if (m_iClip <= 0 || HeadUnderWater(m_pPlayer->pev)) {
    PlayEmptySound();
    m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kDryClickDelay;
    return;
  }
  FireRevolverRound(*this, kRevolverRapidSpread);
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.2f;
  m_flTimeWeaponIdle = IdleAfterShot(m_pPlayer);
}

// The stock revolver's zoom, in multiplayer only.
void CPython::SecondaryAttack() {
  // Comes before the multiplayer test, so rapid fire works in single player too, where the zoom
  // does not.
  if (kRevolverRapidFire) return RapidFire();
  if (!WeaponsInMultiplayer()) return;
  // Works as a toggle on the view itself: from 0 it goes to 40, from anything else back to 0.
  if (m_pPlayer->pev->fov != 0) {
    ZoomOut();
  } else {
    m_fZoomed = 1;
    m_pPlayer->m_iFOV = kZoomedFov;
    m_pPlayer->pev->fov = kZoomedFov;
  }
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
}

void CPython::PrimaryAttack() {
  // Tested before the clip, so an empty revolver under water clicks and does not start to reload.
  if (HeadUnderWater(m_pPlayer->pev)) {
    PlayEmptySound();
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kDryClickDelay;
    return;
  }
  if (m_iClip <= 0) {
    // With m_fEmptyFire set the trigger only clicks; otherwise the pull starts a reload, which
    // returns at once if no rounds are carried.
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kDryClickDelay;
    } else {
      Reload();
    }
    return;
  }

  FireRevolverRound(*this, kRevolverSpread);
  m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.75f;
  m_flTimeWeaponIdle = IdleAfterShot(m_pPlayer);
}

void CPython::Reload() {
  // Leaves before the zoom is touched, so asking for a reload with a full clip or no spare rounds
  // keeps the player zoomed in.
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == RevolverClip()) return;
  if (m_pPlayer->pev->fov != 0) ZoomOut();
  // The reload sound's time is kept on the server clock: weapon times count
  // down only for the firing timers, so a time "from now" would never come.
  if (DefaultReload(RevolverClip(), PYTHON_RELOAD, 2.0f, WeaponsInMultiplayer() ? 1 : 0))
    m_flReloadSoundTime = gpGlobals->time + 1.5f;
}

void CPython::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kRevolverAutoaim);
  // Stands ahead of the idle timer's return, or the sound would wait until the next idle was due.
  // Zero means no sound is pending, and clearing it afterwards keeps it to one per reload.
  if (m_flReloadSoundTime != 0 && m_flReloadSoundTime <= gpGlobals->time) {
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/357_reload1.wav", RANDOM_FLOAT(0.8f, 0.9f), ATTN_NORM,
                   0, PITCH_NORM);
    m_flReloadSoundTime = 0;
  }
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  // One draw picks the animation: half the time the first idle, a fifth each for the next two, a
  // tenth for the fidget. A draw of 0.65 gives PYTHON_IDLE2 and a wait of 60 / 30 = 2 seconds.
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim;
  float wait;
  if (r <= 0.5f) {
    anim = PYTHON_IDLE1;
    wait = 70 / kSceneFrameRate;
  } else if (r <= 0.7f) {
    anim = PYTHON_IDLE2;
    wait = 60 / kSceneFrameRate;
  } else if (r <= 0.9f) {
    anim = PYTHON_IDLE3;
    wait = 88 / kSceneFrameRate;
  } else {
    anim = PYTHON_FIDGET;
    wait = 170 / kSceneFrameRate;
  }
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + wait;
  SendWeaponAnim(anim, UseDecrement(), WeaponsInMultiplayer() ? 1 : 0);
}

// --- the 9mm automatic rifle and its grenade launcher ---------------------------------

// The rounds a rifle found in the world holds: its clip in multiplayer, its
// world rounds else, unless the library's data says otherwise.
VT_REPLACEABLE int CMP5::FoundRounds() {
  return GivenAmount(STRING(pev->classname), WeaponsInMultiplayer() ? RifleClip() : kRifleWorldRounds);
}

// The grenade's model and the clip's.
VT_REPLACEABLE void CMP5::PrecacheClipAndGrenade() {
  g_engfuncs.precache_model("models/grenade.mdl");
  g_engfuncs.precache_model("models/w_9mmARclip.mdl");
}

void CMP5::Spawn() {
  // Must come before FoundRounds(), which looks up the library's amount by class name: a rifle
  // placed as weapon_mp5 is looked up as weapon_9mmAR.
  pev->classname = MAKE_STRING("weapon_9mmAR");
  Precache();
  // The array runs view, world, player model: Deploy() takes entries 0 and 2.
  g_engfuncs.set_model(edict(), kRifleModels[1]);
  m_iId = WeaponId(WEAPON_MP5);
  m_iDefaultAmmo = FoundRounds();
  FallInit();
}

void CMP5::Precache() {
  for (const char *model : kRifleModels) g_engfuncs.precache_model(model);
  // The index is kept because RifleShotOf() may hand it to the event with each shot.
  m_iShellModel = g_engfuncs.precache_model("models/shell.mdl");
  PrecacheClipAndGrenade();
  PrecacheAll(kMP5Sounds, ARRAYSIZE(kMP5Sounds), g_engfuncs.precache_sound);
  m_usRifleEvent = g_engfuncs.precache_event(1, "events/mp5.sc");
#ifndef VT_QUILLARY  // the AK47 has no launcher
  PrecacheLauncher();
#endif
}

VT_REPLACEABLE void CMP5::PrecacheLauncher() { m_usLauncherEvent = g_engfuncs.precache_event(1, "events/mp52.sc"); }

VT_REPLACEABLE void CMP5::LauncherFired() {
  g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), m_usLauncherEvent, 0, kZero, kZero, 0, 0, 0, 0, 0, 0);
}

int CMP5::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_MP5);
  return DescribeWeapon(info, STRING(pev->classname), "9mm", "ARgrenades", WEAPON_MP5);
}

int CMP5::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CMP5::Deploy() { return DefaultDeploy(kRifleModels[0], kRifleModels[2], MP5_DEPLOY, "mp5", 0, 0); }

void CMP5::PrimaryAttack() {
  // Both cases end in the same click, and an empty clip does not call Reload() from here.
  if (HeadUnderWater(m_pPlayer->pev) || m_iClip <= 0) {
    PlayEmptySound();
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kDryClickDelay;
    return;
  }

  --m_iClip;
  FireFlash(m_pPlayer, 600, 256);
  const Vector source = m_pPlayer->GetGunPosition();
  const Vector aim = m_pPlayer->GetAutoaimVector(kAutoaim5Degrees);
  // Bursts spread twice as wide in multiplayer.
  const float spread = WeaponsInMultiplayer() ? 0.05234f : 0.02618f;
  const Vector dir = m_pPlayer->FireBulletsPlayer(1, source, aim, Vector(spread, spread, spread), kFirearmShotDistance,
                                                  BULLET_PLAYER_MP5, 2, 0, m_pPlayer->pev, m_pPlayer->m_iRandomSeed);
  const RifleShot shot = RifleShotOf(*this);
  PlayShotEvent(m_pPlayer, m_usRifleEvent, dir, shot.animation, shot.shell);
  WarnWhenDry(this, m_iPrimaryAmmoType);

  // Ten rounds a second. The delay may come back close to the clock or behind it after a slow
  // frame, which the next test handles. With a margin of 0 and a wait of 0.1, say, a time 0.02
  // behind the clock is moved to 0.1 ahead of it.
  m_flNextPrimaryAttack = GetNextAttackDelay(0.1f);
  if (m_flNextPrimaryAttack < UTIL_WeaponTimeBase() + shot.behind)
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + shot.catchUp;
  m_flTimeWeaponIdle = IdleAfterShot(m_pPlayer);
}

VT_REPLACEABLE void CMP5::SecondaryAttack() {
  // On a refusal no grenade has been used, so the event, the delays and the kick are all skipped.
  if (!LaunchRifleGrenade(*this)) return;
  LauncherFired();
  AfterRifleGrenade(*this);
  // The launcher may kick the view up.
  const float kick = g_LibraryData.weapons.rifle_grenade_kick;
  // Negative pitch looks up, hence the subtraction.
  if (kick != 0) m_pPlayer->pev->punchangle.x -= kick;
}

// Takes the weapon base, so it can serve another gun whose secondary ammunition is grenades. It
// sets no delays after a launch: on true the caller must go on to AfterRifleGrenade().
bool LaunchRifleGrenade(CBasePlayerWeapon &gun) {
  CBasePlayer *player = gun.m_pPlayer;
  if (HeadUnderWater(player->pev)) {
    gun.PlayEmptySound();
    gun.m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kDryClickDelay;
    return false;
  }
  if (player->AmmoInventory(gun.m_iSecondaryAmmoType) <= 0) {
    gun.PlayEmptySound();
    return false;
  }

  player->m_iWeaponVolume = 600;
  player->m_iWeaponFlash = 512;
  // The monsters near the shooter hear the danger for a moment.
  player->m_iExtraSoundTypes = AISOUND_DANGER;
  player->m_flExtraSoundEndTime = gpGlobals->time + 0.2f;
  // Grenades have no clip and come straight from what the player carries, so the check above is
  // the only one needed.
  TakePlayerAmmo(player, gun.m_iSecondaryAmmoType, 1);
  player->SetAnimation(PLAYER_ATTACK1);

  UTIL_MakeVectors(player->pev->v_angle + player->pev->punchangle);
  // Copied because gpGlobals->forward is shared and the next UTIL_MakeVectors call overwrites it.
  const Vector forward = gpGlobals->forward;
  // Starts at eye height, 16 units ahead along the view, and flies at 800 units a second.
  CGrenade::ShootContact(player->pev, player->pev->origin + player->pev->view_ofs + forward * 16, forward * 800);
  return true;
}

void AfterRifleGrenade(CBasePlayerWeapon &gun) {
  gun.m_flNextPrimaryAttack = gun.GetNextAttackDelay(1);
  gun.m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 1;
  gun.m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 5;
  // Looks at the count after the launch has taken its grenade, so the warning comes with the last
  // one fired.
  if (gun.m_pPlayer->AmmoInventory(gun.m_iSecondaryAmmoType) <= 0) gun.m_pPlayer->SetSuitUpdate("!HEV_AMO0", 0, 0);
}

VT_REPLACEABLE void CMP5::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == RifleClip()) return;
  DefaultReload(RifleClip(), MP5_RELOAD, g_LibraryData.weapons.rifle_reload_time, 0);
}

void CMP5::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAutoaim5Degrees);
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  // Both ends are included: sequence 0 or 1, with equal chance.
  SendWeaponAnim(RANDOM_LONG(0, 1), 1, 0);
  m_flTimeWeaponIdle = IdleAfterShot(m_pPlayer);
}

// --- the shotgun -----------------------------------------------------------------------

// One kind of shot: a single load or both barrels.
struct CShotgun::Load {
  // In multiplayer the pellets use a spread twice as wide across as it is high for a single load,
  // and about four times for a double. Elsewhere one value serves every axis.
  int multiplayerPellets;
  Vector multiplayerSpread;
  int pellets;
  float spread;
  int rounds;
  bool both;
  // Seconds from the shot to the pump's sound, played by ItemPostFrame().
  float pumpDelay;
  float refire;
  float idleLoaded;  // next idle with rounds left in the clip
  float idleEmpty;
};

namespace {

const CShotgun::Load kSingleLoad = {4, Vector(0.08716f, 0.04362f, 0), 6, 0.08716f, 1, false, 0.5f, 0.75f, 5, 0.75f};
const CShotgun::Load kDoubleLoad = {8, Vector(0.17365f, 0.04362f, 0), 12, 0.08716f, 2, true, 0.95f, 1.5f, 6, 1.5f};

}  // namespace

void CShotgun::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_SHOTGUN);
  g_engfuncs.set_model(edict(), "models/w_shotgun.mdl");
  m_iDefaultAmmo = GivenAmount(STRING(pev->classname), kShotgunWorldAmmo);
  FallInit();
}

void CShotgun::Precache() {
  g_engfuncs.precache_model("models/v_shotgun.mdl");
  g_engfuncs.precache_model("models/w_shotgun.mdl");
  g_engfuncs.precache_model("models/p_shotgun.mdl");
  m_iShellModel = g_engfuncs.precache_model("models/shotgunshell.mdl");
  PrecacheAll(kShotgunSounds, ARRAYSIZE(kShotgunSounds), g_engfuncs.precache_sound);
  m_usSingleFireEvent = g_engfuncs.precache_event(1, "events/shotgun1.sc");
  m_usDoubleFireEvent = g_engfuncs.precache_event(1, "events/shotgun2.sc");
#ifdef VT_QUILLARY
  gShotgunPumpEvent = g_engfuncs.precache_event(1, "events/shotgunx.sc");
#endif
}

int CShotgun::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_SHOTGUN);
  return DescribeWeapon(info, STRING(pev->classname), "buckshot", nullptr, WEAPON_SHOTGUN);
}

int CShotgun::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CShotgun::Deploy() {
  return DefaultDeploy("models/v_shotgun.mdl", "models/p_shotgun.mdl", SHOTGUN_DRAW, "shotgun", 0, 0);
}

void CShotgun::ItemPostFrame() {
  // Fire() sets this time on the world clock, and 0 means no pump is due. It is handled before the
  // base's frame, where a new shot could overwrite it.
  if (m_flPumpTime != 0 && m_flPumpTime < gpGlobals->time) {
#ifdef VT_QUILLARY
    g_engfuncs.playback_event(0, m_pPlayer->edict(), gShotgunPumpEvent, 0, kZero, kZero, 0, 0, 0, 0, 0, 0);
#endif
    PumpSound(m_pPlayer);
    m_flPumpTime = 0;
  }
  CBasePlayerWeapon::ItemPostFrame();
}

void CShotgun::PrimaryAttack() {
#ifdef VT_QUILLARY  // one shot per press
  // Holds the buttons of the previous frame, so a held attack is turned away until it is let go.
  if (m_pPlayer->m_afButtonLast & IN_ATTACK) return;
#endif
  Fire(kSingleLoad);
}

// Quillary's shotgun has no double shot.
void CShotgun::SecondaryAttack() {
  if (!kShotgunDoubleShot) return;
  Fire(kDoubleLoad);
}

void CShotgun::Fire(const Load &load) {
  if (HeadUnderWater(m_pPlayer->pev)) {
    PlayEmptySound();
    m_flNextPrimaryAttack = GetNextAttackDelay(kDryClickDelay);
    return;
  }
  // A double load with a single round left lands here too, and that round stays in the clip.
  if (m_iClip < load.rounds) {
    Reload();
    // Reload() may just have added a shell. A single shot that found 0 in the clip then sees 1 and
    // stays quiet, while a double load clicks either way.
    if (load.both || m_iClip == 0) PlayEmptySound();
    return;
  }

  m_iClip -= load.rounds;
  FireFlash(m_pPlayer, 1000, 256);
  const Vector source = m_pPlayer->GetGunPosition();
  const Vector aim = m_pPlayer->GetAutoaimVector(kAutoaim5Degrees);
  const bool multiplayer = WeaponsInMultiplayer();
  const Vector spread = multiplayer ? load.multiplayerSpread : Vector(load.spread, load.spread, load.spread);
  const Vector dir = m_pPlayer->FireBulletsPlayer(multiplayer ? load.multiplayerPellets : load.pellets, source, aim,
                                                  spread, kBuckshotDistance, BULLET_PLAYER_BUCKSHOT, 0, 0,
                                                  m_pPlayer->pev, m_pPlayer->m_iRandomSeed);
  PlayShotEvent(m_pPlayer, load.both ? m_usDoubleFireEvent : m_usSingleFireEvent, dir);
  WarnWhenDry(this, m_iPrimaryAmmoType);

  // On the world clock because ItemPostFrame() compares it with gpGlobals->time; the times below
  // use the weapon time base.
  m_flPumpTime = gpGlobals->time + load.pumpDelay;
  m_flNextPrimaryAttack = GetNextAttackDelay(load.refire);
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + load.refire;
  // With an empty clip the idle comes after only 0.75 or 1.5 seconds, and WeaponIdle() then starts
  // the reload by itself. With rounds left it waits 5 or 6.
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + (m_iClip != 0 ? load.idleLoaded : load.idleEmpty);
  // A shot abandons a reload; the shells already in stay.
  m_fInSpecialReload = RELOAD_NONE;
}

void CShotgun::Reload() {
  // One call makes one step. WeaponIdle() keeps calling until the clip is full or the shells run
  // out.
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == ShotgunClip()) return;
  if (m_flNextPrimaryAttack > UTIL_WeaponTimeBase()) return;

  switch (m_fInSpecialReload) {
    case RELOAD_NONE:
      SendWeaponAnim(SHOTGUN_START_RELOAD, 1, 0);
      m_fInSpecialReload = RELOAD_BETWEEN_SHELLS;
      m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.6f;
      m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.6f;
      // This also holds back the first shell: the test above returns while the primary attack is
      // still ahead, so the shell starts after about 1 second and not at the 0.6 of the idle time.
      m_flNextPrimaryAttack = GetNextAttackDelay(1);
      m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 1;
      return;
    case RELOAD_BETWEEN_SHELLS: {
      if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
      m_fInSpecialReload = RELOAD_SHELL_GOING_IN;
      const char *shell = RANDOM_LONG(0, 1) ? "weapons/reload1.wav" : "weapons/reload3.wav";
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_ITEM, shell, 1, ATTN_NORM, 0, 85 + RANDOM_LONG(0, 0x1f));
      SendWeaponAnim(SHOTGUN_RELOAD, 1, 0);
      m_flNextReload = UTIL_WeaponTimeBase() + 0.5f;
      // WeaponIdle() returns until this has passed, which gives the shell its half second before
      // it is counted.
      m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.5f;
      return;
    }
    default:
      // The clip and the carried shells change together, and only here. A shot that breaks in
      // while the shell is still going in leaves both counts as they were. The idle time is not
      // moved, so the next idle call can start another shell at once.
      ++m_iClip;
      TakePlayerAmmo(m_pPlayer, m_iPrimaryAmmoType, 1);
      m_fInSpecialReload = RELOAD_BETWEEN_SHELLS;
      return;
  }
}

void CShotgun::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAutoaim5Degrees);
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  const bool shellsLeft = m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) > 0;
  // Only an empty gun reloads unasked; with 3 shells in the clip it idles until the player
  // reloads.
  if (m_iClip == 0 && m_fInSpecialReload == RELOAD_NONE && shellsLeft) {
    Reload();
    return;
  }
  if (m_fInSpecialReload != RELOAD_NONE) {
    if (m_iClip != ShotgunClip() && shellsLeft) {
      Reload();
      return;
    }
    // Full, or out of shells: pump and be done.
    SendWeaponAnim(SHOTGUN_PUMP, 1, 0);
    PumpSound(m_pPlayer);
    m_fInSpecialReload = RELOAD_NONE;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.5f;
    return;
  }

  // Four draws in five give the deep idle and its 5 seconds. Above that the wait stays at 20 / 9,
  // about 2.2 seconds: 0.9 gives SHOTGUN_IDLE, 0.97 leaves SHOTGUN_IDLE4.
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim = SHOTGUN_IDLE4;
  float wait = 20.0f / 9;
  if (r <= 0.8f) {
    anim = SHOTGUN_IDLE_DEEP;
    wait = 5;
  } else if (r <= 0.95f) {
    anim = SHOTGUN_IDLE;
  }
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + wait;
  SendWeaponAnim(anim, 1, 0);
}

// --- ammunition on the ground ------------------------------------------------------------

void CArsenalAmmo::Spawn() {
  // Must come first, as the engine sets only models already precached. Each kind of ammunition
  // supplies just its Pickup() row and shares the rest.
  Precache();
  g_engfuncs.set_model(edict(), Pickup().model);
  CBasePlayerAmmo::Spawn();
}

void CArsenalAmmo::Precache() {
  g_engfuncs.precache_model(Pickup().model);
  g_engfuncs.precache_sound("items/9mmclip1.wav");
}

int CArsenalAmmo::AddAmmo(CBaseEntity *other) {
  const AmmoPickup &pickup = Pickup();
  const int lineCount = WeaponsInMultiplayer() ? pickup.multiplayerCount : pickup.count;
  const int count = GivenAmount(STRING(pev->classname), lineCount);
  // An answer of -1 means the player took nothing, as when already full. Returning 0 then reports
  // the pick-up as refused, with no sound.
  if (other->GiveAmmo(count, pickup.ammo, pickup.max) == -1) return 0;
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  return 1;
}

const AmmoPickup &CPythonAmmo::Pickup() const {
  // Filled at the first call and kept, so a later change to the row does not reach it. Being
  // static, it can be returned by reference. The box holds one clip's worth in either kind of
  // game.
  static const AmmoPickup kBox = {"models/w_357ammobox.mdl", "357", RevolverClip(), RevolverClip(),
                                    ArsenalRow(WEAPON_PYTHON).max1};
  return kBox;
}
const AmmoPickup &CMP5AmmoClip::Pickup() const { return RifleClipPickup(); }
const AmmoPickup &CMP5Chainammo::Pickup() const { return RifleChainPickup(); }
VT_REPLACEABLE const AmmoPickup &RifleClipPickup() {
  static const AmmoPickup kClip = {"models/w_9mmARclip.mdl", "9mm", RifleClip(), RifleClip(),
                                     ArsenalRow(WEAPON_MP5).max1};
  return kClip;
}
VT_REPLACEABLE const AmmoPickup &RifleChainPickup() {
  // The last value is the most a player may carry, passed on to GiveAmmo(), so a player near the
  // limit gains fewer than 200.
  static const AmmoPickup kChain = {"models/w_chainammo.mdl", "9mm", 200, 200, ArsenalRow(WEAPON_MP5).max1};
  return kChain;
}
const AmmoPickup &CMP5AmmoGrenade::Pickup() const {
  // Limited by max2, since grenades are the rifle's secondary ammunition.
  static const AmmoPickup kGrenades = {"models/w_ARgrenade.mdl", "ARgrenades", 2, 2, ArsenalRow(WEAPON_MP5).max2};
  return kGrenades;
}
const AmmoPickup &CShotgunAmmo::Pickup() const {
  static const AmmoPickup kShells = {"models/w_shotbox.mdl", "buckshot", 12, 12, ArsenalRow(WEAPON_SHOTGUN).max1};
  return kShells;
}
