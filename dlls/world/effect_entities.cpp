// Effect entities a map places: plain targets, bubbles, gib and model
// shooters, a lightning test, blood, the sprite funnel and the drinks
// dispenser with its cans.
#include <cmath>
#include <cstdlib>

#include "effects.h"
#include "func_break.h"
#include "gib.h"
#include "profile_hooks.h"
#include "profile_values.h"
#include "shooters.h"
#include "util.h"

namespace {

// Turns uses from the map into visual effects, with many settings kept in general entity fields
// such as impulse, dmg, health and frags. Keys arrive before Spawn, which precaches and fills in
// defaults; Use then sends a message, creates entities, or starts a think that carries the effect
// on. The two shooters share one volley loop that calls the virtual CreateGib for a piece and
// learns of a full entity list through m_fNoRoom. The VT_REPLACEABLE functions hold the stock
// behaviour at points where the framework may differ. Dispenser and can are tied by the can's
// owner, whose frags block a second can.
constexpr const char *kBubbleSprite = "sprites/bubble.spr";
constexpr const char *kHumanGibs = "models/hgibs.mdl";
constexpr const char *kLightningSprite = "sprites/lgtning.spr";
constexpr const char *kFunnelSprite = "sprites/flare6.spr";
constexpr const char *kCanModel = "models/can.mdl";
constexpr const char *kCanSound = "weapons/g_bounce3.wav";
constexpr float kNormalFalloff = 0.8f;

enum { kBubbleRenderMode = 2 };  // textured, see-through
enum { SF_BUBBLES_STARTOFF = 1 };
enum { SF_BLOOD_RANDOM = 1, SF_BLOOD_STREAM = 2, SF_BLOOD_PLAYER = 4, SF_BLOOD_DECAL = 8 };
enum { SF_FUNNEL_REVERSE = 1 };
// Doubles as a marker: env_blood stores it for "color" 1, and the gib shooter compares its blood
// colour with it to choose the gib model.
constexpr int kYellowBlood = 195;
constexpr int kRedStreamColor = 70;
// Skins 0 to 5 are real ones; a dispenser whose skin equals this count asks for a random one.
enum { kCanSkins = 6 };

float KeyFloat(const KeyValueData *kvd) { return UTIL_TextToFloat(kvd->szValue); }
int KeyInt(const KeyValueData *kvd) { return UTIL_TextToInt(kvd->szValue); }

}  // namespace

// --- info_target -----------------------------------------------------------------------

// A point others aim at; where the line has the flag, it carries an
// invisible sprite on request, so that it is sent to the clients and a beam
// can follow it as an entity.
class CInfoTarget : public CPointEntity {
 public:
  void Spawn() override {
    pev->solid = SOLID_NOT;
    if (!SentToClients()) return;
    Precache();
    g_engfuncs.set_model(edict(), "sprites/null.spr");
    UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  }
  void Precache() override {
    // Tests the flag itself, so that a precache without the flag does not load a sprite nobody
    // shows.
    if (SentToClients()) g_engfuncs.precache_model("sprites/null.spr");
  }

 private:
  bool SentToClients() const { return (pev->spawnflags & kTargetSentToClientsFlag) != 0; }
};

LINK_ENTITY_TO_CLASS(info_target, CInfoTarget)

// --- env_bubbles -----------------------------------------------------------------------

class CBubbling : public CBaseEntity {
 public:
  // Goes out as a single byte in FizzThink, so values outside 0 to 255 do not survive the message.
  int m_density;
  // Sets the pause between bursts, 2.5 seconds less 0.1 for each step: 10 gives 1.5 seconds, 19
  // gives 0.6, and from 20 on it stays at 0.5.
  int m_frequency;
  int m_bubbleModel;  // not saved: the precache gives it again
  // Nonzero while bubbling. Use picks between scheduling and stopping the think by this value, so
  // it must agree with whether FizzThink is set.
  int m_state;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  STATE GetState() override { return m_state ? STATE_ON : STATE_OFF; }
#endif

  VT_EXPORT void FizzThink();
};

LINK_ENTITY_TO_CLASS(env_bubbles, CBubbling)

