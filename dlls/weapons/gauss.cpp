// The gauss gun: a fixed shot on the primary attack; on the secondary a charge
// that burns uranium while held and releases a beam whose damage grows with
// the charge, knocks the shooter back, reflects off glancing surfaces and
// punches once through a thin wall. Held too long, it shocks its holder.
#include "gauss.h"

#include "glock.h"
#include "player.h"
#include "sentences.h"
#include "util.h"
#if VT_CLIENT_WEAPONS
#include "com_weapons.h"
#else
#include "skilldata.h"
#include "soundent.h"
#endif

LINK_ENTITY_TO_CLASS(weapon_gauss, CGauss)
LINK_ENTITY_TO_CLASS(ammo_gaussclip, CGaussAmmo)

TYPEDESCRIPTION CGauss::m_SaveData[] = {
    DEFINE_FIELD(CGauss, m_fInAttack, ftInteger),
    DEFINE_FIELD(CGauss, m_fPrimaryFire, ftBoolean),
};
IMPLEMENT_WEAPON_SAVERESTORE(CGauss, CBasePlayerWeapon)

namespace {

enum {
  GAUSS_IDLE = 0,
  GAUSS_IDLE2 = 1,
  GAUSS_FIDGET = 2,
  GAUSS_SPINUP = 3,
  GAUSS_SPIN = 4,
  GAUSS_HOLSTER = 7,
  GAUSS_DRAW = 8,
};
// Charge states in m_fInAttack.
enum { GAUSS_CHARGE_NONE = 0, GAUSS_CHARGE_SPINUP = 1, GAUSS_CHARGE_CHARGING = 2 };
// The spin event's pitch is changed, not started, once it sounds.
enum { GAUSS_SPIN_CHANGE_PITCH = 128 };

constexpr int kGaussDefaultAmmo = 20;
constexpr int kGaussPrimaryCost = 2;
constexpr float kGaussMaxDamage = 200;
constexpr float kGaussBeamLength = 8192;
constexpr int kGaussMaxHits = 10;
constexpr float kGaussWeakestBeam = 10;  // a beam of this much or less goes no further
constexpr float kGaussOverchargeTime = 10;
constexpr float kGaussBurnHeld = 1000;  // the burn clock stands still
constexpr float kGaussSpinStartPitch = 110;
constexpr int kGaussMaxPitch = 250;
const char *const kGaussAftershocks[] = {"weapons/electro4.wav", "weapons/electro5.wav", "weapons/electro6.wav"};

}  // namespace

void CGauss::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_GAUSS);
  g_engfuncs.set_model(edict(), "models/w_gauss.mdl");
  m_iDefaultAmmo = kGaussDefaultAmmo;
  FallInit();
}

void CGauss::Precache() {
  g_engfuncs.precache_model("models/w_gauss.mdl");
  g_engfuncs.precache_model("models/v_gauss.mdl");
  g_engfuncs.precache_model("models/p_gauss.mdl");
  g_engfuncs.precache_sound("items/9mmclip1.wav");
  g_engfuncs.precache_sound("weapons/gauss2.wav");
  g_engfuncs.precache_sound("weapons/electro4.wav");
  g_engfuncs.precache_sound("weapons/electro5.wav");
  g_engfuncs.precache_sound("weapons/electro6.wav");
  g_engfuncs.precache_sound("ambience/pulsemachine.wav");
  g_engfuncs.precache_model("sprites/hotglow.spr");
  g_engfuncs.precache_model("sprites/hotglow.spr");
  g_engfuncs.precache_model("sprites/smoke.spr");
  m_usGaussFireEvent = g_engfuncs.precache_event(1, "events/gauss.sc");
  m_usGaussSpinEvent = g_engfuncs.precache_event(1, "events/gaussspin.sc");
}

int CGauss::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_GAUSS);
  return DescribeWeapon(info, STRING(pev->classname), "uranium", nullptr, WEAPON_GAUSS);
}

