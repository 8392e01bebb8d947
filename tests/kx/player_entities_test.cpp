// The framework's entities that act on the player: the freeze, the status
// icon on the HUD and the weapon strip with its keep mask and amounts.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kx_fixture.h"
#include "movewith.h"
#include "weapons.h"

extern "C" void player_freeze(entvars_t *pev);
extern "C" void player_loadsaved(entvars_t *pev);
extern "C" void hud_sprite(entvars_t *pev);
extern "C" void player_weaponstrip(entvars_t *pev);
extern "C" void info_intermission(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" void weapon_9mmhandgun(entvars_t *pev);
extern "C" void weapon_357(entvars_t *pev);
extern "C" void weapon_shotgun(entvars_t *pev);
extern "C" void weapon_hornetgun(entvars_t *pev);
extern "C" void weapon_handgrenade(entvars_t *pev);

namespace {

class KxPlayerEntitiesTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["player_freeze"] = player_freeze;
    factories["player_loadsaved"] = player_loadsaved;
    factories["hud_sprite"] = hud_sprite;
    factories["info_intermission"] = info_intermission;
    factories.insert({{"player_weaponstrip", player_weaponstrip}, {"weapon_crowbar", weapon_crowbar},
                      {"weapon_9mmhandgun", weapon_9mmhandgun}, {"weapon_357", weapon_357},
                      {"weapon_shotgun", weapon_shotgun}, {"weapon_hornetgun", weapon_hornetgun},
                      {"weapon_handgrenade", weapon_handgrenade}});
  }
  CBasePlayer *Ann() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1))); }
  bool Frozen() { return (Ann()->pev->flags & FL_FROZEN) != 0; }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.1f) host.runFrame(0.1f);
  }
};

// The reload of a lost game takes the keys every entity takes: it rides its
// parent, keeps its light style and stays out of the skills it skips.
TEST_F(KxPlayerEntitiesTest, TheReloadTakesTheKeysOfEveryEntity) {
  const auto report = Start({{{"classname", "player_loadsaved"}, {"targetname", "reload"}, {"movewith", "lift"},
                              {"style", "7"}, {"origin", "0 0 16"}},
                             {{"classname", "player_loadsaved"}, {"targetname", "skipped"}, {"skill", "7"}},
                             Recorder("lift")});
  CBaseEntity *reload = Named("reload");
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(reload->m_iStyle, 7);
  UTIL_AssignOrigin(Named("lift"), Vector(0, 0, 38));
  EXPECT_EQ(reload->pev->origin, Vector(0, 0, 54));
  EXPECT_EQ(Named("skipped"), nullptr) << "skipped at every skill";
  EXPECT_EQ(report.refused.size(), 1u);
}

TEST_F(KxPlayerEntitiesTest, TheFreezeTogglesOrHoldsForItsDelay) {
  StartWithPlayer({{{"classname", "player_freeze"}, {"targetname", "ice"}},
                   {{"classname", "player_freeze"}, {"targetname", "timed"}, {"delay", "3"}}});
  CBaseEntity *ice = Named("ice");
  CBaseEntity *timed = Named("timed");
  ASSERT_TRUE(ice && timed);
  CBasePlayer *ann = Ann();
  ann->pev->velocity = Vector(200, 0, 0);

  ice->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(ann->pev->velocity, Vector(0, 0, 0));
  ice->Use(ann, ann, USE_ON, 0);
  EXPECT_TRUE(Frozen()) << "on against a frozen player does nothing";
  ice->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_FALSE(Frozen());
  ice->Use(ann, ann, USE_OFF, 0);
  EXPECT_FALSE(Frozen()) << "off against a free player does nothing";
  EXPECT_EQ(ice->GetState(), STATE_OFF);

  timed->Use(ann, ann, USE_TOGGLE, 0);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(timed->GetState(), STATE_ON);
  Run(2.5f);
  EXPECT_TRUE(Frozen());
  Run(1.0f);
  EXPECT_FALSE(Frozen()) << "let go after 3 s";
  EXPECT_EQ(timed->GetState(), STATE_OFF);
}

