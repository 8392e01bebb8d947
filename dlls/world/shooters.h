#pragma once
// Shooters throw gibs (gibshooter) or pieces of any model (env_shooter) from a
// point in a spread around a direction, one per delay or all at once. The
// framework's pieces take their position, direction and speed from locus
// expressions, may be named and fire targets, and env_shooter may throw shots:
// sprites or models that fire targets when they touch something.

#include "cbase.h"

class CGib;

class CGibShooter : public CBaseDelay {
 public:
  enum { SF_GIBSHOOTER_REPEATABLE = 1, SF_GIBSHOOTER_DEBUG = 4 };

  int m_iGibs;         // pieces still to throw
  int m_iGibCapacity;  // pieces per use
  int m_iGibMaterial;
  int m_iGibModelIndex;
#ifdef VT_FRAMEWORK
  float m_flVariance;
  float m_flGibLife;
  string_t m_iszTargetname;   // given to every piece
  string_t m_iszPosition;     // locus position of the throw point; empty: the origin
  string_t m_iszVelocity;     // locus velocity: direction and base speed; empty: the move direction
  string_t m_iszVelFactor;    // locus ratio: speed factor; empty: 1
  string_t m_iszSpawnTarget;  // fired for every piece thrown
  int m_iBloodColor;          // of the gibs; 195 throws alien gibs, 0 red ones
#else
  float m_flGibVelocity;
  float m_flVariance;
  float m_flGibLife;
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  // The piece thrown from `position` at `velocity`, or null when none is made
  // (gibs switched off, or no free entity: then m_fNoRoom is set).
  virtual CBaseEntity *CreateGib(const Vector &position, const Vector &velocity);
  // The blood colour the map gives the pieces: 195 throws alien gibs; 0 (as
  // on the stock line, which has no such key) red human ones.
  int MapBloodColor() const;

  VT_EXPORT void ShootThink();

 protected:
  // Set by CreateGib when the engine had no entity left; not saved.
  bool m_fNoRoom;

  // The direction spread by the variance along the global axes, unit length.
  Vector Spread(const Vector &direction) const;
  CGib *MakeGib(const char *model, const Vector &position, const Vector &velocity);
  // The gib's spin and life (m_flGibLife, give or take 5%).
  void LaunchGib(CGib *gib);
  // With no entity left the volley ends at once, with one alert.
  bool StopForRoom();
};

class CEnvShooter : public CGibShooter {
 public:
#ifdef VT_FRAMEWORK
  // m_iPhysics from which the pieces are shots rather than gibs.
  enum { kFirstShotPhysics = 2 };

  string_t m_iszTouch;       // fired by a shot when it touches anything
  string_t m_iszTouchOther;  // fired by a shot with what it touched as activator
  int m_iPhysics;            // gib, sticky gib, or a shot's movement
  float m_fFriction;
  Vector m_vecSize;  // half extents of a shot's box

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
#endif
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  CBaseEntity *CreateGib(const Vector &position, const Vector &velocity) override;

 private:
  // What a line's shooter adds: keys of its shots (whether kvd's was one), a
  // shot thrown in place of a piece (null: a piece is thrown), and what a
  // thrown piece becomes beyond the stock one.
  bool ShotKeyValue(KeyValueData *kvd);
  bool ShotInstead(const Vector &position, const Vector &velocity, CBaseEntity **shot);
  void DressGib(CGib *gib);
  // Whether Precache loads the model: the framework's shooter may name none.
  bool PrecachesModel() const;
#ifdef VT_FRAMEWORK
  CBaseEntity *CreateShot(const Vector &position, const Vector &velocity);
#endif
};