int CGauss::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CGauss::Deploy() {
  m_pPlayer->m_flAftershockTime = 0;
  return DefaultDeploy("models/v_gauss.mdl", "models/p_gauss.mdl", GAUSS_DRAW, "gauss", 0, 0);
}

void CGauss::Holster(int) {
  if (kWeaponPrediction)
    g_engfuncs.playback_event(FEV_RELIABLE | FEV_GLOBAL, m_pPlayer->edict(), m_usGaussFireEvent, 0.01f,
                              m_pPlayer->pev->origin, m_pPlayer->pev->angles, 0, 0, 0, 0, 0, 1);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kGaussHolsterTime;
  SendWeaponAnim(GAUSS_HOLSTER, 1, 0);
  m_fInAttack = GAUSS_CHARGE_NONE;
  // The older revision cuts the spin sound off from the server.
  if (!kWeaponPrediction)
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "common/null.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

float CGauss::GetFullChargeTime() { return WeaponsInMultiplayer() ? 1.5f : 4.0f; }

int CGauss::Uranium() { return m_pPlayer->AmmoInventory(m_iPrimaryAmmoType); }

void CGauss::UseUranium(int count) { TakePlayerAmmo(m_pPlayer, m_iPrimaryAmmoType, count); }

void CGauss::PlaySpin(int pitch, int changePitch, int stop) {
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(SpinEventFlags(stop), m_pPlayer->edict(), m_usGaussSpinEvent, 0, zero, zero, 0, 0, pitch,
                            0, changePitch, stop);
}

VT_REPLACEABLE int CGauss::SpinEventFlags(int) { return FEV_FIRING; }

void CGauss::PrimaryAttack() {
  if (HeadUnderWater(m_pPlayer->pev)) {
    PlayEmptySound();
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = GetNextAttackDelay(0.15f);
    return;
  }
  if (Uranium() < kGaussPrimaryCost) {
    PlayEmptySound();
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
    return;
  }
  m_pPlayer->m_iWeaponVolume = 450;
  m_fPrimaryFire = 1;
  UseUranium(kGaussPrimaryCost);
  StartFire();
  m_fInAttack = GAUSS_CHARGE_NONE;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.0f;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.2f;
}

void CGauss::SecondaryAttack() {
  if (m_pPlayer->m_flChargeStartTime > gpGlobals->time) m_pPlayer->m_flChargeStartTime = gpGlobals->time;

  if (HeadUnderWater(m_pPlayer->pev)) {
    if (m_fInAttack != GAUSS_CHARGE_NONE) {
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/electro4.wav", 1, ATTN_NORM, 0,
                     80 + RANDOM_LONG(0, 0x3f));
      SendWeaponAnim(GAUSS_IDLE, 1, 0);
      m_fInAttack = GAUSS_CHARGE_NONE;
    } else {
      PlayEmptySound();
    }
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = GetNextAttackDelay(0.5f);
    return;
  }

  if (m_fInAttack == GAUSS_CHARGE_NONE) {
    if (Uranium() <= 0) {
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/357_cock1.wav", 0.8f, ATTN_NORM, 0, PITCH_NORM);
      m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
      return;
    }
    m_fPrimaryFire = 0;
    UseUranium(1);  // the price of starting
    m_pPlayer->m_flAmmoBurnTime = UTIL_WeaponTimeBase();
    m_pPlayer->m_iWeaponVolume = 256;
    SendWeaponAnim(GAUSS_SPINUP, 1, 0);
    m_fInAttack = GAUSS_CHARGE_SPINUP;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.5f;
    m_pPlayer->m_flChargeStartTime = gpGlobals->time;
    m_pPlayer->m_flAmmoChargeTime = UTIL_WeaponTimeBase() + GetFullChargeTime();
    PlaySpin(static_cast<int>(kGaussSpinStartPitch), 0, 0);
    m_iSpinSoundState = GAUSS_SPIN_CHANGE_PITCH;
  } else if (m_fInAttack == GAUSS_CHARGE_SPINUP) {
    if (m_flTimeWeaponIdle < UTIL_WeaponTimeBase()) {
      SendWeaponAnim(GAUSS_SPIN, 1, 0);
      m_fInAttack = GAUSS_CHARGE_CHARGING;
    }
  } else {
    ChargeStep();
  }
}

