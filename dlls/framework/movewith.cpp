// Think scheduling and movement with a parent. Entities without a family and
// without the monster flag think when the engine says; every other one is
// carried through the assist list: the assist pass before physics cuts the
// velocity of a family whose think falls inside the frame, the desired pass
// after the players' moves puts it back and calls the think.
#include "movewith.h"
#include "library_bots.h"

#include "client.h"
#include "util.h"
#include "world.h"

// Head of the assist list, which is chained through m_pAssistNext. The world is the anchor and not
// an entry; while this is null there is no list, and the functions below report that or do
// nothing.
CWorld *g_pWorld = nullptr;
// Set while CheckDesiredList walks the list. MarkDesired looks at it to choose between acting at
// once and queueing.
int g_doingDesired = 0;

namespace {

// The engine moves a pusher only up to its nextthink, so a family's pushers get one far out of
// reach and keep moving for the whole frame. The real think time is kept in m_fNextThink.
constexpr float kEternalThink = 1000000.0f;

// Pushers are timed by their own ltime, other entities by the global time. Think times must be
// compared with the clock they were made from.
float EntityClock(const CBaseEntity *entity) {
  return entity->pev->movetype == MOVETYPE_PUSH ? entity->pev->ltime : gpGlobals->time;
}

bool HasFamily(const CBaseEntity *entity) { return entity->m_pMoveWith || entity->m_pChildMoveWith; }

bool MoveWithDebug() { return g_engfuncs.cvar_float("wisp_mwdebug") != 0; }

// The flags make the first save win. An entity can be reached twice in a frame, through its parent
// and on its own account; a second save would store the already reduced velocity as the one to put
// back.
void ParkVelocities(CBaseEntity *entity) {
  if (!(entity->m_iLFlags & LF_VEL_SAVED)) {
    entity->m_vecPostAssistVel = entity->pev->velocity;
    entity->m_iLFlags |= LF_VEL_SAVED;
  }
  if (!(entity->m_iLFlags & LF_AVEL_SAVED)) {
    entity->m_vecPostAssistAVel = entity->pev->avelocity;
    entity->m_iLFlags |= LF_AVEL_SAVED;
  }
}

// Wishes pile up as bits until the entity's turn comes. During the desired pass they are carried
// out at once, since the walk may already have gone past this entity.
void MarkDesired(CBaseEntity *entity, int bits) {
  entity->m_iLFlags |= bits | LF_IN_DESIRED;
  if (g_doingDesired)
    ApplyDesiredSettings(entity);
  else
    UTIL_AddToAssistList(entity);
}

void ReportChange(const char *what, CBaseEntity *entity, const Vector &from, const Vector &to) {
  if ((to - from).Length() <= 0.01f || !MoveWithDebug()) return;
  ALERT(at_console, "%s %s %s: (%f %f %f) goes to (%f %f %f)\n", what, STRING(entity->pev->classname),
        STRING(entity->pev->targetname), from.x, from.y, from.z, to.x, to.y, to.z);
}

// The velocity (or angular velocity) member a propagation works on.
using MotionMember = Vector entvars_t::*;

struct MotionMessages {
  const char *siblings;  // the top level's runaway sibling list
  const char *noParent;
};
constexpr MotionMessages kVelocityMessages = {"SetVelocity: Infinite sibling list for MoveWith!\n",
                                              "SetMoveWithVelocity: no MoveWith entity!?\n"};
constexpr MotionMessages kAvelocityMessages = {"SetAvelocity: Infinite sibling list for MoveWith!\n",
                                               "SetMoveWithAvelocity: no MoveWith entity!?\n"};

// Gives a child its parent's new motion while keeping its own motion relative to that parent. With
// the parent going from 100 to 50 and the child at 130, the child gets 130 - 100 + 50 = 80, still
// 30 faster. The parent's member must still hold the old value here, so callers write it only
// afterwards.
void SetMoveWithMotion(CBaseEntity *child, const Vector &parentMotion, int depth, MotionMember member,
                       const MotionMessages &messages) {
  // Depth is counted down at each generation, so a damaged chain of links ends in an error and not
  // in endless recursion.
  if (depth < 1) {
    ALERT(at_error, "Infinite child list for MoveWith!");
    return;
  }
  if (!child->m_pMoveWith) {
    ALERT(at_error, "%s", messages.noParent);
    return;
  }
  const Vector motion = child->pev->*member - child->m_pMoveWith->pev->*member + parentMotion;
  int visited = 0;
  for (CBaseEntity *grandchild = child->m_pChildMoveWith; grandchild; grandchild = grandchild->m_pSiblingMoveWith) {
    if (visited++ == kMaxMoveWithSiblings) {
      ALERT(at_error, "SetMoveWithVelocity: Infinite sibling list for MoveWith!");
      break;
    }
    SetMoveWithMotion(grandchild, motion, depth - 1, member, messages);
  }
  // Written after the grandchildren are done, because their sums subtract this entity's old value.
  child->pev->*member = motion;
}

// Start of a propagation. The value is relative to the parent, if there is one: 20 on an entity
// whose parent moves at 100 becomes 120. The children are served first and the entity's own member
// is written last, for the same reason as in SetMoveWithMotion.
void SetMotion(CBaseEntity *entity, const Vector &relative, MotionMember member, const MotionMessages &messages) {
  const Vector motion = entity->m_pMoveWith ? relative + entity->m_pMoveWith->pev->*member : relative;
  int visited = 0;
  for (CBaseEntity *child = entity->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith) {
    SetMoveWithMotion(child, motion, kMaxMoveWithSiblings, member, messages);
    if (++visited == kMaxMoveWithSiblings) {
      ALERT(at_error, "%s", messages.siblings);
      break;
    }
  }
  entity->pev->*member = motion;
}

}  // namespace

