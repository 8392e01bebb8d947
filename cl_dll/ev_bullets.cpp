// The local player's bullets, traced on the client so the shot shows at
// once: impact sounds by the material hit, bullet holes, ricochets, smoke
// puffs, sparks and tracers. The server deals the damage; this is only what
// the shooter sees and hears.
#include <cstdio>
#include <cstring>

#include "cl_services.h"
#include "client_hooks.h"
#include "ev_hldm.h"
#include "pm_defs.h"
#include "pm_math.h"
#include "pm_shared.h"

namespace {

// Material letters of the texture table.
enum : char {
  MATERIAL_CONCRETE = 'C', MATERIAL_DIRT = 'D', MATERIAL_FLESH = 'F', MATERIAL_GRATE = 'G', MATERIAL_METAL = 'M',
  MATERIAL_COMPUTER = 'P', MATERIAL_SLOSH = 'S', MATERIAL_TILE = 'T', MATERIAL_VENT = 'V', MATERIAL_WOOD = 'W',
  MATERIAL_GLASS = 'Y'
};
enum { BULLET_PLAYER_MP5 = 2, BULLET_PLAYER_BUCKSHOT = 4, BULLET_PLAYER_CROWBAR = 5 };
enum { CLASS_BREAKABLE = 1, EFLAG_FLESH = 2 };
enum { kRenderTransAdd = 4 };
enum { FTENT_FADEOUT = 0x80, FTENT_SPRANIMATE = 0x100 };
constexpr int kTextureNameLength = 13;  // names compare on their first 12 characters


bool HitsBrush(const physent_s *entity) {
  return entity && (entity->solid == EV_SOLID_BSP || entity->movetype == EV_MOVETYPE_PUSHSTEP);
}

// The material letter of the world's texture under the trace; concrete when
// there is none.
char MaterialUnder(pmtrace_s *trace, const float *source, const float *end) {
  const int entity = gEngfuncs.events->index_from_trace(trace);
  // Brush entities other than the world also end here, so a door counts as concrete whatever its
  // texture.
  if (entity != 0) return MATERIAL_CONCRETE;
  const char *texture = gEngfuncs.events->trace_texture(trace->entity, source, end);
  if (!texture) return MATERIAL_CONCRETE;
  // Strips a two-character prefix and then one marker character: "+0~light" becomes "~light" and
  // then "light". A lone "+" moves to the terminator and not beyond it.
  if (*texture == '-' || *texture == '+') texture += std::strlen(texture) >= 2 ? 2 : std::strlen(texture);
  if (*texture == ' ' || *texture == '!' || *texture == '{' || *texture == '~') ++texture;
  char name[kTextureNameLength];
  // Cuts the name to 12 characters plus the terminator: "concretewall01" becomes "concretewall".
  std::snprintf(name, sizeof(name), "%s", texture);
  return PM_FindTextureType(name);
}

struct MaterialSounds {
  char material;
  const char *sounds[4];
  // Must not exceed the number of names filled in, as the rest of sounds is null and the random
  // pick goes up to count - 1.
  int count;
  float volume;
  float factor;
};

// The first entry doubles as the fallback for letters that are not listed, so concrete has to stay
// first. Flesh is kept apart in kFlesh.
constexpr MaterialSounds kMaterials[] = {
    {MATERIAL_CONCRETE, {"player/pl_step1.wav", "player/pl_step2.wav"}, 2, 0.9f, 0.6f},
    {MATERIAL_METAL, {"player/pl_metal1.wav", "player/pl_metal2.wav"}, 2, 0.9f, 0.3f},
    {MATERIAL_DIRT, {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav"}, 3, 0.9f, 0.1f},
    {MATERIAL_VENT, {"player/pl_duct1.wav", "player/pl_duct1.wav"}, 2, 0.5f, 0.3f},
    {MATERIAL_GRATE, {"player/pl_grate1.wav", "player/pl_grate4.wav"}, 2, 0.9f, 0.5f},
    {MATERIAL_TILE,
     {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav", "player/pl_tile4.wav"}, 4, 0.8f, 0.2f},
    {MATERIAL_SLOSH,
     {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav", "player/pl_slosh4.wav"}, 4, 0.9f, 0.0f},
    {MATERIAL_WOOD, {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"}, 3, 0.9f, 0.2f},
    {MATERIAL_COMPUTER, {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"}, 3, 0.8f, 0.2f},
    {MATERIAL_GLASS, {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"}, 3, 0.8f, 0.2f},
};
constexpr MaterialSounds kFlesh = {MATERIAL_FLESH, {"weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav"}, 2,
                                   1.0f, 0.2f};

const MaterialSounds &SoundsOf(char material) {
  if (material == MATERIAL_FLESH) return kFlesh;
  for (const MaterialSounds &m : kMaterials)
    if (m.material == material) return m;
  return kMaterials[0];
}

bool IsFlesh(int entity) {
  if (EV_IsPlayer(entity)) return true;
  const cl_entity_s *hit = GetEntity(entity);
  return hit && (hit->curstate.eflags & EFLAG_FLESH);
}

// What a puff of smoke from a surface looks like, by material.
struct Puff {
  bool smoke;
  float r, g, b, brightness;
  int sparkChance;  // 1 in n; 0 never
};

// On false the puff is left untouched, so a caller must not read it then.
bool PuffOf(char material, Puff *puff) {
  switch (material) {
    case MATERIAL_CONCRETE:
    case MATERIAL_TILE: *puff = {true, 200, 200, 200, 128, 4}; return true;
    case MATERIAL_DIRT:
    case MATERIAL_WOOD: *puff = {true, 97, 86, 53, 250, 0}; return true;
    case MATERIAL_GRATE:
    case MATERIAL_METAL:
    case MATERIAL_VENT: *puff = {false, 0, 0, 0, 0, 2}; return true;
    default: return false;
  }
}

void Smoke(const pmtrace_s &trace, const Puff &puff) {
  Vector angles, forward, right, up;
  VectorAngles(trace.plane_normal, &angles.x);
  gEngfuncs.angle_vectors(&angles.x, &forward.x, &right.x, &up.x);
  // VectorAngles and angle_vectors count pitch with opposite signs: a floor's normal (0, 0, 1)
  // becomes pitch 90, whose forward points down at z = -1, and the flip turns it up again.
  forward.z = -forward.z;
  const float ahead = EV_RandomFloat(10, 30), rise = EV_RandomFloat(-6, 6), aside = EV_RandomFloat(0, 6);
  const Vector velocity = forward * ahead + up * rise + right * aside;
  TEMPENTITY *smoke =
      gEngfuncs.effects->temp_sprite(trace.end_position, &velocity.x, 0.4f,
                                     gEngfuncs.events->find_model_index("sprites/wallsmoke.spr"), kRenderTransAdd, 0,
                                     1.0f, 0.3f, FTENT_FADEOUT | FTENT_SPRANIMATE);
  if (!smoke) return;
  smoke->fadeSpeed = 2.0f;
  smoke->entity.curstate.framerate = 20;
  smoke->entity.curstate.renderamt = static_cast<int>(puff.brightness);
  smoke->entity.curstate.rendercolor[0] = static_cast<uint8_t>(puff.r);
  smoke->entity.curstate.rendercolor[1] = static_cast<uint8_t>(puff.g);
  smoke->entity.curstate.rendercolor[2] = static_cast<uint8_t>(puff.b);
}

}  // namespace

// Asks about flesh first, so a player or a flesh-flagged entity never reaches the texture lookup.
// The result is the material's factor from the table, or 0 for a crowbar on flesh, which leaves
// without playing a sound here.
float EV_VTDM_PlayTextureSound(int, pmtrace_s *trace, const float *source, const float *end, int bulletType) {
  const int entity = gEngfuncs.events->index_from_trace(trace);
  const char material = IsFlesh(entity) ? static_cast<char>(MATERIAL_FLESH) : MaterialUnder(trace, source, end);
  const MaterialSounds &sounds = SoundsOf(material);
  if (material == MATERIAL_FLESH && bulletType == BULLET_PLAYER_CROWBAR) return 0.0f;
  const char *sample = sounds.sounds[EV_RandomInt(0, sounds.count - 1) % sounds.count];
  const float attenuation = material == MATERIAL_FLESH ? 1.0f : EV_ATTN_NORM;
  gEngfuncs.events->play_sound(0, trace->end_position, EV_CHAN_STATIC, sample, sounds.volume, attenuation, 0,
                               96 + EV_RandomInt(0, 15));
  return sounds.factor;
}

const char *EV_VTDM_DamageDecal(const physent_s *entity) {
  // Static storage lets the name outlive the call, but the next call overwrites it, so it has to
  // be used before then. The entity must not be null; EV_VTDM_DecalGunshot checks that through
  // HitsBrush.
  static char decal[32];
  // Breakable is asked first, so a breakable with a render mode set gets a break mark and not
  // "{bproof1".
  if (entity->class_number == CLASS_BREAKABLE)
    std::snprintf(decal, sizeof(decal), "{break%i", EV_RandomInt(1, 3));
  else if (entity->rendermode != 0)
    std::snprintf(decal, sizeof(decal), "{bproof1");
  else
    std::snprintf(decal, sizeof(decal), "{shot%i", EV_RandomInt(1, 5));
  return decal;
}

void EV_VTDM_GunshotDecalTrace(pmtrace_s *trace, const char *decalName) {
  static const char *const kRicochets[5] = {"weapons/ric1.wav", "weapons/ric2.wav", "weapons/ric3.wav",
                                            "weapons/ric4.wav", "weapons/ric5.wav"};
  gEngfuncs.effects->bullet_impact_particles(trace->end_position);
  // One number serves twice: about half of the range falls below 16383 and sounds a ricochet, and
  // the remainder picks which one, so 7 plays ric3.
  const int r = EV_RandomInt(0, 32767);
  if (r < 16383)
    gEngfuncs.events->play_sound(-1, trace->end_position, EV_CHAN_AUTO, kRicochets[r % 5], 1.0f, EV_ATTN_NORM, 0, 100);
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace->entity);
  const cvar_t *decals = gEngfuncs.get_cvar_pointer("r_decals");
  // The particles and the ricochet are already out at this point, so they come even with r_decals
  // at 0 or without a decal name.
  if (!decalName || !*decalName || !HitsBrush(hit) || !decals || decals->value == 0) return;
  const int texture = gEngfuncs.effects->decal_index(gEngfuncs.effects->decal_index_from_name(decalName));
  gEngfuncs.effects->decal_shoot(texture, gEngfuncs.events->index_from_trace(trace), 0, trace->end_position, 0);
}

void EV_VTDM_DecalGunshot(pmtrace_s *trace, int) {
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace->entity);
  if (HitsBrush(hit)) EV_VTDM_GunshotDecalTrace(trace, EV_VTDM_DamageDecal(hit));
}

int EV_VTDM_CheckTracer(int index, const float *source, const float *end, const float *forward, const float *right,
                        int, int tracerFrequency, int *tracerCount) {
  if (tracerFrequency == 0) return 0;
  // A frequency of 4 draws on counts 0, 4 and 8. The counter belongs to the caller and has to live
  // on between calls, or each call would begin with a tracer.
  if ((*tracerCount)++ % tracerFrequency != 0) return 0;
  Vector start(source);
  if (EV_IsPlayer(index)) start = start + Vector(right) * 2 + Vector(forward) * 16 + Vector(0, 0, -4);
  EV_CreateTracer(&start.x, end);
  // With a frequency of 1 every shot draws a tracer, yet the answer is 0, so EV_VTDM_FireBullets
  // still lets an MP5 shot leave its mark.
  return tracerFrequency != 1 ? 1 : 0;
}

void EV_VTDM_SmokePuff(pmtrace_s *trace, const float *source, const float *end) {
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace->entity);
  // Stricter than HitsBrush: a push-step entity that is not solid as a brush can take a decal but
  // gives no smoke.
  if (!hit || hit->solid != EV_SOLID_BSP) return;
  Puff puff;
  if (!PuffOf(MaterialUnder(trace, source, end), &puff)) return;
  if (puff.smoke) Smoke(*trace, puff);
  // Concrete's 4 gives sparks on one hit in four, metal's 2 on every second one on average. The
  // test for 0 comes first, so dirt and wood roll nothing.
  if (puff.sparkChance && EV_RandomInt(1, puff.sparkChance) == 1) gEngfuncs.effects->spark_shower(trace->end_position);
}

void EV_VTDM_BulletFlyBySound(int index, const float *source, const float *end) {
  static const char *const kWhizz[17] = {
      "fx/whizz_bullet1.wav",  "fx/whizz_bullet2.wav",  "fx/whizz_bullet3.wav",  "fx/whizz_bullet4.wav",
      "fx/whizz_bullet6.wav",  "fx/whizz_bullet7.wav",  "fx/whizz_bullet8.wav",  "fx/whizz_bullet9.wav",
      "fx/whizz_bullet10.wav", "fx/whizz_bullet11.wav", "fx/whizz_bullet12.wav", "fx/whizz_bullet13.wav",
      "fx/whizz_bullet14.wav", "fx/whizz_bullet15.wav", "fx/whizz_bullet16.wav", "fx/whizz_bullet17.wav",
      "fx/whizz_bullet18.wav"};
  const int chance = EV_RandomInt(1, 10);
  const cl_entity_s *listener = gEngfuncs.get_local_player();
  if (EV_IsLocal(index) || !listener) return;
  Vector nearest;
  // Of the bullets that pass within 150 units of the listener, those that rolled 1 to 4 out of 10
  // are heard, at the nearest point of their path.
  if (!EV_PointLineIntersect(Vector(source), Vector(end), listener->origin, 150, &nearest) || chance > 4) return;
  const char *sample = kWhizz[EV_RandomInt(0, 16) % 17];
  const float volume = EV_RandomFloat(0.92f, 1.0f);
  gEngfuncs.events->play_sound(listener->index, &nearest.x, EV_CHAN_STATIC, sample, volume, EV_ATTN_NORM, 0,
                               98 + EV_RandomInt(0, 3));
}

// The base game's client traces every player's bullets, and a bullet neither
// passes by the listener nor smokes where it strikes.
VT_REPLACEABLE bool EV_TracesBulletsOf(int) { return true; }
// Called for each shot, misses included, with the end of the full reach and not the point of
// impact.
VT_REPLACEABLE void EV_BulletFlies(int, const float *, const float *) {}
// Called only for a shot that leaves a mark, while the pushed movement states are still in place.
VT_REPLACEABLE void EV_BulletStrikes(pmtrace_s *, const float *, const float *) {}

void EV_VTDM_FireBullets(int index, const float *forward, const float *right, const float *up, int shots,
                         const float *source, const float *aim, float distance, int bulletType, int tracerFrequency,
                         int *tracerCount, float spreadX, float spreadY) {
  if (!EV_TracesBulletsOf(index)) return;
  if (shots < 1) return;
  const Vector f(forward), r(right), u(up), a(aim);
  for (int shot = 0; shot < shots; ++shot) {
    Vector direction;
    if (bulletType == BULLET_PLAYER_BUCKSHOT) {
      float x, y;
      // Adding two draws crowds the pellets towards the middle, and pairs outside the unit circle
      // are drawn again: x = 0.9 with y = 0.6 gives 1.17 and is thrown away.
      do {
        x = EV_RandomFloat(-0.5f, 0.5f);
        x += EV_RandomFloat(-0.5f, 0.5f);
        y = EV_RandomFloat(-0.5f, 0.5f);
        y += EV_RandomFloat(-0.5f, 0.5f);
      } while (x * x + y * y > 1);
      // With x = 0.5 and spreadX 0.1 the direction shifts by 0.05 to the right, which is 50 units
      // aside at a distance of 1000.
      direction = a + r * (x * spreadX) + u * (y * spreadY);
    } else {
      // Nothing is rolled here: the spreads are taken as finished offsets, so any scatter must be
      // in them already, and several shots in one call share a single line.
      direction = a + r * spreadX + u * spreadY;
    }
    const Vector end = Vector(source) + direction * distance;

    pmtrace_s trace{};
    gEngfuncs.events->setup_player_prediction(0, 1);
    // Pairs with the pop at the end of the loop body. A continue or return added in between would
    // leave a pushed state behind.
    gEngfuncs.events->push_pm_states();
    // Player slots count from 0, so index - 1 names the shooter, whom the trace must not hit.
    gEngfuncs.events->set_solid_players(index - 1);
    gEngfuncs.events->set_trace_hull(2);
    gEngfuncs.events->player_trace(source, &end.x, 0, -1, &trace);
    EV_BulletFlies(index, source, &end.x);
    const bool traced =
        EV_VTDM_CheckTracer(index, source, trace.end_position, forward, right, bulletType, tracerFrequency,
                            tracerCount) != 0;
    // Buckshot makes no texture sound, and an automatic rifle's shot that
    // drew a tracer leaves no mark at all.
    if (trace.fraction != 1.0f && !(bulletType == BULLET_PLAYER_MP5 && traced)) {
      if (bulletType != BULLET_PLAYER_BUCKSHOT) EV_VTDM_PlayTextureSound(index, &trace, source, &end.x, bulletType);
      EV_VTDM_DecalGunshot(&trace, bulletType);
      EV_BulletStrikes(&trace, source, &end.x);
    }
    // The effects above look up what was hit through trace.entity, so the states it was traced
    // against are given back only after them.
    gEngfuncs.events->pop_pm_states();
  }
}
