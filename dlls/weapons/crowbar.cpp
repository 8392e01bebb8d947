// The crowbar: a short swing that strikes the first thing in front of the
// player, full force after a rest, with the sound of what it hit and a dent
// in the wall a moment later.
#include "arsenal.h"

#include "glock.h"
#include "library_data.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(weapon_crowbar, CCrowbar)

namespace {

enum { CROWBAR_IDLE = 0, CROWBAR_DRAW = 1, CROWBAR_HOLSTER = 2, CROWBAR_HIT_A = 6, CROWBAR_HIT_B = 8 };

constexpr float kCrowbarReach = 32;
constexpr float kCrowbarMissRefire = 0.5f;
constexpr float kCrowbarHitRefire = 0.25f;
constexpr float kCrowbarRetryDelay = 0.1f;
constexpr float kCrowbarSmackDelay = 0.2f;
constexpr float kCrowbarHolsterDelay = 0.5f;
constexpr float kCrowbarFarAway = 1000000;
constexpr int kCrowbarLoudSwing = 512;
constexpr int kCrowbarBodyHitVolume = 128;
const float kCrowbarHeadHullMins[3] = {-16, -16, -18};
const float kCrowbarHeadHullMaxs[3] = {16, 16, 18};

const char *const kCrowbarBodyHitSounds[] = {"weapons/cbar_hitbod1.wav", "weapons/cbar_hitbod2.wav",
                                      "weapons/cbar_hitbod3.wav"};
const char *const kCrowbarWallHitSounds[] = {"weapons/cbar_hit1.wav", "weapons/cbar_hit2.wav"};
const char *const kCrowbarSounds[] = {"weapons/cbar_hit1.wav",    "weapons/cbar_hit2.wav",
                                      "weapons/cbar_hitbod1.wav", "weapons/cbar_hitbod2.wav",
                                      "weapons/cbar_hitbod3.wav", "weapons/cbar_miss1.wav"};

#if !VT_CLIENT_WEAPONS
bool IsCrowbarCreature(CBaseEntity *entity) {
  const int kind = entity->Classify();
  return kind != CLASS_NONE && kind != CLASS_MACHINE;
}
#endif

// The swing's event, once per swing.
void PlaySwingEvent(CCrowbar &crowbar) {
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(FEV_FIRING, crowbar.m_pPlayer->edict(), crowbar.m_usCrowbarEvent, 0, zero, zero, 0, 0,
                            0, 0, 0, 0);
}

// Hollowmere's server shows and sounds a miss itself: the next of three miss
// animations on the counter the hits take theirs from, and the swish.
void ShowMiss(CCrowbar &crowbar) {
  static const int kMissAnims[] = {4, 5, 7};
  crowbar.SendWeaponAnim(kMissAnims[crowbar.m_iSwingCount++ % 3], 1, 0);
  const int pitch = 94 + RANDOM_LONG(0, 15);
  EMIT_SOUND_DYN(crowbar.m_pPlayer->edict(), CHAN_WEAPON, "weapons/cbar_miss1.wav", 1, ATTN_NORM, 0, pitch);
}

// A swing that met nothing: the first try waits the miss's time.
void TakeMissTiming(CCrowbar &crowbar, int first) {
  if (!first) return;
  crowbar.m_flNextPrimaryAttack = crowbar.GetNextAttackDelay(kCrowbarMissRefire);
  if (g_LibraryData.weapons.crowbar_miss_from_server) ShowMiss(crowbar);
  crowbar.m_pPlayer->SetAnimation(PLAYER_ATTACK1);
}

}  // namespace

void FindHullIntersection(const Vector &source, TraceResult &trace, const float *mins, const float *maxs,
                          edict_t *ignore) {
  const Vector hullEnd = trace.end_position;
  TraceResult line;
  UTIL_TraceLine(source, source + (hullEnd - source) * 2, dont_ignore_monsters, ignore, &line);
  if (line.fraction < 1.0f) {
    trace = line;
    return;
  }

  // Nothing on the line: the nearest of the box's corners that something stops.
  const float *const bounds[2] = {mins, maxs};
  float nearest = kCrowbarFarAway;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        const Vector corner = hullEnd + Vector(bounds[i][0], bounds[j][1], bounds[k][2]);
        UTIL_TraceLine(source, corner, dont_ignore_monsters, ignore, &line);
        if (line.fraction >= 1.0f) continue;
        const float distance = (line.end_position - source).Length();
        if (distance < nearest) {
          trace = line;
          nearest = distance;
        }
      }
    }
  }
}

