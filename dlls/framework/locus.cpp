// Calculated values and the entities that compute, capture and show them:
// calc_ entities answer for a locus, locus_variable keeps answers of one
// moment, locus_beam draws between computed points, locus_alias stands for
// an activator.
#include "locus.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "alias.h"
#include "effects.h"
#include "movewith.h"
#include "util.h"

namespace {

// A wrap or reflection further out than this many ranges is held at the limit.
constexpr int kMaxLimitSteps = 1000;

// Bits of calc_subvelocity's spawnflags; Convert applies the first before the factor and offset,
// the second after them.
enum { SF_SUBVEL_NORMALIZE = 1, SF_SUBVEL_FLIP_Z = 2 };
enum { SF_POLAR_NORMALIZE = 1 };
enum { SF_LOCUSBEAM_SHADEIN = 128, SF_LOCUSBEAM_SHADEOUT = 256, SF_LOCUSBEAM_SOLID = 512, SF_LOCUSBEAM_0x10 = 1024 };
// These four bits are copied to the beam unchanged. The bits from 128 to 1024 are left out because
// Spawn translates them to draw flags instead.
constexpr int kLocusBeamPassedFlags = 8 | 16 | 32 | 64;  // ring, sparks at each end, decals

// The first character alone decides, so an entity whose name begins with a digit or a minus can't
// be reached through these keys, while ".5" is taken as an entity name; write it as "0.5".
bool IsLiteral(const char *text) { return (*text >= '0' && *text <= '9') || *text == '-'; }

// Takes the first match only. The locus is handed over in the place where other searches pass the
// activator.
CBaseEntity *LocusEntity(const char *text, CBaseEntity *locus) {
  return UTIL_FindEntityByTargetname(nullptr, text, locus);
}

// Optional settings: an unset key leaves the value as if it were not there.
float RatioOr(CBaseEntity *locus, string_t text, float absent) {
  // The caller picks the neutral value: 0 where the result is added or read as the input, 1 where
  // it multiplies.
  return FStringNull(text) ? absent : CalcLocus_Ratio(locus, STRING(text));
}

// The asker is used only to name the entity at fault when the text can't be resolved; the locus is
// what the value is calculated for.
Vector VelocityOr0(CBaseEntity *asker, CBaseEntity *locus, string_t text) {
  return FStringNull(text) ? Vector(0, 0, 0) : CalcLocus_Velocity(asker, locus, STRING(text));
}

// UTIL_MakeVectors writes the shared vectors in gpGlobals, so a caller that still needs earlier
// ones must copy them before this call.
Vector ForwardOf(const Vector &angles) {
  UTIL_MakeVectors(angles);
  return gpGlobals->forward;
}

// The engine writes three floats through each pointer, which relies on x, y and z lying next to
// each other in Vector. The angles are handed back only if the caller passes a place for them.
Vector AttachmentOf(CBaseEntity *subject, int attachment, Vector *angles) {
  Vector origin(0, 0, 0);
  Vector turned(0, 0, 0);
  g_engfuncs.attachment_position(subject->edict(), attachment, &origin.x, &turned.x);
  if (angles) *angles = turned;
  return origin;
}

// The point of the subject that calc_position's mode names.
Vector SubjectPoint(CBaseEntity *subject, int mode) {
  const entvars_t *v = subject->pev;
  // The bounds are relative to the origin, so this is an offset and not a point in the world. With
  // mins (-16, -16, -36) and maxs (16, 16, 36) it is (0, 0, 0), and mode 2 then gives a point 36
  // above the origin.
  const Vector middle = (v->mins + v->maxs) * 0.5f;
  switch (mode) {
    case 1: return subject->EyePosition();
    case 2: return v->origin + Vector(middle.x, middle.y, v->maxs.z);
    case 3: return v->origin + middle;
    case 4: return v->origin + Vector(middle.x, middle.y, v->mins.z);
    // Modes 5 to 8 stand for attachments 0 to 3. Unlike the box modes, the result is used as it
    // comes, without adding the origin.
    case 5: case 6: case 7: case 8: return AttachmentOf(subject, mode - 5, nullptr);
    case 9:
      // The braces fix the order of evaluation, so the three random draws are made for x, then y,
      // then z; with parentheses the order would be up to the compiler.
      return v->origin + Vector{RANDOM_FLOAT(v->mins.x, v->maxs.x), RANDOM_FLOAT(v->mins.y, v->maxs.y),
                                RANDOM_FLOAT(v->mins.z, v->maxs.z)};
    default: return v->origin;
  }
}

// Wrapping and reflecting walk a value back into [low, high] range by range;
// an empty or unknown range, or a value too far out, is held at the limits.
float WrapInto(float v, float low, float high) {
  const float range = high - low;
  // Written as a negated test so that a range that is not a number is caught too. An infinite
  // value goes to the limit on its own side, and a value that is not a number goes to the high
  // one.
  if (!(range > 0) || !std::isfinite(v)) return v < low ? low : high;
  // The number of whole ranges to move is computed at once, without a loop. Between 0 and 10, -3
  // needs one range and becomes 7, while 23 needs two and becomes 3; a value equal to a limit
  // stays there.
  if (v < low) v += std::ceil((low - v) / range) * range;
  if (v > high) v -= std::ceil((v - high) / range) * range;
  return v;
}

float ReflectInto(float v, float low, float high) {
  if (!(high > low) || !std::isfinite(v)) return v < low ? low : high;
  // Between 0 and 10, a value of 13 is mirrored at the high limit to 7. The step count bounds the
  // loop for values that lie very far out, or so far that a step no longer changes them enough.
  for (int step = 0; step < kMaxLimitSteps && (v < low || v > high); ++step) v = v < low ? low + high - v : 2 * high - v;
  // Catches what is still outside when the steps run out.
  return v < low ? low : (v > high ? high : v);
}

// The limits come from noise and noise1 and may themselves name calculating entities, so they are
// worked out anew for the locus on each call. With both set, frags chooses how a value outside is
// brought back; with only one set there is no range to wrap or reflect in, and the value is simply
// held.
float LimitRatio(float v, const entvars_t *pev, CBaseEntity *locus) {
  const bool hasLow = !FStringNull(pev->noise);
  const bool hasHigh = !FStringNull(pev->noise1);
  const float low = hasLow ? CalcLocus_Ratio(locus, STRING(pev->noise)) : 0;
  const float high = hasHigh ? CalcLocus_Ratio(locus, STRING(pev->noise1)) : 0;
  if (hasLow && hasHigh) {
    // Both limits belong to the range, so a value equal to either is returned unchanged whatever
    // the mode.
    if (v >= low && v <= high) return v;
    switch (UTIL_WholeNumber(pev->frags)) {
      case 0: return v < low ? low : high;
      case 1: return WrapInto(v, low, high);
      case 2: return ReflectInto(v, low, high);
      default: return v < low ? low : v;
    }
  }
  if (hasLow) return v < low ? low : v;
  if (hasHigh) return v > high ? high : v;
  return v;
}

// Scales a vector by a power of its own length; a zero vector stays zero.
Vector TransformLength(const Vector &v, int mode) {
  // For (3, 4, 0) the length is 5, so the result has length 1 in mode 1, 0.2 in mode 2, 0.04 in
  // mode 3 and 25 in mode 4. The direction is kept in all of them, and the early return for length
  // 0 avoids a division by zero.
  const float length = v.Length();
  if (length == 0) return v;
  switch (mode) {
    case 1: return v / length;
    case 2: return v / (length * length);
    case 3: return v / (length * length * length);
    case 4: return v * length;
    default: return v;
  }
}

// Keys named after members, read into the member of that name.
template <class T>
struct LocusKey {
  // A row fills in the member pointer that fits the key's type and leaves the other two null;
  // TakeMemberKey picks the conversion by which pointer is set.
  const char *name;
  string_t T::*text;
  int T::*whole;
  float T::*number;
};

// The array is taken by reference so that its size is deduced and a table can grow without a count
// to maintain. A false return means no row matched and fHandled was not touched, so the caller
// must pass the key on to its base class.
template <class T, size_t N>
bool TakeMemberKey(T *entity, KeyValueData *kvd, const LocusKey<T> (&keys)[N]) {
  for (const LocusKey<T> &key : keys) {
    if (!FStrEq(kvd->szKeyName, key.name)) continue;
    if (key.text) entity->*key.text = ALLOC_STRING(kvd->szValue);
    if (key.whole) entity->*key.whole = UTIL_TextToInt(kvd->szValue);
    if (key.number) entity->*key.number = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return true;
  }
  return false;
}

}  // namespace

