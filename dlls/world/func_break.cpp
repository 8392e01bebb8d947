// Breakable brushes and pushable crates.
#include "func_break.h"

#include <cmath>
#include <cstdlib>

#include "explode.h"
#include "library_data.h"
#include "movers.h"
#include "util.h"

namespace {

constexpr float kBreakAttenuation = 0.8f;
constexpr int kBreakPieceLife = 25;            // tenths of seconds the pieces lie about
constexpr int kBreakPieceSpread = 10;
constexpr float kDirectedPieceSpeed = 200;
// Upper bound on how many entities resting on a broken brush Die can release.
constexpr int kMaxFallers = 256;
constexpr float kPressureDelay = 0.1f;
constexpr float kPushSoundInterval = 0.7f;
constexpr float kPushableSpeedLimit = 400;

// Flags of the break-model effect: the material of the pieces.
enum { BREAK_GLASS = 1, BREAK_METAL = 2, BREAK_FLESH = 4, BREAK_WOOD = 8, BREAK_CONCRETE = 0x40 };
enum { DECAL_GLASSBREAK3 = DECAL_GLASSBREAK1 + 2 };

// Pairs a table with its length so that materials with different numbers of sounds share one row
// layout. With a count of 0 the names may be null, so check the count before picking.
struct SoundList {
  const char *const *names;
  int count;
};

// The hit tables are what DamageSound plays, while Precache loads the pSounds lists of CBreakable.
// A name added here must also be in the matching list there, or it is played without having been
// precached.
const char *const kGlassHits[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};
const char *const kWoodHits[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
const char *const kMetalHits[] = {"debris/metal1.wav", "debris/metal3.wav"};
const char *const kFleshHits[] = {"debris/flesh1.wav", "debris/flesh2.wav", "debris/flesh3.wav",
                                  "debris/flesh5.wav", "debris/flesh6.wav", "debris/flesh7.wav"};
const char *const kConcreteHits[] = {"debris/concrete1.wav", "debris/concrete2.wav", "debris/concrete3.wav"};

const char *const kGlassBreaks[] = {"debris/bustglass1.wav", "debris/bustglass2.wav"};
const char *const kWoodBreaks[] = {"debris/bustcrate1.wav", "debris/bustcrate2.wav"};
const char *const kMetalBreaks[] = {"debris/bustmetal1.wav", "debris/bustmetal2.wav"};
const char *const kFleshBreaks[] = {"debris/bustflesh1.wav", "debris/bustflesh2.wav"};
const char *const kConcreteBreaks[] = {"debris/bustconcrete1.wav", "debris/bustconcrete2.wav"};
const char *const kCeilingBreaks[] = {"debris/bustceiling.wav"};
const char *const kComputerSparks[] = {"buttons/spark5.wav", "buttons/spark6.wav"};

// Takes a real array only: the length comes from the array type, which a pointer has lost.
#define LIST(a) SoundList{a, static_cast<int>(ARRAYSIZE(a))}
constexpr SoundList kNoSounds{nullptr, 0};

// What a material sounds and breaks like.
struct MaterialInfo {
  SoundList hits;    // when it takes damage (a computer picks metal or glass itself)
  SoundList breaks;  // when it breaks
  const char *gibModel;
  int breakFlag;
};

// Indexed by Materials, so the rows must stay in the order of that enum. The compiler accepts a
// table with too few rows and fills the rest with zeros, so a new material needs its row added by
// hand.
const MaterialInfo kMaterials[matLastMaterial] = {
    {LIST(kGlassHits), LIST(kGlassBreaks), "models/glassgibs.mdl", BREAK_GLASS},
    {LIST(kWoodHits), LIST(kWoodBreaks), "models/woodgibs.mdl", BREAK_WOOD},
    {LIST(kMetalHits), LIST(kMetalBreaks), "models/metalplategibs.mdl", BREAK_METAL},
    {LIST(kFleshHits), LIST(kFleshBreaks), "models/fleshgibs.mdl", BREAK_FLESH},
    {LIST(kConcreteHits), LIST(kConcreteBreaks), "models/cindergibs.mdl", BREAK_CONCRETE},
    {kNoSounds, LIST(kCeilingBreaks), "models/ceilinggibs.mdl", 0},
    {LIST(kGlassHits), LIST(kMetalBreaks), "models/computergibs.mdl", BREAK_METAL},
    {LIST(kGlassHits), kNoSounds, "models/glassgibs.mdl", 0},
    {LIST(kConcreteHits), LIST(kConcreteBreaks), "models/rockgibs.mdl", BREAK_CONCRETE},
    {kNoSounds, kNoSounds, nullptr, 0},
};

// An out-of-range material gets the matNone row, which has no sounds and no gib model, so callers
// can index with whatever m_Material holds.
const MaterialInfo &InfoOf(Materials material) {
  return kMaterials[material >= 0 && material < matLastMaterial ? material : matNone];
}

// A null table is fine as long as its count is 0, since the loop then never reads it.
void PrecacheSounds(const char *const *names, int count) {
  for (int i = 0; i < count; ++i) g_engfuncs.precache_sound(names[i]);
}

// The break sounds precached for a material: a computer sparks before it
// bursts, and unbreakable glass still has glass to break.
SoundList BreakSoundsToPrecache(Materials material) {
  if (material == matUnbreakableGlass) return LIST(kGlassBreaks);
  return InfoOf(material).breaks;
}

#undef LIST

}  // namespace

const char *CBreakable::pSoundsWood[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
const char *CBreakable::pSoundsFlesh[] = {"debris/flesh1.wav", "debris/flesh2.wav", "debris/flesh3.wav",
                                          "debris/flesh5.wav", "debris/flesh6.wav", "debris/flesh7.wav"};
const char *CBreakable::pSoundsMetal[] = {"debris/metal1.wav", "debris/metal2.wav", "debris/metal3.wav"};
const char *CBreakable::pSoundsConcrete[] = {"debris/concrete1.wav", "debris/concrete2.wav", "debris/concrete3.wav"};
const char *CBreakable::pSoundsGlass[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};

// The position in this table is the number a map gives as "spawnobject", so entries must not be
// reordered or removed: 3 is the handgun, 21 the hornet gun. Entry 0 means nothing is dropped.
const char *CBreakable::pSpawnObjects[] = {
    nullptr,           "item_battery",      "item_healthkit",   "weapon_9mmhandgun", "ammo_9mmclip",
    "weapon_9mmAR",    "ammo_9mmAR",        "ammo_ARgrenades",  "weapon_shotgun",    "ammo_buckshot",
    "weapon_crossbow", "ammo_crossbow",     "weapon_357",       "ammo_357",          "weapon_rpg",
    "ammo_rpgclip",    "ammo_gaussclip",    "weapon_handgrenade", "weapon_tripmine", "weapon_satchel",
    "weapon_snark",    "weapon_hornetgun",
};
// The length also fixes where the library's extra objects begin: the map value 22 is the first of
// them.
static_assert(sizeof(CBreakable::pSpawnObjects) / sizeof(CBreakable::pSpawnObjects[0]) == 22,
              "21 objects after the empty entry");

// --- material sounds -------------------------------------------------------------------

const char **CBreakable::MaterialSoundList(Materials material, int &count) {
  switch (material) {
    case matWood:
      count = ARRAYSIZE(pSoundsWood);
      return pSoundsWood;
    case matFlesh:
      count = ARRAYSIZE(pSoundsFlesh);
      return pSoundsFlesh;
    case matMetal:
      count = ARRAYSIZE(pSoundsMetal);
      return pSoundsMetal;
    case matGlass:
    case matComputer:
    case matUnbreakableGlass:
      count = ARRAYSIZE(pSoundsGlass);
      return pSoundsGlass;
    case matCinderBlock:
    case matRocks:
      count = ARRAYSIZE(pSoundsConcrete);
      return pSoundsConcrete;
    // Ceiling tiles and matNone end up here. Callers get a null list and have to go by the count.
    default:
      count = 0;
      return nullptr;
  }
}

void CBreakable::MaterialSoundPrecache(Materials material) {
  int count = 0;
  const char **names = MaterialSoundList(material, count);
  PrecacheSounds(names, count);
}

void CBreakable::MaterialSoundRandom(edict_t *entity, Materials material, float volume) {
  int count = 0;
  const char **names = MaterialSoundList(material, count);
  // Without this a silent material would index a null list with a random number drawn from 0 to
  // -1.
  if (count == 0) return;
  EMIT_SOUND_DYN(entity, CHAN_BODY, names[RANDOM_LONG(0, count - 1)], volume, 1.0f, 0, PITCH_NORM);
}

// --- func_breakable --------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_breakable, CBreakable)

TYPEDESCRIPTION CBreakable::m_SaveData[] = {
    DEFINE_FIELD(CBreakable, m_Material, ftInteger),
    DEFINE_FIELD(CBreakable, m_Explosion, ftInteger),
    DEFINE_FIELD(CBreakable, m_angle, ftFloat),
    DEFINE_FIELD(CBreakable, m_iszGibModel, ftString),
    DEFINE_FIELD(CBreakable, m_iszSpawnObject, ftString),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CBreakable, m_iRespawnTime, ftInteger),
    DEFINE_FIELD(CBreakable, m_iInitialHealth, ftInteger),
    DEFINE_FIELD(CBreakable, m_iInitialRenderAmt, ftInteger),
    DEFINE_FIELD(CBreakable, m_iInitialRenderMode, ftInteger),
    DEFINE_FIELD(CBreakable, m_iszWhenHit, ftString),
    DEFINE_FIELD(CBreakable, m_pHitProxy, ftHandle),
    // With the class goes the monster flag, which the entity variables keep.
    DEFINE_FIELD(CBreakable, m_iClass, ftInteger),
#endif
};

// m_idGibModel is left out of the saved fields because Precache works it out again from the
// material or the map's model name. m_angle has to be saved, since Spawn clears the yaw it was
// taken from.
IMPLEMENT_SAVERESTORE(CBreakable, CBaseDelay)

void CBreakable::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  // Set ahead of the comparisons so that each branch below counts as handled, the ignored old keys
  // included.
  kvd->fHandled = 1;
  if (FStrEq(key, "explosion")) {
    // Only "directed", in any letter case, turns on directed pieces; other values mean a plain
    // burst.
    m_Explosion = strcasecmp(kvd->szValue, "directed") == 0 ? 1 : 0;
  } else if (FStrEq(key, "material")) {
    const int material = UTIL_TextToInt(kvd->szValue);
    // A number outside the enum becomes wood, so "12" gives a wooden brush.
    m_Material = material < 0 || material >= matLastMaterial ? matWood : static_cast<Materials>(material);
  } else if (FStrEq(key, "deadmodel") || FStrEq(key, "shards") || FStrEq(key, "lip")) {
    // Older maps carry these; nothing reads them.
  } else if (FStrEq(key, "gibmodel")) {
    m_iszGibModel = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "spawnobject")) {
    // Numbers 1 to 21 pick from the stock table and higher ones from the library's extras, so 23
    // is extra entry 1. Zero, negative numbers and numbers past the last extra leave the object
    // unset.
    const int object = UTIL_TextToInt(kvd->szValue);
    const int stock = static_cast<int>(ARRAYSIZE(pSpawnObjects));
    const GameLibraryData &library = g_LibraryData;
    if (object > 0 && object < stock)
      m_iszSpawnObject = MAKE_STRING(pSpawnObjects[object]);
    else if (object >= stock && object - stock < library.breakable_extra_object_count)
      m_iszSpawnObject = MAKE_STRING(library.breakable_extra_objects[object - stock]);
  } else if (FStrEq(key, "explodemagnitude")) {
    // The impulse field holds the blast magnitude; Die explodes only when it is above zero.
    pev->impulse = UTIL_TextToInt(kvd->szValue);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(key, "respawn")) {
    m_iRespawnTime = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(key, "whenhit")) {
    m_iszWhenHit = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "m_iClass")) {
    m_iClass = UTIL_TextToInt(kvd->szValue);
#endif
  } else {
    CBaseDelay::KeyValue(kvd);
  }
}

