// Tidewane's warp ball: used, a green flare with lightning arcs about its
// point, a screen shake, a teleport sound, its targets fired and, at once or
// after a delay, a shock around it.
#include <algorithm>
#include <cstdlib>

#include "basemonster.h"
#include "effects.h"
#include "lightning.h"
#include "saverestore.h"
#include "util.h"

namespace {

enum { SF_WARPBALL_ONCE = 1, SF_WARPBALL_DELAYED_DAMAGE = 2 };
enum { SF_LIGHTNING_TOGGLE_BIT = 0x2, SF_LIGHTNING_SPARKS_BIT = 0x20 };
constexpr float kBallStep = 0.1f;
constexpr float kShockDamage = 300;
constexpr float kShockRadius = 48;
constexpr int kGlowFx = 14;
// A think comes every step; an elapsed time outside 0 to a second is a clock
// that moved under a saved ball (a level change), not time that passed.
constexpr float kLongestStep = 1;

const Vector kFlareColour(77, 210, 130);

}  // namespace

// WarpBallUse starts a run: it places the ball, shows the flare and the sprite, sets the arcs
// going and starts BallThink. BallThink then steps the flare's frames by the clock, gives a
// delayed shock when it is due, and past the last frame either readies the ball for another use or
// removes it with its helpers. m_fPlaying is set for the length of a run and keeps a second one
// from starting on top of it.
class CWarpBall : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  VT_EXPORT void WarpBallUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void BallThink();

  static CWarpBall *CreateWarpBall(const Vector &origin);

  float m_flLastTime;
  // The index of the flare's last frame, one less than its frame count.
  float m_flMaxFrame;
  float m_flBeamRadius;
  string_t m_iszWarpTarget;
  float m_flWarpStart;
  float m_flDamageDelay;
  int m_fPlaying;
  int m_fDamageApplied;
  // Null until the first use makes the arcs; they are then kept for later uses unless the ball is
  // a once-only one.
  CLightning *m_pBeams;
  CSprite *m_pSprite;

  // The bound has to equal the number of entries in the definition, so a newly saved field changes
  // both.
  static TYPEDESCRIPTION m_SaveData[10];

 private:
  void Shock();
};

LINK_ENTITY_TO_CLASS(env_warpball, CWarpBall)

TYPEDESCRIPTION CWarpBall::m_SaveData[] = {
    DEFINE_FIELD(CWarpBall, m_flLastTime, ftFloat),       DEFINE_FIELD(CWarpBall, m_flMaxFrame, ftFloat),
    DEFINE_FIELD(CWarpBall, m_flBeamRadius, ftFloat),     DEFINE_FIELD(CWarpBall, m_iszWarpTarget, ftString),
    DEFINE_FIELD(CWarpBall, m_flWarpStart, ftFloat),      DEFINE_FIELD(CWarpBall, m_flDamageDelay, ftFloat),
    DEFINE_FIELD(CWarpBall, m_fPlaying, ftBoolean),       DEFINE_FIELD(CWarpBall, m_fDamageApplied, ftBoolean),
    DEFINE_FIELD(CWarpBall, m_pBeams, ftClassPointer),    DEFINE_FIELD(CWarpBall, m_pSprite, ftClassPointer),
};
IMPLEMENT_SAVERESTORE(CWarpBall, CBaseEntity)

void CWarpBall::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "radius")) {
    m_flBeamRadius = static_cast<float>(std::atof(kvd->szValue));
  } else if (FStrEq(kvd->szKeyName, "warp_target")) {
    m_iszWarpTarget = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "damage_delay")) {
    m_flDamageDelay = static_cast<float>(std::atof(kvd->szValue));
  } else {
    // Unknown keys go to the base class, and the early return leaves it to say whether they were
    // handled.
    CBaseEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CWarpBall::Precache() {
  g_engfuncs.precache_model("sprites/lgtning.spr");
  g_engfuncs.precache_model("sprites/Fexplo1.spr");
  g_engfuncs.precache_model("sprites/XFlare1.spr");
  g_engfuncs.precache_sound("debris/alien_teleport.wav");
}

void CWarpBall::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  pev->rendermode = kRenderGlow;
  pev->renderamt = 255;
  pev->renderfx = kGlowFx;
  pev->framerate = 10;
  // The sprite is made once and kept off; each use turns it on and the end of the run turns it off
  // again.
  m_pSprite = CSprite::SpriteCreate("sprites/Fexplo1.spr", pev->origin, 1);
  if (m_pSprite) m_pSprite->TurnOff();
  SetUse(&CWarpBall::WarpBallUse);
}

// Makes and places the ball without running Spawn, so the precaching, the frame rate, the sprite
// and the use handler are not set up by this call. Returns null when no entity could be made.
CWarpBall *CWarpBall::CreateWarpBall(const Vector &origin) {
  CWarpBall *ball = GetClassPtr(static_cast<CWarpBall *>(nullptr));
  if (!ball) return nullptr;
  ball->pev->classname = MAKE_STRING("env_warpball");
  UTIL_SetOrigin(ball->pev, origin);
  return ball;
}

// The lightning comes back unspawned, so that WarpBallUse can set its timing, radius and flags
// before it calls Spawn.
CLightning *CLightning::LightningCreate(const char *spriteName, int width) {
  CLightning *lightning = GetClassPtr(static_cast<CLightning *>(nullptr));
  if (!lightning) return nullptr;
  lightning->BeamInit(spriteName, width);
  lightning->pev->classname = MAKE_STRING("env_beam");
  lightning->m_iszSpriteName = ALLOC_STRING(spriteName);
  lightning->m_boltWidth = width;
  return lightning;
}

