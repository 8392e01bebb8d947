// The framework's weapon registry and what its weapon base adds: the
// precache that fixes its arsenal's ids, the selection notice, the clip
// drain of a weapon strip, the arsenal's pick-ups of its own, and the
// trip mine's beam colours, the gauss jump a map allows and the light of a
// volley of bullets.
#include "weapons.h"

#include "arsenal.h"

#include <cstdio>

#include "effects.h"
#include "framework_calls.h"
#include "gauss.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "tripmine.h"
#include "util.h"
#include "world.h"

namespace {

// The framework's arsenal in the order that fixes every ammunition index:
// "buckshot" 1, "9mm" 2, "ARgrenades" 3, "shock" 4, "12mm" 5, "357" 6,
// "uranium" 7, "rockets" 8, "bolts" 9, "Trip Mine" 10, "Satchel Charge" 11,
// "Hand Grenade" 12, "Snarks" 13, "Hornets" 14.
const PrecachedWeapon kFrameworkWeapons[] = {
    {"weapon_shotgun", true},
    {"ammo_buckshot", false},
    {"weapon_autoshotgun", true},
    {"weapon_crowbar", true},
    {"weapon_swort", true},
    {"weapon_9mmhandgun", true},
    {"ammo_9mmclip", false},
    {"ammo_9mmbox", false},
    {"weapon_eagel", true},
    {"ammo_eagelclip", false},
    {"weapon_9mmAR", true},
    {"ammo_9mmAR", false},
    {"ammo_ARgrenades", false},
    {"weapon_ak47", true},
    {"weapon_uzi", true},
    {"weapon_shockrifle", true},
    {"weapon_minigun", true},
    {"ammo_minigun", false},
    {"weapon_9mm41a", true},
    {"weapon_357", true},
    {"ammo_357", false},
    {"ammo_357speed", false},
    {"weapon_gauss", true},
    {"ammo_gaussclip", false},
    {"weapon_rpg", true},
    {"ammo_rpgclip", false},
    {"weapon_crossbow", true},
    {"ammo_crossbow", false},
    {"weapon_egon", true},
    {"weapon_tripmine", true},
    {"weapon_satchel", true},
    {"weapon_handgrenade", true},
    {"weapon_snark", true},
    {"weapon_hornetgun", true},
};

// The amounts of a drain, by the ammunition each one is for.
struct DrainAmount {
  const char *ammo;
  int amount;
};

// A speed loader of 357 rounds: a revolver clip with a look of its own.
class CPythonAmmo2 : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override {
    const WeaponRow &revolver = ArsenalRow(WEAPON_PYTHON);
    static const AmmoPickup kLoader = {"models/w_357ammo.mdl", "357", revolver.clip, revolver.clip, revolver.max1};
    return kLoader;
  }
};

}  // namespace

LINK_ENTITY_TO_CLASS(ammo_357speed, CPythonAmmo2)

void W_Precache() {
  PrecacheWeaponRegistry({kFrameworkWeapons, sizeof(kFrameworkWeapons) / sizeof(kFrameworkWeapons[0])});
}

#ifndef VT_HOLLOWMERE
void CBasePlayerWeapon::UpdateItemInfo() {
  ItemInfo info{};
  if (!GetItemInfo(&info) || !info.pszDisplayName || !m_pPlayer) return;
  char text[64];
  std::snprintf(text, sizeof(text), "%s selected...", info.pszDisplayName);
  hudtextparms_t params{};
  params.x = 0.01f;
  params.y = 0.9f;
  params.effect = 0;
  params.r1 = params.g1 = params.b1 = params.a1 = 255;
  params.r2 = params.g2 = params.b2 = params.a2 = 255;
  params.fadeinTime = 0.2f;
  params.fadeoutTime = 1.0f;
  params.holdTime = 1.5f;
  params.fxTime = 0.5f;
  params.channel = 1;
  UTIL_HudMessage(m_pPlayer, params, text);
}
#endif

void CBasePlayerWeapon::DrainClip(CBasePlayer *player, int keep, int i9mm, int i357, int iBuck, int iBolt,
                                  int iARGren, int iRock, int iUranium, int iSatchel, int iSnark, int iTrip,
                                  int iGren) {
  const int index = PrimaryAmmoIndex();
  if (index == -1 || !player) return;
  const DrainAmount amounts[] = {
      {"9mm", i9mm},          {"357", i357},        {"buckshot", iBuck},         {"bolts", iBolt},
      {"ARgrenades", iARGren}, {"uranium", iUranium}, {"rockets", iRock},         {"Satchel Charge", iSatchel},
      {"Snarks", iSnark},     {"Trip Mine", iTrip}, {"Hand Grenade", iGren},
  };
  const DrainAmount *drain = nullptr;
  for (const DrainAmount &candidate : amounts)
    if (player->GetAmmoIndex(candidate.ammo) == index) {
      drain = &candidate;
      break;
    }
  if (!drain) return;

  // A weapon without a clip keeps that mark, and the pool it hands its clip
  // to is never set below 0.
  if (m_iClip != WEAPON_NOCLIP) {
    if (drain->amount > 0) {
      m_iClip = m_iClip - drain->amount < 0 ? 0 : m_iClip - drain->amount;
    } else if (drain->amount >= -1) {
      m_iClip = 0;
    }
  }
  if (!keep && index >= 0 && index < MAX_PLAYER_AMMO_SLOTS) player->m_rgAmmo[index] = m_iClip > 0 ? m_iClip : 0;
}

// A used-up weapon is destroyed on the next frame through its think.
void CBasePlayerWeapon::DestroyExhausted() {
  SetThink(&CBasePlayerItem::DestroyItem);
  SetNextThink(0.1f);
}

// A trip mine's beam: the zombie modification's colour and brightness are the
// server's to set, read at every beam made; Hollowmere's beam is red.
void CTripmineGrenade::PaintBeam() {
  if (g_LibraryData.weapons.mine_beam_server_colour) {
    m_pBeam->SetColor(UTIL_WholeNumber(g_engfuncs.cvar_float("mp_minecolorred")),
                      UTIL_WholeNumber(g_engfuncs.cvar_float("mp_minecolorgreen")),
                      UTIL_WholeNumber(g_engfuncs.cvar_float("mp_minecolorblue")));
    m_pBeam->SetBrightness(UTIL_WholeNumber(g_engfuncs.cvar_float("mp_tripmine")));
  } else {
    constexpr int kRedMineBeamBrightness = 64;
    m_pBeam->SetColor(255, 0, 0);
    m_pBeam->SetBrightness(kRedMineBeamBrightness);
  }
}

// A map's world allows the gauss jump ("allow_sp_gjump").
bool CGauss::GaussJumpAllowed() { return g_allowGJump != 0; }

// A volley lights its point of fire where the library says so, a player's
// and another's each on its own.
void LightVolley(const Vector &source, bool byPlayer) {
  constexpr float kVolleyLightRadius = 160;
  const VolleyLight &light = g_LibraryData.volley_light;
  if (byPlayer ? light.players : light.monsters)
    UTIL_MuzzleLight(source, kVolleyLightRadius, 255, 255, 128, light.life, light.decay);
}
