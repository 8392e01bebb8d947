// The alien world's plants in a level: light plants close while a player is
// near, trees strike what steps in front of them, hair sways and spores and
// their hulls stand firm.
#include <algorithm>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "turret.h"
#include "xen.h"

namespace {

using XenTest = MonsterLevel;

TEST_F(XenTest, ALightPlantStaysClosedWhileAPlayerIsNearAndOpensFiveSecondsAfter) {
  // The player starts inside the plant, so it closes at once. A waiting turret serves as the lamp
  // because its think pointer shows whether it was switched on.
  CBasePlayer *player = StartLevel({{{"classname", "xen_plantlight"}, {"origin", "0 0 0"}, {"target", "lamp"}},
                                    {{"classname", "monster_turret"}, {"targetname", "lamp"}, {"origin", "600 600 16"}}},
                                   Vector(0, 0, 37));
  // Hides the player from the turret's sight; the plant must still close for him.
  player->pev->flags |= FL_NOTARGET;
  auto *plant = All<CXenPLight>("xen_plantlight").at(0);
  CBaseTurret *lamp = All<CBaseTurret>("monster_turret").at(0);
  CBaseEntity *glow = plant->m_pGlow;
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->pev->aiment, plant->edict());
  EXPECT_EQ(glow->pev->body, 1) << "at the bulb's attachment";

  ASSERT_TRUE(FramesUntil(30, [&] { return plant->GetActivity() == ACT_CROUCHIDLE; }));
  EXPECT_TRUE(glow->pev->effects & EF_NODRAW);
  // Longer than the plant takes to open once left alone, as the wait of at most 80 frames below
  // shows. Staying closed therefore means the player's presence keeps putting the opening off.
  Frames(80);
  EXPECT_EQ(plant->GetActivity(), ACT_CROUCHIDLE) << "kept closed by the player standing in it";
  EXPECT_EQ(lamp->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_DoNothing)) << "off stays off";

  UTIL_SetOrigin(player->pev, Vector(-600, -600, 37));
  // The five seconds are counted from the moment he leaves, not from when the plant closed.
  const float left = gpGlobals->time;
  // ACT_STAND is the opening movement; the plant settles into ACT_IDLE only after it.
  ASSERT_TRUE(FramesUntil(80, [&] { return plant->GetActivity() == ACT_STAND; }));
  // The tolerance allows for the plant acting only on whole frames and think intervals.
  EXPECT_NEAR(gpGlobals->time - left, 5, 0.25f);
  EXPECT_FALSE(glow->pev->effects & EF_NODRAW);
  EXPECT_EQ(lamp->m_pfnThink, static_cast<BASEPTR>(&CBaseTurret::Deploy)) << "its targets fire on";
  EXPECT_TRUE(FramesUntil(30, [&] { return plant->GetActivity() == ACT_IDLE; }));
}

TEST_F(XenTest, ATreeStrikesAPlayerWhoStepsInFrontOfIt) {
  CBasePlayer *player = StartLevel({{{"classname", "xen_tree"}, {"origin", "0 0 0"}}}, Vector(64, 0, 37));
  // Ends in the frame of the first blow, so the damage and sounds below belong to one strike: 100
  // - 25 = 75.
  ASSERT_TRUE(FramesUntil(30, [&] { return player->pev->health < 100; }));
  EXPECT_EQ(player->pev->health, 75);
  EXPECT_EQ(Heard("zombie/claw_miss"), 1) << "the swing";
  EXPECT_EQ(Heard("zombie/claw_strike"), 1) << "the blow";
}

