// Gnawfield's AP9 pistol with its three-round burst, its chaingun that spins
// up before it fires and down when let go, and its medical kit that heals a
// dose at a time. Every timer is a server time.
#include "gnaw_weapons.h"

#include <initializer_list>

#include "gamerules.h"
#include "player.h"
#include "util.h"

namespace {

constexpr float kGnawShotRange = 8192;
constexpr float kAP9Autoaim = 0.17364818f;     // 10 degrees
constexpr float kAP9IdleAutoaim = 0.087155744f;  // 5 degrees
constexpr int kAP9Clip = 40;
constexpr int kChaingunClip = 100;
constexpr float kMedkitDose = 25;

// The null test lets this be asked while no game rules exist; the answer is then single player.
bool GnawMultiplayer() { return g_pGameRules && g_pGameRules->IsMultiplayer(); }
float GnawNow() { return UTIL_WeaponTimeBase(); }
float GnawLongIdle(CBasePlayer *player) { return UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15); }

// The direction a shot without auto-aim takes: the shooter's view as it is
// now, not whatever the engine's globals were last made from.
Vector GnawViewForward(CBasePlayer *player) {
  // This overwrites the engine's forward, right and up globals. Adding the punch angle makes
  // earlier recoil move the shot as it moves the view.
  UTIL_MakeVectors(player->pev->v_angle + player->pev->punchangle);
  return gpGlobals->forward;
}

// Flags of 0 leave nobody out, so the shooter gets the event as well. For the shots, f1 and f2
// carry the spread that was really used, which lets the client draw the same shot.
void GnawPlayEvent(CBasePlayer *player, unsigned short event, float f1, float f2, int b1) {
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(0, player->edict(), event, 0, zero, zero, f1, f2, 0, 0, b1, 0);
}

// Callers take the round from the clip first, so the warning comes with the very last shot, once
// clip and reserve are both empty.
void GnawOutOfAmmoWarning(CBasePlayerWeapon *weapon, CBasePlayer *player) {
  if (weapon->m_iClip == 0 && player->AmmoInventory(weapon->m_iPrimaryAmmoType) <= 0)
    player->SetSuitUpdate("!HEV_AMO0", 0, 0);
}

// A reload whose rounds go in after 0.5 s, followed by the steps below.
void GnawStartStepReload(CBasePlayerWeapon *weapon, int clip, int anim) {
  // DefaultReload refuses when there is nothing to load, and then no step may begin. The timers
  // are written after it because it sets an idle time of its own.
  if (!weapon->DefaultReload(clip, anim, 0.5f, 0)) return;
  weapon->m_fInSpecialReload = 2;
  weapon->m_flNextPrimaryAttack = weapon->m_flNextSecondaryAttack = GnawNow() + 2;
  weapon->m_flTimeWeaponIdle = GnawNow() + UTIL_SharedRandomFloat(weapon->m_pPlayer->m_iRandomSeed, 5, 10);
}

// The steps of a reload after the rounds went in (m_fInSpecialReload): 2, the
// sound (a little quieter for the second rifle), which holds the owner's attacks 1 s more; 3, the closing animation;
// then 1, done. Each waits for the owner's next-attack time.
void GnawReloadSteps(CBasePlayerWeapon *weapon, bool quieter, int closingAnim) {
  CBasePlayer *player = weapon->m_pPlayer;
  // A reload begun at 10 puts its rounds in at 10.5. The sound plays then and moves the owner's
  // next attack to 11.5, when the closing animation runs; the weapon itself may fire from 12.
  if (player->m_flNextAttack > GnawNow()) return;
  if (weapon->m_fInSpecialReload == 2) {
    const float volume = quieter ? RANDOM_FLOAT(0.8f, 0.9f) : 1;
    // The pitch varies from 93 to 124, around the normal 100.
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/reload3.wav", volume, ATTN_NORM, 0, 93 + RANDOM_LONG(0, 31));
    player->m_flNextAttack = GnawNow() + 1;
    weapon->m_fInSpecialReload = 3;
  } else if (weapon->m_fInSpecialReload == 3) {
    weapon->SendWeaponAnim(closingAnim, 0, 0);
    // Neither branch matches 1, so later calls do nothing until a new reload writes 2.
    weapon->m_fInSpecialReload = 1;
  }
}

