// Sprite particles of map entities: the definition files, the systems that
// spray, move and fade their particles, the manager and its HUD element.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"
#include "parsemsg.h"
#include "pm_defs.h"
#include "particle_system.h"

#if VT_ZOMBIE_CLIENT

// Null until CHudParticle::Init makes the manager, and null again once the element is destroyed or
// if that allocation fails. VidInit and the message handler therefore test it before use.
ParticleSystemManager *g_pParticleSystems;
// Shared by all systems and filled by the first ParticleSystem constructor, so CosOf and SinOf
// give usable values only once a system has been made. InitParticle takes a system, which ensures
// that.
float ParticleSystem::c_fCosTable[450];
bool ParticleSystem::c_bCosTableInit;

namespace {

// The engine's tokeniser fills a buffer of this size.
constexpr int kParticleTokenSize = 1024;
constexpr int kParticleFileUse = 5;

// Whole degrees of an angle, brought into 0..359 so the table is never read
// outside; an angle that is no number, or no finite one, reads as 0.
int WholeDegrees(float angle) {
  // fmod keeps the sign of its input and gives NaN for an infinite one, so a single
  // self-comparison catches both NaN and infinity. The cast then drops the fraction towards zero:
  // -90.5 becomes -90 and, after adding 360, 270.
  const float turned = std::fmod(angle, 360.0f);
  if (!(turned == turned)) return 0;
  int degrees = static_cast<int>(turned);
  if (degrees < 0) degrees += 360;
  return degrees;
}

float CosOf(float angle) { return ParticleSystem::c_fCosTable[WholeDegrees(angle)]; }
// The highest index is 359 + 90 = 449, the last of the 450 entries; this is why the table runs on
// past a full turn.
float SinOf(float angle) { return ParticleSystem::c_fCosTable[WholeDegrees(angle) + 90]; }

// A value brought into 0 <= value < limit by whole turns of `limit`.
float Wrapped(float value, float limit) {
  if (!(value == value)) return 0;
  float wrapped = std::fmod(value, limit);
  if (wrapped < 0) wrapped += limit;
  // A tiny negative remainder plus `limit` can round to exactly `limit` in single precision, which
  // would break the upper bound, so it becomes 0. With a limit of 4, 4.5 gives 0.5 and -0.5 gives
  // 3.5.
  return wrapped < limit ? wrapped : 0;
}

// The change per second that takes a start value to an end value over a life.
float StepOverLife(float start, float end, float life) { return life != 0 ? (end - start) / life : 0; }

// Keeps at most 29 characters and the NUL. Names being defined and names being referred to are
// both cut here, so a long name still matches itself, while two names that agree in their first 29
// characters are the same type.
void CopyTypeName(char (&name)[kParticleTypeName], const char *text) {
  std::snprintf(name, sizeof(name), "%.*s", kParticleTypeName - 1, text);
}

// The range fields of a type block by keyword.
struct RangeKeyword {
  const char *name;
  // A pointer to member, so one table serves every ParticleType and ParseType can store any range
  // through a single assignment.
  RandomRange ParticleType::*field;
};
const RangeKeyword kRangeKeywords[] = {
    {"bounce", &ParticleType::m_Bounce},         {"bouncefriction", &ParticleType::m_BounceFriction},
    {"lifetime", &ParticleType::m_Life},         {"startalpha", &ParticleType::m_StartAlpha},
    {"endalpha", &ParticleType::m_EndAlpha},     {"startred", &ParticleType::m_StartRed},
    {"endred", &ParticleType::m_EndRed},         {"startgreen", &ParticleType::m_StartGreen},
    {"endgreen", &ParticleType::m_EndGreen},     {"startblue", &ParticleType::m_StartBlue},
    {"endblue", &ParticleType::m_EndBlue},       {"startsize", &ParticleType::m_StartSize},
    {"sizedelta", &ParticleType::m_SizeDelta},   {"endsize", &ParticleType::m_EndSize},
    {"startframe", &ParticleType::m_StartFrame}, {"endframe", &ParticleType::m_EndFrame},
    {"framerate", &ParticleType::m_FrameRate},   {"startangle", &ParticleType::m_StartAngle},
    {"angledelta", &ParticleType::m_AngleDelta}, {"sprayrate", &ParticleType::m_SprayRate},
    {"sprayforce", &ParticleType::m_SprayForce}, {"spraypitch", &ParticleType::m_SprayPitch},
    {"sprayyaw", &ParticleType::m_SprayYaw},     {"gravity", &ParticleType::m_Gravity},
    {"windstrength", &ParticleType::m_WindStrength}, {"windyaw", &ParticleType::m_WindYaw},
    {"drag", &ParticleType::m_Drag},
};

struct NamedValue {
  const char *name;
  int value;
};
const NamedValue kRenderModes[] = {{"additive", 5}, {"solid", 4}, {"texture", 2}, {"color", 1}};
// Compared with the result of point_contents when a layer is drawn. A type that keeps the default
// 0 is drawn without asking.
const NamedValue kDrawConditions[] = {{"empty", -1},    {"solid", -2},    {"water", -3},   {"special", -20},
                                      {"special1", -20}, {"special2", -21}, {"special3", -22}};

// Sets `value` to the word's number; an unknown word leaves it.
template <size_t N>
void SetNamedValue(const NamedValue (&table)[N], const char *word, int &value) {
  for (const NamedValue &entry : table)
    if (strcasecmp(entry.name, word) == 0) value = entry.value;
}

// The pool size a file asks for, within the ceiling.
int ParticleCountOf(const char *text) {
  // Compared as a double before the cast, because converting a value too large for int is
  // undefined. "250" gives 250, "1e9" gives the ceiling of 10000, and zero, negatives, NaN and
  // plain words give 0.
  const double count = std::atof(text);
  if (!(count > 0)) return 0;
  return count < kMaxParticlesPerSystem ? static_cast<int>(count) : kMaxParticlesPerSystem;
}

}  // namespace

