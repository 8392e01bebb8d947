// The snark nest and its snarks. A released snark waits for its first touch,
// then every 2 s looks for the best enemy it can see and leaps at its eyes;
// it bites what it lands on, each bite making its final burst stronger, and
// bursts after 15 s or when killed.
#include "squeak.h"

#include "library_data.h"
#include "player.h"
#include "sentences.h"
#include "util.h"
#if !VT_CLIENT_WEAPONS
#include "movers.h"
#include "skilldata.h"
#include "soundent.h"
#endif

// Links two entities: a hand-held nest that spends ammo to throw, and the creature each throw
// creates with the player as its owner. PrimaryAttack creates the snark and sets m_fThrown, and
// the next WeaponIdle then shows a fresh snark or retires the empty nest. In the snark,
// SuperBounceTouch and HuntThink work as a pair: a touch may bite and sets m_flNextHunt to now,
// and the next think then steers. HuntThink also ends its life through Killed, which does the
// burst damage. The snark itself is built only on the server, so the client shares just the weapon
// half.
LINK_ENTITY_TO_CLASS(weapon_snark, CSqueak)

namespace {

enum { SQUEAK_IDLE1 = 0, SQUEAK_FIDGETFIT = 1, SQUEAK_FIDGETNIP = 2, SQUEAK_DOWN = 3, SQUEAK_UP = 4, SQUEAK_THROW = 5 };

constexpr float kSnarkThrowSpeed = 200;

// Expects a draw from 0 to 1 and splits it evenly between the two squeals.
const char *SnarkHuntSound(float draw) { return draw <= 0.5f ? "squeek/sqk_hunt2.wav" : "squeek/sqk_hunt3.wav"; }


}  // namespace

// --- the nest ------------------------------------------------------------------------------

const WeaponLoad &CSqueak::Load() {
  // Library data, when present, replaces the whole load. Otherwise the table is built once, on the
  // first call, with the carry limit from the arsenal row and 5 snarks in a nest lying in the
  // world.
  if (const WeaponLoad *own = g_LibraryData.snark_load) return *own;
  static const WeaponLoad kLoad = {WEAPON_NOCLIP, ArsenalRow(WEAPON_SNARK).max1, 5};
  return kLoad;
}

void CSqueak::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_SNARK);
  g_engfuncs.set_model(edict(), "models/w_sqknest.mdl");
  FallInit();
  m_iDefaultAmmo = Load().worldAmmo;
  pev->sequence = 1;
  pev->animtime = gpGlobals->time;
  pev->framerate = 1;
}

void CSqueak::Precache() {
  g_engfuncs.precache_model("models/w_sqknest.mdl");
  g_engfuncs.precache_model("models/v_squeak.mdl");
  g_engfuncs.precache_model("models/p_squeak.mdl");
  g_engfuncs.precache_sound("squeek/sqk_hunt2.wav");
  g_engfuncs.precache_sound("squeek/sqk_hunt3.wav");
  // Snarks are created in mid-game, when precaching is too late, so the nest loads their model and
  // sounds along with its own.
  UTIL_PrecacheOther("monster_snark");
  if (kWeaponPrediction) m_usSnarkFireEvent = g_engfuncs.precache_event(1, "events/snarkfire.sc");
}

int CSqueak::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_SNARK);
  DescribeWeapon(info, STRING(pev->classname), "Snarks", nullptr, WEAPON_SNARK);
  info->primaryAmmoMax = Load().maxCarry;
  return 1;
}

int CSqueak::SnarksLeft() { return m_pPlayer->AmmoInventory(m_iPrimaryAmmoType); }

int CSqueak::Deploy() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, SnarkHuntSound(RANDOM_FLOAT(0, 1)), 1, ATTN_NORM, 0, PITCH_NORM);
  m_pPlayer->m_iWeaponVolume = 200;
  const int deployed = DefaultDeploy("models/v_squeak.mdl", "models/p_squeak.mdl", SQUEAK_UP, "squeak", 0, 0);
  if (deployed) AfterDeploy();
  return deployed;
}

VT_REPLACEABLE void CSqueak::AfterDeploy() { m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.7f; }

void CSqueak::Holster(int) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  // Taken once, so the animation choice and the retirement below agree on whether the nest is
  // empty.
  const bool exhausted = SnarksLeft() <= 0;
  if (!exhausted || g_LibraryData.weapons.empty_nest_put_away) {
    SendWeaponAnim(SQUEAK_DOWN, 1, 0);
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "common/null.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  }
  // The last snark went out: the empty nest goes with it.
  if (exhausted) RetireExhausted();
}