// A weapon's precache in its order: the three models of its row (view,
// world, player), the shell when it ejects one (its index returned), a model
// of its clip, then its sounds.
int GnawPrecache(const BrennWeaponRow &row, bool shell, const char *clipModel,
                 std::initializer_list<const char *> sounds) {
  for (const char *model : {row.viewModel, row.worldModel, row.playerModel}) g_engfuncs.precache_model(model);
  // A weapon without a shell gets 0, which is no real index; the callers that pass false ignore
  // the result.
  const int shellIndex = shell ? g_engfuncs.precache_model("models/shell.mdl") : 0;
  if (clipModel) g_engfuncs.precache_model(clipModel);
  for (const char *sound : sounds) g_engfuncs.precache_sound(sound);
  return shellIndex;
}

}  // namespace

// --- the AP9 ---------------------------------------------------------------------------------

void CWeaponBrennAP9::Spawn() {
  CBrennWeapon::Spawn();
  // A count left over would make the idle step go on with a burst nobody asked for.
  m_iBurstShots = 0;
}

void CWeaponBrennAP9::Precache() {
  m_iShell = GnawPrecache(Row(), true, "models/w_ap9clip.mdl",
                         {"items/9mmclip1.wav", "weapons/ap9_bolt.wav", "weapons/ap9_clipin.wav",
                          "weapons/ap9_clipout.wav", "weapons/ap9_fire.wav"});
  m_usAP9 = g_engfuncs.precache_event(1, "events/ap9.sc");
}

void CWeaponBrennAP9::PrimaryAttack() { AP9Fire(0.07f, 0.125f, 1); }

// One shot of a burst; the idle step fires the other two.
void CWeaponBrennAP9::SecondaryAttack() {
  // Each shot of a burst adds 2, so the count runs 2, 4, 6, and WeaponIdle clears it at 6. It
  // rises even when the clip is empty, so a burst begun on the last round still comes to an end.
  m_iBurstShots += 2;
  AP9Fire(0.035f, 0.6f, 0);
  // The owner's short pause of 0.04 s spaces the shots within a burst, while the 0.6 s passed to
  // AP9Fire holds back the next burst.
  m_pPlayer->m_flNextAttack = GnawNow() + 0.04f;
}

void CWeaponBrennAP9::AP9Fire(float spread, float cycleTime, int useAutoAim) {
  CBasePlayer *player = m_pPlayer;
  if (m_iClip <= 0) {
    // With the trigger still held on an empty clip, the click sounds and both attacks wait 0.2 s,
    // so the click is not tried again every frame.
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 0.2f;
    }
    return;
  }
  --m_iClip;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);
  player->m_iWeaponVolume = 600;
  player->m_iWeaponFlash = 256;

  const Vector source = player->GetGunPosition();
  // Single shots may be pulled towards a target within 10 degrees; burst shots go where the view
  // points.
  const Vector aim = useAutoAim ? player->GetAutoaimVector(kAP9Autoaim) : GnawViewForward(player);
  const int bullet = GnawMultiplayer() ? BULLET_PLAYER_9MM : BULLET_PLAYER_MP5;
  const Vector dir = player->FireBulletsPlayer(1, source, aim, Vector(spread, spread, spread), kGnawShotRange, bullet,
                                               0, 0, player->pev, player->m_iRandomSeed);
  GnawPlayEvent(player, m_usAP9, dir.x, dir.y, useAutoAim);
  GnawOutOfAmmoWarning(this, player);
  // Both triggers share one cooldown, so a single shot cannot slip in between bursts.
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + cycleTime;
  m_flTimeWeaponIdle = GnawNow() + GnawLongIdle(player);
}

