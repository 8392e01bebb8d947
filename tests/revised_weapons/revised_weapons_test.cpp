// The later revision of the crowbar and the hand grenade, driven by the
// player's commands: the crowbar idles and refires on the plain clock, a
// thrown grenade is followed by the next one drawn.
#include "weapons_fixture.h"

namespace {

class RevisedWeaponsTest : public WeaponsTest {
 protected:
  template <class T>
  T *Armed(const char *classname) {
    Begin();
    Floor();
    T *weapon = PickUp<T>(classname);
    Steps(6, 0);
    messages.clear();
    return weapon;
  }
};

TEST_F(RevisedWeaponsTest, CrowbarIdlesByTheSharedSeedAndRefiresOnThePlainClock) {
  auto *crowbar = Armed<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);

  // Its idle: one of three animations, with a wait to match.
  crowbar->m_flTimeWeaponIdle = -0.001f;  // due
  Step(0);
  const float r = UTIL_SharedRandomFloat(player->m_iRandomSeed, 0, 1);
  const int anim = r > 0.9f ? 9 : r > 0.5f ? 0 : 10;
  const float wait = anim == 0 ? 2.8f : 160.0f / 30;
  EXPECT_EQ(player->pev->weapon_anim, anim);
  EXPECT_NEAR(crowbar->m_flTimeWeaponIdle, wait - 0.1f, 1e-5);

  // Against a wall: every swing puts the idle off, and the refire after a hit
  // takes no account of a late frame.
  const Vector gun = player->GetGunPosition();
  host.edict(0)->v.solid = SOLID_BSP;
  host.worldBoxes.push_back({gun + Vector(20, -64, -64), gun + Vector(40, 64, 64)});
  Step(IN_ATTACK);
  EXPECT_NEAR(crowbar->m_flTimeWeaponIdle, UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15) - 0.1f, 1e-4);
  EXPECT_NEAR(crowbar->m_flNextPrimaryAttack, 0.15f, 1e-5);
  Steps(3, IN_ATTACK);
  EXPECT_NEAR(crowbar->m_flNextPrimaryAttack, 0.15f, 1e-5) << "0.25 s whatever the frames";
}

TEST_F(RevisedWeaponsTest, AThrowIsFollowedByTheNextGrenadeOrTheWeaponsRetirement) {
  auto *weapon = Armed<CHandGrenade>("weapon_handgrenade");
  ASSERT_NE(weapon, nullptr);
  const int ammo = GetAmmoIndex("Hand Grenade");
  player->m_rgAmmo[ammo] = 2;

  for (int left = 1; left >= 0; --left) {
    SCOPED_TRACE(left);
    Steps(6, 0);
    Step(IN_ATTACK);
    CBaseEntity *thrown = nullptr;
    for (int i = 0; i < 8 && !thrown; ++i) {
      Step(0);
      thrown = UTIL_FindEntityByClassname(nullptr, "grenade");
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(weapon->m_flStartThrow, 0);
    EXPECT_GT(weapon->m_flReleaseThrow, 0) << "the release time stays";
    EXPECT_EQ(player->m_rgAmmo[ammo], left);
    host.freeEntity(thrown->edict());

    // The idle half a second later draws the next grenade, or retires.
    Steps(6, 0);
    if (left) {
      EXPECT_EQ(player->pev->weapon_anim, 7);
      EXPECT_EQ(weapon->m_flReleaseThrow, -1);
      EXPECT_EQ(player->m_pActiveItem, weapon);
    } else {
      EXPECT_EQ(player->m_pActiveItem, nullptr) << "nothing left to throw";
      EXPECT_EQ(player->pev->viewmodel, 0);
    }
  }
}

}  // namespace
