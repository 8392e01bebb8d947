// Explosions, beams, lasers and sprites as maps place them and code makes
// them: what the clients are sent, what is hurt, and when each goes away.
#include <cmath>
#include <string>
#include <vector>

#include "effects.h"
#include "explode.h"
#include "func_break.h"
#include "support/saved_level.h"
#include "weapons.h"
#include "world_fixture.h"

extern "C" {
void env_explosion(entvars_t *pev);
void spark_shower(entvars_t *pev);
void env_sprite(entvars_t *pev);
void env_laser(entvars_t *pev);
void env_glow(entvars_t *pev);
void env_spark(entvars_t *pev);
void beam(entvars_t *pev);
void func_breakable(entvars_t *pev);
}

namespace {

// The fixture and the trip wire test both look spawn functions up here by class name. Code under
// test makes entities by name as well, such as an explosion's spark showers, so a class a test
// needs must have a row.
const NamedFactory kEffectFactories[] = {
    {"env_explosion", env_explosion}, {"spark_shower", spark_shower}, {"env_sprite", env_sprite},
    {"env_laser", env_laser},         {"beam", beam},                 {"func_breakable", func_breakable},
    {"env_glow", env_glow},           {"env_spark", env_spark},
};

class EffectsTest : public RecordingFixture {
 protected:
  // The base set-up runs first, then the lookup and the sprite indexes are put in place. Fireball
  // and smoke get different nonzero indexes so that a message shows which of the two it carries.
  void SetUp() override {
    RecordingFixture::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kEffectFactories, name); };
    g_sModelIndexFireball = 7;
    g_sModelIndexSmoke = 8;
  }
  // The indexes are globals that outlive the fixture, so they go back to zero and the next test
  // does not inherit them.
  void TearDown() override {
    g_sModelIndexFireball = 0;
    g_sModelIndexSmoke = 0;
  }

  // The box's top face lies at z = 0, so heights in the tests read as distances off the floor.
  void Floor() { host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0), CONTENTS_SOLID}); }

  // Messages pile up until messages.clear(), so a test that counts from a certain moment has to
  // clear them first.
  std::vector<vt::host::DecodedMessage> Sent(const std::string &name) const { return messages.decodedNamed(name); }

  // Slot 0 is the world and is skipped. Freed slots and edicts without a game object are passed
  // over before the class name is read, and the rest come back in slot order.
  std::vector<edict_t *> OfClass(const char *classname) {
    std::vector<edict_t *> found;
    for (int i = 1; i < 512; ++i) {
      edict_t *e = host.edict(i);
      if (e && !e->free && e->private_data && FClassnameIs(&e->v, classname)) found.push_back(e);
    }
    return found;
  }

  // The keys come by value because the model is appended to them. The tests give the model its
  // size in host.brushModels before they call this.
  edict_t *Breakable(const char *model, Keys keys) {
    keys.push_back({"model", model});
    return Spawn(func_breakable, "func_breakable", keys);
  }

  // A frame is a tenth of a second, so frame counts in these tests read as tenths: Frames(20) is
  // two seconds.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }

};

// A toggled spark (flag 32) sparks only between the use that starts it and
// the one that stops it, each spark 0.1 s and up to its delay after the last.
TEST_F(EffectsTest, AToggledSparkSparksOnlyBetweenItsStartAndStop) {
  edict_t *e = Spawn(env_spark, "env_spark", {{"spawnflags", "32"}, {"MaxDelay", "0.5"}});
  CBaseEntity *spark = CBaseEntity::Instance(e);
  Frames(20);
  EXPECT_TRUE(Sent("sparks").empty()) << "off until used";
  spark->Use(nullptr, nullptr, USE_TOGGLE, 0);
  // The wait is 0.1 s plus a random part of MaxDelay, which gives 0.1 to 0.6 s with the 0.5 set
  // here.
  EXPECT_GE(e->v.nextthink, gpGlobals->time + 0.1f);
  EXPECT_LE(e->v.nextthink, gpGlobals->time + 0.6f);
  Frames(20);
  // Two seconds hold at least three sparks even at the longest wait, as 2 / 0.6 is 3.3.
  EXPECT_GE(Sent("sparks").size(), 3u) << "one at least every 0.6 s";
  spark->Use(nullptr, nullptr, USE_TOGGLE, 0);
  messages.clear();
  Frames(20);
  EXPECT_TRUE(Sent("sparks").empty()) << "stopped";
  spark->Use(nullptr, nullptr, USE_TOGGLE, 0);
  Frames(20);
  EXPECT_FALSE(Sent("sparks").empty()) << "started again";
}

