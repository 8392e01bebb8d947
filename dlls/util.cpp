// Angle and vector arithmetic, trace wrappers, entity searches and the
// visibility tests of the entity base.
#include <cmath>
#include <utility>

#include "util.h"

#include "profile_hooks.h"

// Helpers that turn game calls into engine calls or plain arithmetic. Calls that build view
// vectors overwrite the shared forward, right and up in gpGlobals, so the code that needs them
// reads them straight afterwards. Searches by name go through UTIL_FindEntityByString, while box,
// sphere and goal walks start at FirstEntitySlot and step through the edict array themselves. The
// group filter is mirrored in two globals so that a scoped filter can restore what was set before
// it. The visibility tests at the end rest on the trace wrappers and on those shared vectors.
int g_groupmask = 0;
int g_groupop = 0;

namespace {

// The engine's ignore flags: bit 0 skips monsters, bit 8 skips glass.
constexpr int kTraceIgnoreMonsters = 1;
constexpr int kTraceIgnoreGlass = 256;

// Only ignore_monsters sets the bit. Both dont_ignore_monsters and missile give 0, so a trace
// asked for with missile reaches the engine as one that does not skip monsters.
int MonsterFlag(IGNORE_MONSTERS igmon) { return igmon == ignore_monsters ? kTraceIgnoreMonsters : 0; }

// A search result the game may use: neither nothing nor the world.
CBaseEntity *SearchResult(edict_t *e) { return FNullEnt(e) ? nullptr : ObjectOf(e); }

// A null start becomes a null edict, which begins a search from the first entity instead of
// continuing after one.
edict_t *SearchStart(CBaseEntity *start) { return start ? start->edict() : nullptr; }

// Slot 1 onward, read in place; null when there is nothing to walk.
edict_t *FirstEntitySlot() {
  // Slot 0 is the world, so fewer than two slots leave nothing to walk.
  if (gpGlobals->max_entities < 2) return nullptr;
  return INDEXENT(1);
}

bool BoxesOverlap(const entvars_t &v, const Vector &mins, const Vector &maxs) {
  // Boxes that merely touch count as overlapping, since only a strict gap on some axis rejects:
  // maxs.x 10 against absmin.x 10 still passes.
  for (int i = 0; i < 3; ++i) {
    if (mins[i] > v.absmax[i] || v.absmin[i] > maxs[i]) return false;
  }
  return true;
}

// Sphere membership without a square root, rejecting on the first axis.
bool WithinSphere(const entvars_t &v, const Vector &center, float radiusSquared) {
  const float dx = center.x - v.origin.x;
  float distance = dx * dx;
  if (distance > radiusSquared) return false;
  const float dy = center.y - v.origin.y;
  distance += dy * dy;
  if (distance > radiusSquared) return false;
  // Height is measured from the middle of the bounding box, while x and y use the origin. An
  // entity whose box spans z 0 to 72 is judged at z 36, wherever its origin sits.
  const float dz = center.z - (v.absmin.z + v.absmax.z) * 0.5f;
  distance += dz * dz;
  return distance <= radiusSquared;
}

Vector2D FlatDirection(const Vector &from, const Vector &to) { return (to - from).Make2D().Normalize(); }

}  // namespace

float UTIL_WeaponTimeBase() { return kWeaponPrediction ? 0.0f : gpGlobals->time; }

int UTIL_WholeNumber(float value) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it, so
  // it has to be caught first.
  if (std::isnan(value)) return 0;
  // As a float this limit rounds up to 2147483648, so the test catches exactly the large values
  // that an int cannot hold.
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

// --- angles and vectors --------------------------------------------------------

float UTIL_AngleMod(float a) {
  double wrapped = std::fmod(static_cast<double>(a), 360.0);
  // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
  if (wrapped < 0) wrapped += 360.0;
  return static_cast<float>(wrapped);
}

// Signed turn from src to dest, corrected by at most one full turn: dest 350 and src 10 give 340,
// then -20. A half turn changes sign here: 180 from 0 gives -180, and 0 from 180 gives 180.
float UTIL_AngleDiff(float dest, float src) {
  float delta = dest - src;
  if (dest > src) {
    if (delta >= 180) delta -= 360;
  } else if (delta <= -180) {
    delta += 360;
  }
  return delta;
}