TYPEDESCRIPTION CBubbling::m_SaveData[] = {
    DEFINE_FIELD(CBubbling, m_density, ftInteger),
    DEFINE_FIELD(CBubbling, m_frequency, ftInteger),
    DEFINE_FIELD(CBubbling, m_state, ftInteger),
};

IMPLEMENT_SAVERESTORE(CBubbling, CBaseEntity)

void CBubbling::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->solid = SOLID_NOT;
  pev->renderamt = 0;
  pev->rendermode = kBubbleRenderMode;
  // The clients read the current's speed from the colour.
  const int speed = std::abs(UTIL_WholeNumber(std::fabs(pev->speed)));
  // The speed is split into a high and a low part, with the sign apart in z: -300 becomes x = 1, y
  // = 44 (256 + 44) and z = 1.
  pev->rendercolor.x = static_cast<float>(speed >> 8);
  pev->rendercolor.y = static_cast<float>(speed & 0xFF);
  pev->rendercolor.z = pev->speed < 0 ? 1.0f : 0.0f;
  if (pev->spawnflags & SF_BUBBLES_STARTOFF) {
    m_state = 0;
    return;
  }
  // Without the start-off flag it bubbles unasked, the first burst coming 2 seconds after spawning
  // instead of the 0.1 seconds after a use.
  SetThink(&CBubbling::FizzThink);
  SetNextThink(2.0f);
  m_state = 1;
}

void CBubbling::Precache() { m_bubbleModel = g_engfuncs.precache_model(kBubbleSprite); }

void CBubbling::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "density")) {
    m_density = KeyInt(kvd);
  } else if (FStrEq(kvd->szKeyName, "frequency")) {
    m_frequency = KeyInt(kvd);
  } else if (FStrEq(kvd->szKeyName, "current")) {
    // The sign is kept here, because Spawn takes the direction of the current from it.
    pev->speed = static_cast<float>(KeyInt(kvd));
  } else {
    CBaseEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CBubbling::Use(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  // Only the flip depends on the use type. The branches below run either way, so a use that leaves
  // it on still brings the next burst to 0.1 seconds from now.
  if (ShouldToggle(type, m_state)) m_state = !m_state;
  if (m_state) {
    SetThink(&CBubbling::FizzThink);
    SetNextThink(0.1f);
  } else {
    SetThink(nullptr);
    DontThink();
  }
}

void CBubbling::FizzThink() {
  // The centre only selects which clients get the message; the bubbles themselves are tied to the
  // entity index written below. A brush entity's origin is often the world's zero point, which
  // would select the wrong clients.
  const Vector center = VecBModelOrigin(pev);
  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, center, nullptr);
  g_engfuncs.write_byte(TE_FIZZ);
  g_engfuncs.write_short(entindex());
  g_engfuncs.write_short(m_bubbleModel);
  g_engfuncs.write_byte(m_density);
  g_engfuncs.message_end();
  // Frequencies from 20 up all bubble at the fastest rate.
  SetNextThink(m_frequency < 20 ? 2.5f - 0.1f * static_cast<float>(m_frequency) : 0.5f);
}

// --- gibshooter, env_shooter -----------------------------------------------------------
// The framework's keys, save records, volleys and shots are its own
// (dlls/framework/shooters.cpp).

LINK_ENTITY_TO_CLASS(gibshooter, CGibShooter)
LINK_ENTITY_TO_CLASS(env_shooter, CEnvShooter)

#ifndef VT_FRAMEWORK
TYPEDESCRIPTION CGibShooter::m_SaveData[] = {
    DEFINE_FIELD(CGibShooter, m_iGibs, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibCapacity, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibMaterial, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibModelIndex, ftInteger),
    DEFINE_FIELD(CGibShooter, m_flGibVelocity, ftFloat),
    DEFINE_FIELD(CGibShooter, m_flVariance, ftFloat),
    DEFINE_FIELD(CGibShooter, m_flGibLife, ftFloat),
};
IMPLEMENT_SAVERESTORE(CGibShooter, CBaseDelay)