// Saved by its class name: it comes back as an info_target, which holds
// nothing of its own.
CBaseEntity *CreateLocusProxy() {
  // Passing null makes GetClassPtr allocate a new entity. The result can be null, and no think or
  // removal is set up here, so how long the proxy lives is up to the caller.
  CPointEntity *proxy = GetClassPtr(static_cast<CPointEntity *>(nullptr));
  if (proxy) proxy->pev->classname = MAKE_STRING("info_target");
  return proxy;
}

// --- reading values --------------------------------------------------------------

void UTIL_StringToRandomVector(float *out, const char *text) {
  // One byte more than the longest text, for the terminator. The scan below steps through this
  // bounded copy.
  char buffer[kMaxLocusText + 1];
  UTIL_CopyText(buffer, sizeof(buffer), text);
  const char *p = buffer;
  for (int i = 0; i < 3; ++i) out[i] = 0;
  // Each pass reads a number and steps just past the next space, so numbers must be separated by
  // exactly one. Missing components stay 0: "5" gives (5, 0, 0).
  for (int i = 0; i < 3 && p; ++i) {
    out[i] = UTIL_TextToFloat(p);
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  // For "1 2 3 .. 4 5 6" the loop leaves p at ".. 4 5 6", and skipping three characters reaches
  // the second vector. Without that marker the first vector is the answer.
  if (!p || std::strncmp(p, ".. ", 3) != 0) return;
  float high[3];
  UTIL_StringToVector(high, p + 3);
  // Each component is drawn separately, so the result lies anywhere in the box spanned by the two
  // vectors and not just on the line between them.
  for (int i = 0; i < 3; ++i) out[i] = RANDOM_FLOAT(out[i], high[i]);
}

namespace {

// A literal vector, or what the named entity calculates for the locus.
Vector CalcLocusVector(CBaseEntity *asker, CBaseEntity *locus, const char *text,
                       Vector (CBaseEntity::*calculate)(CBaseEntity *), const char *what) {
  Vector value(0, 0, 0);
  if (IsLiteral(text)) {
    UTIL_StringToRandomVector(&value.x, text);
  } else if (CBaseEntity *calc = LocusEntity(text, locus)) {
    // The guard stays in force while the calculation runs, which may in turn ask other calculating
    // entities. When it refuses, the answer stays the zero vector.
    CFiringGuard guard(calc, what);
    if (!guard.Refused()) value = (calc->*calculate)(locus);
  } else {
    // The error is reported but not returned: the caller receives a zero vector and can't tell it
    // from a calculated one.
    ALERT(at_error, "%s \"%s\" has bad or missing %s value \"%s\"\n", STRING(asker->pev->classname),
          STRING(asker->pev->targetname), what, text);
  }
  return value;
}

}  // namespace

// The member pointer names a virtual method, so the call reaches the override of the entity found.
// The last argument serves both the guard and the error text.
Vector CalcLocus_Position(CBaseEntity *asker, CBaseEntity *locus, const char *text) {
  return CalcLocusVector(asker, locus, text, &CBaseEntity::CalcPosition, "calc_position");
}

Vector CalcLocus_Velocity(CBaseEntity *asker, CBaseEntity *locus, const char *text) {
  return CalcLocusVector(asker, locus, text, &CBaseEntity::CalcVelocity, "calc_velocity");
}

// Follows the same steps as the vector lookups, with 0 for a refused or missing entity. A literal
// is a single number here, with no random range, and with no asker passed in the message can name
// only the text.
float CalcLocus_Ratio(CBaseEntity *locus, const char *text) {
  if (IsLiteral(text)) return UTIL_TextToFloat(text);
  if (CBaseEntity *calc = LocusEntity(text, locus)) {
    CFiringGuard guard(calc, "calc_ratio");
    return guard.Refused() ? 0 : calc->CalcRatio(locus);
  }
  ALERT(at_error, "Bad or missing calc_ratio entity \"%s\"\n", text);
  return 0;
}

// --- calc_ entities ----------------------------------------------------------------

class CCalcPosition : public CPointEntity {
 public:
  // Takes the subject from netname, the point on it from impulse and an optional offset from
  // message.
  Vector CalcPosition(CBaseEntity *locus) override;
};

class CCalcRatio : public CPointEntity {
 public:
  // Works in a fixed order: the input from target, the change chosen by impulse, the offset from
  // netname, the scale from message, and last the limits.
  float CalcRatio(CBaseEntity *locus) override;
};

class CCalcSubVelocity : public CPointEntity {
 public:
  Vector CalcVelocity(CBaseEntity *locus) override;
  // Shared last step for velocities and directions: optional normalizing, then factor and offset,
  // then the optional flip.
  Vector Convert(CBaseEntity *locus, Vector direction);
  Vector ConvertAngles(CBaseEntity *locus, const Vector &angles) { return Convert(locus, ForwardOf(angles)); }
};

class CCalcVelocityPath : public CPointEntity {
 public:
  // Builds a vector from a start point, reshapes its length and can cut it short at the first
  // obstacle.
  Vector CalcVelocity(CBaseEntity *locus) override;
};

class CCalcVelocityPolar : public CPointEntity {
 public:
  // Turns the direction of a base velocity by this entity's own angles.
  Vector CalcVelocity(CBaseEntity *locus) override;
};

LINK_ENTITY_TO_CLASS(calc_position, CCalcPosition)
LINK_ENTITY_TO_CLASS(calc_ratio, CCalcRatio)
LINK_ENTITY_TO_CLASS(calc_subvelocity, CCalcSubVelocity)
LINK_ENTITY_TO_CLASS(calc_velocity_path, CCalcVelocityPath)
LINK_ENTITY_TO_CLASS(calc_velocity_polar, CCalcVelocityPolar)

// A subject that does not exist gives the offset alone.
Vector CCalcPosition::CalcPosition(CBaseEntity *locus) {
  // The subject is searched for with the locus, and the offset below is calculated for that same
  // locus.
  CBaseEntity *subject = LocusEntity(STRING(pev->netname), locus);
  const Vector offset = VelocityOr0(this, locus, pev->message);
  return subject ? SubjectPoint(subject, pev->impulse) + offset : offset;
}

// An unset offset adds nothing and an unset scale keeps the value; a base of
// 0 has no inverse and stays 0.
float CCalcRatio::CalcRatio(CBaseEntity *locus) {
  // With an input of 0.25, impulse 1, an offset of 1 and a scale of 2, the value goes from 0.75 to
  // 1.75 to 3.5; a high limit of 3 alone would then hold it at 3.
  float v = RatioOr(locus, pev->target, 0);
  switch (pev->impulse) {
    case 1: v = 1 - v; break;
    case 2: v = -v; break;
    case 3: v = v == 0 ? 0 : 1 / v; break;
    default: break;
  }
  v = (v + RatioOr(locus, pev->netname, 0)) * RatioOr(locus, pev->message, 1);
  return LimitRatio(v, pev, locus);
}

// A subject that does not exist gives no velocity.
Vector CCalcSubVelocity::CalcVelocity(CBaseEntity *locus) {
  CBaseEntity *subject = LocusEntity(STRING(pev->netname), locus);
  if (!subject) return Vector(0, 0, 0);
  // From here on the subject is passed as the locus, so the factor and offset in Convert are
  // calculated for the subject and not for the entity this method was asked about.
  switch (pev->impulse) {
    case 1: return ConvertAngles(subject, subject->pev->angles);
    case 2: return ConvertAngles(subject, subject->pev->v_angle);
    // Impulses 5 to 8 map to attachments 0 to 3; only the attachment's angles are used, not its
    // position.
    case 5: case 6: case 7: case 8: {
      Vector angles;
      AttachmentOf(subject, pev->impulse - 5, &angles);
      return ConvertAngles(subject, angles);
    }
    default: return Convert(subject, subject->pev->velocity);
  }
}

Vector CCalcSubVelocity::Convert(CBaseEntity *locus, Vector direction) {
  // A zero vector has no direction to normalize, so straight up is used in its place.
  if (pev->spawnflags & SF_SUBVEL_NORMALIZE)
    direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
  Vector result = direction * RatioOr(locus, pev->noise, 1) + VelocityOr0(this, locus, pev->message);
  // The flip comes last and so covers the offset as well: a z velocity of 100 with factor 2 and an
  // offset of 10 gives 210, then -210.
  if (pev->spawnflags & SF_SUBVEL_FLIP_Z) result.z = -result.z;
  return result;
}

Vector CCalcVelocityPath::CalcVelocity(CBaseEntity *locus) {
  // The trace below starts here too, so the point is calculated once and kept; a second reading of
  // a random position could differ.
  const Vector start = CalcLocus_Position(this, locus, STRING(pev->target));
  const float factor = RatioOr(locus, pev->noise, 1);
  Vector result(0, 0, 0);
  switch (UTIL_WholeNumber(pev->armorvalue)) {
    // The meaning of netname depends on armorvalue: with 0 it is an end position, from which the
    // start is subtracted, and with 1 it is already a velocity. Other values leave the zero
    // vector.
    case 0: result = CalcLocus_Position(this, locus, STRING(pev->netname)) - start; break;
    case 1: result = CalcLocus_Velocity(this, locus, STRING(pev->netname)); break;
    default: break;
  }
  // The length is reshaped before the factor applies. With health 1 and a factor of 50, a path of
  // (100, 0, 0) becomes (1, 0, 0) and then (50, 0, 0).
  result = TransformLength(result, UTIL_WholeNumber(pev->health)) * factor;
  if (pev->frags == 0) return result;
  // Monsters stop the trace in modes 3 and 4 and glass in modes 2 and 4; mode 1 ignores both.
  const int mode = UTIL_WholeNumber(pev->frags);
  const IGNORE_MONSTERS monsters = (mode == 3 || mode == 4) ? dont_ignore_monsters : ignore_monsters;
  const IGNORE_GLASS glass = (mode == 2 || mode == 4) ? dont_ignore_glass : ignore_glass;
  TraceResult tr;
  UTIL_TraceLine(start, start + result, monsters, glass, nullptr, &tr);
  // Gives the part of the vector up to what stopped the trace, or the whole vector if nothing did.
  return tr.end_position - start;
}

Vector CCalcVelocityPolar::CalcVelocity(CBaseEntity *locus) {
  const Vector base = CalcLocus_Velocity(this, locus, STRING(pev->netname));
  float factor = RatioOr(locus, pev->noise, 1);
  // Without the flag the base's length is kept: length 200 and factor 0.5 give 100. With it the
  // result has the length of the factor alone, before the offset is added.
  if (!(pev->spawnflags & SF_POLAR_NORMALIZE)) factor *= base.Length();
  return ForwardOf(UTIL_VecToAngles(base) + pev->angles) * factor + VelocityOr0(this, locus, pev->message);
}

// --- captured values -------------------------------------------------------------

// Holds a position in its origin, a velocity in its move direction and a
// ratio in frags; goes at its think.
class CMark : public CPointEntity {
 public:
  Vector CalcVelocity(CBaseEntity *locus) override { return pev->movedir; }
  float CalcRatio(CBaseEntity *locus) override { return pev->frags; }
  // The think is scheduled by the locus_variable that makes the mark, which sets how long it can
  // be asked.
  void Think() override { UTIL_Remove(this); }
};

// Calculates its three keys when used and keeps the answers. With no m_iszTargetName it stores
// them in itself, overwriting the last ones; otherwise each use makes a separate mark, so several
// captures can exist under the same name.
class CLocusVariable : public CPointEntity {
 public:
  string_t m_iszPosition;
  string_t m_iszVelocity;
  string_t m_iszRatio;
  string_t m_iszTargetName;
  string_t m_iszFireOnSpawn;
  float m_fDuration;

  static TYPEDESCRIPTION m_SaveData[];

  // SetMovedir turns the map's angles into a direction, which is the velocity answered until a use
  // stores another.
  void Spawn() override { SetMovedir(pev); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  Vector CalcVelocity(CBaseEntity *locus) override { return pev->movedir; }
  float CalcRatio(CBaseEntity *locus) override { return pev->frags; }
};

// The class name is registered for marks as well, although they are made in code, so that a mark
// can be created again by name when a saved game loads.
LINK_ENTITY_TO_CLASS(mark, CMark)
LINK_ENTITY_TO_CLASS(locus_variable, CLocusVariable)

TYPEDESCRIPTION CLocusVariable::m_SaveData[] = {
    DEFINE_FIELD(CLocusVariable, m_iszPosition, ftString),
    DEFINE_FIELD(CLocusVariable, m_iszVelocity, ftString),
    DEFINE_FIELD(CLocusVariable, m_iszRatio, ftString),
    DEFINE_FIELD(CLocusVariable, m_iszTargetName, ftString),
    DEFINE_FIELD(CLocusVariable, m_iszFireOnSpawn, ftString),
    DEFINE_FIELD(CLocusVariable, m_fDuration, ftFloat),
};
IMPLEMENT_SAVERESTORE(CLocusVariable, CPointEntity)

void CLocusVariable::KeyValue(KeyValueData *kvd) {
  using V = CLocusVariable;
  // Pointers to members belong to the class and not to an object, so one static table serves every
  // locus_variable.
  static const LocusKey<V> kKeys[] = {
      {"m_iszPosition", &V::m_iszPosition, nullptr, nullptr},
      {"m_iszVelocity", &V::m_iszVelocity, nullptr, nullptr},
      {"m_iszRatio", &V::m_iszRatio, nullptr, nullptr},
      {"m_iszTargetName", &V::m_iszTargetName, nullptr, nullptr},
      {"m_iszFireOnSpawn", &V::m_iszFireOnSpawn, nullptr, nullptr},
      {"m_fDuration", nullptr, nullptr, &V::m_fDuration},
  };
  if (!TakeMemberKey(this, kvd, kKeys)) CPointEntity::KeyValue(kvd);
}

void CLocusVariable::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // All three values are read before any is stored, so a key that leads back to this entity sees
  // the old values. A calc_ratio that adds 1 to this variable's own ratio thus makes a counter: 0,
  // 1, 2 and so on with each use.
  const Vector position = FStringNull(m_iszPosition) ? Vector(0, 0, 0)
                                                     : CalcLocus_Position(this, activator, STRING(m_iszPosition));
  const Vector velocity = VelocityOr0(this, activator, m_iszVelocity);
  const float ratio = RatioOr(activator, m_iszRatio, 0);
  CBaseEntity *holder = this;
  if (!FStringNull(m_iszTargetName)) {
    holder = GetClassPtr(static_cast<CMark *>(nullptr));
    // Without a mark nothing is stored and m_iszFireOnSpawn isn't fired.
    if (!holder) return;
    holder->pev->classname = MAKE_STRING("mark");
    holder->pev->targetname = m_iszTargetName;
    holder->SetNextThink(m_fDuration);
  }
  // The origin goes through the engine call so that the entity is also relinked at its new place;
  // the other two values are plain fields.
  UTIL_SetOrigin(holder, position);
  holder->pev->movedir = velocity;
  holder->pev->frags = ratio;
  // Fired only after the values are stored, with the holder as activator, so the targets can use
  // it as their locus and read the new answers.
  if (!FStringNull(m_iszFireOnSpawn)) FireTargets(STRING(m_iszFireOnSpawn), holder, this, USE_TOGGLE, 0);
}

// --- locus_beam ------------------------------------------------------------------

class CLocusBeam : public CPointEntity {
 public:
  string_t m_iszSprite;
  string_t m_iszTargetName;
  // Names an entity when impulse is 0; for the other kinds it is a position, literal or
  // calculated.
  string_t m_iszStart;
  // Names an entity for impulse 0 and 1, a position for 2, and for 3 a velocity that is added to
  // the start.
  string_t m_iszEnd;
  int m_iWidth;
  int m_iDistortion;
  float m_fFrame;
  int m_iScrollRate;
  float m_fDuration;
  float m_fDamage;
  int m_iDamageType;
  // Derived from the spawnflags in Spawn and not a map key, which is why the key table has no row
  // for it.
  int m_iFlags;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model(STRING(m_iszSprite)); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  CBeam *CreateBeam(CBaseEntity *locus);
};

LINK_ENTITY_TO_CLASS(locus_beam, CLocusBeam)

TYPEDESCRIPTION CLocusBeam::m_SaveData[] = {
    DEFINE_FIELD(CLocusBeam, m_iszSprite, ftString),      DEFINE_FIELD(CLocusBeam, m_iszTargetName, ftString),
    DEFINE_FIELD(CLocusBeam, m_iszStart, ftString),       DEFINE_FIELD(CLocusBeam, m_iszEnd, ftString),
    DEFINE_FIELD(CLocusBeam, m_iWidth, ftInteger),        DEFINE_FIELD(CLocusBeam, m_iDistortion, ftInteger),
    DEFINE_FIELD(CLocusBeam, m_fFrame, ftFloat),          DEFINE_FIELD(CLocusBeam, m_iScrollRate, ftInteger),
    DEFINE_FIELD(CLocusBeam, m_fDuration, ftFloat),       DEFINE_FIELD(CLocusBeam, m_fDamage, ftFloat),
    DEFINE_FIELD(CLocusBeam, m_iDamageType, ftInteger),   DEFINE_FIELD(CLocusBeam, m_iFlags, ftInteger),
};
IMPLEMENT_SAVERESTORE(CLocusBeam, CPointEntity)

void CLocusBeam::KeyValue(KeyValueData *kvd) {
  using B = CLocusBeam;
  static const LocusKey<B> kKeys[] = {
      {"m_iszSprite", &B::m_iszSprite, nullptr, nullptr},
      {"m_iszTargetName", &B::m_iszTargetName, nullptr, nullptr},
      {"m_iszStart", &B::m_iszStart, nullptr, nullptr},
      {"m_iszEnd", &B::m_iszEnd, nullptr, nullptr},
      {"m_iWidth", nullptr, &B::m_iWidth, nullptr},
      {"m_iDistortion", nullptr, &B::m_iDistortion, nullptr},
      {"m_fFrame", nullptr, nullptr, &B::m_fFrame},
      {"m_iScrollRate", nullptr, &B::m_iScrollRate, nullptr},
      {"m_fDuration", nullptr, nullptr, &B::m_fDuration},
      {"m_fDamage", nullptr, nullptr, &B::m_fDamage},
      {"m_iDamageType", nullptr, &B::m_iDamageType, nullptr},
  };
  if (!TakeMemberKey(this, kvd, kKeys)) CPointEntity::KeyValue(kvd);
}

void CLocusBeam::Spawn() {
  CPointEntity::Spawn();
  Precache();
  // Maps this entity's spawnflags to the beam's draw flags, whose bits differ: 128 and 512
  // together become 0x40 | 0x20, which is 0x60.
  static const struct {
    int spawnFlag;
    int drawFlag;
  } kDrawFlags[] = {{SF_LOCUSBEAM_SHADEIN, 0x40}, {SF_LOCUSBEAM_SHADEOUT, 0x80}, {SF_LOCUSBEAM_SOLID, 0x20},
                    {SF_LOCUSBEAM_0x10, 0x10}};
  m_iFlags = 0;
  for (const auto &flag : kDrawFlags)
    if (pev->spawnflags & flag.spawnFlag) m_iFlags |= flag.drawFlag;
}

// The beam of the kind `impulse` names, or null when an end is missing.
CBeam *CLocusBeam::CreateBeam(CBaseEntity *locus) {
  const int kind = pev->impulse;
  if (kind < 0 || kind > 3) return nullptr;
  // Entity ends are looked up before the beam is created, so a missing one leaves no half-made
  // beam behind. Ends given as positions can't fail in this way; a bad name there is reported and
  // counts as (0, 0, 0).
  CBaseEntity *start = kind == 0 ? LocusEntity(STRING(m_iszStart), locus) : nullptr;
  CBaseEntity *end = kind <= 1 ? LocusEntity(STRING(m_iszEnd), locus) : nullptr;
  if ((kind == 0 && !start) || (kind <= 1 && !end)) return nullptr;
  CBeam *beam = CBeam::BeamCreate(STRING(m_iszSprite), m_iWidth);
  if (!beam) return nullptr;
  // For kind 0 the start text names an entity to attach to, so it isn't read as a position.
  const Vector from = kind == 0 ? Vector(0, 0, 0) : CalcLocus_Position(this, locus, STRING(m_iszStart));
  switch (kind) {
    case 0: beam->EntsInit(start->entindex(), end->entindex()); break;
    case 1: beam->PointEntInit(from, end->entindex()); break;
    case 2: beam->PointsInit(from, CalcLocus_Position(this, locus, STRING(m_iszEnd))); break;
    // Kind 3 is relative: a start of (0, 0, 64) and a velocity of (0, 0, 100) end the beam at (0,
    // 0, 164).
    default: beam->PointsInit(from, from + CalcLocus_Velocity(this, locus, STRING(m_iszEnd))); break;
  }
  return beam;
}

// The beam carries no damage type of its own: its damage is always energy.
void CLocusBeam::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Each use creates a further beam, with the activator as the locus for its ends; beams from
  // earlier uses are left alone.
  CBeam *beam = CreateBeam(activator);
  if (!beam) return;
  beam->SetColor(static_cast<int>(pev->rendercolor.x), static_cast<int>(pev->rendercolor.y),
                 static_cast<int>(pev->rendercolor.z));
  beam->SetBrightness(UTIL_WholeNumber(pev->renderamt));
  beam->SetNoise(m_iDistortion);
  beam->SetFrame(m_fFrame);
  beam->SetScrollRate(m_iScrollRate);
  beam->SetFlags(m_iFlags);
  beam->pev->dmg = m_fDamage;
  // Added with an or, so that bits the beam received when it was created are kept.
  beam->pev->spawnflags |= pev->spawnflags & kLocusBeamPassedFlags;
  // A duration of 0 sets no removal here, so the beam stays until something else removes it.
  if (m_fDuration != 0) {
    beam->SetThink(&CBaseEntity::SUB_Remove);
    beam->SetNextThink(m_fDuration);
  }
  beam->pev->targetname = m_iszTargetName;
  // The beam is passed as activator after it is fully set up and named, so the targets can act on
  // it directly or find it by name.
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), beam, this, USE_TOGGLE, 0);
}