// Unlike UTIL_AngleDiff, a difference of exactly 180 or -180 is returned unchanged. Only one turn
// is corrected, so the inputs should already be wrapped, as UTIL_ApproachAngle does before
// calling.
VT_REPLACEABLE float UTIL_AngleDistance(float next, float cur) {
  float delta = next - cur;
  if (delta < -180) {
    delta += 360;
  } else if (delta > 180) {
    delta -= 360;
  }
  return delta;
}

// speed is the largest step for one call and must not be negative. Once the rest is within a step
// the target itself is returned, so the value never overshoots: from 10 toward 12 at speed 5 gives
// 12.
float UTIL_Approach(float target, float value, float speed) {
  const float delta = target - value;
  if (delta > speed) return value + speed;
  if (delta < -speed) return value - speed;
  return target;
}

float UTIL_ApproachAngle(float target, float value, float speed) {
  target = UTIL_AngleMod(target);
  value = UTIL_AngleMod(value);
  if (speed < 0) speed = -speed;
  // Takes the short way round: from 350 toward 10 the distance is 20, so speed 5 gives 355. The
  // sum is not wrapped again; 358 toward 10 at speed 5 returns 363, which the next call wraps on
  // entry.
  const float delta = UTIL_AngleDistance(target, value);
  if (delta > speed) return value + speed;
  if (delta < -speed) return value - speed;
  return target;
}

// Ease-in, ease-out curve 3v² - 2v³, where scale maps the input onto 0..1. Value 0.25 with scale 2
// gives v 0.5 and result 0.5. Nothing is clamped, so inputs outside that range leave it.
float UTIL_SplineFraction(float value, float scale) {
  const float v = value * scale;
  return 3 * v * v - 2 * v * v * v;
}

Vector UTIL_VecToAngles(const Vector &v) {
  Vector angles;
  g_engfuncs.vec_to_angles(v, angles);
  return angles;
}

float UTIL_VecToYaw(const Vector &v) { return g_engfuncs.vec_to_yaw(v); }

void UTIL_MakeVectors(const Vector &angles) { g_engfuncs.make_vectors(angles); }

void UTIL_MakeAimVectors(const Vector &angles) {
  Vector aim = angles;
  // Pitch is flipped on a copy, leaving the caller's angles as they were.
  aim.x = -aim.x;
  g_engfuncs.make_vectors(aim);
}

// A rotation matrix's inverse is its transpose: swap across the diagonal.
void UTIL_MakeInvVectors(const Vector &angles, globalvars_t *globals) {
  g_engfuncs.make_vectors(angles);
  // The negation must come before the swaps, because they move components of right into forward
  // and up. The globals passed in must be the block make_vectors has just filled.
  globals->right = -globals->right;
  std::swap(globals->forward.y, globals->right.x);
  std::swap(globals->forward.z, globals->up.x);
  std::swap(globals->right.z, globals->up.y);
}

// Returns a unit direction, not a clamped point: the way in which input sticks out of the box of
// half-size clampSize. With a box of (1,1,1), input (3,0,-1.5) exceeds it by (2,0,-0.5), which is
// then normalized. An input inside the box gives straight up.
Vector UTIL_ClampVectorToBox(const Vector &input, const Vector &clampSize) {
  Vector beyond(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    if (input[i] > clampSize[i]) {
      beyond[i] = input[i] - clampSize[i];
    } else if (input[i] < -clampSize[i]) {
      beyond[i] = input[i] + clampSize[i];
    }
  }
  const Vector direction = beyond.Normalize();
  return direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction;
}

float UTIL_DotPoints(const Vector &src, const Vector &check, const Vector &dir) {
  // dir is flattened but not normalized, so the result is a cosine only for a horizontal unit dir.
  // A unit dir with z 0.6 can reach at most 0.8.
  return DotProduct(FlatDirection(src, check), dir.Make2D());
}

Vector UTIL_GetAimVector(edict_t *entity, float speed) {
  Vector direction(0, 0, 0);
  g_engfuncs.aim_vector(entity, speed, direction);
  return direction;
}

void UTIL_MoveToOrigin(edict_t *entity, const Vector &goal, float dist, int moveType) {
  const Vector target = goal;
  g_engfuncs.move_to_origin(entity, target, dist, moveType);
}

