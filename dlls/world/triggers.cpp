// The trigger volume base and the volumes that fire targets or hurt what
// stands in them.
#include <cmath>
#include <cstdlib>

#include "gamerules.h"
#include "player.h"
#include "triggers.h"
#include "util.h"

namespace {

constexpr float kDefaultRearm = 0.2f;
// In seconds. It is both the time between hurts and the factor that turns damage per second into
// damage per hurt.
constexpr float kHurtWindow = 0.5f;
constexpr float kRadiationInterval = 0.25f;
constexpr float kAttenuationNormal = 0.8f;
constexpr int kClientsInImpulse = 32;

}  // namespace

LINK_ENTITY_TO_CLASS(trigger, CBaseTrigger)

void CBaseTrigger::KeyValue(KeyValueData *kvd) {
  // Only a key TakeKey recognises is marked handled here; the rest go on to the base class.
  if (TakeKey(kvd))
    kvd->fHandled = 1;
  else
    CBaseToggle::KeyValue(kvd);
}

VT_REPLACEABLE bool CBaseTrigger::TakeKey(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "damage")) {
    pev->dmg = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "count")) {
    // A map may write a count as a decimal; a value no int holds stays in range.
    const double count = std::atof(kvd->szValue);
    // Converting a double outside int's range is undefined, hence the clamp first: "2.7" becomes
    // 2, "1e12" becomes INT32_MAX, and NaN becomes 0.
    m_cTriggersLeft = std::isnan(count) ? 0 : static_cast<int>(std::fmax(std::fmin(count, INT32_MAX), INT32_MIN));
  } else if (FStrEq(kvd->szKeyName, "damagetype")) {
    m_bitsDamageInflict = UTIL_TextToInt(kvd->szValue);
  } else {
    return false;
  }
  return true;
}

void CBaseTrigger::InitTrigger() {
  // Zero angles leave movedir untouched, so a volume that needs a direction even then must see to
  // it before or after this call.
  if (pev->angles != Vector(0, 0, 0)) SetMovedir(pev);
  pev->solid = SOLID_TRIGGER;
  pev->movetype = MOVETYPE_NONE;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (g_engfuncs.cvar_float("showtriggers") == 0) pev->effects |= EF_NODRAW;
}

// The use type is ignored: a request for on or off flips the state just as a toggle does.
void CBaseTrigger::ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (pev->solid == SOLID_NOT) {
    pev->solid = SOLID_TRIGGER;
    // What already stands inside must touch the volume again.
    gpGlobals->force_retouch += 1;
  } else {
    pev->solid = SOLID_NOT;
  }
  // Links the volume again so the engine sees its new solidity.
  UTIL_SetOrigin(pev, pev->origin);
}

// --- trigger_multiple and trigger_once -------------------------------------------------

class CTriggerMultiple : public CBaseTrigger {
 public:
  void Spawn() override;
#ifdef VT_FRAMEWORK
  // The sound it plays when it fires.
  void Precache() override {
    if (!FStringNull(pev->noise)) g_engfuncs.precache_sound(STRING(pev->noise));
  }
#endif
};

class CTriggerOnce : public CTriggerMultiple {
 public:
  void Spawn() override {
    // Set before the base Spawn, which replaces only a wait of zero. The negative wait makes
    // ActivateMultiTrigger remove the volume after it fires.
    m_flWait = -1;
    CTriggerMultiple::Spawn();
  }
};

LINK_ENTITY_TO_CLASS(trigger_multiple, CTriggerMultiple)
LINK_ENTITY_TO_CLASS(trigger_once, CTriggerOnce)

void CTriggerMultiple::Spawn() {
  // Zero counts as not given. A negative wait is kept and means the volume fires once.
  if (m_flWait == 0) m_flWait = kDefaultRearm;
  InitTrigger();
  SetTouch(&CBaseTrigger::MultiTouch);
  Precache();
}

VT_REPLACEABLE void CBaseTrigger::MultiTouch(CBaseEntity *other) {
  const int flags = other->pev->flags;
  const int spawnflags = pev->spawnflags;
  // Spawn flags of 0 admit clients only and 3 monsters only; a pushable needs its own flag
  // whatever the others say.
  const bool fires = ((flags & FL_CLIENT) && !(spawnflags & SF_TRIGGER_NOCLIENTS)) ||
                     ((flags & FL_MONSTER) && (spawnflags & SF_TRIGGER_ALLOWMONSTERS)) ||
                     ((spawnflags & SF_TRIGGER_PUSHABLES) && FClassnameIs(other->pev, "func_pushable"));
  if (fires) ActivateMultiTrigger(other);
}