// --- ranges and types --------------------------------------------------------------

RandomRange::RandomRange(const char *text) : m_bDefined(true) {
  // For "0.5..1.5" the first atof stops at the second dot and reads 0.5, and the one after the
  // dots reads 1.5. Without dots both ends get the same value.
  const char *dots = std::strstr(text, "..");
  m_fMin = static_cast<float>(std::atof(text));
  m_fMax = dots ? static_cast<float>(std::atof(dots + 2)) : m_fMin;
}

// Each call draws anew, so a caller that needs the same value twice has to keep the result, as
// InitParticle does with the start values it derives steps from.
float RandomRange::GetInstance() const { return gEngfuncs.random_float(m_fMin, m_fMax); }

particle *ParticleType::CreateParticle(ParticleSystem *system) {
  particle *p = system->ActivateParticle();
  if (!p) return nullptr;
  p->age = 0;
  // Must be set before InitParticle, which reads age_death as the life over which size, frame and
  // colours change.
  p->age_death = m_Life.GetInstance();
  InitParticle(p, system);
  return p;
}

// Fills a particle taken from the pool, which may still carry the values of its previous use. The
// age and age_death must already be set, and the origin is left alone: spraying copies it from the
// parent, and a main particle takes it from its entity.
void ParticleType::InitParticle(particle *p, ParticleSystem *system, int layer) {
  const float life = p->age_death;
  p->pType = this;
  p->velocity = Vector(0, 0, 0);
  p->accel = Vector(0, 0, m_Gravity.GetInstance());
  p->m_iEntIndex = 0;

  p->m_pOverlay = nullptr;
  // Each overlay takes a pool particle of its own and shares the life of the particle beneath it,
  // not one drawn from its own type. A type that overlays itself, directly or through others, ends
  // at layer 15, so one call uses at most 16 particles. An empty pool just ends the chain early.
  if (m_pOverlayType && layer + 1 < kMaxOverlayLayers) {
    particle *overlay = system->ActivateParticle();
    if (overlay) {
      overlay->age = p->age;
      overlay->age_death = life;
      m_pOverlayType->InitParticle(overlay, system, layer + 1);
      p->m_pOverlay = overlay;
    }
  }

  p->age_spray = 0;
  if (m_pSprayType) {
    const float rate = m_SprayRate.GetInstance();
    // The age of the first spray: a rate of 4 per second gives 0.25. A rate of 0 leaves age_spray
    // at 0, which UpdateParticle takes as no spraying.
    p->age_spray = rate != 0 ? 1 / rate : 0;
  }

  p->m_fSize = m_StartSize.GetInstance();
  // An end size given in the file wins over sizedelta. From 10 to 30 over a life of 2 seconds the
  // step is 10 per second; with a life of 0 it is 0 and the size stays put. Frames choose between
  // endframe and framerate in the same way.
  p->m_fSizeStep = m_EndSize.m_bDefined ? StepOverLife(p->m_fSize, m_EndSize.GetInstance(), life)
                                        : m_SizeDelta.GetInstance();
  p->frame = m_StartFrame.GetInstance();
  p->m_fFrameStep = m_EndFrame.m_bDefined ? StepOverLife(p->frame, m_EndFrame.GetInstance(), life)
                                          : m_FrameRate.GetInstance();

  struct Fade {
    float particle::*value;
    float particle::*step;
    const RandomRange ParticleType::*start;
    const RandomRange ParticleType::*end;
  };
  static const Fade kFades[] = {
      {&particle::m_fAlpha, &particle::m_fAlphaStep, &ParticleType::m_StartAlpha, &ParticleType::m_EndAlpha},
      {&particle::m_fRed, &particle::m_fRedStep, &ParticleType::m_StartRed, &ParticleType::m_EndRed},
      {&particle::m_fGreen, &particle::m_fGreenStep, &ParticleType::m_StartGreen, &ParticleType::m_EndGreen},
      {&particle::m_fBlue, &particle::m_fBlueStep, &ParticleType::m_StartBlue, &ParticleType::m_EndBlue},
  };
  // Alpha and the three colours have no separate rate keyword, so their steps always come from
  // start, end and life. Both ends default to 1, which leaves a channel steady when the file says
  // nothing about it.
  for (const Fade &fade : kFades) {
    p->*fade.value = (this->*fade.start).GetInstance();
    p->*fade.step = StepOverLife(p->*fade.value, (this->*fade.end).GetInstance(), life);
  }

  p->m_fAngle = m_StartAngle.GetInstance();
  p->m_fAngleStep = m_AngleDelta.GetInstance();
  p->m_fDrag = m_Drag.GetInstance();

  const float wind = m_WindStrength.GetInstance();
  const float yaw = static_cast<float>(WholeDegrees(m_WindYaw.GetInstance()));
  // Wind is horizontal, and UpdateParticle applies it only through drag, so a type without drag
  // ignores it.
  p->m_vecWind = Vector(wind * CosOf(yaw), wind * SinOf(yaw), 0);
}

