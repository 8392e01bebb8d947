// The framework's screen effects report their state: turning on while a fade
// comes in, on while it runs or holds, off when its time is up; a fade may
// keep the screens faded.
#include "effects.h"
#include "screen_effects.h"
#include "util.h"

void CScreenEffect::Think() {
  if (m_iState != STATE_TURN_ON) {
    m_iState = STATE_OFF;
    return;
  }
  m_iState = STATE_ON;
  if (m_flHold >= 0) SetNextThink(m_flHold);
}

void CScreenEffect::Place() {
  PlaceStill(pev);
  m_iState = STATE_OFF;
}

void CScreenEffect::Begin(int state, float seconds, float hold) {
  m_iState = static_cast<STATE>(state);
  m_flHold = hold;
  SetNextThink(seconds);
}

bool CScreenEffect::StaysOut() const { return (pev->spawnflags & SF_FADE_STAYOUT) != 0; }