void CSqueak::PrimaryAttack() {
  if (SnarksLeft() <= 0) return;
  CBasePlayer *player = m_pPlayer;
  const Vector view = player->pev->v_angle;

  // Looking down throws flatter, so the snark lands in front of the feet.
  UTIL_MakeVectors(Vector(0, view.y, view.z));
  const Vector flat = gpGlobals->forward;
  UTIL_MakeVectors(view);
  const Vector aim = gpGlobals->forward;
  // v_angle.x is positive when looking down. At 45 degrees a is 0.5 and the throw is an even mix
  // of aim and flat; at 90 it is wholly flat. Level or upward views give 1, so they throw along
  // the flat direction too.
  const float a = view.x > 0 ? view.x / 90 : 1;
  const Vector throwDirection = aim * (1 - a) + flat * a;

  Vector base = player->pev->origin;
  // A ducking player's origin sits lower, so the start is raised by 18 to 36 units: 27 at a = 0.5,
  // 36 at a = 1.
  if (player->pev->flags & FL_DUCKING) base.z += 18 * (1 + a);

  TraceResult tr;
  // No entity is skipped, the thrower included, so the trace starts 24 units out. Its end point
  // becomes the place where the snark appears.
  UTIL_TraceLine(base + throwDirection * 24, base + aim * 60, dont_ignore_monsters, nullptr, &tr);

  if (kWeaponPrediction) {
    const Vector zero(0, 0, 0);
    g_engfuncs.playback_event(FEV_FIRING, player->edict(), m_usSnarkFireEvent, 0, zero, zero, 0, 0, 0, 0, 0, 0);
  }

  // With no room in front, nothing is created, no ammo is spent and no delay is set, so the next
  // attack can try again at once.
  if (tr.all_solid || tr.start_solid || tr.fraction <= 0) return;
  if (!kWeaponPrediction) SendWeaponAnim(SQUEAK_THROW, 1, 0);  // the older revision shows the throw itself
  player->SetAnimation(PLAYER_ATTACK1);
  // The player goes in as owner, which the snark's Spawn turns into its credit handle. The
  // player's own speed is added to the throw: running at 300 straight along it gives 500.
  if (CBaseEntity *snark = CBaseEntity::Create("monster_snark", tr.end_position, view, player->edict()))
    snark->pev->velocity = throwDirection * kSnarkThrowSpeed + player->pev->velocity;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, SnarkHuntSound(RANDOM_FLOAT(0, 1)), 1, ATTN_NORM, 0, 105);
  player->m_iWeaponVolume = 200;
  TakePlayerAmmo(player, m_iPrimaryAmmoType, 1);
  // Leaves the follow-up to WeaponIdle, a second later: either another snark comes up or the nest
  // retires.
  m_fThrown = 1;
  m_flNextPrimaryAttack = GetNextAttackDelay(0.3f);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 1.0f;
}

