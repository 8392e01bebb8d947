// The shock rifle: an alien weapon with ten charges that come back by
// themselves, each fired as a glowing bolt that bursts on contact; under
// water it discharges into its holder. Beside it the shock ball, which only a
// map or a creation by name makes.
#include "zombie_weapons.h"

#include "glock.h"
#include "player.h"
#include "skilldata.h"
#include "util.h"
#if !VT_CLIENT_WEAPONS
#include "effects.h"
#endif

// Runs a weapon that recharges itself and the two projectiles that share its blast code; the
// projectiles exist only in the server build. A shot first tops up the charges, then creates the
// bolt by class name with the player as owner and gives it its speed. On contact a projectile
// deals a hit of zero damage to what can be hurt, then Burst deals the real damage, leaves a mark
// and removes it. The charges are the holder's ammo count, and no timer refills them: firing and
// idling both call Reload, which catches up on the time passed. Beams and glows are entities of
// their own, so they must be taken down with their projectile.
LINK_ENTITY_TO_CLASS(weapon_shockrifle, CShockRifle)
#if !VT_CLIENT_WEAPONS
LINK_ENTITY_TO_CLASS(shock, CShock)
LINK_ENTITY_TO_CLASS(shockball, CShockball)
#endif

namespace shock_arms {

enum { SHOCK_IDLE1 = 0, SHOCK_DRAW = 2, SHOCK_HOLSTER = 3, SHOCK_IDLE3 = 4 };
constexpr int kFullCharge = 10;
constexpr float kRechargeStep = 0.7f;
constexpr float kRechargeAfterShot = 0.5f;
constexpr float kBoltSpeed = 1500;
const Vector kShockLight(201, 236, 255);
// The glow of a shock ball: additive, undimmed, not drawn for the local host.
constexpr int kGlowRenderAdditive = 5;
constexpr int kGlowNoDissipation = 14;
constexpr int kSkipLocalHost = 0x100;

const char *const kRifleSounds[] = {"weapons/shock_draw.wav", "weapons/shock_fire.wav", "weapons/shock_impact.wav",
                                    "weapons/shock_recharge.wav", "weapons/shock_discharge.wav"};

// The count lives with the holder, so m_pPlayer must be set before this is called. Callers change
// the count through the pointer and test it for null first.
int *Charges(CShockRifle &rifle) {
  return AmmoCount(rifle.m_pPlayer->m_rgAmmo, rifle.m_iPrimaryAmmoType);
}

#if !VT_CLIENT_WEAPONS
// The flash of a burst, seen by the clients that may see its point.
void BurstLight(const Vector &origin) {
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, origin, nullptr);
  g_engfuncs.write_byte(TE_DLIGHT);
  WriteCoords(origin);
  // Radius and life go out in tens of units and tenths of a second: 108 is 1080 units, and the 1
  // after the colour is 0.1 seconds.
  g_engfuncs.write_byte(108);
  g_engfuncs.write_byte(static_cast<int>(kShockLight.x));
  g_engfuncs.write_byte(static_cast<int>(kShockLight.y));
  g_engfuncs.write_byte(static_cast<int>(kShockLight.z));
  g_engfuncs.write_byte(1);
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();
}

// A projectile's touch on what takes damage: a traced hit of no damage of its
// own, whose blast follows. Without an owner the projectile is its own
// attacker, so no damage code meets a missing one.
void TouchHit(CBaseEntity *projectile, CBaseEntity *other, int damageBits) {
  entvars_t *owner = VARS(projectile->pev->owner);
  entvars_t *attacker = owner ? owner : projectile->pev;
  // Copied before anything else, since the global trace describes this touch only until the next
  // trace overwrites it.
  TraceResult tr = UTIL_GetGlobalTrace();
  // TraceAttack adds to a shared damage tally, so leftovers are cleared before it and the result
  // is handed out after it.
  ClearMultiDamage();
  other->TraceAttack(attacker, 0, UnitOrUp(projectile->pev->velocity), &tr, damageBits);
  ApplyMultiDamage(projectile->pev, attacker);
}