TEST_F(EffectsTest, ExplosionSpriteScaleFollowsMagnitudeAndItGoesAfterItsSmoke) {
  // The scales fit (magnitude - 50) x 0.6 with a floor of 10: 100 gives 30 and 300 gives 150,
  // while 66 would give 9.6 and 0 a negative size, so both get 10.
  const struct {
    int magnitude;
    int scale;
  } kCases[] = {{0, 10}, {66, 10}, {100, 30}, {300, 150}};
  for (const auto &c : kCases) {
    messages.clear();
    ExplosionCreate(Vector(0, 0, 100), Vector(0, 0, 0), nullptr, c.magnitude, 0);
    const auto fireballs = Sent("explosion");
    ASSERT_EQ(fireballs.size(), 1u) << c.magnitude;
    EXPECT_EQ(fireballs[0].integer("scale"), c.scale) << c.magnitude;
    EXPECT_EQ(fireballs[0].integer("sprite"), 7);
    EXPECT_EQ(fireballs[0].integer("framerate"), 15);
    EXPECT_TRUE(Sent("smoke").empty());
    // The edict is taken while the explosion still lives, since OfClass passes over freed ones and
    // its removal is checked below. Earlier rounds have freed theirs, so the first found is this
    // round's.
    edict_t *explosion = OfClass("env_explosion").at(0);
    // The smoke is due after 0.2 s and by 0.4 s, and the explosion is gone by then too.
    Frames(2);
    EXPECT_TRUE(Sent("smoke").empty());
    Frames(2);
    const auto smoke = Sent("smoke");
    ASSERT_EQ(smoke.size(), 1u) << c.magnitude;
    EXPECT_EQ(smoke[0].integer("scale"), c.scale);
    EXPECT_EQ(smoke[0].integer("framerate"), 12);
    EXPECT_TRUE(explosion->free) << c.magnitude;
  }
}

TEST_F(EffectsTest, ExplosionInOpenAirStaysPutLeavesNoScorchAndSparksFlyOnlyAtRandom) {
  host.scriptedFloats = {0.7f};  // the scorch it would leave
  host.scriptedLongs = {3};      // three spark showers
  ExplosionCreate(Vector(0, 0, 100), Vector(0, 0, 0), nullptr, 100, 1);
  EXPECT_EQ(Sent("explosion").at(0).integer("z"), 100);
  EXPECT_TRUE(Sent("world decal").empty());
  EXPECT_TRUE(Sent("decal").empty());
  const auto showers = OfClass("spark_shower");
  ASSERT_EQ(showers.size(), 3u);
  for (edict_t *shower : showers) {
    // With no surface hit, the fixed upward 200 is all there is. On a floor the normal adds at
    // least 200 more, which is why the next test expects 400.
    EXPECT_GE(shower->v.velocity.z, 200);  // nothing of a surface's normal
    EXPECT_LE(shower->v.velocity.z, 200.001f);
    EXPECT_EQ(shower->v.movetype, MOVETYPE_BOUNCE);
    EXPECT_TRUE(shower->v.effects & EF_NODRAW);
  }
  Frames(16);  // a shower lives at most 1.5 s
  EXPECT_TRUE(OfClass("spark_shower").empty());
  EXPECT_FALSE(Sent("sparks").empty());
}

TEST_F(EffectsTest, ExplosionOnTheFloorRisesOffItScorchesItAndHurtsOnlyWithDamage) {
  Floor();
  // Placed at x = 60, the crate reaches from 44 to 76, well within the blast of magnitude 100 at
  // the origin.
  host.brushModels["*1"] = {Vector(-16, -16, 0), Vector(16, 16, 32)};
  for (const int doDamage : {0, 1}) {
    messages.clear();
    edict_t *crate = Breakable("*1", {{"health", "500"}, {"origin", "60 0 0"}, {"material", "1"}});
    ASSERT_NE(crate, nullptr);
    host.scriptedFloats = {0.2f};
    host.scriptedLongs = {2};
    ExplosionCreate(Vector(0, 0, 10), Vector(0, 0, 0), nullptr, 100, doDamage);
    // Lifted by (100 - 24) x 0.6 off the floor it stands on.
    EXPECT_NEAR(Sent("explosion").at(0).number("z"), 45.5f, 0.2f);
    EXPECT_EQ(Sent("world decal").size(), 1u);
    for (edict_t *shower : OfClass("spark_shower")) EXPECT_GE(shower->v.velocity.z, 400);
    if (doDamage)
      EXPECT_LT(crate->v.health, 500);
    else
      EXPECT_EQ(crate->v.health, 500);
    // The crate is freed so that the next pass measures a fresh one with full health and nothing
    // else standing in its place.
    host.freeEntity(crate);
  }
}