TEST_F(XenTest, AShotTreeStrikesButNeverDiesAndHurtsAtMostEightAndNothingItOwns) {
  std::vector<MapKeys> map = {{{"classname", "xen_tree"}, {"origin", "0 0 0"}}};
  // Nine zombies in a grid of three by three, 2 units apart: x is 60, 62 or 64 and y is -2, 0 or
  // 2. They overlap so that all of them are within reach of a single strike.
  for (int i = 0; i < 9; ++i)
    map.push_back({{"classname", "monster_zombie"}, {"origin", Text(Vector(60 + 2 * (i % 3), -2 + 2 * (i / 3), 8))}});
  CBasePlayer *player = StartLevel(map, Vector(-900, -900, 37));
  // The player only serves as the source of the damage; far away and unnoticed, he does not draw
  // the zombies off.
  player->pev->flags |= FL_NOTARGET;
  auto *tree = All<CXenTree>("xen_tree").at(0);
  const auto zombies = All("monster_zombie");
  // Counts zombies below 50, their full health, so it has to be reset before another strike is
  // measured.
  const auto hurt = [&] {
    return std::count_if(zombies.begin(), zombies.end(), [](CBaseMonster *z) { return z->pev->health < 50; });
  };
  Frames(3);
  const float health = tree->pev->health;
  // A return of 0 and unchanged health show that the tree ignores the damage, yet the hit still
  // sets off its strike.
  EXPECT_EQ(tree->TakeDamage(player->pev, player->pev, 1000, DMG_BULLET), 0);
  EXPECT_EQ(tree->pev->health, health);
  EXPECT_EQ(tree->GetActivity(), ACT_MELEE_ATTACK1);
  ASSERT_TRUE(FramesUntil(30, [&] { return hurt() > 0; }));
  EXPECT_EQ(hurt(), 8);
  // Each zombie is either untouched or hit exactly once, 50 - 25 = 25; none takes two blows from
  // one strike.
  for (CBaseMonster *z : zombies) EXPECT_TRUE(z->pev->health == 50 || z->pev->health == 25);

  for (size_t i = 0; i < zombies.size(); ++i) {
    zombies[i]->pev->health = 50;
    // All but the first now belong to the tree. Eight targets would fit into one strike, so only
    // ownership can spare them.
    if (i > 0) zombies[i]->pev->owner = tree->edict();
  }
  // Waits for the first strike to finish, so the next hit starts a new one and the count is not
  // mixed with the old.
  ASSERT_TRUE(FramesUntil(30, [&] { return tree->GetActivity() == ACT_IDLE; }));
  tree->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  ASSERT_TRUE(FramesUntil(30, [&] { return hurt() > 0; }));
  // Two more frames give a wrongly hurt zombie time to show up in the count.
  Frames(2);
  EXPECT_EQ(hurt(), 1);
  EXPECT_EQ(zombies[0]->pev->health, 25);
}

struct SporeCase {
  const char *classname;
  int skin;
  const char *model;
  Vector mins, maxs;
};

// The skin is also the index of the spore's model: 0 small, 1 medium, 2 large. The large box
// begins at height 110, so it covers only the cap and leaves the stem to separate hulls.
const SporeCase kSpores[] = {
    {"xen_spore_small", 0, "models/fungus(small).mdl", Vector(-16, -16, 0), Vector(16, 16, 64)},
    {"xen_spore_medium", 1, "models/fungus.mdl", Vector(-40, -40, 0), Vector(40, 40, 120)},
    {"xen_spore_large", 2, "models/fungus(large).mdl", Vector(-48, -48, 110), Vector(48, 48, 240)},
};