// The blast that ends a projectile: its owner let go first, then the damage
// around it and a scorch where it flew.
void Burst(CBaseEntity *projectile, float radius, int firstDecal, int decalChoices) {
  entvars_t *pev = projectile->pev;
  BurstLight(pev->origin);
  entvars_t *owner = VARS(pev->owner);
  // Traces pass through the owner of the entity they ignore, so with the owner still set the blast
  // could not reach him. The pointer is read beforehand because he is still the attacker.
  pev->owner = nullptr;
  RadiusDamage(pev->origin, pev, owner, pev->dmg, radius, CLASS_ALIEN_BIOWEAPON, DMG_BLAST | DMG_ALWAYSGIB);
  TraceResult tr;
  // The trace looks ahead by ten seconds of flight, 15000 units for a bolt at 1500. A projectile
  // with no velocity gets a trace of no length.
  UTIL_TraceLine(pev->origin, pev->origin + pev->velocity * 10, dont_ignore_monsters, projectile->edict(), &tr);
  // The bolt passes 37 and 3, giving decals 37 to 39; the ball passes 11 and 2, giving 11 or 12.
  const int decal = firstDecal + RANDOM_LONG(0, decalChoices - 1);
  UTIL_DecalTrace(&tr, decal);
  UTIL_Remove(projectile);
}

// A projectile's common start: flying, solid, hurtable by one point.
void StartProjectile(CBaseEntity *projectile, const char *model) {
  entvars_t *pev = projectile->pev;
  projectile->Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  pev->takedamage = DAMAGE_YES;
  pev->flags |= FL_MONSTER;
  pev->health = 1;
  g_engfuncs.set_model(projectile->edict(), model);
  // Must follow set_model, which gives the entity the model's own bounds; the empty box makes it
  // collide as a point.
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
}

// Emptying the handle makes a second call harmless, which the bolt needs: it clears its beams when
// it explodes and again when it is removed.
template <class T>
void RemoveHeld(THandle<T> &held) {
  if (held) UTIL_Remove(held);
  held = nullptr;
}
#endif

}  // namespace shock_arms

using namespace shock_arms;

// --- the rifle ----------------------------------------------------------------------------

void CShockRifle::Spawn() {
  Precache();
  m_iId = WEAPON_SHOCKRIFLE;
  g_engfuncs.set_model(edict(), "models/w_shock_rifle.mdl");
  pev->sequence = 0;
  pev->animtime = gpGlobals->time + 0.1f;
  pev->framerate = 1;
  m_iDefaultAmmo = kFullCharge;
  FallInit();
}

void CShockRifle::Precache() {
  g_engfuncs.precache_model("models/v_shock.mdl");
  g_engfuncs.precache_model("models/w_shock_rifle.mdl");
  g_engfuncs.precache_model("models/p_shock.mdl");
  for (const char *sound : kRifleSounds) g_engfuncs.precache_sound(sound);
  m_iBeamSprite = g_engfuncs.precache_model("sprites/plasma.spr");
  m_usShockFire = g_engfuncs.precache_event(1, "events/shock.sc");
  // The bolt's models and sounds must be registered while the map loads, because the first bolt is
  // only created during play.
  UTIL_PrecacheOther("shock");
}

int CShockRifle::GetItemInfo(ItemInfo *info) {
  // The id is set here as well as in Spawn, so it is right even on an instance that has not
  // spawned.
  return DescribeWeapon(info, STRING(pev->classname), "shock", nullptr, m_iId = WEAPON_SHOCKRIFLE);
}

int CShockRifle::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
#if !VT_CLIENT_WEAPONS
  // A refused pickup has already returned, so it changes no charges. In multiplayer an accepted
  // one starts at ten, whatever the count was.
  if (int *charges = Charges(*this); charges && WeaponsInMultiplayer()) *charges = kFullCharge;
#endif
  return SendWeaponPickup(player, m_iId);
}

int CShockRifle::Deploy() { return DefaultDeploy("models/v_shock.mdl", "models/p_shock.mdl", SHOCK_DRAW, "hive", 0, 0); }