TEST_F(EffectsTest, RepeatableExplosionPlacedInAMapGoesOffEachTimeItIsFired) {
  // Flags 42 are 2 + 8 + 32: repeatable, no smoke and no sparks. The checks at the end take them
  // in turn.
  edict_t *e = Spawn(env_explosion, "env_explosion",
                     {{"iMagnitude", "50"}, {"targetname", "boom"}, {"spawnflags", "42"}, {"origin", "0 0 64"}});
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 2; ++i) {
    FireTargets("boom", nullptr, nullptr, USE_TOGGLE, 0);
    // Four frames take the explosion past the moment when one that is not repeatable would free
    // itself.
    Frames(4);
  }
  EXPECT_FALSE(e->free);
  EXPECT_EQ(Sent("explosion").size(), 2u);
  EXPECT_TRUE(Sent("smoke").empty());  // spawn flag 8
  EXPECT_TRUE(OfClass("spark_shower").empty());
}

TEST_F(EffectsTest, BeamKeepsEntitiesAndAttachmentsInItsVariablesAcrossASave) {
  edict_t *start = Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"origin", "0 0 0"}});
  edict_t *end = Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"origin", "100 50 0"}});
  CBeam *b = CBeam::BeamCreate("sprites/laserbeam.spr", 20);
  b->EntsInit(host.indexOf(start), host.indexOf(end));
  b->SetStartAttachment(2);
  b->SetEndAttachment(3);
  b->SetFlags(BEAM_FSHADEIN);
  CBeam *temporary = CBeam::BeamCreate("sprites/laserbeam.spr", 5);
  // This second beam differs by its temporary flag, so the count after the restore shows whether
  // the flag kept it out of the save.
  temporary->pev->spawnflags |= SF_BEAM_TEMPORARY;

  EXPECT_EQ(b->GetType(), BEAM_ENTS);
  // The beam's type and its flags share rendermode, so setting a flag must leave the type
  // readable.
  EXPECT_EQ(b->pev->rendermode, BEAM_ENTS | BEAM_FSHADEIN);
  // The low 12 bits hold the entity index and the bits above them the attachment: attachment 2
  // adds 8192 to the start's index, and attachment 3 adds 12288 to the end's.
  EXPECT_EQ(b->pev->sequence, host.indexOf(start) | (2 << 12));
  EXPECT_EQ(b->pev->skin, host.indexOf(end) | (3 << 12));
  EXPECT_EQ(b->pev->owner, start);
  EXPECT_EQ(b->GetEndPos(), Vector(100, 50, 0));
  EXPECT_EQ(b->Center(), Vector(50, 25, 0));
  EXPECT_EQ(b->pev->flags & FL_CUSTOMENTITY, FL_CUSTOMENTITY);
  EXPECT_EQ(b->GetWidth(), 20);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestore(host));
  const auto beams = OfClass("beam");
  ASSERT_EQ(beams.size(), 1u);  // the temporary one is not saved
  CBeam *restored = Object<CBeam>(beams[0]);
  ASSERT_NE(restored->pev->owner, nullptr);
  ASSERT_NE(restored->pev->aiment, nullptr);
  // Restored entities need not sit in their old slots, so the packed indexes are compared with the
  // restored owner and aiment and not with the indexes from before the save.
  EXPECT_EQ(restored->GetStartEntity(), host.indexOf(restored->pev->owner));
  EXPECT_EQ(restored->GetEndEntity(), host.indexOf(restored->pev->aiment));
  EXPECT_EQ(restored->pev->sequence >> 12, 2);
  EXPECT_EQ(restored->pev->skin >> 12, 3);
  EXPECT_EQ(restored->GetEndPos(), Vector(100, 50, 0));
}