void CBreakable::Spawn() {
  Precache();
  // With the trigger-only flag, neither damage nor touch should break the brush, so this goes
  // together with the cleared touch function below.
  pev->takedamage = (pev->spawnflags & SF_BREAK_TRIGGER_ONLY) ? DAMAGE_NO : DAMAGE_YES;
  SpawnStart();
  pev->solid = SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  // The yaw is where the map stores the direction for the pieces, not a rotation of the brush. It
  // is kept here and cleared so the brush stands as built; BreakByUse puts it back.
  m_angle = pev->angles.y;
  pev->angles.y = 0;
  // Glass tells the clients to draw what lies behind it.
  if (m_Material == matGlass) pev->class_marker = 1;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  SetTouch(&CBreakable::BreakTouch);
  if (pev->spawnflags & SF_BREAK_TRIGGER_ONLY) SetTouch(nullptr);
  // In effect this is for unbreakable glass drawn in a render mode other than the normal one.
  if (!IsBreakable() && pev->rendermode != 0) pev->flags |= FL_WORLDBRUSH;
  SpawnEnd();
}

void CBreakable::Precache() {
  const SoundList breaks = BreakSoundsToPrecache(m_Material);
  PrecacheSounds(breaks.names, breaks.count);
  // DamageSound swaps in metal hits for a computer and TraceAttack plays the spark sounds, so a
  // computer needs both on top of its own glass hits.
  if (m_Material == matComputer) {
    PrecacheSounds(kComputerSparks, ARRAYSIZE(kComputerSparks));
    // A computer sounds like metal half the time it is hit.
    MaterialSoundPrecache(matMetal);
  }
  MaterialSoundPrecache(m_Material);

  // A gib model named by the map wins over the material's own. When neither exists the index stays
  // 0.
  const char *gibModel = FStringNull(m_iszGibModel) ? InfoOf(m_Material).gibModel : STRING(m_iszGibModel);
  m_idGibModel = gibModel ? g_engfuncs.precache_model(gibModel) : 0;
  if (!FStringNull(m_iszSpawnObject)) UTIL_PrecacheOther(STRING(m_iszSpawnObject));
}

