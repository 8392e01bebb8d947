// The framework's save changes: a handler without a name is reported with its
// member and owner, a class pointer to a missing row with its number, and a
// pusher's own think time moves with its local time.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "kx_fixture.h"
#include "save_game.h"
#include "weapons.h"

extern "C" void weapon_9mmhandgun(entvars_t *pev);

namespace {

class CUnnamedThinker : public CBaseEntity {
 public:
  void Unexported() {}
};

class KxSaveTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    buffer.assign(4096, 0);
    tokens.assign(64, nullptr);
    block.base_data = block.current_data = buffer.data();
    block.buffer_size = static_cast<int>(buffer.size());
    block.token_count = static_cast<int>(tokens.size());
    block.tokens = tokens.data();
  }
  void Rewind() {
    block.size = 0;
    block.current_data = block.base_data;
  }
  bool AlertStartsWith(const std::string &prefix) const {
    for (const auto &alert : host.alerts())
      if (alert.text.rfind(prefix, 0) == 0) return true;
    return false;
  }

  std::vector<char> buffer;
  std::vector<char *> tokens;
  SAVERESTOREDATA block{};
};

TEST_F(KxSaveTest, AHandlerWithoutANameIsReportedWithItsOwner) {
  auto *entity = Make<CUnnamedThinker>("test_unnamed", "lamp3");
  entity->SetThink(&CUnnamedThinker::Unexported);
  entity->m_iStyle = 35;
  CSave save(&block);
  EXPECT_EQ(entity->Save(save), 1);
  EXPECT_TRUE(AlertStartsWith("Member \"m_pfnThink\" of \"lamp3\" contains an invalid function pointer 0x"));

  // The rest of the record is there.
  Rewind();
  auto *copy = Make<CBaseEntity>("test_copy");
  CRestore restore(&block);
  restore.ReadEntVars("ENTVARS", copy->pev);
  restore.ReadFields("BASE", copy, CBaseEntity::m_SaveData, 18);
  EXPECT_EQ(copy->m_iStyle, 35);
  EXPECT_EQ(copy->m_pfnThink, nullptr);
}

TEST_F(KxSaveTest, AClassPointerToAMissingRowIsReported) {
  struct Stored {
    int goal;
  };
  TYPEDESCRIPTION asInteger[] = {{ftInteger, "m_pGoalEnt", static_cast<int>(offsetof(Stored, goal)), 1, 0}};
  for (int row : {-1, 57}) {
    host.clearAlerts();
    Rewind();
    Stored stored{row};
    CSave save(&block);
    save.WriteFields("BASE", &stored, asInteger, 1);
    Rewind();
    auto *entity = Make<CBaseEntity>("test_restored");
    entity->m_pGoalEnt = entity;
    CRestore restore(&block);
    restore.ReadFields("BASE", entity, CBaseEntity::m_SaveData, 18);
    EXPECT_EQ(entity->m_pGoalEnt, nullptr) << row;
    EXPECT_EQ(host.hasAlert("## Restore: invalid entitynum 57\n"), row == 57) << row;
  }
}

// A save sets a pusher's local time to the save's time and keeps its think
// delay; the framework's own think time, on the same clock, keeps its delay
// too, with the engine's think time it last wrote. What does not push thinks
// on the level's clock, which a save leaves alone.
TEST_F(KxSaveTest, APushersOwnThinkTimeMovesWithItsLocalTime) {
  for (int movetype : {MOVETYPE_PUSH, MOVETYPE_STEP}) {
    auto *entity = Make<CBaseEntity>("test_mover");
    entity->pev->movetype = movetype;
    entity->pev->ltime = 5;
    entity->pev->nextthink = 7;
    entity->m_fNextThink = 7;
    entity->m_fPevNextThink = 7;
    Rewind();
    block.time = 20;
    host.game().DispatchSave(entity->edict(), &block);
    const float expected = movetype == MOVETYPE_PUSH ? 22 : 7;
    EXPECT_EQ(entity->pev->nextthink, expected) << movetype;
    EXPECT_EQ(entity->m_fNextThink, expected) << movetype;
    EXPECT_EQ(entity->m_fPevNextThink, expected) << movetype;
  }
}

// A loaded game gives the player back what he carried: the record holds his
// weapons, the one in hand and his ammunition, and the weapon its owner.
TEST_F(KxSaveTest, ALoadedPlayerHoldsHisWeaponAgain) {
  factories["weapon_9mmhandgun"] = weapon_9mmhandgun;
  StartWithPlayer();
  auto *ann = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1)));
  ann->GiveNamedItem("weapon_9mmhandgun");
  ASSERT_NE(ann->m_pActiveItem, nullptr);
  const int nine = ann->GetAmmoIndex("9mm");
  ann->m_rgAmmo[nine] = 42;
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  EXPECT_TRUE(report.refused.empty()) << report.refused.front();

  ann = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1)));
  auto *pistol = static_cast<CBasePlayerItem *>(UTIL_FindEntityByClassname(nullptr, "weapon_9mmhandgun"));
  ASSERT_TRUE(ann && pistol);
  EXPECT_EQ(ann->m_pActiveItem, pistol);
  EXPECT_EQ(ann->m_rgpPlayerItems[pistol->iItemSlot()], pistol);
  EXPECT_EQ(pistol->m_pPlayer, ann);
  EXPECT_EQ(ann->m_rgAmmo[nine], 42);
}

}  // namespace