// A save may make a beam a trigger that trips on its exported handler: then
// players and monsters crossing it work its start entity (here a sprite that
// shows and hides), and anything else that touches it works nothing.
TEST_F(EffectsTest, ABeamRestoredAsATripWireIsWorkedByPlayersAndMonstersOnly) {
  // The touch handler goes through the save as a symbol name, so the host must be able to turn
  // this name into the handler's address and back. The class factories are passed along because
  // the restore needs them too.
  NameHandlers(host, {{"_ZN5CBeam12TriggerTouchEP11CBaseEntity", HandlerAddress(&CBeam::TriggerTouch)}},
               [](const std::string &name) { return FactoryNamed(kEffectFactories, name); });

  edict_t *start = Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"targetname", "lamp"}});
  edict_t *end = Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"origin", "100 0 0"}});
  ASSERT_EQ(start->v.effects, EF_NODRAW) << "a named sprite starts hidden";
  CBeam *wire = CBeam::BeamCreate("sprites/laserbeam.spr", 4);
  wire->EntsInit(host.indexOf(start), host.indexOf(end));
  wire->pev->solid = SOLID_TRIGGER;
  wire->SetTouch(&CBeam::TriggerTouch);
  ASSERT_NO_FATAL_FAILURE(SaveAndRestore(host));
  const auto beams = OfClass("beam");
  ASSERT_EQ(beams.size(), 1u);
  edict_t *restored = beams[0];
  ASSERT_NE(restored->v.owner, nullptr);
  ASSERT_EQ(Object<CBeam>(restored)->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CBeam::TriggerTouch));
  // The lamp is reached through the restored beam's owner, as the pointer taken before the save
  // belongs to the old level.
  const edict_t *lamp = restored->v.owner;

  // The last case carries a flag that marks neither a player nor a monster, so having some flag
  // set is not enough.
  const struct {
    int flags;
    bool works;
  } kCases[] = {{FL_CLIENT, true}, {FL_MONSTER, true}, {0, false}, {FL_ONGROUND, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.flags);
    CBaseEntity *crosser = Make<CBaseEntity>("crosser");
    crosser->pev->flags = c.flags;
    // A touch that works toggles the lamp, so its state is compared with the one just before and
    // not with a fixed value.
    const int before = lamp->v.effects;
    host.game().DispatchTouch(restored, crosser->edict());
    EXPECT_EQ(lamp->v.effects != before, c.works);
    host.freeEntity(crosser->edict());
  }
}

TEST_F(EffectsTest, BeamEndsReadFromTheirEntitiesOrTheirOwnVariables) {
  edict_t *end = Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"origin", "10 20 30"}});
  CBeam *b = CBeam::BeamCreate("sprites/laserbeam.spr", 1);
  b->PointEntInit(Vector(0, 0, 0), host.indexOf(end));
  EXPECT_EQ(b->GetEndPos(), Vector(10, 20, 30));
  // The box is relative to the start and spans both ends, so it follows from the start at the
  // origin and the end entity's place.
  EXPECT_EQ(b->pev->mins, Vector(0, 0, 0));
  EXPECT_EQ(b->pev->maxs, Vector(10, 20, 30));
  // The beam's own end is set to a place unlike the entity's, so the fallback for an index that
  // finds nothing can be told from a stale (10 20 30).
  b->SetEndPos(Vector(-5, -5, -5));
  b->SetEndEntity(4000);  // no such entity
  EXPECT_EQ(b->GetEndPos(), Vector(-5, -5, -5));
  // A hose beam keeps its direction where other types keep their end, and GetEndPos returns it as
  // stored: (0 0 1), not start plus direction.
  b->HoseInit(Vector(1, 1, 1), Vector(0, 0, 1));
  EXPECT_EQ(b->GetType(), BEAM_HOSE);
  EXPECT_EQ(b->GetEndPos(), Vector(0, 0, 1));
}