void CCrowbar::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_CROWBAR);
  g_engfuncs.set_model(edict(), "models/w_crowbar.mdl");
  m_iClip = WEAPON_NOCLIP;
  FallInit();
}

VT_REPLACEABLE void CCrowbar::Precache() {
  g_engfuncs.precache_model("models/v_crowbar.mdl");
  g_engfuncs.precache_model("models/w_crowbar.mdl");
  g_engfuncs.precache_model("models/p_crowbar.mdl");
  for (const char *sound : kCrowbarSounds) g_engfuncs.precache_sound(sound);
#ifndef VT_QUILLARY  // Quillary's server shows and sounds the swing itself
  m_usCrowbarEvent = g_engfuncs.precache_event(1, "events/crowbar.sc");
#endif
}

int CCrowbar::GetItemInfo(ItemInfo *info) {
  return DescribeWeapon(info, STRING(pev->classname), nullptr, nullptr, WEAPON_CROWBAR);
}

int CCrowbar::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CCrowbar::Deploy() {
  return DefaultDeploy("models/v_crowbar.mdl", "models/p_crowbar.mdl", CROWBAR_DRAW, "crowbar", 0, 0);
}

void CCrowbar::Holster(int) {
#ifdef VT_QUILLARY
  m_iSwingState = kCrowbarAtRest;  // put away, it is lowered: drawn again it does not strike
#endif
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kCrowbarHolsterDelay;
  SendWeaponAnim(CROWBAR_HOLSTER, 1, 0);
}

void CCrowbar::SwingAgain() { Swing(0); }

void CCrowbar::Smack() { DecalGunshot(&m_trLastHit, BULLET_PLAYER_CROWBAR); }

TraceResult MeleeReach(CBasePlayer *player, Vector *source, Vector *end) {
  UTIL_MakeVectors(player->pev->v_angle);
  *source = player->GetGunPosition();
  *end = *source + Vector(gpGlobals->forward) * kCrowbarReach;

  TraceResult tr;
  UTIL_TraceLine(*source, *end, dont_ignore_monsters, player->edict(), &tr);
#if !VT_CLIENT_WEAPONS
  if (tr.fraction >= 1.0f) {
    // The line slipped past: a fatter trace catches edges and small things.
    UTIL_TraceHull(*source, *end, dont_ignore_monsters, head_hull, player->edict(), &tr);
    if (tr.fraction < 1.0f) {
      CBaseEntity *hit = CBaseEntity::Instance(tr.hit);
      if (!hit || hit->IsBSPModel())
        FindHullIntersection(*source, tr, kCrowbarHeadHullMins, kCrowbarHeadHullMaxs, player->edict());
      *end = tr.end_position;
    }
  }
#endif
  return tr;
}

bool CCrowbar::SwingLands(int first, TraceResult *tr, Vector *source, Vector *end) {
  *tr = MeleeReach(m_pPlayer, source, end);
  if (first) PlaySwingEvent(*this);
  if (tr->fraction >= 1.0f) {
    TakeMissTiming(*this, first);
    return false;
  }
  SendWeaponAnim(m_iSwingCount % 2 == 0 ? CROWBAR_HIT_A : CROWBAR_HIT_B, 1, 0);
  ++m_iSwingCount;
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  return true;
}

#if VT_CLIENT_WEAPONS

// The client swings once and always takes the miss: its trace hits nothing,
// and the server's answer replaces the timer on the next prediction.
void CCrowbar::PrimaryAttack() { Swing(1); }

int CCrowbar::Swing(int first) {
  Vector source, end;
  TraceResult tr;
  if (!SwingLands(first, &tr, &source, &end)) return 0;
  m_flNextPrimaryAttack = GetNextAttackDelay(kCrowbarHitRefire);
  return 1;
}

#else

VT_REPLACEABLE void CCrowbar::PrimaryAttack() {
  if (Swing(1)) return;
  // A miss tries once more a moment later, as the swing goes on (on the
  // framework's weapon clock: the next frame).
  SetThink(&CCrowbar::SwingAgain);
  SetNextThink(kCrowbarRetryDelay);
}