// One frame of a held charge: burn uranium, release when it runs out, and
// rise in pitch until the charge overloads.
void CGauss::ChargeStep() {
  CBasePlayer *player = m_pPlayer;
  const float now = UTIL_WeaponTimeBase();
  if (now >= player->m_flAmmoBurnTime && player->m_flAmmoBurnTime != kGaussBurnHeld) {
    UseUranium(1);
    player->m_flAmmoBurnTime = now + (WeaponsInMultiplayer() ? 0.1f : 0.3f);
  }
  if (Uranium() <= 0) {
    StartFire();  // out of uranium: the charge goes at once
    m_fInAttack = GAUSS_CHARGE_NONE;
    m_flTimeWeaponIdle = now + 1.0f;
    player->m_flNextAttack = now + 1.0f;
    return;
  }
  if (now >= player->m_flAmmoChargeTime) player->m_flAmmoBurnTime = kGaussBurnHeld;

  int pitch = static_cast<int>((gpGlobals->time - player->m_flChargeStartTime) * (150 / GetFullChargeTime()) + 100);
  if (pitch > kGaussMaxPitch) pitch = kGaussMaxPitch;
  if (m_iSpinSoundState == 0) ALERT(at_console, "sound state %d\n", m_iSpinSoundState);
  ChargeAtPitch(pitch);
}

// The rest of a charging step: the spin rises, or the held charge overloads
// (which stops the spin).
VT_REPLACEABLE void CGauss::ChargeAtPitch(int pitch) {
  if (kGaussSpinsThroughOverload) {
    Spin(pitch);
    if (Overcharged()) Overcharge(pitch, false);
    return;
  }
  if (Overcharged()) {
    Overcharge(pitch, true);
    return;
  }
  Spin(pitch);
}

bool CGauss::Overcharged() const { return m_pPlayer->m_flChargeStartTime < gpGlobals->time - kGaussOverchargeTime; }

void CGauss::Spin(int pitch) {
  PlaySpin(pitch, m_iSpinSoundState == GAUSS_SPIN_CHANGE_PITCH ? 1 : 0, 0);
  m_iSpinSoundState = GAUSS_SPIN_CHANGE_PITCH;
  m_pPlayer->m_iWeaponVolume = 256;
}

// The charge overloads: no shot, the burned uranium lost and the holder
// shocked.
void CGauss::Overcharge(int pitch, bool stopSpin) {
  CBasePlayer *player = m_pPlayer;
  if (kGaussLightsHolder) player->m_iWeaponFlash = 768;
  m_iSpinSoundState = GAUSS_SPIN_CHANGE_PITCH;
  player->m_iWeaponVolume = 256;
  if (stopSpin) PlaySpin(pitch, 0, 1);
  EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/electro4.wav", 1, ATTN_NORM, 0, 80 + RANDOM_LONG(0, 0x3f));
  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/electro6.wav", 1, ATTN_NORM, 0, 75 + RANDOM_LONG(0, 0x3f));
  m_fInAttack = GAUSS_CHARGE_NONE;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.0f;
  player->m_flNextAttack = UTIL_WeaponTimeBase() + 1.0f;
#if !VT_CLIENT_WEAPONS
  entvars_t *world = VARS(INDEXENT(0));
  player->TakeDamage(world, world, 50, DMG_SHOCK);
  UTIL_ScreenFade(player, Vector(255, 128, 0), 2, 0.5f, 128, 0);
#endif
  SendWeaponAnim(GAUSS_IDLE, 1, 0);
}