TEST_F(EffectsTest, RandomTargetnameKeepsEachFindWithFallingChance) {
  std::vector<edict_t *> named;
  for (int i = 0; i < 3; ++i)
    named.push_back(Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"targetname", "t"}}));
  CBeam *b = CBeam::BeamCreate("sprites/laserbeam.spr", 1);
  // The nth match replaces the choice when its draw is 0. Draws 0, 0, 0 therefore end on the third
  // sprite, 0, 1, 2 stay with the first, and 0, 0, 1 stop at the second.
  const struct {
    std::deque<int32_t> draws;
    int chosen;
  } kCases[] = {{{0, 0, 0}, 2}, {{0, 1, 2}, 0}, {{0, 0, 1}, 1}};
  for (const auto &c : kCases) {
    host.scriptedLongs = c.draws;
    EXPECT_EQ(b->RandomTargetname("t")->edict(), named[static_cast<size_t>(c.chosen)]);
  }
  EXPECT_EQ(b->RandomTargetname("nobody"), nullptr);

  // Replacing with chance 1/n leaves the three equally likely, about 1000 picks apiece in 3000.
  // The standard deviation is near 26, so a margin of 120 rarely fails by chance.
  int counts[3] = {};
  for (int i = 0; i < 3000; ++i) {
    edict_t *e = b->RandomTargetname("t")->edict();
    for (int k = 0; k < 3; ++k) counts[k] += e == named[static_cast<size_t>(k)];
  }
  for (const int n : counts) EXPECT_NEAR(n, 1000, 120);
}

