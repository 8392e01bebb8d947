// The egon: while the attack is held a beam reaches 2048 units ahead, hurting
// what it rests on every tenth of a second, burning uranium on its own clock
// and shaking the view at the impact. Two beams and a flare show it.
#include "egon.h"

#include <cmath>

#include "glock.h"
#include "player.h"
#include "util.h"
#if !VT_CLIENT_WEAPONS
#include "effects.h"
#include "gamerules.h"
#include "skilldata.h"
#endif

LINK_ENTITY_TO_CLASS(weapon_egon, CEgon)
LINK_ENTITY_TO_CLASS(ammo_egonclip, CEgonAmmo)

TYPEDESCRIPTION CEgon::m_SaveData[] = {
    DEFINE_FIELD(CEgon, m_shootTime, ftTime),      DEFINE_FIELD(CEgon, m_fireState, ftInteger),
    DEFINE_FIELD(CEgon, m_fireMode, ftInteger),    DEFINE_FIELD(CEgon, m_shakeTime, ftTime),
    DEFINE_FIELD(CEgon, m_flAmmoUseTime, ftTime),
};
IMPLEMENT_WEAPON_SAVERESTORE(CEgon, CBasePlayerWeapon)
#ifdef VT_QUILLARY
const int CEgon::g_fireAnims1[4] = {5, 6, 7, 8};
#endif

namespace {

enum { EGON_IDLE = 0, EGON_FIDGET = 1, EGON_DRAW = 9, EGON_HOLSTER = 10 };
enum { EGON_OFF = 0, EGON_FIRING = 1 };
enum { EGON_FIRE_WIDE = 1 };

constexpr int kEgonDefaultAmmo = 20;
constexpr float kEgonBeamLength = 2048;
constexpr float kEgonStartUpTime = 2;
constexpr float kEgonTimerDone = 1000;  // the start-up sound has given way to the running one
constexpr float kEgonShakeInterval = 1.5f;
constexpr float kEgonSinglePlayerAmmoTime = 0.1f;
constexpr float kEgonMultiplayerAmmoTime = 0.2f;

}  // namespace

void CEgon::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_EGON);
  g_engfuncs.set_model(edict(), "models/w_egon.mdl");
  m_iDefaultAmmo = kEgonDefaultAmmo;
  FallInit();
}

void CEgon::Precache() {
  g_engfuncs.precache_model("models/w_egon.mdl");
  g_engfuncs.precache_model("models/v_egon.mdl");
  g_engfuncs.precache_model("models/p_egon.mdl");
  g_engfuncs.precache_model("models/w_9mmclip.mdl");
  g_engfuncs.precache_sound("items/9mmclip1.wav");
  g_engfuncs.precache_sound("weapons/egon_off1.wav");
  g_engfuncs.precache_sound("weapons/egon_run3.wav");
  g_engfuncs.precache_sound("weapons/egon_windup2.wav");
  g_engfuncs.precache_model("sprites/xbeam1.spr");
  g_engfuncs.precache_model("sprites/XSpark1.spr");
  PrecacheOwnEffects();
  g_engfuncs.precache_sound("weapons/357_cock1.wav");
#ifndef VT_QUILLARY  // Quillary's server sounds the egon itself
  m_usEgonFireEvent = g_engfuncs.precache_event(1, "events/egon_fire.sc");
  m_usEgonStopEvent = g_engfuncs.precache_event(1, "events/egon_stop.sc");
#endif
}

int CEgon::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_EGON);
  return DescribeWeapon(info, STRING(pev->classname), "uranium", nullptr, WEAPON_EGON);
}

int CEgon::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CEgon::Deploy() {
  m_fireState = EGON_OFF;
  return DefaultDeploy("models/v_egon.mdl", "models/p_egon.mdl", EGON_DRAW, "egon", 0, 0);
}

int CEgon::CanHolster() {
#if VT_CLIENT_WEAPONS
  return 1;
#else
  return g_pGameRules && g_pGameRules->IsBustingGame() ? 0 : 1;
#endif
}