// Plots a straight flight from origin to the first obstacle within 8192 units. The velocity must
// be set beforehand, since it gives the travel time: 1000 units at speed 500 put impact_time two
// seconds after start_time. With no speed both times are equal.
void UTIL_ParametricRocket(entvars_t *pev, Vector origin, Vector angles, edict_t *owner) {
  pev->start_position = origin;
  UTIL_MakeVectors(angles);
  TraceResult tr;
  UTIL_TraceLine(pev->start_position, pev->start_position + gpGlobals->forward * 8192, ignore_monsters, owner, &tr);
  pev->end_position = tr.end_position;

  const float speed = pev->velocity.Length();
  const float travel = speed > 0 ? (pev->end_position - pev->start_position).Length() / speed : 0.0f;
  pev->start_time = gpGlobals->time;
  pev->impact_time = gpGlobals->time + travel;
}

// --- traces --------------------------------------------------------------------

void UTIL_TraceLine(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, edict_t *ignore,
                    TraceResult *result) {
  g_engfuncs.trace_line(start, end, MonsterFlag(igmon), ignore, result);
}

void UTIL_TraceLine(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, IGNORE_GLASS igglass,
                    edict_t *ignore, TraceResult *result) {
  const int flags = MonsterFlag(igmon) | (igglass ? kTraceIgnoreGlass : 0);
  g_engfuncs.trace_line(start, end, flags, ignore, result);
}

void UTIL_TraceHull(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, int hullNumber, edict_t *ignore,
                    TraceResult *result) {
  g_engfuncs.trace_hull(start, end, MonsterFlag(igmon), hullNumber, ignore, result);
}

void UTIL_TraceModel(const Vector &start, const Vector &end, int hullNumber, edict_t *modelEntity,
                     TraceResult *result) {
  g_engfuncs.trace_model(start, end, hullNumber, modelEntity, result);
}

// Copies the result the engine left in the globals, so the returned value stays intact when a
// later trace overwrites them.
TraceResult UTIL_GetGlobalTrace() {
  TraceResult tr;
  tr.all_solid = static_cast<int32_t>(gpGlobals->trace_all_solid);
  tr.start_solid = static_cast<int32_t>(gpGlobals->trace_start_solid);
  tr.in_open = static_cast<int32_t>(gpGlobals->trace_in_open);
  tr.in_water = static_cast<int32_t>(gpGlobals->trace_in_water);
  tr.fraction = gpGlobals->trace_fraction;
  tr.end_position = gpGlobals->trace_end;
  tr.plane_dist = gpGlobals->trace_plane_dist;
  tr.plane_normal = gpGlobals->trace_plane_normal;
  tr.hit = gpGlobals->trace_entity;
  tr.hit_group = gpGlobals->trace_hit_group;
  return tr;
}

// Every filter change should pass through here. UTIL_GroupTrace saves these two globals, and a
// filter given to the engine directly would be missing from what it restores.
void UTIL_SetGroupTrace(int mask, int op) {
  g_groupmask = mask;
  g_groupop = op;
  g_engfuncs.set_group_mask(g_groupmask, g_groupop);
}

void UTIL_UnsetGroupTrace() { UTIL_SetGroupTrace(0, 0); }

UTIL_GroupTrace::UTIL_GroupTrace(int mask, int op) : m_oldgroupmask(g_groupmask), m_oldgroupop(g_groupop) {
  UTIL_SetGroupTrace(mask, op);
}

// Scopes nest because each puts back what it found, so the innermost must end first.
UTIL_GroupTrace::~UTIL_GroupTrace() { UTIL_SetGroupTrace(m_oldgroupmask, m_oldgroupop); }

int UTIL_PointContents(const Vector &point) { return g_engfuncs.point_contents(point); }

// Bisects for the water surface between minz (under water) and maxz (above).
float UTIL_WaterLevel(const Vector &position, float minz, float maxz) {
  Vector probe = position;
  probe.z = minz;
  // The two ends are checked first: no water at the bottom answers minz, and water at the top
  // answers maxz. Past them the surface must lie between.
  if (UTIL_PointContents(probe) != CONTENTS_WATER) return minz;
  probe.z = maxz;
  if (UTIL_PointContents(probe) == CONTENTS_WATER) return maxz;

  // Each pass halves the interval and keeps water at minz and no water at maxz. A span of 64 takes
  // six passes to reach 1.
  while (maxz - minz > 1) {
    const float z = minz + (maxz - minz) / 2;
    // Far from the origin a float cannot split the interval any further.
    if (z == minz || z == maxz) break;
    probe.z = z;
    if (UTIL_PointContents(probe) == CONTENTS_WATER) {
      minz = z;
    } else {
      maxz = z;
    }
  }
  // This is the last height probed, within about a unit of the surface and possibly on either side
  // of it.
  return probe.z;
}

// --- entity searches -------------------------------------------------------------

