// Gnawfield's flamethrower in the place of the egon: each pull of the
// trigger throws one flame and burns one unit of gas; its gas cans on the
// ground; and the flame itself, which flies straight, burns the first thing
// it touches and goes out after 1.1 s.
#include "egon.h"

#include "gamerules.h"
#include "glock.h"
#include "gnaw_weapons.h"
#include "player.h"
#include "skilldata.h"
#include "util.h"

// Implements a weapon that throws short-lived burning projectiles, the ammo item that feeds it,
// and the projectile itself. PrimaryAttack checks water and gas, takes a unit and calls
// FlameCreate, which hands position, direction and owner to the flame's Spawn. Spawn sets it
// flying, starts its timer and tells the clients to draw it; FlameTouch deals the damage and
// removes it. The game rules decide on speed, damage and gas use.
LINK_ENTITY_TO_CLASS(weapon_egon, CEgon)
LINK_ENTITY_TO_CLASS(ammo_egonclip, CEgonAmmo)
LINK_ENTITY_TO_CLASS(brenn_flame, CBrennFlameRocket)

namespace {

// Sequence numbers of the view model. PrimaryAttack adds 0 to 3 to FLAMER_FIRE1, which covers 5 to
// 8 and ends just before the draw sequence.
enum { FLAMER_IDLE = 0, FLAMER_FIDGET = 1, FLAMER_FIRE1 = 5, FLAMER_DRAW = 9, FLAMER_HOLSTER = 10 };

constexpr int kFlamerDefaultGas = 25;
constexpr int kFlamerMaxGas = 100;
constexpr float kFlamerCycle = 0.2f;
constexpr float kFlamerClickIdle = 5;
constexpr float kFlamerShotIdle = 0.5f;
constexpr int kFlamerHeadUnderWater = 3;
constexpr int kGasCanGives = 25;

constexpr float kFlameLife = 1.1f;
constexpr float kFlameSpeedSingle = 400;
constexpr float kFlameSpeedMulti = 500;
constexpr int kFlameProjectileMessage = 119;
constexpr int kDeadDead = 2;
constexpr int kFlameRenderTexture = 2;  // drawn transparent: with no amount, not at all
constexpr int kFlameDimLight = 8;

const char *const kFlamerModels[] = {"models/w_egon.mdl", "models/v_egon.mdl", "models/p_egon.mdl",
                                     "models/w_9mmclip.mdl"};
const char *const kFlamerSounds[] = {"items/9mmclip1.wav", "weapons/egon_off1.wav", "weapons/egon_run3.wav",
                                     "weapons/egon_windup2.wav"};
const char *const kFlamerSprites[] = {"sprites/xbeam1.spr", "sprites/XSpark1.spr"};
const char *const kFlamerFireSounds[] = {"weapons/357_cock1.wav", "weapons/flmfire2.wav"};

// Both tests answer false while no game rules exist, so they may be called at any time.
bool FlamesInMultiplayer() { return g_pGameRules && g_pGameRules->IsMultiplayer(); }
bool BustingGame() { return g_pGameRules && g_pGameRules->IsBustingGame(); }

}  // namespace

// --- the flamethrower ------------------------------------------------------------------------

void CEgon::Spawn() {
  // The engine accepts only precached models, so this comes before set_model.
  Precache();
  m_iId = WEAPON_EGON;
  g_engfuncs.set_model(edict(), "models/w_egon.mdl");
  m_iDefaultAmmo = kFlamerDefaultGas;
  FallInit();
}

void CEgon::Precache() {
  for (const char *model : kFlamerModels) g_engfuncs.precache_model(model);
  for (const char *sound : kFlamerSounds) g_engfuncs.precache_sound(sound);
  for (const char *sprite : kFlamerSprites) g_engfuncs.precache_model(sprite);
  for (const char *sound : kFlamerFireSounds) g_engfuncs.precache_sound(sound);
  // The flame's sprite has to be precached along with the weapon, since flames are first made in
  // play, when it is too late for new precaches.
  UTIL_PrecacheOther("brenn_flame");
}

// It keeps no state of its own: saved as a plain weapon.
int CEgon::Save(CSave &save) { return CBasePlayerWeapon::Save(save); }
int CEgon::Restore(CRestore &restore) { return CBasePlayerWeapon::Restore(restore); }

