// A map area shelled when used: each shell waits, draws a bright column,
// bursts on the ground and shakes the screens around.
#include <cstdlib>

#include "grenade.h"
#include "soundent.h"
#include "util.h"

namespace {

constexpr const char *kMortarSprite = "sprites/lgtning.spr";
constexpr const char *kLaunchSound = "weapons/mortar.wav";
// Values of m_fControl. MORTAR_RANDOM is never compared: any number other than the two below it
// gives the random centre.
enum { MORTAR_RANDOM = 0, MORTAR_ACTIVATOR = 1, MORTAR_CONTROLLERS = 2 };
enum { DMG_MORTAR = 0x800000 };
constexpr float kFirstShellDelay = 2.5f;
constexpr float kDropHeight = 4096;
constexpr float kColumnHeight = 1024;

}  // namespace

// An unseen, non-solid brush whose bounds mark the shelled area. One use creates the whole barrage
// at once; each shell then bursts by its own think, so the field keeps no track of them.
class CFuncMortarField : public CBaseToggle {
 public:
  // Targetnames, looked up anew at each use, so a controller may appear or vanish after the field
  // has spawned.
  string_t m_iszXController;
  string_t m_iszYController;
  float m_flSpread;
  int m_iCount;
  int m_fControl;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // No use capability, so a player's use key passes it by; other entities set it off through Use.
  int ObjectCaps() override { return 0; }

  VT_EXPORT void FieldUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

 private:
  Vector BarrageCentre(CBaseEntity *activator);
};

LINK_ENTITY_TO_CLASS(func_mortar_field, CFuncMortarField)

TYPEDESCRIPTION CFuncMortarField::m_SaveData[] = {
    DEFINE_FIELD(CFuncMortarField, m_iszXController, ftString),
    DEFINE_FIELD(CFuncMortarField, m_iszYController, ftString),
    DEFINE_FIELD(CFuncMortarField, m_flSpread, ftFloat),
    DEFINE_FIELD(CFuncMortarField, m_flDelay, ftFloat),
    DEFINE_FIELD(CFuncMortarField, m_iCount, ftInteger),
    DEFINE_FIELD(CFuncMortarField, m_fControl, ftInteger),
};

IMPLEMENT_SAVERESTORE(CFuncMortarField, CBaseToggle)

void CFuncMortarField::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  kvd->fHandled = 1;
  if (FStrEq(key, "m_iszXController")) {
    m_iszXController = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "m_iszYController")) {
    m_iszYController = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "m_flSpread")) {
    m_flSpread = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(key, "m_fControl")) {
    m_fControl = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(key, "m_iCount")) {
    m_iCount = UTIL_TextToInt(kvd->szValue);
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncMortarField::Spawn() {
  pev->solid = SOLID_NOT;
  // Setting the brush model also gives the entity its mins, maxs and size, which BarrageCentre
  // reads later.
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->movetype = MOVETYPE_NONE;
  pev->effects |= EF_NODRAW;
  SetUse(&CFuncMortarField::FieldUse);
  Precache();
}

void CFuncMortarField::Precache() {
  g_engfuncs.precache_sound(kLaunchSound);
  g_engfuncs.precache_sound("weapons/mortarhit.wav");
  // Shells spawn during play, when the engine takes no new precaches. Loading the sprite here lets
  // CMortar::Precache merely get its index back.
  g_engfuncs.precache_model(kMortarSprite);
}

// A random point of the field's top, or where the activator or the two
// controllers (wheels keep their turn, 0 to 1, in ideal_yaw) say.
Vector CFuncMortarField::BarrageCentre(CBaseEntity *activator) {
  Vector centre;
  // The random point is drawn first and overwritten axis by axis below, so a missing activator or
  // controller leaves a usable value.
  centre.x = RANDOM_FLOAT(pev->mins.x, pev->maxs.x);
  centre.y = RANDOM_FLOAT(pev->mins.y, pev->maxs.y);
  centre.z = pev->maxs.z;
  if (m_fControl == MORTAR_ACTIVATOR && activator) {
    centre.x = activator->pev->origin.x;
    centre.y = activator->pev->origin.y;
  } else if (m_fControl == MORTAR_CONTROLLERS) {
    // With mins.x -512, size.x 1024 and a turn of 0.25, the centre is at -512 + 0.25 * 1024 =
    // -256. Each axis has its own controller, and one not found leaves that axis random.
    if (CBaseEntity *x = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszXController)))
      centre.x = pev->mins.x + x->pev->ideal_yaw * pev->size.x;
    if (CBaseEntity *y = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszYController)))
      centre.y = pev->mins.y + y->pev->ideal_yaw * pev->size.y;
  }
  return centre;
}