void CWeaponBrennAP9::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kAP9Clip) return;
  if (!DefaultReload(kAP9Clip, 1, 1.8f, 0)) return;
  // In single player the weapon stays blocked for 2.9 s although the rounds are in after 1.8 s; in
  // multiplayer the reload's own delay is the only wait set here.
  if (!GnawMultiplayer()) m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 2.9f;
  m_flTimeWeaponIdle = GnawNow() + GnawLongIdle(m_pPlayer);
}

void CWeaponBrennAP9::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAP9IdleAutoaim);
  // A count of 2 or more means a burst is under way. Its next shot waits for the owner's pause and
  // then goes through SecondaryAttack, which raises the count again.
  if (m_iBurstShots >= 2) {
    if (m_pPlayer->m_flNextAttack > GnawNow()) return;
    SecondaryAttack();
    if (m_iBurstShots >= 6) m_iBurstShots = 0;
  }
  // After a burst shot this returns, because the shot has moved the idle time 10 to 15 s ahead.
  // With an empty clip no idle animation is played either.
  if (m_flTimeWeaponIdle > GnawNow() || m_iClip == 0) return;
  SendWeaponAnim(0, 1, 0);
  m_flTimeWeaponIdle = GnawNow() + 20;
}

// --- the chaingun ----------------------------------------------------------------------------

void CWeaponBrennChaingun::Precache() {
  m_iShell = GnawPrecache(Row(), true, nullptr,
                         {"items/9mmclip1.wav", "weapons/reload3.wav", "weapons/asscan1.wav", "weapons/asscan2.wav",
                          "weapons/asscan3.wav", "weapons/asscan4.wav"});
  // One event serves both directions: SpinUp sends it with 1 and SpinDown with 0.
  m_usSpin = g_engfuncs.precache_event(1, "events/chaingun1.sc");
  m_usShot = g_engfuncs.precache_event(1, "events/chaingun2.sc");
}

void CWeaponBrennChaingun::SpinUp() {
  m_pPlayer->m_iWeaponVolume = 1000;
  GnawPlayEvent(m_pPlayer, m_usSpin, 0, 0, 1);
  m_fInAttack = 1;
  // The first bullets wait 0.4 s for the barrels. The idle time is set a little later, at 0.5 s,
  // so that the idle step does not stop the barrels before a shot is possible.
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 0.4f;
  m_flTimeWeaponIdle = GnawNow() + 0.5f;
}

void CWeaponBrennChaingun::SpinDown() {
  GnawPlayEvent(m_pPlayer, m_usSpin, 0, 0, 0);
  // The owner's own timer is set too, so neither trigger works for 1.2 s while the barrels slow
  // down.
  m_pPlayer->m_flNextAttack = m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 1.2f;
  m_fInAttack = 0;
  m_flTimeWeaponIdle = GnawNow() + 2;
}

void CWeaponBrennChaingun::SecondaryAttack() {
  if (m_fInAttack) SpinDown();
}

void CWeaponBrennChaingun::Holster(int) {
  // A reload step still waiting is dropped, or its sound would come when the gun is next in hand.
  m_fInSpecialReload = 0;
  if (m_fInAttack)
    SpinDown();
  else
    SendWeaponAnim(6, 1, 0);
  // This must follow SpinDown, which asks for 1.2 s; putting the gun away holds the owner for 0.5
  // s.
  m_pPlayer->m_flNextAttack = GnawNow() + 0.5f;
}

