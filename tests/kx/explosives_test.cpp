// The framework's explosives: grenades that shake and glow, thrown weapons
// that go a frame after their last use, the satchel's swapped buttons and
// its limit, and trip mine beams coloured by the server and saved.
#include <gtest/gtest.h>

#include <string>

#include "arsenal.h"
#include "effects.h"
#include "grenade.h"
#include "kx_fixture.h"
#include "satchel.h"
#include "save_game.h"
#include "tripmine.h"
#include "weapons.h"

extern "C" void weapon_handgrenade(entvars_t *pev);
extern "C" void weapon_satchel(entvars_t *pev);
extern "C" void monster_satchel(entvars_t *pev);
extern "C" void weapon_tripmine(entvars_t *pev);
extern "C" void monster_tripmine(entvars_t *pev);
extern "C" void beam(entvars_t *pev);
extern "C" void grenade(entvars_t *pev);
extern "C" void laser_spot(entvars_t *pev);
extern "C" void rpg_rocket(entvars_t *pev);

namespace {

class KxExplosivesTest : public KxFixture {
 protected:
  KxExplosivesTest() : KxFixture(2) {}
  void SetUp() override {
    KxFixture::SetUp();
    factories.insert({{"weapon_handgrenade", weapon_handgrenade}, {"weapon_satchel", weapon_satchel},
                      {"monster_satchel", monster_satchel}, {"weapon_tripmine", weapon_tripmine},
                      {"monster_tripmine", monster_tripmine}, {"beam", beam}, {"grenade", grenade}});
    factories.insert({{"laser_spot", laser_spot}, {"rpg_rocket", rpg_rocket}});
  }

  CBasePlayer *Player() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1))); }

  CBasePlayerWeapon *Give(const char *className) {
    Player()->GiveNamedItem(className);
    return Carried(className);
  }
  CBasePlayerWeapon *Carried(const char *className) {
    for (CBasePlayerItem *list : Player()->m_rgpPlayerItems)
      for (CBasePlayerItem *item = list; item; item = item->m_pNext)
        if (FClassnameIs(item->pev, className)) return item->GetWeaponPtr();
    return nullptr;
  }
  int Count(const char *className) {
    int count = 0;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, className); e;
         e = UTIL_FindEntityByClassname(e, className))
      ++count;
    return count;
  }
};

// A thrown or placed weapon holstered with none left loses its bit at once
// and goes on the next frame, not inside the holster; one with some left
// keeps a pulled pin's throw.
TEST_F(KxExplosivesTest, AnExhaustedWeaponGoesOnTheNextFrame) {
  StartWithPlayer();
  const char *const kinds[] = {"weapon_handgrenade", "weapon_satchel", "weapon_tripmine"};
  for (const char *kind : kinds) {
    SCOPED_TRACE(kind);
    CBasePlayerWeapon *weapon = Give(kind);
    ASSERT_NE(weapon, nullptr);
    Player()->m_rgAmmo[weapon->m_iPrimaryAmmoType] = 0;
    weapon->Holster();
    EXPECT_EQ(Player()->pev->weapons & weapon->WeaponBit(), 0);
    EXPECT_EQ(Carried(kind), weapon) << "still there after the holster";
    RunFrame();
    EXPECT_EQ(Carried(kind), nullptr) << "gone on the next frame";
  }

  auto *grenade = static_cast<CHandGrenade *>(Give("weapon_handgrenade"));
  ASSERT_NE(grenade, nullptr);
  Player()->m_rgAmmo[grenade->m_iPrimaryAmmoType] = 3;
  grenade->m_flStartThrow = 4;
  grenade->m_flReleaseThrow = 5;
  grenade->Holster();
  EXPECT_FLOAT_EQ(grenade->m_flStartThrow, 4);
  EXPECT_FLOAT_EQ(grenade->m_flReleaseThrow, 5);
  RunFrame();
  EXPECT_EQ(Carried("weapon_handgrenade"), grenade);
}

// The satchel's primary throws the first charge and then sets off the
// player's charges; its secondary throws more while they are out.
TEST_F(KxExplosivesTest, TheSatchelsButtonsAreSwapped) {
  StartWithPlayer();
  auto *satchel = static_cast<CSatchel *>(Give("weapon_satchel"));
  ASSERT_NE(satchel, nullptr);
  Player()->m_rgAmmo[satchel->m_iPrimaryAmmoType] = 3;
  satchel->PrimaryAttack();
  EXPECT_EQ(satchel->m_chargeReady, 1);
  satchel->SecondaryAttack();
  EXPECT_EQ(Count("monster_satchel"), 2);
  EXPECT_EQ(Player()->m_rgAmmo[satchel->m_iPrimaryAmmoType], 1);
  satchel->PrimaryAttack();
  EXPECT_EQ(satchel->m_chargeReady, 2);
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_satchel"); e;
       e = UTIL_FindEntityByClassname(e, "monster_satchel"))
    EXPECT_EQ(e->m_pfnThink, static_cast<BASEPTR>(&CGrenade::Detonate)) << "set off";
  satchel->PrimaryAttack();
  satchel->SecondaryAttack();
  EXPECT_EQ(Count("monster_satchel"), 2) << "nothing while just set off";
}

