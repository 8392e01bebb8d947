// The player: spawn through the client's real path, its HUD updates and the
// choice of spawn spots.
#include <cstring>

#include "player_fixture.h"
#include "support/vtable_slot.h"

namespace {


// Pins where these virtuals sit in the table, so a virtual function added or removed ahead of them
// shows up here as shifted numbers.
TEST(PlayerLayout, OwnSlotsFollowTheMonsters) {
  EXPECT_EQ(VtableSlotOf(&CBasePlayer::Jump), 128);
  EXPECT_EQ(VtableSlotOf(&CBasePlayer::PreThink), 130);
  EXPECT_EQ(VtableSlotOf(&CBasePlayer::UpdateClientData), 132);
  EXPECT_EQ(VtableSlotOf(&CBasePlayer::ImpulseCommands), 133);
  // Size of the whole save table over the size of one record gives its number of entries; adding
  // or dropping a saved field changes it.
  EXPECT_EQ(sizeof(CBasePlayer::m_playerSaveData) / sizeof(TYPEDESCRIPTION), 38u);
}

TEST_F(PlayerTest, PutInServerSpawnsAtTheStart) {
  StartLevel(0);
  edict_t *start = AddSpot("info_player_start", "100 200 300");
  CBasePlayer *player = Connect(1, "ann");
  ASSERT_NE(player, nullptr);
  entvars_t *pev = player->pev;
  EXPECT_STREQ(STRING(pev->classname), "player");
  // The player is put one unit above the spot: z 300 becomes 301.
  EXPECT_EQ(pev->origin, Vector(100, 200, 301));
  EXPECT_EQ(pev->health, 100);
  EXPECT_EQ(pev->movetype, MOVETYPE_WALK);
  EXPECT_EQ(pev->solid, SOLID_SLIDEBOX);
  EXPECT_EQ(pev->flags & FL_CLIENT, FL_CLIENT);
  EXPECT_EQ(pev->maxs, Vector(16, 16, 36));
  EXPECT_EQ(pev->view_ofs, Vector(0, 0, 28));
  EXPECT_EQ(pev->effects & EF_NOINTERP, EF_NOINTERP);
  EXPECT_EQ(player->m_iSprayFrames, -1);
  EXPECT_EQ(player->m_iAutoWeaponSwitch, 1) << "no preference given";
  EXPECT_EQ(host.physicsInfo(1), "\\slj\\0\\vt\\1\\fr\\1\\bj\\0");
  // SetUp cleared this pointer, so a match shows that this spawn recorded the spot it used.
  EXPECT_EQ(g_pLastSpawn, start);
}

TEST_F(PlayerTest, FirstHudUpdateSendsEverythingOnceInOrder) {
  StartLevel(0);
  AddSpot("info_player_start", "0 0 0");
  CBasePlayer *player = Connect(1, "ann");
  // Only this ammunition slot is filled, so a single AmmoX message ends the list below; 300 is
  // also beyond the 254 that goes out.
  player->m_rgAmmo[3] = 300;
  // Drops what connecting sent, leaving only the messages of the update under test.
  messages.clear();

  player->UpdateClientData();
  // The checks below pick messages by their position here, such as d[6] for Health, so a name
  // inserted or moved shifts those indices too.
  const std::vector<std::string> expected = {"ResetHUD", "InitHUD", "Flashlight", "Geiger",  "HideWeapon",
                                             "SetFOV",   "Health",  "Battery",    "Damage",  "FlashBat",
                                             "Train",    "AmmoX"};
  EXPECT_EQ(Names(), expected);
  for (const auto &m : messages.messages) EXPECT_EQ(m.client, 1);
  const auto d = Decoded();
  EXPECT_EQ(d[2].integer("battery"), 99);
  EXPECT_EQ(d[6].integer("health"), 100);
  EXPECT_EQ(d[8].integer("bits"), 0);
  EXPECT_EQ(d[9].integer("battery"), 100) << "off: charging";
  EXPECT_EQ(d[11].integer("type"), 3);
  EXPECT_EQ(d[11].integer("amount"), 254);
  EXPECT_EQ(player->m_iLastObserverMode, 3);
  // SetUp raised this flag and the first update lowers it, which is why the respawn further down
  // gets ResetHUD without InitHUD.
  EXPECT_EQ(gInitHUD, 0);

  messages.clear();
  player->UpdateClientData();
  EXPECT_TRUE(messages.messages.empty()) << "nothing changed";

  // A respawned player resets the HUD but does not initialise it again.
  player->Spawn();
  messages.clear();
  player->UpdateClientData();
  const auto names = Names();
  EXPECT_EQ(names.front(), "ResetHUD");
  EXPECT_EQ(std::count(names.begin(), names.end(), "InitHUD"), 0);
}

TEST_F(PlayerTest, HealthAndAmmunitionAreClampedOnTheWire) {
  StartLevel(0);
  AddSpot("info_player_start", "0 0 0");
  CBasePlayer *player = Connect(1, "ann");
  // Flushes the initial HUD state, so that later updates send only what changed.
  player->UpdateClientData();
  // Fractions are cut, 57.9 to 57, yet 0.4 shows as 1 so that a living player does not read as
  // dead. Neighbouring rows show different values (1, 255, 0, 1, 57), since an update that finds
  // no change sends nothing.
  const struct {
    float health;
    int shown;
  } health[] = {{0.4f, 1}, {300, 255}, {-5, 0}, {1, 1}, {57.9f, 57}};
  for (const auto &c : health) {
    player->pev->health = c.health;
    messages.clear();
    player->UpdateClientData();
    const auto sent = messages.decodedNamed("Health");
    ASSERT_EQ(sent.size(), 1u) << c.health;
    EXPECT_EQ(sent[0].integer("health"), c.shown) << c.health;
  }
  player->pev->armorvalue = 150;
  messages.clear();
  player->UpdateClientData();
  EXPECT_EQ(messages.decodedNamed("Battery").at(0).integer("armor"), 150);

  // The ceiling is 254, not 255. Both 255 and 1000 go out as 254, yet the second still sends a
  // message: a change is judged by the real count, not by the clamped one.
  const struct {
    int amount, shown;
  } ammo[] = {{255, 254}, {1000, 254}, {-3, 0}, {12, 12}};
  for (const auto &c : ammo) {
    player->m_rgAmmo[5] = c.amount;
    messages.clear();
    player->SendAmmoUpdate();
    const auto sent = messages.decodedNamed("AmmoX");
    ASSERT_EQ(sent.size(), 1u) << c.amount;
    EXPECT_EQ(sent[0].integer("amount"), c.shown) << c.amount;
  }
}

TEST_F(PlayerTest, DamageComesFromTheInflictorOrThePlayer) {
  StartLevel(0);
  AddSpot("info_player_start", "10 20 30");
  CBasePlayer *player = Connect(1, "ann");
  player->UpdateClientData();
  edict_t *thing = host.createEntity();
  thing->v.origin = Vector(500, 0, 0);
  player->pev->dmg_take = 12.7f;
  // With no object behind the inflictor's edict, the position sent falls back to the player's own:
  // x is 10 rather than 500, and z is 30 plus the spawn's one-unit lift.
  player->pev->dmg_inflictor = thing;  // no game object there
  player->m_bitsDamageType = 2 | 0x4000;
  messages.clear();
  player->UpdateClientData();
  const auto damage = messages.decodedNamed("Damage");
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].integer("health"), 12);
  EXPECT_EQ(damage[0].integer("x"), 10);
  EXPECT_EQ(damage[0].integer("z"), 31);
  EXPECT_EQ(damage[0].integer("bits"), 0x4000) << "a bullet is not shown on the HUD";
  EXPECT_EQ(player->m_bitsDamageType, 0x4000) << "time-based bits stay";
  // The hit is used up once sent, so the next update does not report it again.
  EXPECT_EQ(player->pev->dmg_take, 0);
}