// The ammo name "gas" and the limit must match those in CEgonAmmo::AddAmmo, or the cans would fill
// another supply. The id is assigned within the call, so it is set even if Spawn hasn't run.
int CEgon::GetItemInfo(ItemInfo *info) {
  return DescribeWeapon(info, STRING(pev->classname), "gas", kFlamerMaxGas, nullptr, -1, WEAPON_NOCLIP, 3, 2,
                        m_iId = WEAPON_EGON, 0, 20);
}

// The pickup message goes out only if the base class accepted the weapon for this player.
int CEgon::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CEgon::Deploy() { return DefaultDeploy("models/v_egon.mdl", "models/p_egon.mdl", FLAMER_DRAW, "egon", 0, 0); }

// The buster keeps his flamethrower in hand.
int CEgon::CanHolster() { return BustingGame() ? 0 : 1; }

// Holds back the player's next attack for half a second while the holster animation plays.
void CEgon::Holster(int) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(FLAMER_HOLSTER, 1, 0);
}

void CEgon::PrimaryAttack() {
  CBasePlayer *player = m_pPlayer;
  // A refused shot still sets the 0.2 s cycle, so that holding the trigger clicks at the firing
  // rate and not every frame. The gas test applies in a busting game too.
  if (player->pev->waterlevel == kFlamerHeadUnderWater || player->AmmoInventory(m_iPrimaryAmmoType) <= 0) {
    PlayEmptySound();
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kFlamerCycle;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kFlamerClickIdle;
    return;
  }

  player->m_iWeaponVolume = 450;
  player->SetAnimation(PLAYER_ATTACK1);
  // A busting game burns no gas.
  if (!BustingGame()) {
    int &gas = player->m_rgAmmo[m_iPrimaryAmmoType];
    // Never lets the count fall below zero.
    gas = gas > 0 ? gas - 1 : 0;
  }
  SendWeaponAnim(FLAMER_FIRE1 + RANDOM_LONG(0, 3), 0, 0);
  // The pitch varies from 93 to 108 so that repeated shots don't sound alike.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "weapons/flmfire2.wav", 1, ATTN_NORM, 0, 93 + RANDOM_LONG(0, 15));

  // Fills the global forward, right and up vectors, which the next statement reads; no other call
  // that sets them may come between. The kick of the view shifts only the starting point, as the
  // flame itself gets the plain v_angle.
  UTIL_MakeVectors(player->pev->v_angle + player->pev->punchangle);
  const Vector start = player->pev->origin + player->pev->view_ofs + Vector(gpGlobals->forward) * 20 +
                       Vector(gpGlobals->right) * 5 + Vector(gpGlobals->up) * 3;
  CBrennFlameRocket::FlameCreate(start, player->pev->v_angle, player->edict());

  m_flNextPrimaryAttack = m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kFlamerCycle;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kFlamerShotIdle;
}

// Picks an idle animation once the idle time has run out: half the time the still one, for 10 to
// 15 seconds, otherwise the fidget, for 3 seconds.
void CEgon::WeaponIdle() {
  ResetEmptySound();
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
  int anim;
  if (RANDOM_FLOAT(0, 1) <= 0.5f) {
    anim = FLAMER_IDLE;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
  } else {
    anim = FLAMER_FIDGET;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + 3;
  }
  SendWeaponAnim(anim, 1, 0);
}

// --- its gas on the ground ---------------------------------------------------------------------

void CEgonAmmo::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/w_gas.mdl");
  CBasePlayerAmmo::Spawn();
}

void CEgonAmmo::Precache() {
  g_engfuncs.precache_model("models/w_gas.mdl");
  g_engfuncs.precache_sound("player/pl_slosh1.wav");
}

int CEgonAmmo::AddAmmo(CBaseEntity *other) {
  // A result of -1 means the taker got nothing; returning 0 then reports the can as unused, and no
  // sound is played.
  if (other->GiveAmmo(kGasCanGives, "gas", kFlamerMaxGas) == -1) return 0;
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, "player/pl_slosh1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
  return 1;
}

// --- the flame -------------------------------------------------------------------------------

CBrennFlameRocket *CBrennFlameRocket::FlameCreate(const Vector &origin, const Vector &angles, edict_t *owner) {
  // Origin, angles and owner must be set before Spawn, which derives the velocity from the angles
  // and sends all of it to the clients. The result is null when no entity could be made.
  CBrennFlameRocket *flame = GetClassPtr(static_cast<CBrennFlameRocket *>(nullptr));
  if (!flame) return nullptr;
  UTIL_SetOrigin(flame->pev, origin);
  flame->pev->angles = angles;
  flame->pev->owner = owner;
  flame->Spawn();
  return flame;
}

