#pragma once
// Sprite particles of map entities: a system per "Particle" message, built
// from its definition file (pool size, main type and particle types), kept
// in the one manager the particle HUD element owns and run and drawn by the
// transparent triangle pass.

#include "cl_dll.h"

#if VT_ZOMBIE_CLIENT

class ParticleSystem;
class ParticleType;
struct cl_entity_s;

// What a definition file and the message may ask for. Files and names come
// from outside, so every count and chain has a ceiling.
enum {
  kDefaultParticles = 100,
  kMaxParticlesPerSystem = 10000,
  kMaxLiveParticles = 100000,  // in all systems together
  // What a system costs the budget at least, however few particles it has:
  // each one is walked every frame, so a flood of empty systems is bounded too.
  kMinSystemCost = 100,
  kMaxParticleTypes = 256,     // per system, placeholders included
  kMaxOverlayLayers = 16,      // overlay of an overlay of ...
  kParticleTypeName = 30,
};

// A value or a range "low..high" of a definition file; drawn with the
// engine's random float.
class RandomRange {
 public:
  RandomRange() = default;
  explicit RandomRange(float value) : m_fMax(value), m_fMin(value), m_bDefined(true) {}
  explicit RandomRange(const char *text);
  float GetInstance() const;

  float m_fMax = 0;
  float m_fMin = 0;
  bool m_bDefined = false;
};

struct particle {
  particle *nextpart;
  particle *m_pOverlay;
  ParticleType *pType;
  Vector origin;
  Vector velocity;
  Vector accel;
  Vector m_vecWind;
  int m_iEntIndex;  // the main particle only: follows the system's entity
  float m_fRed, m_fGreen, m_fBlue;
  float m_fRedStep, m_fGreenStep, m_fBlueStep;
  float m_fAlpha, m_fAlphaStep;
  float frame, m_fFrameStep;
  float m_fAngle, m_fAngleStep;
  float m_fSize, m_fSizeStep;
  float m_fDrag;
  float age;
  float age_death;   // -1 lives for ever
  float age_spray;   // 0 never sprays
};

class ParticleType {
 public:
  explicit ParticleType(ParticleType *next = nullptr) : m_pNext(next) {}

  // A free particle of the system made this type, or none when the pool is empty.
  particle *CreateParticle(ParticleSystem *system);
  void InitParticle(particle *p, ParticleSystem *system, int layer = 0);

  bool m_bIsDefined = false;
  int m_iRenderMode = 5;
  int m_iDrawCond = 0;
  RandomRange m_Bounce;
  RandomRange m_BounceFriction;
  bool m_bBouncing = false;
  RandomRange m_Life;
  RandomRange m_StartAlpha{1}, m_EndAlpha{1};
  RandomRange m_StartRed{1}, m_EndRed{1};
  RandomRange m_StartGreen{1}, m_EndGreen{1};
  RandomRange m_StartBlue{1}, m_EndBlue{1};
  RandomRange m_StartSize;
  RandomRange m_SizeDelta;
  RandomRange m_EndSize;
  RandomRange m_StartFrame;
  RandomRange m_EndFrame;
  RandomRange m_FrameRate;
  RandomRange m_StartAngle{45};
  RandomRange m_AngleDelta;
  RandomRange m_SprayRate;
  RandomRange m_SprayForce;
  RandomRange m_SprayPitch;
  RandomRange m_SprayYaw;
  ParticleType *m_pSprayType = nullptr;
  RandomRange m_Gravity;
  RandomRange m_WindStrength;
  RandomRange m_WindYaw;
  HSPRITE m_hSprite = 0;
  ParticleType *m_pOverlayType = nullptr;
  RandomRange m_Drag;
  ParticleType *m_pNext = nullptr;
  char m_szName[kParticleTypeName] = {};
};

class ParticleSystem {
 public:
  ParticleSystem(int entity_index, const char *file_name);
  ~ParticleSystem();
  ParticleSystem(const ParticleSystem &) = delete;
  ParticleSystem &operator=(const ParticleSystem &) = delete;

  void AllocateParticles(int count);
  particle *ActivateParticle();
  ParticleType *GetType(const char *name);
  ParticleType *AddPlaceholderType(const char *name);
  // One type block, after its "{"; leaves `data` after the "}".
  ParticleType *ParseType(char *&data);
  void CalculateDistance();
  bool UpdateSystem(float time_step, int message_number);
  bool UpdateParticle(particle *p, float time_step);
  void DrawSystem();
  void DrawParticle(particle *p, const Vector &right, const Vector &up);

  int PoolSize() const { return m_iAllParticles; }
  // Its share of the live-particle budget.
  int BudgetCost() const { return m_iAllParticles > kMinSystemCost ? m_iAllParticles : kMinSystemCost; }
  int ActiveCount() const;

  // cos of whole degrees 0..449; sines read it 90 degrees on.
  static float c_fCosTable[450];
  static bool c_bCosTableInit;

  ParticleSystem *m_pNextSystem = nullptr;
  particle *m_pActiveParticle = nullptr;
  float m_fViewerDist = 0;
  int m_iEntIndex = 0;
  particle *m_pAllParticles = nullptr;
  int m_iAllParticles = 0;
  particle *m_pFreeParticle = nullptr;
  particle *m_pMainParticle = nullptr;
  ParticleType *m_pFirstType = nullptr;
  ParticleType *m_pMainType = nullptr;
  int m_iTypeCount = 0;

 private:
  int ReadDefinition(char *data);
  ParticleType *LinkNewType(const char *name);
};

class ParticleSystemManager {
 public:
  ParticleSystemManager() = default;
  ~ParticleSystemManager();
  ParticleSystemManager(const ParticleSystemManager &) = delete;
  ParticleSystemManager &operator=(const ParticleSystemManager &) = delete;

  void AddSystem(ParticleSystem *system);
  ParticleSystem *FindSystem(const cl_entity_s *entity);
  void UpdateSystems(float time_step);
  void SortSystems();
  void ClearSystems();
  // Pool sizes of every system.
  int ParticleCount() const;

  ParticleSystem *m_pFirstSystem = nullptr;
};

extern ParticleSystemManager *g_pParticleSystems;

#endif