void CSqueak::WeaponIdle() {
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  const int seed = m_pPlayer->m_iRandomSeed;
  // The first idle after a throw. The flag is cleared before the ammo check, so this branch runs
  // once however many snarks went out, and an empty nest returns at once after retiring.
  if (m_fThrown) {
    m_fThrown = 0;
    if (SnarksLeft() <= 0) {
      RetireWeapon();
      return;
    }
    SendWeaponAnim(SQUEAK_UP, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(seed, 10, 15);
    return;
  }

  // The shared random draw takes the player's seed, so client and server pick the same animation.
  // The odds are 75%, 12.5% and 12.5%, with waits of 3.75, 4.375 and 5 seconds.
  const float r = UTIL_SharedRandomFloat(seed, 0, 1);
  int anim;
  float next;
  if (r <= 0.75f) {
    anim = SQUEAK_IDLE1;
    next = 30.0f / 8;
  } else if (r <= 0.875f) {
    anim = SQUEAK_FIDGETFIT;
    next = 70.0f / 16;
  } else {
    anim = SQUEAK_FIDGETNIP;
    next = 80.0f / 16;
  }
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + next;
  SendWeaponAnim(anim, 1, 0);
}

// --- the snark ------------------------------------------------------------------------------

#if !VT_CLIENT_WEAPONS

LINK_ENTITY_TO_CLASS(monster_snark, CSqueakGrenade)

float CSqueakGrenade::m_flNextBounceSoundTime = 0;

// The bounce sound timer is left out because it is static, shared by all snarks rather than
// belonging to one.
TYPEDESCRIPTION CSqueakGrenade::m_SaveData[] = {
    DEFINE_FIELD(CSqueakGrenade, m_flDie, ftTime),         DEFINE_FIELD(CSqueakGrenade, m_vecTarget, ftVector),
    DEFINE_FIELD(CSqueakGrenade, m_flNextHunt, ftTime),    DEFINE_FIELD(CSqueakGrenade, m_flNextHit, ftTime),
    DEFINE_FIELD(CSqueakGrenade, m_posPrev, ftPosition), DEFINE_FIELD(CSqueakGrenade, m_hOwner, ftHandle),
};
IMPLEMENT_SAVERESTORE(CSqueakGrenade, CGrenade)

namespace {

enum { SNARK_RUN = 3 };
// The class a snark answers while it is asking its enemy's: two snarks that
// hunt each other ask no further than that.
constexpr int kSnarkAskingClass = CLASS_INSECT;
constexpr float kSnarkLife = 15;
constexpr float kSnarkHuntInterval = 2;
// Seconds added to the clock, over eleven days, so the 15-second life runs out long before a hunt
// could start by itself.
constexpr float kSnarkNeverHunts = 1000000;
constexpr float kSnarkLeap = 300;
const char *const kSnarkBounceSounds[] = {"squeek/sqk_hunt1.wav", "squeek/sqk_hunt2.wav", "squeek/sqk_hunt3.wav"};

}  // namespace

void CSqueakGrenade::Precache() {
  g_engfuncs.precache_model("models/w_squeak.mdl");
  g_engfuncs.precache_sound("squeek/sqk_blast1.wav");
  g_engfuncs.precache_sound("common/bodysplat.wav");
  g_engfuncs.precache_sound("squeek/sqk_die1.wav");
  g_engfuncs.precache_sound("squeek/sqk_hunt1.wav");
  g_engfuncs.precache_sound("squeek/sqk_hunt2.wav");
  g_engfuncs.precache_sound("squeek/sqk_hunt3.wav");
  g_engfuncs.precache_sound("squeek/sqk_deploy1.wav");
}

void CSqueakGrenade::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_BOUNCE;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "models/w_squeak.mdl");
  UTIL_SetSize(pev, Vector(-4, -4, 0), Vector(4, 4, 8));
  UTIL_SetOrigin(pev, pev->origin);

  SetTouch(&CSqueakGrenade::SuperBounceTouch);
  SetThink(&CSqueakGrenade::HuntThink);
  SetNextThink(0.1f);
  m_flNextHunt = gpGlobals->time + kSnarkNeverHunts;  // passive until it first touches something

  pev->flags |= FL_MONSTER;
  pev->takedamage = DAMAGE_AIM;
  pev->health = CreatureHealth(gSkillData.sk_snark_health);
  pev->gravity = 0.5f;
  pev->friction = 0.5f;
  // The burst starts at one pop's worth and Bite adds another each time, so a snark that bit three
  // times bursts for four.
  pev->dmg = gSkillData.sk_snark_dmg_pop;

  m_flDie = gpGlobals->time + kSnarkLife;
  m_flFieldOfView = 0;
  // pev->owner is cleared at the first real touch, so the releaser is kept in a handle that
  // outlasts it and goes null if he is removed.
  if (pev->owner) m_hOwner = Instance(pev->owner);

  m_flNextBounceSoundTime = gpGlobals->time;
  pev->sequence = SNARK_RUN;
  ResetSequenceInfo();
}

// Yellow blood, unless the library gives the snark its own.
int CSqueakGrenade::BloodColor() { return g_LibraryData.snark_blood ? g_LibraryData.snark_blood : 195; }

int CSqueakGrenade::Classify() {
  // A class set by the map wins over anything worked out from the enemy.
  if (const int mapClass = CreatureClass(0)) return mapClass;
  if (m_iClassCache) return m_iClassCache;
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return CLASS_ALIEN_BIOWEAPON;
  m_iClassCache = kSnarkAskingClass;
  const int enemyClass = enemy->Classify();
  m_iClassCache = 0;
  switch (enemyClass) {
    case CLASS_PLAYER:
    case CLASS_HUMAN_PASSIVE:
    case CLASS_HUMAN_MILITARY:
      return CLASS_ALIEN_MILITARY;  // the humans' own enemy
    default:
      return CLASS_ALIEN_BIOWEAPON;
  }
}