void CGibShooter::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iGibs")) {
    // One value fills both the pieces left in this volley and the count a repeatable shooter is
    // refilled with.
    m_iGibs = m_iGibCapacity = KeyInt(kvd);
  } else if (FStrEq(kvd->szKeyName, "m_flVelocity")) {
    m_flGibVelocity = KeyFloat(kvd);
  } else if (FStrEq(kvd->szKeyName, "m_flVariance")) {
    m_flVariance = KeyFloat(kvd);
  } else if (FStrEq(kvd->szKeyName, "m_flGibLife")) {
    m_flGibLife = KeyFloat(kvd);
  } else {
    CBaseDelay::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

// Throws one piece a think. With m_iGibs at 3 the count goes 2, 1, 0 and the third shot ends the
// volley; a count of 0 still throws once, since the test comes after the shot.
void CGibShooter::ShootThink() {
  // Scheduled first, so that the end of the volley below can replace it.
  SetNextThink(m_flDelay);
  CreateGib(pev->origin, Spread(pev->movedir) * m_flGibVelocity);
  // Must stand between the shot and the countdown: it zeroes m_iGibs after a failed allocation,
  // and the decrement then gives -1 and ends the volley at once.
  StopForRoom();
  if (--m_iGibs > 0) return;
  if (pev->spawnflags & SF_GIBSHOOTER_REPEATABLE) {
    m_iGibs = m_iGibCapacity;
    // The shooter stays in the map, idle, until Use sets the think again.
    SetThink(nullptr);
    SetNextThink(0);
  } else {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
  }
}
#endif

// The use type is ignored, and the count is not refilled: a use in mid-volley only brings the next
// piece forward.
VT_REPLACEABLE void CGibShooter::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CGibShooter::ShootThink);
  SetNextThink(0);
}

// What a stock shooter throws: red human gibs, and no shots.
VT_REPLACEABLE int CGibShooter::MapBloodColor() const { return 0; }
// False hands the key on to CGibShooter::KeyValue.
VT_REPLACEABLE bool CEnvShooter::ShotKeyValue(KeyValueData *) { return false; }
// False makes CreateGib go on and throw an ordinary gib.
VT_REPLACEABLE bool CEnvShooter::ShotInstead(const Vector &, const Vector &, CBaseEntity **) { return false; }
VT_REPLACEABLE void CEnvShooter::DressGib(CGib *) {}
VT_REPLACEABLE bool CEnvShooter::PrecachesModel() const { return true; }

namespace {

// Alien gibs for yellow blood.
const char *ShooterGibModel(const CGibShooter *shooter) {
  return shooter->MapBloodColor() == kYellowBlood ? "models/agibs.mdl" : kHumanGibs;
}

// A map colour of 0 means none was given and becomes red, which is how the stock shooter gets its
// red gibs.
int ShooterGibBlood(const CGibShooter *shooter) {
  const int color = shooter->MapBloodColor();
  return color != 0 ? color : BLOOD_COLOR_RED;
}

}  // namespace

// Spawn counts the model's parts by this index, so the precache has to come before the count.
void CGibShooter::Precache() { m_iGibModelIndex = g_engfuncs.precache_model(ShooterGibModel(this)); }

void CGibShooter::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  // Zero counts as not set, so a map cannot ask for a delay of 0 or, below, for a life of 0.
  if (m_flDelay == 0) m_flDelay = kGibShooterDefaultDelay;
  if (m_flGibLife == 0) m_flGibLife = 25;
  SetMovedir(pev);
  // On the shooter, body holds the number of parts in the gib model, not a chosen part; CreateGib
  // draws from that range.
  pev->body = g_engfuncs.model_frame_count(m_iGibModelIndex);
}

// The global vectors stand as the last code left them.
Vector CGibShooter::Spread(const Vector &direction) const {
  Vector spread = direction;
  // One draw for each axis, in separate statements, which fixes their order; within a single
  // expression the language would leave it open.
  const float r1 = RANDOM_FLOAT(-1, 1);
  spread = spread + gpGlobals->right * r1 * m_flVariance;
  const float r2 = RANDOM_FLOAT(-1, 1);
  spread = spread + gpGlobals->forward * r2 * m_flVariance;
  const float r3 = RANDOM_FLOAT(-1, 1);
  spread = spread + gpGlobals->up * r3 * m_flVariance;
  // Back to length 1, so variance bends the direction without changing the speed. With direction
  // (1, 0, 0), right (0, -1, 0), variance 0.5 and draws of 1, 0, 0, the sum (1, -0.5, 0) becomes
  // about (0.894, -0.447, 0).
  return spread.Normalize();
}