const MeleeSounds &CrowbarSounds() {
  static const MeleeSounds kSounds = {kCrowbarBodyHitSounds, kCrowbarWallHitSounds};
  return kSounds;
}

bool CrowbarBlow(CBasePlayer *player, TraceResult &tr, const Vector &source, const Vector &end, float damage,
                 TraceResult *wallHit, const MeleeSounds &sounds, EHANDLE *wallEntity) {
  float volumeFactor = 1;
  bool hitCreature = false;
  CBaseEntity *hit = CBaseEntity::Instance(tr.hit);
  if (hit) {
    ClearMultiDamage();
    hit->TraceAttack(player->pev, damage, gpGlobals->forward, &tr, DMG_CLUB);
    ApplyMultiDamage(player->pev, player->pev);

    if (IsCrowbarCreature(hit)) {
      const char *const *own = MeleeFleshSounds(hit);
      const char *const *flesh = own ? own : sounds.flesh;
      EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, flesh[RANDOM_LONG(0, 2)], 1, ATTN_NORM, 0, PITCH_NORM);
      player->m_iWeaponVolume = kCrowbarBodyHitVolume;
      if (!hit->IsAlive()) return false;
      volumeFactor = 0.1f;
      hitCreature = true;
    }
  }

  if (!hitCreature) {
    float volume = TEXTURETYPE_PlaySound(&tr, source, source + (end - source) * 2, BULLET_PLAYER_CROWBAR);
    if (WeaponsInMultiplayer()) volume = 1;
    const char *sound = sounds.wall[RANDOM_LONG(0, 1)];
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, sound, volume, ATTN_NORM, 0, 98 + RANDOM_LONG(0, 3));
    *wallHit = tr;
    if (wallEntity) wallEntity->Set(tr.hit);
  }

  player->m_iWeaponVolume = static_cast<int>(kCrowbarLoudSwing * volumeFactor);
  return true;
}

VT_REPLACEABLE const char *const *MeleeFleshSounds(CBaseEntity *) { return nullptr; }

VT_REPLACEABLE int CCrowbar::Swing(int first) {
  Vector source, end;
  TraceResult tr;
  if (!SwingLands(first, &tr, &source, &end)) {
    AfterSwing();
    return 0;
  }

  // A rested crowbar (its refire time counted down to the floor) strikes
  // with full force; quick follow-ups only with half, except in multiplayer.
  const bool rested = m_flNextPrimaryAttack + 1 == UTIL_WeaponTimeBase();
  float damage = gSkillData.sk_plr_crowbar;
  if (!WeaponsInMultiplayer() && !rested) damage *= 0.5f;
  if (!CrowbarBlow(m_pPlayer, tr, source, end, damage, &m_trLastHit)) {
    m_flNextPrimaryAttack = HitRefireTime();
    return 1;
  }
  SetThink(&CCrowbar::Smack);
  SetNextThink(kCrowbarSmackDelay);
  m_flNextPrimaryAttack = HitRefireTime();
  AfterSwing();
  return 1;
}

#endif

// The stock crowbar: a steady refire rate over uneven frames, and no idling
// of its own. The later revision defines these again.

VT_REPLACEABLE float CCrowbar::HitRefireTime() { return GetNextAttackDelay(kCrowbarHitRefire); }

VT_REPLACEABLE void CCrowbar::AfterSwing() {}

VT_REPLACEABLE void CCrowbar::WeaponIdle() { CBasePlayerWeapon::WeaponIdle(); }

// --- shared by the arsenal's weapons ----------------------------------------------

int DescribeWeapon(ItemInfo *info, const char *className, const char *ammo1, int max1, const char *ammo2, int max2,
                   int clip, int slot, int position, int id, int flags, int weight) {
  info->className = className;
  info->primaryAmmoName = ammo1;
  info->primaryAmmoMax = max1;
  info->secondaryAmmoName = ammo2;
  info->secondaryAmmoMax = max2;
  info->clipSize = clip;
  info->slot = slot;
  info->position = position;
  info->id = id;
  info->flags = flags;
  info->weight = weight;
  return 1;
}

void TakePlayerAmmo(CBasePlayer *player, int type, int count) {
  if (type >= 0 && type < MAX_PLAYER_AMMO_SLOTS) player->m_rgAmmo[type] -= count;
}
