// Roy fights, talks and follows as the guard does; only his looks, his voice
// and his health are his own.
#include "roy.h"

#include "monsters.h"

namespace {

// A firing event in the animation reaches HandleAnimEvent, which fires the pistol; other events go
// to CZazezu. Damage, schedule choice and shooting run in inherited helpers, which are handed
// Roy's sentence and sound names. Precache loads the sounds and fills the sentence table the
// talking code reads. CDeadRoy shares only the model file: it reads a pose key, then Spawn lays
// the body out.
enum { ROY_AE_SHOOT = 3 };
constexpr int kRoyClip = 17;

const char *const kRoyPainSounds[] = {"roy/ro_pain1.wav", "roy/ro_pain2.wav", "roy/ro_pain3.wav"};
const char *const kRoyDeathSounds[] = {"roy/ro_die1.wav", "roy/ro_die2.wav", "roy/ro_die3.wav"};

}  // namespace

// Spawn passes this on as the health, so the skill value has to be stored here before a Roy
// spawns.
float gRoyHealth = 0;

LINK_ENTITY_TO_CLASS(monster_roy, CRoy)
LINK_ENTITY_TO_CLASS(monster_roy_dead, CDeadRoy)

void CRoy::Spawn() {
  SpawnAs("models/roy.mdl", gRoyHealth);
  m_cAmmoLoaded = kRoyClip;
}

void CRoy::Precache() {
  // RoyFirePistol names the second of these; a sound must be precached before the engine will play
  // it.
  static const char *const kAttackSounds[] = {"roy/ro_attack1.wav", "roy/ro_attack2.wav"};
  g_engfuncs.precache_model("models/roy.mdl");
  PrecacheSoundList(kAttackSounds);
  PrecacheSoundList(kRoyPainSounds);
  PrecacheSoundList(kRoyDeathSounds);
  // Called from here because a restored entity is normally precached but not spawned; in Spawn
  // alone, the sentence names would be missing after a load.
  TalkInit();
  CTalkMonster::Precache();
}

void CRoy::TalkInit() {
  CTalkMonster::TalkInit();
  // Indexed by the SG_ numbers, so the order must follow that enum. A leading "!" names one
  // sentence rather than a group.
  static const char *const kGroups[SG_COUNT] = {
      "RO_ANSWER", "RO_QUESTION", "RO_IDLE",   "RO_STARE", "RO_OK",    "RO_WAIT",
      "RO_STOP",   "RO_SCARED",   "RO_HELLO",  nullptr,    nullptr,    "RO_PQUEST",
      "!RO_CUREA", "!RO_CUREB",   "!RO_CUREC", "RO_SMELL", "RO_WOUND", "RO_MORTAL",
  };
  for (int i = 0; i < SG_COUNT; ++i) m_szGroup[i] = kGroups[i];
  m_voicePitch = PITCH_NORM;
}

void CRoy::RoyFirePistol() { FirePistol("roy/ro_attack2.wav"); }

void CRoy::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event == ROY_AE_SHOOT)
    RoyFirePistol();
  else
    CZazezu::HandleAnimEvent(event);
}

int CRoy::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  return TakeDamageSaying(inflictor, attacker, damage, damage_bits, "RO_SHOT", "RO_MAD");
}

const Schedule_t *CRoy::GetSchedule() { return ScheduleSaying("RO_KILL"); }

void CRoy::AlertSound() {
  if (m_hEnemy && FOkToSpeak()) PlaySentence("RO_ATTACK", RANDOM_FLOAT(2.8f, 3.2f), 1, ATTN_IDLE);
}

void CRoy::PainSound() {
  // At time 10 with a draw of 0.6, calls before 10.6 stay silent.
  if (gpGlobals->time < m_painTime) return;
  m_painTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 0.75f);
  const char *sound = RandomSound(kRoyPainSounds);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, sound, 1, ATTN_NORM, 0, GetVoicePitch());
}

void CRoy::DeathSound() {
  const char *sound = RandomSound(kRoyDeathSounds);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, sound, 1, ATTN_NORM, 0, GetVoicePitch());
}

void CRoy::DeclineFollowing() { PlaySentence("RO_POK", 2, 1, ATTN_NORM); }

// --- the corpse -----------------------------------------------------------------------

const char *const CDeadRoy::m_szPoses[] = {"lying_on_back", "lying_on_side", "lying_on_stomach"};

void CDeadRoy::KeyValue(KeyValueData *kvd) {
  // Without a pose key m_iPose keeps the 0 of its zero-filled memory, "lying_on_back".
  if (!ReadPoseKey(kvd, &m_iPose)) CBaseMonster::KeyValue(kvd);
}

void CDeadRoy::Spawn() {
  // The corpse has no Precache of its own, and set_model needs the model precached first.
  g_engfuncs.precache_model("models/roy.mdl");
  g_engfuncs.set_model(edict(), "models/roy.mdl");
  pev->effects = 0;
  pev->yaw_speed = 8;
  SetCorpsePose(this, m_szPoses, m_iPose, "Dead roy with bad pose\n");
  m_bloodColor = kHumanBlood;
  pev->health = 8;
  MonsterInitDead();
}
