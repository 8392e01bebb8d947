// Volumes that act on what moves through them: pushes, teleports, gravity,
// monster jumps, friction and ladders, and the automatic save and the end of
// a game section.
#include <cstdlib>

#include "gamerules.h"
#include "movers.h"
#include "profile_hooks.h"
#include "trigger_volumes.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { SF_TRIGGER_PUSH_ONCE = 1, SF_TRIGGER_PUSH_START_OFF = 2, SF_TRIGGER_PUSH_C2A5_ONCE = 4 };
enum { SF_TELEPORT_MONSTERS = 1, SF_TELEPORT_NOCLIENTS = 2 };
enum { SF_ENDSECTION_USEONLY = 1 };
constexpr int kLadderContents = -16;  // what the movement code climbs
enum { kRenderTransTexture = 2 };

constexpr float kMonsterJumpSpeed = 200;
constexpr float kMonsterJumpHeight = 150;

// Before any game rules exist this answers false, so the volumes that remove themselves in
// deathmatch stay in place.
bool InDeathmatch() { return g_pGameRules && g_pGameRules->IsDeathmatch(); }

}  // namespace

// --- trigger_push -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(trigger_push, CTriggerPush)

#ifdef VT_FRAMEWORK
TYPEDESCRIPTION CTriggerPush::m_SaveData[] = {
    DEFINE_FIELD(CTriggerPush, m_iszPushVel, ftString),
    DEFINE_FIELD(CTriggerPush, m_iszPushSpeed, ftString),
};

// Defines Save and Restore from the m_SaveData table, with the base class handling its own fields.
// A new field that must survive a saved game needs an entry in the table.
IMPLEMENT_SAVERESTORE(CTriggerPush, CBaseTrigger)

void CTriggerPush::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iszPushVel")) {
    m_iszPushVel = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iszPushSpeed")) {
    m_iszPushSpeed = ALLOC_STRING(kvd->szValue);
  } else {
    // Goes straight to CBaseToggle, so the keys CBaseTrigger::TakeKey reads are not taken here.
    // The return leaves fHandled as the base class set it.
    CBaseToggle::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}
#endif

void CTriggerPush::Spawn() {
  // InitTrigger derives movedir only from angles that are not all zero. A yaw of 360 faces the
  // same way as 0 but passes that test, so an unturned volume still gets a direction.
  if (pev->angles == Vector(0, 0, 0)) pev->angles.y = 360;
  InitTrigger();
  if (pev->speed == 0) pev->speed = kDefaultSpeed;
  // One map's lifts were built on a push that fires only once.
  if (FStrEq(STRING(gpGlobals->map_name), "c2a5") && (pev->spawnflags & SF_TRIGGER_PUSH_C2A5_ONCE))
    pev->spawnflags |= SF_TRIGGER_PUSH_ONCE;
  // Has to follow InitTrigger, which makes the volume solid to touches. ToggleUse switches it on
  // later.
  if (pev->spawnflags & SF_TRIGGER_PUSH_START_OFF) pev->solid = SOLID_NOT;
  SetUse(&CBaseTrigger::ToggleUse);
  // Links the entity into the world again, so that the solidity chosen above takes effect.
  UTIL_SetOrigin(pev, pev->origin);
}

void CTriggerPush::Touch(CBaseEntity *other) {
  entvars_t *o = other->pev;
  // Entities with these move types are not carried by their own velocity, or follow something
  // else, so a push is not applied to them.
  switch (o->movetype) {
    case MOVETYPE_NONE:
    case MOVETYPE_PUSH:
    case MOVETYPE_NOCLIP:
    case MOVETYPE_FOLLOW:
      return;
    default:
      break;
  }
  if (o->solid == SOLID_NOT || o->solid == SOLID_BSP) return;

  Vector push = PushFor(other);
  // The single push goes into the toucher's own velocity, which lasts after it leaves, and then
  // the volume is gone. The lasting field below uses base velocity instead, which has to be
  // renewed on each touch.
  if (pev->spawnflags & SF_TRIGGER_PUSH_ONCE) {
    o->velocity = o->velocity + push;
    // Something still flagged as standing on the ground would be held there, so an upward result
    // clears the flag.
    if (o->velocity.z > 0) o->flags &= ~FL_ONGROUND;
    UTIL_Remove(this);
    return;
  }
  // Every push field an entity stands in this frame adds to its base velocity.
  if (o->flags & FL_BASEVELOCITY) push = push + o->basevelocity;
  // Without the flag, the old base velocity is stale and gets overwritten. With it, fields add up:
  // (100, 0, 0) and then (0, 50, 0) leave (100, 50, 0).
  o->basevelocity = push;
  o->flags |= FL_BASEVELOCITY;
}

// The direction has length one, so speed is the size of the push: movedir (0, 0, 1) at the default
// speed gives (0, 0, 100).
VT_REPLACEABLE Vector CTriggerPush::PushFor(CBaseEntity *) { return pev->movedir * pev->speed; }