void CBreakable::DamageSound() {
  int pitch = PITCH_NORM;
  // One hit in three is played off pitch, between 95 and 129.
  if (RANDOM_LONG(0, 2) == 0) pitch = 95 + RANDOM_LONG(0, 34);
  const float volume = RANDOM_FLOAT(0.75f, 1.0f);
  SoundList hits = InfoOf(m_Material).hits;
  if (m_Material == matComputer && RANDOM_LONG(0, 1) == 1)
    hits = SoundList{kMetalHits, static_cast<int>(ARRAYSIZE(kMetalHits))};
  // Ceiling tiles and matNone have no hit sounds, and the random pick below needs at least one.
  if (hits.count == 0) return;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, hits.names[RANDOM_LONG(0, hits.count - 1)], volume, kBreakAttenuation, 0,
                 pitch);
}

void CBreakable::BreakTouch(CBaseEntity *other) {
  if (!other->IsPlayer() || !IsBreakable()) return;

  if (pev->spawnflags & SF_BREAK_TOUCH) {
    // A hundredth of the player's speed counts as damage: running in at 300 units per second gives
    // 3, which breaks only a brush with 3 health or less. The player then takes a quarter of it,
    // 0.75.
    const float damage = other->pev->velocity.Length() * 0.01f;
    if (damage >= pev->health) {
      // Cleared before the damage is dealt, so that further contact cannot start the break again.
      // DMG_CRUSH is neither raised nor lowered in TakeDamage, so damage that passed the test
      // above is enough to break the brush.
      SetTouch(nullptr);
      TakeDamage(other->pev, other->pev, damage, DMG_CRUSH);
      other->TakeDamage(pev, pev, damage / 4, DMG_SLASH);
    }
  }

  // The player's feet must be at the top of the brush, with 2 units of tolerance; touching its
  // side does not count.
  if ((pev->spawnflags & SF_BREAK_PRESSURE) && other->pev->absmin.z >= pev->maxs.z - 2) {
    DamageSound();
    SetThink(&CBreakable::Die);
    // Keeps a player who goes on standing there from restarting the countdown with each touch.
    SetTouch(nullptr);
    if (m_flDelay == 0) m_flDelay = kPressureDelay;
    // Counted on ltime, the local clock that brushes with MOVETYPE_PUSH think by, not on the
    // global time.
    pev->nextthink = pev->ltime + m_flDelay;
  }
}