// Gives null when no entity can be had and leaves m_fNoRoom set for StopForRoom, so callers must
// check before dressing the gib.
CGib *CGibShooter::MakeGib(const char *model, const Vector &position, const Vector &velocity) {
  CGib *gib = GetClassPtr(static_cast<CGib *>(nullptr));
  if (!gib) {
    m_fNoRoom = true;
    return nullptr;
  }
  gib->Spawn(model);
  gib->pev->origin = position;
  gib->pev->velocity = velocity;
  return gib;
}

void CGibShooter::LaunchGib(CGib *gib) {
  gib->pev->avelocity.x = RANDOM_FLOAT(100, 200);
  gib->pev->avelocity.y = RANDOM_FLOAT(100, 300);
  // Varies the life by up to 5 percent either way, so that a volley does not vanish at one moment:
  // 25 seconds becomes 23.75 to 26.25.
  const float life = m_flGibLife * RANDOM_FLOAT(0.95f, 1.05f);
  gib->m_gibLifeTime = life;
  // A gib whose next think lies beyond its whole life would outlast it. With a life of 2 seconds
  // and a think 4 seconds away, the think moves to 2 seconds and no lifetime is left to wait after
  // it.
  if (gib->pev->nextthink > gpGlobals->time + life) {
    gib->AbsoluteNextThink(gpGlobals->time + life);
    gib->m_gibLifeTime = 0;
  }
}

// Pieces that never die, or a volley larger than the engine's entities, would
// otherwise ask for entities for good.
bool CGibShooter::StopForRoom() {
  if (!m_fNoRoom) return false;
  // Cleared on reading, so a repeatable shooter may try again at its next use.
  m_fNoRoom = false;
  ALERT(at_error, "%s \"%s\" has no free entity for its pieces: it stops\n", STRING(pev->classname),
        STRING(pev->targetname));
  m_iGibs = 0;
  return true;
}

CBaseEntity *CGibShooter::CreateGib(const Vector &position, const Vector &velocity) {
  // With human gibs turned off this gives null without setting m_fNoRoom, so the volley still
  // counts down and ends in its usual time, only with nothing thrown.
  if (g_engfuncs.cvar_float("violence_hgibs") == 0) return nullptr;
  CGib *gib = MakeGib(ShooterGibModel(this), position, velocity);
  if (!gib) return nullptr;
  gib->m_gibBloodColor = ShooterGibBlood(this);
  // Part 0 is the skull: a model of one part or none has only that to give.
  if (pev->body <= 1) {
    ALERT(at_aiconsole, "GibShooter Body is <= 1!\n");
    gib->pev->body = 0;
  } else {
    // Both bounds are included: a body of 5 draws from parts 1 to 4.
    gib->pev->body = RANDOM_LONG(1, pev->body - 1);
  }
  LaunchGib(gib);
  return gib;
}

namespace {

// "shootsounds" to the breakable materials whose debris sounds the pieces make.
int ShooterMaterial(int sounds) {
  // The position is the key's value: 0 glass, 1 wood, 2 metal, 3 flesh, 4 rocks. Reordering the
  // table would change the sounds of existing maps.
  static const Materials kBySounds[] = {matGlass, matWood, matMetal, matFlesh, matRocks};
  // Values outside the table, such as -1, give no material.
  if (sounds < 0 || sounds >= static_cast<int>(sizeof(kBySounds) / sizeof(kBySounds[0]))) return matNone;
  return kBySounds[sounds];
}

}  // namespace