// --- trigger_teleport ---------------------------------------------------------------

class CTriggerTeleport : public CBaseTrigger {
 public:
  void Spawn() override {
    InitTrigger();
    SetTouch(&CBaseTrigger::TeleportTouch);
  }
};

LINK_ENTITY_TO_CLASS(trigger_teleport, CTriggerTeleport)
LINK_ENTITY_TO_CLASS(info_teleport_destination, CPointEntity)

// Players, and monsters where the flag lets them, land on the destination,
// still and facing its way.
VT_REPLACEABLE void CBaseTrigger::TeleportTouch(CBaseEntity *other) {
  entvars_t *o = other->pev;
  if (!(o->flags & (FL_CLIENT | FL_MONSTER))) return;
  if (!UTIL_IsMasterTriggered(m_sMaster, other)) return;
  const bool client = (o->flags & FL_CLIENT) != 0;
  // The two flags are independent: with neither, only clients pass; with both, only monsters do.
  if (!client && !(pev->spawnflags & SF_TELEPORT_MONSTERS)) return;
  if (client && (pev->spawnflags & SF_TELEPORT_NOCLIENTS)) return;

  // The search starts from the beginning of the entity list, so if several entities share the
  // name, the first one found is used.
  edict_t *destination = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->target));
  if (FNullEnt(destination)) return;

  // A player's origin is at its middle: its feet land on the destination.
  Vector position = destination->v.origin;
  // With the destination at z 64 and mins.z at -36, the origin goes to 64 + 36, and the extra unit
  // below makes it 101.
  if (client) position.z -= o->mins.z;
  // One unit of clearance keeps the arrival from starting inside the floor.
  position.z += 1;

  o->flags &= ~FL_ONGROUND;
  UTIL_SetOrigin(o, position);
  o->angles = destination->v.angles;
  if (client) o->v_angle = destination->v.angles;
  // Makes the engine force the new angles on the client; otherwise the player's own view angles
  // would win on the next command.
  o->fixangle = 1;
  o->velocity = Vector(0, 0, 0);
  // Push fields work through base velocity, so clearing velocity alone would let an old push carry
  // the arrival along.
  o->basevelocity = Vector(0, 0, 0);
}

// --- trigger_gravity ----------------------------------------------------------------

