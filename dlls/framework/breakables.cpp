// The framework's breakable: it may come back (after a time, or on a use),
// reports each hit, and may be a target monsters see; it breaks without being
// killed, so that it can come back.
#include "framework_calls.h"
#include "func_break.h"
#include "movers.h"
#include "util.h"

namespace {
constexpr float kRespawnRetry = 2;  // while somebody stands in its place
constexpr float kFadeStep = 0.1f;
constexpr int kFadeAmount = 50;
constexpr int kRenderTexture = 2;
constexpr int kFullAmount = 255;
}  // namespace

STATE CBreakable::GetState() {
  if (m_iRespawnTime == 0) return STATE_OFF;
  return (pev->effects & EF_NODRAW) ? STATE_OFF : STATE_ON;
}

void CBreakable::RespawnUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (type == USE_OFF) return;
  SetThink(&CBreakable::RespawnThink);
  SetNextThink(0.1f);
}

// Comes back once nobody stands in its place, maybe fading in. A classed
// breakable is a monster itself: it does not count.
void CBreakable::RespawnThink() {
  CBaseEntity *inside[3];  // two besides itself
  const int found =
      UTIL_EntitiesInBox(inside, 3, pev->origin + pev->mins, pev->origin + pev->maxs, FL_CLIENT | FL_MONSTER);
  for (int i = 0; i < found; ++i) {
    if (inside[i] == this) continue;
    SetNextThink(kRespawnRetry);
    return;
  }
  if (pev->spawnflags & SF_BREAK_FADE_RESPAWN) {
    SetThink(&CBreakable::RespawnFadeThink);
    SetNextThink(kFadeStep);
    pev->renderamt = 0;
    if (m_iInitialRenderMode == 0) pev->rendermode = kRenderTexture;
  } else {
    SetThink(nullptr);
  }
  // A crate stands as its box again, a brush as its model.
  pev->solid = pev->movetype == MOVETYPE_PUSHSTEP ? SOLID_BBOX : SOLID_BSP;
  pev->effects &= ~EF_NODRAW;
  UTIL_SetOrigin(pev, pev->origin);
  pev->health = static_cast<float>(m_iInitialHealth);
  SetUse(&CBreakable::BreakUse);
  pev->takedamage = (pev->spawnflags & SF_BREAK_TRIGGER_ONLY) ? DAMAGE_NO : DAMAGE_YES;
  if (!FStringNull(pev->netname)) FireTargets(STRING(pev->netname), this, this, USE_TOGGLE, 0);
}

// A breakable drawn normally fades in to full, then is drawn normally again;
// any other fades to the amount it had.
void CBreakable::RespawnFadeThink() {
  const int target = m_iInitialRenderMode == 0 ? kFullAmount : m_iInitialRenderAmt;
  const int amount = UTIL_WholeNumber(pev->renderamt) + kFadeAmount;
  if (amount < target) {
    pev->renderamt = static_cast<float>(amount);
    SetNextThink(kFadeStep);
    return;
  }
  pev->renderamt = static_cast<float>(target);
  pev->rendermode = m_iInitialRenderMode;
  SetThink(nullptr);
}

// A class makes it a target monsters see, at the middle of its bounds.
void CBreakable::SpawnStart() {
  if (m_iClass != 0) {
    pev->flags |= FL_MONSTER;
    pev->view_ofs = (pev->mins + pev->maxs) * 0.5f;
  }
  if (!FStringNull(m_iszWhenHit)) m_pHitProxy = CreateLocusProxy();
  m_iInitialHealth = UTIL_WholeNumber(pev->health);
  m_iInitialRenderAmt = UTIL_WholeNumber(pev->renderamt);
  m_iInitialRenderMode = pev->rendermode;
}

void CBreakable::SpawnEnd() {
  SetUse(&CBreakable::BreakUse);
  SwitchTextureStyle(m_iStyle, true);
}

// Every hit is told at the point hit, along the attack.
void CBreakable::TellHit(const TraceResult *tr, const Vector &direction) {
  if (FStringNull(m_iszWhenHit)) return;
  if (CBaseEntity *proxy = m_pHitProxy) {
    proxy->pev->origin = tr->end_position;
    proxy->pev->velocity = direction;
    FireTargets(STRING(m_iszWhenHit), proxy, this, USE_TOGGLE, 0);
  }
}

void CBreakable::HealthGone(entvars_t *) {}

// One that comes back keeps its name, and lies hidden until then.
void CBreakable::Vanish() {
  if (m_iRespawnTime == 0) pev->targetname = 0;
  pev->effects |= EF_NODRAW;
  SwitchTextureStyle(m_iStyle, false);
}

void CBreakable::AwaitReturn() {
  if (m_iRespawnTime == -1) {
    SetUse(&CBreakable::RespawnUse);
  } else if (m_iRespawnTime != 0) {
    SetThink(&CBreakable::RespawnThink);
    SetNextThink(static_cast<float>(m_iRespawnTime));
  } else {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kBreakRemoveDelay);
    if (CBaseEntity *proxy = m_pHitProxy) UTIL_Remove(proxy);
  }
}

// One that comes back ignores "on" while it stands.
void CBreakable::BreakUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (m_iRespawnTime != 0 && type == USE_ON) return;
  BreakByUse();
}

// A breakable crate is broken, or brought back, by its use handler.
void CPushable::UseAsBreakable(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity::Use(activator, caller, type, value);
}

// The walked-in contents (float, swim, walk) give a water level but hold
// nothing to float on.
bool CPushable::LiquidHoldsCrate(int contents) { return contents > CONTENTS_FLOAT; }