// With "satchelfix" in multiplayer a player with charges out holds at most
// ten satchels and charges together: 6 and 4 refuse another satchel, 5 and
// 4 take it.
TEST_F(KxExplosivesTest, SatchelfixCountsChargesOutWithThoseHeld) {
  console.set("deathmatch", "1");
  StartWithPlayer();
  auto *held = static_cast<CSatchel *>(Give("weapon_satchel"));
  ASSERT_NE(held, nullptr);
  CBasePlayer *player = Player();
  for (int i = 0; i < 4; ++i)
    CBaseEntity::Create("monster_satchel", player->pev->origin + Vector(64.0f * i, 0, 0), Vector(0, 0, 0),
                        player->edict());
  held->m_chargeReady = 1;
  CBaseEntity *another = CBaseEntity::Create("weapon_satchel", Vector(0, 0, 0), Vector(0, 0, 0));
  ASSERT_NE(another, nullptr);
  auto *pickup = static_cast<CBasePlayerItem *>(another);
  player->m_rgAmmo[held->m_iPrimaryAmmoType] = 6;
  EXPECT_EQ(pickup->AddDuplicate(held), 0);
  player->m_rgAmmo[held->m_iPrimaryAmmoType] = 5;
  EXPECT_NE(pickup->AddDuplicate(held), 0);
}

// A grenade tumbles with a light; the float, swim and walk contents do not
// slow it as water does; its explosion shakes the screens near it twice.
TEST_F(KxExplosivesTest, GrenadesGlowAreNotSlowedInDeepContentsAndShake) {
  StartWithPlayer();
  struct Case {
    int watertype;
    float speed;
  } const cases[] = {{CONTENTS_WATER, 50}, {CONTENTS_FLOAT, 100}, {CONTENTS_SWIM, 100}, {CONTENTS_WALK, 100}};
  for (const Case &c : cases) {
    CGrenade *g = CGrenade::ShootTimed(nullptr, Vector(0, 0, 0), Vector(100, 0, 0), 3);
    ASSERT_NE(g, nullptr);
    g->pev->waterlevel = 1;
    g->pev->watertype = c.watertype;
    g->TumbleThink();
    EXPECT_FLOAT_EQ(g->pev->velocity.x, c.speed) << c.watertype;
    EXPECT_EQ(g->pev->effects, 64);
    UTIL_Remove(g);
  }

  CGrenade *g = CGrenade::ShootTimed(nullptr, Player()->pev->origin + Vector(0, 0, 500), Vector(0, 0, 0), 3);
  ASSERT_NE(g, nullptr);
  Player()->pev->flags |= FL_ONGROUND;  // a shake reaches those standing
  messages.clear();
  g->Explode(Vector(0, 0, 0), Vector(0, 0, 0));
  EXPECT_EQ(messages.decodedNamed("ScreenShake").size(), 2u);
}

