// What the framework adds to the simple brushes: a shine, an invisible brush
// that tells every client to draw a shiny surface over its area; and its
// rotating brush's spin, kept as a speed of its own.
#include "bmodels.h"
#include "movewith.h"
#include "profile_hooks.h"
#include "user_messages.h"
#include "util.h"

class CFuncShine : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }
  void Activate() override;
  void DesiredAction() override;
  VT_EXPORT void Think() override;
};

LINK_ENTITY_TO_CLASS(func_shine, CFuncShine)

void CFuncShine::Spawn() {
  pev->solid = SOLID_NOT;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->effects |= EF_NODRAW;
  if (!FStringNull(pev->message)) g_engfuncs.precache_model(STRING(pev->message));
}

// Sent once play has begun: at each level start or restore.
void CFuncShine::Activate() {
  CBaseEntity::Activate();
  UTIL_DesiredAction(this);
}

void CFuncShine::DesiredAction() {
  if (FStringNull(pev->message) || pev->renderamt == 0) return;
  pev->nextthink = gpGlobals->time + 1.5f;
}

// The image, its scale and brightness, and the area a little inside the
// brush's bounds, at its bottom.
void CFuncShine::Think() {
  g_engfuncs.message_begin(MSG_BROADCAST, gmsgAddShine, nullptr, nullptr);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->scale));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
  g_engfuncs.write_coord(pev->absmin.x + 2);
  g_engfuncs.write_coord(pev->absmax.x - 2);
  g_engfuncs.write_coord(pev->absmin.y + 2);
  g_engfuncs.write_coord(pev->absmax.y - 2);
  g_engfuncs.write_coord(pev->absmin.z + 2);
  g_engfuncs.write_string(STRING(pev->message));
  g_engfuncs.message_end();
}

// --- func_rotating ------------------------------------------------------------------

// Starts once the game's clock has passed its first second.
void CFuncRotating::WaitForStart() {
  if (gpGlobals->time > 1) {
    Use(this, this, USE_TOGGLE, 0);
    return;
  }
  SetNextThink(kRotatingRampStep);
}

void CFuncRotating::SpinUp() {
  SetSpin(m_fCurSpeed + pev->speed * m_flFanFriction);
  if (m_fCurSpeed < pev->speed) {
    RampTo(m_fCurSpeed / pev->speed);
    SetNextThink(kRotatingRampStep);
    return;
  }
  AtFullSpeed();
}

void CFuncRotating::SpinDown() {
  SetSpin(m_fCurSpeed - pev->speed * m_flFanFriction);
  if (m_fCurSpeed > 0) {
    RampTo(m_fCurSpeed / pev->speed);
    SetNextThink(kRotatingRampStep);
    return;
  }
  m_iState = STATE_OFF;
  SetSpin(0);
  PlayFan(0, SND_STOP, static_cast<int>(m_pitch));
  RunFor(static_cast<BASEPTR>(&CFuncRotating::Rotate), kRotatingIdleThink);
}

// --- func_pendulum ------------------------------------------------------------------

// On the pendulum's own clock.
void SchedulePendulumStart(CBaseEntity *pendulum) { pendulum->SetNextThink(0.1f); }
