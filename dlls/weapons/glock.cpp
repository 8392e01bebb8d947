// The 9mm pistol: an aimed shot on the primary attack, a faster, wider one on
// the secondary, and its clips on the ground.
#include "glock.h"

#include "library_data.h"
#include "player.h"
#include "user_messages.h"
#include "sentences.h"
#include "util.h"

// Both attacks feed one routine that spends a round, sets how loud and bright the shot is, fires a
// single bullet and plays the matching event. Clip size, carry limit and the rounds in a pistol
// lying in the world come from one load record, which a library may replace; the clip on the
// ground reads it too. Precaching stores the event indexes that firing needs, so it has to run
// before the first shot.
LINK_ENTITY_TO_CLASS(weapon_glock, CGlock)
LINK_ENTITY_TO_CLASS(weapon_9mmhandgun, CGlock)
LINK_ENTITY_TO_CLASS(ammo_glockclip, CGlockAmmo)
LINK_ENTITY_TO_CLASS(ammo_9mmclip, CGlockAmmo)

namespace {

// Sequence numbers in the view model; they must follow the order of its animations.
enum { GLOCK_IDLE1 = 0, GLOCK_IDLE2 = 1, GLOCK_IDLE3 = 2, GLOCK_RELOAD = 5, GLOCK_RELOAD_NOT_EMPTY = 6, GLOCK_DRAW = 7 };

// The sine of 10 degrees.
constexpr float kAutoaim10Degrees = 0.17364818f;
constexpr float kEmptyClickDelay = 0.2f;
constexpr float kReloadTime = 1.5f;
constexpr float kShotDistance = 8192;

}  // namespace

// The library's record is looked up on each call and wins when present. Otherwise the table built
// on the first call serves, in the order clip, carry limit, world ammo, so a stock pistol on the
// ground holds one full clip.
VT_REPLACEABLE const WeaponLoad &CGlock::Load() {
  if (const WeaponLoad *own = g_LibraryData.pistol_load) return *own;
  static const WeaponLoad kLoad = {ArsenalRow(WEAPON_GLOCK).clip, ArsenalRow(WEAPON_GLOCK).max1,
                                   ArsenalRow(WEAPON_GLOCK).clip};
  return kLoad;
}

int SendWeaponPickup(CBasePlayer *player, int id) {
  g_engfuncs.message_begin(MSG_ONE, gmsgWeapPickup, nullptr, player->edict());
  g_engfuncs.write_byte(id);
  g_engfuncs.message_end();
  return 1;
}

void CGlock::Spawn() {
  // Whichever of the two linked names created the pistol, it goes by this one from here on.
  pev->classname = MAKE_STRING("weapon_9mmhandgun");
  Precache();
  m_iId = WeaponId(WEAPON_GLOCK);
  g_engfuncs.set_model(edict(), DressForWorld());
  m_iDefaultAmmo = Load().worldAmmo;
  FallInit();
}

VT_REPLACEABLE const char *CGlock::DressForWorld() { return "models/w_9mmhandgun.mdl"; }

void CGlock::Precache() {
  g_engfuncs.precache_model("models/v_9mmhandgun.mdl");
  g_engfuncs.precache_model("models/w_9mmhandgun.mdl");
  g_engfuncs.precache_model("models/p_9mmhandgun.mdl");
  m_iShellModel = g_engfuncs.precache_model("models/shell.mdl");
#ifdef VT_QUILLARY  // the magazine a reload throws away
  g_engfuncs.precache_model("models/w_9mmclip.mdl");
#endif
  g_engfuncs.precache_sound("items/9mmclip1.wav");
  g_engfuncs.precache_sound("items/9mmclip2.wav");
  g_engfuncs.precache_sound("weapons/pl_gun1.wav");
  g_engfuncs.precache_sound("weapons/pl_gun2.wav");
  g_engfuncs.precache_sound("weapons/pl_gun3.wav");
  m_usGlockEvent1 = g_engfuncs.precache_event(1, "events/glock1.sc");
  m_usGlockEvent2 = g_engfuncs.precache_event(1, "events/glock2.sc");
  PrecacheBodies();
}

// The stock pistol has one body and never changes it.
VT_REPLACEABLE void CGlock::PrecacheBodies() {}
VT_REPLACEABLE void CGlock::SettleBody() {}

int CGlock::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_GLOCK);
  DescribeWeapon(info, STRING(pev->classname), "9mm", nullptr, WEAPON_GLOCK);
  // Written after DescribeWeapon so that a library's own load has the last word.
  info->primaryAmmoMax = Load().maxCarry;
  info->clipSize = Load().clip;
  return 1;
}