// A trip mine's beam takes the server's colour and brightness when it is
// made, is no temporary beam, and is the same beam after a load.
TEST_F(KxExplosivesTest, ATripMinesBeamIsColouredByTheServerAndSaved) {
  console.set("mp_minecolorred", "250");
  console.set("mp_minecolorgreen", "20.7");
  console.set("mp_minecolorblue", "5");
  console.set("mp_tripmine", "0");
  StartWithPlayer();
  host.edict(0)->v.solid = SOLID_BSP;
  host.worldBoxes.push_back({Vector(-40, -64, -64), Vector(-20, 64, 64)});
  CBaseEntity *mine = CBaseEntity::Create("monster_tripmine", Vector(0, 0, 0), Vector(0, 0, 0));
  ASSERT_NE(mine, nullptr);
  for (int i = 0; i < 30; ++i) RunFrame();
  auto *armed = static_cast<CTripmineGrenade *>(mine);
  ASSERT_NE(armed->m_pBeam, nullptr) << "armed";
  const entvars_t &beamVars = *armed->m_pBeam->pev;
  EXPECT_FLOAT_EQ(beamVars.rendercolor.x, 250);
  EXPECT_FLOAT_EQ(beamVars.rendercolor.y, 20);
  EXPECT_FLOAT_EQ(beamVars.rendercolor.z, 5);
  EXPECT_FLOAT_EQ(beamVars.renderamt, 0) << "invisible";
  EXPECT_EQ(beamVars.spawnflags & SF_BEAM_TEMPORARY, 0);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  auto *loaded = static_cast<CTripmineGrenade *>(UTIL_FindEntityByClassname(nullptr, "monster_tripmine"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->m_pBeam, nullptr) << "the beam came back with the mine";
  EXPECT_TRUE(FClassnameIs(loaded->m_pBeam->pev, "beam"));
  EXPECT_FLOAT_EQ(loaded->m_pBeam->pev->rendercolor.x, 250);
  EXPECT_EQ(Count("beam"), 1);
  RunFrame();
  EXPECT_NE(UTIL_FindEntityByClassname(nullptr, "monster_tripmine"), nullptr) << "the beam holds";
  EXPECT_EQ(Count("beam"), 1) << "no second beam";
}

// A rocket that hits ends in the grenade's explosion and a second, larger
// blast (two shakes), and its remains glow out 0.7 s later.
TEST_F(KxExplosivesTest, ARocketBlastsTwiceAndGlowsOut) {
  host.globals().time = 5;
  StartWithPlayer();
  CBasePlayer *player = Player();
  player->pev->flags |= FL_ONGROUND;
  CRpgRocket *rocket = CRpgRocket::CreateRpgRocket(player->pev->origin + Vector(0, 0, 300), Vector(0, 0, 0),
                                                   player, nullptr);
  ASSERT_NE(rocket, nullptr);
  messages.clear();
  const float healthBefore = player->pev->health;
  rocket->RocketTouch(CBaseEntity::Instance(host.edict(0)));
  EXPECT_EQ(messages.decodedNamed("ScreenShake").size(), 2u);
  EXPECT_LT(player->pev->health, healthBefore) << "the blasts reach 300 units";
  EXPECT_EQ(rocket->m_pfnThink, static_cast<BASEPTR>(&CRpgRocket::AfterGlow));
  EXPECT_FLOAT_EQ(rocket->pev->nextthink, host.globals().time + 0.7f) << "not the grenade's smoke";
  EXPECT_NE(rocket->pev->effects & EF_NODRAW, 0);
  for (int i = 0; i < 9; ++i) RunFrame();
  EXPECT_EQ(Count("rpg_rocket"), 0);
}

// The second blast's shock ring: a still, pale yellow ring that rises 320
// units from where the rocket hit and lasts 0.4 s; a fireball above it.
TEST_F(KxExplosivesTest, ARocketsSecondBlastRaisesAStillRing) {
  StartWithPlayer();
  CBasePlayer *player = Player();
  CRpgRocket *rocket = CRpgRocket::CreateRpgRocket(player->pev->origin + Vector(0, 0, 300), Vector(0, 0, 0),
                                                   player, nullptr);
  ASSERT_NE(rocket, nullptr);
  messages.clear();
  rocket->RocketTouch(CBaseEntity::Instance(host.edict(0)));
  const Vector hit = rocket->pev->origin;
  const auto rings = messages.decodedNamed("beam cylinder");
  ASSERT_EQ(rings.size(), 1u);
  const auto &ring = rings[0];
  EXPECT_EQ(Vector(ring.number("x"), ring.number("y"), ring.number("z")), hit);
  EXPECT_EQ(Vector(ring.number("axisx"), ring.number("axisy"), ring.number("axisz")), hit + Vector(0, 0, 320));
  EXPECT_EQ(ring.integer("sprite"), g_engfuncs.model_index("sprites/white.spr"));
  struct Byte {
    const char *name;
    int64_t value;
  } bytes[] = {{"startframe", 0}, {"framerate", 0}, {"life", 4},   {"width", 32},       {"noise", 0},
               {"r", 255},        {"g", 255},       {"b", 192},    {"brightness", 128}, {"scroll", 0}};
  for (const Byte &b : bytes) EXPECT_EQ(ring.integer(b.name), b.value) << b.name;
  const auto fireballs = messages.decodedNamed("sprite");
  ASSERT_EQ(fireballs.size(), 1u);
  EXPECT_EQ(fireballs[0].number("z"), hit.z + 128);
}

// A spot suspended with -1 stays hidden, through a save and load too; with a
// time it shows again by itself.
TEST_F(KxExplosivesTest, ASpotSuspendedForGoodStaysHiddenAcrossALoad) {
  StartWithPlayer();
  CLaserSpot *forGood = CLaserSpot::CreateSpot();
  CLaserSpot *forASecond = CLaserSpot::CreateSpot("sprites/hotglow.spr");
  ASSERT_TRUE(forGood && forASecond);
  EXPECT_STREQ(STRING(forASecond->pev->model), "sprites/hotglow.spr");
  forGood->pev->targetname = host.allocString("held");
  forGood->Suspend(-1);
  forASecond->Suspend(1);
  for (int i = 0; i < 15; ++i) RunFrame();
  EXPECT_EQ(forASecond->pev->effects & EF_NODRAW, 0) << "back after its second";
  EXPECT_NE(forGood->pev->effects & EF_NODRAW, 0);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  for (int i = 0; i < 15; ++i) RunFrame();
  CBaseEntity *held = Named("held");
  ASSERT_NE(held, nullptr) << "the spot is saved with the game";
  EXPECT_TRUE(FClassnameIs(held->pev, "laser_spot"));
  EXPECT_NE(held->pev->effects & EF_NODRAW, 0) << "still hidden";
  EXPECT_EQ(Count("laser_spot"), 2);
}

}  // namespace
