// The world entity: everything a level needs before its first frame, in the
// order the rest of the game relies on. Beside it the map's decals and the
// corpse queue.
#include "world.h"

#include <cstdlib>

#include "client.h"
#include "gamerules.h"
#include "library_data.h"
#include "nodes.h"
#include "player.h"
#include "soundent.h"
#include "util.h"
#include "weapons.h"
#include "lights.h"

LINK_ENTITY_TO_CLASS(worldspawn, CWorld)
LINK_ENTITY_TO_CLASS(infodecal, CDecal)
LINK_ENTITY_TO_CLASS(bodyque, CCorpse)

edict_t *g_pBodyQueueHead = nullptr;

// The zeros only hold the place until Precache asks the engine for each name's index, so the
// indices are of use only after that.
DLL_DECALLIST gDecals[DECAL_COUNT] = {
    {"{shot1", 0},      {"{shot2", 0},      {"{shot3", 0},      {"{shot4", 0},      {"{shot5", 0},
    {"{lambda01", 0},   {"{lambda02", 0},   {"{lambda03", 0},   {"{lambda04", 0},   {"{lambda05", 0},
    {"{lambda06", 0},   {"{scorch1", 0},    {"{scorch2", 0},    {"{blood1", 0},     {"{blood2", 0},
    {"{blood3", 0},     {"{blood4", 0},     {"{blood5", 0},     {"{blood6", 0},     {"{yblood1", 0},
    {"{yblood2", 0},    {"{yblood3", 0},    {"{yblood4", 0},    {"{yblood5", 0},    {"{yblood6", 0},
    {"{break1", 0},     {"{break2", 0},     {"{break3", 0},     {"{bigshot1", 0},   {"{bigshot2", 0},
    {"{bigshot3", 0},   {"{bigshot4", 0},   {"{bigshot5", 0},   {"{spit1", 0},      {"{spit2", 0},
    {"{bproof1", 0},    {"{gargstomp", 0},  {"{smscorch1", 0},  {"{smscorch2", 0},  {"{smscorch3", 0},
    {"{mommablob", 0},  {"{mommablob", 0},
};

namespace {

constexpr int kCorpseCount = 4;
constexpr float kDefaultZMax = 4096;
constexpr float kChapterTitleDelay = 0.3f;
constexpr int kDecalDeathmatchOnly = 0x800;  // infodecal: left out of deathmatch
constexpr int kTempBspDecal = 13;
constexpr int kRenderFxDeadPlayer = 17;
constexpr int kEffectNoInterpolation = 0x20;
constexpr int kEffectHidden = 0x80;

const char *const kWorldSounds[] = {"common/null.wav", "items/suitchargeok1.wav", "items/gunpickup2.wav",
                                    "common/bodydrop3.wav", "common/bodydrop4.wav"};
const char *const kRicochetSounds[] = {"weapons/ric1.wav", "weapons/ric2.wav", "weapons/ric3.wav",
                                       "weapons/ric4.wav", "weapons/ric5.wav"};

void CreateSoundList() {
  // GetClassPtr makes a new entity when given null. As it is not created by name, the class name
  // has to be written by hand before Spawn.
  pSoundEnt = GetClassPtr(static_cast<CSoundEnt *>(nullptr));
  if (!pSoundEnt) {
    ALERT(at_console, "**COULD NOT CREATE SOUNDENT**\n");
    return;
  }
  pSoundEnt->pev->classname = MAKE_STRING("soundent");
  pSoundEnt->Spawn();
}

// Four corpses chained in a ring through their owners. A level without room
// for all four closes the ring over those it got.
void CreateBodyQueue() {
  const string_t classname = MAKE_STRING("bodyque");
  g_pBodyQueueHead = g_engfuncs.create_named_entity(classname);
  if (!g_pBodyQueueHead) return;
  edict_t *last = g_pBodyQueueHead;
  for (int i = 1; i < kCorpseCount; ++i) {
    edict_t *next = g_engfuncs.create_named_entity(classname);
    if (!next) break;
    last->v.owner = next;
    last = next;
  }
  // Joins the end to the head. With a single corpse the owner is the corpse itself, so
  // CopyToBodyQue can still step on.
  last->v.owner = g_pBodyQueueHead;
}

void LoadNodeGraph() {
  WorldGraph.InitGraph();
  const char *map = STRING(gpGlobals->map_name);
  if (!WorldGraph.CheckNODFile(map)) {
    WorldGraph.AllocNodes();
    return;
  }
  if (WorldGraph.FLoadGraph(map)) {
    ALERT(at_console, "\n*Graph Loaded!\n");
    return;
  }
  ALERT(at_console, "*Error opening .NOD file\n");
  WorldGraph.AllocNodes();
}

void ShowChapterTitle(entvars_t *pev) {
  ALERT(at_aiconsole, "Chapter title: %s\n", STRING(pev->netname));
  CBaseEntity *title = CBaseEntity::Create("env_message", Vector(0, 0, 0), Vector(0, 0, 0));
  if (title) {
    title->SetThink(&CBaseEntity::SUB_CallUseToggle);
    title->pev->message = pev->netname;
    title->pev->nextthink = gpGlobals->time + kChapterTitleDelay;
    title->pev->spawnflags = 1;  // shown once, then gone
  }
  // Cleared once handed on, so a later Precache of this entity would not show the title again.
  pev->netname = 0;
}

bool FlagValue(const char *value) { return UTIL_TextToInt(value) != 0; }

// What a decal lies on: the entity the short trace through its origin hits.
void TraceDecalSurface(CBaseEntity *decal, TraceResult &tr) {
  const Vector origin = decal->pev->origin;
  // The trace runs corner to corner through a cube 10 units wide around the origin, so it crosses
  // a floor, a ceiling or an axis-aligned wall there without knowing which way the surface faces.
  UTIL_TraceLine(origin - Vector(5, 5, 5), origin + Vector(5, 5, 5), ignore_monsters, decal->edict(), &tr);
}

}  // namespace

