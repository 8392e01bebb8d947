// Path corners and the linked track.
#include <cstdlib>

#include "pathcorner.h"
#include "profile_hooks.h"
#include "util.h"

namespace {

// Builds a chain of track nodes from their target names and walks along it by distance. Activate
// calls Link, which turns names into handles and tells each linked node who comes before it.
// GetNext and GetPrevious then choose between the main link and the alternate by the node's spawn
// flags, and LookAhead and Nearest take their steps through them. Use flips those flags, so it
// changes the route of later walks without touching the links. A path_corner has no such links
// here and adds just a wait time.
constexpr int kMaxNearestSteps = 10000;
// A walk along the track never takes more steps than this: nodes stacked on
// one point in a loop would otherwise keep it going for ever.
constexpr int kMaxLookAheadSteps = 10000;

float FlatDistance(const Vector &a, const Vector &b) { return (a - b).Length2D(); }

}  // namespace

LINK_ENTITY_TO_CLASS(path_corner, CPathCorner)
LINK_ENTITY_TO_CLASS(path_track, CPathTrack)

TYPEDESCRIPTION CPathCorner::m_SaveData[] = {
    DEFINE_FIELD(CPathCorner, m_flWait, ftFloat),
};

IMPLEMENT_SAVERESTORE(CPathCorner, CPointEntity)

// The stock line's corners read no turn speed.
VT_REPLACEABLE bool TakeTurnSpeed(CBaseEntity *, KeyValueData *, int) { return false; }

void CPathCorner::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "wait")) {
    m_flWait = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else if (!TakeTurnSpeed(this, kvd, SF_CORNER_TURNSPEED)) {
    CPointEntity::KeyValue(kvd);
  }
}

TYPEDESCRIPTION CPathTrack::m_SaveData[] = {
    DEFINE_FIELD(CPathTrack, m_length, ftFloat),
    DEFINE_FIELD(CPathTrack, m_pnext, ftHandle),
    DEFINE_FIELD(CPathTrack, m_paltpath, ftHandle),
    DEFINE_FIELD(CPathTrack, m_pprevious, ftHandle),
    DEFINE_FIELD(CPathTrack, m_altName, ftString),
};

IMPLEMENT_SAVERESTORE(CPathTrack, CPointEntity)

void CPathTrack::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "altpath")) {
    // Kept as a name for now; the node it refers to may not exist yet when keys are read, so Link
    // looks it up later.
    m_altName = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (!TakeTurnSpeed(this, kvd, SF_PATH_TURNSPEED)) {
    CPointEntity::KeyValue(kvd);
  }
}

// The forward and back links start empty and are filled in by Link, on this node or on a neighbour
// that names it.
void CPathTrack::Spawn() {
  pev->solid = SOLID_TRIGGER;
  UTIL_SetSize(pev, Vector(-8, -8, -8), Vector(8, 8, 8));
  m_pnext = nullptr;
  m_pprevious = nullptr;
}

// Linked first; then, on the framework, a track may join its parent.
void CPathTrack::Activate() {
  // A node without a targetname does not resolve its own target or alternate.
  if (!FStringNull(pev->targetname)) Link();
  CPointEntity::Activate();
}

// The class name is checked before the cast, since a target name may belong to an entity of
// another class; that gives null.
CPathTrack *CPathTrack::Instance(edict_t *e) {
  if (e && FClassnameIs(VARS(e), "path_track")) return static_cast<CPathTrack *>(ObjectOf(e));
  return nullptr;
}

// Names resolve as every target does (on the framework through aliases);
// only a path_track found is linked.
void CPathTrack::Link() {
  if (!FStringNull(pev->target)) {
    CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
    if (!found) ALERT(at_console, "Dead end link %s\n", STRING(pev->target));
    CPathTrack *next = found ? Instance(found->edict()) : nullptr;
    m_pnext = next;
    if (next) next->SetPrevious(this);
  }
  if (!FStringNull(m_altName)) {
    CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(m_altName));
    if (found) {
      CPathTrack *alternate = Instance(found->edict());
      m_paltpath = alternate;
      if (alternate) alternate->SetPrevious(this);
    }
  }
}

// Several nodes may lead here, and the last one to link wins. A node that this one names as its
// alternate is refused, so the branch does not replace the main way back.
void CPathTrack::SetPrevious(CPathTrack *ppath) {
  if (ppath && !FStrEq(STRING(ppath->pev->targetname), STRING(m_altName))) m_pprevious = ppath;
}

CPathTrack *CPathTrack::GetNext() {
  // Forward walks take the alternate when SF_PATH_ALTERNATE is set and SF_PATH_ALTREVERSE is
  // clear. With both set, the branch lies on the backward side and GetPrevious takes it instead.
  if (m_paltpath && (pev->spawnflags & (SF_PATH_ALTERNATE | SF_PATH_ALTREVERSE)) == SF_PATH_ALTERNATE)
    return Node(m_paltpath);
  return Node(m_pnext);
}