TEST_F(KxPlayerEntitiesTest, TheHudSpriteShowsItselfOrWaitsForItsUse) {
  const std::string longName(100, 'x');
  StartWithPlayer({{{"classname", "hud_sprite"}, {"model", "dmg_rad"}, {"rendercolor", "255 16 0"}},
                   {{"classname", "hud_sprite"}, {"model", longName}, {"targetname", "icon"}}});
  messages.clear();
  Run(1.5f);
  EXPECT_TRUE(messages.decodedNamed("StatusIcon").empty());
  Run(1.0f);
  auto icons = messages.decodedNamed("StatusIcon");
  ASSERT_EQ(icons.size(), 1u) << "the untargeted icon, 2 s after the start";
  EXPECT_EQ(icons[0].integer("state"), 1);
  EXPECT_EQ(icons[0].text("sprite"), "dmg_rad");
  EXPECT_EQ(icons[0].integer("r"), 255);
  EXPECT_EQ(icons[0].integer("g"), 16);

  CBaseEntity *icon = Named("icon");
  ASSERT_NE(icon, nullptr);
  std::vector<int64_t> states;
  for (USE_TYPE type : {USE_ON, USE_ON, USE_TOGGLE, USE_OFF}) {
    messages.clear();
    icon->Use(Ann(), Ann(), type, 0);
    icons = messages.decodedNamed("StatusIcon");
    ASSERT_EQ(icons.size(), 1u) << "whatever the toggle";
    states.push_back(icons[0].integer("state"));
    EXPECT_LT(icons[0].text("sprite").size(), longName.size()) << "the name is bounded";
  }
  EXPECT_EQ(states, (std::vector<int64_t>{1, 1, 0, 0}));
}

// The player's weapons by class, and the named weapon.
std::set<std::string> Carried(CBasePlayer *player) {
  std::set<std::string> names;
  for (CBasePlayerItem *list : player->m_rgpPlayerItems)
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) names.insert(STRING(item->pev->classname));
  return names;
}
CBasePlayerWeapon *Weapon(CBasePlayer *player, const char *classname) {
  for (CBasePlayerItem *list : player->m_rgpPlayerItems)
    for (CBasePlayerItem *item = list; item; item = item->m_pNext)
      if (FClassnameIs(item->pev, classname)) return item->GetWeaponPtr();
  return nullptr;
}