void CGauss::WeaponIdle() {
  ResetEmptySound();
  CBasePlayer *player = m_pPlayer;
  if (player->m_flAftershockTime != 0 && gpGlobals->time > player->m_flAftershockTime) {
    const int pick = RANDOM_LONG(0, 3);
    if (pick < 3)
      EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, kGaussAftershocks[pick], RANDOM_FLOAT(0.7f, 0.8f), ATTN_NORM, 0,
                     PITCH_NORM);
    player->m_flAftershockTime = 0;
  }
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  if (m_fInAttack != GAUSS_CHARGE_NONE) {
    StartFire();  // the button was let go: the charge goes
    m_fInAttack = GAUSS_CHARGE_NONE;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 2.0f;
    return;
  }

  const float r = RANDOM_FLOAT(0, 1);
  int anim;
  float next;
  if (r <= 0.5f) {
    anim = GAUSS_IDLE;
    next = UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15);
  } else if (r <= 0.75f) {
    anim = GAUSS_IDLE2;
    next = UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15);
  } else {
    anim = GAUSS_FIDGET;
    next = 3;
  }
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + next;
  SendWeaponAnim(anim, 1, 0);
}

float CGauss::ChargeDamage() {
  CBasePlayer *player = m_pPlayer;
  if (player->m_flChargeStartTime > gpGlobals->time) player->m_flChargeStartTime = gpGlobals->time;
  const float charge = gpGlobals->time - player->m_flChargeStartTime;
  return charge > GetFullChargeTime() ? kGaussMaxDamage : kGaussMaxDamage * charge / GetFullChargeTime();
}

// The shot's events: the beam, then the spin's end.
void CGauss::PlayFireEvents(float damage) {
  CBasePlayer *player = m_pPlayer;
  g_engfuncs.playback_event(FEV_FIRING, player->edict(), m_usGaussFireEvent, 0, player->pev->origin,
                            player->pev->angles, damage, 0, 0, 0, m_fPrimaryFire ? 1 : 0, 0);
  g_engfuncs.playback_event(FEV_FIRING | FEV_RELIABLE | FEV_GLOBAL, player->edict(), m_usGaussFireEvent, 0.01f,
                            player->pev->origin, player->pev->angles, 0, 0, 0, 0, 0, 1);
}

#if VT_CLIENT_WEAPONS

// The client predicts the shot's events and asks for the push back, which
// its prediction applies after the command; it traces and damages nothing.
void CGauss::StartFire() {
  CBasePlayer *player = m_pPlayer;
  float damage = ChargeDamage();
  if (m_fPrimaryFire) damage = 20;
  if (m_fInAttack != 3) {
    player->SetAnimation(PLAYER_ATTACK1);
    player->m_iWeaponFlash = 512;
  }
  player->m_flAftershockTime = gpGlobals->time + UTIL_SharedRandomFloat(player->m_iRandomSeed, 0.3f, 0.8f);
  Fire(player->GetGunPosition(), Vector(0, 0, 0), damage);
}

void CGauss::Fire(Vector, Vector, float damage) {
  CBasePlayer *player = m_pPlayer;
  player->m_iWeaponVolume = 450;
  if (!m_fPrimaryFire) g_irunninggausspred = 1;
  PlayFireEvents(damage);
}

#else

VT_REPLACEABLE bool CGauss::GaussJumpAllowed() { return false; }

void CGauss::StartFire() {
  CBasePlayer *player = m_pPlayer;
  UTIL_MakeVectors(player->pev->v_angle + player->pev->punchangle);
  const Vector aim = gpGlobals->forward;
  const Vector source = player->GetGunPosition();

  float damage = ChargeDamage();
  if (m_fPrimaryFire) damage = gSkillData.sk_plr_gauss;

  if (!m_fPrimaryFire) {
    // Knocked back: along the floor only in single player, unless the
    // gauss jump is allowed.
    const float upward = player->pev->velocity.z;
    player->pev->velocity = player->pev->velocity - aim * damage * 5;
    if (!WeaponsInMultiplayer() && !GaussJumpAllowed()) player->pev->velocity.z = upward;
  }
  player->SetAnimation(PLAYER_ATTACK1);
  if (kGaussLightsHolder) player->m_iWeaponFlash = 512;

  player->m_flAftershockTime = gpGlobals->time + UTIL_SharedRandomFloat(player->m_iRandomSeed, 0.3f, 0.8f);
  Fire(source, aim, damage);
}

