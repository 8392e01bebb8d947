// Tidewane's creatures: the Dodevovuv, a scientist of its own voice, health
// and calm; and the generic monster that turns its head towards whom it
// speaks to in a scripted sentence.
#include <algorithm>
#include <cstring>

#include "generic.h"
#include "saverestore.h"
#include "scientist.h"
#include "util.h"

namespace {

// An entry's place in this list is its speech group's number, so the order has to follow the SG_
// values; dropping one shifts the later groups and leaves a null pointer at the end, which still
// compiles.
const char *const kDodevovuvGroups[SG_COUNT] = {
    "RO_ANSWER", "RO_QUESTION", "RO_IDLE",   "RO_STARE",  "RO_OK",    "RO_WAIT",
    "RO_STOP",   "RO_SCARED",   "RO_HELLO",  "RO_PHELLO", "RO_PIDLE", "RO_PQUEST",
    "!RO_CUREA", "!RO_CUREB",   "!RO_CUREC", "RO_SMELL",  "RO_WOUND", "RO_MORTAL",
};
const char *const kDodevovuvPain[] = {
    "dodevovuv/ro_pain0.wav", "dodevovuv/ro_pain1.wav", "dodevovuv/ro_pain2.wav",
    "dodevovuv/ro_pain3.wav", "dodevovuv/ro_pain4.wav", "dodevovuv/ro_pain5.wav",
    "dodevovuv/ro_pain6.wav", "dodevovuv/ro_pain7.wav", "dodevovuv/ro_pain8.wav",
};
// The fields are filled by position. The pain count comes from the array itself, so a sound added
// there is counted without a change here.
const ScientistVoice kDodevovuv = {kDodevovuvGroups, kDodevovuvPain, ARRAYSIZE(kDodevovuvPain), "RO_POK",
                                   "RO_SCREAM", "RO_HEAL", "RO_FEAR", "RO_FEAR", 2, true};

enum { SF_GENERICMONSTER_TURNHEAD = 8 };
constexpr int kTurnHead = 0x400;
constexpr float kHeadStep = 20;  // degrees per think

TYPEDESCRIPTION gGenericSaveData[] = {
    DEFINE_FIELD(CGenericMonster, m_talkTime, ftFloat),
    DEFINE_FIELD(CGenericMonster, m_hTalkTarget, ftHandle),
    DEFINE_FIELD(CGenericMonster, m_flIdealYaw, ftFloat),
    DEFINE_FIELD(CGenericMonster, m_flCurrentYaw, ftFloat),
};

}  // namespace

// The Dodevovuv is a scientist under a second class name.
LINK_ENTITY_TO_CLASS(monster_dodevovuv, CScientist)

const ScientistVoice &CScientist::Voice() {
  // Both entity names build the same class, so the class name is compared on every call; any other
  // name gets the stock voice.
  return std::strcmp(STRING(pev->classname), "monster_dodevovuv") == 0 ? kDodevovuv : gScientistVoice;
}

// --- the generic monster's head ------------------------------------------------------

int CGenericMonster::SaveOwnFields(CSave &save) {
  return save.WriteFields("CGenericMonster", this, gGenericSaveData, ARRAYSIZE(gGenericSaveData));
}

// The name and the table have to match those in SaveOwnFields.
int CGenericMonster::RestoreOwnFields(CRestore &restore) {
  return restore.ReadFields("CGenericMonster", this, gGenericSaveData, ARRAYSIZE(gGenericSaveData));
}

// Both yaws start equal, so MonsterThink leaves the bone controller alone until a listener gives
// the head somewhere to turn.
void CGenericMonster::SetUpHead() {
  if (pev->spawnflags & SF_GENERICMONSTER_TURNHEAD) m_afCapability = kTurnHead;
  m_flIdealYaw = 0;
  m_flCurrentYaw = 0;
}

// Only the end time and the listener are noted here; MonsterThink does the turning. A new sentence
// replaces both.
void CGenericMonster::PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation,
                                           int, CBaseEntity *listener) {
  m_talkTime = gpGlobals->time + duration;
  PlaySentence(sentence, duration, volume, attenuation);
  m_hTalkTarget = listener;
}

// The listener's direction relative to the body, wrapped once into -180 to 180.
void CGenericMonster::IdleHeadTurn(const Vector &point) {
  if (!(m_afCapability & kTurnHead)) return;
  // A listener at yaw 350 seen from a body facing 10 gives 340, which wraps to -20: the short way
  // round.
  float yaw = UTIL_VecToYaw(point - pev->origin) - pev->angles.y;
  if (yaw > 180)
    yaw -= 360;
  else if (yaw < -180)
    yaw += 360;
  m_flIdealYaw = yaw;
}

void CGenericMonster::MonsterThink() {
  if (m_afCapability & kTurnHead) {
    if (CBaseEntity *listener = m_hTalkTarget) {
      // Once the sentence is over the listener is dropped and the wanted yaw is 0, so the step
      // below brings the head back to the front over the next thinks.
      if (gpGlobals->time > m_talkTime) {
        m_flIdealYaw = 0;
        m_hTalkTarget = nullptr;
      } else {
        IdleHeadTurn(listener->pev->origin);
      }
    }
    if (m_flCurrentYaw != m_flIdealYaw) {
      // From 0 to a wanted 50 the head goes 20, 40, 50; the last step is cut to 10 so that it
      // doesn't swing past.
      m_flCurrentYaw += std::clamp(m_flIdealYaw - m_flCurrentYaw, -kHeadStep, kHeadStep);
      SetBoneController(0, m_flCurrentYaw);
    }
  }
  // The ordinary monster think runs whether or not the head can turn.
  CBaseMonster::MonsterThink();
}