void CBreakable::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                             int damage_bits) {
  // About half of the hits show the extra effect, and only unbreakable glass and computers have
  // one. The damage is passed on unchanged either way.
  if (RANDOM_LONG(0, 1)) {
    if (m_Material == matUnbreakableGlass) {
      UTIL_Ricochet(tr->end_position, RANDOM_FLOAT(0.5f, 1.5f));
    } else if (m_Material == matComputer) {
      UTIL_Sparks(tr->end_position);
      const char *sample = kComputerSparks[RANDOM_LONG(0, 1)];
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, RANDOM_FLOAT(0.7f, 1.0f), kBreakAttenuation, 0, PITCH_NORM);
    }
  }
  TellHit(tr, direction);
  CBaseDelay::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

int CBreakable::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Runs from the middle of the brush towards the inflictor. The absolute bounds are used because
  // the origin of a brush model need not lie inside it.
  const Vector direction = inflictor->origin - (pev->absmin + pev->size * 0.5f);

  // A client's own club blow breaks a crowbar breakable outright.
  if (attacker == inflictor && (attacker->flags & FL_CLIENT) && (pev->spawnflags & SF_BREAK_CROWBAR) &&
      (damage_bits & DMG_CLUB))
    damage = pev->health;

  // Comes before any change to health or to the shared attack direction, so a hit on unbreakable
  // glass leaves both as they were.
  if (!IsBreakable()) return 0;

  // The crowbar case above is doubled as well: with 50 health the blow becomes 100 and leaves -50,
  // and Die turns that overshoot into a louder crash.
  if (damage_bits & DMG_CLUB) damage *= 2;
  if (damage_bits & DMG_POISON) damage *= 0.1f;

  // Left in a global for Die to read. A zero vector has no direction to normalize, so straight up
  // is used instead.
  g_vecAttackDir = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();

  pev->health -= damage;
  if (pev->health <= 0) {
    // HealthGone runs while the brush is still solid and has its name; Die takes both away. The
    // result is 0 once the brush is broken and 1 while it still stands.
    HealthGone(attacker);
    Die();
    return 0;
  }
  DamageSound();
  return 1;
}

