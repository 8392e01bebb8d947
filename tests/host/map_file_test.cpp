/*
 * Feeds small texts to the host's four text readers (maps, world boxes, player scripts and model
 * descriptions) and checks both what they store and which line they name when they refuse. Maps
 * and models are parsed straight from strings, while worlds and scripts go through files written
 * to a scratch folder. Scripts are checked in two stages, since loading one only splits and
 * includes its lines, and a step with bad words is refused when ScriptedRun carries it out. The
 * refusals are tables of text and expected message, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_system.h"
#include "map_file.h"
#include "scripted_run.h"
#include "studio_builder.h"

using vt::host::MapEntity;
using vt::host::ParseMap;

TEST(MapFile, ReadsBlocksInOrderWithComments) {
  std::vector<MapEntity> entities;
  std::string error;
  // The second block sits on one line and its value holds a space, so line breaks carry no meaning
  // between tokens and the quotes alone bound a value.
  ASSERT_TRUE(ParseMap("// level\n{\n\"classname\" \"worldspawn\"\n}\n{ \"classname\" \"info_null\" "
                       "\"targetname\" \"a b\" }\n",
                       &entities, &error))
      << error;
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0].classname(), "worldspawn");
  ASSERT_EQ(entities[1].keys.size(), 2u);
  EXPECT_EQ(entities[1].keys[1].second, "a b");
}

TEST(MapFile, MalformedInputNamesTheLine) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"{\n\"classname\" \"x\"\n", "line 3: missing }"},
      {"{\n\"classname\" \"x\n}", "line 2: unterminated string"},
      {"{\n\"classname\"\n}", "line 3: expected a value"},
      {"{ \"origin\" \"0 0 0\" }", "line 1: entity without a classname"},
      {"\"classname\"", "line 1: expected {"},
  };
  for (const Case &c : cases) {
    std::vector<MapEntity> entities;
    std::string error;
    EXPECT_FALSE(ParseMap(c.text, &entities, &error)) << c.text;
    // Compared whole, as ParseMap gets no file name to put before the line. The file loaders below
    // are searched for a part of the message instead.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The level's boxes and the player's script beside the map: what a line may
// hold, and the line named when it holds something else.
TEST(MapFile, WorldAndScriptFilesRefuseMalformedLines) {
  vt::host::ScratchFolder folder;
  // Replaces any file of the same name and closes it before returning the path, so a loader given
  // the result at once reads the full text.
  auto write = [&](const std::string &name, const std::string &text) {
    const std::string path = folder.path() + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  };
  struct Case {
    const char *text;
    const char *error;  // empty: read
  } cases[] = {
      {"// boxes\nbox -1 -1 -1 1 1 1\nwater 2 2 2 3 3 3\nmodel *1 0 0 0 8 8 8 // a door\n", ""},
      {"box 1 2 3 4 5\n", ":1: expected box, water or model with six numbers"},
      {"\nmodel *1 0 0 0 8 8 nan\n", ":2: expected box, water or model with six numbers"},
      {"wall 0 0 0 1 1 1\n", ":1: expected box, water or model with six numbers"},
  };
  // Each row gets a host of its own, since LoadWorldFile adds to the host's boxes and models and
  // the counts below must come from one file.
  for (const Case &c : cases) {
    vt::host::Host host;
    std::string error;
    const bool read = vt::host::LoadWorldFile(write("level.world", c.text), host, &error);
    EXPECT_EQ(read, *c.error == '\0') << c.text;
    // For the row that reads, the expected text is empty and is found in any string, so this check
    // bears only on the refused rows.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Only the first row gets here. Its box and water lines both land in worldBoxes, in file order
    // and told apart by contents, while the model line goes to brushModels under its name.
    if (read) {
      ASSERT_EQ(host.worldBoxes.size(), 2u);
      EXPECT_EQ(host.worldBoxes[0].contents, -2);
      EXPECT_EQ(host.worldBoxes[1].contents, -3);
      EXPECT_EQ(host.brushModels.at("*1").maxs, Vector(8, 8, 8));
    }
  }

  const struct {
    const char *step;
    const char *error;
  } steps[] = {
      {"walk 200 0", "script line 1: cannot run \"walk\""},  // no frames
      {"hold jump+ 3", "script line 1: cannot run \"hold\""},  // an empty button
      {"hold fly 3", "script line 1: cannot run \"hold\""},
      {"impulse 256", "script line 1: cannot run \"impulse\""},  // a command carries a byte
      {"impulse 0", "script line 1: cannot run \"impulse\""},
      {"strafe 100", "script line 1: cannot run \"strafe\""},
      {"cmd kill", "script line 1: cannot run \"cmd\""},  // nobody connected
      {"dance", "script line 1: cannot run \"dance\""},
  };
  // Loading must succeed and running must fail: the words of a step are judged only by the run.
  // The host is new and has no client connected, which is what makes "cmd kill" fail here.
  for (const auto &s : steps) {
    std::vector<vt::host::ScriptStep> script;
    std::string error;
    ASSERT_TRUE(vt::host::LoadScript(write("player.script", s.step), &script, &error)) << error;
    vt::host::Host host;
    vt::host::Messages messages;
    vt::host::ScriptedRun run(host, messages, stdout);
    EXPECT_FALSE(run.run(script, &error)) << s.step;
    EXPECT_NE(error.find(s.error), std::string::npos) << error;
  }
}

// A script includes another whole or a part of it, between the marks of its
// parts; a step of the included script is named by its file and line, and
// a part that cannot be found, or a script that includes itself, is refused.
TEST(MapFile, ScriptIncludesPartsOfAnother) {
  vt::host::ScratchFolder folder;
  auto write = [&](const std::string &name, const std::string &text) {
    const std::string path = folder.path() + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  };
  write("visit.script", "wait 1\npart fight\nwait 2\npart after\nwait 3\n");
  std::vector<vt::host::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(vt::host::LoadScript(write("run.script",
                                         "include visit.script to fight\nwait 9\n"
                                         "include visit.script from after\ninclude visit.script from fight to after\n"),
                                   &steps, &error))
      << error;
  std::vector<std::string> told;
  for (const auto &s : steps) told.push_back(s.words[0] + " " + s.words[1] + " at " + s.where());
  EXPECT_EQ(told, (std::vector<std::string>{
                      "wait 1 at script line 1 of visit.script", "wait 9 at script line 2",
                      "part after at script line 4 of visit.script", "wait 3 at script line 5 of visit.script",
                      "part fight at script line 2 of visit.script", "wait 2 at script line 3 of visit.script"}));

  // The message is a std::string here because the first row needs the scratch folder's path, known
  // only at run time. That row also shows that an included name is looked up beside the script
  // that includes it.
  const struct {
    const char *text;
    std::string error;
  } refused[] = {
      {"wait 1\ninclude nowhere.script\n", "cannot read " + folder.path() + "/nowhere.script"},
      {"include visit.script from start\n", ":1: visit.script has no part \"start\""},
      {"include visit.script from after to fight\n", ":1: part \"after\" comes after part \"fight\""},
      {"include visit.script from fight from after\n", ":1: expected include <file>"},
      {"include visit.script until fight\n", ":1: expected include <file>"},
      {"include visit.script to\n", ":1: expected include <file>"},
      {"include\n", ":1: expected include <file>"},
      {"part a\npart a\n", ":2: a second part \"a\""},
      {"wait 1\ninclude bad.script\n", ":2: scripts included more than 8 deep"},
  };
  // Every row is written as bad.script, so the last one includes itself and goes on until the
  // depth limit stops it.
  for (const auto &r : refused) {
    write("bad.script", r.text);
    steps.clear();
    // Without this a message left by the row before could satisfy the search, as several rows in
    // turn expect the same text.
    error.clear();
    EXPECT_FALSE(vt::host::LoadScript(folder.path() + "/bad.script", &steps, &error)) << r.text;
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }

  // A step the run cannot carry out is named where it stands.
  write("steps.script", "part fight\ndance\n");
  steps.clear();
  ASSERT_TRUE(vt::host::LoadScript(write("run.script", "include steps.script\n"), &steps, &error)) << error;
  vt::host::Host host;
  vt::host::Messages messages;
  vt::host::ScriptedRun run(host, messages, stdout);
  EXPECT_FALSE(run.run(steps, &error));
  EXPECT_NE(error.find("script line 2 of steps.script: cannot run \"dance\""), std::string::npos) << error;
}

// A model's text form: what a line may hold, and the line named otherwise.
TEST(MapFile, ModelTextRefusesMalformedLines) {
  vt::host::StudioModelDesc desc;
  std::string error;
  ASSERT_TRUE(vt::host::ParseStudioModelText(
      "eyes 0 0 64 // the eyes\nbodygroup 2\nbodygroup 3\nattachment 24 0 48\n"
      "sequence walk 3 11 loop speed 60\nsequence shoot 28 6 fps 20 event 1 4 event 3 5\n",
      &desc, &error))
      << error;
  EXPECT_EQ(desc.eye_position, Vector(0, 0, 64));
  ASSERT_EQ(desc.body_parts.size(), 2u);
  // A part's base is the product of the choices in the parts before it: the first has 2, so the
  // second counts in steps of 2.
  EXPECT_EQ(desc.body_parts[1].base, 2);
  ASSERT_EQ(desc.sequences.size(), 2u);
  EXPECT_TRUE(desc.sequences[0].loops);
  // The line gives no fps, so the default of 10 applies: 11 frames span 10 intervals, which is 1
  // second, and 60 a second over it moves 60 along x.
  EXPECT_EQ(desc.sequences[0].linear_movement, Vector(60, 0, 0));  // ten frames' time at 10 a second
  EXPECT_EQ(desc.sequences[1].fps, 20);
  ASSERT_EQ(desc.sequences[1].events.size(), 2u);
  // In "event 3 5" the second number is the event, and a sequence may repeat the word to hold
  // several, kept in the order written.
  EXPECT_EQ(desc.sequences[1].events[1].event, 5);

  // The bodygroup row fails on its third line although "bodygroup 2" is accepted above: the limit
  // is on what the lines add up to together, not on one line's number.
  const struct {
    const char *text;
    const char *error;
  } cases[] = {
      {"eyes 0 0\n", "line 1: cannot read \"eyes\""},
      {"\nsequence idle 1 0\n", "line 2: cannot read \"sequence\""},  // no frames
      {"sequence idle 1 10 event 2\n", "line 1: cannot read \"sequence\""},
      {"bodygroup 256\nbodygroup 256\nbodygroup 2\n", "line 3: cannot read \"bodygroup\""},  // bodies past an int's reach
      {"skin 2\n", "line 1: cannot read \"skin\""},
  };
  for (const auto &c : cases) {
    // A new description for each row, so that body parts read before a refusal do not count
    // towards the next row's limit.
    vt::host::StudioModelDesc refused;
    EXPECT_FALSE(vt::host::ParseStudioModelText(c.text, &refused, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}
