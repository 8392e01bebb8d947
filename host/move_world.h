#pragma once
// The host's world of boxes behind the engine operations of
// PlayerMoveState, so the movement code runs as it does in the engine: traces
// sweep the player's hull box against solid boxes (a box may be cut by one
// more plane, a slope), point contents find liquids and ladders, surfaces
// have textures, sounds and diagnostics are recorded, and random numbers can
// be scripted. The boxes are the host's world boxes, or a list of the
// world's own when it serves the movement code alone; the boxes of the
// entities the player meets in one command follow them. Every query asks the
// world's index for the boxes near it and tests them in list order, so the
// answers are those of a test of every box.

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "pm_defs.h"

namespace vt::host {

struct PmSound {
  int channel;
  std::string sample;
  float volume;
  float attenuation;
};

class MoveWorld {
 public:
  MoveWorld();
  // A world whose boxes are those of the host's world.
  explicit MoveWorld(WorldBoxes &boxes);
  ~MoveWorld();
  MoveWorld(const MoveWorld &) = delete;
  MoveWorld &operator=(const MoveWorld &) = delete;

  // Points the state's engine operations at this world and gives the state
  // the engine's hulls and movement variables.
  void Install();

  playermove_s &State() { return *m_state; }
  movevars_s &MoveVars() { return m_movevars; }

  int AddEntity(bool is_player, bool has_model);
  WorldBox &AddBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents = -2,
                  int entity = 0, const char *texture = "concrete");
  // A wedge filling the box below the plane through the given point.
  WorldBox &AddSlope(float x0, float y0, float z0, float x1, float y1, float z1, const float *normal,
                    const float *point);
  // False when every ladder slot is taken.
  bool AddLadder(float x0, float y0, float z0, float x1, float y1, float z1);
  // Replaces every ladder with those given (boxes as mins, maxs).
  void SetLadders(const std::vector<std::pair<Vector, Vector>> &boxes);
  static constexpr int kMaxLadders = 32;
  void AddFloor(float z = 0.0f, const char *texture = "concrete");
  // The boxes of entities for the command at hand (solid, of the physics
  // entity given), after the world's own.
  void ClearEntityBoxes() { m_entity_boxes.clear(); }
  void AddEntityBox(const Vector &mins, const Vector &maxs, int entity);

  void SetMaterials(const std::string &text) {
    m_materials = text;
    m_has_materials = true;
  }
  void SetPhysicsInfo(const std::string &info);
  void ScriptRandom(std::initializer_list<int> values) { m_random.insert(m_random.end(), values); }

  // Places a standing player with the feet at the given height.
  void PlaceStanding(float x, float y, float feet_z);

  // Fills the state's command.
  void SetCommand(int msec, float forward_move, float side_move, float up_move, int buttons);

  std::vector<PmSound> sounds;
  std::vector<std::string> diagnostics;
  std::vector<std::string> messages;
  std::vector<int> stuck_touches;
  int particles = 0;
  std::vector<Vector> particle_points;  // where each particle counted was drawn
  int files_loaded = 0;
  int files_freed = 0;
  int load_usage = -1;
  double clock = 10.0;
  int trace_calls = 0;

  WorldBoxes &m_brushes;
  // Off, every query tests every box (the host's `indexedTraces`).
  bool indexed = true;

  // Engine operations.
  static pmtrace_s PlayerTrace(const float *start, const float *end, int mode, int ignore);
  static int TestPlayerPosition(const float *point, pmtrace_s *trace);
  static int PointContents(const float *point, int *true_contents);

 private:
  pmtrace_s Sweep(const float *start, const float *end, const float *hmins, const float *hmaxs, int ignore,
                  bool solid_only) const;
  int ContentsAt(const float *point) const;
  // Calls visit(box) for every box of the kinds asked for (the world's near
  // the sweep, then the entities') in list order, until a visit answers true.
  template <class Visit>
  void VisitBoxes(const float *start, const float *end, const float *hmins, const float *hmaxs, unsigned kinds,
                  Visit &&visit) const;

  static const char *InfoValueForKey(const char *info, const char *key);
  static void Particle(const float *point, int colour, float life, int z_position, int z_velocity);
  static void PrintDiagnostic(const char *format, ...);
  static void PrintMessage(const char *format, ...);
  static double FloatTime();
  static void StuckTouch(int entity, pmtrace_s *trace);
  static int HullPointContents(hull_s *hull, int node, const float *point);
  static int RandomLong(int low, int high);
  static int ModelType(model_s *model);
  static void ModelBounds(model_s *model, float *mins, float *maxs);
  static hull_s *HullForBrushModel(physent_s *entity, float *offset);
  static void TraceModel(physent_s *entity, const float *start, const float *end, pmtrace_s *trace);
  static unsigned char *LoadFile(const char *path, int usage, int *length);
  static void FreeFile(void *buffer);
  static void PlaySound(int channel, const char *sample, float volume, float attenuation, int flags, int pitch);
  static const char *TraceTexture(int ground, const float *start, const float *end);

  WorldBoxes m_own_boxes;
  std::vector<WorldBox> m_entity_boxes;
  mutable std::vector<int> m_near;  // the world's boxes near the query at hand
  std::unique_ptr<playermove_s> m_state;
  movevars_s m_movevars{};
  std::string m_materials;
  bool m_has_materials = false;
  std::deque<int> m_random;
  std::string m_info_value;
  struct Ladder {
    float mins[3];
    float maxs[3];
  };
  std::vector<Ladder> m_ladders;
  hull_s m_ladder_hull{};
  unsigned char m_models[2 + kMaxLadders] = {};
};

// Standing hull: 32 x 32 x 72 around the origin; ducked 32 x 32 x 36.
constexpr float kStandingHalfHeight = 36.0f;
constexpr float kDuckedHalfHeight = 18.0f;

}  // namespace vt::host