// Reached from TakeDamage, from BreakByUse and, after the pressure delay, as a think function. The
// order matters: sound and pieces first, then the brush stops being solid and loses its name, then
// targets fire, and only after that come the dropped object and the blast.
void CBreakable::Die() {
  int pitch = 95 + RANDOM_LONG(0, 29);
  // Pitches from 98 to 102 are snapped to the normal one, so small deviations are not used.
  if (pitch > 97 && pitch < 103) pitch = PITCH_NORM;
  // Harder blows crash louder.
  const float volume = std::fmin(RANDOM_FLOAT(0.85f, 1.0f) + std::fabs(pev->health) / 100.0f, 1.0f);

  const MaterialInfo &info = InfoOf(m_Material);
  if (info.breaks.count > 0) {
    // Relies on break lists holding one or two names; a third name would never be chosen.
    const char *sample = info.breaks.count == 1 ? info.breaks.names[0] : info.breaks.names[RANDOM_LONG(0, 1)];
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, volume, kBreakAttenuation, 0, pitch);
  }

  // The attack direction matters only for directed pieces. Otherwise the base velocity is zero and
  // just the spread moves them.
  const Vector velocity = m_Explosion == 1 ? g_vecAttackDir * kDirectedPieceSpeed : Vector(0, 0, 0);
  const Vector center = pev->origin + (pev->mins + pev->maxs) * 0.5f;
  UTIL_TempBreakModel(center, pev->size, velocity, kBreakPieceSpread, m_idGibModel, 0, kBreakPieceLife,
                      info.breakFlag);

  // What rested on top falls.
  CBaseEntity *list[kMaxFallers];
  // A slab 8 units high directly above the top face. Only entities flagged as standing on ground
  // are collected from it.
  const Vector mins(pev->absmin.x, pev->absmin.y, pev->absmax.z);
  const Vector maxs(pev->absmax.x, pev->absmax.y, pev->absmax.z + 8);
  const int count = UTIL_EntitiesInBox(list, kMaxFallers, mins, maxs, FL_ONGROUND);
  for (int i = 0; i < count; ++i) {
    // Both the flag and the ground entity are cleared, so that nothing goes on resting on, or
    // pointing to, a brush that is about to be removed.
    list[i]->pev->flags &= ~FL_ONGROUND;
    list[i]->pev->groundentity = nullptr;
  }

  // Neither the targets fired now nor its own blast can break it again.
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  // Has to come before the targets fire: with its name gone, the brush cannot be found by a target
  // that names it.
  Vanish();
  SUB_UseTargets(nullptr, USE_TOGGLE, 0);
  // The stock version only schedules the removal a tenth of a second ahead, so this entity can
  // still be named as owner of the object and the blast created below.
  AwaitReturn();

  // Placed by VecBModelOrigin because the origin of a brush model is often the map's origin and
  // not the place where the brush stands.
  if (!FStringNull(m_iszSpawnObject))
    CBaseEntity::Create(STRING(m_iszSpawnObject), VecBModelOrigin(pev), pev->angles, edict());
  if (pev->impulse > 0) ExplosionCreate(Center(), pev->angles, edict(), pev->impulse, 1);
}