TEST_F(XenTest, SporesStandFirmAndTheLargeOneIsShapedByFiveInvisibleHulls) {
  std::vector<MapKeys> map;
  float x = -600;
  for (const SporeCase &c : kSpores) {
    map.push_back({{"classname", c.classname}, {"origin", Text(Vector(x, 0, 0))}});
    // 400 units apart, well over the 96 units of the widest box, so no spore touches its
    // neighbour.
    x += 400;
  }
  StartLevel(map, Vector(-900, -900, 37));
  Frames(3);
  for (const SporeCase &c : kSpores) {
    SCOPED_TRACE(c.classname);
    CBaseEntity *spore = All<CBaseEntity>(c.classname).at(0);
    EXPECT_EQ(spore->pev->skin, c.skin);
    EXPECT_EQ(std::string(STRING(spore->pev->model)), c.model);
    EXPECT_EQ(spore->pev->mins, c.mins);
    EXPECT_EQ(spore->pev->maxs, c.maxs);
    EXPECT_EQ(spore->pev->solid, SOLID_BBOX);
    const float health = spore->pev->health;
    EXPECT_EQ(spore->TakeDamage(Player(1)->pev, Player(1)->pev, 100, DMG_BLAST), 0);
    EXPECT_EQ(spore->pev->health, health);
  }

  CBaseEntity *large = All<CBaseEntity>("xen_spore_large").at(0);
  const auto hulls = All<CBaseEntity>("xen_hull");
  // Fatal on a wrong count, because the loop below also indexes m_hullSizes, one row for each hull
  // in order of creation.
  ASSERT_EQ(hulls.size(), 5u);
  for (size_t i = 0; i < hulls.size(); ++i) {
    CBaseEntity *hull = hulls[i];
    // Facing +x, forward is +x and right is -y.
    const Vector offset(CXenSporeLarge::m_hullSizes[i].x, -CXenSporeLarge::m_hullSizes[i].y, 0);
    EXPECT_LT((hull->pev->origin - (large->pev->origin + offset)).Length(), 0.01f);
    // The engine lets an entity pass through its owner, so hull and spore do not block each other.
    EXPECT_EQ(hull->pev->owner, large->edict());
    EXPECT_EQ(hull->pev->solid, SOLID_BBOX);
    EXPECT_EQ(hull->pev->maxs, Vector(12, 12, 120));
    EXPECT_EQ(hull->pev->rendermode, 2) << "solid but never drawn";
    EXPECT_EQ(hull->pev->renderamt, 0);
    EXPECT_EQ(hull->Classify(), CLASS_PLANT);
  }
}

TEST_F(XenTest, SynchronisedHairStartsTogether) {
  // The first two hairs have the flag that synchronises them. The third lacks it, so its starting
  // frame is left unchecked.
  StartLevel({{{"classname", "xen_hair"}, {"origin", "0 0 0"}, {"spawnflags", "1"}},
              {{"classname", "xen_hair"}, {"origin", "100 0 0"}, {"spawnflags", "1"}},
              {{"classname", "xen_hair"}, {"origin", "200 0 0"}}},
             Vector(-900, -900, 37));
  const auto hairs = All<CBaseEntity>("xen_hair");
  ASSERT_EQ(hairs.size(), 3u);
  for (CBaseEntity *hair : hairs) {
    EXPECT_EQ(hair->pev->framerate, 1);
    EXPECT_EQ(hair->pev->solid, SOLID_NOT);
  }
  // Read before any frame runs, since the animation moves the value on.
  EXPECT_EQ(hairs[0]->pev->frame, 0);
  EXPECT_EQ(hairs[1]->pev->frame, 0);
  Frames(10);
  EXPECT_EQ(hairs[0]->pev->frame, hairs[1]->pev->frame) << "in step";
  // Without this, two hairs standing still at frame 0 would also count as being in step.
  EXPECT_GT(hairs[0]->pev->frame, 0) << "swaying";
}

TEST_F(XenTest, ASavedTreeLightPlantAndSporeComeBackWhole) {
  StartLevel({{{"classname", "xen_tree"}, {"origin", "0 0 0"}},
              {{"classname", "xen_plantlight"}, {"origin", "500 0 0"}},
              {{"classname", "xen_spore_large"}, {"origin", "-500 0 0"}}},
             Vector(-900, -900, 37));
  Frames(3);
  // A skin a damaged save holds outside the spores' model table.
  All<CBaseEntity>("xen_spore_large").at(0)->pev->skin = 7;
  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());
  // The table has rows 0 to 2, so 7 must not be used to look up a model during the load; the spore
  // has to come through with the value unchanged.
  EXPECT_EQ(All<CBaseEntity>("xen_spore_large").at(0)->pev->skin, 7) << "loaded, its model kept";
  auto *tree = All<CXenTree>("xen_tree").at(0);
  CBaseEntity *trigger = tree->m_pTrigger;
  // Checked before use, as the tree has to find its trigger again after the load.
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(FClassnameIs(trigger->pev, "xen_ttrigger"));
  EXPECT_EQ(trigger->pev->owner, tree->edict());
  auto *plant = All<CXenPLight>("xen_plantlight").at(0);
  CBaseEntity *glow = plant->m_pGlow;
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->pev->aiment, plant->edict());
  // Five again, not none and not ten: the load neither loses the hulls nor creates a second set.
  EXPECT_EQ(All<CBaseEntity>("xen_hull").size(), 5u);
}

}  // namespace