void CBrennFlameRocket::Precache() { g_engfuncs.precache_model("sprites/fthrow.spr"); }

void CBrennFlameRocket::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  pev->rendermode = kFlameRenderTexture;
  pev->renderamt = 0;
  pev->effects |= kFlameDimLight;
  g_engfuncs.set_model(edict(), "sprites/fthrow.spr");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  UTIL_SetOrigin(pev, pev->origin);
  // A flame made by FlameCreate doesn't come from a map entry, so it has to be given its class
  // name here.
  pev->classname = MAKE_STRING("brenn_flame");

  const float speed = FlamesInMultiplayer() ? kFlameSpeedMulti : kFlameSpeedSingle;
  SetTouch(&CBrennFlameRocket::FlameTouch);
  SetThink(&CBaseEntity::SUB_Remove);
  // The life limits the range: 1.1 s at 400 units per second is 440 units, and 550 at the
  // multiplayer speed of 500.
  pev->nextthink = gpGlobals->time + kFlameLife;
  UTIL_MakeVectors(pev->angles);
  pev->velocity = Vector(gpGlobals->forward) * speed;
  pev->gravity = 0;

  // The clients draw the flame; one thrown by a player does not block him.
  const edict_t *owner = pev->owner;
  // The owner's edict may have been freed meanwhile, so that is checked before its flags are read.
  const bool byClient = owner && !owner->free && (owner->v.flags & FL_CLIENT);
  // The clients read the fields by position, so their order and sizes are fixed, and no other
  // message may begin before message_end.
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(kFlameProjectileMessage);
  for (int i = 0; i < 3; ++i) g_engfuncs.write_coord(pev->origin[i]);
  for (int i = 0; i < 3; ++i) g_engfuncs.write_coord(pev->velocity[i]);
  g_engfuncs.write_short(g_engfuncs.model_index("sprites/fthrow.spr"));
  g_engfuncs.write_byte(1);  // life
  // Index 0 stands for no owning player.
  g_engfuncs.write_byte(byClient ? g_engfuncs.index_of_edict(owner) : 0);
  g_engfuncs.message_end();
}

// The one who gets the credit for a burn: the thrower while he is there; a
// flame that has none (placed by a map, or its thrower gone) names itself.
entvars_t *CBrennFlameRocket::Attacker() {
  // Private data is required as well, because damage code treats the attacker as a game object.
  edict_t *owner = pev->owner;
  if (owner && !owner->free && owner->private_data) return &owner->v;
  return pev;
}

// Runs on the first contact. In water, or against something that takes no damage, the flame goes
// out without burning.
void CBrennFlameRocket::FlameTouch(CBaseEntity *other) {
  if (pev->watertype != CONTENTS_WATER && other->pev->takedamage != DAMAGE_NO) {
    // Copies the trace of this contact before the damage code can run traces of its own and
    // replace it.
    TraceResult tr = UTIL_GetGlobalTrace();
    entvars_t *attacker = Attacker();
    // With both skill values at 10, a flame does 20 in multiplayer and 10 * 1.5 * 2 = 30
    // otherwise.
    pev->dmg = FlamesInMultiplayer() ? gSkillData.sk_plr_egon_wide * 2 : gSkillData.sk_plr_egon_narrow * 1.5f * 2;
    // A flame without speed has no direction to normalize, so straight up stands in for it.
    const Vector along = pev->velocity.Length() > 0 ? pev->velocity.Normalize() : Vector(0, 0, 1);
    // TraceAttack only gathers damage, and ApplyMultiDamage delivers it; clearing first keeps an
    // earlier attack's remainder out of the sum.
    ClearMultiDamage();
    other->TraceAttack(attacker, pev->dmg, along, &tr, DMG_BURN);
    ApplyMultiDamage(attacker, attacker);
  }
  // UTIL_Remove only marks the entity for removal later on, so it is made non-solid and still
  // first and can't burn a second victim meanwhile.
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  pev->velocity = Vector(0, 0, 0);
  pev->deadflag = kDeadDead;
  UTIL_Remove(this);
}