TEST_F(PlayerTest, SmallServicesAndPreferences) {
  StartLevel(0);
  AddSpot("info_player_start", "0 0 0");
  CBasePlayer *player = Connect(1, "ann");
  // Counts from 1 to 7 are kept; 0 and 8 fall just outside and are stored as -1.
  const struct {
    int frames, kept;
  } frames[] = {{8, -1}, {0, -1}, {1, 1}, {7, 7}};
  for (const auto &f : frames) {
    player->SetCustomDecalFrames(f.frames);
    EXPECT_EQ(player->GetCustomDecalFrames(), f.kept) << f.frames;
  }
  char info[64] = "\\cl_autowepswitch\\0";
  player->SetPrefsFromUserinfo(info);
  EXPECT_EQ(player->m_iAutoWeaponSwitch, 0);
  char none[8] = "";
  player->SetPrefsFromUserinfo(none);
  EXPECT_EQ(player->m_iAutoWeaponSwitch, 1);

  player->EnableControl(0);
  EXPECT_TRUE(player->pev->flags & FL_FROZEN);
  player->EnableControl(1);
  EXPECT_FALSE(player->pev->flags & FL_FROZEN);
  EXPECT_EQ(player->Classify(), CLASS_PLAYER);
  EXPECT_EQ(player->ObjectCaps(), 0);
  player->StopSneaking();
  EXPECT_FALSE(player->IsSneaking());
  player->StartSneaking();
  EXPECT_TRUE(player->IsSneaking());
}