CPathTrack *CPathTrack::GetPrevious() {
  if (m_paltpath &&
      (pev->spawnflags & (SF_PATH_ALTERNATE | SF_PATH_ALTREVERSE)) == (SF_PATH_ALTERNATE | SF_PATH_ALTREVERSE))
    return Node(m_paltpath);
  return Node(m_pprevious);
}

// A zero testFlag lets disabled nodes through. LookAhead passes its `move` argument here, so a
// walk with `move` set ends at a disabled node.
CPathTrack *CPathTrack::ValidPath(CPathTrack *ppath, int testFlag) {
  if (!ppath || (testFlag && (ppath->pev->spawnflags & SF_PATH_DISABLED))) return nullptr;
  return ppath;
}

// Extends the line from pstart through pend by dist beyond pend: from (0,0,0) and (100,0,0), a
// dist of 30 gives (130,0,0). If either node is null, *origin stays as it was.
void CPathTrack::Project(CPathTrack *pstart, CPathTrack *pend, Vector *origin, float dist) {
  if (!pstart || !pend) return;
  const Vector along = pend->pev->origin - pstart->pev->origin;
  // Two nodes on one point give no direction, so straight up is used instead of normalizing a zero
  // vector.
  const Vector dir = along == Vector(0, 0, 0) ? Vector(0, 0, 1) : along.Normalize();
  *origin = pend->pev->origin + dir * dist;
}

// With an alternate, use switches between the branches (on: the main one);
// without one it enables and disables the node.
void CPathTrack::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_paltpath) {
    const int on = !(pev->spawnflags & SF_PATH_ALTERNATE);
    if (ShouldToggle(type, on)) pev->spawnflags ^= SF_PATH_ALTERNATE;
  } else {
    const int on = !(pev->spawnflags & SF_PATH_DISABLED);
    if (ShouldToggle(type, on)) pev->spawnflags ^= SF_PATH_DISABLED;
  }
}

CPathTrack *CPathTrack::LookAhead(Vector *origin, float dist, int move) {
  CPathTrack *current = this;
  const float total = dist < 0 ? -dist : dist;
  float remaining = total;
  Vector pos = *origin;
  int steps = 0;

  if (dist < 0) {
    while (remaining > 0) {
      if (++steps > kMaxLookAheadSteps) return nullptr;
      // Backwards, the distance is measured to the current node, as that is the one behind the
      // point. From 120 on a node at 100, going back 40 uses 20 to reach it and 20 more towards
      // the node at 0, ending at 80 with that node returned.
      const Vector d = current->pev->origin - pos;
      const float len = d.Length();
      if (len == 0) {
        CPathTrack *previous = ValidPath(current->GetPrevious(), move);
        if (!previous) {
          if (!move) Project(current->GetNext(), current, origin, remaining);
          return nullptr;
        }
        current = previous;
      } else if (len > remaining) {
        *origin = pos + d * (remaining / len);
        return current;
      } else {
        remaining -= len;
        pos = current->pev->origin;
        *origin = pos;
        CPathTrack *previous = ValidPath(current->GetPrevious(), move);
        if (!previous) return nullptr;
        current = previous;
      }
    }
    *origin = pos;
    return current;
  }

  while (remaining > 0) {
    if (++steps > kMaxLookAheadSteps) return nullptr;
    CPathTrack *next = ValidPath(current->GetNext(), move);
    if (!next) {
      if (!move) Project(current->GetPrevious(), current, origin, remaining);
      return nullptr;
    }
    const Vector d = next->pev->origin - pos;
    const float len = d.Length();
    // The next node lies on this point and nothing follows it, so no direction is left. The result
    // is null if no distance has been used yet, otherwise the node reached so far.
    if (len == 0 && !ValidPath(next->GetNext(), move)) return remaining == total ? nullptr : current;
    // The loop keeps remaining above zero, so len is above zero here and the division is sound.
    if (len > remaining) {
      *origin = pos + d * (remaining / len);
      return current;
    }
    remaining -= len;
    pos = next->pev->origin;
    current = next;
    *origin = pos;
  }
  *origin = pos;
  return current;
}

CPathTrack *CPathTrack::Nearest(const Vector &origin) {
  CPathTrack *node = GetNext();
  // With no next node, or a node that leads to itself, there is nothing to compare.
  if (!node || node == this) return this;
  CPathTrack *best = this;
  float bestDist = FlatDistance(origin, pev->origin);
  for (int steps = 1; node && node != this; ++steps, node = node->GetNext()) {
    // The walk ends at a dead end or back at this node. A chain that runs into a loop further on
    // does neither, so the limit ends it and the caller gets null.
    if (steps >= kMaxNearestSteps) {
      ALERT(at_error, "Bad sequence of path_tracks from %s\n", STRING(pev->targetname));
      return nullptr;
    }
    const float d = FlatDistance(origin, node->pev->origin);
    // On a tie the node found earlier is kept, starting with this one.
    if (d < bestDist) {
      best = node;
      bestDist = d;
    }
  }
  return best;
}