void CBaseTrigger::ActivateMultiTrigger(CBaseEntity *activator) {
  if (ScheduledThink() > gpGlobals->time) return;  // re-arming, or about to go
  // Tested before anything happens, so a refused activation neither starts the wait nor uses up a
  // volume that fires once.
  if (!UTIL_IsMasterTriggered(m_sMaster, activator)) return;

  if (!FStringNull(pev->noise))
    g_engfuncs.emit_sound(edict(), CHAN_VOICE, STRING(pev->noise), 1.0f, kAttenuationNormal, 0, PITCH_NORM);

  m_hActivator = activator;
  SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);

  if (!FStringNull(pev->message) && activator && activator->IsPlayer())
    UTIL_ShowMessage(STRING(pev->message), activator);

  // With a wait of 0.2, firing at time 10 sets the next think to 10.2, and the test at the top
  // turns away activations until then.
  if (m_flWait > 0) {
    SetThink(&CBaseTrigger::MultiWaitOver);
    SetNextThink(m_flWait);
  } else {
    // The engine may still be walking its touch links when this runs, so removal waits for a think
    // 0.1 seconds later. Clearing the touch handler stops further touches meanwhile.
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0.1f);
  }
}

// The passing of the think time is what re-arms the volume; this only drops the handler.
void CBaseTrigger::MultiWaitOver() { SetThink(nullptr); }

// --- trigger_counter ---------------------------------------------------------------------

// Fires once it has been used `count` times.
class CTriggerCounter : public CBaseTrigger {
 public:
  void Spawn() override {
    // The negative wait makes ActivateMultiTrigger remove the counter once it has fired.
    m_flWait = -1;
    if (m_cTriggersLeft == 0) m_cTriggersLeft = 2;
    SetUse(&CBaseTrigger::CounterUse);
  }
#ifdef VT_FRAMEWORK
  void KeyValue(KeyValueData *kvd) override { TakeOwnKey(kvd, &CBaseTrigger::TakeCountKey); }
#endif
};

LINK_ENTITY_TO_CLASS(trigger_counter, CTriggerCounter)

void CBaseTrigger::CounterUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Stops at INT32_MIN because one step further would overflow.
  if (m_cTriggersLeft > INT32_MIN) m_cTriggersLeft -= 1;
  m_hActivator = activator;
  // Uses after completion end here. From a count of 2, the first use leaves 1 and reports it, the
  // second leaves 0 and fires, and a third leaves -1 and does nothing.
  if (m_cTriggersLeft < 0) return;

  const bool tell = activator && activator->IsPlayer() && !(pev->spawnflags & SF_TRIGGER_NOMESSAGE);
  if (m_cTriggersLeft != 0) {
    if (!tell) return;
    static const char *const kLeft[] = {"Only 1 more to go...\n", "Only 2 more to go...\n",
                                        "Only 3 more to go...\n"};
    // Zero and negative counts never get here, so 1 to 3 map to entries 0 to 2, and 4 or more take
    // the general text.
    ALERT(at_console, "%s", m_cTriggersLeft <= 3 ? kLeft[m_cTriggersLeft - 1] : "There are more to go...\n");
    return;
  }
  if (tell) ALERT(at_console, "Sequence completed!\n");
  ActivateMultiTrigger(m_hActivator);
}

// --- trigger_hurt ------------------------------------------------------------------------

class CTriggerHurt : public CBaseTrigger {
 public:
  void Spawn() override;
#ifdef VT_FRAMEWORK
  void KeyValue(KeyValueData *kvd) override { TakeOwnKey(kvd, &CBaseTrigger::TakeHurtKey); }
#endif
  VT_EXPORT void RadiationThink();
};

LINK_ENTITY_TO_CLASS(trigger_hurt, CTriggerHurt)

void CTriggerHurt::Spawn() {
  InitTrigger();
  SetTouch(&CBaseTrigger::HurtTouch);
  // Only a volume with a name can be switched on and off by use.
  if (!FStringNull(pev->targetname))
    SetUse(&CBaseTrigger::ToggleUse);
  else
    SetUse(nullptr);
  if (m_bitsDamageInflict & DMG_RADIATION) {
    SetThink(&CTriggerHurt::RadiationThink);
    // The random first delay keeps several radiation volumes from all searching in the same frame.
    SetNextThink(RANDOM_FLOAT(0.0f, 0.5f));
  }
  if (pev->spawnflags & SF_TRIGGER_HURT_START_OFF) pev->solid = SOLID_NOT;
  UTIL_SetOrigin(pev, pev->origin);
}

void CBaseTrigger::ClearHurtTurns() {
  // The marks for clients 1 to 32 and those beyond must be cleared together, or some players would
  // miss the new window.
  pev->impulse = 0;
  std::memset(m_hurtClientsAbove32, 0, sizeof(m_hurtClientsAbove32));
}