// An empty text names nothing: an engine's search would answer every entity
// whose field is unset (a map's key given with no text is set but empty). A
// match without a game object is passed over, so a walk goes on past it.
CBaseEntity *UTIL_FindEntityByString(CBaseEntity *start, const char *key, const char *value) {
  if (!value || !value[0]) return nullptr;
  // Each round continues after the last edict found, even one without an object, until the engine
  // answers null or the world.
  for (edict_t *e = SearchStart(start);;) {
    e = g_engfuncs.find_entity_by_string(e, key, value);
    if (FNullEnt(e)) return nullptr;
    if (CBaseEntity *entity = ObjectOf(e)) return entity;
  }
}

CBaseEntity *UTIL_FindEntityByClassname(CBaseEntity *start, const char *name) {
  return UTIL_FindEntityByString(start, "classname", name);
}

VT_REPLACEABLE CBaseEntity *UTIL_FindEntityByTargetname(CBaseEntity *start, const char *name) {
  return UTIL_FindEntityByString(start, "targetname", name);
}

CBaseEntity *UTIL_FindEntityInSphere(CBaseEntity *start, const Vector &origin, float radius) {
  return SearchResult(g_engfuncs.find_entity_in_sphere(SearchStart(start), origin, radius));
}

VT_REPLACEABLE CBaseEntity *UTIL_FindEntityGeneric(const char *name, const Vector &origin, float radius) {
  // A targetname match wins wherever it is on the map; origin and radius matter only for the
  // fallback by class.
  if (CBaseEntity *named = UTIL_FindEntityByTargetname(nullptr, name)) return named;
  return UTIL_FindNearestByClassname(name, origin, radius);
}

CBaseEntity *UTIL_FindNearestByClassname(const char *name, const Vector &origin, float radius) {
  CBaseEntity *nearest = nullptr;
  float bound = radius * radius;
  CBaseEntity *search = nullptr;
  while ((search = UTIL_FindEntityByClassname(search, name)) != nullptr) {
    const Vector delta = search->pev->origin - origin;
    const float distance = DotProduct(delta, delta);
    // The bound shrinks to each closer find, so one pass suffices. The test is strict: an entity
    // exactly at radius is left out, and of two equally near the first found stays.
    if (distance < bound) {
      nearest = search;
      bound = distance;
    }
  }
  return nearest;
}

CBaseEntity *UTIL_PlayerByIndex(int index) {
  if (index < 1 || index > gpGlobals->max_clients) return nullptr;
  edict_t *e = INDEXENT(index);
  if (!e || e->free) return nullptr;
  CBaseEntity *entity = ObjectOf(e);
  // A slot without a game object also ends up null here, since UTIL_PlayerLeft answers false for
  // null.
  return UTIL_PlayerLeft(entity) ? nullptr : entity;
}

CBaseEntity *UTIL_FirstPlayer() {
  for (int i = 1; i <= gpGlobals->max_clients; ++i)
    if (CBaseEntity *player = UTIL_PlayerByIndex(i)) return player;
  return nullptr;
}

bool UTIL_PlayerLeft(CBaseEntity *entity) {
  return entity && entity->IsPlayer() && !(entity->pev->flags & FL_CLIENT);
}

void UTIL_ForgetGoal(const CBaseEntity *removed) {
  edict_t *e = FirstEntitySlot();
  if (!e) return;
  for (int i = 1; i < gpGlobals->max_entities; ++i, ++e) {
    if (e->free) continue;
    // Only the address of the removed entity is compared; it is never dereferenced.
    if (CBaseEntity *entity = ObjectOf(e); entity && entity->m_pGoalEnt == removed) entity->m_pGoalEnt = nullptr;
  }
}

// The searches below pass every slot of the level, most of them free: the
// end is read once and the list's room checked only when it takes one.
int UTIL_EntitiesInBox(CBaseEntity **list, int listMax, const Vector &mins, const Vector &maxs, int flagMask) {
  edict_t *e = FirstEntitySlot();
  if (!e || listMax <= 0) return 0;
  int count = 0;
  // e is slot 1, so the end lies max_entities - 1 further on: with 4 slots, 1 to 3 are visited.
  for (const edict_t *const end = e + (gpGlobals->max_entities - 1); e != end; ++e) {
    if (e->free) continue;
    // A mask of 0 accepts every entity; otherwise one shared bit is enough.
    if (flagMask && !(e->v.flags & flagMask)) continue;
    if (!BoxesOverlap(e->v, mins, maxs)) continue;
    if (CBaseEntity *entity = ObjectOf(e)) {
      list[count++] = entity;
      // Stopping as soon as the list is full keeps the next write inside it.
      if (count == listMax) break;
    }
  }
  return count;
}