// The beam: through creatures, off glancing surfaces, once through a thin
// wall when charged. Each pass costs one of its hits, so it always ends.
void CGauss::Fire(Vector source, Vector direction, float damage) {
  CBasePlayer *player = m_pPlayer;
  player->m_iWeaponVolume = 450;
  PlayFireEvents(damage);

  Vector end = source + direction * kGaussBeamLength;
  edict_t *ignore = player->edict();
  bool firstBeam = true;
  bool punched = false;
  int hitsLeft = kGaussMaxHits;
  if (damage <= kGaussWeakestBeam) return;

  while (hitsLeft > 0) {
    TraceResult tr;
    UTIL_TraceLine(source, end, dont_ignore_monsters, ignore, &tr);
    if (tr.all_solid) break;
    CBaseEntity *entity = CBaseEntity::Instance(tr.hit);
    if (!entity) break;

    if (firstBeam) {
      player->pev->effects |= EF_MUZZLEFLASH;
      firstBeam = false;
    }
    if (entity->pev->takedamage) {
      ClearMultiDamage();
      if (entity == player) tr.hit_group = 0;
      entity->TraceAttack(player->pev, damage, direction, &tr, DMG_BULLET);
      ApplyMultiDamage(player->pev, player->pev);
    }

    if (!entity->ReflectGauss()) {
      // Through whatever it is, at full strength.
      --hitsLeft;
      source = tr.end_position + direction;
      ignore = entity->edict();
      continue;
    }

    float n = -DotProduct(tr.plane_normal, direction);
    if (n < 0.5f) {
      // A glancing hit: mirrored, with a blast where it struck.
      direction = direction + tr.plane_normal * (2 * n);
      source = tr.end_position + direction * 8;
      end = source + direction * kGaussBeamLength;
      player->RadiusDamage(tr.end_position, pev, player->pev, damage * n, CLASS_NONE, DMG_BLAST);
      if (n == 0) n = 0.1f;
      damage *= 1 - n;
      if (damage <= kGaussWeakestBeam) break;
      --hitsLeft;
      ignore = nullptr;
      continue;
    }

    // A steep hit: only a charged beam tries to go through, and only once.
    if (punched || m_fPrimaryFire) break;
    TraceResult beyond;
    UTIL_TraceLine(tr.end_position + direction * 8, end, dont_ignore_monsters, nullptr, &beyond);
    if (beyond.all_solid) break;
    --hitsLeft;
    TraceResult back;
    UTIL_TraceLine(beyond.end_position, tr.end_position, dont_ignore_monsters, nullptr, &back);
    float thickness = (back.end_position - tr.end_position).Length();
    if (thickness < damage) {
      if (thickness == 0) thickness = 1;
      damage -= thickness;
      const float radius = damage * (WeaponsInMultiplayer() ? 1.75f : 2.5f);
      ::RadiusDamage(back.end_position + direction * 8, pev, player->pev, damage, radius, CLASS_NONE, DMG_BLAST);
      CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 1024, 3.0f);
      source = back.end_position + direction;
    } else if (g_engfuncs.cvar_float("selfgauss") == 0) {
      break;
    }
    // A wall too thick: the beam goes on from where it was, and may come
    // back at its shooter.
    if (damage <= kGaussWeakestBeam) break;
    punched = true;
    ignore = nullptr;
  }
}

#endif

// --- uranium on the ground ---------------------------------------------------------------

void CUraniumAmmo::SpawnAs(const char *model) {
  Precache();
  g_engfuncs.set_model(edict(), model);
  CBasePlayerAmmo::Spawn();
}

void CUraniumAmmo::PrecacheAs(const char *model) {
  g_engfuncs.precache_model(model);
  g_engfuncs.precache_sound("items/9mmclip1.wav");
}

int CUraniumAmmo::AddAmmo(CBaseEntity *other) {
  if (other->GiveAmmo(kGaussDefaultAmmo, "uranium", ArsenalRow(WEAPON_GAUSS).max1) == -1) return 0;
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  return 1;
}
