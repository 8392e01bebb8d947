// The level change: the volume that sends the player on, the list of levels
// connected to this one and the entities that travel with a change.
#include <cctype>
#include <cstdlib>

#include "client.h"
#include "game_entry.h"
#include "gamerules.h"
#include "library_data.h"
#include "profile_hooks.h"
#include "triggers.h"
#include "util.h"

namespace {

// The next map and landmark, kept from the change until the engine asks.
char st_szNextMap[CChangeLevel::kNameSize];
char st_szNextSpot[CChangeLevel::kNameSize];

// Rows of the engine's entity table: what travels, and how.
enum { FENTTABLE_GLOBAL = 0x10000000, FENTTABLE_MOVEABLE = 0x20000000 };
// The most entities one landmark's visible set may carry along.
constexpr int kMaxTransitionEntities = 512;

enum { SVC_CDTRACK = 32 };

// Copies at most size - 1 characters and always terminates.
void CopyName(char *out, size_t size, const char *text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = '\0';
}

template <size_t N>
void CopyName(char (&out)[N], const char *text) {
  CopyName(out, N, text);
}

// A name key: bounded into its field, with the error when it does not fit.
void KeepName(char (&field)[CChangeLevel::kNameSize], const char *value, const char *tooLong) {
  if (std::strlen(value) >= CChangeLevel::kNameSize) ALERT(at_error, tooLong, value);
  CopyName(field, value);
}

// The first entity of a name (walking until none or the world) whose game
// object passes `accept`.
template <class Accept>
edict_t *FindNamed(const char *value, Accept accept) {
  edict_t *e = nullptr;
  for (;;) {
    e = NextTransitionNamed(e, value);
    if (FNullEnt(e)) return nullptr;
    if (accept(e)) return e;
  }
}

edict_t *LandmarkNamed(const char *name) {
  return FindNamed(name, [](edict_t *e) { return FClassnameIs(&e->v, "info_landmark"); });
}

// The zombie modification changes levels under every rule set; the others
// refuse in a deathmatch game.
bool RefusesChange() {
  if (g_LibraryData.deathmatch_level_changes) return false;
  return g_pGameRules && g_pGameRules->IsDeathmatch();
}

}  // namespace

// The engine's own search by target name.
VT_REPLACEABLE edict_t *NextTransitionNamed(edict_t *after, const char *name) {
  return g_engfuncs.find_entity_by_string(after, "targetname", name);
}

LINK_ENTITY_TO_CLASS(trigger_changelevel, CChangeLevel)

TYPEDESCRIPTION CChangeLevel::m_SaveData[] = {
    DEFINE_ARRAY(CChangeLevel, m_szMapName, ftCharacter, CChangeLevel::kNameSize),
    DEFINE_ARRAY(CChangeLevel, m_szLandmarkName, ftCharacter, CChangeLevel::kNameSize),
    DEFINE_FIELD(CChangeLevel, m_changeTarget, ftString),
    DEFINE_FIELD(CChangeLevel, m_changeTargetDelay, ftFloat),
};

void CChangeLevel::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "map")) {
    KeepName(m_szMapName, kvd->szValue, "Map name '%s' too long (32 chars)\n");
#ifdef VT_FRAMEWORK
    for (char &c : m_szMapName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "landmark")) {
    KeepName(m_szLandmarkName, kvd->szValue, "Landmark name '%s' too long (32 chars)\n");
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "changetarget")) {
    m_changeTarget = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "changedelay")) {
    m_changeTargetDelay = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseTrigger::KeyValue(kvd);
  }
}