// --- scheduling ---------------------------------------------------------------

void CBaseEntity::SetNextThink(float delay, int correctSpeed) {
  // The delay counts on the entity's own clock. Without a family or the monster flag the time goes
  // straight to the engine; otherwise it is only remembered in m_fNextThink, and the assist list
  // brings the think about. correctSpeed asks for the velocity to be cut in the frame where the
  // think falls due.
  const float time = EntityClock(this) + delay;
  if (!HasFamily(this) && !(pev->flags & FL_MONSTER)) {
    pev->nextthink = m_fNextThink = m_fPevNextThink = time;
    return;
  }
  m_fNextThink = time;
  SetEternalThink();
  UTIL_MarkForAssist(this, correctSpeed);
}

// Takes a finished time on the entity's clock instead of a delay. The monster flag plays no part
// here: only a family sends the think through the assist list.
void CBaseEntity::AbsoluteNextThink(float time, int correctSpeed) {
  if (!HasFamily(this)) {
    pev->nextthink = m_fNextThink = m_fPevNextThink = time;
    return;
  }
  m_fNextThink = time;
  SetEternalThink();
  UTIL_MarkForAssist(this, correctSpeed);
}

// Within a family the engine's nextthink is left standing, because clearing it would also halt a
// pusher's movement. The zero in m_fNextThink is enough: TryAssistEntity then drops the assist
// mark.
void CBaseEntity::DontThink() {
  m_fNextThink = 0;
  if (!HasFamily(this)) pev->nextthink = m_fPevNextThink = 0;
}

// Goes down through all descendants, so that the pushers among them can move with the entity.
// Those that are not pushers keep their nextthink.
void CBaseEntity::SetEternalThink() {
  if (pev->movetype == MOVETYPE_PUSH) pev->nextthink = m_fPevNextThink = pev->ltime + kEternalThink;
  for (CBaseEntity *child = m_pChildMoveWith; child; child = child->m_pSiblingMoveWith) child->SetEternalThink();
}

// m_fPevNextThink remembers what was last written to nextthink, so a difference shows that
// something else has moved it. The real think time is shifted by as much: nextthink going from 10
// to 12 turns an m_fNextThink of 5 into 7.
void CBaseEntity::ThinkCorrection() {
  if (pev->nextthink == m_fPevNextThink) return;
  m_fNextThink += pev->nextthink - m_fPevNextThink;
  m_fPevNextThink = pev->nextthink;
}

