// Trace wrappers: the flags they hand the engine, and the host's traces
// against world boxes and entity boxes.
#include "util_fixture.h"

namespace {

// -1 is none of the expected flag values, so finding it after a call means the engine function was
// not reached. It is a global because a plain function pointer cannot carry state.
int gSeenFlags = -1;
void RecordFlags(const float *, const float *, int ignore, edict_t *, TraceResult *tr) {
  gSeenFlags = ignore;
  *tr = TraceResult{};
  // Reports a clear path, so the wrapper gets a complete result back without any world being
  // traced.
  tr->fraction = 1;
}

using UtilTraceTest = UtilTest;

TEST_F(UtilTraceTest, WrappersTurnOptionsIntoEngineFlags) {
  const auto real = g_engfuncs.trace_line;
  g_engfuncs.trace_line = RecordFlags;
  // Ignoring monsters adds 1 and ignoring glass adds 256, so both together give 257. The missile
  // option adds nothing, the same as not ignoring monsters.
  const struct {
    IGNORE_MONSTERS igmon;
    int igglass;  // -1: the overload without a glass option
    int flags;
  } cases[] = {
      {ignore_monsters, -1, 1},  {dont_ignore_monsters, -1, 0}, {missile, -1, 0},
      {ignore_monsters, 1, 257}, {dont_ignore_monsters, 1, 256}, {missile, 0, 0},
  };
  TraceResult tr;
  for (const auto &c : cases) {
    gSeenFlags = -1;
    if (c.igglass < 0) {
      UTIL_TraceLine({0, 0, 0}, {1, 0, 0}, c.igmon, nullptr, &tr);
    } else {
      UTIL_TraceLine({0, 0, 0}, {1, 0, 0}, c.igmon, static_cast<IGNORE_GLASS>(c.igglass), nullptr, &tr);
    }
    EXPECT_EQ(gSeenFlags, c.flags) << c.igmon << " " << c.igglass;
  }
  g_engfuncs.trace_line = real;
}

TEST_F(UtilTraceTest, LineStopsAtTheFirstWorldBox) {
  Wall({100, -50, -50}, {110, 50, 50});
  Wall({200, -50, -50}, {210, 50, 50});
  TraceResult tr;
  UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, ignore_monsters, nullptr, &tr);
  // The nearer face is at x = 100 on a path of 300, so the trace ends a third of the way along.
  EXPECT_FLOAT_EQ(tr.fraction, 100.0f / 300.0f);
  EXPECT_NEAR(tr.end_position.x, 100, 1e-3f);
  EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0));
  // The plane distance is the normal dotted with a point on the face: -1 * 100 = -100.
  EXPECT_NEAR(tr.plane_dist, -100, 1e-3f);
  EXPECT_EQ(tr.hit, host.edict(0));
  EXPECT_EQ(tr.start_solid, 0);
  EXPECT_EQ(tr.in_open, 1);

  // Sliding along a face or leaving from it is not blocked.
  UTIL_TraceLine({100, -100, 0}, {100, 100, 0}, ignore_monsters, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.fraction, 1);
  EXPECT_EQ(tr.hit, nullptr);
  UTIL_TraceLine({100, 0, 0}, {0, 0, 0}, ignore_monsters, nullptr, &tr);
  EXPECT_FLOAT_EQ(tr.fraction, 1);

  // The last trace is mirrored in the globals.
  UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, ignore_monsters, nullptr, &tr);
  // The trace is run again above because the two unblocked ones have since overwritten the globals
  // that this call reads.
  const TraceResult global = UTIL_GetGlobalTrace();
  EXPECT_EQ(global.fraction, tr.fraction);
  EXPECT_EQ(global.end_position, tr.end_position);
  EXPECT_EQ(global.plane_normal, tr.plane_normal);
  EXPECT_EQ(global.plane_dist, tr.plane_dist);
  EXPECT_EQ(global.hit, tr.hit);
  EXPECT_EQ(global.in_open, 1);
}

TEST_F(UtilTraceTest, SolidStartsAndWholeSweepsInSolid) {
  Wall({-10, -10, -10}, {10, 10, 10});
  TraceResult tr;
  // The whole path from 0 to 5 lies within the box, which reaches to 10, so the trace does not
  // move at all.
  UTIL_TraceLine({0, 0, 0}, {5, 0, 0}, ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.start_solid, 1);
  EXPECT_EQ(tr.all_solid, 1);
  EXPECT_EQ(tr.fraction, 0);
  EXPECT_EQ(tr.in_open, 0);

  // This path leaves the box at x = 10 and runs on freely. The fraction is a full 1 even though
  // the start was in solid, so a caller that cares must look at start_solid as well.
  UTIL_TraceLine({0, 0, 0}, {50, 0, 0}, ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.start_solid, 1);
  EXPECT_EQ(tr.all_solid, 0);
  EXPECT_FLOAT_EQ(tr.fraction, 1);
}