// --- the world ------------------------------------------------------------------------

void CWorld::Spawn() {
  g_fGameOver = 0;
  Precache();
}

// The stock line keeps no lists of entities that the world heads.
VT_REPLACEABLE void CWorld::HeadLists() {}

// The stock world precaches nothing beyond the sounds and gibs of every line.
VT_REPLACEABLE void CWorld::PrecacheOwn() {}

void CWorld::Precache() {
  HeadLists();
  // The entities of the previous level are gone by now, so a spawn spot remembered from it must
  // not be used again.
  g_pLastSpawn = nullptr;
  g_engfuncs.set_cvar_string("sv_gravity", "800");
  g_engfuncs.set_cvar_string("sv_stepsize", "18");
  g_engfuncs.set_cvar_string("room_type", "0");

  // The rules object outlives a level change, so the old one is freed before new rules are chosen.
  // Deleting null on the first level does nothing.
  delete g_pGameRules;
  g_pGameRules = InstallGameRules();

  CreateSoundList();
  CreateBodyQueue();
  SENTENCEG_Init();
  W_Precache();
  ClientPrecache();

  for (const char *sound : kWorldSounds) g_engfuncs.precache_sound(sound);
  g_engfuncs.precache_model("models/hgibs.mdl");
  g_engfuncs.precache_model("models/agibs.mdl");
  for (const char *sound : kRicochetSounds) g_engfuncs.precache_sound(sound);
  PrecacheOwn();
  for (int style = 0; style < kWorldStdLightStyles; ++style)
    g_engfuncs.light_style(style, STRING(GetStdLightStyle(style)));
  // In a light style the letter a means no light at all, so style 63 stays dark.
  g_engfuncs.light_style(63, "a");
  for (DLL_DECALLIST &decal : gDecals) decal.index = g_engfuncs.decal_index(decal.name);

  LoadNodeGraph();

  // KeyValue keeps the map's MaxRange in pev->speed; a missing, zero or negative one gives 4096.
  g_engfuncs.set_cvar_float("sv_zmax", pev->speed > 0 ? pev->speed : kDefaultZMax);
  g_engfuncs.set_cvar_float("sv_wateramp", pev->scale);

  if (pev->netname) ShowChapterTitle(pev);

  g_engfuncs.set_cvar_float("v_dark", (pev->spawnflags & SF_WORLD_DARK) ? 1 : 0);
  // The dark and title flags are cleared once read, so another Precache on the same entity would
  // find them unset and write 0. SF_WORLD_FORCETEAM is left standing.
  pev->spawnflags &= ~SF_WORLD_DARK;
  gDisplayTitle = (pev->spawnflags & SF_WORLD_TITLE) ? 1 : 0;
  pev->spawnflags &= ~SF_WORLD_TITLE;
  g_engfuncs.set_cvar_float("mp_defaultteam", (pev->spawnflags & SF_WORLD_FORCETEAM) ? 1 : 0);
}