// --- the assist list --------------------------------------------------------------

CBaseEntity *UTIL_AssistListFirst() { return g_pWorld ? g_pWorld->m_pAssistNext : nullptr; }

// A non-null link shows that the entity is already listed. The last entry has a null link too, so
// the comparison after the walk is what keeps it from being linked to itself.
void UTIL_AddToAssistList(CBaseEntity *entity) {
  if (entity->m_pAssistNext) return;
  if (!g_pWorld) {
    ALERT(at_console, "AddToAssistList %s \"%s\" has no AssistList!\n", STRING(entity->pev->classname),
          STRING(entity->pev->targetname));
    return;
  }
  CBaseEntity *last = g_pWorld;
  while (last->m_pAssistNext) last = last->m_pAssistNext;
  if (last != entity) last->m_pAssistNext = entity;
}

// An entity that goes away leaves the list cleanly: its predecessor takes
// over its link.
void UTIL_RemoveFromAssistList(CBaseEntity *entity) {
  if (!g_pWorld || entity == g_pWorld) return;
  for (CBaseEntity *entry = g_pWorld; entry->m_pAssistNext; entry = entry->m_pAssistNext) {
    if (entry->m_pAssistNext == entity) {
      entry->m_pAssistNext = entity->m_pAssistNext;
      entity->m_pAssistNext = nullptr;
      return;
    }
  }
}

// The latest call decides about speed scaling: one without correctSpeed takes back an earlier
// request.
void UTIL_MarkForAssist(CBaseEntity *entity, int correctSpeed) {
  entity->m_iLFlags |= LF_ASSIST;
  if (correctSpeed)
    entity->m_iLFlags |= LF_SCALE_SPEED;
  else
    entity->m_iLFlags &= ~LF_SCALE_SPEED;
  UTIL_AddToAssistList(entity);
}

// The assist pass. Entries whose think is still to come, or that wait for the desired pass, stay
// listed; finished ones are unlinked here. An entry served by the desired pass therefore stays
// linked, without marks, until this walk comes round again.
void CheckAssistList() {
  if (!g_pWorld) {
    ALERT(at_error, "CheckAssistList has no AssistList!\n");
    return;
  }
  CBaseEntity *previous = g_pWorld;
  while (CBaseEntity *entry = previous->m_pAssistNext) {
    TryAssistEntity(entry);
    if (entry->m_iLFlags & (LF_ASSIST | LF_IN_DESIRED)) {
      previous = entry;
      continue;
    }
    // previous stays where it is, so the entry that has moved up behind it is looked at next.
    previous->m_pAssistNext = entry->m_pAssistNext;
    entry->m_pAssistNext = nullptr;
  }
}

// Handles an entity whose think falls due within this frame and returns 1 if it did. A frame time
// of 0 means no time passes, and nothing is done. A think time of 0 or less means the think was
// called off, so the mark is dropped.
int TryAssistEntity(CBaseEntity *entity) {
  const float frame = gpGlobals->frame_time;
  if (frame == 0 || !(entity->m_iLFlags & LF_ASSIST)) return 0;
  if (entity->m_fNextThink <= 0) {
    entity->m_iLFlags &= ~LF_ASSIST;
    return 0;
  }
  const float clock = EntityClock(entity);
  if (entity->m_fNextThink > clock + frame) return 0;
  // The share of the frame that passes before the think is due. With the clock at 10, a frame of
  // 0.1 and a think at 10.025 it is 0.25: a quarter of the velocity over the whole frame covers
  // just the distance due by then. A think time already past gives a negative share, and so a step
  // backwards.
  const float fraction = (entity->m_fNextThink - clock) / frame;
  if (fraction == 0) return 0;

  if (entity->m_iLFlags & LF_SCALE_SPEED) {
    ParkVelocities(entity);
    entvars_t *pev = entity->pev;
    const Vector velocity = pev->velocity;
    const Vector avelocity = pev->avelocity;
    if (CBaseEntity *parent = entity->m_pMoveWith) {
      const Vector &parentVelocity = parent->pev->velocity;
      const Vector &parentAvelocity = parent->pev->avelocity;
      // Only the motion relative to the parent is cut. With the parent at 100, the entity at 140
      // and a share of 0.25, the result is 100 + 40 * 0.25 = 110.
      pev->velocity = parentVelocity + (velocity - parentVelocity) * fraction;
      pev->avelocity = parentAvelocity + (avelocity - parentAvelocity) * fraction;
    } else {
      pev->velocity = velocity * fraction;
      pev->avelocity = avelocity * fraction;
    }
    // The children lose the same amount, 30 in that example, so they stay in step with the entity.
    AssistChildren(entity, velocity - pev->velocity, avelocity - pev->avelocity);
    UTIL_DesiredPostAssist(entity);
  }
  // The think itself waits for the desired pass, when physics has used the cut velocity.
  UTIL_DesiredThink(entity);
  entity->m_iLFlags &= ~LF_ASSIST;
  return 1;
}