void CShockRifle::Holster(int) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(SHOCK_HOLSTER, 1, 0);
  // Put away empty, it keeps one charge for the next selection.
  if (int *charges = Charges(*this); charges && *charges == 0) *charges = 1;
}

void CShockRifle::Reload() {
  int *charges = Charges(*this);
  if (!charges || *charges >= kFullCharge) return;
  // A recharge time long past refills several charges at once, one sound each.
  while (m_flRechargeTime < gpGlobals->time) {
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/shock_recharge.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    ++*charges;
    // Stepping from the old due time keeps the remainder. After a shot at 10.0 the first charge is
    // due at 10.5; a call at 12.0 grants those of 10.5, 11.2 and 11.9 and leaves 12.6 as the next.
    m_flRechargeTime += kRechargeStep;
    if (*charges >= kFullCharge) break;
  }
}

void CShockRifle::PrimaryAttack() {
  // Charges already due are counted before the empty check below, so a rifle that has just
  // regained one can fire.
  Reload();
  CBasePlayer *player = m_pPlayer;
  if (player->pev->waterlevel == 3) {
#if !VT_CLIENT_WEAPONS
    // The discharge goes into its holder; no bolt, no charge used.
    entvars_t *world = VARS(INDEXENT(0));
    // Entity 0 is the world; as inflictor and attacker it keeps the holder from being named as the
    // source of his own damage.
    player->TakeDamage(world, world, 255, DMG_SHOCK);
    UTIL_ScreenFade(player, kShockLight, 2, 0.5f, 128, 0);
#endif
    return;
  }
  int *charges = Charges(*this);
  if (!charges || *charges <= 0) return;

  player->SetAnimation(PLAYER_ATTACK1);
  const Vector zero(0, 0, 0);
  g_engfuncs.playback_event(0, player->edict(), m_usShockFire, 0, zero, zero, 0, 0, 0, m_iBeamSprite, 0, 0);
  const float volume = RANDOM_FLOAT(0.95f, 1.0f);
  const int pitch = 93 + RANDOM_LONG(0, 15);
  EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/shock_fire.wav", volume, ATTN_NORM, 0, pitch);

  Vector angles = player->pev->v_angle + player->pev->punchangle;
  UTIL_MakeVectors(angles);
  // View pitch is positive downwards and model pitch the other way: a look 30 degrees down gives
  // the bolt -30. The flip must come after UTIL_MakeVectors, which expects the view's sign.
  angles.x = -angles.x;
  // Copied because the global vectors may be overwritten while the bolt is created, and its
  // velocity is set after that.
  const Vector forward = gpGlobals->forward;
  // The bolt starts 16 units ahead, 16 to the right and 12 below the eye line, and flies parallel
  // to the view rather than towards the crosshair.
  [[maybe_unused]] const Vector start = player->GetGunPosition() + forward * 16 + Vector(gpGlobals->right) * 16 -
                       Vector(gpGlobals->up) * 12;
#if !VT_CLIENT_WEAPONS
  // The owner has to be passed here, since the bolt's Spawn picks its damage from it. If creation
  // fails, the charge is still spent.
  if (CBaseEntity *bolt = CBaseEntity::Create("shock", start, angles, player->edict()))
    bolt->pev->velocity = forward * kBoltSpeed;
#endif
  // Each shot puts the next charge half a second off. Shots come 0.25 seconds apart, so steady
  // fire regains nothing and ten charges are gone 2.25 seconds after the first shot.
  m_flRechargeTime = gpGlobals->time + kRechargeAfterShot;
  --*charges;
  player->m_iWeaponVolume = 200;
  player->m_iWeaponFlash = 128;
  m_flNextPrimaryAttack += 0.25f;
  // Adding to the old time keeps an even rate: due at 5.0 and fired at 5.02, the next shot is at
  // 5.25. After a pause, say firing at 6.0, that sum lies in the past, so the delay counts from
  // now, giving 6.25.
  if (m_flNextPrimaryAttack < UTIL_WeaponTimeBase()) m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.25f;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 0.5f;
}