void CFuncMortarField::FieldUse(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  const Vector centre = BarrageCentre(activator);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kLaunchSound, 1.0f, 0.0f, 0, RANDOM_LONG(95, 124));

  float delay = kFirstShellDelay;
  for (int i = 0; i < m_iCount; ++i) {
    Vector spot = centre;
    // Each shell scatters from the same centre, not from the shell before it: with a spread of 100
    // and a centre at x 200, every one falls between 100 and 300.
    spot.x += RANDOM_FLOAT(-m_flSpread, m_flSpread);
    spot.y += RANDOM_FLOAT(-m_flSpread, m_flSpread);
    TraceResult tr;
    // Drops from the field's top to the ground. Monsters are ignored so that the shell rests on
    // the map and not on someone's head.
    UTIL_TraceLine(spot, spot - Vector(0, 0, kDropHeight), ignore_monsters, edict(), &tr);
    CBaseEntity *shell =
        CBaseEntity::Create("monster_mortar", tr.end_position, Vector(0, 0, 0), activator ? activator->edict() : nullptr);
    // However large the count, the barrage ends when no entity is left for a shell.
    if (!shell) break;
    // The cast relies on monster_mortar being linked to CMortar, which derives from CGrenade.
    static_cast<CGrenade *>(shell)->KeepLauncher();
    // Must follow Create, whose spawn clears the think time. The first shell waits 2.5 seconds,
    // the second 2.7 to 3.0, the third 2.9 to 3.5.
    shell->SetNextThink(delay);
    delay += RANDOM_FLOAT(0.2f, 0.5f);
    // One danger sound serves the whole barrage, placed where the first shell will land.
    if (i == 0) CSoundEnt::InsertSound(AISOUND_DANGER, tr.end_position, 400, 0.3f);
  }
}

class CMortar : public CGrenade {
 public:
  int m_spriteTexture;  // not saved: the precache gives it again

  void Spawn() override;
  void Precache() override { m_spriteTexture = g_engfuncs.precache_model(kMortarSprite); }

  VT_EXPORT void MortarExplode();
};

LINK_ENTITY_TO_CLASS(monster_mortar, CMortar)

// Its field sets the time it falls.
void CMortar::Spawn() {
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->dmg = 200;
  // The think is set but given no time: a shell that nobody calls SetNextThink on never bursts.
  SetThink(&CMortar::MortarExplode);
  DontThink();
  Precache();
}

void CMortar::MortarExplode() {
  // The client reads these fields by position, so their order and sizes must stay those of
  // TE_BEAMPOINTS: two points, the sprite index as a short, then ten bytes.
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMPOINTS);
  WriteCoords(pev->origin);
  WriteCoords(pev->origin + Vector(0, 0, kColumnHeight));
  g_engfuncs.write_short(m_spriteTexture);
  // Life and width are sent in tenths: 1 is a tenth of a second and 40 is four units. The colour
  // is 255, 160, 100.
  const int tail[] = {0, 0, 1, 40, 0, 255, 160, 100, 128, 0};  // frames, life, width, noise, colour, brightness, scroll
  for (const int b : tail) g_engfuncs.write_byte(b);
  g_engfuncs.message_end();

  TraceResult tr;
  // Starts well above the resting point, so that the trace does not begin in the floor, and now
  // lets monsters stop it: a body in the column takes the burst where it is hit. Explode needs the
  // result for its place and surface.
  UTIL_TraceLine(pev->origin + Vector(0, 0, kColumnHeight), pev->origin - Vector(0, 0, kColumnHeight),
                 dont_ignore_monsters, edict(), &tr);
  Explode(&tr, DMG_BLAST | DMG_MORTAR);
  UTIL_ScreenShake(tr.end_position, 25.0f, 150.0f, 1.0f, 750.0f);
}
