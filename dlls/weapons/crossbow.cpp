// The crossbow and its bolts.
#include "crossbow.h"

#include "glock.h"
#include "library_data.h"
#include "player.h"
#include "profile_values.h"
#include "sentences.h"
#include "util.h"

// Fires bolts from a clip, either as flying entities or, zoomed in multiplayer, as an instant
// trace. Both shots pass through LoadShot, which spends the bolt and shows the shot, before the
// rest of FireBolt or FireSniperBolt runs. A flying bolt starts in LaunchBolt; BoltTouch then
// decides whether it wounds, sticks or vanishes, and in multiplayer ExplodeThink ends it with a
// blast. The zoom is held in the player's field of view, so Holster and Reload undo it through the
// SecondaryAttack toggle. Client builds run the weapon's timing and clip without the bolt entity.
LINK_ENTITY_TO_CLASS(weapon_crossbow, CCrossbow)
LINK_ENTITY_TO_CLASS(ammo_crossbow, CCrossbowAmmo)

namespace {

// These numbers are sequence indices in the view model, so they must match the order of its
// animations.
enum {
  CROSSBOW_IDLE1 = 0,
  CROSSBOW_IDLE2 = 1,  // empty
  CROSSBOW_FIDGET1 = 2,
  CROSSBOW_FIDGET2 = 3,  // empty
  CROSSBOW_FIRE_RELOADING = 4,
  CROSSBOW_FIRE_LAST = 6,
};

// The stock id. It selects the registry row, while m_iId holds the number WeaponId gives for it;
// the two can differ.
constexpr int kCrossbowId = 6;
constexpr int kCrossbowWorldBolts = 5;
constexpr int kCrossbowZoomFov = 20;
constexpr float kSniperCycle = 0.75f;
constexpr float kCrossbowReloadTime = 4.5f;
// The sine of two degrees.
constexpr float kAutoaim2Degrees = 0.0348995f;
constexpr float kSniperDamage = 120;
constexpr float kSniperRange = 8192;
constexpr float kBoltSpeedAir = 2000;
constexpr float kBoltSpeedWater = 1000;

// Sends a bolt on its way; the client predicts none.
void LaunchBolt(CBasePlayer *shooter, const Vector &start, const Vector &angles, const Vector &velocity);

}  // namespace

void CCrossbow::Spawn() {
  Precache();
  m_iId = WeaponId(kCrossbowId);
  g_engfuncs.set_model(edict(), "models/w_crossbow.mdl");
  m_iDefaultAmmo = kCrossbowWorldBolts;
  FallInit();
}

void CCrossbow::Precache() {
  g_engfuncs.precache_model("models/w_crossbow.mdl");
  g_engfuncs.precache_model("models/v_crossbow.mdl");
  g_engfuncs.precache_model("models/p_crossbow.mdl");
  g_engfuncs.precache_sound(kCrossbowFireSound);
  PrecacheOwnSounds();
  g_engfuncs.precache_sound("weapons/xbow_reload1.wav");
  // The engine takes new precache entries only while a level loads, so the bolt's models and
  // sounds are registered here, well before the first bolt spawns.
  UTIL_PrecacheOther("crossbow_bolt");
  // The older revision's crossbow has no firing events.
  if (kWeaponPrediction) {
    m_usCrossbowEvent = g_engfuncs.precache_event(1, "events/crossbow1.sc");
    m_usCrossbowSniperEvent = g_engfuncs.precache_event(1, "events/crossbow2.sc");
  }
}

int CCrossbow::GetItemInfo(ItemInfo *info) {
  // Set here as well as in Spawn, so the id does not depend on Spawn having run first.
  m_iId = WeaponId(kCrossbowId);
  return DescribeWeapon(info, STRING(pev->classname), "bolts", nullptr, kCrossbowId);
}

int CCrossbow::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

// The stock crossbow sounds only the stock reload.
VT_REPLACEABLE void CCrossbow::PrecacheOwnSounds() {}

