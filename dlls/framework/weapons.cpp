// The framework's weapon registry and what its weapon base adds: the
// precache that fixes its arsenal's ids, the selection notice, the clip
// drain of a weapon strip, the arsenal's pick-ups of its own, and the
// trip mine's beam colours, the gauss jump a map allows, the rocket's second
// blast, the egon's shake and the light of a volley of bullets.
#include "weapons.h"

#include "arsenal.h"

#include <cstdio>

#include "effects.h"
#include "egon.h"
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

// The egon shakes the screens near it whenever it is fired, also when it has
// nothing to fire.
void CEgon::AfterPrimaryAttack() { UTIL_ScreenShake(pev->origin, 5, 150, 0.75f, 150); }

namespace {
enum { TE_GLOWSPRITE_EFFECT = 23 };

void SendRocketGlow(int destination, const Vector &at, int sprite, int life, int scale, int brightness) {
  g_engfuncs.message_begin(destination, SVC_TEMPENTITY, at, nullptr);
  g_engfuncs.write_byte(TE_GLOWSPRITE_EFFECT);
  WriteCoords(at);
  g_engfuncs.write_short(sprite);
  g_engfuncs.write_byte(life);
  g_engfuncs.write_byte(scale);
  g_engfuncs.write_byte(brightness);
  g_engfuncs.message_end();
}
}  // namespace

void CRpgRocket::PrecacheSecondBlast() {
  m_iRingSprite = g_engfuncs.precache_model("sprites/white.spr");
  m_iBlastSprite = g_engfuncs.precache_model("sprites/fexplo.spr");
  m_iGlowSprite = g_engfuncs.precache_model("sprites/hotglow.spr");
  g_engfuncs.precache_sound("weapons/bfg_fire_sunofgod.wav");
}

// After the grenade's explosion: a fireball high above, a smoke column, a
// shock ring and a glow, a loud blast, a strong shake and a second blast of
// radiation credited to the rocket itself; the remains glow out 0.7 s later.
void CRpgRocket::SecondBlast() {
  const Vector middle = pev->origin + (pev->mins + pev->maxs) * 0.5f;
  const Vector blast(middle.x, middle.y, middle.z + 128);
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, middle, nullptr);
  g_engfuncs.write_byte(TE_SPRITE);
  WriteCoords(blast);
  g_engfuncs.write_short(m_iBlastSprite);
  g_engfuncs.write_byte(60);
  g_engfuncs.write_byte(255);
  g_engfuncs.message_end();
  UTIL_TempSmoke(MSG_PVS, Vector(middle.x, middle.y, middle.z + 256), g_sModelIndexSmoke, 125, 5);

  const Vector origin = pev->origin;
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, origin, nullptr);
  g_engfuncs.write_byte(TE_BEAMCYLINDER);
  WriteCoords(origin);
  WriteCoords(Vector(origin.x, origin.y, origin.z + 320));
  g_engfuncs.write_short(m_iRingSprite);
  const int ring[] = {0, 0, 4, 32, 0, 255, 255, 192, 128, 0};  // frames, rate, life, width, noise, colour, ...
  for (int byte : ring) g_engfuncs.write_byte(byte);
  g_engfuncs.message_end();
  SendRocketGlow(MSG_PVS, origin, m_iGlowSprite, 20, 128, 190);

  EMIT_SOUND_DYN(edict(), CHAN_STATIC, "weapons/bfg_fire_sunofgod.wav", 1, 0.3f, 0, PITCH_NORM);
  UTIL_ScreenShake(origin, 25, 150, 1, 1080);
  RadiusDamage(pev, pev, 150, CLASS_NONE, DMG_BLAST | DMG_RADIATION);

  pev->owner = nullptr;
  pev->effects |= EF_NODRAW;
  pev->velocity = Vector(0, 0, 0);
  SetThink(&CRpgRocket::AfterGlow);
  // Set directly: it replaces the smoke the explosion scheduled.
  pev->nextthink = gpGlobals->time + 0.7f;
}

void CRpgRocket::AfterGlow() {
  SendRocketGlow(MSG_PAS, pev->origin, m_iGlowSprite, 60, 64, 200);
  UTIL_Remove(this);
}