// The whole subtree loses one and the same change, each member's full velocity being parked first.
void AssistChildren(CBaseEntity *entity, const Vector &velocityChange, const Vector &avelocityChange) {
  for (CBaseEntity *child = entity->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith) {
    ParkVelocities(child);
    child->pev->velocity = child->pev->velocity - velocityChange;
    child->pev->avelocity = child->pev->avelocity - avelocityChange;
    AssistChildren(child, velocityChange, avelocityChange);
  }
}

// Puts back what ParkVelocities saved and clears the flags, so that the next frame can save again.
// The walk goes on to the children even if this entity had nothing saved.
void HandlePostAssist(CBaseEntity *entity) {
  if (entity->m_iLFlags & LF_VEL_SAVED) {
    entity->pev->velocity = entity->m_vecPostAssistVel;
    entity->m_vecPostAssistVel = Vector(0, 0, 0);
    entity->m_iLFlags &= ~LF_VEL_SAVED;
  }
  if (entity->m_iLFlags & LF_AVEL_SAVED) {
    entity->pev->avelocity = entity->m_vecPostAssistAVel;
    entity->m_vecPostAssistAVel = Vector(0, 0, 0);
    entity->m_iLFlags &= ~LF_AVEL_SAVED;
  }
  for (CBaseEntity *child = entity->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith)
    HandlePostAssist(child);
}

// --- the desired pass -------------------------------------------------------------

void UTIL_MarkForDesired(CBaseEntity *entity) { MarkDesired(entity, 0); }
void UTIL_DesiredAction(CBaseEntity *entity) { MarkDesired(entity, LF_WANT_ACTION); }
void UTIL_DesiredInfo(CBaseEntity *entity) { MarkDesired(entity, LF_WANT_INFO); }
void UTIL_DesiredPostAssist(CBaseEntity *entity) { MarkDesired(entity, LF_WANT_POSTASSIST); }

// DontThink must come before MarkDesired. During the desired pass MarkDesired runs the think at
// once, and calling DontThink afterwards would wipe out the time that think had just set.
void UTIL_DesiredThink(CBaseEntity *entity) {
  entity->m_iLFlags |= LF_WANT_THINK;
  entity->DontThink();
  MarkDesired(entity, 0);
}

void CheckDesiredList() {
  if (g_doingDesired) ALERT(at_console, "CheckDesiredList: doingDesired is already set!?\n");
  g_doingDesired = 1;
  if (!g_pWorld) {
    ALERT(at_console, "CheckDesiredList has no AssistList!\n");
    g_doingDesired = 0;
    return;
  }
  int count = 0;
  CBaseEntity *entry = g_pWorld->m_pAssistNext;
  while (entry) {
    // The next entry is taken beforehand, because the settings may run a think that unlinks this
    // entry.
    CBaseEntity *next = entry->m_pAssistNext;
    ApplyDesiredSettings(entry);
    if (++count >= kMaxDesiredEntries) {
      ALERT(at_error, "Infinite(?) loop in DesiredList!");
      break;
    }
    entry = next;
  }
  g_doingDesired = 0;
}

