// Temporary effects sent to the clients: decals, blood, sparks, ricochets,
// bubbles and particles, and ambient sounds.
#include <algorithm>
#include <cmath>

#include "gamerules.h"
#include "util.h"

namespace {

// Builds the short messages that make clients draw decals, blood, sparks, smoke, debris and
// bubbles. Such an effect opens with BeginTempEntity, which writes the effect code, then adds its
// fields in a fixed order and closes with message_end; a field left out or moved would shift what
// the client reads after it. Decal calls first turn a row of gDecals into an engine index and drop
// traces that hit nothing. Blood calls first ask UTIL_ShouldShowBlood. Particles and ambient
// sounds skip the message and go straight to an engine function.
constexpr int kHighDecalBase = 256;  // decal indexes from here travel in the "high" forms

// The engine index of a decal row, or -1 for a row outside the list or a
// decal the engine does not know.
int DecalIndexOfRow(int row) {
  // Checked before the table is read, so a bad row gives the same -1 as an unknown decal and
  // callers need only one test.
  if (row < 0 || row >= DECAL_COUNT) return -1;
  return gDecals[row].index;
}

bool TraceHitNothing(const TraceResult &tr) { return tr.fraction == 1.0f; }

// Index 0 is the world, so a trace with no hit entity is reported as a hit on the world.
int HitEntityIndex(const TraceResult &tr) { return tr.hit ? ENTINDEX(tr.hit) : 0; }

// Leaves the message open: the caller must write the remaining fields and call message_end before
// another message begins. The origin may be null for a broadcast, but the PVS and PAS destinations
// need it to choose who receives the message.
void BeginTempEntity(int destination, const Vector *origin, int code) {
  g_engfuncs.message_begin(destination, SVC_TEMPENTITY, origin ? static_cast<const float *>(*origin) : nullptr,
                           nullptr);
  g_engfuncs.write_byte(code);
}

// A float from game data as an int without an out-of-range conversion.
int TruncateToInt(float v) {
  // NaN fails both range tests below and would reach the cast, so it is taken out first.
  if (std::isnan(v)) return 0;
  // The bound is 2 to the power 31, because a float cannot hold 2147483647 exactly; floats below
  // it fit an int.
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

// The sprite scale runs from 3 to 16: 29 gives 3, 30 gives 3, 95 gives 9, 159 gives 15 and 160
// gives 16.
int DripScale(int amount) {
  if (amount > 159) return 16;
  if (amount < 30) return 3;
  return amount / 10;
}

}  // namespace

void WriteCoords(const Vector &v) {
  g_engfuncs.write_coord(v.x);
  g_engfuncs.write_coord(v.y);
  g_engfuncs.write_coord(v.z);
}

// --- decals ---------------------------------------------------------------------------

void UTIL_DecalTrace(TraceResult *trace, int decalRow) {
  int index = DecalIndexOfRow(decalRow);
  if (!trace || index < 0 || TraceHitNothing(*trace)) return;

  if (trace->hit) {
    CBaseEntity *hit = CBaseEntity::Instance(trace->hit);
    // Only brush models take a decal; a hit on another kind of entity ends here without a message.
    if (hit && !hit->IsBSPModel()) return;
  }
  const int entity = HitEntityIndex(*trace);
  // The world forms carry no entity index, so the code chosen here must agree with the optional
  // short written after the decal index.
  int code = entity ? TE_DECAL : TE_WORLDDECAL;
  // The index travels as one byte, so the upper range uses a second pair of codes: 300 is sent as
  // 44 with a high code, while 255 keeps the plain one.
  if (index >= kHighDecalBase) {
    code = entity ? TE_DECALHIGH : TE_WORLDDECALHIGH;
    index -= kHighDecalBase;
  }
  BeginTempEntity(MSG_BROADCAST, nullptr, code);
  WriteCoords(trace->end_position);
  g_engfuncs.write_byte(index);
  if (entity) g_engfuncs.write_short(entity);
  g_engfuncs.message_end();
}

void UTIL_PlayerDecalTrace(TraceResult *trace, int playerNumber, int decalNumber, int isCustom) {
  // A custom decal number is the player's own frame, sent as it is.
  const int index = isCustom ? decalNumber : DecalIndexOfRow(decalNumber);
  // The index is tested only for list decals, since a custom number never went through the table.
  if (!trace || (!isCustom && index < 0) || TraceHitNothing(*trace)) return;
  BeginTempEntity(MSG_BROADCAST, nullptr, TE_PLAYERDECAL);
  g_engfuncs.write_byte(playerNumber);
  WriteCoords(trace->end_position);
  g_engfuncs.write_short(HitEntityIndex(*trace));
  g_engfuncs.write_byte(index);
  g_engfuncs.message_end();
}

void UTIL_GunshotDecalTrace(TraceResult *trace, int decalRow) {
  const int index = DecalIndexOfRow(decalRow);
  if (!trace || index < 0 || TraceHitNothing(*trace)) return;
  // Sent only to clients who could hear the spot, unlike the other decals here, which are
  // broadcast. The entity short is always present, 0 for the world.
  BeginTempEntity(MSG_PAS, &trace->end_position, TE_GUNSHOTDECAL);
  WriteCoords(trace->end_position);
  g_engfuncs.write_short(HitEntityIndex(*trace));
  g_engfuncs.write_byte(index);
  g_engfuncs.message_end();
}

void UTIL_BloodDecalTrace(TraceResult *trace, int bloodColor) {
  if (!UTIL_ShouldShowBlood(bloodColor)) return;
  // Relies on six consecutive rows from each first decal, as the draw is 0 to 5. A colour other
  // than red uses the second set.
  const int first = bloodColor == BLOOD_COLOR_RED ? DECAL_BLOOD1 : DECAL_YBLOOD1;
  UTIL_DecalTrace(trace, first + RANDOM_LONG(0, 5));
}

// --- blood ----------------------------------------------------------------------------

bool UTIL_ShouldShowBlood(int color) {
  // DONT_BLEED wins over the settings. Red blood obeys one console variable and the remaining
  // colours the other, so each kind can be turned off alone.
  if (color == DONT_BLEED) return false;
  const char *const setting = color == BLOOD_COLOR_RED ? "violence_hblood" : "violence_ablood";
  return g_engfuncs.cvar_float(setting) != 0;
}

void UTIL_BloodStream(const Vector &origin, const Vector &direction, int color, int amount) {
  if (!UTIL_ShouldShowBlood(color)) return;
  BeginTempEntity(MSG_PVS, &origin, TE_BLOODSTREAM);
  WriteCoords(origin);
  WriteCoords(direction);
  g_engfuncs.write_byte(color);
  // Capped because the field is one byte: 300 would otherwise arrive as 44.
  g_engfuncs.write_byte(std::min(amount, 255));
  g_engfuncs.message_end();
}

void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int color, int amount) {
  if (!UTIL_ShouldShowBlood(color) || amount == 0) return;
  // Doubled in 64 bits so that a large amount cannot overflow an int. An amount of 100 becomes 200
  // in multiplayer, for scale 16, and stays 100 otherwise, for scale 10.
  const long long doubled = (g_pGameRules && g_pGameRules->IsMultiplayer()) ? 2LL * amount : amount;
  amount = static_cast<int>(std::min(doubled, 255LL));

  BeginTempEntity(MSG_PVS, &origin, TE_BLOODSPRITE);
  WriteCoords(origin);
  g_engfuncs.write_short(g_sModelIndexBloodSpray);
  g_engfuncs.write_short(g_sModelIndexBloodDrop);
  g_engfuncs.write_byte(color);
  g_engfuncs.write_byte(DripScale(amount));
  g_engfuncs.message_end();
}