void CEnvShooter::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "shootmodel")) {
    pev->model = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "shootsounds")) {
    m_iGibMaterial = ShooterMaterial(KeyInt(kvd));
  } else if (ShotKeyValue(kvd)) {
    // Marking the key as handled is left to ShotKeyValue, as this return skips the line that does
    // it.
    return;
  } else {
    CGibShooter::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CEnvShooter::Precache() {
  if (PrecachesModel()) m_iGibModelIndex = g_engfuncs.precache_model(STRING(pev->model));
  // The material comes from a key, so it is already known when Spawn calls the precache.
  CBreakable::MaterialSoundPrecache(static_cast<Materials>(m_iGibMaterial));
}

CBaseEntity *CEnvShooter::CreateGib(const Vector &position, const Vector &velocity) {
  CBaseEntity *shot = nullptr;
  // A true result ends the matter even if shot is still null, so callers cannot count on getting
  // an entity.
  if (ShotInstead(position, velocity, &shot)) return shot;
  CGib *gib = MakeGib(STRING(pev->model), position, velocity);
  if (!gib) return nullptr;
  // Part 0 is drawn too, unlike in the human gibs: a body of 4 gives 0 to 3.
  gib->pev->body = pev->body > 1 ? RANDOM_LONG(0, pev->body - 1) : 0;
  gib->m_gibBloodColor = DONT_BLEED;
  // Runs before the copies below, so a material, render, scale or skin value set there on the gib
  // is overwritten.
  DressGib(gib);
  gib->m_gibMaterial = m_iGibMaterial;
  // The piece takes its look from the shooter, so the map's render settings on the shooter show on
  // what it throws.
  gib->pev->rendermode = pev->rendermode;
  gib->pev->renderamt = pev->renderamt;
  gib->pev->rendercolor = pev->rendercolor;
  gib->pev->renderfx = pev->renderfx;
  gib->pev->scale = pev->scale;
  gib->pev->skin = pev->skin;
  LaunchGib(gib);
  return gib;
}

// --- test_effect -----------------------------------------------------------------------

class CTestEffect : public CBaseDelay {
 public:
  enum { kMaxBeams = 24 };
  static constexpr float kGrowTime = 3.0f;

  // Both the number of live beams and the next free slot; the entries below it in the two arrays
  // are the valid ones.
  int m_iBeam;
  CBeam *m_pBeam[kMaxBeams];
  float m_flBeamTime[kMaxBeams];
  float m_flStartTime;

  void Spawn() override { Precache(); }
  void Precache() override { g_engfuncs.precache_model(kLightningSprite); }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void TestThink();

 private:
  void AddBeam();
};

LINK_ENTITY_TO_CLASS(test_effect, CTestEffect)

void CTestEffect::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CTestEffect::TestThink);
  SetNextThink(0.1f);
  m_flStartTime = gpGlobals->time;
}

void CTestEffect::AddBeam() {
  CBeam *beam = CBeam::BeamCreate(kLightningSprite, 100);
  // Leaves m_iBeam alone on failure, so the array has no null slot for TestThink to trip over.
  if (!beam) return;
  const Vector direction = BeamRandomDirection().Normalize();
  TraceResult tr;
  // The beam reaches 128 units, or stops at the first wall on the way.
  UTIL_TraceLine(pev->origin, pev->origin + direction * 128, ignore_monsters, edict(), &tr);
  beam->PointsInit(pev->origin, tr.end_position);
  beam->SetColor(255, 180, 100);
  beam->SetWidth(100);
  beam->SetScrollRate(12);
  m_flBeamTime[m_iBeam] = gpGlobals->time;
  m_pBeam[m_iBeam++] = beam;
}

void CTestEffect::TestThink() {
  const float elapsed = gpGlobals->time - m_flStartTime;
  // The limit keeps AddBeam inside the arrays. At one beam each 0.1 seconds the 24 slots can fill
  // before the 3 seconds are over, and the rest of the time only brightens them.
  if (m_iBeam < kMaxBeams) AddBeam();

  if (elapsed < kGrowTime) {
    for (int i = 0; i < m_iBeam; ++i) {
      // Each beam grows from 0 at its own birth to full at the common end. One born 1 second after
      // the start is at 0.5 after 2 seconds: 1 second lived of the 2 it had. The divisor stays
      // above zero because this branch runs only before the end time.
      const float fraction = (gpGlobals->time - m_flBeamTime[i]) / (m_flStartTime + kGrowTime - m_flBeamTime[i]);
      m_pBeam[i]->SetBrightness(UTIL_WholeNumber(255 * fraction));
    }
    SetNextThink(0.1f);
    return;
  }
  for (int i = 0; i < m_iBeam; ++i) UTIL_Remove(m_pBeam[i]);
  m_flStartTime = gpGlobals->time;
  // The removed beams' pointers stay in the array; the zero count is what keeps the next run from
  // using them.
  m_iBeam = 0;
  SetThink(nullptr);
}