void CWeaponBrennChaingun::PrimaryAttack() {
  // Water level 3 means the head is under water. Spinning barrels are stopped first, and a pull
  // after that gives the click.
  if (m_pPlayer->pev->waterlevel == 3 || m_iClip <= 0) {
    if (m_fInAttack) {
      SpinDown();
    } else {
      PlayEmptySound();
      m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 0.2f;
    }
    return;
  }
  // The first pull only starts the barrels; bullets come from later calls, once the 0.4 s have
  // passed.
  if (!m_fInAttack) {
    SpinUp();
    return;
  }
  if (m_flNextPrimaryAttack > GnawNow()) return;
  // One number serves as spread and as delay. In single player a full clip of 100 goes in 50 calls
  // of two rounds, about 5 s of fire; in multiplayer the 0.15 s step makes that 7.5 s, with a
  // wider cone.
  const float step = GnawMultiplayer() ? 0.15f : 0.1f;
  Fire(step, step, 0);
}

void CWeaponBrennChaingun::Fire(float spread, float cycleTime, int) {
  CBasePlayer *player = m_pPlayer;
  player->m_iWeaponVolume = 1000;
  player->m_iWeaponFlash = 256;
  // The last round fires two bullets; otherwise two rounds fire four.
  const bool pair = m_iClip != 1;
  // An odd clip runs 5, 3, 1, 0, so the count does not drop below zero. PrimaryAttack has already
  // turned away an empty clip.
  m_iClip = pair ? m_iClip - 2 : 0;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);
  const Vector dir =
      player->FireBulletsPlayer(pair ? 4 : 2, player->GetGunPosition(), GnawViewForward(player),
                                Vector(spread, spread, spread), kGnawShotRange, BULLET_PLAYER_MP5, 0, 0, player->pev,
                                player->m_iRandomSeed);
  GnawPlayEvent(player, m_usShot, dir.x, dir.y, pair ? 1 : 0);
  m_flNextPrimaryAttack = GnawNow() + cycleTime;
  GnawOutOfAmmoWarning(this, player);
  // The idle time is kept only 0.1 s ahead, so the barrels spin down almost at once when firing
  // stops.
  m_flNextSecondaryAttack = m_flTimeWeaponIdle = GnawNow() + 0.1f;
}

void CWeaponBrennChaingun::Reload() {
  // With the barrels turning, the command only stops them; reloading takes another command
  // afterwards.
  if (m_fInAttack) {
    SpinDown();
    return;
  }
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kChaingunClip) return;
  GnawStartStepReload(this, kChaingunClip, 6);
}

void CWeaponBrennChaingun::WeaponIdle() {
  ResetEmptySound();
  CBasePlayer *player = m_pPlayer;
  // The reload steps run before the idle check, because a reload puts the idle time 5 to 10 s
  // ahead and its sound and closing animation would come far too late.
  GnawReloadSteps(this, false, 5);
  if (m_flTimeWeaponIdle > GnawNow()) return;
  if (m_fInAttack) {
    SpinDown();  // the trigger was let go
    return;
  }
  const float r = UTIL_SharedRandomFloat(player->m_iRandomSeed, 0, 1);
  m_flTimeWeaponIdle = GnawNow() + GnawLongIdle(player);
  SendWeaponAnim(r > 0.5f ? 1 : 0, 1, 0);
}

// --- the medical kit -------------------------------------------------------------------------

void CWeaponBrennMedkit::Precache() {
  GnawPrecache(Row(), false, nullptr, {"items/9mmclip1.wav", "items/medshot4.wav", "items/medshotno1.wav"});
}

void CWeaponBrennMedkit::Holster(int) {
  m_fInAttack = 0;  // a dose in preparation is dropped unused
  m_pPlayer->m_flNextAttack = GnawNow() + 0.5f;
  SendWeaponAnim(4, 1, 0);
}

int CWeaponBrennMedkit::PlayEmptySound() {
  // The refusal sounds once and then stays quiet until ResetEmptySound, called from WeaponIdle,
  // makes it ready again.
  if (m_fEmptySoundReady) {
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "items/medshotno1.wav", 0.8f, ATTN_NORM, 0, PITCH_NORM);
    m_fEmptySoundReady = 0;
  }
  return 0;
}