// The z part is drawn from 0 to 1, so the vector never points downward. It is not normalized.
Vector UTIL_RandomBloodVector() {
  // One draw per statement: the client sees the numbers in this order.
  const float x = RANDOM_FLOAT(-1, 1);
  const float y = RANDOM_FLOAT(-1, 1);
  const float z = RANDOM_FLOAT(0, 1);
  return Vector(x, y, z);
}

// --- other effects -----------------------------------------------------------------------

void UTIL_Sparks(const Vector &position) {
  BeginTempEntity(MSG_PVS, &position, TE_SPARKS);
  WriteCoords(position);
  g_engfuncs.message_end();
}

VT_REPLACEABLE void UTIL_CreatureMuzzleLight(const Vector &, float, unsigned char, unsigned char, unsigned char, float,
                                             float) {}

// The origin serves twice: it selects the receivers for destinations that depend on place, and it
// is written as the position.
void UTIL_TempExplosion(int destination, const Vector &origin, int sprite, int scale, int frameRate, int flags) {
  BeginTempEntity(destination, &origin, TE_EXPLOSION);
  WriteCoords(origin);
  g_engfuncs.write_short(sprite);
  g_engfuncs.write_byte(scale);
  g_engfuncs.write_byte(frameRate);
  g_engfuncs.write_byte(flags);
  g_engfuncs.message_end();
}