// Client n owns bit n-1 of `impulse` and, past 32, a bit of the words beyond.
// A client past those words cannot be marked: it is hurt only when a window
// opens, as in single player.
bool CBaseTrigger::TakeHurtTurn(int clientIndex) {
  // Index 0 is the world, which has no bit.
  if (clientIndex < 1) return false;
  const int bit = clientIndex - 1;
  uint32_t *word;
  if (bit < kClientsInImpulse) {
    word = reinterpret_cast<uint32_t *>(&pev->impulse);
  } else {
    // Client 33 has bit 32, which is word 0, mask 1; client 256 is the last that fits, in word 6.
    // Client 257 would need word 7 and is refused.
    const int above = (bit - kClientsInImpulse) / 32;
    if (above >= kHurtWordsAbove32) return false;
    word = &m_hurtClientsAbove32[above];
  }
  const uint32_t mask = uint32_t{1} << (bit % 32);
  if (*word & mask) return false;
  *word |= mask;
  return true;
}

void CBaseTrigger::HurtTouch(CBaseEntity *other) {
  if (!other->pev->takedamage) return;
  const bool player = other->IsPlayer() != 0;
  if ((pev->spawnflags & SF_TRIGGER_HURT_CLIENTONLYTOUCH) && !player) return;
  if ((pev->spawnflags & SF_TRIGGER_HURT_NO_CLIENTS) && player) return;

  // In multiplayer every player is hurt once per window, and what touches in
  // the frame that opened it is hurt with it; in single player only that
  // frame's touchers are.
  const float now = gpGlobals->time;
  const bool multiplayer = IsMultiplayerGame();
  // pain_finished is a copy of the same clock taken at the last hurt, so an exact comparison tells
  // whether that was this frame.
  const bool sameFrame = now == pev->pain_finished;
  if (multiplayer) {
    if (pev->dmgtime <= now) {
      ClearHurtTurns();
      // The answer is not needed: whoever opens the window is hurt anyway, and the mark only
      // prevents a second hurt within it.
      if (player) TakeHurtTurn(other->entindex());
    } else {
      if (!player && !sameFrame) return;
      if (player && !TakeHurtTurn(other->entindex())) return;
    }
  } else if (pev->dmgtime > now && !sameFrame) {
    return;
  }

  // dmg is per second, so 10 hurts for 5 each half second.
  const float amount = pev->dmg * kHurtWindow;
  // Negative damage heals: a dmg of -20 gives 10 health per turn. In multiplayer, a player who is
  // dead or dying gets none.
  if (amount < 0) {
    if (!(multiplayer && player && other->pev->deadflag != DEAD_NO))
      other->TakeHealth(-amount, m_bitsDamageInflict);
  } else {
    other->TakeDamage(pev, pev, amount, m_bitsDamageInflict);
  }

  pev->pain_finished = now;
  pev->dmgtime = now + kHurtWindow;

  if (FStringNull(pev->target)) return;
  if ((pev->spawnflags & SF_TRIGGER_HURT_CLIENTONLYFIRE) && !player) return;
  SUB_UseTargets(other, USE_TOGGLE, 0);
  // Later touches still hurt, but with the target cleared they fire nothing.
  if (pev->spawnflags & SF_TRIGGER_HURT_TARGETONCE) pev->target = 0;
}

// Tells the nearest player it can see how far the radiation is, for the
// Geiger counter.
void CTriggerHurt::RadiationThink() {
  const Vector origin = pev->origin;
  const Vector view = pev->view_ofs;
  // A brush entity's origin is often the map's origin and not where the brush stands, so the
  // search runs from the middle of its box. Both fields are put back straight afterwards.
  pev->origin = (pev->absmin + pev->absmax) * 0.5f;
  pev->view_ofs = Vector(0, 0, 0);
  edict_t *client = g_engfuncs.find_client_in_pvs(edict());
  pev->origin = origin;
  pev->view_ofs = view;

  CBaseEntity *seen = FNullEnt(client) ? nullptr : CBaseEntity::Instance(client);
  if (seen && seen->IsPlayer()) {
    auto *player = static_cast<CBasePlayer *>(seen);
    const Vector mine = (pev->absmin + pev->absmax) * 0.5f;
    const Vector theirs = (player->pev->absmin + player->pev->absmax) * 0.5f;
    const float range = (mine - theirs).Length();
    // Several volumes may report to one player; a farther one does not replace a nearer one's
    // range.
    if (player->m_flGeigerRange >= range) player->m_flGeigerRange = range;
  }
  SetNextThink(kRadiationInterval);
}

// --- trigger_changetarget: what both code lines share --------------------------------

LINK_ENTITY_TO_CLASS(trigger_changetarget, CTriggerChangeTarget)

TYPEDESCRIPTION CTriggerChangeTarget::m_SaveData[] = {
    DEFINE_FIELD(CTriggerChangeTarget, m_iszNewTarget, ftString),
};
// Builds Save and Restore from the table above, so the new target survives a saved game.
IMPLEMENT_SAVERESTORE(CTriggerChangeTarget, CBaseDelay)

void CTriggerChangeTarget::KeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "m_iszNewTarget")) return CBaseDelay::KeyValue(kvd);
  m_iszNewTarget = ALLOC_STRING(kvd->szValue);
  kvd->fHandled = 1;
}