int CGlock::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CGlock::Deploy() {
  return DefaultDeploy("models/v_9mmhandgun.mdl", "models/p_9mmhandgun.mdl", GLOCK_DRAW, "onehanded", 0, 0);
}

// One shot every 0.3 seconds with autoaim; the secondary fires every 0.2 seconds, with ten times
// the spread and no autoaim.
VT_REPLACEABLE void CGlock::PrimaryAttack() { GlockFire(0.01f, 0.3f, 1); }

VT_REPLACEABLE void CGlock::SecondaryAttack() { GlockFire(0.1f, 0.2f, 0); }

void CGlock::GlockFire(float spread, float cycleTime, int useAutoAim) {
  if (m_iClip <= 0) {
    if (m_fEmptyFire) {
      PlayEmptySound();
      m_flNextPrimaryAttack = GetNextAttackDelay(kEmptyClickDelay);
    }
    return;
  }

  --m_iClip;
  m_pPlayer->pev->effects |= EF_MUZZLEFLASH;
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  // A silenced shot has a third of the volume and half the flash.
  if (pev->body != 0) {  // any silenced body
    m_pPlayer->m_iWeaponVolume = 200;
    m_pPlayer->m_iWeaponFlash = 128;
  } else {
    m_pPlayer->m_iWeaponVolume = 600;
    m_pPlayer->m_iWeaponFlash = 256;
  }

  const Vector source = m_pPlayer->GetGunPosition();
  // Without autoaim the shot follows the global forward vector, which must already hold the
  // player's view direction.
  const Vector aim = useAutoAim ? m_pPlayer->GetAutoaimVector(kAutoaim10Degrees) : Vector(gpGlobals->forward);
  const Vector dir = m_pPlayer->FireBulletsPlayer(1, source, aim, Vector(spread, spread, spread), kShotDistance,
                                                  BULLET_PLAYER_9MM, 0, 0, m_pPlayer->pev, m_pPlayer->m_iRandomSeed);

  const Vector zero(0, 0, 0);
  // The bullet's spread goes along so that the event can show the same shot. The flag is 1 when
  // this shot emptied the clip, as the round was taken off above.
  g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), useAutoAim ? m_usGlockEvent1 : m_usGlockEvent2, 0,
                            zero, zero, dir.x, dir.y, 0, 0, m_iClip == 0 ? 1 : 0, 0);

  // Both attacks wait, so switching buttons cannot beat the cycle time.
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = GetNextAttackDelay(cycleTime);

  if (m_iClip == 0 && m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0) m_pPlayer->SetSuitUpdate("!HEV_AMO0", 0, 0);

  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

VT_REPLACEABLE void CGlock::Reload() {
  const int clip = Load().clip;
  // Nothing to load, or no room for it.
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == clip) return;
  const int anim = m_iClip == 0 ? GLOCK_RELOAD : GLOCK_RELOAD_NOT_EMPTY;
  if (DefaultReload(clip, anim, kReloadTime, 0))
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

void CGlock::WeaponIdle() {
  ResetEmptySound();
  m_pPlayer->GetAutoaimVector(kAutoaim10Degrees);
  // Comes before the timer check, so a pending change of body does not wait for the next idle
  // animation.
  SettleBody();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase() || m_iClip == 0) return;

  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim;
  float next;
  // Chances are 30, 30 and 40 percent. The next pick waits about 3.06, 3.75 or 2.5 seconds,
  // according to the animation chosen.
  if (r <= 0.3f) {
    anim = GLOCK_IDLE3;
    next = 49.0f / 16;
  } else if (r <= 0.6f) {
    anim = GLOCK_IDLE1;
    next = 60.0f / 16;
  } else {
    anim = GLOCK_IDLE2;
    next = 40.0f / 16;
  }
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + next;
  SendWeaponAnim(anim, 1, 0);
}

// --- its clip on the ground --------------------------------------------------------

void CGlockAmmo::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_9mmclip.mdl");
  CBasePlayerAmmo::Spawn();
}

void CGlockAmmo::Precache() {
  g_engfuncs.precache_model("models/w_9mmclip.mdl");
  g_engfuncs.precache_sound("items/9mmclip1.wav");
}

int CGlockAmmo::AddAmmo(CBaseEntity *other) {
  // A result of -1 means the taker got nothing, so the clip reports failure and makes no sound.
  if (other->GiveAmmo(CGlock::Load().clip, "9mm", CGlock::Load().maxCarry) == -1) return 0;
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  return 1;
}