void CWeaponBrennMedkit::PrimaryAttack() {
  CBasePlayer *player = m_pPlayer;
  // Full health or no doses left refuses the pull before anything is prepared, so no dose is lost.
  if (player->pev->health >= player->pev->max_health || player->AmmoInventory(m_iPrimaryAmmoType) <= 0) {
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 1;
    }
    return;
  }
  // Healing takes two stages: this pull prepares the dose, and a later call gives it once the
  // preparation time is over.
  if (!m_fInAttack) {
    Use();
    return;
  }
  if (GnawNow() > m_flNextSecondaryAttack) Heal();
}

void CWeaponBrennMedkit::Use() {
  SendWeaponAnim(2, 0, 0);
  m_fInAttack = 1;
  // All three timers end together. A dose prepared at 10 is ready at 11.2, and WeaponIdle gives it
  // then even if the trigger has been let go.
  m_flTimeWeaponIdle = m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 1.2f;
}

// Gives the prepared dose. A dose is given only while one is left: the count
// never goes below zero, whatever took the doses since the preparation.
void CWeaponBrennMedkit::Heal() {
  CBasePlayer *player = m_pPlayer;
  // Cleared before the ammo test, so the kit is no longer prepared even when no dose turns out to
  // be left.
  m_fInAttack = 0;
  m_flTimeWeaponIdle = m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 1.2f;
  if (player->AmmoInventory(m_iPrimaryAmmoType) <= 0) return;
  --player->m_rgAmmo[m_iPrimaryAmmoType];
  // TakeHealth stops at the maximum: a player at 90 of 100 ends at 100, and the whole dose is
  // still used up.
  player->TakeHealth(kMedkitDose, 0);
  player->m_iWeaponVolume = 600;
  EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "items/medshot4.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  if (player->AmmoInventory(m_iPrimaryAmmoType) <= 0) player->SetSuitUpdate("!HEV_AMO0", 0, 0);
}

void CWeaponBrennMedkit::SecondaryAttack() {
  if (m_fInAttack) Heal();
}

// The kit never reloads: the command only completes a dose in preparation.
void CWeaponBrennMedkit::Reload() { SecondaryAttack(); }

void CWeaponBrennMedkit::WeaponIdle() {
  ResetEmptySound();
  if (m_flTimeWeaponIdle > GnawNow()) return;
  // The idle time doubles as the end of the preparation, so a waiting dose comes before the idle
  // animation.
  if (m_fInAttack) {
    Heal();
    return;
  }
  SendWeaponAnim(0, 0, 0);
  m_flTimeWeaponIdle = GnawNow() + 20;
}

// --- the Taurus ------------------------------------------------------------------------------

void CWeaponBrennTaurus::Precache() {
  m_iShell = GnawPrecache(Row(), true, nullptr,
                         {"items/9mmclip1.wav", "weapons/tau_back.wav", "weapons/tau_clipin.wav",
                          "weapons/tau_clipout.wav", "weapons/tau_fire.wav", "weapons/tau_release.wav"});
  m_usTaurus = g_engfuncs.precache_event(1, "events/taurus.sc");
}

void CWeaponBrennTaurus::PrimaryAttack() { TaurusFire(0.04f, 0.25f, 0); }

