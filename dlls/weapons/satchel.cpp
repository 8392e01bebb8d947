// The satchel charge weapon: satchels in hand until one is thrown, then the
// radio that sets off every charge of its owner within reach.
#include "satchel.h"

#include <cstdio>

#include "glock.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"
#if VT_CLIENT_WEAPONS
#include "com_weapons.h"
#endif

// Runs the satchel weapon as a three-state cycle held in m_chargeReady, and defines the thrown
// charge it controls. A throw creates a monster_satchel and moves the weapon from idle to ready,
// with the radio in hand. Setting off uses every charge of this player within reach and moves to
// the reload state. WeaponIdle then either brings the satchels back or retires the empty weapon.
// Weapon and charge are linked only through the thrower: the weapon keeps no list, and finds
// charges by searching the world and asking ThrownBy.
LINK_ENTITY_TO_CLASS(weapon_satchel, CSatchel)

namespace {

// View-model sequences: the satchels, then the radio.
enum { SATCHEL_FIDGET = 1, SATCHEL_DRAW = 2, SATCHEL_HOLSTER = 3 };
// Draw is 2 in both sets, but 3 holsters the satchels and fires the radio, so the state must be
// checked before a holster animation is sent.
enum { RADIO_FIDGET = 1, RADIO_DRAW = 2, RADIO_FIRE = 3, RADIO_HOLSTER = 4 };
// m_chargeReady: nothing out, charges out (radio in hand), just set off.
enum { SATCHEL_IDLE = 0, SATCHEL_READY = 1, SATCHEL_RELOAD = 2 };

constexpr int kSatchelId = 14;
constexpr float kSatchelThrowSpeed = 274;
constexpr float kSatchelThrowSpin = 400;
// Serves both the detonation search and the count in AddDuplicate, so only charges the radio can
// reach count against the limit.
constexpr float kSatchelRadioRange = 4096;

// The extension is the player's animation suffix, which ShowRadio copies separately from the
// models.
struct SatchelLook {
  const char *viewModel;
  const char *weaponModel;
  const char *extension;
};
const SatchelLook kSatchelsInHand = {"models/v_satchel.mdl", "models/p_satchel.mdl", "trip"};
const SatchelLook kSatchelRadio = {"models/v_satchel_radio.mdl", "models/p_satchel_radio.mdl", "hive"};

// Whether `e` is a charge that `player` threw.
bool IsChargeOf(CBaseEntity *e, CBasePlayer *player);

}  // namespace

// Without this field a loaded game would forget that charges are out and offer satchels instead of
// the radio.
TYPEDESCRIPTION CSatchel::m_SaveData[] = {
    DEFINE_FIELD(CSatchel, m_chargeReady, ftInteger),
};

IMPLEMENT_WEAPON_SAVERESTORE(CSatchel, CBasePlayerWeapon)

void CSatchel::Spawn() {
  Precache();
  m_iId = WeaponId(kSatchelId);
  g_engfuncs.set_model(edict(), "models/w_satchel.mdl");
  m_iDefaultAmmo = 1;
  FallInit();
}

void CSatchel::Precache() {
  g_engfuncs.precache_model("models/v_satchel.mdl");
  g_engfuncs.precache_model("models/v_satchel_radio.mdl");
  g_engfuncs.precache_model("models/w_satchel.mdl");
  g_engfuncs.precache_model("models/p_satchel.mdl");
  g_engfuncs.precache_model("models/p_satchel_radio.mdl");
  UTIL_PrecacheOther("monster_satchel");
}

int CSatchel::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(kSatchelId);
  return DescribeWeapon(info, STRING(pev->classname), "Satchel Charge", nullptr, kSatchelId);
}

int CSatchel::Carried() { return m_pPlayer->AmmoInventory(m_iPrimaryAmmoType); }

int CSatchel::AddToPlayer(CBasePlayer *player) {
  const int added = CBasePlayerItem::AddToPlayer(player);
  player->pev->weapons |= WeaponBit();
  m_chargeReady = SATCHEL_IDLE;
  return added ? AddWeapon() : 0;
}