// The engine sends the keys before Spawn, so several are only parked in the world's own fields,
// such as pev->scale, speed and netname, until Precache reads them. Others go straight to the
// engine's settings.
void CWorld::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  const char *value = kvd->szValue;
  kvd->fHandled = 1;
  if (FStrEq(key, "skyname")) {
    g_engfuncs.set_cvar_string("sv_skyname", value);
  } else if (FStrEq(key, "sounds")) {
    gpGlobals->cd_track = UTIL_TextToInt(value);
  } else if (FStrEq(key, "WaveHeight")) {
    // An eighth of the map's number: 8 becomes 1. Precache passes it on as sv_wateramp.
    pev->scale = UTIL_TextToFloat(value) * 0.125f;
  } else if (FStrEq(key, "MaxRange")) {
    pev->speed = UTIL_TextToFloat(value);
  } else if (FStrEq(key, "chaptertitle")) {
    pev->netname = ALLOC_STRING(value);
  } else if (FStrEq(key, "startdark")) {
    // The flag is only ever set here: a 0 leaves it as it was. The other yes-or-no keys below work
    // the same way.
    if (FlagValue(value)) pev->spawnflags |= SF_WORLD_DARK;
  } else if (FStrEq(key, "newunit")) {
    if (FlagValue(value)) g_engfuncs.set_cvar_float("sv_newunit", 1);
  } else if (FStrEq(key, "gametitle")) {
    if (FlagValue(value)) pev->spawnflags |= SF_WORLD_TITLE;
  } else if (FStrEq(key, "mapteams")) {
    // The field holds a number, so the string's handle is stored, not its text; a reader has to
    // turn it back with STRING.
    pev->team = static_cast<int32_t>(ALLOC_STRING(value));
  } else if (FStrEq(key, "defaultteam")) {
    if (FlagValue(value)) pev->spawnflags |= SF_WORLD_FORCETEAM;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(key, "startsuit")) {
    g_startSuit = UTIL_TextToInt(value);
  } else if (FStrEq(key, "allowmonsters")) {
    g_engfuncs.set_cvar_float("mp_allowmonsters", UTIL_TextToFloat(value));
  } else if (g_LibraryData.gauss_jump_world_key && FStrEq(key, "allow_sp_gjump")) {
    g_allowGJump = UTIL_TextToInt(value);
#endif
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

// --- decals placed by the map ---------------------------------------------------------

void CDecal::KeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "texture")) {
    CBaseEntity::KeyValue(kvd);
    return;
  }
  // The skin field carries the decal's index. A name the engine does not know gives a negative
  // one, which makes Spawn remove the entity.
  pev->skin = g_engfuncs.decal_index(kvd->szValue);
  if (pev->skin < 0) ALERT(at_console, "Can't find decal %s\n", kvd->szValue);
}

void CDecal::Spawn() {
  if (pev->skin < 0 || (gpGlobals->deathmatch != 0 && (pev->spawnflags & kDecalDeathmatchOnly))) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  if (FStringNull(pev->targetname)) {
    SetThink(&CDecal::StaticDecal);
    // The trace waits for a think because the brush the decal lies on may spawn after it. A named
    // decal is not placed now but when something triggers it.
    pev->nextthink = gpGlobals->time;
  } else {
    SetThink(&CBaseEntity::SUB_DoNothing);
    SetUse(&CDecal::TriggerDecal);
  }
}

void CDecal::StaticDecal() {
  TraceResult tr;
  TraceDecalSurface(this, tr);
  const int entity = tr.hit ? ENTINDEX(tr.hit) : 0;
  const int model = tr.hit ? static_cast<int>(tr.hit->v.modelindex) : 0;
  g_engfuncs.static_decal(pev->origin, static_cast<int>(pev->skin), entity, model);
  SUB_Remove();
}

void CDecal::TriggerDecal(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  TraceResult tr;
  TraceDecalSurface(this, tr);
  const int entity = tr.hit ? ENTINDEX(tr.hit) : 0;
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(kTempBspDecal);
  WriteCoords(pev->origin);
  g_engfuncs.write_short(static_cast<int>(pev->skin));
  g_engfuncs.write_short(entity);
  // The model index follows only for an entity other than the world. The client reads the message
  // by the same rule, so a value too many or too few would shift everything after it.
  if (entity) g_engfuncs.write_short(static_cast<int>(tr.hit->v.modelindex));
  g_engfuncs.message_end();
  SetThink(&CBaseEntity::SUB_Remove);
  pev->nextthink = gpGlobals->time + 0.1f;
}

// --- the corpse queue -----------------------------------------------------------------

void CopyToBodyQue(entvars_t *pev) {
  if (!pev || (pev->effects & kEffectHidden) || !pev->modelindex || !g_pBodyQueueHead) return;
  // The head is the body used longest ago, because the last step here moves it on around the ring.
  // With four bodies, the fifth copy overwrites the first.
  entvars_t *body = VARS(g_pBodyQueueHead);
  body->angles = pev->angles;
  body->model = pev->model;
  body->modelindex = pev->modelindex;
  body->frame = pev->frame;
  body->colormap = pev->colormap;
  body->velocity = pev->velocity;
  body->deadflag = pev->deadflag;
  body->sequence = pev->sequence;
  body->animtime = pev->animtime;
  body->movetype = MOVETYPE_TOSS;
  body->flags = 0;
  body->renderfx = kRenderFxDeadPlayer;
  // With this render effect the amount is not a strength: it carries the dead player's entity
  // index to the client.
  body->renderamt = static_cast<float>(ENTINDEX(ENT(pev)));
  // The body jumps from its last resting place to the new one; without this flag clients could
  // draw it sliding across the level.
  body->effects = pev->effects | kEffectNoInterpolation;
  UTIL_SetOrigin(body, pev->origin);
  UTIL_SetSize(body, pev->mins, pev->maxs);
  g_pBodyQueueHead = body->owner;
}