// Health is not touched here. The direction is rebuilt from the stored yaw and handed to Die
// through the same global that TakeDamage fills, and it shows only when the pieces are directed.
void CBreakable::BreakByUse() {
  if (!IsBreakable()) return;
  // Broken by a trigger: the pieces fly the way the map pointed it.
  pev->angles.y = m_angle;
  UTIL_MakeVectors(pev->angles);
  g_vecAttackDir = gpGlobals->forward;
  Die();
}

// What the stock breakable does of its own: it breaks once, killed, and is
// removed.
VT_REPLACEABLE void CBreakable::SpawnStart() {}
VT_REPLACEABLE void CBreakable::SpawnEnd() {}
VT_REPLACEABLE void CBreakable::TellHit(const TraceResult *, const Vector &) {}
// Killed gets its turn before Die, which then does the actual breaking.
VT_REPLACEABLE void CBreakable::HealthGone(entvars_t *attacker) { Killed(attacker, GIB_NORMAL); }
VT_REPLACEABLE void CBreakable::Vanish() { pev->targetname = 0; }

// Sets the think function, so whatever was scheduled before, such as the pressure delay, is
// replaced by the removal.
VT_REPLACEABLE void CBreakable::AwaitReturn() {
  SetThink(&CBaseEntity::SUB_Remove);
  pev->nextthink = pev->ltime + kBreakRemoveDelay;
}

#ifndef VT_FRAMEWORK
void CBreakable::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) { BreakByUse(); }
#endif

int CBreakable::DamageDecal(int damage_bits) {
  if (m_Material == matUnbreakableGlass) return DECAL_BPROOF1;
  // Counts on the three glass decals having consecutive numbers.
  if (m_Material == matGlass) return DECAL_GLASSBREAK1 + RANDOM_LONG(0, 2);
  return CBaseDelay::DamageDecal(damage_bits);
}

// --- func_pushable ---------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_pushable, CPushable)

const char *CPushable::m_soundNames[3] = {"debris/pushbox1.wav", "debris/pushbox2.wav", "debris/pushbox3.wav"};

TYPEDESCRIPTION CPushable::m_SaveData[] = {
    DEFINE_FIELD(CPushable, m_maxSpeed, ftFloat),
    DEFINE_FIELD(CPushable, m_soundTime, ftTime),
};

// Chains to the CBreakable fields, so a crate also keeps its material, gib model and spawn object.
IMPLEMENT_SAVERESTORE(CPushable, CBreakable)

void CPushable::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "size")) {
    struct Hull {
      int size;
      Vector mins, maxs;
    };
    static const Hull kHulls[] = {
        {0, Vector(-8, -8, -8), Vector(8, 8, 8)},
        {2, Vector(-32, -32, -36), Vector(32, 32, 36)},
        {3, Vector(-16, -16, -18), Vector(16, 16, 18)},
    };
    const int size = UTIL_TextToInt(kvd->szValue);
    // The hull for size 1 and for any number not in the table: 32 by 32 units and 72 high.
    Vector mins(-16, -16, -36), maxs(16, 16, 36);
    for (const Hull &hull : kHulls) {
      if (hull.size != size) continue;
      mins = hull.mins;
      maxs = hull.maxs;
    }
    UTIL_SetSize(pev, mins, maxs);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "buoyancy")) {
    // The skin field carries the buoyancy, and Spawn scales it by the base area. A value of 20 on
    // a base of 64 by 64 becomes 20 * 4096 * 0.0005 = 40.96 before it is made whole.
    pev->skin = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBreakable::KeyValue(kvd);
  }
}

