// The player's "PLAYER" record after the monster's, and the fix-ups of a
// restore: the ducked hull, the physics keys and the landmark fallback.
#include "player.h"
#include "save_fixture.h"

namespace {

vt::host::HostConfig TwoClients() {
  vt::host::HostConfig config;
  config.max_clients = 2;
  return config;
}

class PlayerSaveTest : public SaveFixture {
 protected:
  // A level's world forgets the last spawn spot; these tests run without one,
  // and an earlier test's host is gone.
  PlayerSaveTest() : SaveFixture(TwoClients()) { g_pLastSpawn = nullptr; }

  CBasePlayer *PlayerIn(int slot) {
    edict_t *e = host.edict(slot);
    e->free = 0;
    return GetClassPtr(reinterpret_cast<CBasePlayer *>(&e->v));
  }

  // Saves one player into the block and restores it into another.
  int RoundTrip(CBasePlayer *from, CBasePlayer *to, int use_landmark) {
    AddRow(from->edict());
    CSave save(&block);
    EXPECT_TRUE(from->Save(save));
    Rewind();
    table[0].edict = to->edict();
    block.use_landmark = use_landmark;
    std::snprintf(block.landmark_name, sizeof(block.landmark_name), "%s", "gate");
    host.globals().save_data = &block;
    CRestore restore(&block);
    const int status = to->Restore(restore);
    host.globals().save_data = nullptr;
    return status;
  }
};

}  // namespace

TEST_F(PlayerSaveTest, DuckedPlayerKeepsItsHullAndSavedFields) {
  CBasePlayer *from = PlayerIn(1);
  from->pev->flags |= FL_DUCKING;
  from->pev->v_angle = Vector(10, 90, 15);
  from->m_iFOV = 30;
  from->m_fLongJump = 1;
  from->m_rgAmmo[4] = 17;
  from->m_iHideHUD = HIDEHUD_FLASHLIGHT;
  from->m_rgSuitPlayList[3] = 99;
  from->m_flFlashLightTime = 0;
  from->m_iSprayFrames = 5;
  from->m_iDeathCount = 3;  // not saved

  CBasePlayer *to = PlayerIn(2);
  to->pev->flags = from->pev->flags;  // entity variables travel in their own record
  to->pev->v_angle = from->pev->v_angle;
  ASSERT_TRUE(RoundTrip(from, to, 1));

  EXPECT_EQ(to->pev->mins, Vector(-16, -16, -18));
  EXPECT_EQ(to->pev->maxs, Vector(16, 16, 18));
  EXPECT_EQ(to->m_iFOV, 30);
  EXPECT_EQ(to->m_rgAmmo[4], 17);
  EXPECT_EQ(to->m_iHideHUD, HIDEHUD_FLASHLIGHT);
  EXPECT_EQ(to->m_rgSuitPlayList[3], 99);
  EXPECT_EQ(to->m_iDeathCount, 0);
  EXPECT_EQ(to->m_iSprayFrames, -1);
  EXPECT_EQ(to->m_flFlashLightTime, 1) << "a stopped battery steps again";
  EXPECT_EQ(to->pev->angles, Vector(10, 90, 0));
  EXPECT_EQ(to->pev->fixangle, 1);
  EXPECT_EQ(to->m_bloodColor, BLOOD_COLOR_RED);
  const std::string physics = g_engfuncs.physics_info_string(to->edict());
  EXPECT_NE(physics.find("\\slj\\1"), std::string::npos) << physics;
  EXPECT_NE(physics.find("\\vt\\1"), std::string::npos) << physics;
  EXPECT_EQ(AlertCount("No Landmark:gate\n"), 0);
}

TEST_F(PlayerSaveTest, WithoutLandmarkThePlayerGoesToASpawnSpot) {
  CBasePlayer *from = PlayerIn(1);
  edict_t *spot = host.createNamedEntity("info_player_start");
  ASSERT_EQ(spot, nullptr) << "names resolve only in a loaded library";
  edict_t *start = host.createEntity();
  start->v.classname = ALLOC_STRING("info_player_start");
  GetClassPtr(reinterpret_cast<CPointEntity *>(&start->v));
  start->v.origin = Vector(40, 50, 60);
  start->v.angles = Vector(0, 180, 0);

  CBasePlayer *to = PlayerIn(2);
  ASSERT_TRUE(RoundTrip(from, to, 0));
  EXPECT_EQ(AlertCount("No Landmark:gate\n"), 1);
  EXPECT_EQ(to->pev->origin, Vector(40, 50, 61));
  EXPECT_EQ(to->pev->mins, Vector(-16, -16, -36));
}
