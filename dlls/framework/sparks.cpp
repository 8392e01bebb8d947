// The framework's sparks: one per use for a cyclic spark, and a toggled
// spark that reports its state.
#include "buttons.h"
#include "util.h"

// A cyclic spark makes one spark per use, at most one per pause.
bool CEnvSpark::UsedCyclically() {
  if (!(pev->spawnflags & SF_SPARK_CYCLIC)) return false;
  SetUse(&CEnvSpark::SparkCyclic);
  return true;
}

// It starts off; only a spark that thinks on its own gets a first spark and a
// default pause.
void CEnvSpark::StartSparking() {
  m_iState = STATE_OFF;
  if (m_pfnThink) {
    SetNextThink(0.1f + RANDOM_FLOAT(0, 1.5f));
    if (m_flDelay <= 0) m_flDelay = 1.5f;
  }
}

void CEnvSpark::SparkThink() {
  DoSpark(pev, pev->origin);
  if (pev->spawnflags & SF_SPARK_CYCLIC)
    SetThink(nullptr);
  else
    NextSpark();
}

void CEnvSpark::NextSpark() { SetNextThink(0.1f + RANDOM_FLOAT(0, m_flDelay)); }

// The framework's toggled spark reports its state, and a stopped one's
// think is cancelled.
void CEnvSpark::SparkToggled(bool on) {
  if (!on) DontThink();
  m_iState = on ? STATE_ON : STATE_OFF;
}

// Inside its pause a use only makes sure one spark follows when the pause
// ends, however many uses come.
void CEnvSpark::SparkCyclic(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  if (m_pfnThink) {
    SetThink(&CEnvSpark::SparkThink);
    return;
  }
  DoSpark(pev, pev->origin);
  SetThink(&CEnvSpark::SparkWait);
  SetNextThink(m_flDelay);
}

void CEnvSpark::SparkWait() { SetThink(nullptr); }