// Returning 0 refuses the pickup. The limit applies only in multiplayer with the satchelfix
// variable set; otherwise the base class decides alone.
int CSatchel::AddDuplicate(CBasePlayerItem *original) {
#if VT_CLIENT_WEAPONS
  // The client counts no live charges.
  return CBasePlayerWeapon::AddDuplicate(original);
#else
  if (WeaponsInMultiplayer() && g_engfuncs.cvar_float("satchelfix") != 0) {
    auto *held = static_cast<CSatchel *>(original);
    CBasePlayer *player = held->m_pPlayer;
    if (!player) return 1;
    int out = 0;
    for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, player->pev->origin, kSatchelRadioRange); e;
         e = UTIL_FindEntityInSphere(e, player->pev->origin, kSatchelRadioRange))
      if (IsChargeOf(e, player)) ++out;
    // With charges out, satchels in hand plus charges out stay below the
    // most satchels carried.
    if (held->m_chargeReady != SATCHEL_IDLE && held->Carried() + out >= ArsenalRow(kSatchelId).max1) return 0;
  }
  return CBasePlayerWeapon::AddDuplicate(original);
#endif
}

// With nothing in hand the weapon must still come up while charges are out, or the radio could not
// be reached.
int CSatchel::CanDeploy() { return Carried() > 0 || m_chargeReady != SATCHEL_IDLE; }

int CSatchel::Deploy() {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 1.0f;
  const SatchelLook &look = m_chargeReady != SATCHEL_IDLE ? kSatchelRadio : kSatchelsInHand;
  // SATCHEL_DRAW fits either model, as RADIO_DRAW has the same number.
  const int deployed = DefaultDeploy(look.viewModel, look.weaponModel, SATCHEL_DRAW, look.extension, 0, 0);
  if (deployed) AfterDeploy();
  return deployed;
}

// Runs only after a successful deploy. In the reload state this delay also holds back the change
// from radio to satchels, which WeaponIdle makes.
VT_REPLACEABLE void CSatchel::AfterDeploy() { m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 2.0f; }

void CSatchel::Holster(int skiplocal) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  const int anim = m_chargeReady != SATCHEL_IDLE ? static_cast<int>(RADIO_HOLSTER) : SATCHEL_HOLSTER;
  SendWeaponAnim(anim, 1, 0);
  EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
  // In the ready state the empty weapon is kept, because the radio is still needed for the charges
  // out.
  if (Carried() <= 0 && m_chargeReady != SATCHEL_READY) RetireExhausted();
}

// The primary throws a charge and the secondary sets off the charges out;
// the framework swaps them: its primary throws the first charge and then
// sets them off, its secondary throws more while charges are out.
void CSatchel::PrimaryAttack() {
  if (kSatchelPrimarySetsOff && m_chargeReady == SATCHEL_READY)
    SetOffCharges();
  else if (m_chargeReady != SATCHEL_RELOAD)
    Throw();
}

void CSatchel::SecondaryAttack() {
  if (kSatchelPrimarySetsOff) {
    // The idle state passes this test too, so the secondary can also throw the first charge.
    if (m_chargeReady != SATCHEL_RELOAD) Throw();
  } else if (m_chargeReady == SATCHEL_READY) {
    SetOffCharges();
  }
}

// Moves to the reload state even when no charge was in reach. The half second set for idling lets
// the radio animation show before WeaponIdle changes the models.
void CSatchel::SetOffCharges() {
  SendWeaponAnim(RADIO_FIRE, 1, 0);

  CBasePlayer *player = m_pPlayer;
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, player->pev->origin, kSatchelRadioRange); e;
       e = UTIL_FindEntityInSphere(e, player->pev->origin, kSatchelRadioRange)) {
    // Use reaches DetonateUse, which the charge's Spawn installed.
    if (IsChargeOf(e, player)) e->Use(player, player, USE_ON, 0);
  }

  m_chargeReady = SATCHEL_RELOAD;
  m_flNextPrimaryAttack = GetNextAttackDelay(0.5f);
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.5f;
}