// Each strip takes from the same outfit: six weapons, the pistol in hand
// with 17 rounds in its clip, the revolver with 6, the shotgun with 4, ten of
// each ammunition.
TEST_F(KxPlayerEntitiesTest, TheWeaponStripKeepsItsMaskAndTakesItsAmounts) {
  const char *const kWeapons[] = {"weapon_crowbar", "weapon_9mmhandgun", "weapon_357", "weapon_shotgun",
                                  "weapon_hornetgun", "weapon_handgrenade"};
  const std::set<std::string> kAll(std::begin(kWeapons), std::end(kWeapons));
  struct Case {
    const char *name;
    Keys keys;
    std::set<std::string> kept;
    bool suit;
    std::map<std::string, int> pools;  // ammunition left
    int pistolClip;                    // when kept
  };
  const Case cases[] = {
      {"nothing", {}, {}, true, {{"9mm", 0}, {"357", 0}, {"buckshot", 0}, {"Hornets", 0}}, 0},
      {"crowbar", {{"spawnflags", "2"}}, {"weapon_crowbar"}, true, {{"9mm", 0}, {"357", 0}}, 0},
      {"suit too", {{"spawnflags", "1"}}, {}, false, {{"9mm", 0}}, 0},
      // The revolver (id 3) and pistol (id 2) stay: their amounts act on the
      // pools and on the clips; -1 leaves a pool but empties a clip. The
      // shotgun goes, its clip (-2 leaves it) handed to the emptied pool.
      {"amounts",
       {{"spawnflags", "12"}, {"bullets", "-1"}, {"magnum", "5"}, {"shotgun", "-2"}, {"hornetgun", "0"}},
       {"weapon_9mmhandgun", "weapon_357"},
       true,
       {{"9mm", 10}, {"357", 5}, {"buckshot", 4}, {"Hornets", 0}},
       0},
      // Hornets to leave keep the hornet gun; a pistol that goes leaves the
      // rest of its clip as the pool.
      {"hornets",
       {{"bullets", "5"}, {"shotgun", "15"}, {"hornetgun", "3"}},
       {"weapon_hornetgun"},
       true,
       {{"9mm", 12}, {"buckshot", 0}, {"Hornets", 7}},
       0},
      // The grenades have no clip: one that goes leaves an empty pool, never
      // a negative one, whatever its amount.
      {"grenades", {{"handgrenades", "-3"}}, {}, true, {{"Hand Grenade", 0}, {"9mm", 0}}, 0},
      {"keep all", {{"spawnflags", "-2"}, {"magnum", "-3"}, {"bullets", "4"}}, kAll, true,
       {{"9mm", 6}, {"357", 10}}, 13},
  };
  std::vector<Keys> map;
  for (const Case &c : cases) {
    Keys keys = c.keys;
    keys.push_back({"classname", "player_weaponstrip"});
    keys.push_back({"targetname", c.name});
    map.push_back(keys);
  }
  StartWithPlayer(map);
  CBasePlayer *ann = Ann();
  ann->pev->weapons |= static_cast<int>(1u << 31);

  for (const Case &c : cases) {
    for (const char *weapon : kWeapons)
      if (!Weapon(ann, weapon)) ann->GiveNamedItem(weapon);
    ASSERT_EQ(Carried(ann), kAll) << c.name;
    for (const char *ammo : {"9mm", "357", "buckshot", "Hornets", "Hand Grenade"})
      ann->m_rgAmmo[ann->GetAmmoIndex(ammo)] = 10;
    Weapon(ann, "weapon_9mmhandgun")->m_iClip = 17;
    Weapon(ann, "weapon_357")->m_iClip = 6;
    Weapon(ann, "weapon_shotgun")->m_iClip = 4;
    ann->SelectItem("weapon_9mmhandgun");
    ASSERT_EQ(ann->m_pActiveItem, Weapon(ann, "weapon_9mmhandgun")) << c.name;
    ann->pev->weapons |= static_cast<int>(1u << 31);
    messages.clear();

    FireTargets(c.name, ann, ann, USE_TOGGLE, 0);

    EXPECT_EQ(Carried(ann), c.kept) << c.name;
    int expectedBits = c.suit ? static_cast<int>(1u << 31) : 0;
    for (CBasePlayerItem *list : ann->m_rgpPlayerItems)
      for (CBasePlayerItem *item = list; item; item = item->m_pNext) expectedBits |= item->WeaponBit();
    EXPECT_EQ(ann->pev->weapons, expectedBits) << c.name;
    for (const auto &[ammo, left] : c.pools)
      EXPECT_EQ(ann->m_rgAmmo[ann->GetAmmoIndex(ammo.c_str())], left) << c.name << " " << ammo;
    const bool pistolKept = c.kept.count("weapon_9mmhandgun") > 0;
    // The weapons kept report themselves; the cleared display has no weapon.
    std::vector<vt::host::DecodedMessage> cleared;
    for (const auto &m : messages.decodedNamed("CurWeapon"))
      if (m.integer("id") == 0) cleared.push_back(m);
    if (pistolKept) {
      EXPECT_EQ(ann->m_pActiveItem, Weapon(ann, "weapon_9mmhandgun")) << c.name;
      EXPECT_EQ(Weapon(ann, "weapon_9mmhandgun")->m_iClip, c.pistolClip) << c.name;
      EXPECT_TRUE(cleared.empty()) << c.name;
    } else {
      EXPECT_EQ(ann->m_pActiveItem, nullptr) << c.name;
      EXPECT_EQ(ann->pev->viewmodel, 0) << c.name;
      ASSERT_EQ(cleared.size(), 1u) << c.name;
      EXPECT_EQ(cleared[0].integer("state"), 0);
      EXPECT_EQ(cleared[0].integer("clip"), 0);
    }
  }
}

// Two seconds in, the intermission spot looks at its target, found through
// the framework's aliases (which the engine's search does not know).
TEST_F(KxPlayerEntitiesTest, TheIntermissionSpotLooksAtItsTargetThroughAnAlias) {
  Start({{{"classname", "info_intermission"}, {"targetname", "spot"}, {"target", "*view"}, {"origin", "0 0 0"}},
         {{"classname", "info_alias"}, {"targetname", "view"}, {"target", "mark"}},
         {{"classname", "test_recorder"}, {"targetname", "mark"}, {"origin", "0 100 100"}}});
  CBaseEntity *spot = Named("spot");
  ASSERT_NE(spot, nullptr);
  Run(1.5f);
  EXPECT_EQ(spot->pev->v_angle, Vector(0, 0, 0)) << "not yet";
  Run(1);
  EXPECT_NEAR(spot->pev->v_angle.y, 90, 0.01f);
  EXPECT_NEAR(spot->pev->v_angle.x, -45, 0.01f) << "up, as a view pitches";
}

}  // namespace
