// env_model: a studio model placed in the map that plays one named sequence
// while on and another while off, and freezes, loops or switches state when
// a sequence ends.
#include "util.h"

namespace {

// SF_ENVMODEL_OFF is more than a starting option: Think and Use flip it, and it is the only record
// of whether the model is on.
enum { SF_ENVMODEL_OFF = 0x1, SF_ENVMODEL_DROPTOFLOOR = 0x2, SF_ENVMODEL_SOLID = 0x4 };
enum { ENVMODEL_FREEZE = 0, ENVMODEL_LOOP = 1, ENVMODEL_SWITCH = 2 };
constexpr float kModelStep = 0.1f;
constexpr float kSolidHalf = 10;

}  // namespace

// Each state has a sequence and an action for when that sequence ends. SetSequence starts the one
// for the current state, Think advances it and applies the action, and Use flips the state and
// sets both going again.
class CEnvModel : public CBaseAnimating {
 public:
  string_t m_iszSequence_On;
  string_t m_iszSequence_Off;
  int m_iAction_On;
  int m_iAction_Off;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model(STRING(pev->model)); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return (pev->spawnflags & SF_ENVMODEL_OFF) ? STATE_OFF : STATE_ON; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void SetSequence();

 private:
  // The action belongs to the state held in the flag at the moment of the call, so flip the flag
  // first and ask afterwards.
  int Action() const { return (pev->spawnflags & SF_ENVMODEL_OFF) ? m_iAction_Off : m_iAction_On; }
};

LINK_ENTITY_TO_CLASS(env_model, CEnvModel)

TYPEDESCRIPTION CEnvModel::m_SaveData[] = {
    DEFINE_FIELD(CEnvModel, m_iszSequence_On, ftString),
    DEFINE_FIELD(CEnvModel, m_iszSequence_Off, ftString),
    DEFINE_FIELD(CEnvModel, m_iAction_On, ftInteger),
    DEFINE_FIELD(CEnvModel, m_iAction_Off, ftInteger),
};
IMPLEMENT_SAVERESTORE(CEnvModel, CBaseAnimating)

void CEnvModel::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iszSequence_On")) {
    m_iszSequence_On = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iszSequence_Off")) {
    m_iszSequence_Off = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iAction_On")) {
    m_iAction_On = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iAction_Off")) {
    m_iAction_Off = UTIL_TextToInt(kvd->szValue);
  } else {
    // Leaves before the line that marks the key as handled, so the base class decides that for its
    // own keys.
    return CBaseAnimating::KeyValue(kvd);
  }
  kvd->fHandled = 1;
}

void CEnvModel::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  UTIL_SetOrigin(pev, pev->origin);
  if (pev->spawnflags & SF_ENVMODEL_SOLID) {
    pev->solid = SOLID_SLIDEBOX;
    UTIL_SetSize(pev, Vector(-kSolidHalf, -kSolidHalf, -kSolidHalf), Vector(kSolidHalf, kSolidHalf, kSolidHalf));
  }
  if (pev->spawnflags & SF_ENVMODEL_DROPTOFLOOR) {
    // Raised by one unit so that the drop does not start inside the floor the model was placed on.
    pev->origin.z += 1;
    g_engfuncs.drop_to_floor(edict());
  }
  SetBoneController(0, 0);
  SetBoneController(1, 0);
  SetSequence();
  SetNextThink(kModelStep);
}

// An empty name leaves the sequence that plays; an unknown one plays the first.
void CEnvModel::SetSequence() {
  const string_t name = (pev->spawnflags & SF_ENVMODEL_OFF) ? m_iszSequence_Off : m_iszSequence_On;
  if (FStringNull(name)) return;
  pev->sequence = LookupSequence(STRING(name));
  // LookupSequence answers -1 for a name the model lacks; it is replaced by 0 before
  // ResetSequenceInfo uses it as an index.
  if (pev->sequence == -1) {
    if (!FStringNull(pev->targetname))
      ALERT(at_error, "env_model %s: unknown sequence \"%s\"\n", STRING(pev->targetname), STRING(name));
    else
      ALERT(at_error, "env_model: unknown sequence \"%s\"\n", STRING(name));
    pev->sequence = 0;
  }
  pev->frame = 0;
  ResetSequenceInfo();
  // ResetSequenceInfo sets this from the model's own loop flag, so the map's choice has to be
  // written after it.
  m_fSequenceLoops = Action() == ENVMODEL_LOOP;
}

void CEnvModel::Think() {
  StudioFrameAdvance();
  // A looping sequence never gets past this test. With ENVMODEL_SWITCH the flag flips and the
  // other state's sequence starts, whose own action then applies: if that is ENVMODEL_LOOP, the
  // model stays there until used.
  if (m_fSequenceFinished && !m_fSequenceLoops) {
    if (Action() != ENVMODEL_SWITCH) return;  // frozen on its last frame until used
    pev->spawnflags ^= SF_ENVMODEL_OFF;
    SetSequence();
  }
  SetNextThink(kModelStep);
}

void CEnvModel::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // ShouldToggle gets the present state as well as the use type, so a request for the state the
  // model is already in does not restart its sequence.
  if (!ShouldToggle(type, !(pev->spawnflags & SF_ENVMODEL_OFF))) return;
  pev->spawnflags ^= SF_ENVMODEL_OFF;
  SetSequence();
  // A frozen model has stopped thinking, so without this the new sequence would not advance.
  SetNextThink(kModelStep);
}
