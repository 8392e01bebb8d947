// The sound a surface makes when a bullet or a melee swing hits it, by the
// material of its texture (or flesh, for anything alive).
#include <cstring>

#include "basemonster.h"
#include "gamerules.h"
#include "game_entry.h"
#include "util.h"

namespace {

constexpr int kBulletMeleeSwing = 5;  // the swing plays its own flesh sound
constexpr size_t kMaterialNameMax = 12;
constexpr int kImpactPitchBase = 96;
constexpr float kImpactAttenuation = 0.8f;

struct SurfaceSound {
  char material;
  const char *samples[4];
  int count;
  float volume;
  float attenuation;
  float factor;  // the volume the caller's own hit sound takes
};

// The first row also answers concrete, a surface without a texture and any
// letter not listed.
const SurfaceSound kSurfaceSounds[] = {
    {'C', {"player/pl_step1.wav", "player/pl_step2.wav"}, 2, 0.9f, 0.8f, 0.6f},
    {'M', {"player/pl_metal1.wav", "player/pl_metal2.wav"}, 2, 0.9f, 0.8f, 0.3f},
    {'D', {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav"}, 3, 0.9f, 0.8f, 0.1f},
    {'V', {"player/pl_duct1.wav", "player/pl_duct1.wav"}, 2, 0.5f, 0.8f, 0.3f},
    {'G', {"player/pl_grate1.wav", "player/pl_grate4.wav"}, 2, 0.9f, 0.8f, 0.5f},
    {'T', {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav", "player/pl_tile4.wav"}, 4, 0.8f,
     0.8f, 0.2f},
    {'S', {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav", "player/pl_slosh4.wav"}, 4, 0.9f,
     0.8f, 0.0f},
    {'W', {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"}, 3, 0.9f, 0.8f, 0.2f},
    {'P', {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"}, 3, 0.8f, 0.8f, 0.2f},
    {'Y', {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"}, 3, 0.8f, 0.8f, 0.2f},
    {'F', {"weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav"}, 2, 1.0f, 1.0f, 0.2f},
};
constexpr char kFlesh = 'F';
constexpr char kComputer = 'P';

const SurfaceSound &SoundOf(char material) {
  for (const SurfaceSound &row : kSurfaceSounds)
    if (row.material == material) return row;
  return kSurfaceSounds[0];
}

// The material name of a traced texture: without the frame prefix of
// animated and toggled textures ("+0", "-1") and one mark of special ones,
// at most twelve characters.
void MaterialName(const char *texture, char (&name)[kMaterialNameMax + 1]) {
  if (*texture == '+' || *texture == '-') {
    ++texture;
    if (*texture) ++texture;
  }
  if (*texture == '{' || *texture == '!' || *texture == '~' || *texture == ' ') ++texture;
  std::strncpy(name, texture, kMaterialNameMax);
  name[kMaterialNameMax] = '\0';
}

char MaterialHit(CBaseEntity *hit, const Vector &source, const Vector &end) {
  if (hit) {
    const int classification = hit->Classify();
    if (classification != CLASS_NONE && classification != CLASS_MACHINE) return kFlesh;
  }
  edict_t *traced = hit ? hit->edict() : INDEXENT(0);
  const char *texture = g_engfuncs.trace_texture(traced, source, end);
  if (!texture) return 0;
  char name[kMaterialNameMax + 1];
  MaterialName(texture, name);
  return TEXTURETYPE_Find(name);
}

}  // namespace

char TEXTURETYPE_Find(const char *name) { return PM_FindTextureType(name); }

// The stock flesh sounds serve every creature.
VT_REPLACEABLE const char *const *FleshImpactSounds(CBaseEntity *) { return nullptr; }

float TEXTURETYPE_PlaySound(TraceResult *trace, Vector source, Vector end, int bulletType) {
  if (!trace || (g_pGameRules && !g_pGameRules->PlayTextureSounds())) return 0;
  CBaseEntity *hit = CBaseEntity::Instance(trace->hit ? trace->hit : INDEXENT(0));
  const char material = MaterialHit(hit, source, end);
  if (material == kFlesh && bulletType == kBulletMeleeSwing) return 0;

  const SurfaceSound &sound = SoundOf(material);
  int pick = RANDOM_LONG(0, sound.count - 1);
  if (pick < 0 || pick >= sound.count) pick = 0;
  const char *sample = sound.samples[pick];
  if (material == kFlesh) {
    if (const char *const *own = FleshImpactSounds(hit)) sample = own[pick];
  }
  float volume = sound.volume;
  float factor = sound.factor;
  edict_t *world = INDEXENT(0);

  if (hit && FClassnameIs(hit->pev, "func_breakable")) {
    volume /= 1.5f;
    factor *= 0.5f;
  } else if (material == kComputer && trace->fraction != 1.0f && RANDOM_LONG(0, 1) == 1) {
    UTIL_Sparks(trace->end_position);
    const char *spark = RANDOM_LONG(0, 1) == 0 ? "buttons/spark5.wav" : "buttons/spark6.wav";
    UTIL_EmitAmbientSound(world, trace->end_position, spark, RANDOM_FLOAT(0.7f, 1.0f), kImpactAttenuation, 0,
                          PITCH_NORM);
  }
  UTIL_EmitAmbientSound(world, trace->end_position, sample, volume, sound.attenuation, 0,
                        kImpactPitchBase + RANDOM_LONG(0, 15));
  return factor;
}
