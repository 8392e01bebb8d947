// The movement code's vector and angle library and its debug drawing.
#include <algorithm>

#include "pm_fixture.h"

namespace {
void ExpectVector(const float *v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v[0], x, tolerance);
  EXPECT_NEAR(v[1], y, tolerance);
  EXPECT_NEAR(v[2], z, tolerance);
}

TEST(PmMath, NormalizeLengthAndProducts) {
  float zero[3] = {0, 0, 0};
  EXPECT_EQ(VectorNormalize(zero), 0.0f);
  ExpectVector(zero, 0, 0, 0, 0);

  float v[3] = {3, 0, 4};
  EXPECT_FLOAT_EQ(VectorNormalize(v), 5.0f);
  ExpectVector(v, 0.6f, 0, 0.8f);

  const float a[3] = {1, 0, 0};
  const float b[3] = {0, 1, 0};
  float c[3];
  CrossProduct(a, b, c);
  ExpectVector(c, 0, 0, 1, 0);
  EXPECT_EQ(_DotProduct(a, b), 0.0f);
  EXPECT_FLOAT_EQ(Distance(a, b), std::sqrt(2.0f));
  VectorMA(a, 2, b, c);
  ExpectVector(c, 1, 2, 0, 0);
  VectorInverse(c);
  ExpectVector(c, -1, -2, 0, 0);
  EXPECT_EQ(VectorCompare(a, a), 1);
  EXPECT_EQ(VectorCompare(a, b), 0);
}

TEST(PmMath, AnglesAndDirections) {
  float angles[3];
  const struct {
    float dir[3];
    float pitch, yaw;
  } cases[] = {
      {{0, 0, -1}, 270, 0}, {{0, 0, 1}, 90, 0}, {{1, 0, 0}, 0, 0},
      {{0, -1, 0}, 0, 270}, {{1, 0, 1}, 45, 0}, {{1, 0, -1}, 315, 0},
  };
  for (const auto &c : cases) {
    VectorAngles(c.dir, angles);
    EXPECT_NEAR(angles[0], c.pitch, 1e-3);
    EXPECT_NEAR(angles[1], c.yaw, 1e-3);
    EXPECT_EQ(angles[2], 0.0f);
  }

  float forward[3], right[3], up[3];
  const float yaw90[3] = {0, 90, 0};
  AngleVectors(yaw90, forward, right, up);
  ExpectVector(forward, 0, 1, 0);
  ExpectVector(right, 1, 0, 0);
  ExpectVector(up, 0, 0, 1);
  const float pitch_down[3] = {90, 0, 0};
  AngleVectors(pitch_down, forward, nullptr, nullptr);
  ExpectVector(forward, 0, 0, -1);
}

TEST(PmMath, MatricesAgreeWithTheTransposedBasis) {
  const float angles[3] = {30, 60, 10};
  float m[3][4], im[3][4];
  AngleMatrix(angles, m);
  AngleIMatrix(angles, im);
  float f[3], r[3], u[3];
  AngleVectorsTranspose(angles, f, r, u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(m[0][j], f[j]);
    EXPECT_FLOAT_EQ(m[1][j], r[j]);
    EXPECT_FLOAT_EQ(m[2][j], u[j]);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(im[i][j], m[j][i]);
  }
  m[0][3] = 5;
  const float in[3] = {1, 2, 3};
  float out[3], back[3];
  VectorTransform(in, m, out);
  EXPECT_FLOAT_EQ(out[0], _DotProduct(in, m[0]) + 5);
  m[0][3] = 0;
  VectorTransform(in, m, out);
  VectorTransform(out, im, back);  // a rotation and its transpose undo each other
  ExpectVector(back, 1, 2, 3, 1e-4f);

  float right[3], up[3];
  const float straight_up[3] = {0, 0, 1};
  VectorMatrix(straight_up, right, up);
  ExpectVector(right, 1, 0, 0, 0);
  ExpectVector(up, -1, 0, 0, 0);
  const float ahead[3] = {1, 0, 0};
  VectorMatrix(ahead, right, up);
  ExpectVector(right, 0, -1, 0);
  ExpectVector(up, 0, 0, 1);
}

TEST(PmMath, AngleWrapping) {
  EXPECT_NEAR(anglemod(-90), 270.0f, 0.01f);
  EXPECT_NEAR(anglemod(450), 90.0f, 0.01f);
  EXPECT_NEAR(anglemod(0), 0.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(anglemod(1e30f)));  // huge angles wrap instead of overflowing

  float angles[3] = {190, -190, 180};
  NormalizeAngles(angles);
  ExpectVector(angles, -170, 170, 180, 0);

  float start[3] = {0, 170, 0};
  float end[3] = {0, -170, 0};
  float out[3];
  InterpolateAngles(start, end, out, 0.5f);
  EXPECT_FLOAT_EQ(out[1], 180.0f);  // the short way across +-180
  InterpolateAngles(start, end, out, 0.25f);
  EXPECT_FLOAT_EQ(out[1], 175.0f);
}

