// A brush that sets the room sound of the player who walks into it.
#include "player.h"
#include "util.h"

namespace {
constexpr int kRoomTypeMessageType = 37;  // the engine's room-type message
}  // namespace

class CTriggerSound : public CBaseDelay {
 public:
  float m_flRoomtype;
  string_t m_iszMaster;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Touch(CBaseEntity *other) override;
};

LINK_ENTITY_TO_CLASS(trigger_sound, CTriggerSound)

TYPEDESCRIPTION CTriggerSound::m_SaveData[] = {
    DEFINE_FIELD(CTriggerSound, m_flRoomtype, ftFloat),
    DEFINE_FIELD(CTriggerSound, m_iszMaster, ftString),
};

IMPLEMENT_SAVERESTORE(CTriggerSound, CBaseDelay)

// "delay" and "killtarget" are not read: its targets fire at once.
void CTriggerSound::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "roomtype")) {
    m_flRoomtype = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "master")) {
    m_iszMaster = ALLOC_STRING(kvd->szValue);
  } else {
    CBaseEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CTriggerSound::Spawn() {
  pev->solid = SOLID_TRIGGER;
  pev->movetype = MOVETYPE_NONE;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->effects |= EF_NODRAW;
}

// One message per change of room: a player standing in it hears nothing more.
void CTriggerSound::Touch(CBaseEntity *other) {
  if (!UTIL_IsMasterTriggered(m_iszMaster, other) || !other->IsPlayer()) return;
  CBasePlayer *player = static_cast<CBasePlayer *>(other);
  if (player->m_pentSoundRoom == edict()) return;
  player->m_pentSoundRoom = edict();
  player->m_flSoundRoomType = m_flRoomtype;
  player->m_flSoundRoomRange = 0;
  g_engfuncs.message_begin(MSG_ONE, kRoomTypeMessageType, nullptr, player->edict());
  g_engfuncs.write_short(static_cast<short>(UTIL_WholeNumber(m_flRoomtype)));
  g_engfuncs.message_end();
  SUB_UseTargets(player, USE_TOGGLE, 0);
}
