// The framework's player's client data and impulses: the bytes of the update
// each think sends, the full refresh, the logo, the cheat that removes what
// is in front, and taking ammunition away.
#include <string>
#include <vector>

#include "kx_fixture.h"
#include "weapons.h"

namespace {

// Drives a player's think by hand and reads back what it sent. A test sets a field on the player,
// runs the pre-think for updates or the post-think for an impulse, then decodes the recorded
// messages. These pile up until cleared, so Values() returns everything since the last clear.
class KxClientDataTest : public KxFixture {
 protected:
  KxClientDataTest() : KxFixture(2) {}

  CBasePlayer *Player(int slot) { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(slot))); }

  // One pre-think, and the named messages it sent (the named field of each).
  std::vector<int64_t> Sent(CBasePlayer *p, const char *name, const char *field) {
    messages.clear();
    host.game().PlayerPreThink(p->edict());
    return Values(name, field);
  }
  std::vector<int64_t> Values(const char *name, const char *field) const {
    std::vector<int64_t> values;
    for (const auto &m : messages.decodedNamed(name)) values.push_back(m.integer(field));
    return values;
  }

  // Does not clear the messages first, so a test that counts them must do so itself.
  void Impulse(CBasePlayer *p, int impulse) {
    p->pev->impulse = impulse;
    host.game().PlayerPostThink(p->edict());
  }
};

TEST_F(KxClientDataTest, HealthAmmunitionAndTrainBytes) {
  StartWithPlayer();
  CBasePlayer *ann = Player(1);
  ASSERT_NE(ann, nullptr);
  Sent(ann, "Health", "health");  // the first update after the spawn

  struct Case {
    float health;
    int64_t sent;
  };
  // Health goes out as a whole number from 0 to 255: a fraction below 1 still shows as 1, 300 is
  // capped, a negative is 0, and 87.9 loses its fraction.
  for (const Case c : {Case{0.5f, 1}, Case{300, 255}, Case{-5, 0}, Case{87.9f, 87}}) {
    ann->pev->health = c.health;
    EXPECT_EQ(Sent(ann, "Health", "health"), std::vector<int64_t>{c.sent}) << c.health;
  }
  ann->pev->health = 87;
  EXPECT_TRUE(Sent(ann, "Health", "health").empty()) << "87.9 was remembered as 87";

  ann->m_rgAmmo[1] = 300;
  ann->m_rgAmmo[2] = 12;
  // Sent() would not do here: both fields must come from the same think, since a second one would
  // find nothing changed. 300 rounds go out as 254.
  messages.clear();
  host.game().PlayerPreThink(ann->edict());
  EXPECT_EQ(Values("AmmoX", "type"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(Values("AmmoX", "amount"), (std::vector<int64_t>{254, 12}));

  // The bit makes the think send the speed and is then stripped, leaving 3, so the next think
  // stays silent.
  ann->m_iTrain = TRAIN_ACTIVE | 3;  // one of the two new-state bits
  EXPECT_EQ(Sent(ann, "Train", "speed"), std::vector<int64_t>{3});
  EXPECT_EQ(ann->m_iTrain, 3);
  EXPECT_TRUE(Sent(ann, "Train", "speed").empty());
}

TEST_F(KxClientDataTest, ImpulseTwoHundredFourSendsEverythingAgain) {
  StartWithPlayer();
  CBasePlayer *ann = Player(1);
  ann->m_rgAmmo[3] = 40;
  host.game().PlayerPreThink(ann->edict());
  host.game().PlayerPreThink(ann->edict());
  // Set without a new-state bit, so only the forced refresh can send it; likewise the 40 rounds
  // already went out in the thinks above.
  ann->m_iTrain = 2;
  messages.clear();
  Impulse(ann, 204);
  for (const char *name : {"ResetHUD", "Health", "Battery", "Train", "AmmoX"})
    EXPECT_EQ(messages.decodedNamed(name).size(), 1u) << name;
  EXPECT_EQ(Values("AmmoX", "amount"), std::vector<int64_t>{40});
  EXPECT_EQ(ann->pev->impulse, 0);
}

TEST_F(KxClientDataTest, TheLogoShowsHidesAndShowsAgainOnOneRegistration) {
  StartWithPlayer();
  CBasePlayer *ann = Player(1);
  const auto logos = [this] {
    int n = 0;
    for (const auto &entry : messages.userMessages()) n += entry.second.first == "Logo";
    return n;
  };
  std::vector<int64_t> shown;
  for (int i = 0; i < 3; ++i) {
    messages.clear();
    Impulse(ann, 99);
    const auto values = Values("Logo", "show");
    ASSERT_EQ(values.size(), 1u);
    shown.push_back(values[0]);
  }
  EXPECT_EQ(shown, (std::vector<int64_t>{1, 0, 1}));
  EXPECT_LE(logos(), 1) << "registered once";
}

TEST_F(KxClientDataTest, TheRemovalCheatNeverTakesAPlayer) {
  console.set("sv_cheats", "1");
  StartWithPlayer();
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  CBasePlayer *ann = Player(1);
  CBasePlayer *bob = Player(2);
  UTIL_SetOrigin(ann->pev, Vector(0, 0, 0));
  // Bob stands 200 units straight along ann's view, where the cheat looks for its target.
  UTIL_SetOrigin(bob->pev, Vector(200, 0, 0));
  ann->pev->v_angle = Vector(0, 0, 0);
  ASSERT_TRUE(bob->pev->takedamage);
  Impulse(ann, 203);
  EXPECT_NE(bob->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
}

TEST_F(KxClientDataTest, RemovingAmmunition) {
  StartWithPlayer();
  CBasePlayer *ann = Player(1);
  AddAmmoNameToAmmoRegistry("9mm");  // as a weapon's precache does; known already once one did
  const int id = ann->GetAmmoIndex("9mm");
  ASSERT_GT(id, 0);
  struct Case {
    int amount, result, left;
  };
  // Amounts -1 and -3 come back unchanged and take nothing; -2 and 0 empty the slot; 20 leaves 30
  // of 50; 80 stops at 0. Success returns the ammunition's index.
  for (const Case c : {Case{-1, -1, 50}, Case{-3, -3, 50}, Case{-2, id, 0}, Case{0, id, 0}, Case{20, id, 30},
                       Case{80, id, 0}}) {
    ann->m_rgAmmo[id] = 50;
    // The name is found whatever its case: it was registered as "9mm".
    EXPECT_EQ(ann->RemoveAmmo("9MM", c.amount), c.result) << c.amount;
    EXPECT_EQ(ann->m_rgAmmo[id], c.left) << c.amount;
  }
  EXPECT_EQ(ann->RemoveAmmo("no such rounds", 5), -1);
}

}  // namespace