// --- locus_alias -----------------------------------------------------------------

// Stands for the entity that last used it, once that firing is complete.
class CLocusAlias : public CBaseAlias {
 public:
  // What the alias answers with now. It is a handle, so it reads as null once the entity is gone.
  EHANDLE m_hValue;
  // Waits here between Use and FlushChanges; if several uses come before the flush, the last one
  // wins.
  EHANDLE m_hChangeTo;

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // The starting value comes from netname and is searched for without an activator, since none
  // exists yet.
  void PostSpawn() override { m_hValue = UTIL_FindEntityByTargetname(nullptr, STRING(pev->netname)); }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  CBaseEntity *FollowAlias(CBaseEntity *start) override;
  void FlushChanges() override;
};

LINK_ENTITY_TO_CLASS(locus_alias, CLocusAlias)

TYPEDESCRIPTION CLocusAlias::m_SaveData[] = {
    DEFINE_FIELD(CLocusAlias, m_hValue, ftHandle),
    DEFINE_FIELD(CLocusAlias, m_hChangeTo, ftHandle),
};
IMPLEMENT_SAVERESTORE(CLocusAlias, CBaseAlias)

void CLocusAlias::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  m_hChangeTo = activator;
  // Being on this list is what gets the pending change flushed later; until then FollowAlias still
  // gives the old value.
  UTIL_AddToAliasList(this);
}

// Must follow a Use: the pending handle is emptied afterwards, so a flush with nothing pending
// would clear the value.
void CLocusAlias::FlushChanges() {
  m_hValue = static_cast<CBaseEntity *>(m_hChangeTo);
  m_hChangeTo = nullptr;
}

CBaseEntity *CLocusAlias::FollowAlias(CBaseEntity *start) {
  CBaseEntity *value = m_hValue;
  // Searches continue from the last entity found, so the value is given only if it lies after
  // start in index order. With a value at index 12, a null start or one at 5 gives it and a start
  // at 12 gives null, which ends the loop.
  if (!value || (start && value->entindex() <= start->entindex())) return nullptr;
  return value;
}