void CEgon::Holster(int) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(EGON_HOLSTER, 1, 0);
  EndAttack();
}

int CEgon::HasAmmo() { return m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) > 0; }

void CEgon::UseAmmo(int count) {
  if (m_iPrimaryAmmoType < 0 || m_iPrimaryAmmoType >= MAX_PLAYER_AMMO_SLOTS) return;
  int &uranium = m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType];
  uranium = uranium >= count ? uranium - count : 0;
}

void CEgon::PrimaryAttack() {
  m_fireMode = EGON_FIRE_WIDE;
  Attack();
  AfterPrimaryAttack();
}

// Neither precaches more nor follows an attack on the stock line (nor in a
// client's prediction).
VT_REPLACEABLE void CEgon::PrecacheOwnEffects() {}
VT_REPLACEABLE void CEgon::AfterPrimaryAttack() {}

#ifdef VT_QUILLARY
// The wind-up with one of the firing animations, or the running sound that
// follows it, played from the server; louder and higher for the wide beam.
void CEgon::PlayFireEvent(int startUp) {
  if (startUp) SendWeaponAnim(g_fireAnims1[RANDOM_LONG(0, 3)], 1, 0);
  const bool wide = m_fireMode == EGON_FIRE_WIDE;
  EMIT_SOUND_DYN(m_pPlayer->edict(), startUp ? CHAN_WEAPON : CHAN_STATIC,
                 startUp ? "weapons/egon_windup2.wav" : "weapons/egon_run3.wav", wide ? 0.98f : 0.9f, ATTN_NORM, 0,
                 wide ? 125 : PITCH_NORM);
}
#else
void CEgon::PlayFireEvent(int startUp) {
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), m_usEgonFireEvent, 0, zero, zero, 0, 0, 0, m_fireMode,
                            startUp, 0);
}
#endif

void CEgon::Attack() {
  if (m_pPlayer->pev->waterlevel == 3) {
    if (m_fireState != EGON_OFF || m_pMainBeam)
      EndAttack();
    else
      PlayEmptySound();
    return;
  }

  UTIL_MakeVectors(m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle);
  const Vector aim = gpGlobals->forward;
  const Vector source = m_pPlayer->GetGunPosition();

  if (m_fireState == EGON_OFF) {
    if (!HasAmmo()) {
      m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.25f;
      PlayEmptySound();
      return;
    }
    m_flAmmoUseTime = gpGlobals->time;
    PlayFireEvent(1);
    m_shakeTime = 0;
    m_pPlayer->m_iWeaponVolume = 450;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.1f;
    ArmStartUp(UTIL_WeaponTimeBase() + kEgonStartUpTime);
    pev->dmgtime = gpGlobals->time + GetPulseInterval();
    m_fireState = EGON_FIRING;
    return;
  }

  Fire(source, aim);
  m_pPlayer->m_iWeaponVolume = 450;
  if (StartUpOver()) PlayFireEvent(0);  // the running sound takes over
  if (!HasAmmo()) {
    EndAttack();
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 1.0f;
  }
}

// The start-up's end is kept in the weapon timer; once over, the timer holds
// a mark that never expires again.
VT_REPLACEABLE void CEgon::ArmStartUp(float over) { pev->weapon_timer = over; }
VT_REPLACEABLE bool CEgon::StartUpOver() {
  if (pev->weapon_timer > UTIL_WeaponTimeBase()) return false;
  pev->weapon_timer = kEgonTimerDone;
  return true;
}

// The stop's sounds are the client's, by an event.
VT_REPLACEABLE void CEgon::SoundStop() {
  g_engfuncs.playback_event(FEV_RELIABLE | FEV_GLOBAL, m_pPlayer->edict(), m_usEgonStopEvent, 0,
                            m_pPlayer->pev->origin, m_pPlayer->pev->angles, 0, 0,
                            m_fireState != EGON_OFF ? 1 : 0, 0, 0, 0);
}