// --- env_blood -------------------------------------------------------------------------

// The stock effects read no locus keys: they stay where they are and aim as
// the map set them.
VT_REPLACEABLE bool KeyPlacesAt(CBaseEntity *, CBaseEntity *, string_t, Vector *) { return false; }
// False leaves the vector untouched. Callers fill it with their own default first and ignore the
// result.
VT_REPLACEABLE bool KeyAimsAlong(CBaseEntity *, CBaseEntity *, string_t, Vector *) { return false; }

class CBlood : public CPointEntity {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  // Where and which way it bleeds for this activator: the framework takes
  // both from locus values when given.
  Vector Direction(CBaseEntity *activator);
  Vector BloodPosition(CBaseEntity *activator);
};

LINK_ENTITY_TO_CLASS(env_blood, CBlood)

void CBlood::Spawn() {
  PlaceStill(pev);
  SetMovedir(pev);
  // The colour is kept in impulse, where 0 means that no "color" key was given.
  if (kBloodRedWithoutColor && pev->impulse == 0) pev->impulse = BLOOD_COLOR_RED;
}

void CBlood::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "color")) {
    // Only 1 means yellow; any other number gives red.
    pev->impulse = KeyInt(kvd) == 1 ? kYellowBlood : static_cast<int>(BLOOD_COLOR_RED);
  } else if (FStrEq(kvd->szKeyName, "amount")) {
    pev->dmg = KeyFloat(kvd);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

Vector CBlood::Direction(CBaseEntity *activator) {
  // Draws anew at each call, so two calls within one use give different directions.
  if (pev->spawnflags & SF_BLOOD_RANDOM) return UTIL_RandomBloodVector();
  Vector direction = pev->movedir;
  KeyAimsAlong(this, activator, pev->netname, &direction);
  return direction;
}

Vector CBlood::BloodPosition(CBaseEntity *activator) {
  if (!(pev->spawnflags & SF_BLOOD_PLAYER)) {
    Vector position = pev->origin;
    KeyPlacesAt(this, activator, pev->target, &position);
    return position;
  }
  // Falls back to the first player when something other than a player set it off; with no such
  // player, the entity's own origin serves.
  CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
  if (!player) return pev->origin;
  Vector jitter;
  jitter.x = RANDOM_FLOAT(-10, 10);
  jitter.y = RANDOM_FLOAT(-10, 10);
  jitter.z = RANDOM_FLOAT(-10, 10);
  // Around the player's eyes, up to 10 units off on each axis.
  return player->pev->origin + player->pev->view_ofs + jitter;
}

void CBlood::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  const int color = pev->impulse;
  const int amount = UTIL_WholeNumber(pev->dmg);
  if (pev->spawnflags & SF_BLOOD_STREAM) {
    // Taken in a statement of its own, since position and direction may both draw random numbers
    // and the order of a call's arguments is not fixed.
    const Vector position = BloodPosition(activator);
    // The stream needs another number for red than the drips do; other colours pass unchanged.
    UTIL_BloodStream(position, Direction(activator), color == BLOOD_COLOR_RED ? kRedStreamColor : color, amount);
  } else {
    const Vector position = BloodPosition(activator);
    UTIL_BloodDrips(position, Direction(activator), color, amount);
  }
  if (!(pev->spawnflags & SF_BLOOD_DECAL)) return;
  // Asked for again, not reused: with the random or player flag the decal's line differs from that
  // of the spray above.
  const Vector start = BloodPosition(activator);
  const Vector direction = Direction(activator);
  TraceResult tr;
  // The reach grows with the amount: 100 looks 200 units along a direction of length 1. A fraction
  // of 1 afterwards means nothing was hit, and no decal is made.
  UTIL_TraceLine(start, start + direction * (pev->dmg * 2), ignore_monsters, nullptr, &tr);
  if (tr.fraction != 1.0f) UTIL_BloodDecalTrace(&tr, color);
}

// --- env_funnel ------------------------------------------------------------------------

class CEnvFunnel : public CBaseDelay {
 public:
  int m_iSprite;  // not saved: the precache gives it again

