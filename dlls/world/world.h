#pragma once
// The world entity that sets a level up, the map's decals and the corpse
// queue of dead players.

#include "cbase.h"

// Spawn flags of the world: bit 0 starts the level dark, bit 1 shows the
// game title, bit 2 puts players without a team into the map's default team.
enum { SF_WORLD_DARK = 0x0001, SF_WORLD_TITLE = 0x0002, SF_WORLD_FORCETEAM = 0x0004 };

class CWorld : public CBaseEntity {
 public:
#ifdef VT_FRAMEWORK
  CBaseEntity *m_pAliasHead;  // the first queued alias change
#endif
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;

 private:
  // Makes this world entity the head of the line's lists of the level's
  // entities (the framework's assist and alias lists), none of an earlier
  // level's left in them.
  void HeadLists();
  // What the line's world precaches beyond every line's sounds and gibs.
  void PrecacheOwn();
};

class CDecal : public CBaseEntity {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  VT_EXPORT void StaticDecal();
  VT_EXPORT void TriggerDecal(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
};

// One of the four corpses that dead players leave behind in turn.
class CCorpse : public CBaseEntity {
 public:
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
};

#ifdef VT_FRAMEWORK
// Set by the world keys "startsuit" and "allow_sp_gjump"; kept across levels.
extern int g_startSuit;
extern int g_allowGJump;
// Sounds the world precaches for one framework library only (its data).
extern const char *const gWorldLibrarySounds[];
extern const int gWorldLibrarySoundCount;
#endif

// The next corpse to be reused.
extern edict_t *g_pBodyQueueHead;

