#pragma once
// The shake and the fade a map puts on the players' screens share a base
// that, on the framework, reports the effect's state while it runs.
#include "cbase.h"

// Spawn flags of env_fade.
enum { SF_FADE_IN = 1, SF_FADE_MODULATE = 2, SF_FADE_ONLYONE = 4, SF_FADE_STAYOUT = 8 };

class CScreenEffect : public CPointEntity {
 public:
#ifdef VT_FRAMEWORK
  STATE GetState() override { return m_iState; }
  // Turning on becomes on, which holds for its time; anything else ends off.
  void Think() override;
#endif

 protected:
#ifndef VT_FRAMEWORK
  // The states an effect begins in, which the stock line does not keep.
  enum { STATE_OFF, STATE_TURN_ON, STATE_ON };
#endif
  // The effect in place, still and off.
  void Place();
  // The effect is in `state` for `seconds`, then on for `hold` seconds more
  // (below 0: it stays on).
  void Begin(int state, float seconds, float hold);
  // Whether a fade keeps the screens faded when its time is up.
  bool StaysOut() const;

#ifdef VT_FRAMEWORK
 private:
  STATE m_iState;
  float m_flHold;
#endif
};