TEST(PmMath, AngleBetweenVectorsAndLog2) {
  const float x[3] = {2, 0, 0};
  const float y[3] = {0, 3, 0};
  const float zero[3] = {0, 0, 0};
  const float nearly_x[3] = {1, 1e-8f, 0};
  EXPECT_NEAR(AngleBetweenVectors(x, y), 90.0f, 1e-4);
  EXPECT_EQ(AngleBetweenVectors(x, zero), 0.0f);
  EXPECT_TRUE(std::isfinite(AngleBetweenVectors(x, nearly_x)));

  const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9}, {1024, 10}};
  for (const auto &c : cases) EXPECT_EQ(Q_log2(c[0]), c[1]) << c[0];
}

TEST_F(PmTest, ParticleLinesEveryTwoUnits) {
  Bind();
  const float a[3] = {0, 0, 0};
  const float b[3] = {10, 0, 0};
  PM_ParticleLine(a, b, 5, 1.0f, 3.0f);
  EXPECT_EQ(world.particles, 6);  // 0, 2, 4, 6, 8, 10

  // However long the line, so long as it has a length.
  world.particles = 0;
  const float far[3] = {100000, 0, 0};
  PM_ParticleLine(a, far, 5, 1.0f, 0);
  EXPECT_EQ(world.particles, 50001);
  world.particles = 0;
  const float endless[3] = {INFINITY, 0, 0};
  PM_ParticleLine(a, endless, 5, 1.0f, 0);
  EXPECT_EQ(world.particles, 0);

  world.particles = 0;
  const float c[3] = {0, 10, 0};
  const float d[3] = {10, 10, 0};
  PM_DrawRectangle(a, b, c, d, 5, 1.0f);
  EXPECT_EQ(world.particles, 24);

  world.particles = 0;
  const float mins[3] = {-2, -2, -2};
  const float maxs[3] = {2, 2, 2};
  PM_DrawBBox(mins, maxs, a, 5, 1.0f);
  EXPECT_EQ(world.particles, 6 * 4 * 3);  // six faces of four 4-unit lines
}

TEST_F(PmTest, EntityBoxesAreDrawnOnlyForListedEntities) {
  const int e = world.AddEntity(false, false);
  physent_s &pe = s.physics_entities[e];
  for (int i = 0; i < 3; ++i) {
    pe.mins[i] = -2;
    pe.maxs[i] = 2;
  }
  Bind();
  for (const int index : {0, -1, e + 1, 1 << 30}) {
    PM_DrawPhysEntBBox(index, 1, 1.0f);
    EXPECT_EQ(world.particles, 0) << index;
  }
  PM_DrawPhysEntBBox(e, 1, 1.0f);
  EXPECT_EQ(world.particles, 72);

  world.particles = 0;
  const int m = world.AddEntity(false, true);  // the model's box is 16 wide: 9 particles a line
  PM_DrawPhysEntBBox(m, 1, 1.0f);
  EXPECT_EQ(world.particles, 6 * 4 * 9);
  world.particles = 0;
  s.physics_entities[m].angles[1] = 45;  // turned: rounding may drop the last particle of a line
  PM_DrawPhysEntBBox(m, 1, 1.0f);
  EXPECT_GE(world.particles, 6 * 4 * 8);
  EXPECT_LE(world.particles, 6 * 4 * 9);

  world.particles = 0;
  world.AddBox(100, -8, -8, 116, 8, 8, CONTENTS_SOLID, e);
  s.hull = 2;
  PM_ViewEntity();  // looking along +x at the entity
  EXPECT_EQ(world.particles, 72);
}

// A model's 16-unit cube turned 45 degrees about one axis is, seen along that
// axis, a diamond whose corners lie on the other two axes, 8 * sqrt(2) out:
// every corner of the drawing is turned, none left where the unturned cube
// has it.
TEST_F(PmTest, TurnedModelBoxIsDrawnTurnedAtEveryCorner) {
  const int m = world.AddEntity(false, true);
  physent_s &pe = s.physics_entities[m];
  const float origin[3] = {100, -50, 20};
  _VectorCopy(origin, pe.origin);
  Bind();
  const float diamond = 8 * std::sqrt(2.0f);
  const struct {
    int angle;    // turned by 45 degrees: 0 pitch, 1 yaw, 2 roll
    int a, b, c;  // the diamond's axes and the one it is turned about
  } cases[] = {{0, 0, 2, 1}, {1, 0, 1, 2}, {2, 1, 2, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    pe.angles[0] = pe.angles[1] = pe.angles[2] = 0;
    pe.angles[c.angle] = 45;
    world.particle_points.clear();
    PM_DrawPhysEntBBox(m, 1, 1.0f);
    ASSERT_FALSE(world.particle_points.empty());
    float widest = 0;  // across the diamond
    float deepest = 0;  // along the axis turned about
    for (const Vector &p : world.particle_points) {
      const float from[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
      widest = std::max(widest, std::fabs(from[c.a]) + std::fabs(from[c.b]));
      deepest = std::max(deepest, std::fabs(from[c.c]));
    }
    EXPECT_NEAR(widest, diamond, 1e-3f);
    EXPECT_NEAR(deepest, 8.0f, 1e-3f);
  }
}
}  // namespace