void CSatchel::Throw() {
  if (Carried() <= 0) return;
  LaunchCharge();
  ShowModels(1);
  SendWeaponAnim(RADIO_DRAW, 1, 0);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);

  m_chargeReady = SATCHEL_READY;
  if (int *satchels = AmmoCount(m_pPlayer->m_rgAmmo, m_iPrimaryAmmoType)) --*satchels;
  // Where the secondary sets off charges, it is ready half a second after a throw, while the next
  // throw takes a full second.
  m_flNextPrimaryAttack = GetNextAttackDelay(1.0f);
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
}

#if VT_CLIENT_WEAPONS

// The client throws no charge, and shows the view model it loads itself.
void CSatchel::LaunchCharge() {}

void CSatchel::ShowModels(int radio) {
  LoadVModel((radio ? kSatchelRadio : kSatchelsInHand).viewModel, m_pPlayer);
}

#else

void CSatchel::LaunchCharge() {
  const Vector start = m_pPlayer->pev->origin;
  // The player's own motion is added: running at 100 along the throw gives 374 rather than 274.
  const Vector velocity = Vector(gpGlobals->forward) * kSatchelThrowSpeed + m_pPlayer->pev->velocity;
  if (CBaseEntity *charge = CBaseEntity::Create("monster_satchel", start, Vector(0, 0, 0), m_pPlayer->edict())) {
    charge->pev->velocity = velocity;
    charge->pev->avelocity.y = kSatchelThrowSpin;
  }
}

void CSatchel::ShowModels(int radio) {
  const SatchelLook &look = radio ? kSatchelRadio : kSatchelsInHand;
  m_pPlayer->pev->viewmodel = MAKE_STRING(look.viewModel);
  m_pPlayer->pev->weaponmodel = MAKE_STRING(look.weaponModel);
}

#endif

// Changes only the animation suffix; the models are the business of ShowModels. After a throw the
// suffix follows at the next idle.
void CSatchel::ShowRadio(int radio) {
  const SatchelLook &look = radio ? kSatchelRadio : kSatchelsInHand;
  std::snprintf(m_pPlayer->m_szWeaponAnimSuffix, sizeof(m_pPlayer->m_szWeaponAnimSuffix), "%s", look.extension);
}

void CSatchel::WeaponIdle() {
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  switch (m_chargeReady) {
    case SATCHEL_IDLE:
      SendWeaponAnim(SATCHEL_FIDGET, 1, 0);
      ShowRadio(0);
      break;
    case SATCHEL_READY:
      SendWeaponAnim(RADIO_FIDGET, 1, 0);
      ShowRadio(1);
      break;
    // The reload state, after a detonation.
    default:
      if (Carried() <= 0) {
        // Cleared before retiring, so that code run from RetireWeapon finds no charges marked as
        // out.
        m_chargeReady = SATCHEL_IDLE;
        RetireWeapon();
        return;
      }
      ShowModels(0);
      SendWeaponAnim(SATCHEL_DRAW, 1, 0);
      ShowRadio(0);
      m_flNextPrimaryAttack = GetNextAttackDelay(0.5f);
      m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
      m_chargeReady = SATCHEL_IDLE;
      break;
  }
  // The shared seed lets client and server draw the same delay.
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

// --- the charge ----------------------------------------------------------------------

// The client carries the charge's class for the handler names a save holds;
// it never makes one.

LINK_ENTITY_TO_CLASS(monster_satchel, CSatchelCharge)

namespace {

const char *const kSatchelBounceSounds[] = {"weapons/g_bounce1.wav", "weapons/g_bounce2.wav",
                                            "weapons/g_bounce3.wav"};
constexpr float kSatchelThink = 0.1f;
constexpr float kSatchelGroundProbe = 10;
constexpr float kSatchelFloatSpeed = 8;

bool IsChargeOf(CBaseEntity *e, CBasePlayer *player) {
  // The class name must be checked before the cast, since the sphere search returns entities of
  // every kind.
  if (!FClassnameIs(e->pev, "monster_satchel")) return false;
  return static_cast<CSatchelCharge *>(e)->ThrownBy(player);
}

}  // namespace

void CSatchelCharge::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_BOUNCE;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "models/w_satchel.mdl");
  UTIL_SetSize(pev, Vector(-4, -4, -4), Vector(4, 4, 4));
  UTIL_SetOrigin(pev, pev->origin);
  SetTouch(&CSatchelCharge::SatchelSlide);
  SetUse(&CGrenade::DetonateUse);
  SetThink(&CSatchelCharge::SatchelThink);
  SetNextThink(kSatchelThink);
  pev->gravity = 0.5f;
  pev->friction = 0.8f;
  pev->dmg = gSkillData.sk_plr_satchel;
  pev->sequence = 1;
  // The owner field must already be set when Spawn runs, or the charge has no thrower to match.
  m_hThrower.Set(pev->owner);
}