// --- the system ----------------------------------------------------------------------

ParticleSystem::ParticleSystem(int entity_index, const char *file_name) : m_iEntIndex(entity_index) {
  if (!c_bCosTableInit) {
    // In single precision, as every other angle of the client is turned.
    for (int i = 0; i < 450; ++i) c_fCosTable[i] = std::cos(static_cast<float>(i) * static_cast<float>(M_PI) / 180);
    c_bCosTableInit = true;
  }
  // If the file cannot be loaded, the system gets the default pool but no types; with no main
  // type, UpdateSystem never starts a particle.
  int count = kDefaultParticles;
  char *file = reinterpret_cast<char *>(gEngfuncs.load_file(file_name, kParticleFileUse, nullptr));
  if (!file) {
    gEngfuncs.con_printf("Couldn't open particle file %s. Using default particle settings.\n", file_name);
  } else {
    count = ReadDefinition(file);
    // The buffer can go at once, since the types hold copies of their names and numbers and no
    // pointers into it.
    gEngfuncs.free_file(file);
  }
  AllocateParticles(count);
}

// Spray and overlay pointers refer to types of this same list, so walking the list once frees each
// type; they must not be deleted through those pointers as well.
ParticleSystem::~ParticleSystem() {
  delete[] m_pAllParticles;
  while (m_pFirstType) {
    ParticleType *next = m_pFirstType->m_pNext;
    delete m_pFirstType;
    m_pFirstType = next;
  }
}