// Carries out the collected wishes and returns 0 if there was no mark. Each bit is cleared before
// its action, so the action may mark the entity again without the old wish being repeated.
int ApplyDesiredSettings(CBaseEntity *entity) {
  if (!(entity->m_iLFlags & LF_IN_DESIRED)) return 0;
  entity->m_iLFlags &= ~LF_IN_DESIRED;
  if (entity->m_iLFlags & LF_WANT_ACTION) {
    entity->m_iLFlags &= ~LF_WANT_ACTION;
    entity->DesiredAction();
  }
  if (entity->m_iLFlags & LF_WANT_INFO) {
    entity->m_iLFlags &= ~LF_WANT_INFO;
    if (const CBaseEntity *child = entity->m_pChildMoveWith) {
      const Vector &o = entity->pev->origin, &v = entity->pev->velocity;
      const Vector &co = child->pev->origin, &cv = child->pev->velocity;
      ALERT(at_console, "DesiredInfo: pos %f %f %f, vel %f %f %f. Child pos %f %f %f, vel %f %f %f\n\n", o.x, o.y,
            o.z, v.x, v.y, v.z, co.x, co.y, co.z, cv.x, cv.y, cv.z);
    }
  }
  // This comes before the think, so that the think finds the full velocity and not the one cut for
  // this frame.
  if (entity->m_iLFlags & LF_WANT_POSTASSIST) {
    entity->m_iLFlags &= ~LF_WANT_POSTASSIST;
    HandlePostAssist(entity);
  }
  if (entity->m_iLFlags & LF_WANT_THINK) {
    entity->m_iLFlags &= ~LF_WANT_THINK;
    entity->Think();
  }
  return 1;
}

// --- the family ------------------------------------------------------------------

namespace {

// Whether `parent` is `child` or already moves with it (at any remove): such
// a link would make a ring that every move of the family walks for good.
bool MakesARing(const CBaseEntity *child, const CBaseEntity *parent) {
  // The climb is bounded by the number of entities there can be. Running out of steps means the
  // links above already form a ring, and that counts as one as well.
  int steps = gpGlobals->max_entities;
  for (const CBaseEntity *above = parent; above && steps-- > 0; above = above->m_pMoveWith)
    if (above == child) return true;
  return steps <= 0;
}

bool RefuseRing(const CBaseEntity *child, const CBaseEntity *parent) {
  if (!MakesARing(child, parent)) return false;
  ALERT(at_error, "%s \"%s\" cannot move with \"%s\": that one moves with it\n", STRING(child->pev->classname),
        STRING(child->pev->targetname), STRING(parent->pev->targetname));
  return true;
}

}  // namespace

// Resolves the name in m_MoveWith and links the entity to that parent. The ring test has to come
// before the linking, since the walks through a family rely on there being no ring.
void CBaseEntity::InitMoveWith() {
  if (FStringNull(m_MoveWith)) return;
  m_pMoveWith = UTIL_FindEntityByTargetname(nullptr, STRING(m_MoveWith));
  if (!m_pMoveWith) {
    ALERT(at_console, "Missing movewith entity %s\n", STRING(m_MoveWith));
    return;
  }
  if (RefuseRing(this, m_pMoveWith)) {
    m_pMoveWith = nullptr;
    return;
  }
  // False means the entity is already among the children; its offsets were taken then and are left
  // as they are.
  if (!JoinParentsChildren(this)) return;

  // MOVETYPE_NONE would keep the engine from moving the entity, so it gets a type that lets it
  // follow.
  if (pev->movetype == MOVETYPE_NONE) pev->movetype = pev->solid == SOLID_BSP ? MOVETYPE_PUSH : MOVETYPE_NOCLIP;
  // The parent may already have been shifted from where it spawned. The child is then shifted by
  // as much, and the displacement is added to its own so that its children can do the same.
  // UTIL_AssignOrigin takes the offset in that case.
  const Vector displacement = m_pMoveWith->m_vecSpawnDisplacement;
  if (displacement != Vector(0, 0, 0)) {
    UTIL_AssignOrigin(this, pev->origin + displacement, 1);
    m_vecSpawnDisplacement = m_vecSpawnDisplacement + displacement;
  } else {
    m_vecMoveWithOffset = pev->origin - m_pMoveWith->pev->origin;
  }
  m_vecRotWithOffset = pev->angles - m_pMoveWith->pev->angles;
}