// The ball is both inflictor and attacker. The flag set here keeps BallThink from giving a second
// shock in the same run.
void CWarpBall::Shock() {
  RadiusDamage(pev->origin, pev, pev, kShockDamage, kShockRadius, 0, DMG_SHOCK);
  m_fDamageApplied = 1;
}

void CWarpBall::WarpBallUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  // A use during a run is ignored; it neither restarts the flare nor moves the ball.
  if (m_fPlaying) return;
  // The target is looked up on each use, so the ball goes to where it stands now; if none is
  // found, the ball stays put.
  if (!FStringNull(m_iszWarpTarget)) {
    CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszWarpTarget));
    if (target) UTIL_SetOrigin(pev, target->pev->origin);
  }
  g_engfuncs.set_model(edict(), "sprites/XFlare1.spr");
  // This has to follow set_model, which sets the model index whose frames are counted: 20 frames
  // give a last index of 19.
  m_flMaxFrame = static_cast<float>(g_engfuncs.model_frame_count(pev->modelindex) - 1);
  pev->rendercolor = kFlareColour;
  pev->scale = 1.2f;
  pev->frame = 0;

  if (m_pSprite) {
    entvars_t *sprite = m_pSprite->pev;
    sprite->rendermode = kRenderGlow;
    sprite->rendercolor = kFlareColour;
    sprite->renderamt = 255;
    sprite->renderfx = kGlowFx;
    sprite->scale = 1;
    m_pSprite->TurnOn();
  }
  if (!m_pBeams) {
    m_pBeams = CLightning::LightningCreate("sprites/lgtning.spr", 18);
    if (m_pBeams) {
      UTIL_SetOrigin(m_pBeams->pev, pev->origin);
      m_pBeams->m_restrike = -0.5f;
      m_pBeams->SetColor(0, 255, 0);
      m_pBeams->m_noiseAmplitude = 65;
      m_pBeams->m_life = 0.5f;
      m_pBeams->m_radius = m_flBeamRadius;
      m_pBeams->m_iszStartEntity = pev->targetname;
      m_pBeams->pev->spawnflags |= SF_LIGHTNING_TOGGLE_BIT | SF_LIGHTNING_SPARKS_BIT;
      m_pBeams->BeamUpdateVars();
    }
  }
  if (m_pBeams) {
    // This is done on every use, not just the first, because BallThink takes the arcs' think away
    // near the end of each run.
    m_pBeams->Spawn();
    m_pBeams->pev->solid = SOLID_NOT;
    m_pBeams->SetThink(&CLightning::StrikeThink);
    m_pBeams->pev->nextthink = gpGlobals->time + kBallStep;
  }

  SetThink(&CWarpBall::BallThink);
  pev->nextthink = gpGlobals->time + kBallStep;
  m_flLastTime = gpGlobals->time;
  m_fPlaying = 1;
  // No delay means the shock comes now. With a delay the flag is cleared for BallThink, which
  // gives the shock only if the ball has the delayed damage spawn flag.
  if (m_flDamageDelay == 0)
    Shock();
  else
    m_fDamageApplied = 0;
  // The targets are fired after m_fPlaying is set, so one that uses this ball in turn is stopped
  // by the check at the top.
  SUB_UseTargets(this, USE_TOGGLE, 0);
  UTIL_ScreenShake(pev->origin, 4, 100, 2, 1000);
  m_flWarpStart = gpGlobals->time;
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/alien_teleport.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

void CWarpBall::BallThink() {
  // The two times are saved as plain numbers; after a level change they
  // belong to the other level's clock.
  const float elapsed = std::clamp(gpGlobals->time - m_flLastTime, 0.0f, kLongestStep);
  // A start time ahead of the clock would hold the delayed shock back until the clock caught up;
  // pulled back to now, the delay counts afresh.
  if (m_flWarpStart > gpGlobals->time) m_flWarpStart = gpGlobals->time;
  // At 10 frames a second a step of 0.1 s adds one frame, so a flare of 20 frames runs for about 2
  // s. The clamp above keeps one think from adding more than 10.
  pev->frame += elapsed * pev->framerate;
  if (pev->frame > m_flMaxFrame) {
    // Without a model the ball is not drawn, but the entity stays; the next use sets the model
    // again.
    pev->model = 0;
    pev->modelindex = 0;
    SetThink(nullptr);
    if (pev->spawnflags & SF_WARPBALL_ONCE) {
      if (m_pSprite) UTIL_Remove(m_pSprite);
      if (m_pBeams) UTIL_Remove(m_pBeams);
      // Cleared so that the TurnOff below is not called on a sprite already handed over for
      // removal.
      m_pSprite = nullptr;
      m_pBeams = nullptr;
      UTIL_Remove(this);
    }
    if (m_pSprite) m_pSprite->TurnOff();
    // Lets the next use in. Returning without a new think time ends the run.
    m_fPlaying = 0;
    return;
  }
  // A delay of 0.5 on a run begun at 10 gives the shock on the first think at or after 10.5. A
  // delay longer than the flare gives none, as the end of the run returns above.
  if ((pev->spawnflags & SF_WARPBALL_DELAYED_DAMAGE) && !m_fDamageApplied &&
      gpGlobals->time - m_flWarpStart >= m_flDamageDelay)
    Shock();
  // With a last index of 19 the arcs lose their think from frame 15 on, so no new ones are struck
  // while the flare plays out.
  if (m_pBeams && pev->frame >= m_flMaxFrame - 4) {
    m_pBeams->SetThink(nullptr);
    m_pBeams->pev->nextthink = gpGlobals->time;
  }
  pev->nextthink = gpGlobals->time + kBallStep;
  m_flLastTime = gpGlobals->time;
}