// Walks the top level of the file and returns the pool size, the last "particles" entry winning.
// Words it does not know are passed over. The pool is allocated by the constructor only after the
// whole file has been read.
int ParticleSystem::ReadDefinition(char *data) {
  int count = kDefaultParticles;
  char token[kParticleTokenSize];
  while ((data = gEngfuncs.parse_file(data, token)) != nullptr) {
    if (strcasecmp(token, "particles") == 0) {
      if (!(data = gEngfuncs.parse_file(data, token))) break;
      count = ParticleCountOf(token);
    } else if (strcasecmp(token, "maintype") == 0) {
      if (!(data = gEngfuncs.parse_file(data, token))) break;
      // Enters the main type by name before its values are known. A later block of that name fills
      // this same object, so m_pMainType stays valid.
      m_pMainType = LinkNewType(token);
    } else if (std::strcmp(token, "{") == 0) {
      ParseType(data);
      // ParseType moves `data` on through its reference and leaves it null when the file ends
      // inside the block; parsing must not go on from there.
      if (!data) break;
    }
  }
  return count;
}

// A new type of that name, first in the list; none once the list is full.
ParticleType *ParticleSystem::LinkNewType(const char *name) {
  // Counts placeholders too, so references to undefined names cannot grow the list without bound.
  if (m_iTypeCount >= kMaxParticleTypes) return nullptr;
  ParticleType *type = new (std::nothrow) ParticleType(m_pFirstType);
  if (!type) return nullptr;
  CopyTypeName(type->m_szName, name);
  m_pFirstType = type;
  ++m_iTypeCount;
  return type;
}

ParticleType *ParticleSystem::AddPlaceholderType(const char *name) { return LinkNewType(name); }

// Ignores case and returns the first match. New types go in front, so with equal names the latest
// one is found.
ParticleType *ParticleSystem::GetType(const char *name) {
  for (ParticleType *type = m_pFirstType; type; type = type->m_pNext)
    if (strcasecmp(type->m_szName, name) == 0) return type;
  return nullptr;
}

ParticleType *ParticleSystem::ParseType(char *&data) {
  // The block is gathered in an object outside the list, because its name may come after other
  // fields. It joins the list at the end, or is copied into an existing entry once the name is
  // read.
  ParticleType *type = new (std::nothrow) ParticleType();
  if (!type) return nullptr;
  bool linked = false;  // the block fills a type of the list
  char token[kParticleTokenSize];
  char value[kParticleTokenSize];
  while ((data = gEngfuncs.parse_file(data, token)) != nullptr && std::strcmp(token, "}") != 0) {
    const RangeKeyword *range = nullptr;
    for (const RangeKeyword &keyword : kRangeKeywords)
      if (strcasecmp(keyword.name, token) == 0) range = &keyword;
    const bool takes_value = range || strcasecmp(token, "name") == 0 || strcasecmp(token, "sprite") == 0 ||
                             strcasecmp(token, "spraytype") == 0 || strcasecmp(token, "overlaytype") == 0 ||
                             strcasecmp(token, "rendermode") == 0 || strcasecmp(token, "drawcondition") == 0;
    // An unknown word is skipped alone. Its value is then read as the next word and skipped too,
    // unless it happens to be a keyword or the closing brace.
    if (!takes_value) continue;
    if (!(data = gEngfuncs.parse_file(data, value))) break;

    if (range) {
      type->*(range->field) = RandomRange(value);
      // Any bounce range other than 0..0 turns on the trace in UpdateParticle; other types are
      // spared its cost on every update.
      if (range->field == &ParticleType::m_Bounce && (type->m_Bounce.m_fMin != 0 || type->m_Bounce.m_fMax != 0))
        type->m_bBouncing = true;
    } else if (strcasecmp(token, "name") == 0) {
      CopyTypeName(type->m_szName, value);
      ParticleType *existing = GetType(type->m_szName);
      if (existing && existing != type) {
        if (existing->m_bIsDefined)
          gEngfuncs.con_printf("Warning: Particle type %s is defined more than once!\n", type->m_szName);
        // The values move into the existing object, because the main type and the spray or overlay
        // pointers of other types may already refer to it. The assignment also overwrites m_pNext,
        // so the link is saved and restored to keep the list whole.
        ParticleType *const next = existing->m_pNext;
        *existing = *type;
        existing->m_pNext = next;
        existing->m_bIsDefined = true;
        // Only an object outside the list may be freed here. From now on `type` belongs to the
        // list, and `linked` keeps it from being deleted or added again.
        if (!linked) delete type;
        type = existing;
        linked = true;
      }
    } else if (strcasecmp(token, "sprite") == 0) {
      type->m_hSprite = gEngfuncs.spr_load(value);
    } else if (strcasecmp(token, "spraytype") == 0 || strcasecmp(token, "overlaytype") == 0) {
      char name[kParticleTypeName];
      CopyTypeName(name, value);
      ParticleType *named = GetType(name);
      // A type may be named before its block appears. The placeholder gives the pointer a fixed
      // target, which the later block fills in place.
      if (!named) named = AddPlaceholderType(name);
      (strcasecmp(token, "spraytype") == 0 ? type->m_pSprayType : type->m_pOverlayType) = named;
    } else if (strcasecmp(token, "rendermode") == 0) {
      SetNamedValue(kRenderModes, value, type->m_iRenderMode);
    } else {
      SetNamedValue(kDrawConditions, value, type->m_iDrawCond);
    }
  }
  if (linked) return type;
  if (m_iTypeCount >= kMaxParticleTypes) {
    // Never linked, so no other type can point at it and it can be deleted.
    delete type;
    return nullptr;
  }
  type->m_pNext = m_pFirstType;
  type->m_bIsDefined = true;
  m_pFirstType = type;
  ++m_iTypeCount;
  return type;
}