void CPushable::Spawn() {
  if (pev->spawnflags & SF_PUSH_BREAKABLE)
    CBreakable::Spawn();
  else
    Precache();
  // Must come after CBreakable::Spawn, which sets the solid and move types of a fixed brush. A
  // crate is a box that can be shoved about and can fall.
  pev->movetype = MOVETYPE_PUSHSTEP;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // The cap keeps the top speed at 1 or more. Friction 50 gives a limit of 350; friction 1000 is
  // cut to 399 and gives 1. The field is then zeroed, as its value now lives in m_maxSpeed.
  if (pev->friction > 399) pev->friction = 399;
  m_maxSpeed = kPushableSpeedLimit - pev->friction;
  pev->friction = 0;
  pev->flags |= FL_FLOAT;
  pev->origin.z += 1;  // off the floor, so it does not start stuck in it
  UTIL_SetOrigin(pev, pev->origin);
  // Buoyancy grows with the area of the crate's base.
  pev->skin = UTIL_WholeNumber(pev->skin * (pev->maxs.x - pev->mins.x) * (pev->maxs.y - pev->mins.y) * 0.0005f);
  m_soundTime = 0;
}

// For a breakable crate, CBreakable::Spawn makes a virtual call that lands here, so the push
// sounds are loaded on both paths through Spawn.
void CPushable::Precache() {
  PrecacheSounds(m_soundNames, ARRAYSIZE(m_soundNames));
  if (pev->spawnflags & SF_PUSH_BREAKABLE) CBreakable::Precache();
}

int CPushable::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (pev->spawnflags & SF_PUSH_BREAKABLE) return CBreakable::TakeDamage(inflictor, attacker, damage, damage_bits);
  // A plain crate loses no health; the hit is only reported as taken.
  return 1;
}

int CPushable::DamageDecal(int damage_bits) {
  if (pev->spawnflags & SF_PUSH_BREAKABLE) return CBreakable::DamageDecal(damage_bits);
  // Goes past CBreakable on purpose of the flag: a crate that cannot break gets the ordinary decal
  // even when its material is glass.
  return CBaseEntity::DamageDecal(damage_bits);
}

void CPushable::Touch(CBaseEntity *other) {
  // The world touches a crate whenever it rests or slides on the floor, and that must not count as
  // a push.
  if (FClassnameIs(other->pev, "worldspawn")) return;
  Move(other, 1);
}

void CPushable::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (activator && activator->IsPlayer()) {
    if (pev->spawnflags & kPushableNoUseFlag) return;
    // A player who stands still has no velocity to pass on, so holding use alone does not move the
    // crate.
    if (activator->pev->velocity != Vector(0, 0, 0)) Move(activator, 0);
    return;
  }
  // Reached only without a player, for instance when a trigger fires the crate; a player's use
  // never breaks it.
  if (pev->spawnflags & SF_PUSH_BREAKABLE) UseAsBreakable(activator, caller, type, value);
}

VT_REPLACEABLE void CPushable::UseAsBreakable(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type,
                                              float value) {
  if (IsBreakable()) CBreakable::Use(activator, caller, type, value);
}

namespace {

// Bits of the player's button field, so the values must match the engine's.
enum { kPushForward = 8, kPushBack = 0x10, kPushUse = 0x20, kPushLeft = 0x200, kPushRight = 0x400 };

// Whether a player's keys let a touch (push) or a use (pull) move the crate
// in the chosen pushing mode.
bool PlayerKeysMoveCrate(int mode, int push, int buttons) {
  // In mode -1 a touch needs forward or use held, and a pull always works. In mode 0 a touch is
  // ignored while use is held, so one frame does not move the crate by both ways. In other modes a
  // touch needs a movement key and a pull needs the back key.
  if (mode == -1) return !push || (buttons & (kPushForward | kPushUse));
  if (mode == 0) return !push || !(buttons & kPushUse);
  if (push) return (buttons & (kPushForward | kPushBack | kPushLeft | kPushRight)) != 0;
  return (buttons & kPushBack) != 0;
}

// Whether a crate floats: in a liquid that holds it up.
bool Floats(const entvars_t *crate) { return crate->waterlevel > 0 && CPushable::LiquidHoldsCrate(crate->watertype); }

// One horizontal component of a use-push in the default mode: the crate
// takes the share only while the player still outruns it.
void TakeShare(float &crate, float toucher, float factor) {
  // With a toucher speed of 200 and a factor of 0.15 the share is 30, and the limit is 200 - 30 =
  // 170. A crate at 150 goes to 180; at 180 it takes no more.
  const float share = factor * toucher;
  if (std::fabs(toucher - share) > std::fabs(crate)) crate += share;
}

}  // namespace