void CShockRifle::WeaponIdle() {
  // Stands before the idle timer check, or charges would come back only when an idle animation is
  // due.
  Reload();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  // The shared seed lets client and server draw the same number and so choose the same animation.
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  const bool calm = r <= 0.75f;
  SendWeaponAnim(calm ? SHOCK_IDLE1 : SHOCK_IDLE3, 1, 0);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + (calm ? 5 : 4);
}

#if !VT_CLIENT_WEAPONS

// --- the bolt -----------------------------------------------------------------------------

CShock *CShock::ShockCreate() {
  // Spawn has run without an owner by the time this returns, so the damage is 0. Setting an owner
  // later does not change it; the caller must set pev->dmg too.
  return static_cast<CShock *>(CBaseEntity::Create("shock", Vector(0, 0, 0), Vector(0, 0, 0), nullptr));
}

void CShock::Precache() {
  g_engfuncs.precache_model("models/shock_effect.mdl");
  g_engfuncs.precache_sound("weapons/shock_fire.wav");
  g_engfuncs.precache_sound("weapons/shock_impact.wav");
  g_engfuncs.precache_model("sprites/plasma.spr");
  g_engfuncs.precache_model("sprites/glow02.spr");
}

void CShock::Spawn() {
  StartProjectile(this, "models/shock_effect.mdl");
  BlastOn();
  SetTouch(&CShock::ShockTouch);
  CBaseEntity *owner = pev->owner ? CBaseEntity::Instance(pev->owner) : nullptr;
  // Only a bolt owned by a player takes its damage from the skill settings. Any other maker must
  // set pev->dmg after creation, or the blast deals nothing.
  if (owner && (owner->pev->flags & FL_CLIENT))
    pev->dmg = WeaponsInMultiplayer() ? gSkillData.sk_plr_shockm : gSkillData.sk_plr_shock;
  else
    pev->dmg = 0;
  pev->gravity = 0.5f;
}

int CShock::Classify() {
  return pev->owner && (pev->owner->v.flags & FL_CLIENT) ? CLASS_PLAYER_BIOWEAPON : CLASS_ALIEN_BIOWEAPON;
}

void CShock::BlastOn() {
  struct Look {
    THandle<CBeam> *held;
    int noise;
    int r, g, b;
  } const beams[] = {{&m_pBeam, 20, 35, 214, 177}, {&m_pNoise, 65, 255, 255, 173}};
  for (const Look &look : beams) {
    CBeam *beam = CBeam::BeamCreate("sprites/plasma.spr", 30);
    if (!beam) continue;
    // Both ends are tied to the bolt itself, at two different attachments, so the beam travels
    // with it.
    beam->EntsInit(entindex(), entindex());
    beam->SetStartAttachment(1);
    beam->SetEndAttachment(2);
    beam->SetBrightness(190);
    beam->SetScrollRate(20);
    beam->SetNoise(look.noise);
    beam->SetFlags(BEAM_FSHADEOUT);
    beam->SetColor(look.r, look.g, look.b);
    *look.held = beam;
  }
}

void CShock::BlastOff() {
  RemoveHeld(m_pBeam);
  RemoveHeld(m_pNoise);
}

void CShock::UpdateOnRemove() {
  CBaseMonster::UpdateOnRemove();
  // Covers a bolt removed without exploding, whose beams would otherwise stay behind.
  BlastOff();
}

void CShock::ShockTouch(CBaseEntity *other) {
  SetThink(nullptr);
  // Removal is not immediate, so the touch is cleared first to keep a second contact from setting
  // off another blast.
  SetTouch(nullptr);
  if (other->pev->takedamage) {
    // The hit itself deals nothing: the blast that follows does.
    TouchHit(this, other, DMG_BULLET | DMG_NEVERGIB);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/shock_impact.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  }
  UTIL_Sparks(pev->origin);
  // Must come after the hit above, which names the owner as attacker; the burst clears the owner.
  ExplodeThink();
}

void CShock::ExplodeThink() {
  BlastOff();
  EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/shock_impact.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  Burst(this, 16, 37, 3);
}