int CChangeLevel::Save(CSave &save) {
  if (!CBaseTrigger::Save(save)) return 0;
  return save.WriteFields("CChangeLevel", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

int CChangeLevel::Restore(CRestore &restore) {
  if (!CBaseTrigger::Restore(restore)) return 0;
  const int status = restore.ReadFields("CChangeLevel", this, m_SaveData, ARRAYSIZE(m_SaveData));
  // The names are read as raw bytes: a save without their end must not run on.
  m_szMapName[kNameSize - 1] = '\0';
  m_szLandmarkName[kNameSize - 1] = '\0';
  return status;
}

void CChangeLevel::Spawn() {
  if (!m_szMapName[0]) ALERT(at_console, "a trigger_changelevel doesn't have a map\n");
  if (!m_szLandmarkName[0]) ALERT(at_console, "trigger_changelevel to %s doesn't have a landmark\n", m_szMapName);
  if (!FStringNull(pev->targetname)) SetUse(&CChangeLevel::UseChangeLevel);
  InitTrigger();
  if (!(pev->spawnflags & SF_CHANGELEVEL_USEONLY)) SetTouch(&CChangeLevel::TouchChangeLevel);
}

void CChangeLevel::UseChangeLevel(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  ChangeLevelNow(activator);
}

void CChangeLevel::TouchChangeLevel(CBaseEntity *other) {
  if (TouchChangesLevel(other)) ChangeLevelNow(other);
}

// A player's touch sends the players on.
VT_REPLACEABLE bool TouchChangesLevel(CBaseEntity *toucher) { return toucher->IsPlayer(); }

edict_t *CChangeLevel::FindLandmark(const char *landmarkName) {
  edict_t *landmark = LandmarkNamed(landmarkName);
  if (!landmark) ALERT(at_error, "Can't find landmark %s\n", landmarkName);
  return landmark;
}

void CChangeLevel::ChangeLevelNow(CBaseEntity *activator) {
  if (RefusesChange()) return;
  if (gpGlobals->time == pev->dmgtime) return;  // one change a frame
  pev->dmgtime = gpGlobals->time;

  CBaseEntity *player = UTIL_FirstPlayer();
  if (!player) player = CBaseEntity::Instance(INDEXENT(0));
  if (!InTransitionVolume(player, m_szLandmarkName)) {
    ALERT(at_aiconsole, "Player isn't in the transition volume %s, aborting\n", m_szLandmarkName);
    return;
  }

  if (!FStringNull(m_changeTarget)) {
    if (CFireAndDie *fire = GetClassPtr(static_cast<CFireAndDie *>(nullptr))) {
      fire->pev->target = m_changeTarget;
      fire->m_flDelay = m_changeTargetDelay;
      fire->pev->origin = player->pev->origin;
      DispatchSpawn(fire->edict());
    }
  }

  CopyName(st_szNextMap, m_szMapName);
  m_hActivator = activator;
  SUB_UseTargets(activator, USE_TOGGLE, 0);

  st_szNextSpot[0] = '\0';
  if (edict_t *landmark = FindLandmark(m_szLandmarkName)) {
    CopyName(st_szNextSpot, m_szLandmarkName);
    gpGlobals->landmark_offset = landmark->v.origin;
  }
  ALERT(at_console, "CHANGE LEVEL: %s %s\n", st_szNextMap, st_szNextSpot);
  g_engfuncs.change_level(st_szNextMap, st_szNextSpot);
}

// An entity that follows another travels when what it follows does. With no
// transition volume of the name every entity counts as inside.
int CChangeLevel::InTransitionVolume(CBaseEntity *entity, const char *volumeName) {
  if (!entity) return 0;
  if (entity->ObjectCaps() & FCAP_FORCE_TRANSITION) return 1;
  if (entity->pev->movetype == MOVETYPE_FOLLOW && entity->pev->aiment) {
    if (CBaseEntity *followed = ObjectOf(entity->pev->aiment)) entity = followed;
  }
  int inside = 1;
  edict_t *e = nullptr;
  for (;;) {
    e = NextTransitionNamed(e, volumeName);
    if (FNullEnt(e)) break;
    CBaseEntity *volume = ObjectOf(e);
    if (!volume || !FClassnameIs(volume->pev, "trigger_transition")) continue;
    if (volume->Intersects(entity)) return 1;
    inside = 0;
  }
  return inside;
}

int CChangeLevel::AddTransitionToList(LEVELLIST *levels, int count, const char *mapName, const char *landmarkName,
                                      edict_t *landmark) {
  if (!levels || !mapName || !landmarkName || !landmark || count < 0) return 0;
  for (int i = 0; i < count; ++i)
    if (levels[i].landmark == landmark && std::strcmp(levels[i].map_name, mapName) == 0) return 0;
  LEVELLIST &level = levels[count];
  CopyName(level.map_name, mapName);
  CopyName(level.landmark_name, landmarkName);
  level.landmark = landmark;
  level.landmark_origin = landmark->v.origin;
  return 1;
}

namespace {

struct Traveller {
  CBaseEntity *entity;
  int flags;
};

// The table flags of an entity that may travel: moveable, global, or 0.
int TravelFlags(CBaseEntity *entity) {
  const int caps = entity->ObjectCaps();
  if (caps & FCAP_DONT_SAVE) return 0;
  int flags = 0;
  if (caps & FCAP_ACROSS_TRANSITION) flags |= FENTTABLE_MOVEABLE;
  if (!FStringNull(entity->pev->globalname) && !entity->IsDormant()) flags |= FENTTABLE_GLOBAL;
  return flags;
}

// The travellers in the visible set of a landmark, in the engine's order.
// The list stops at its capacity; the rest are named in the alert.
int CollectTravellers(edict_t *landmark, Traveller *list) {
  int count = 0;
  for (edict_t *e = g_engfuncs.entities_in_pvs(landmark); !FNullEnt(e); e = e->v.chain) {
    CBaseEntity *entity = ObjectOf(e);
    if (!entity) continue;
    const int flags = TravelFlags(entity);
    if (!flags) continue;
    if (count >= kMaxTransitionEntities) {
      ALERT(at_error, "Too many entities across a transition!\n");
      continue;
    }
    list[count++] = {entity, flags};
  }
  return count;
}

// Marks, in the save's entity table, what travels through connection i.
void FlagTravellers(CSave &save, const LEVELLIST &level, int connection) {
  Traveller list[kMaxTransitionEntities];
  const int count = CollectTravellers(level.landmark, list);
  for (int j = 0; j < count; ++j) {
    if (!CChangeLevel::InTransitionVolume(list[j].entity, level.landmark_name)) continue;
    const int row = save.EntityIndex(list[j].entity);
    if (row >= 0) save.EntityFlagsSet(row, list[j].flags | (1 << connection));
  }
}

}  // namespace

int CChangeLevel::ChangeList(LEVELLIST *levels, int maxLevels) {
  int count = 0;
  if (!levels || maxLevels <= 0) return 0;
  edict_t *e = nullptr;
  for (;;) {
    e = g_engfuncs.find_entity_by_string(e, "classname", "trigger_changelevel");
    if (FNullEnt(e)) break;
    CChangeLevel *trigger = GetClassPtr(reinterpret_cast<CChangeLevel *>(VARS(e)));
    if (!trigger) continue;
    edict_t *landmark = FindLandmark(trigger->m_szLandmarkName);
    if (!landmark) continue;
    if (!AddTransitionToList(levels, count, trigger->m_szMapName, trigger->m_szLandmarkName, landmark)) continue;
    if (++count >= maxLevels) break;
  }

  auto *data = static_cast<SAVERESTOREDATA *>(gpGlobals->save_data);
  if (data && data->table) {
    CSave save(data);
    // A connection's bit lies below the table's own flags.
    for (int i = 0; i < count && i < MAX_LEVEL_CONNECTIONS; ++i) FlagTravellers(save, levels[i], i);
  }
  return count;
}

int BuildChangeList(LEVELLIST *levels, int maxLevels) { return CChangeLevel::ChangeList(levels, maxLevels); }

void NextLevel() {
  edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "classname", "trigger_changelevel");
  CChangeLevel *trigger;
  if (FNullEnt(e)) {
    gpGlobals->map_name = MAKE_STRING("start");
    trigger = GetClassPtr(static_cast<CChangeLevel *>(nullptr));
    if (!trigger) return;
    CopyName(trigger->m_szMapName, "start");
  } else {
    trigger = GetClassPtr(reinterpret_cast<CChangeLevel *>(VARS(e)));
  }
  CopyName(st_szNextMap, trigger->m_szMapName);
  g_fGameOver = 1;
  if (trigger->pev->nextthink < gpGlobals->time) {
    trigger->SetThink(&CChangeLevel::ExecuteChangeLevel);
    trigger->pev->nextthink = gpGlobals->time + 0.1f;
  }
}

void CChangeLevel::ExecuteChangeLevel() {
  g_engfuncs.message_begin(MSG_ALL, SVC_CDTRACK, nullptr, nullptr);
  g_engfuncs.write_byte(3);
  g_engfuncs.write_byte(3);
  g_engfuncs.message_end();
  g_engfuncs.message_begin(MSG_ALL, SVC_INTERMISSION, nullptr, nullptr);
  g_engfuncs.message_end();
}

// A named box that limits which entities travel through a landmark.
class CTriggerVolume : public CPointEntity {
 public:
  void Spawn() override {
    pev->solid = SOLID_NOT;
    pev->movetype = MOVETYPE_NONE;
    g_engfuncs.set_model(edict(), STRING(pev->model));
    pev->model = 0;
    pev->modelindex = 0;
  }
};

LINK_ENTITY_TO_CLASS(trigger_transition, CTriggerVolume)