void UTIL_TempSmoke(int destination, const Vector &origin, int sprite, int scale, int frameRate) {
  BeginTempEntity(destination, &origin, TE_SMOKE);
  WriteCoords(origin);
  g_engfuncs.write_short(sprite);
  g_engfuncs.write_byte(scale);
  g_engfuncs.write_byte(frameRate);
  g_engfuncs.message_end();
}

void UTIL_TempBreakModel(const Vector &center, const Vector &size, const Vector &velocity, int randomVelocity,
                         int model, int count, int life, int flags) {
  BeginTempEntity(MSG_PVS, &center, TE_BREAKMODEL);
  WriteCoords(center);
  WriteCoords(size);
  WriteCoords(velocity);
  g_engfuncs.write_byte(randomVelocity);
  g_engfuncs.write_short(model);
  g_engfuncs.write_byte(count);
  g_engfuncs.write_byte(life);
  g_engfuncs.write_byte(flags);
  g_engfuncs.message_end();
}

void UTIL_Ricochet(const Vector &position, float scale) {
  BeginTempEntity(MSG_PVS, &position, TE_ARMOR_RICOCHET);
  WriteCoords(position);
  // Sent in tenths, so a scale of 1.5 travels as 15.
  g_engfuncs.write_byte(TruncateToInt(scale * 10));
  g_engfuncs.message_end();
}

void UTIL_Bubbles(const Vector &mins, const Vector &maxs, int count) {
  const Vector mid = (mins + maxs) * 0.5f;
  // The height is counted from the bottom of the box, though the search for the surface starts at
  // its middle. With the bottom at 0, the top at 64 and the surface at 200, the search starts at
  // 32 and the height is 200.
  const float height = UTIL_WaterLevel(mid, mid.z, mid.z + 1024) - mins.z;

  BeginTempEntity(MSG_PAS, &mid, TE_BUBBLES);
  WriteCoords(mins);
  WriteCoords(maxs);
  g_engfuncs.write_coord(height);
  g_engfuncs.write_short(g_sModelIndexBubbles);
  g_engfuncs.write_byte(std::min(count, 255));  // a byte on the wire: more would wrap to a few
  g_engfuncs.write_coord(8);
  g_engfuncs.message_end();
}

void UTIL_BubbleTrail(const Vector &from, const Vector &to, int count) {
  float height = UTIL_WaterLevel(from, from.z, from.z + 256) - from.z;
  // With less than 8 units of water above the start, the far end is tried; if that is too shallow
  // as well, no trail is sent.
  if (height < 8) {
    height = UTIL_WaterLevel(to, to.z, to.z + 256) - to.z;
    if (height < 8) return;
    // Makes the height relative to the start again. With from.z 85, to.z 60 and the surface at 90,
    // the far end gives 30, and 30 + 60 - 85 is 5.
    height = height + to.z - from.z;
  }

  BeginTempEntity(MSG_BROADCAST, nullptr, TE_BUBBLETRAIL);
  WriteCoords(from);
  WriteCoords(to);
  g_engfuncs.write_coord(height);
  g_engfuncs.write_short(g_sModelIndexBubbles);
  g_engfuncs.write_byte(std::min(count, 255));
  g_engfuncs.write_coord(8);
  g_engfuncs.message_end();
}

void UTIL_ParticleEffect(const Vector &origin, const Vector &direction, unsigned long color, unsigned long count) {
  g_engfuncs.particle_effect(origin, direction, static_cast<float>(color), static_cast<float>(count));
}

void UTIL_EmitAmbientSound(edict_t *entity, const Vector &origin, const char *sample, float volume,
                           float attenuation, int flags, int pitch) {
  if (!sample) return;
  const Vector position = origin;
  // A leading '!' marks a sentence name, which must be looked up first; other samples go to the
  // engine unchanged.
  if (sample[0] != '!') {
    g_engfuncs.emit_ambient_sound(entity, position, sample, volume, attenuation, flags, pitch);
    return;
  }
  char name[40] = {};
  // A negative answer means the sentence is not known, and nothing is played.
  if (SENTENCEG_Lookup(sample, name) < 0) return;
  g_engfuncs.emit_ambient_sound(entity, position, name, volume, attenuation, flags, pitch);
}