int CCrossbow::Deploy() {
  return DefaultDeploy("models/v_crossbow.mdl", "models/p_crossbow.mdl",
                       m_iClip ? kCrossbowDrawLoaded : kCrossbowDrawEmpty, "bow", 0, 0);
}

void CCrossbow::Holster(int skiplocal) {
  m_fReloading = 0;
  // SecondaryAttack is a toggle: without this test, putting away an unzoomed crossbow would zoom
  // it in.
  if (m_pPlayer->pev->fov != 0) SecondaryAttack();
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(m_iClip ? kCrossbowHolsterLoaded : kCrossbowHolsterEmpty, 1, 0);
}

void CCrossbow::PrimaryAttack() {
  // In single player a zoomed shot is still a flying bolt.
  if (m_fZoomed && WeaponsInMultiplayer())
    FireSniperBolt();
  else
    FireBolt();
}

bool CCrossbow::LoadShot(bool sniper) {
  if (m_iClip == 0) {
    PlayEmptySound();
    return false;
  }
  m_pPlayer->m_iWeaponVolume = 200;
  // The bolt is taken before the feedback, so ShotFeedback sees what remains: firing from a clip
  // of 1 shows it 0, the last bolt.
  --m_iClip;
  ShotFeedback(sniper);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  return true;
}

#ifdef VT_OLDER_BASE
// The older revision shows the shot from the server: the zoomed shot's
// report, then the string drawn again for the next bolt, or the last bolt's
// animation. Each sound at its own random volume and pitch.
void CCrossbow::ShotFeedback(bool sniper) {
  const auto sound = [this](int channel, const char *sample) {
    const float volume = RANDOM_FLOAT(0.95f, 1);  // the volume is drawn first, then the pitch
    const int pitch = 93 + RANDOM_LONG(0, 15);
    EMIT_SOUND_DYN(m_pPlayer->edict(), channel, sample, volume, ATTN_NORM, 0, pitch);
  };
  if (sniper) sound(CHAN_WEAPON, "weapons/xbow_fire1.wav");
  if (m_iClip) {
    sound(CHAN_ITEM, "weapons/xbow_reload1.wav");
    SendWeaponAnim(CROSSBOW_FIRE_RELOADING, 1, 0);
  } else {
    SendWeaponAnim(CROSSBOW_FIRE_LAST, 1, 0);
  }
}
#else
void CCrossbow::ShotFeedback(bool sniper) {
  const Vector zero(0, 0, 0);
  // The event handles are precached under this same condition. The event carries the bolts left
  // after the shot.
  if (kWeaponPrediction)
    g_engfuncs.playback_event(FEV_FIRING, m_pPlayer->edict(), sniper ? m_usCrossbowSniperEvent : m_usCrossbowEvent,
                              0, zero, zero, 0, 0, m_iClip, 0, 0, 0);
}
#endif

VT_REPLACEABLE void CCrossbow::AfterBolt() {}

VT_REPLACEABLE void CCrossbow::SniperShotLands(const TraceResult &, CBaseEntity *, bool) {}

void CCrossbow::FireBolt() {
  if (!LoadShot(false)) return;

  Vector aim = m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle;
  // The vectors are built before the pitch is flipped. With a view pitch of -10 the bolt flies
  // along -10 while its model gets +10; flipping first would send it the wrong way.
  UTIL_MakeVectors(aim);
  aim.x = -aim.x;  // the bolt's model pitches the other way
  const Vector start = m_pPlayer->GetGunPosition() - Vector(gpGlobals->up) * 2;
  // Copied, because a later UTIL_MakeVectors overwrites the global vectors.
  const Vector direction = gpGlobals->forward;
  const float speed = HeadUnderWater(m_pPlayer->pev) ? kBoltSpeedWater : kBoltSpeedAir;
  LaunchBolt(m_pPlayer, start, aim, direction * speed);

  // The suit reports empty only when both the clip and the reserve are used up.
  if (m_iClip == 0 && m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0) m_pPlayer->SetSuitUpdate("!HEV_AMO0", 0, 0);

  m_flNextPrimaryAttack = GetNextAttackDelay(g_LibraryData.weapons.crossbow_cycle);
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + g_LibraryData.weapons.crossbow_cycle;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + (m_iClip != 0 ? 5.0f : 0.75f);
  AfterBolt();
}