class CTriggerGravity : public CBaseTrigger {
 public:
  void Spawn() override {
    InitTrigger();
    SetTouch(&CTriggerGravity::GravityTouch);
  }
  VT_EXPORT void GravityTouch(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(trigger_gravity, CTriggerGravity)

// The player keeps the zone's gravity after leaving it.
void CTriggerGravity::GravityTouch(CBaseEntity *other) {
  // Gravity here is a multiplier on the world's gravity, with 0.5 meaning half. Monsters passing
  // through are left alone.
  if (other->IsPlayer()) other->pev->gravity = pev->gravity;
}

// --- trigger_monsterjump ------------------------------------------------------------

class CTriggerMonsterJump : public CBaseTrigger {
 public:
  void Spawn() override;
  void Think() override;
  void Touch(CBaseEntity *other) override;
};

LINK_ENTITY_TO_CLASS(trigger_monsterjump, CTriggerMonsterJump)

void CTriggerMonsterJump::Spawn() {
  // Called here as well because InitTrigger skips zero angles, and a pad without angles must still
  // throw forward.
  SetMovedir(pev);
  InitTrigger();
  DontThink();
  pev->speed = kMonsterJumpSpeed;
  m_flHeight = kMonsterJumpHeight;
  // A named pad starts off and waits for a use to switch it on; an unnamed one is ready at once.
  if (!FStringNull(pev->targetname)) {
    pev->solid = SOLID_NOT;
    UTIL_SetOrigin(pev, pev->origin);
    SetUse(&CBaseTrigger::ToggleUse);
  }
}

// One toss, then the pad is off until it is used again.
void CTriggerMonsterJump::Think() {
  pev->solid = SOLID_NOT;
  UTIL_SetOrigin(pev, pev->origin);
  SetThink(nullptr);
}

void CTriggerMonsterJump::Touch(CBaseEntity *other) {
  entvars_t *o = other->pev;
  if (!(o->flags & FL_MONSTER)) return;
  // Lifting the monster by one unit and clearing the ground flag lets the toss start; ground
  // contact would otherwise cancel it.
  o->origin.z += 1;
  o->flags &= ~FL_ONGROUND;
  o->velocity = pev->movedir * pev->speed;
  // With movedir (1, 0, 0) the speed of 200 and the height of 150 make a velocity of (200, 0,
  // 150). The monster's earlier velocity is replaced, not added to.
  o->velocity.z += m_flHeight;
  // Switching off is left to Think instead of being done here, so other monsters touching before
  // it runs can be tossed too.
  SetNextThink(0);
}

// --- func_friction ------------------------------------------------------------------

class CFrictionModifier : public CBaseEntity {
 public:
  float m_frictionFraction;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void ChangeFriction(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(func_friction, CFrictionModifier)

TYPEDESCRIPTION CFrictionModifier::m_SaveData[] = {
    DEFINE_FIELD(CFrictionModifier, m_frictionFraction, ftFloat),
};

IMPLEMENT_SAVERESTORE(CFrictionModifier, CBaseEntity)

void CFrictionModifier::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "modifier")) {
    // The map gives a percentage: "50" is stored as 0.5.
    m_frictionFraction = UTIL_TextToFloat(kvd->szValue) / 100;
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CFrictionModifier::Spawn() {
  pev->solid = SOLID_TRIGGER;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->movetype = MOVETYPE_NONE;
  SetTouch(&CFrictionModifier::ChangeFriction);
}

// Bouncing things keep their own friction.
void CFrictionModifier::ChangeFriction(CBaseEntity *other) {
  if (other->pev->movetype != MOVETYPE_BOUNCE && other->pev->movetype != MOVETYPE_BOUNCEMISSILE)
    other->pev->friction = m_frictionFraction;
}

// --- func_ladder --------------------------------------------------------------------

class CLadder : public CBaseTrigger {
 public:
  void Spawn() override;
  // Also runs after a restore, so the ladder's set-up comes back with it.
  void Precache() override;
};

LINK_ENTITY_TO_CLASS(func_ladder, CLadder)

void CLadder::Precache() {
  // Nothing collides with the ladder, so a player can move into it; the movement code recognises
  // it by the contents value in skin.
  pev->solid = SOLID_NOT;
  pev->skin = kLadderContents;
  ShowLadder(*this);
}

// Drawn, but see-through unless triggers are shown.
VT_REPLACEABLE void ShowLadder(CBaseEntity &ladder) {
  entvars_t *pev = ladder.pev;
  // With showtriggers on, the map's own render settings stay and the brush can be seen.
  if (g_engfuncs.cvar_float("showtriggers") == 0) {
    pev->rendermode = kRenderTransTexture;
    pev->renderamt = 0;
  }
  // An entity marked EF_NODRAW is not sent to clients, whose movement prediction needs the ladder.
  // That is why it is made fully transparent and not left undrawn.
  pev->effects &= ~EF_NODRAW;
}

void CLadder::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->movetype = MOVETYPE_PUSH;
}

// --- trigger_autosave ---------------------------------------------------------------

class CTriggerSave : public CBaseTrigger {
 public:
  void Spawn() override;
  VT_EXPORT void SaveTouch(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(trigger_autosave, CTriggerSave)

void CTriggerSave::Spawn() {
  // Returns right after the removal, since the entity must not be set up any further.
  if (InDeathmatch()) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  InitTrigger();
  SetTouch(&CTriggerSave::SaveTouch);
}

void CTriggerSave::SaveTouch(CBaseEntity *other) {
  if (!UTIL_IsMasterTriggered(m_sMaster, other) || !other->IsPlayer()) return;
  // UTIL_Remove takes effect later, so the handler is cleared first to keep another touch in the
  // same frame from saving twice.
  SetTouch(nullptr);
  UTIL_Remove(this);
  // The command is queued and runs after this touch has finished.
  g_engfuncs.server_command("autosave\n");
}

// --- trigger_endsection -------------------------------------------------------------

class CTriggerEndSection : public CBaseTrigger {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  VT_EXPORT void EndSectionUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void EndSectionTouch(CBaseEntity *other);

 private:
  void EndSection() {
    // Without a section name nothing ends, but the volume is still used up.
    if (!FStringNull(pev->message)) g_engfuncs.end_section(STRING(pev->message));
    UTIL_Remove(this);
  }
};

LINK_ENTITY_TO_CLASS(trigger_endsection, CTriggerEndSection)

void CTriggerEndSection::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "section")) {
    // The section name is kept in message, where EndSection looks for it.
    pev->message = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseTrigger::KeyValue(kvd);
  }
}

void CTriggerEndSection::Spawn() {
  if (InDeathmatch()) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  InitTrigger();
  SetUse(&CTriggerEndSection::EndSectionUse);
  // The flag leaves use as the only way to set it off; without it, either use or touch works.
  if (!(pev->spawnflags & SF_ENDSECTION_USEONLY)) SetTouch(&CTriggerEndSection::EndSectionTouch);
}

void CTriggerEndSection::EndSectionUse(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  // A use without an activator is accepted; only one by something other than a player is refused.
  if (activator && !activator->IsNetClient()) return;
  SetUse(nullptr);
  EndSection();
}

void CTriggerEndSection::EndSectionTouch(CBaseEntity *other) {
  if (!other->IsNetClient()) return;
  SetTouch(nullptr);
  EndSection();
}