// Replaces the whole pool, so pointers to particles from before the call become invalid. A count
// of 0 or a failed allocation leaves an empty pool, from which ActivateParticle returns null.
void ParticleSystem::AllocateParticles(int count) {
  delete[] m_pAllParticles;
  m_pAllParticles = count > 0 ? new (std::nothrow) particle[static_cast<size_t>(count)]() : nullptr;
  m_iAllParticles = m_pAllParticles ? count : 0;
  m_pFreeParticle = nullptr;
  // Built from the back so that the first particle of the array is the first handed out.
  for (int i = m_iAllParticles - 1; i >= 0; --i) {
    m_pAllParticles[i].nextpart = m_pFreeParticle;
    m_pFreeParticle = &m_pAllParticles[i];
  }
  m_pActiveParticle = nullptr;
  m_pMainParticle = nullptr;
}

// Moves the head of the free list to the head of the active list. UpdateSystem relies on new
// particles going in front; the caller has to fill in the fields.
particle *ParticleSystem::ActivateParticle() {
  particle *p = m_pFreeParticle;
  if (!p) return nullptr;
  m_pFreeParticle = p->nextpart;
  p->nextpart = m_pActiveParticle;
  m_pActiveParticle = p;
  return p;
}

int ParticleSystem::ActiveCount() const {
  int count = 0;
  for (const particle *p = m_pActiveParticle; p; p = p->nextpart) ++count;
  return count;
}

void ParticleSystem::CalculateDistance() {
  if (!m_pActiveParticle) return;
  const Vector offset = m_pActiveParticle->origin - v_origin;
  // The squared distance is enough for ordering. The first active particle stands for the whole
  // system, and a system without one keeps its previous distance.
  m_fViewerDist = DotProduct(offset, offset);
}

