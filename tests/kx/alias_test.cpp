// Names resolved through aliases, groups, "*player" and "*locus", with alias
// changes applied when the firing that made them is complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alias.h"
#include "kx_fixture.h"
#include "movewith.h"

namespace {

using Names = std::vector<std::string>;
using KxAliasTest = KxFixture;

// The recorders stand in the order x, y, x so that the order of a search shows in its result.
// Taking the two "pair" aliases one after the other would give x, x, y, while a merged search by
// entity order gives x, y, x.
TEST_F(KxAliasTest, ReferencesResolveToTheNextMatchAfterTheStart) {
  StartWithPlayer({
      Recorder("x"), Recorder("y"), Recorder("x"), Recorder("lamp2"), Recorder("lamp_blue"), Recorder("lift.1"),
      {{"classname", "info_alias"}, {"targetname", "pair"}, {"target", "x"}},
      {{"classname", "info_alias"}, {"targetname", "pair"}, {"target", "y"}},
      {{"classname", "info_group"}, {"targetname", "grp"}, {"red#1", "lamp2"}, {"defaultmember", "lamp_"}},
      {{"classname", "info_group"}, {"targetname", "outer"}, {"inner", "grp"}},
      {{"classname", "info_alias"}, {"targetname", "togrp"}, {"target", "grp"}},
  });
  // Each case pairs a reference with every name it should yield, in order. For "grp.blue" the
  // group has no key "blue", so its default member "lamp_" is put in front of the part after the
  // dot, giving "lamp_blue".
  struct Case {
    const char *name;
    Names found;
  } cases[] = {
      {"*pair", {"x", "y", "x"}},       // two aliases merged in entity order
      {"grp.red", {"lamp2"}},           // a member key cut at '#'
      {"grp.blue", {"lamp_blue"}},      // the default member
      {"outer.inner.red", {"lamp2"}},   // nested groups
      {"*togrp.red", {"lamp2"}},        // the group an alias stands for
      {"lift.1", {"lift.1"}},           // a dot that is no group
      {"*nothing", {}},
      {"*locus", {}},                   // no activator
  };
  for (const Case &c : cases) EXPECT_EQ(Resolve(c.name), c.found) << c.name;

  // The player sits in edict slot 1. A search that starts from the last entity found must end when
  // there is only one match, or a caller's find loop would never finish; the same is checked for
  // "*locus" below.
  CBaseEntity *player = CBaseEntity::Instance(host.edict(1));
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "*player"), player);
  EXPECT_EQ(UTIL_FindEntityByTargetname(player, "*player"), nullptr);
  CBaseEntity *y = Named("y");
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "*locus", y), y);
  EXPECT_EQ(UTIL_FindEntityByTargetname(y, "*locus", y), nullptr);
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "*locus"), nullptr);  // a plain name here

  // A player whose client left stays in his slot, but is "*player" no more.
  host.disconnectClient(1);
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "*player"), nullptr);
}

// Two kinds of loop: aliases a and b stand for each other, and member m of group g leads back to
// "g.m" itself. Both lookups must return null instead of recursing without end.
TEST_F(KxAliasTest, AReferenceLoopEndsWithAnAlert) {
  StartWithPlayer({
      {{"classname", "info_alias"}, {"targetname", "a"}, {"target", "*b"}},
      {{"classname", "info_alias"}, {"targetname", "b"}, {"target", "*a"}},
      {{"classname", "info_group"}, {"targetname", "g"}, {"m", "g.m"}},
  });
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "*a"), nullptr);
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "g.m"), nullptr);
  int loops = 0;
  // Each matching alert adds one. The check asks for at least two, so it does not fix how many
  // alerts a single loop may raise.
  for (const auto &alert : host.alerts()) loops += alert.text.find("nests too deep") != std::string::npos;
  EXPECT_GE(loops, 2);
}

TEST_F(KxAliasTest, OverlongNamePartsAreCut) {
  const std::string group(120, 'g');
  StartWithPlayer({Recorder("lamp"), {{"classname", "info_group"}, {"targetname", group.substr(0, 95).c_str()},
                                       {"m", "lamp"}}});
  // The reference names the group with 120 letters while the map's group has 95, so the two match
  // only once the part before the dot is cut to 95.
  EXPECT_EQ(Resolve((group + ".m").c_str()), Names{"lamp"});
  const std::string member(100, 'm');
  // A member part of 100 letters stays far longer than the key "m" even when cut, and this group
  // has no default member to fall back on, so nothing is found.
  EXPECT_EQ(Resolve((group.substr(0, 95) + "." + member).c_str()), Names{});
}