TEST_F(UtilTraceTest, GlobalTraceTruncatesFlags) {
  // The globals hold these flags as floats and the conversion to int cuts the fraction off: 1.9
  // gives 1, 0.5 gives 0 and 2.2 gives 2.
  gpGlobals->trace_all_solid = 1.9f;
  gpGlobals->trace_start_solid = 0.5f;
  gpGlobals->trace_in_open = 1.0f;
  gpGlobals->trace_in_water = 2.2f;
  gpGlobals->trace_fraction = 0.25f;
  gpGlobals->trace_hit_group = 3;
  gpGlobals->trace_entity = host.edict(0);
  const TraceResult tr = UTIL_GetGlobalTrace();
  EXPECT_EQ(tr.all_solid, 1);
  EXPECT_EQ(tr.start_solid, 0);
  EXPECT_EQ(tr.in_open, 1);
  EXPECT_EQ(tr.in_water, 2);
  EXPECT_EQ(tr.fraction, 0.25f);
  EXPECT_EQ(tr.hit_group, 3);
  EXPECT_EQ(tr.hit, host.edict(0));
}

TEST_F(UtilTraceTest, MonstersGlassAndTheSkippedEntity) {
  CBaseEntity *monster = Spawn("monster", {100, 0, 0});
  CBaseEntity *glass = Spawn("glass", {200, 0, 0}, {-4, -64, -64}, {4, 64, 64}, SOLID_BSP);
  glass->pev->rendermode = 2;
  // The trigger spans x = 42 to 58, ahead of everything else on the path, yet none of the cases
  // below expects it to be hit.
  CBaseEntity *trigger = Spawn("trigger", {50, 0, 0}, {-8, -8, -8}, {8, 8, 8}, SOLID_TRIGGER);
  (void)trigger;

  // The glass survives ignore_monsters because it is a SOLID_BSP entity, while the monster is a
  // plain box. Skipping an entity lets the trace go on to whatever stands behind it.
  const struct {
    IGNORE_MONSTERS igmon;
    IGNORE_GLASS igglass;
    edict_t *skip;
    CBaseEntity *hit;
  } cases[] = {
      {dont_ignore_monsters, dont_ignore_glass, nullptr, monster},
      {ignore_monsters, dont_ignore_glass, nullptr, glass},
      {ignore_monsters, ignore_glass, nullptr, nullptr},
      {dont_ignore_monsters, dont_ignore_glass, monster->edict(), glass},
  };
  for (const auto &c : cases) {
    TraceResult tr;
    UTIL_TraceLine({0, 0, 0}, {400, 0, 0}, c.igmon, c.igglass, c.skip, &tr);
    EXPECT_EQ(tr.hit, c.hit ? c.hit->edict() : nullptr) << c.igmon << " " << c.igglass;
  }
}

TEST_F(UtilTraceTest, HullsAndModels) {
  Wall({100, -500, -500}, {200, 500, 500});
  TraceResult tr;
  UTIL_TraceHull({0, 0, 0}, {300, 0, 0}, ignore_monsters, human_hull, nullptr, &tr);
  // The trace follows the hull's centre, which stops half a hull width short of the wall: 100 - 16
  // = 84 here and 100 - 32 = 68 for the large hull.
  EXPECT_NEAR(tr.end_position.x, 84, 1e-3f);
  UTIL_TraceHull({0, 0, 0}, {300, 0, 0}, ignore_monsters, large_hull, nullptr, &tr);
  EXPECT_NEAR(tr.end_position.x, 68, 1e-3f);

  // Only the named model counts: the wall in front of it is not traced.
  CBaseEntity *door = Spawn("door", {250, 0, 0}, {-10, -10, -10}, {10, 10, 10}, SOLID_BSP);
  UTIL_TraceModel({0, 0, 0}, {300, 0, 0}, point_hull, door->edict(), &tr);
  EXPECT_EQ(tr.hit, door->edict());
  // A point hull adds no width, so the trace ends on the door's near face: 250 - 10 = 240.
  EXPECT_NEAR(tr.end_position.x, 240, 1e-3f);
}

TEST_F(UtilTraceTest, GroupFilterAndItsScope) {
  CBaseEntity *grouped = Spawn("grouped", {100, 0, 0});
  grouped->pev->group_info = 2;
  TraceResult tr;
  {
    // The entity's group is 2, and 2 & 1 = 0, so the trace goes through it.
    UTIL_GroupTrace scope(1, 0);  // AND: only entities sharing a bit
    EXPECT_EQ(host.groupMask, 1);
    UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, dont_ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.hit, nullptr);
    {
      // The inner scope replaces the mask and, when it ends, puts back the outer scope's 1 rather
      // than 0, both in the game's global and in the host.
      UTIL_GroupTrace inner(2, 0);
      UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, dont_ignore_monsters, nullptr, &tr);
      EXPECT_EQ(tr.hit, grouped->edict());
    }
    EXPECT_EQ(g_groupmask, 1);
    EXPECT_EQ(host.groupMask, 1);
  }
  EXPECT_EQ(g_groupmask, 0);
  EXPECT_EQ(host.groupMask, 0);
  UTIL_SetGroupTrace(2, 1);  // NAND: entities sharing a bit are passed through
  UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, nullptr);
  // A filter set without a scope object stays until it is cleared by hand; after this the same
  // trace hits the grouped entity again.
  UTIL_UnsetGroupTrace();
  EXPECT_EQ(g_groupop, 0);
  UTIL_TraceLine({0, 0, 0}, {300, 0, 0}, dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, grouped->edict());
}

}  // namespace