void CEgon::EndAttack() {
  SoundStop();
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 2.0f;
  m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 0.5f;
  m_fireState = EGON_OFF;
  DestroyEffect();
}

void CEgon::WeaponIdle() {
  ResetEmptySound();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  if (m_fireState != EGON_OFF) EndAttack();

  int anim;
  if (RANDOM_FLOAT(0, 1) <= 0.5f) {
    anim = EGON_IDLE;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
  } else {
    anim = EGON_FIDGET;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 3;
  }
  SendWeaponAnim(anim, 1, 0);
}

#if VT_CLIENT_WEAPONS

// The client hits nothing: no damage, no uranium used and no effects.
void CEgon::Fire(const Vector &source, const Vector &direction) {
  TraceResult tr;
  UTIL_TraceLine(source, source + direction * kEgonBeamLength, dont_ignore_monsters, m_pPlayer->edict(), &tr);
  if (m_fireMode == EGON_FIRE_WIDE) m_pPlayer->m_iWeaponFlash = 512;
}

void CEgon::CreateEffect() {}
void CEgon::UpdateEffect(const Vector &, const Vector &, float) {}
void CEgon::DestroyEffect() {}

#else

namespace {

enum { kEgonBeamSine = 0x10, kEgonSkipLocalHost = 0x100 };
enum { kEgonRenderFxNoDissipation = 14 };

// What every effect of the beam shares: gone with the level, unseen by the
// shooter's own host, owned by the shooter. Quillary's shooter sees the
// effects the server sends like every other client.
void MarkEgonEffect(CBaseEntity *effect, int temporaryFlag, [[maybe_unused]] CBasePlayer *owner) {
  effect->pev->spawnflags |= temporaryFlag;
#ifndef VT_QUILLARY
  effect->pev->flags |= kEgonSkipLocalHost;
  effect->pev->owner = owner->edict();
#endif
}

// The flare fades out as the beam ends; Quillary's narrow beam takes it at once.
bool FlareFadesOut([[maybe_unused]] int fireMode) {
#ifdef VT_QUILLARY
  return fireMode == EGON_FIRE_WIDE;
#else
  return true;
#endif
}

}  // namespace

void CEgon::Fire(const Vector &source, const Vector &direction) {
  CBasePlayer *player = m_pPlayer;
  if (kEgonWideLightsHolder && m_fireMode == EGON_FIRE_WIDE) player->m_iWeaponFlash = 512;
  TraceResult tr;
  UTIL_TraceLine(source, source + direction * kEgonBeamLength, dont_ignore_monsters, player->edict(), &tr);
  if (tr.all_solid) return;
  CBaseEntity *entity = CBaseEntity::Instance(tr.hit);
  if (!entity) return;

  const bool multiplayer = WeaponsInMultiplayer();
  if (multiplayer && m_pFlare) {
    // In multiplayer the flare shows only on what the beam can hurt.
    if (entity->pev->takedamage)
      m_pFlare->pev->effects &= ~EF_NODRAW;
    else
      m_pFlare->pev->effects |= EF_NODRAW;
  }

  if (pev->dmgtime < gpGlobals->time) {
    const float damage = gSkillData.sk_plr_egon_wide;
    ClearMultiDamage();
    if (entity->pev->takedamage) entity->TraceAttack(player->pev, damage, direction, &tr, DMG_ENERGYBEAM | DMG_ALWAYSGIB);
    ApplyMultiDamage(player->pev, player->pev);
    if (multiplayer)
      ::RadiusDamage(tr.end_position, pev, player->pev, damage * 0.25f, 128, CLASS_NONE,
                     DMG_ENERGYBEAM | DMG_BLAST | DMG_ALWAYSGIB);
    if (!player->IsAlive()) return;

    if (gpGlobals->time >= m_flAmmoUseTime) {
      // Busting games never run dry.
      if (!multiplayer || !g_pGameRules->IsBustingGame()) UseAmmo(1);
      m_flAmmoUseTime = gpGlobals->time + (multiplayer ? kEgonMultiplayerAmmoTime : kEgonSinglePlayerAmmoTime);
    }
    pev->dmgtime = gpGlobals->time + GetPulseInterval();
    if (gpGlobals->time > m_shakeTime) {
      UTIL_ScreenShake(tr.end_position, 5, 150, 0.75f, 250);
      m_shakeTime = gpGlobals->time + kEgonShakeInterval;
    }
  }

  float t = (pev->dmgtime - gpGlobals->time) / GetPulseInterval();
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  UpdateEffect(source, tr.end_position, 1 - t);
}