void CSatchelCharge::Precache() {
  g_engfuncs.precache_model("models/w_satchel.mdl");
  for (const char *sound : kSatchelBounceSounds) g_engfuncs.precache_sound(sound);
}

// The handle is not saved: the restored owner field names the thrower.
int CSatchelCharge::Restore(CRestore &restore) {
  if (!CGrenade::Restore(restore)) return 0;
  // Must follow the base restore, which fills in the owner field.
  m_hThrower.Set(pev->owner);
  return 1;
}

// A null player matches no charge.
bool CSatchelCharge::ThrownBy(CBaseEntity *player) {
  return player && LiveOwner(pev, m_hThrower) == player->edict();
}

void CSatchelCharge::BounceSound() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kSatchelBounceSounds[RANDOM_LONG(0, 2)], 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

// Runs on each touch. Contact with the thrower is ignored, so a charge leaving the player's body
// keeps its light gravity; the first other contact gives it full gravity.
void CSatchelCharge::SatchelSlide(CBaseEntity *other) {
  if (other->edict() == pev->owner) return;

  pev->gravity = 1;
  TraceResult tr;
  // The box reaches 4 units below the origin, so this finds ground up to 6 units under it. Each
  // touch near ground then takes 5% of the speed, 274 becoming about 260.
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, kSatchelGroundProbe), ignore_monsters, edict(), &tr);
  if (tr.fraction < 1.0f) {
    pev->velocity = pev->velocity * 0.95f;
    pev->avelocity = pev->avelocity * 0.9f;
  }
  const float horizontal = pev->velocity.x * pev->velocity.x + pev->velocity.y * pev->velocity.y;
  // Speeds are compared squared, so the threshold is 10 units a second. The origin test keeps
  // repeated touches in one spot from repeating the sound.
  if (!(pev->flags & FL_ONGROUND) && horizontal > 10 * 10 && pev->origin != m_vecLastBounceOrigin) BounceSound();
  m_vecLastBounceOrigin = pev->origin;
}

void CSatchelCharge::SatchelThink() {
  // Set before the branches, so every path but removal keeps the think running.
  SetNextThink(kSatchelThink);
  if (!IsInWorld()) {
    UTIL_Remove(this);
    return;
  }
  // The framework's walk content is dry ground, however deep.
  if (!UTIL_InLiquid(pev)) {
    pev->movetype = MOVETYPE_BOUNCE;
  } else if (pev->waterlevel == 3) {
    pev->movetype = MOVETYPE_FLY;
    pev->velocity = pev->velocity * 0.8f;
    pev->avelocity = pev->avelocity * 0.9f;
    // With a fifth of the speed lost at each think, the rise settles at 40 units a second: 40 *
    // 0.8 + 8 = 40.
    pev->velocity.z += kSatchelFloatSpeed;
  } else {
    // Partly submerged, the charge is pushed back down and keeps its move type, so one that
    // floated up hovers about the surface instead of flying out.
    pev->velocity.z -= kSatchelFloatSpeed;
  }
}

// Removes the charge without exploding it. It stops being solid at once, as UTIL_Remove only marks
// an entity to be freed later.
void CSatchelCharge::Deactivate() {
  pev->solid = SOLID_NOT;
  UTIL_Remove(this);
}

// Searches the whole map by class name, so charges beyond the radio's range go too.
void DeactivateSatchels(CBasePlayer *owner) {
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_satchel"); e;
       e = UTIL_FindEntityByClassname(e, "monster_satchel")) {
    auto *charge = static_cast<CSatchelCharge *>(e);
    if (charge->ThrownBy(owner)) charge->Deactivate();
  }
}