void CSqueakGrenade::GibMonster() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, "common/bodysplat.wav", 0.75f, ATTN_NORM, 0, 200);
}

// Who the snark's damage is credited to: its releaser while he is there.
entvars_t *CSqueakGrenade::Credited() {
  CBaseEntity *owner = m_hOwner;
  return owner ? owner->pev : pev;
}

void CSqueakGrenade::Killed(entvars_t *attacker, int) {
  LiveOwner(pev, m_hOwner);  // a newcomer may hold a gone releaser's slot
  // Clearing the model hides the snark at once, while the entity stays for another 0.1 s until
  // SUB_Remove takes it.
  pev->model = 0;
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0.1f);
  SetTouch(nullptr);
  // Must come before RadiusDamage below: the blast is centred on the snark itself and could
  // otherwise kill it a second time from within this call.
  pev->takedamage = DAMAGE_NO;

  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "squeek/sqk_blast1.wav", 1, 0.5f, 0, PITCH_NORM);
  CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 512, 3.0f);
  UTIL_BloodDrips(pev->origin, Vector(0, 0, 0), BloodColor(), 80);
  RadiusDamage(pev, Credited(), pev->dmg, CLASS_NONE, DMG_BLAST);

  // The death notice names the player who released it.
  if (CBaseEntity *owner = m_hOwner) pev->owner = owner->edict();
  CBaseMonster::Killed(attacker, GIB_ALWAYS);
}

void CSqueakGrenade::HuntThink() {
  LiveOwner(pev, m_hOwner);
  if (!IsInWorld()) {
    SetTouch(nullptr);
    UTIL_Remove(this);
    return;
  }
  StudioFrameAdvance(0);
  SetNextThink(0.1f);

  // Old age takes the same path as being killed, with the snark as its own attacker; the damage is
  // still credited through Credited().
  if (gpGlobals->time >= m_flDie) {
    g_vecAttackDir = UnitOrUp(pev->velocity);
    pev->health = -1;
    Killed(pev, GIB_NORMAL);
    return;
  }

  if (UTIL_InLiquid(pev)) {
    // It swims up (not in the framework's walk content).
    if (pev->movetype == MOVETYPE_BOUNCE) pev->movetype = MOVETYPE_FLY;
    // Drag and lift on each think pull the vertical speed towards 80 units per second, where
    // losing a tenth equals the 8 gained.
    pev->velocity = pev->velocity * 0.9f;
    pev->velocity.z += 8;
  } else if (pev->movetype == MOVETYPE_FLY) {
    pev->movetype = MOVETYPE_BOUNCE;
  }

  // Thinks run every 0.1 s but steering waits for this timer. SuperBounceTouch sets it to the
  // current time, so a bounce brings the next hunt forward to the following think.
  if (m_flNextHunt > gpGlobals->time) return;
  m_flNextHunt = gpGlobals->time + kSnarkHuntInterval;
  Hunt();
}