int UTIL_MonstersInSphere(CBaseEntity **list, int listMax, const Vector &center, float radius) {
  edict_t *e = FirstEntitySlot();
  if (!e || listMax <= 0) return 0;
  const float radiusSquared = radius * radius;
  int count = 0;
  for (const edict_t *const end = e + (gpGlobals->max_entities - 1); e != end; ++e) {
    if (e->free) continue;
    // The flag test comes before the distance arithmetic, which most slots then never reach.
    if (!(e->v.flags & (FL_CLIENT | FL_MONSTER))) continue;
    if (!WithinSphere(e->v, center, radiusSquared)) continue;
    if (CBaseEntity *entity = ObjectOf(e)) {
      list[count++] = entity;
      if (count == listMax) break;
    }
  }
  return count;
}

// An entity flagged FL_KILLME still holds its slot but already counts as gone.
bool UTIL_IsValidEntity(edict_t *e) { return e && !e->free && !(e->v.flags & FL_KILLME); }

// Without a master name nothing blocks the entity, so the answer is true. Only the first entity
// with that targetname is asked; if it is missing or not a master, an alert is printed and the
// answer is still true.
VT_REPLACEABLE bool UTIL_IsMasterTriggered(string_t masterName, CBaseEntity *activator) {
  if (FStringNull(masterName)) return true;
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(masterName));
  if (!FNullEnt(found)) {
    CBaseEntity *master = ObjectOf(found);
    if (master && (master->ObjectCaps() & FCAP_MASTER)) return master->IsTriggered(activator) != 0;
  }
  ALERT(at_console, "Master was null or not a master!\n");
  return true;
}

// --- visibility ----------------------------------------------------------------

bool UTIL_InViewCone(const Vector &angles, const Vector &origin, float fieldOfView, const Vector &target) {
  // Must run before the dot product, which reads the forward vector it produces.
  UTIL_MakeVectors(angles);
  const float dot = DotProduct(FlatDirection(origin, target), gpGlobals->forward.Make2D());
  return dot > fieldOfView;
}

int CBaseEntity::FVisible(CBaseEntity *entity) {
  if (!entity || !entity->pev) return 0;
  if (entity->pev->flags & FL_NOTARGET) return 0;
  // Nobody sees across the water surface.
  const int mine = pev->waterlevel;
  const int theirs = entity->pev->waterlevel;
  // A fully submerged target (level 3) is seen only by a viewer who is submerged too. A submerged
  // viewer can still see targets at level 1 or 2, but not one at level 0.
  if ((mine != 3 && theirs == 3) || (mine == 3 && theirs == 0)) return 0;

  TraceResult tr;
  UTIL_TraceLine(pev->origin + pev->view_ofs, entity->EyePosition(), ignore_monsters, ignore_glass, edict(), &tr);
  // A trace stopped by the target itself counts as sight only when the replaceable hook allows it;
  // otherwise the line has to run its full length.
  if (tr.hit == entity->edict() && SightStoppedByTargetSees()) return 1;
  return tr.fraction == 1.0f;
}

// On the stock line only a clear line sees.
VT_REPLACEABLE bool SightStoppedByTargetSees() { return false; }

// Only the line to the point is tested here; water levels and FL_NOTARGET play no part.
int CBaseEntity::FVisible(const Vector &origin) {
  TraceResult tr;
  UTIL_TraceLine(EyePosition(), origin, ignore_monsters, ignore_glass, edict(), &tr);
  return tr.fraction == 1.0f;
}

// --- CPlane --------------------------------------------------------------------

CPlane::CPlane() : m_normal(0, 0, 0), m_distance(0), m_valid(0) {}

void CPlane::InitializePlane(const Vector &normal, const Vector &pointOnPlane) {
  m_normal = normal;
  // The normal may have any length, as PointInFront uses only the sign. Normal (0,0,1) through
  // (0,0,64) stores 64, so a point at z 70 gives 6 and is in front.
  m_distance = DotProduct(m_normal, pointOnPlane);
  m_valid = 1;
}

bool CPlane::PointInFront(const Vector &point) const {
  // A plane not yet initialized has nothing in front of it; on a valid one, points lying exactly
  // on the plane count as in front.
  if (!m_valid) return false;
  return DotProduct(m_normal, point) - m_distance >= 0;
}
