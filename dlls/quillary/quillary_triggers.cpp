// The player freeze, the music track and the patrol start.
#include "quillary_triggers.h"

#include "basemonster.h"
#include "player.h"
#include "user_messages.h"
#include "util.h"

// Three entities that act when used. The freeze keeps a state and the last player, both saved, so
// it can hold and later release him. The music trigger sends one message to the first client and
// then removes itself. The patrol start keeps only a path name and looks up both walker and path
// at each use, so they need not exist when it spawns.
LINK_ENTITY_TO_CLASS(player_freeze, CTriggerPlayerFreeze)
LINK_ENTITY_TO_CLASS(trigger_mp3audio, CTargetFMODAudio)
LINK_ENTITY_TO_CLASS(trigger_startpatrol, CTriggerSetPatrol)

namespace {

enum { RENDER_TEXTURE = 2 };

}  // namespace

TYPEDESCRIPTION CTriggerPlayerFreeze::m_SaveData[] = {
    DEFINE_FIELD(CTriggerPlayerFreeze, m_hPlayer, ftHandle),
    DEFINE_FIELD(CTriggerPlayerFreeze, m_state, ftInteger),
};
IMPLEMENT_SAVERESTORE(CTriggerPlayerFreeze, CBaseDelay)

TYPEDESCRIPTION CTriggerSetPatrol::m_SaveData[] = {
    DEFINE_FIELD(CTriggerSetPatrol, m_iszPath, ftString),
};
IMPLEMENT_SAVERESTORE(CTriggerSetPatrol, CBaseDelay)

// --- the freeze ------------------------------------------------------------------------

void CTriggerPlayerFreeze::Spawn() {
  pev->movetype = MOVETYPE_NOCLIP;
  pev->solid = SOLID_NOT;
  // Texture rendering with an amount of 0 draws nothing, so the entity stays invisible even if it
  // has a model.
  pev->rendermode = RENDER_TEXTURE;
  pev->renderamt = 0;
  m_state = 0;
}

// The activator when he is a player, else the first client.
void CTriggerPlayerFreeze::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE type, float) {
  // Tested before anything is changed, so a refused use leaves both the state and the remembered
  // player alone.
  if (!ShouldToggle(type, m_state)) return;
  CBaseEntity *target = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
  if (!target || !target->IsPlayer()) return;
  auto *player = static_cast<CBasePlayer *>(target);
  m_hPlayer = player;
  switch (type) {
    case USE_ON:
      m_state = 1;
      break;
    case USE_TOGGLE:
      m_state = !m_state;
      break;
    default:  // off, or a value
      m_state = 0;
      break;
  }
  player->EnableControl(m_state ? 0 : 1);
  // Taking control away does not cancel the speed he already has; without this he could slide on
  // while frozen.
  if (m_state) player->pev->velocity = Vector(0, 0, 0);
}

// --- the music ---------------------------------------------------------------------------

void CTargetFMODAudio::Spawn() { InitTrigger(); }

void CTargetFMODAudio::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  CBaseEntity *client = UTIL_PlayerByIndex(1);
  // With no client yet the trigger is not spent: it returns before the removal below and can be
  // used again.
  if (!client) return;
  const char *track = STRING(pev->target);
  if (FStrEq(track, "stop")) {
    g_engfuncs.message_begin(MSG_ONE, gmsgStopMP3, nullptr, client->edict());
    g_engfuncs.message_end();
  } else {
    SendPlayMP3(client->edict(), track);
  }
  SetTouch(nullptr);
  UTIL_Remove(this);
}

// --- the patrol ----------------------------------------------------------------------------

void CTriggerSetPatrol::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iszPath")) {
    m_iszPath = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  CBaseDelay::KeyValue(kvd);
}

void CTriggerSetPatrol::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  CBaseEntity *walker = FStringNull(pev->target) ? nullptr : UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  CBaseEntity *path = FStringNull(m_iszPath) ? nullptr : UTIL_FindEntityByTargetname(nullptr, STRING(m_iszPath));
  CBaseMonster *monster = walker ? walker->MyMonsterPointer() : nullptr;
  // A missing name, a walker that is not a monster or a path not found makes the use do nothing,
  // and a later use tries again.
  if (monster && path) monster->StartPatrol(path);
}