bool ParticleSystem::UpdateSystem(float time_step, int message_number) {
  const cl_entity_s *source = gEngfuncs.get_entity_by_index(m_iEntIndex);
  // An entity that was not in the local player's latest update freezes its system: particles
  // neither move nor age, though UpdateSystems still draws them.
  if (!source || source->curstate.message_num < message_number) return true;

  // The entity's body value works as a switch. Zero ends only the main particle, and what it has
  // already sprayed lives out its time; a nonzero value starts a new main particle.
  if (m_pMainParticle && source->curstate.body == 0) {
    m_pMainParticle->age_death = 0;
    m_pMainParticle = nullptr;
  } else if (!m_pMainParticle && source->curstate.body != 0 && m_pMainType) {
    m_pMainParticle = m_pMainType->CreateParticle(this);
    if (m_pMainParticle) {
      m_pMainParticle->m_iEntIndex = m_iEntIndex;
      // Set after CreateParticle, so the fade steps were worked out from the drawn life and not
      // from -1.
      m_pMainParticle->age_death = -1;
    }
  }

  particle **link = &m_pActiveParticle;
  while (*link) {
    particle *p = *link;
    const bool alive = UpdateParticle(p, time_step);
    // Particles made meanwhile went in front of this one.
    while (*link != p) link = &(*link)->nextpart;
    if (alive) {
      link = &p->nextpart;
      continue;
    }
    *link = p->nextpart;
    p->nextpart = m_pFreeParticle;
    m_pFreeParticle = p;
    // The slot can be handed out again at once, so the main pointer must not outlive it.
    if (p == m_pMainParticle) m_pMainParticle = nullptr;
  }
  return true;
}

bool ParticleSystem::UpdateParticle(particle *p, float time_step) {
  // Also keeps the division by time_step below from dividing by zero.
  if (time_step == 0) return true;
  p->age += time_step;
  const ParticleType *type = p->pType;

  if (p->m_iEntIndex) {
    const cl_entity_s *source = gEngfuncs.get_entity_by_index(m_iEntIndex);
    if (!source || source->curstate.body == 0) return false;
    // Derived from the entity's movement and not used to move this particle, whose position is
    // copied. It is what sprayed particles inherit.
    p->velocity = (source->curstate.origin - p->origin) / time_step;
    p->origin = source->curstate.origin;
  } else {
    if (p->age_death >= 0 && p->age > p->age_death) return false;
    // Drag pulls the velocity towards the wind, not towards rest. At 100 with a wind of 20, a drag
    // of 2 and a step of 0.1, it becomes 100 - 80 * 0.2 = 84.
    if (p->m_fDrag != 0) p->velocity = p->velocity - (p->velocity - p->m_vecWind) * (p->m_fDrag * time_step);
    p->velocity = p->velocity + p->accel * time_step;
    p->origin = p->origin + p->velocity * time_step;
    if (type->m_bBouncing) {
      // Looks one further step ahead from the position just reached, so a hit puts the particle on
      // the surface before it would pass through.
      const Vector end = p->origin + p->velocity * time_step;
      const pmtrace_s *trace = gEngfuncs.trace_line(&p->origin.x, &end.x, 0, 2, -1);
      if (trace && trace->fraction < 1) {
        const Vector normal(trace->plane_normal[0], trace->plane_normal[1], trace->plane_normal[2]);
        p->origin = Vector(trace->end_position[0], trace->end_position[1], trace->end_position[2]);
        const float d = DotProduct(p->velocity, normal);
        const float keep = 1 - type->m_BounceFriction.GetInstance();
        p->velocity = p->velocity * keep;
        // `d` is negative on the way in. The speed along the surface is scaled by `keep`, while
        // the speed along the normal becomes -d times the bounce. With d = -100, keep 0.8 and
        // bounce 0.5, that is -80 + 130 = 50 away from the surface.
        p->velocity = p->velocity + normal * (-d * (type->m_Bounce.GetInstance() + keep));
      }
    }
  }

  if (p->age_spray != 0 && p->age > p->age_spray) {
    const float rate = type->m_SprayRate.GetInstance();
    // The next time counts from the current age, and an update sprays at most one particle, so a
    // rate above the frame rate is held to one per frame. The time moves on even when the pool has
    // nothing to give.
    p->age_spray = p->age + (rate != 0 ? 1 / rate : 0);
    particle *spray = type->m_pSprayType && m_pFreeParticle ? type->m_pSprayType->CreateParticle(this) : nullptr;
    if (spray) {
      spray->origin = p->origin;
      const float force = type->m_SprayForce.GetInstance();
      // CreateParticle has zeroed the velocity, so the parent's is copied first and the spray
      // force added to it.
      spray->velocity = p->velocity;
      if (force != 0) {
        const float pitch = static_cast<float>(WholeDegrees(type->m_SprayPitch.GetInstance()));
        const float yaw = static_cast<float>(WholeDegrees(type->m_SprayYaw.GetInstance()));
        spray->velocity.x += force * CosOf(pitch) * CosOf(yaw);
        spray->velocity.y += force * CosOf(pitch) * SinOf(yaw);
        spray->velocity.z -= force * SinOf(pitch);
      }
    }
  }

  p->m_fSize += p->m_fSizeStep * time_step;
  p->m_fAlpha += p->m_fAlphaStep * time_step;
  p->m_fRed += p->m_fRedStep * time_step;
  p->m_fGreen += p->m_fGreenStep * time_step;
  p->m_fBlue += p->m_fBlueStep * time_step;
  p->frame += p->m_fFrameStep * time_step;
  if (p->m_fAngleStep != 0) {
    p->m_fAngle += p->m_fAngleStep * time_step;
    // 360 itself reads as 0 from the table.
    if (p->m_fAngle < 0 || p->m_fAngle > 360) p->m_fAngle = Wrapped(p->m_fAngle, 360);
  }
  return true;
}