void CCrossbow::FireSniperBolt() {
  // Set before the clip is checked, so an empty click also waits the 0.75 seconds.
  m_flNextPrimaryAttack = GetNextAttackDelay(kSniperCycle);
  if (!LoadShot(true)) return;

  UTIL_MakeVectors(m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle);
  const Vector start = m_pPlayer->GetGunPosition() - Vector(gpGlobals->up) * 2;
  const Vector direction = gpGlobals->forward;
  TraceResult tr;
  UTIL_TraceLine(start, start + direction * kSniperRange, dont_ignore_monsters, m_pPlayer->edict(), &tr);
  CBaseEntity *hit = tr.hit ? CBaseEntity::Instance(tr.hit) : nullptr;
  const bool hurt = hit && hit->pev->takedamage != DAMAGE_NO;
  // Runs for walls and misses too, and ahead of the damage, so the target is still as the shot
  // found it.
  SniperShotLands(tr, hit, hurt);
  if (!hurt) return;
  // TraceAttack only gathers damage and ApplyMultiDamage delivers it. Clearing first keeps earlier
  // leftovers out of this hit.
  ClearMultiDamage();
  hit->TraceAttack(m_pPlayer->pev, kSniperDamage, direction, &tr, DMG_BULLET | DMG_NEVERGIB);
  ApplyMultiDamage(pev, m_pPlayer->pev);
}

void CCrossbow::SecondaryAttack() {
  // The field of view decides, with 0 meaning unzoomed: 0 becomes 20 and 20 goes back to 0. The
  // player's two fields and m_fZoomed are written together to stay in step.
  const int zoomed = m_pPlayer->pev->fov != 0 ? 0 : 1;
  m_pPlayer->m_iFOV = zoomed ? kCrossbowZoomFov : 0;
  m_pPlayer->pev->fov = static_cast<float>(m_pPlayer->m_iFOV);
  m_fZoomed = zoomed;
  m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + 1.0f;
}

void CCrossbow::Reload() {
  // Checked before the zoom is dropped, so a reload that cannot happen leaves the zoom alone.
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == ArsenalRow(kCrossbowId).clip) return;
  if (m_pPlayer->pev->fov != 0) SecondaryAttack();
  if (DefaultReload(ArsenalRow(kCrossbowId).clip, kCrossbowReload, kCrossbowReloadTime, 0)) {
    const float volume = RANDOM_FLOAT(0.95f, 1.0f);
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_ITEM, "weapons/xbow_reload1.wav", volume, ATTN_NORM, 0,
                   93 + RANDOM_LONG(0, 0xF));
  }
}

void CCrossbow::WeaponIdle() {
  m_pPlayer->GetAutoaimVector(kAutoaim2Degrees);
  ResetEmptySound();
  if (!(m_flTimeWeaponIdle < UTIL_WeaponTimeBase())) return;

  // The draw uses the player's shared seed, so client and server pick the same animation. PlayIdle
  // has to move the idle time on, or the next call would start an animation again.
  PlayIdle(UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1));
}