// Puts the entity at the front of its parent's child list, unless it is there already. m_pMoveWith
// must be set before the call.
bool JoinParentsChildren(CBaseEntity *entity) {
  CBaseEntity *parent = entity->m_pMoveWith;
  for (CBaseEntity *child = parent->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith)
    if (child == entity) return false;
  entity->m_pSiblingMoveWith = parent->m_pChildMoveWith;
  parent->m_pChildMoveWith = entity;
  return true;
}

void UTIL_AssignOrigin(CBaseEntity *entity, const Vector &origin, int initiator) {
  // The shift is worked out first, because UTIL_SetOrigin overwrites the old origin.
  const Vector shift = origin - entity->pev->origin;
  ReportChange("AssignOrigin", entity, entity->pev->origin, origin);
  UTIL_SetOrigin(entity, origin);
  // Only the entity that was placed on purpose takes a new offset. Children are called with 0 and
  // keep theirs, as they are merely being carried.
  if (initiator && entity->m_pMoveWith) entity->m_vecMoveWithOffset = origin - entity->m_pMoveWith->pev->origin;
  for (CBaseEntity *child = entity->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith) {
    // A pusher with a velocity of its own is under way relative to the parent, and its stored
    // offset is out of date. When the parent goes from 0 to 10, such a child at 25 goes to 35,
    // while a resting one with offset 20 is placed at 30.
    const bool ownMotion =
        child->pev->movetype == MOVETYPE_PUSH && child->pev->velocity != entity->pev->velocity;
    const Vector childOrigin = ownMotion ? child->pev->origin + shift : origin + child->m_vecMoveWithOffset;
    UTIL_AssignOrigin(child, childOrigin, 0);
  }
}

// Works like UTIL_AssignOrigin, with the angular velocity telling which children turn on their
// own. Only angles are passed on: the children's origins are not swung round the parent.
void UTIL_SetAngles(CBaseEntity *entity, const Vector &angles, int initiator) {
  const Vector turn = angles - entity->pev->angles;
  ReportChange("SetAngles", entity, entity->pev->angles, angles);
  entity->pev->angles = angles;
  if (initiator && entity->m_pMoveWith) entity->m_vecRotWithOffset = angles - entity->m_pMoveWith->pev->angles;
  for (CBaseEntity *child = entity->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith) {
    const Vector childAngles = child->pev->avelocity == entity->pev->avelocity
                                   ? angles + child->m_vecRotWithOffset
                                   : child->pev->angles + turn;
    UTIL_SetAngles(child, childAngles, 0);
  }
}

void UTIL_SetVelocity(CBaseEntity *entity, const Vector &velocity) {
  SetMotion(entity, velocity, &entvars_t::velocity, kVelocityMessages);
}

// The parent's velocity must still be the old one at the call, and the caller sets it afterwards.
void UTIL_SetMoveWithVelocity(CBaseEntity *child, const Vector &parentVelocity, int depth) {
  SetMoveWithMotion(child, parentVelocity, depth, &entvars_t::velocity, kVelocityMessages);
}

void UTIL_SetAvelocity(CBaseEntity *entity, const Vector &avelocity) {
  SetMotion(entity, avelocity, &entvars_t::avelocity, kAvelocityMessages);
}

void UTIL_SetMoveWithAvelocity(CBaseEntity *child, const Vector &parentAvelocity, int depth) {
  SetMoveWithMotion(child, parentAvelocity, depth, &entvars_t::avelocity, kAvelocityMessages);
}

void UTIL_SetOrigin(CBaseEntity *entity, const Vector &origin) { g_engfuncs.set_origin(entity->edict(), origin); }

void UTIL_SetEdictOrigin(edict_t *e, const Vector &origin) {
  if (e) g_engfuncs.set_origin(e, origin);
}

// --- info_movewith ----------------------------------------------------------------

