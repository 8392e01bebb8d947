// The sound list: both chains stay whole through inserts and expiry, client
// slots never expire, and a full list refuses with its two messages.
#include <set>

#include "ai_fixture.h"

namespace {

class SoundListTest : public AiFixture {
 protected:
  // Every slot of a chain, failing on a slot met twice.
  std::vector<int> Walk(int head) {
    std::vector<int> slots;
    std::set<int> seen;
    for (int i = head; CSoundEnt::IsSlot(i); i = pSoundEnt->m_SoundSlots[i].m_iNextSlot) {
      EXPECT_TRUE(seen.insert(i).second) << "slot " << i << " twice";
      if (!seen.count(i) || slots.size() > MAX_WORLD_SOUNDS) break;
      slots.push_back(i);
    }
    return slots;
  }
  // Free and active together hold each of the 64 slots exactly once.
  void ExpectWhole() {
    std::set<int> all;
    for (int i : Walk(CSoundEnt::FreeList())) all.insert(i);
    for (int i : Walk(CSoundEnt::ActiveList())) EXPECT_TRUE(all.insert(i).second) << "slot " << i << " in both";
    EXPECT_EQ(all.size(), static_cast<size_t>(MAX_WORLD_SOUNDS));
  }
};

// A list freed with its level (a level cleared for a load) is no list: what
// asks for it hears nothing rather than reading freed memory.
TEST_F(SoundListTest, AListFreedWithItsLevelIsNoList) {
  CSoundEnt *list = SoundList();
  ASSERT_NE(CSoundEnt::SoundPointerForIndex(0), nullptr);
  host.freeEntity(list->edict());
  EXPECT_EQ(CSoundEnt::SoundPointerForIndex(0), nullptr);
  EXPECT_EQ(CSoundEnt::ActiveList(), SOUNDLIST_EMPTY);
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 500, 1);
}

TEST_F(SoundListTest, ClientsOwnTheFirstSlotsForGood) {
  CSoundEnt *list = SoundList();
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 2);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_FREE), 62);
  EXPECT_EQ(Walk(CSoundEnt::ActiveList()), (std::vector<int>{1, 0}));
  EXPECT_EQ(list->m_SoundSlots[0].m_flExpires, SOUND_NEVER_EXPIRE);
  EXPECT_EQ(CSoundEnt::ClientSoundIndex(host.edict(2)), 1);
  EXPECT_EQ(list->ObjectCaps(), FCAP_DONT_SAVE);
  EXPECT_FLOAT_EQ(list->pev->nextthink, host.globals().time + 1);
  ExpectWhole();

  Frames(100);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 2);
}

TEST_F(SoundListTest, InsertsAndExpiryKeepBothChainsWhole) {
  CSoundEnt *list = SoundList();
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(1, 2, 3), 500, 0.5f);
  const int first = CSoundEnt::ActiveList();
  EXPECT_EQ(list->m_SoundSlots[first].m_vecPosition, Vector(1, 2, 3));
  EXPECT_EQ(list->m_SoundSlots[first].m_iLoudness, 500);
  EXPECT_FLOAT_EQ(list->m_SoundSlots[first].m_flExpires, host.globals().time + 0.5f);
  CSoundEnt::InsertSound(AISOUND_WORLD, Vector(0, 0, 0), 100, 0);  // heard until the next think
  CSoundEnt::InsertSound(AISOUND_DANGER, Vector(0, 0, 0), 100, 3);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 5);
  ExpectWhole();

  // The list thinks one second after spawning, then every 0.3 s.
  Frames(10);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 3);
  ExpectWhole();
  Frames(30);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 2);
  ExpectWhole();
}

TEST_F(SoundListTest, AFullListRefusesWithItsTwoMessages) {
  CSoundEnt *list = SoundList();
  for (int i = 0; i < MAX_WORLD_SOUNDS - 2; ++i) CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 10, 5);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_FREE), 0);
  EXPECT_EQ(AlertCount("Free Sound List is full!\n"), 0);
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 10, 5);
  EXPECT_EQ(AlertCount("Free Sound List is full!\n"), 1);
  EXPECT_EQ(AlertCount("Could not AllocSound() for InsertSound() (DLL)\n"), 1);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), MAX_WORLD_SOUNDS);
  ExpectWhole();
}

TEST_F(SoundListTest, WithoutAListEverythingIsANoOp) {
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 10, 5);
  CSoundEnt::FreeSound(0, -1);
  EXPECT_EQ(CSoundEnt::ActiveList(), SOUNDLIST_EMPTY);
  EXPECT_EQ(CSoundEnt::FreeList(), SOUNDLIST_EMPTY);
  EXPECT_EQ(CSoundEnt::SoundPointerForIndex(0), nullptr);

  SoundList();
  EXPECT_EQ(CSoundEnt::SoundPointerForIndex(64), nullptr);
  EXPECT_EQ(CSoundEnt::SoundPointerForIndex(-1), nullptr);
  EXPECT_EQ(AlertCount("SoundPointerForIndex() - Index too large!\n"), 1);
  EXPECT_EQ(AlertCount("SoundPointerForIndex() - Index < 0!\n"), 1);
  EXPECT_EQ(pSoundEnt->ISoundsInList(7), 1);  // counts the chain from slot 0, a client's, last of the active
  EXPECT_EQ(AlertCount("Unknown Sound List Type!\n"), 1);
}

TEST_F(SoundListTest, TheReportPrintsTheCountsEachThink) {
  RegisterGameCvars();
  console.set("displaysoundlist", "1");
  CSoundEnt *list = SoundList();
  EXPECT_EQ(list->m_fReport, 1);
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 10, 5);
  Frames(10);
  EXPECT_EQ(AlertCount("Soundlist: 3 / 61  (3)\n"), 1);
  Frames(4);
  EXPECT_EQ(AlertCount("Soundlist: 3 / 61  (0)\n"), 1);
}

}  // namespace