// Loaded or empty, the stock crossbow idles or fidgets, the fidget for the
// length of its animation.
VT_REPLACEABLE void CCrossbow::PlayIdle(float r) {
  // Three draws in four give the plain idle, which holds for 10 to 15 seconds.
  if (r <= 0.75f) {
    SendWeaponAnim(m_iClip ? CROSSBOW_IDLE1 : CROSSBOW_IDLE2, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
  } else if (m_iClip) {
    SendWeaponAnim(CROSSBOW_FIDGET1, 1, 0);
    // 90 frames at 30 a second, 3 seconds.
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 90.0f / 30.0f;
  } else {
    SendWeaponAnim(CROSSBOW_FIDGET2, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 80.0f / 30.0f;
  }
}

// --- its bolts on the ground ------------------------------------------------------------

void CCrossbowAmmo::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_crossbow_clip.mdl");
  CBasePlayerAmmo::Spawn();
}

void CCrossbowAmmo::Precache() {
  g_engfuncs.precache_model("models/w_crossbow_clip.mdl");
  g_engfuncs.precache_sound("items/9mmclip1.wav");
}

int CCrossbowAmmo::AddAmmo(CBaseEntity *other) {
  // One pickup is worth a full clip, 5 bolts up to 50 in the stock row. A result of -1 means none
  // were taken, so there is no sound and 0 is returned.
  if (other->GiveAmmo(ArsenalRow(kCrossbowId).clip, "bolts", ArsenalRow(kCrossbowId).max1) == -1) return 0;
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  return 1;
}

// --- the bolt --------------------------------------------------------------------------------

#if VT_CLIENT_WEAPONS
namespace {
void LaunchBolt(CBasePlayer *, const Vector &, const Vector &, const Vector &) {}
}  // namespace
#else
#include "skilldata.h"

LINK_ENTITY_TO_CLASS(crossbow_bolt, CCrossbowBolt)

namespace {

// Engine move type that carries an entity along with its `aiment`.
constexpr int kMovetypeCompound = 14;
constexpr float kBoltStuckTime = 10;
constexpr float kBoltBlastRadius = 128;
constexpr int kBoltBlastFrameRate = 15;

const char *const kBoltBodyHits[] = {"weapons/xbow_hitbod1.wav", "weapons/xbow_hitbod2.wav"};

void LaunchBolt(CBasePlayer *shooter, const Vector &start, const Vector &angles, const Vector &velocity) {
  CCrossbowBolt *bolt = CCrossbowBolt::BoltCreate();
  if (!bolt) return;
  bolt->pev->origin = start;
  bolt->pev->angles = angles;
  // The engine does not collide an entity with its owner, so the bolt leaves the shooter without
  // touching them.
  bolt->pev->owner = shooter->edict();
  bolt->m_hShooter = shooter;
  bolt->pev->velocity = velocity;
  bolt->pev->speed = velocity.Length();
  bolt->pev->avelocity.z = 10;
}

}  // namespace

CCrossbowBolt *CCrossbowBolt::BoltCreate() {
  CCrossbowBolt *bolt = GetClassPtr(static_cast<CCrossbowBolt *>(nullptr));
  if (!bolt) return nullptr;
  bolt->pev->classname = MAKE_STRING("crossbow_bolt");
  // Spawn runs before the caller places the bolt, so LaunchBolt fills in position, angles and
  // velocity afterwards.
  bolt->Spawn();
  return bolt;
}

void CCrossbowBolt::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  pev->gravity = 0.5f;
  g_engfuncs.set_model(edict(), "models/crossbow_bolt.mdl");
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  SetTouch(&CCrossbowBolt::BoltTouch);
  SetThink(&CCrossbowBolt::BubbleThink);
  SetNextThink(0.2f);
}

void CCrossbowBolt::Precache() {
  g_engfuncs.precache_model("models/crossbow_bolt.mdl");
  for (const char *sound : kBoltBodyHits) g_engfuncs.precache_sound(sound);
  g_engfuncs.precache_sound("weapons/xbow_fly1.wav");
  g_engfuncs.precache_sound("weapons/xbow_hit1.wav");
  g_engfuncs.precache_sound("fvox/beep.wav");
  g_engfuncs.precache_model("sprites/streak.spr");
}

// The handle is not saved: the restored owner field names the shooter.
int CCrossbowBolt::Restore(CRestore &restore) {
  if (!CBaseEntity::Restore(restore)) return 0;
  m_hShooter.Set(pev->owner);
  return 1;
}

void CCrossbowBolt::BubbleThink() {
  SetNextThink(0.1f);
  // The trail covers the last tenth of a second of flight: 100 units at the underwater speed of
  // 1000.
  if (UTIL_InWater(pev)) UTIL_BubbleTrail(pev->origin - pev->velocity * 0.1f, pev->origin, 1);
}

