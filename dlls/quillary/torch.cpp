// The hand torch, switched on and off with the primary attack, and the empty
// hands. Both sit in the first slot list beside the crowbar.
#include "torch.h"

#include "arsenal.h"
#include "glock.h"
#include "player.h"
#include "quillary_weapons.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(weapon_torch, CTorch)
LINK_ENTITY_TO_CLASS(weapon_holster, CHolster)
LINK_ENTITY_TO_CLASS(light_spot2, CLightSpot)
LINK_ENTITY_TO_CLASS(wall_spot, CWallSpot)

namespace {

enum { TORCH_DRAW = 1, TORCH_SWITCH = 3, TORCH_HOLSTER = 4 };
enum { HOLSTER_DRAW = 1, HOLSTER_AWAY = 2 };
enum { RENDER_GLOW = 3, RENDER_ADDITIVE = 5, RENDER_FX_NO_DISSIPATION = 14 };
constexpr float kSwitchDelay = 0.4f;
constexpr float kPutAwayDelay = 0.5f;
constexpr float kBeamReach = 250;
constexpr float kGlowAhead = 10;

// The first slot's things in hand: no ammunition, no clip, no flags.
int DescribeHandItem(ItemInfo *info, const char *className, int position, int id, int weight) {
  return DescribeWeapon(info, className, nullptr, -1, nullptr, -1, WEAPON_NOCLIP, 0, position, id, 0, weight);
}

}  // namespace

TYPEDESCRIPTION CTorch::m_SaveData[] = {
    DEFINE_FIELD(CTorch, m_pLightSpot, ftHandle),
    DEFINE_FIELD(CTorch, m_pWallSpot, ftHandle),
    DEFINE_FIELD(CTorch, m_fIsOn, ftBoolean),
};
IMPLEMENT_SAVERESTORE(CTorch, CBasePlayerWeapon)

// --- the torch ------------------------------------------------------------------------

void CTorch::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_torch.mdl");
  m_iId = WEAPON_TORCH;
  m_iClip = -1;
  FallInit();
}

void CTorch::Precache() {
  g_engfuncs.precache_model("models/v_torch.mdl");
  g_engfuncs.precache_model("models/w_torch.mdl");
  g_engfuncs.precache_model("models/p_torch.mdl");
  g_engfuncs.precache_sound("items/flashlight1.wav");
  UTIL_PrecacheOther("light_spot2");
  UTIL_PrecacheOther("wall_spot");
}

int CTorch::GetItemInfo(ItemInfo *info) {
  return DescribeHandItem(info, STRING(pev->classname), 2, m_iId = WEAPON_TORCH, 1);
}

int CTorch::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CTorch::Deploy() { return DefaultDeploy("models/v_torch.mdl", "models/p_torch.mdl", TORCH_DRAW, "torch", 0, 0); }

// One press switches once.
void CTorch::PrimaryAttack() {
  if (m_pPlayer->m_afButtonLast & IN_ATTACK) return;
  SendWeaponAnim(TORCH_SWITCH, 1, 0);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "items/flashlight1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  m_fIsOn = !m_fIsOn;
  if (!m_fIsOn) HideSpots();
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kSwitchDelay;
}

void CTorch::HideSpots() {
  if (CBaseEntity *glow = m_pLightSpot) {
    glow->pev->effects &= ~EF_DIMLIGHT;
    glow->pev->effects |= EF_NODRAW;
  }
  if (CBaseEntity *spot = m_pWallSpot) spot->pev->effects |= EF_NODRAW;
}

// The weapon frame idles the torch whenever no attack is held: the light
// follows the aim in those frames.
void CTorch::WeaponIdle() {
  UpdateSpot();
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1;
}

void CTorch::UpdateSpot() {
  if (!m_fIsOn) return;
  // A sprite that is gone (never made, or removed) is made again.
  if (CBaseEntity *glow = m_pLightSpot) {
    glow->pev->effects &= ~EF_NODRAW;
    glow->pev->effects |= EF_DIMLIGHT;
  } else {
    m_pLightSpot = CLightSpot::CreateSpot();
  }
  if (CBaseEntity *spot = m_pWallSpot)
    spot->pev->effects &= ~EF_NODRAW;
  else
    m_pWallSpot = CWallSpot::CreateSpot();

  UTIL_MakeVectors(m_pPlayer->pev->v_angle);
  const Vector source = m_pPlayer->GetGunPosition();
  const Vector forward = gpGlobals->forward;
  if (CBaseEntity *glow = m_pLightSpot) UTIL_SetOrigin(glow->pev, source + forward * kGlowAhead);
  TraceResult tr;
  UTIL_TraceLine(source, source + forward * kBeamReach, dont_ignore_monsters, m_pPlayer->edict(), &tr);
  if (CBaseEntity *spot = m_pWallSpot) UTIL_SetOrigin(spot->pev, tr.end_position);
}

// Put away, the torch goes off (unless the button was still held) and its
// light goes with it either way: a torch dropped or held by a dead man casts
// none.
void CTorch::Holster(int) {
  if (m_fIsOn) PrimaryAttack();
  HideSpots();
  SendWeaponAnim(TORCH_HOLSTER, 1, 0);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kPutAwayDelay;
}

// --- the empty hands ---------------------------------------------------------------------

void CHolster::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_holster.mdl");
  m_iId = WEAPON_HOLSTER;
  m_iClip = -1;
  FallInit();
}

void CHolster::Precache() {
  g_engfuncs.precache_model("models/v_holster.mdl");
  g_engfuncs.precache_model("models/w_holster.mdl");
  g_engfuncs.precache_model("models/p_holster.mdl");
}

int CHolster::GetItemInfo(ItemInfo *info) {
  return DescribeHandItem(info, STRING(pev->classname), 1, m_iId = WEAPON_HOLSTER, 0);
}

int CHolster::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CHolster::Deploy() {
  return DefaultDeploy("models/v_holster.mdl", "models/p_holster.mdl", HOLSTER_DRAW, "holster", 0, 0);
}

void CHolster::Holster(int) {
  SendWeaponAnim(HOLSTER_AWAY, 1, 0);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kPutAwayDelay;
}

// --- the torch's sprites -----------------------------------------------------------------

CLightSpot *CLightSpot::CreateSpot() { return CreateSpawnedAs<CLightSpot>("light_spot2"); }

void CLightSpot::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->rendermode = RENDER_ADDITIVE;
  pev->renderfx = RENDER_FX_NO_DISSIPATION;
  pev->effects |= EF_DIMLIGHT;
  pev->renderamt = 185;
  g_engfuncs.set_model(edict(), "sprites/beam.spr");
  UTIL_SetOrigin(pev, pev->origin);
}

void CLightSpot::Precache() { g_engfuncs.precache_model("sprites/beam.spr"); }

CWallSpot *CWallSpot::CreateSpot() { return CreateSpawnedAs<CWallSpot>("wall_spot"); }

void CWallSpot::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->rendermode = RENDER_GLOW;
  pev->renderfx = RENDER_FX_NO_DISSIPATION;
  pev->scale = 4;
  pev->renderamt = 90;
  g_engfuncs.set_model(edict(), "sprites/beam2.spr");
  UTIL_SetOrigin(pev, pev->origin);
}

void CWallSpot::Precache() { g_engfuncs.precache_model("sprites/beam2.spr"); }