void CWeaponBrennTaurus::TaurusFire(float spread, float cycleTime, int) {
  CBasePlayer *player = m_pPlayer;
  if (m_iClip <= 0) {
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = GnawNow() + 0.2f;
    }
    return;
  }
  --m_iClip;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);
  player->m_iWeaponVolume = 600;
  player->m_iWeaponFlash = 256;
  const Vector dir =
      player->FireBulletsPlayer(1, player->GetGunPosition(), GnawViewForward(player), Vector(spread, spread, spread),
                                kGnawShotRange, BULLET_PLAYER_9MM, 0, 0, player->pev, player->m_iRandomSeed);
  // The clip has already been lowered, so the last argument is 1 for the shot that empties it.
  GnawPlayEvent(player, m_usTaurus, dir.x, dir.y, m_iClip == 0 ? 1 : 0);
  GnawOutOfAmmoWarning(this, player);
  m_flNextPrimaryAttack = GnawNow() + cycleTime;
  m_flTimeWeaponIdle = GnawNow() + UTIL_SharedRandomFloat(player->m_iRandomSeed, 5, 10);
}

void CWeaponBrennTaurus::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == Row().clip) return;
  // The idle time moves only when the reload was accepted; a refused one leaves the current
  // animation timing alone.
  if (DefaultReload(Row().clip, 8, 2.0f, 0))
    m_flTimeWeaponIdle = GnawNow() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 5, 10);
}

void CWeaponBrennTaurus::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAP9Autoaim);
  if (m_flTimeWeaponIdle > GnawNow() || m_iClip == 0) return;
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  // Animation 2 has a chance of about 30 percent, 0 another 30 and 1 the remaining 40; a draw of
  // 0.45, for example, picks 0.
  const int anim = r <= 0.3f ? 2 : r <= 0.6f ? 0 : 1;
  m_flTimeWeaponIdle = GnawNow() + 15;
  SendWeaponAnim(anim, 1, 0);
}

// --- the sniper rifles -----------------------------------------------------------------------

namespace {

constexpr float kRifleZoomFov = 20;
constexpr float kRifleZoomToggle = 0.75f;
const Vector kRifleTint(0, 255, 0);
constexpr int kRifleTintAlpha = 70;
constexpr int kFadeOutAndStay = 5;

// At 1000 units a single-player shot strays up to about 87 units from the hip but only 4 when
// zoomed. Multiplayer is a little tighter in both cases.
float RifleSpread(bool zoomed) {
  if (GnawMultiplayer()) return zoomed ? 0.002f : 0.07846f;
  return zoomed ? 0.004f : 0.08716f;
}

}  // namespace

void CBrennRifle::SecondaryAttack() {
  CBasePlayer *player = m_pPlayer;
  // This is a toggle, so Holster and Reload call it only while zoomed; without that test they
  // would zoom in instead. A field of view of 0 restores the player's default.
  if (m_fInZoom) {
    player->m_iFOV = 0;
    player->pev->fov = 0;
    m_fInZoom = 0;
    UTIL_ScreenFade(player, kRifleTint, 0, 0, kRifleTintAlpha, 0);
  } else {
    player->m_iFOV = static_cast<int>(kRifleZoomFov);
    player->pev->fov = kRifleZoomFov;
    m_fInZoom = 1;
    // The stay flag holds the green tint for as long as the zoom lasts; the fade sent without it
    // on leaving the zoom takes the tint away.
    UTIL_ScreenFade(player, kRifleTint, 0, 0, kRifleTintAlpha, kFadeOutAndStay);
  }
  m_flNextSecondaryAttack = GnawNow() + kRifleZoomToggle;
}

void CBrennRifle::Holster(int) {
  // Clearing this drops a reload under way, so the rounds do not go in after the rifle was put
  // away.
  m_fReloading = 0;
  if (m_fInZoom) SecondaryAttack();
  m_pPlayer->m_flNextAttack = GnawNow() + 0.5f;
}