namespace {

// The first bit is also the running state: Use flips it to tell which of the two names is being
// followed.
enum { SF_MOVEWITH_FOLLOWS_NETNAME = 1, SF_MOVEWITH_SOLID = 2 };

}  // namespace

// Switches its parent between the entities named by target and netname.
class CInfoMoveWith : public CPointEntity {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return (pev->spawnflags & SF_MOVEWITH_FOLLOWS_NETNAME) ? STATE_OFF : STATE_ON; }

 private:
  bool LeaveParent();
};

LINK_ENTITY_TO_CLASS(info_movewith, CInfoMoveWith)

void CInfoMoveWith::Spawn() {
  // Only the name is chosen here; InitMoveWith looks the parent up and makes the link.
  m_MoveWith = (pev->spawnflags & SF_MOVEWITH_FOLLOWS_NETNAME) ? pev->netname : pev->target;
  if (pev->spawnflags & SF_MOVEWITH_SOLID) {
    pev->movetype = MOVETYPE_FLY;
    pev->solid = SOLID_SLIDEBOX;
  }
}

bool CInfoMoveWith::LeaveParent() {
  if (!m_pMoveWith) return true;
  // A pointer to the link, not to the entity, lets the first child and later ones be taken out in
  // the same way.
  CBaseEntity **link = &m_pMoveWith->m_pChildMoveWith;
  while (*link && *link != this) link = &(*link)->m_pSiblingMoveWith;
  if (!*link) {
    ALERT(at_error, "info_movewith can't find itself\n");
    return false;
  }
  *link = m_pSiblingMoveWith;
  m_pMoveWith = nullptr;
  m_pSiblingMoveWith = nullptr;
  return true;
}

void CInfoMoveWith::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The order matters: a use that would not toggle must not take the entity from its parent.
  if (!ShouldToggle(type) || !LeaveParent()) return;
  // The flag is flipped before the new parent is looked up, so the next use goes back to the other
  // name even if this one finds nothing.
  pev->spawnflags ^= SF_MOVEWITH_FOLLOWS_NETNAME;
  m_MoveWith = (pev->spawnflags & SF_MOVEWITH_FOLLOWS_NETNAME) ? pev->netname : pev->target;
  if (FStringNull(m_MoveWith)) {
    UTIL_SetVelocity(this, Vector(0, 0, 0));
    return;
  }
  CBaseEntity *parent = UTIL_FindEntityByTargetname(nullptr, STRING(m_MoveWith));
  if (!parent) {
    ALERT(at_console, "Missing movewith entity %s\n", STRING(m_MoveWith));
    return;
  }
  for (CBaseEntity *child = parent->m_pChildMoveWith; child; child = child->m_pSiblingMoveWith)
    if (child == this) return;
  if (RefuseRing(this, parent)) return;
  m_pMoveWith = parent;
  m_pSiblingMoveWith = parent->m_pChildMoveWith;
  parent->m_pChildMoveWith = this;
  m_vecMoveWithOffset = pev->origin - parent->pev->origin;
  // The velocity is relative to the parent, so zero makes the entity ride along at the parent's
  // speed. The link must therefore be in place first.
  UTIL_SetVelocity(this, Vector(0, 0, 0));
}

// --- the frame entries ---------------------------------------------------------------

namespace {
// The frame time as PlayerPreThink found it: the player's think may change
// it, the desired pass after the post-think runs on the frame's own.
float g_flSavedFrameTime;
}  // namespace

unsigned g_ulFrameCount = 0;

// Without this the list functions would go on using the world of a level that has ended.
void LevelDeactivated() { g_pWorld = nullptr; }
void PlayerPreThought() { g_flSavedFrameTime = gpGlobals->frame_time; }
void PlayerPostThought() {
  gpGlobals->frame_time = g_flSavedFrameTime;
  // Marks are cleared as they are served, so a further call in the same frame acts only on those
  // made since.
  CheckDesiredList();
}
void FrameStarted() {
  ++g_ulFrameCount;
  // Runs before the frame's physics, so that the cut velocities are the ones it uses.
  CheckAssistList();
  if (const LibraryBotHooks *bots = LibraryBots()) bots->after_frame();
}