// --- spawn spots ------------------------------------------------------------------

TEST_F(PlayerTest, DeathmatchSingleSpotTelefragsWhoeverStandsThere) {
  StartLevel(1);
  AddSpot("info_player_deathmatch", "0 0 100");
  CBasePlayer *first = Connect(1, "ann");
  EXPECT_EQ(first->pev->origin, Vector(0, 0, 101)) << "found by the circular visit";
  // The only spot is occupied, so the second player is placed there anyway and the first one dies.
  CBasePlayer *second = Connect(2, "bo");
  EXPECT_EQ(second->pev->origin, Vector(0, 0, 101));
  EXPECT_NE(first->pev->deadflag, DEAD_NO) << "telefragged";
  EXPECT_EQ(second->pev->deadflag, DEAD_NO);
  EXPECT_EQ(second->pev->health, 100);
}

TEST_F(PlayerTest, DeathmatchSpotAtTheOriginIsOnlyTheLastResort) {
  StartLevel(1);
  AddSpot("info_player_deathmatch", "0 0 0");
  AddSpot("info_player_deathmatch", "500 0 0");
  // Fixes the random draw, so that the walk over the spots starts at the same place on each run.
  host.scriptedLongs = {1};
  CBasePlayer *player = Connect(1, "ann");
  // The free spot at the origin was passed over for the other one.
  EXPECT_EQ(player->pev->origin, Vector(500, 0, 1));

  // With the other spot taken, the walk's first spot is the last resort, even
  // at the origin; nobody stands there to be telefragged.
  host.scriptedLongs = {1};
  CBasePlayer *other = Connect(2, "bo");
  EXPECT_EQ(other->pev->origin, Vector(0, 0, 1));
  EXPECT_FALSE(player->HasMemory(MEM_KILLED));
}

TEST_F(PlayerTest, LevelWithoutSpotsGivesTheWorld) {
  for (float deathmatch : {0.0f, 1.0f}) {
    StartLevel(deathmatch);
    // Without this, the alert from the first mode could satisfy the check in the second.
    host.clearAlerts();
    CBasePlayer *player = Connect(1, "ann");
    EXPECT_TRUE(host.hasAlert("PutClientInServer: no info_player_start on level\n")) << deathmatch;
    // The world entity stands in for the missing spot: its zero origin plus the usual one unit.
    EXPECT_EQ(player->pev->origin, Vector(0, 0, 1));
    // Frees slot 1 for the next mode's connection.
    host.disconnectClient(1);
  }
}

TEST_F(PlayerTest, NamedStartSpotWins) {
  StartLevel(0);
  AddSpot("info_player_start", "1 1 1");
  AddSpot("info_player_start", "7 7 7", "gate");
  // Must be set before connecting, because the spot is chosen during the connection.
  gpGlobals->start_spot = host.allocString("gate");
  CBasePlayer *player = Connect(1, "ann");
  gpGlobals->start_spot = 0;
  // The unnamed spot was added first and would have given 1 1 2, so the name decides and not the
  // order.
  EXPECT_EQ(player->pev->origin, Vector(7, 7, 8));
}

}  // namespace