// One hunting step: choose an enemy, squeal before the end, leap at the
// enemy's eyes, spin in the air and shake loose when stuck.
void CSqueakGrenade::Hunt() {
  UTIL_MakeVectors(pev->angles);

  CBaseEntity *enemy = m_hEnemy;
  // An enemy is kept until it dies or disappears; a new one is not sought just because it is out
  // of sight.
  if (!enemy || !enemy->IsAlive()) {
    Look(512);
    m_hEnemy = BestVisibleEnemy();
    enemy = m_hEnemy;
  }

  const float left = m_flDie - gpGlobals->time;
  // The squeal needs a hunting step to fall within this 0.2-second window before the end.
  if (left <= 0.5f && left >= 0.3f) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "squeek/sqk_die1.wav", 1, ATTN_NORM, 0, 100 + RANDOM_LONG(0, 0x3f));
    CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 256, 0.25f);
  }

  if (enemy) {
    // When the enemy is hidden the last direction is kept, so the snark goes on leaping where it
    // last saw it.
    if (FVisible(enemy)) m_vecTarget = UnitOrUp(enemy->EyePosition() - pev->origin);
    // Damps old speed before the leap is added. At 490 units per second the factor is 50 / 500 =
    // 0.1, leaving 49; at rest it would be 5 and is capped at 1.2. The 10 also prevents a division
    // by zero.
    float adjust = 50 / (pev->velocity.Length() + 10);
    if (adjust > 1.2f) adjust = 1.2f;
    pev->velocity = pev->velocity * adjust + m_vecTarget * kSnarkLeap;
  }

  if (pev->flags & FL_ONGROUND) {
    pev->avelocity = Vector(0, 0, 0);
  } else if (pev->avelocity == Vector(0, 0, 0)) {
    pev->avelocity.x = RANDOM_FLOAT(-100, 100);
    pev->avelocity.z = RANDOM_FLOAT(-100, 100);
  }

  // Less than one unit of movement since the last hunting step counts as stuck, and a random
  // sideways push replaces the leap's horizontal part.
  if ((pev->origin - m_posPrev).Length() < 1) {
    pev->velocity.x = RANDOM_FLOAT(-100, 100);
    pev->velocity.y = RANDOM_FLOAT(-100, 100);
  }
  m_posPrev = pev->origin;

  // The snark faces where it is going, but only by yaw, so it stays upright.
  pev->angles = UTIL_VecToAngles(pev->velocity);
  pev->angles.z = 0;
  pev->angles.x = 0;
}

void CSqueakGrenade::SuperBounceTouch(CBaseEntity *other) {
  // Copied first, because any later trace would overwrite the engine's global result for this
  // touch.
  TraceResult tr = UTIL_GetGlobalTrace();
  LiveOwner(pev, m_hOwner);

  // Its releaser is left alone until it has touched something else.
  if (pev->owner && other->edict() == pev->owner) return;
  // The engine does not collide an entity with its owner, so from here on the snark can hit and
  // bite the player who released it.
  pev->owner = nullptr;
  pev->angles.x = 0;
  pev->angles.z = 0;

  if (m_flNextHit > gpGlobals->time) return;
  // Higher as the end nears: 95 at release, 155 about to burst.
  const float pitch = 155.0f - 60.0f * ((m_flDie - gpGlobals->time) / kSnarkLife);

  // Snarks never bite snarks.
  if (other->pev->takedamage && !(other->pev->flags & FL_WORLDBRUSH) && m_flNextAttack < gpGlobals->time &&
      tr.hit == other->edict() && other->pev->modelindex != pev->modelindex)
    Bite(other, tr, pitch);

  m_flNextHit = gpGlobals->time + 0.1f;
  // Makes the next think hunt at once; for a newly thrown snark this is what ends its passive
  // state.
  m_flNextHunt = gpGlobals->time;

  // In multiplayer the static timer lets all snarks together make one touch sound per half second.
  // The bite and the hunt timer above are not affected.
  if (WeaponsInMultiplayer() && m_flNextBounceSoundTime > gpGlobals->time) return;
  TouchSound(pitch);
  m_flNextBounceSoundTime = gpGlobals->time + 0.5f;
}

void CSqueakGrenade::Bite(CBaseEntity *other, TraceResult &tr, float pitch) {
  ClearMultiDamage();
  other->TraceAttack(pev, gSkillData.sk_snark_dmg_bite, gpGlobals->forward, &tr, DMG_SLASH);
  // The snark is the inflictor but the releaser gets the credit. The clear before and the apply
  // here keep this bite apart from damage gathered elsewhere.
  ApplyMultiDamage(pev, Credited());
  pev->dmg += gSkillData.sk_snark_dmg_pop;  // every bite makes the burst stronger
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "squeek/sqk_deploy1.wav", 1, ATTN_NORM, 0, static_cast<int>(pitch));
  // Limits bites to one per half second, though touches are handled every 0.1 s.
  m_flNextAttack = gpGlobals->time + 0.5f;
}

void CSqueakGrenade::TouchSound(float pitch) {
  // On the ground it makes no audible squeal, only a short noise within 100 units for monsters to
  // hear, against 256 in the air.
  if (pev->flags & FL_ONGROUND) {
    CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 100, 0.1f);
    return;
  }
  const float r = RANDOM_FLOAT(0, 1);
  const int pick = r <= 0.33f ? 0 : r <= 0.66f ? 1 : 2;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kSnarkBounceSounds[pick], 1, ATTN_NORM, 0, static_cast<int>(pitch));
  CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 256, 0.25f);
}

#endif