void CBrennRifle::PrimaryAttack() {
  CBasePlayer *player = m_pPlayer;
  if (player->pev->waterlevel == 3 || m_iClip <= 0) {
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = GnawNow() + 0.25f;
    }
    // Called on each pull that cannot fire, whether or not the click was played, so that a rifle
    // can add its own reaction.
    EmptyPull();
    return;
  }
  player->m_iWeaponVolume = 1000;
  player->m_iWeaponFlash = 512;
  --m_iClip;
  player->pev->effects |= EF_MUZZLEFLASH;
  player->SetAnimation(PLAYER_ATTACK1);
  const float spread = RifleSpread(m_fInZoom != 0);
  const Vector dir =
      player->FireBulletsPlayer(1, player->GetGunPosition(), GnawViewForward(player), Vector(spread, spread, spread),
                                kGnawShotRange, BULLET_PLAYER_357, 0, 0, player->pev, player->m_iRandomSeed);
  GnawPlayEvent(player, Event(), dir.x, dir.y, m_fInZoom);
  GnawOutOfAmmoWarning(this, player);
  // Zoomed shots are slow, 0.75 s apart, and do not kick. From the hip the rifle fires every 0.11
  // s, and the kick, applied after the bullet has left, throws off the next shot.
  if (m_fInZoom) {
    m_flTimeWeaponIdle = m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 0.75f;
  } else {
    m_flTimeWeaponIdle = m_flNextPrimaryAttack = m_flNextSecondaryAttack = GnawNow() + 0.11f;
    // The view jumps up by 4 to 6 degrees, since negative pitch looks up, and sideways by anything
    // from -1 to 1. The kicks add up when shots follow quickly.
    player->pev->punchangle.x -= 4 + RANDOM_FLOAT(0, 2);
    player->pev->punchangle.y -= 1 - RANDOM_FLOAT(0, 2);
  }
}

void CWeaponBrennSniper::Precache() {
  GnawPrecache(Row(), false, nullptr,
               {"items/9mmclip1.wav", "weapons/sniper.wav", "weapons/ap9_bolt.wav", "weapons/ap9_clipin.wav",
                "weapons/ap9_clipout.wav"});
  m_usSniper = g_engfuncs.precache_event(1, "events/sniper.sc");
}

void CWeaponBrennSniper::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == Row().clip) return;
  // The zoom is left first, so the reload is seen at the normal field of view and without the
  // tint.
  if (m_fInZoom) SecondaryAttack();
  DefaultReload(Row().clip, 1, 3.3f, 0);
}

void CWeaponBrennSniper::WeaponIdle() {
  ResetEmptySound();
  // There is no idle animation here; only the timer is moved on.
  m_flTimeWeaponIdle = GnawNow() + 20;
}

void CWeaponBrennBSTSniper::Precache() {
  GnawPrecache(Row(), false, nullptr, {"weapons/sniper.wav", "weapons/reload3.wav"});
  m_usSniper2 = g_engfuncs.precache_event(1, "events/sniper2.sc");
}

int CWeaponBrennBSTSniper::Deploy() {
  // The shared Holster does not touch the reload step, so one left unfinished is cleared when the
  // rifle is drawn again.
  m_fInSpecialReload = 0;
  return CBrennWeapon::Deploy();
}

void CWeaponBrennBSTSniper::EmptyPull() {
  if (m_flTimeWeaponIdle <= GnawNow()) return;
  SendWeaponAnim(5, 1, 0);
  m_flTimeWeaponIdle = GnawNow() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 15, 20);
}

void CWeaponBrennBSTSniper::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == Row().clip) return;
  if (m_fInZoom) SecondaryAttack();
  GnawStartStepReload(this, Row().clip, 8);
}

void CWeaponBrennBSTSniper::WeaponIdle() {
  ResetEmptySound();
  CBasePlayer *player = m_pPlayer;
  // As with the chaingun, the steps come before the idle check, since the reload has pushed the
  // idle time seconds ahead.
  GnawReloadSteps(this, true, 7);
  if (m_flTimeWeaponIdle > GnawNow()) return;
  SendWeaponAnim(5, 1, 0);
  m_flTimeWeaponIdle = GnawNow() + UTIL_SharedRandomFloat(player->m_iRandomSeed, 15, 20);
}