// Every liquid holds a crate up.
VT_REPLACEABLE bool CPushable::LiquidHoldsCrate(int) { return true; }

// Works out a factor for who is moving the crate, adds that share of the mover's horizontal
// velocity, limits the result, and for a player feeds the speed back and handles the scraping
// sound. Touch passes push as 1 and a player's use passes 0.
void CPushable::Move(CBaseEntity *other, int push) {
  entvars_t *toucher = other->pev;
  const int mode = UTIL_WholeNumber(g_engfuncs.cvar_float("pushablemode"));
  const float fudge = g_engfuncs.cvar_float("sv_pushable_fixed_tick_fudge");

  // A rider only rocks a floating crate.
  if ((toucher->flags & FL_ONGROUND) && toucher->groundentity && VARS(toucher->groundentity) == pev) {
    // A tenth of the rider's vertical speed is passed on; sideways movement is not, so a crate
    // cannot be driven by someone standing on it.
    if (Floats(pev)) pev->velocity.z += toucher->velocity.z * 0.1f;
    return;
  }

  const bool playerTouch = other->IsPlayer();
  // The share for movers that are not players. A player on the ground passes on the full velocity,
  // and one off the ground a tenth, and then only to a floating crate.
  float factor = 0.25f;
  if (playerTouch) {
    if (!PlayerKeysMoveCrate(mode, push, toucher->button)) return;
    if (toucher->flags & FL_ONGROUND) {
      factor = 1;
    } else {
      if (!Floats(pev)) return;
      factor = 0.1f;
    }
  }

  const bool gentleUse = mode == 0 && !push;
  if (gentleUse) {
    // Scaling by the frame time makes the gain per second nearly independent of the frame rate,
    // since a held use key moves the crate again and again. A negative cvar leaves the factor
    // unscaled.
    if (fudge >= 0) factor *= fudge * gpGlobals->frame_time;
    TakeShare(pev->velocity.x, toucher->velocity.x, factor);
    TakeShare(pev->velocity.y, toucher->velocity.y, factor);
  } else {
    pev->velocity.x += toucher->velocity.x * factor;
    pev->velocity.y += toucher->velocity.y * factor;
  }

  // Only horizontal speed is measured, so falling or bobbing does not count against the limit.
  const float length = std::sqrt(pev->velocity.x * pev->velocity.x + pev->velocity.y * pev->velocity.y);
  // The limit applies to touches in all modes and to pulls in mode 0; pulls in other modes are not
  // limited. Both components are scaled alike to keep the direction: 300 and 400 make 500, and a
  // limit of 350 turns them into 210 and 280.
  if (!(mode != 0 && !push) && length > m_maxSpeed) {
    pev->velocity.x *= m_maxSpeed / length;
    pev->velocity.y *= m_maxSpeed / length;
  }
  if (!playerTouch) return;

  if (!gentleUse) {
    // The player takes on the crate's speed so that both move together. A gentle use skips this
    // because TakeShare needs the player to stay faster than the crate.
    toucher->velocity.x = pev->velocity.x;
    toucher->velocity.y = pev->velocity.y;
  }
  // The sound is started or stopped at most once per interval, however often the crate is moved in
  // between.
  if (gpGlobals->time - m_soundTime <= kPushSoundInterval) return;
  m_soundTime = gpGlobals->time;
  if (length > 0 && (pev->flags & FL_ONGROUND)) {
    // Remembered because the stop request below has to name the sample that was started.
    m_iLastPushSound = RANDOM_LONG(0, 2);
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, m_soundNames[m_iLastPushSound], 0.5f, kBreakAttenuation, 0, PITCH_NORM);
  } else {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, m_soundNames[m_iLastPushSound], 0, 0, SND_STOP, PITCH_NORM);
  }
}
