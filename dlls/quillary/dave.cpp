// Dave: the guard's schedules, sentences and pistol, his own looks and voice.
#include "dave.h"

#include "monsters.h"
#include "skilldata.h"

namespace {

// The third pick of a pain is silent.
const char *const kDavePainSounds[] = {"dave/ba_pain1.wav", "dave/ba_pain2.wav", nullptr};
const char *const kDaveDeathSounds[] = {"dave/ba_die1.wav", "dave/ba_die2.wav", "dave/ba_die3.wav"};

}  // namespace

LINK_ENTITY_TO_CLASS(monster_dave, CDave)

// The guard's start, but the map's body stays (0 gun holstered, 1 drawn,
// 2 none) and says whether the gun is out; use does nothing.
void CDave::Spawn() {
  const int body = pev->body;
  SpawnAs("models/dave.mdl", gSkillData.sk_zazezu_health);
  pev->body = body;
  m_fGunDrawn = body == 1;
  SetUse(nullptr);
}

// Runs on every spawn and every restore: the guard's sentence groups again.
void CDave::Precache() {
  static const char *const kSounds[] = {"dave/ba_attack2.wav", "dave/ba_pain1.wav", "dave/ba_pain2.wav",
                                        "dave/ba_die1.wav",    "dave/ba_die2.wav",  "dave/ba_die3.wav"};
  g_engfuncs.precache_model("models/dave.mdl");
  PrecacheSoundList(kSounds);
  TalkInit();
  CTalkMonster::Precache();
}

void CDave::PainSound() {
  if (gpGlobals->time < m_painTime) return;
  m_painTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 0.75f);
  const char *pain = RandomSound(kDavePainSounds);
  if (pain) EMIT_SOUND_DYN(edict(), CHAN_VOICE, pain, 1, ATTN_NORM, 0, GetVoicePitch());
}

void CDave::DeathSound() {
  const char *death = RandomSound(kDaveDeathSounds);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, death, 1, ATTN_NORM, 0, GetVoicePitch());
}