void ParticleSystem::DrawSystem() {
  Vector angles, forward, right, up;
  gEngfuncs.get_view_angles(&angles.x);
  gEngfuncs.angle_vectors(&angles.x, &forward.x, &right.x, &up.x);
  for (particle *p = m_pActiveParticle; p; p = p->nextpart) DrawParticle(p, right, up);
}

void ParticleSystem::DrawParticle(particle *p, const Vector &right, const Vector &up) {
  if (p->m_fSize == 0) return;
  const float angle = static_cast<float>(WholeDegrees(p->m_fAngle));
  // Since a and b come from the same angle, each corner lies m_fSize from the origin, making the
  // size half the diagonal. At angle 0 the square stands on a corner; at 45, the default start
  // angle, its sides run along `right` and `up`.
  const float a = CosOf(angle) * p->m_fSize;
  const float b = SinOf(angle) * p->m_fSize;
  const Vector &o = p->origin;
  const Vector corners[4] = {o + up * b - right * a, o + up * a + right * b, o - up * b + right * a,
                             o - up * a - right * b};
  static const float kCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

  // The contents are asked for at most once per call, and only if some layer has a condition; all
  // layers share this position.
  bool contents_known = false;
  int contents = 0;
  particle *layer = p;
  for (int depth = 0; layer && depth < kMaxOverlayLayers; layer = layer->m_pOverlay, ++depth) {
    const ParticleType *type = layer->pType;
    // Skipping a layer still moves on to its overlay, so a type without a sprite can serve just to
    // carry one.
    if (!type || !type->m_hSprite) continue;
    if (type->m_iDrawCond != 0) {
      if (!contents_known) {
        contents = gEngfuncs.point_contents(&o.x, nullptr);
        contents_known = true;
      }
      if (contents != type->m_iDrawCond) continue;
    }
    model_s *sprite = gEngfuncs.get_sprite_model(type->m_hSprite);
    // A sprite without frames would make Wrapped divide by zero.
    if (!sprite || sprite->numframes <= 0) continue;
    // Stored back, so an animation loops: with 4 frames, 4.3 becomes 0.3. A negative frame rate
    // runs backwards through the same wrap.
    layer->frame = Wrapped(layer->frame, static_cast<float>(sprite->numframes));
    if (!gEngfuncs.triangle->sprite_texture(sprite, static_cast<int>(layer->frame))) continue;
    gEngfuncs.triangle->render_mode(type->m_iRenderMode);
    gEngfuncs.triangle->color4f(layer->m_fRed, layer->m_fGreen, layer->m_fBlue, layer->m_fAlpha);
    gEngfuncs.triangle->begin(2);
    for (int i = 0; i < 4; ++i) {
      gEngfuncs.triangle->tex_coord2f(kCoords[i][0], kCoords[i][1]);
      gEngfuncs.triangle->vertex3fv(&corners[i].x);
    }
    gEngfuncs.triangle->end();
  }
}

// --- the manager -----------------------------------------------------------------------