  void Spawn() override;
  void Precache() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

void CEnvFunnel::Precache() { m_iSprite = g_engfuncs.precache_model(FunnelSprite(this, kFunnelSprite)); }

// The stock funnel shows the standard sprite.
VT_REPLACEABLE const char *FunnelSprite(CBaseEntity *, const char *standard) { return standard; }

LINK_ENTITY_TO_CLASS(env_funnel, CEnvFunnel)

void CEnvFunnel::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
}

// A funnel plays once; the framework's may play at a locus position, and
// again when repeatable.
void CEnvFunnel::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  Vector position = pev->origin;
  KeyPlacesAt(this, activator, pev->message, &position);
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_LARGEFUNNEL);
  WriteCoords(position);
  g_engfuncs.write_short(m_iSprite);
  g_engfuncs.write_short((pev->spawnflags & SF_FUNNEL_REVERSE) ? 1 : 0);
  g_engfuncs.message_end();
  // A repeatable funnel stays for further uses; otherwise the think set below removes it, once
  // this call is over.
  if (pev->spawnflags & kFunnelRepeatableFlag) return;
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);
}

// --- env_beverage, item_sodacan --------------------------------------------------------

namespace {

void PrecacheCan() {
  g_engfuncs.precache_model(kCanModel);
  g_engfuncs.precache_sound(kCanSound);
}

}  // namespace

// Cans left in health; a can waiting to be taken in frags.
class CEnvBeverage : public CBaseDelay {
 public:
  void Spawn() override;
  void Precache() override { PrecacheCan(); }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  STATE GetState() override { return pev->health > 0 ? STATE_ON : STATE_OFF; }
#endif
};

LINK_ENTITY_TO_CLASS(env_beverage, CEnvBeverage)

void CEnvBeverage::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  pev->frags = 0;
  // An unset count gives ten cans. A negative one stays and gives none, as Use refuses at 0 or
  // below.
  if (pev->health == 0) pev->health = 10;
}

// The framework's can may appear at a locus position.
void CEnvBeverage::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  // One can at a time: frags stays 1 until CanTouch clears it through the can's owner.
  if (pev->frags != 0 || pev->health <= 0) return;
  Vector position = pev->origin;
  KeyPlacesAt(this, activator, pev->target, &position);
  // The last argument makes the dispenser the can's owner, the link CanTouch needs to let the next
  // can out.
  CBaseEntity *can = CBaseEntity::Create("item_sodacan", position, pev->angles, edict());
  if (!can) return;
  can->pev->skin = pev->skin == kCanSkins ? RANDOM_LONG(0, kCanSkins - 1) : pev->skin;
  // Only after the can exists, so a failed creation neither uses up a can nor blocks the
  // dispenser.
  pev->frags = 1;
  pev->health -= 1;
}

class CItemSoda : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override { PrecacheCan(); }

  VT_EXPORT void CanThink();
  VT_EXPORT void CanTouch(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(item_sodacan, CItemSoda)

void CItemSoda::Spawn() {
  Precache();
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_TOSS;
  g_engfuncs.set_model(edict(), kCanModel);
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  SetThink(&CItemSoda::CanThink);
  // A fixed wait, not a test for the ground: after half a second the can becomes takeable wherever
  // it is.
  SetNextThink(0.5f);
}

// Lands first, then can be taken.
void CItemSoda::CanThink() {
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kCanSound, 1.0f, kNormalFalloff, 0, PITCH_NORM);
  pev->solid = SOLID_TRIGGER;
  UTIL_SetSize(pev, Vector(-8, -8, 0), Vector(8, 8, 8));
  SetThink(nullptr);
  // Set only now, so a player in the can's path cannot take it before the wait is over.
  SetTouch(&CItemSoda::CanTouch);
}

void CItemSoda::CanTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  // The result is not looked at, so the can is used up even by a player who gains nothing from it.
  // The owner is checked next because a can need not come from a dispenser.
  other->TakeHealth(1, 0);
  // The dispenser may give its next can.
  if (!FNullEnt(pev->owner)) pev->owner->v.frags = 0;
  // The can lives on until its think removes it; made non-solid and without a touch function, it
  // cannot heal twice in between.
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  pev->effects = EF_NODRAW;
  SetTouch(nullptr);
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);
}