// --- the ball -------------------------------------------------------------------------------

CShockball *CShockball::ShockballCreate() {
  return static_cast<CShockball *>(CBaseEntity::Create("shockball", Vector(0, 0, 0), Vector(0, 0, 0), nullptr));
}

void CShockball::Precache() {
  g_engfuncs.precache_model("models/sprite.mdl");
  g_engfuncs.precache_model("sprites/glow02.spr");
  m_iBeamSprite = g_engfuncs.precache_model("sprites/plasma.spr");
}

void CShockball::Spawn() {
  StartProjectile(this, "models/sprite.mdl");
  BlastOn();
  SetThink(&CShockball::FlyThink);
  SetTouch(&CShockball::ShockballTouch);
  SetNextThink(0.1f);
  ResetSequenceInfo();
}

void CShockball::FlyThink() {
  StudioFrameAdvance();
  // Every call adds one more arc. With a call each 0.1 seconds and arcs that last one second,
  // about ten hang on a flying ball at once.
  BlastOn();
  SetNextThink(0.1f);
}

void CShockball::BlastOn() {
  const float x = RANDOM_FLOAT(-1, 1);
  const float y = RANDOM_FLOAT(-1, 1);
  const float z = RANDOM_FLOAT(-1, 1);
  TraceResult tr;
  // The arc ends where this random line meets the world, or in mid-air 90 units out. Monsters do
  // not stop it.
  UTIL_TraceLine(pev->origin, pev->origin + UnitOrUp(Vector(x, y, z)) * 90, ignore_monsters, nullptr, &tr);
  if (CBeam *arc = CBeam::BeamCreate("sprites/plasma.spr", 200)) {
    arc->PointEntInit(tr.end_position, entindex());
    arc->SetStartPos(tr.end_position);
    arc->SetEndEntity(entindex());
    arc->SetColor(255, 0, 255);
    arc->SetNoise(65);
    arc->SetBrightness(255);
    arc->SetWidth(30);
    arc->SetScrollRate(35);
    // No handle keeps the arcs, so BlastOff does not touch them; each removes itself when its
    // second is up.
    arc->SetThink(&CBaseEntity::SUB_Remove);
    arc->SetNextThink(1.0f);
  }
  SetNextThink(0.1f);
  // The glow is made once and then kept, so later calls only add arcs.
  if (m_pSprite) return;
  CSprite *glow = CSprite::SpriteCreate("sprites/glow02.spr", pev->origin, 0);
  if (!glow) return;
  if (edict()) glow->SetAttachment(edict(), 0);
  glow->pev->scale = 0.5f;
  glow->pev->rendermode = kGlowRenderAdditive;
  glow->pev->renderamt = 64;
  glow->pev->rendercolor = Vector(255, 255, 255);
  glow->pev->renderfx = kGlowNoDissipation;
  // This flag keeps the glow out of saved games.
  glow->pev->spawnflags |= SF_SPRITE_TEMPORARY;
  glow->pev->flags |= kSkipLocalHost;
  m_pSprite = glow;
}

void CShockball::ShockballTouch(CBaseEntity *other) {
  // Meeting its owner or another entity with the same model, the ball vanishes without a blast. It
  // is made non-solid first so that it blocks nothing until it is removed.
  if (other->edict() == pev->owner || other->pev->modelindex == pev->modelindex) {
    pev->solid = SOLID_NOT;
    BlastOff();
    UTIL_Remove(this);
    return;
  }
  SetThink(nullptr);
  SetTouch(nullptr);
  if (other->pev->takedamage) TouchHit(this, other, DMG_BLAST | DMG_NEVERGIB);
  UTIL_Sparks(pev->origin);
  ExplodeThink();
}

void CShockball::ExplodeThink() {
  BlastOff();
  // Set at the last moment, so it replaces any damage given to the ball earlier; unlike the
  // bolt's, it does not depend on the owner.
  pev->dmg = 40;
  Burst(this, 32, 11, 2);
}

void CShockball::BlastOff() { RemoveHeld(m_pSprite); }

#endif
