// The scientist in a protective suit: the scientist with a model and health
// of his own, a voice by his body value, ears for fewer sounds, and a talk
// set-up that puts the scientists first in every talker's friend list. He
// stands, sits at a desk, or lies dead.
#include <algorithm>
#include <iterator>

#include "monsters.h"
#include "saverestore.h"
#include "scientist.h"
#include "skilldata.h"
#include "soundent.h"

namespace {

constexpr char kSuitModel[] = "models/cleansuit_scientist.mdl";
constexpr int kSuitHeads = 4;
constexpr int kSuitDarkBody = 2;  // the one body that wears the dark skin

// The friend list every talker searches once a suited scientist has set up
// his talk: the scientists first. It stays so for the rest of the game.
const char *const kSuitFriends[] = {"monster_scientist", "monster_sitting_scientist", "monster_zazezu",
                                    "monster_zazezu_suit", "monster_barniel"};
static_assert(ARRAYSIZE(kSuitFriends) == ARRAYSIZE(CTalkMonster::m_szFriends));

// His voice by the body value's signed remainder modulo 3.
int SuitPitch(int body) {
  switch (body % 3) {
    case 1: return 100;
    case 2: return 95;
    default: return 105;
  }
}

// The scientist's talk set-up, the friend list rewritten and the suit's voice.
void SuitTalkInit(CScientist &scientist) {
  scientist.CScientist::TalkInit();
  std::copy(std::begin(kSuitFriends), std::end(kSuitFriends), CTalkMonster::m_szFriends);
  scientist.m_voicePitch = SuitPitch(scientist.pev->body);
}

// The scientist's records under the suit's names: the talker's, the standing
// scientist's and, seated, the seated one's.
int SaveSuit(CScientist &scientist, CSave &save, bool seated) {
  if (!scientist.CTalkMonster::Save(save)) return 0;
  const char *owner = SaveOwnerName(scientist.pev);
  if (!save.WriteFields(owner, "CScientist_suit", &scientist, CScientist::m_SaveData,
                        ARRAYSIZE(CScientist::m_SaveData)))
    return 0;
  if (!seated) return 1;
  return save.WriteFields(owner, "CSittingScientist_suit", &scientist, CSittingScientist::m_SaveData,
                          ARRAYSIZE(CSittingScientist::m_SaveData));
}

int RestoreSuit(CScientist &scientist, CRestore &restore, bool seated) {
  if (!scientist.CTalkMonster::Restore(restore)) return 0;
  if (!restore.ReadFields("CScientist_suit", &scientist, CScientist::m_SaveData, ARRAYSIZE(CScientist::m_SaveData)))
    return 0;
  if (!seated) return 1;
  return restore.ReadFields("CSittingScientist_suit", &scientist, CSittingScientist::m_SaveData,
                            ARRAYSIZE(CSittingScientist::m_SaveData));
}

}  // namespace

class CScientist_suit : public CScientist {
 public:
  void Spawn() override;
  int Save(CSave &save) override { return SaveSuit(*this, save, false); }
  int Restore(CRestore &restore) override { return RestoreSuit(*this, restore, false); }
  int ISoundMask() override { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER; }
  void TalkInit() override { SuitTalkInit(*this); }
  const char *StandingModel() const override { return CreatureModel(kSuitModel); }
};

class CSittingScientist_suit : public CSittingScientist {
 public:
  void Spawn() override;
  int Save(CSave &save) override { return SaveSuit(*this, save, true); }
  int Restore(CRestore &restore) override { return RestoreSuit(*this, restore, true); }
  void TalkInit() override { SuitTalkInit(*this); }
};

class CDeadScientist_suit : public CDeadScientist {
 public:
  void Spawn() override;
};

LINK_ENTITY_TO_CLASS(monster_scientist_suit, CScientist_suit)
LINK_ENTITY_TO_CLASS(monster_sitting_scientist_suit, CSittingScientist_suit)
LINK_ENTITY_TO_CLASS(monster_scientist_dead_suit, CDeadScientist_suit)

// His voice follows the body value the map gave, before a random head is
// chosen for body -1.
void CScientist_suit::Spawn() {
  Precache();
  SpawnStanding(StandingModel(), CreatureHealth(gSkillData.sk_scientist_suit_health));
  pev->skin = 0;
  if (pev->body == -1) pev->body = RANDOM_LONG(0, kSuitHeads - 1);
  if (pev->body == kSuitDarkBody) pev->skin = 1;
  MonsterInit();
  SetUse(&CTalkMonster::FollowerUse);
}

// Only body 2 wears the dark skin in the suit, not every fourth body.
void CSittingScientist_suit::Spawn() {
  SeatAs(CreatureModel(kSuitModel), kSuitHeads, true);
  if (pev->body == kSuitDarkBody) pev->skin = 1;
}

// The suit's own model whatever the map names, and his skill health.
void CDeadScientist_suit::Spawn() {
  LayAs(kSuitModel, kSuitHeads, "Dead scientist with bad pose\n", gSkillData.sk_scientist_suit_health);
  pev->skin = pev->body == kSuitDarkBody ? 1 : 0;
}