ParticleSystemManager::~ParticleSystemManager() { ClearSystems(); }

// The manager takes ownership; ClearSystems deletes the system later.
void ParticleSystemManager::AddSystem(ParticleSystem *system) {
  system->m_pNextSystem = m_pFirstSystem;
  m_pFirstSystem = system;
}

ParticleSystem *ParticleSystemManager::FindSystem(const cl_entity_s *entity) {
  if (!entity) return nullptr;
  for (ParticleSystem *system = m_pFirstSystem; system; system = system->m_pNextSystem)
    if (system->m_iEntIndex == entity->index) return system;
  return nullptr;
}

void ParticleSystemManager::UpdateSystems(float time_step) {
  const cl_entity_s *local = gEngfuncs.get_local_player();
  // Without a local player the threshold falls to 0.
  const int message_number = local ? local->curstate.message_num : 0;
  for (ParticleSystem *system = m_pFirstSystem; system; system = system->m_pNextSystem) {
    system->UpdateSystem(time_step, message_number);
    system->DrawSystem();
  }
  // Each layer sets its own render mode, so it is reset here for whatever draws next.
  gEngfuncs.triangle->render_mode(0);
}

// An insertion sort, farthest first. UpdateSystems draws in list order, so nearer systems then
// blend over those behind them.
void ParticleSystemManager::SortSystems() {
  ParticleSystem *sorted = nullptr;
  while (ParticleSystem *system = m_pFirstSystem) {
    m_pFirstSystem = system->m_pNextSystem;
    system->CalculateDistance();
    // After every system at least as far: equal distances keep their order.
    ParticleSystem **link = &sorted;
    while (*link && (*link)->m_fViewerDist >= system->m_fViewerDist) link = &(*link)->m_pNextSystem;
    system->m_pNextSystem = *link;
    *link = system;
  }
  m_pFirstSystem = sorted;
}

void ParticleSystemManager::ClearSystems() {
  while (ParticleSystem *system = m_pFirstSystem) {
    m_pFirstSystem = system->m_pNextSystem;
    delete system;
  }
}

// Adds up budget costs, not raw pool sizes: pools of 0, 50 and 400 count as 100 + 100 + 400 = 600.
int ParticleSystemManager::ParticleCount() const {
  int count = 0;
  for (const ParticleSystem *system = m_pFirstSystem; system; system = system->m_pNextSystem)
    count += system->BudgetCost();
  return count;
}

// --- the HUD element -------------------------------------------------------------------

CHudParticle::~CHudParticle() {
  delete g_pParticleSystems;
  g_pParticleSystems = nullptr;
}

int CHudParticle::Init() {
  gEngfuncs.console_print("Hooking Particle message\n");
  HOOK_ELEMENT_MESSAGE(m_particle, Particle);
  gHUD.AddHudElem(this);
  // Lets Init run again without leaking the earlier manager and its systems; deleting null does
  // nothing.
  delete g_pParticleSystems;
  g_pParticleSystems = new (std::nothrow) ParticleSystemManager();
  return 1;
}

int CHudParticle::VidInit() {
  // Drops the systems but keeps the manager, so messages can add new ones afterwards.
  if (g_pParticleSystems) g_pParticleSystems->ClearSystems();
  return 1;
}

int CHudParticle::MsgFunc_Particle(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  const int entity = READ_BYTE();
  // Points into the static buffer of READ_STRING, so it must be used before another string is
  // read.
  const char *file_name = READ_STRING();
  // Checked once after both reads, because a failed read stays marked until the next BEGIN_READ. A
  // message with nothing after the entity byte stops here.
  if (READ_FAILED() || !g_pParticleSystems) return 1;
  ParticleSystem *system = new (std::nothrow) ParticleSystem(entity, file_name);
  if (!system) return 1;
  // Every pool lives until the next map: a flood of systems must not take
  // the client's memory with it.
  if (g_pParticleSystems->ParticleCount() + system->BudgetCost() > kMaxLiveParticles) {
    gEngfuncs.con_printf("Too many particles: %s is not shown.\n", file_name);
    delete system;
    return 1;
  }
  g_pParticleSystems->AddSystem(system);
  return 1;
}

#endif