// A change made while firing shows in the next firing only.
TEST_F(KxAliasTest, AliasChangesWaitForTheEndOfTheFiring) {
  StartWithPlayer({
      Recorder("door1"), Recorder("door2"),
      {{"classname", "info_alias"}, {"targetname", "al"}, {"target", "door1"}, {"netname", "door2"}},
      {{"classname", "info_alias"}, {"targetname", "sw"}, {"target", "al"}},
  });
  CBaseEntity *alias = Named("al");
  ASSERT_NE(alias, nullptr);
  // Nothing is queued yet, so this firing reaches door1 and gives the first recorded use.
  FireTargets("*al", nullptr, nullptr, USE_TOGGLE, 0);
  alias->Use(nullptr, nullptr, USE_TOGGLE, 0);  // queued, as from inside a firing
  // Calling Use directly runs no flush, so both the target and the state still read as before the
  // change.
  EXPECT_EQ(Resolve("*al"), Names{"door1"});
  EXPECT_EQ(alias->GetState(), STATE_OFF);
  // This firing still goes to door1 and applies the queued switch only afterwards; the next one
  // reaches door2. That makes the recorded order door1, door1, door2.
  FireTargets("*al", nullptr, nullptr, USE_TOGGLE, 0);  // flushes at its end
  FireTargets("*al", nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(UsedNames(), (Names{"door1", "door1", "door2"}));
  // USE_NOT fires nothing and leaves queued changes queued.
  alias->Use(nullptr, nullptr, USE_TOGGLE, 0);
  // Had this call flushed, the toggle queued just above would have moved the alias off door2. The
  // use count also stays at the 3 from before.
  FireTargets("*al", nullptr, nullptr, USE_NOT, 0);
  EXPECT_EQ(Resolve("*al"), Names{"door2"});
  EXPECT_EQ(CKxRecorder::sUses.size(), 3u);
}

TEST_F(KxAliasTest, GroupsAndChangersPointAnAliasElsewhere) {
  StartWithPlayer({
      Recorder("x"), Recorder("y"),
      {{"classname", "info_alias"}, {"targetname", "al"}, {"target", "x"}},
      {{"classname", "info_alias"}, {"targetname", "other"}, {"target", "y"}},
      {{"classname", "info_group"}, {"targetname", "grp"}, {"target", "al"}},
      {{"classname", "trigger_changealias"}, {"targetname", "toy"}, {"target", "al"}, {"netname", "*other"},
       {"spawnflags", "1"}},
      {{"classname", "trigger_changealias"}, {"targetname", "tolocus"}, {"target", "al"}, {"netname", "*locus"}},
      {{"classname", "multi_alias"}, {"targetname", "multi"}, {"m_iMode", "7"}},
  });
  // Using the group makes its target alias stand for the group itself. Use only queues the change,
  // so each step here flushes by hand before resolving.
  Named("grp")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  UTIL_FlushAliases();
  EXPECT_EQ(Resolve("*al"), Names{"grp"});
  // The changer's netname is itself a reference: "*other" stands for y, so the alias ends at y and
  // not at the alias "other".
  Named("toy")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  UTIL_FlushAliases();
  EXPECT_EQ(Resolve("*al"), Names{"y"});
  // The activator handed to Use is what "*locus" means here, so x becomes the new target.
  Named("tolocus")->Use(Named("x"), nullptr, USE_TOGGLE, 0);
  UTIL_FlushAliases();
  EXPECT_EQ(Resolve("*al"), Names{"x"});
  static_cast<CBaseAlias *>(Named("multi"))->ChangeValue(Named("x"));
  EXPECT_TRUE(host.hasAlert("multi_alias entities cannot change value!"));
}

TEST_F(KxAliasTest, MultiAliasChoosesByWeightOrPercentage) {
  StartWithPlayer({
      Recorder("a"), Recorder("b"),
      {{"classname", "multi_alias"}, {"targetname", "all"}, {"a", "1"}, {"b", "3"}},
      {{"classname", "multi_alias"}, {"targetname", "sure"}, {"m_iMode", "2"}, {"a", "0"}, {"b", "100"}},
      {{"classname", "multi_alias"}, {"targetname", "empty"}, {"m_iMode", "1"}},
  });
  // With no m_iMode key both targets are found, whatever their weights of 1 and 3.
  EXPECT_EQ(Resolve("*all"), (Names{"a", "b"}));
  // Whatever the draws, a percentage of 100 always takes b.
  for (int i = 0; i < 20; ++i) {
    // The clock moves on with each pass, so the twenty lookups happen at different times.
    gpGlobals->time += 0.37f;
    const Names found = Resolve("*sure");
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(found.back(), "b");
  }
  EXPECT_EQ(Resolve("*empty"), Names{});  // no weights: nothing, and no division by zero
}

TEST_F(KxAliasTest, SeventeenthTargetOrMemberIsRefused) {
  Keys multi{{"classname", "multi_alias"}, {"targetname", "many"}};
  Keys group{{"classname", "info_group"}, {"targetname", "big"}};
  // Seventeen passes add t0 to t16 and m0 to m16, one more than either entity accepts; the first
  // sixteen must be kept and the last refused with an alert naming the entity.
  for (int i = 0; i < 17; ++i) {
    multi.push_back({"t" + std::to_string(i), "1"});
    group.push_back({"m" + std::to_string(i), "v"});
  }
  StartWithPlayer({multi, group});
  EXPECT_EQ(static_cast<CMultiAlias *>(Named("many"))->m_cTargets, 16);
  EXPECT_EQ(static_cast<CInfoGroup *>(Named("big"))->m_cMembers, 16);
  EXPECT_TRUE(host.hasAlert("Too many targets for multi_alias many (limit is 16)\n"));
  EXPECT_TRUE(host.hasAlert("Too many members for info_group big (limit is 16)\n"));
}

}  // namespace