void CCrossbowBolt::StickIn() {
  // Taken before the velocity is cleared below, since the back-off and the angles both need it.
  const Vector direction = UnitOrUp(pev->velocity);
  // It backs off along its flight before it stays, or stays where it touched.
  const float backOff = g_LibraryData.weapons.bolt_back_off;
  if (backOff != 0) UTIL_SetOrigin(pev, pev->origin - direction * backOff);
  pev->angles = UTIL_VecToAngles(direction);
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_FLY;
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity.z = 0;
  pev->angles.z = static_cast<float>(RANDOM_LONG(0, 360));
  // Replaces the immediate think BoltTouch has just set, so the removal waits 10 seconds.
  SetNextThink(kBoltStuckTime);
}

void CCrossbowBolt::BoltTouch(CBaseEntity *other) {
  // One touch only: a bolt that stays in place must not strike again.
  SetTouch(nullptr);
  SetThink(nullptr);

  if (other->pev->takedamage != DAMAGE_NO) {
    // Copied at once, because later traces overwrite the global one.
    TraceResult tr = UTIL_GetGlobalTrace();
    edict_t *shooter = LiveOwner(pev, m_hShooter);
    entvars_t *attacker = shooter ? VARS(shooter) : nullptr;
    const Vector direction = UnitOrUp(pev->velocity);
    ClearMultiDamage();
    if (other->IsPlayer())
      other->TraceAttack(attacker, gSkillData.sk_plr_xbow_bolt_client, direction, &tr, DMG_NEVERGIB);
    else
      other->TraceAttack(attacker, gSkillData.sk_plr_xbow_bolt_monster, direction, &tr, DMG_BULLET | DMG_NEVERGIB);
    ApplyMultiDamage(pev, attacker);

    pev->velocity = Vector(0, 0, 0);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, kBoltBodyHits[RANDOM_LONG(0, 1)], 1, ATTN_NORM, 0, PITCH_NORM);
    // Single player ends the bolt here; in multiplayer it must survive until ExplodeThink.
    if (!WeaponsInMultiplayer()) Killed(pev, GIB_NEVER);
  } else {
    const float volume = RANDOM_FLOAT(0.95f, 1.0f);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/xbow_hit1.wav", volume, ATTN_NORM, 0, 98 + RANDOM_LONG(0, 7));
    // Removal at the next think is the default, for surfaces the bolt does not stick in. StickIn
    // must come after this to put it off.
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
    if (FClassnameIs(other->pev, "worldspawn")) {
      StickIn();
    } else if (g_fIsPellar3D && (other->pev->movetype == MOVETYPE_PUSH || other->pev->movetype == MOVETYPE_PUSHSTEP)) {
      StickIn();
      // Set after StickIn, which resets the move type to MOVETYPE_FLY. The bolt then travels with
      // the moving brush.
      pev->movetype = kMovetypeCompound;
      pev->aiment = other->edict();
    }
    if (UTIL_PointContents(pev->origin) != CONTENTS_WATER) UTIL_Sparks(pev->origin);
  }

  if (WeaponsInMultiplayer()) {
    // Replaces any removal set above, so a stuck bolt explodes after 0.1 seconds instead of
    // staying for 10.
    SetThink(&CCrossbowBolt::ExplodeThink);
    SetNextThink(0.1f);
  }
}

void CCrossbowBolt::ExplodeThink() {
  const int contents = UTIL_PointContents(pev->origin);
  pev->dmg = kBoltBlastDamage;
  UTIL_TempExplosion(MSG_PVS, pev->origin, contents == CONTENTS_WATER ? g_sModelIndexWExplosion : g_sModelIndexFireball,
                     kBoltBlastScale, kBoltBlastFrameRate, 0);
  edict_t *shooter = LiveOwner(pev, m_hShooter);
  entvars_t *attacker = shooter ? VARS(shooter) : nullptr;
  // Cleared once the attacker is known: traces skip a bolt's owner, so the blast would otherwise
  // miss the shooter.
  pev->owner = nullptr;
  RadiusDamage(pev->origin, pev, attacker, pev->dmg, kBoltBlastRadius, 0, DMG_BLAST | DMG_ALWAYSGIB);
  UTIL_Remove(this);
}
#endif