TEST_F(EffectsTest, LaserBurnsWhatStandsBetweenItAndItsTargetAtItsRate) {
  // The pane is 16 units thick and stands at x = 100, so its near face is at 92. That is where the
  // beam must end, short of its target at 200.
  host.brushModels["*1"] = {Vector(-8, -32, -32), Vector(8, 32, 32)};
  edict_t *pane = Breakable("*1", {{"health", "1000"}, {"origin", "100 0 0"}, {"material", "2"}});
  Spawn(env_sprite, "env_sprite", {{"model", "sprites/a.spr"}, {"targetname", "aim"}, {"origin", "200 0 0"}});
  edict_t *laser = Spawn(env_laser, "env_laser",
                         {{"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "aim"}, {"damage", "100"},
                          {"EndSprite", "sprites/glow.spr"}, {"origin", "0 0 0"}, {"renderamt", "200.7"}});
  ASSERT_NE(laser, nullptr);
  CLaser *l = Object<CLaser>(laser);
  ASSERT_NE(l->m_pSprite, nullptr);
  // The laser's renderamt of 200.7 reaches the end sprite without its fraction.
  EXPECT_EQ(l->m_pSprite->pev->renderamt, 200);
  EXPECT_EQ(l->m_pSprite->pev->rendermode, kRenderGlow);
  EXPECT_TRUE(l->IsOn());
  Frames(10);
  // A second at 100 a second, the first strike the same frame it came on.
  EXPECT_NEAR(pane->v.health, 900, 11);
  EXPECT_NEAR(l->GetEndPos().x, 92, 0.01f);
  EXPECT_EQ(l->m_pSprite->pev->origin, l->GetEndPos());

  l->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_FALSE(l->IsOn());
  EXPECT_EQ(l->m_pSprite->pev->effects, EF_NODRAW);
  const float health = pane->v.health;
  Frames(5);
  EXPECT_EQ(pane->v.health, health);
  // Turned on again, it does not burn for the time it was off.
  l->Use(nullptr, nullptr, USE_TOGGLE, 0);
  Frames(1);
  // One frame at 100 a second costs 10. Had the five frames off been counted, the loss would be
  // about 60.
  EXPECT_NEAR(pane->v.health, health - 10, 0.5f);

  edict_t *bare = Spawn(env_laser, "env_laser", {{"LaserTarget", "aim"}});
  ASSERT_NE(bare, nullptr);
  // The removal waits for a think, so the laser still exists after its spawn and is gone one frame
  // later.
  Frames(1);
  EXPECT_TRUE(bare->free) << "a laser without a beam sprite removes itself";
}

TEST_F(EffectsTest, SpritesAnimatePlayOnceAndSwitchByUse) {
  // Frame counts are given to the host before the sprites spawn, because a sprite works out its
  // last frame then: five frames make m_maxFrame 4.
  host.spriteFrames["sprites/five.spr"] = 5;
  host.spriteFrames["sprites/one.spr"] = 1;
  edict_t *once = Spawn(env_sprite, "env_sprite",
                        {{"model", "sprites/five.spr"}, {"framerate", "9"}, {"spawnflags", "2"}, {"angles", "0 90 0"}});
  edict_t *single = Spawn(env_sprite, "env_sprite", {{"model", "sprites/one.spr"}, {"framerate", "10"}});
  edict_t *still = Spawn(env_sprite, "env_sprite",
                         {{"model", "sprites/five.spr"}, {"framerate", "0"}, {"spawnflags", "2"}});
  edict_t *named = Spawn(env_sprite, "env_sprite", {{"model", "sprites/five.spr"}, {"targetname", "s"}});
  EXPECT_EQ(once->v.angles, Vector(0, 0, 90));  // a map's yaw turns the sprite about its roll
  EXPECT_EQ(Object<CSprite>(once)->m_maxFrame, 4);
  // A sprite with one frame has nothing to animate, so no think is scheduled even with a frame
  // rate.
  EXPECT_EQ(single->v.nextthink, 0);
  EXPECT_EQ(named->v.effects, EF_NODRAW);

  // At 9 frames a second, 0.4 s brings it to 3.6, still within the last frame 4. The next step
  // makes 4.5 and the play-once sprite hides.
  Frames(4);
  EXPECT_NEAR(once->v.frame, 3.6f, 0.01f);
  EXPECT_EQ(once->v.effects, 0);
  Frames(1);
  EXPECT_EQ(once->v.effects, EF_NODRAW);  // past its last frame
  // At rate 0 the play-once sprite does not get past its last frame, so it stays on its first and
  // goes on thinking.
  EXPECT_EQ(still->v.frame, 0);
  EXPECT_GT(still->v.nextthink, 0);

  CSprite *s = Object<CSprite>(named);
  s->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(named->v.effects, EF_NODRAW);
  s->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(named->v.effects, 0);
  // Off means that effects equals the no-draw bit exactly. With a second bit set the sprite counts
  // as on, so USE_ON changes nothing, and the toggle turns it off and overwrites both bits with
  // no-draw alone.
  named->v.effects = EF_NODRAW | EF_NOINTERP;  // not only the no-draw bit: on
  s->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(named->v.effects, EF_NODRAW | EF_NOINTERP);
  s->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(named->v.effects, EF_NODRAW);
}

TEST_F(EffectsTest, ExpandingAndTimedSpritesRemoveThemselvesOnTime) {
  // A fade of 100 a second takes 10 from renderamt per frame: 255 is down to 5 after 25 frames,
  // and the 26th removes the sprite. Without a fade it just grows, by one unit of scale per frame.
  const struct {
    float fade;
    int framesPresent;  // -1: never goes
  } kExpand[] = {{100, 25}, {0, -1}};
  for (const auto &c : kExpand) {
    CSprite *s = CSprite::SpriteCreate("sprites/one.spr", Vector(0, 0, 0), 1);
    s->pev->renderamt = 255;
    s->pev->scale = 1;
    s->Expand(10, c.fade);
    edict_t *e = s->edict();
    // The sprite that stays is watched for 40 frames, well past the life of the fading one.
    const int shown = c.framesPresent < 0 ? 40 : c.framesPresent;
    Frames(shown);
    EXPECT_FALSE(Gone(e)) << c.fade;
    EXPECT_NEAR(e->v.scale, 1 + shown, 0.05f);
    Frames(1);
    EXPECT_EQ(Gone(e), c.framesPresent >= 0) << c.fade;
    if (!Gone(e)) host.freeEntity(e);
  }

  CSprite *s = CSprite::SpriteCreate("sprites/one.spr", Vector(0, 0, 0), 1);
  s->SetThink(&CSprite::AnimateUntilDead);
  // The end at 0.35 s falls between two frames, so the sprite must outlast the third at 0.3 s and
  // go on the fourth at 0.4 s.
  s->pev->dmgtime = gpGlobals->time + 0.35f;
  s->pev->nextthink = gpGlobals->time;
  edict_t *e = s->edict();
  Frames(3);
  EXPECT_FALSE(Gone(e));
  EXPECT_NEAR(e->v.nextthink, gpGlobals->time, 0.001f);  // every frame
  Frames(1);
  EXPECT_TRUE(Gone(e));
}

TEST_F(EffectsTest, GlowAnimatesWithoutEverSwitchingOff) {
  host.spriteFrames["sprites/five.spr"] = 5;
  // At 10 frames a second, 0.7 s makes 7, and the glow wraps at its last frame where a play-once
  // sprite would hide.
  edict_t *glow = Spawn(env_glow, "env_glow", {{"model", "sprites/five.spr"}, {"framerate", "10"}});
  Frames(7);
  EXPECT_NEAR(glow->v.frame, 3, 0.01f);  // 7 frames wrapped at 4
  EXPECT_EQ(glow->v.effects, 0);
}

}  // namespace