void CEgon::CreateEffect() {
  DestroyEffect();
  const int shooter = m_pPlayer->entindex();

  m_pMainBeam = CBeam::BeamCreate("sprites/xbeam1.spr", 40);
  m_pNoiseBeam = CBeam::BeamCreate("sprites/xbeam1.spr", 55);
  m_pFlare = CSprite::SpriteCreate("sprites/XSpark1.spr", pev->origin, 0);
  // All three or none: with the entities run out the beam is not drawn.
  if (!m_pMainBeam || !m_pNoiseBeam || !m_pFlare) {
    DestroyEffect();
    return;
  }
  m_pMainBeam->PointEntInit(pev->origin, shooter);
  m_pMainBeam->SetFlags(kEgonBeamSine);
  m_pMainBeam->SetEndAttachment(1);
  MarkEgonEffect(m_pMainBeam, SF_BEAM_TEMPORARY, m_pPlayer);

  m_pNoiseBeam->PointEntInit(pev->origin, shooter);
  m_pNoiseBeam->SetScrollRate(25);
  m_pNoiseBeam->SetBrightness(100);
  m_pNoiseBeam->SetEndAttachment(1);
  MarkEgonEffect(m_pNoiseBeam, SF_BEAM_TEMPORARY, m_pPlayer);

  m_pFlare->pev->scale = 1;
  m_pFlare->pev->rendermode = kRenderGlow;
  m_pFlare->pev->renderamt = 255;
  m_pFlare->pev->rendercolor = Vector(255, 255, 255);
  m_pFlare->pev->renderfx = kEgonRenderFxNoDissipation;
  MarkEgonEffect(m_pFlare, SF_SPRITE_TEMPORARY, m_pPlayer);

  m_pMainBeam->SetScrollRate(50);
  m_pMainBeam->SetNoise(20);
  m_pNoiseBeam->SetColor(50, 50, 255);
  m_pNoiseBeam->SetNoise(8);
}

void CEgon::UpdateEffect(const Vector &start, const Vector &end, float timeBlend) {
  if (!m_pMainBeam) CreateEffect();
  if (!m_pMainBeam) return;

  m_pMainBeam->SetStartPos(end);
  m_pMainBeam->SetBrightness(static_cast<int>(255 - timeBlend * 180));
  m_pMainBeam->SetWidth(static_cast<int>(40 - timeBlend * 20));
  m_pMainBeam->SetColor(static_cast<int>(30 + 25 * timeBlend), static_cast<int>(30 + 30 * timeBlend),
                        static_cast<int>(64 + 80 * std::fabs(std::sin(gpGlobals->time * 10))));

  UTIL_SetOrigin(m_pFlare->pev, end);
  m_pFlare->pev->frame += 8 * gpGlobals->frame_time;
  if (m_pFlare->pev->frame > m_pFlare->m_maxFrame) m_pFlare->pev->frame = 0;

  m_pNoiseBeam->SetStartPos(end);
}

void CEgon::DestroyEffect() {
  if (m_pMainBeam) {
    UTIL_Remove(m_pMainBeam);
    m_pMainBeam = nullptr;
  }
  if (m_pNoiseBeam) {
    UTIL_Remove(m_pNoiseBeam);
    m_pNoiseBeam = nullptr;
  }
  if (m_pFlare) {
    if (FlareFadesOut(m_fireMode))
      m_pFlare->Expand(10, 500);  // fades out, then removes itself
    else
      UTIL_Remove(m_pFlare);
    m_pFlare = nullptr;
  }
}

#endif
