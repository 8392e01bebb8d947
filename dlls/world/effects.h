#pragma once
// Beams drawn by the clients from state kept in entity variables, lasers that
// aim and burn along a beam, and animated sprites and glows.

#include "cbase.h"
#include "saturating_int.h"

// Beam types, in the low four bits of rendermode.
enum { BEAM_POINTS = 0, BEAM_ENTPOINT = 1, BEAM_ENTS = 2, BEAM_HOSE = 3 };
// Beam drawing flags, in the high four bits of rendermode.
enum { BEAM_FSOLID = 0x20, BEAM_FSHADEIN = 0x40, BEAM_FSHADEOUT = 0x80 };
// Spawn flags of beams and lasers.
enum {
  SF_BEAM_STARTON = 1,
  SF_BEAM_SPARKSTART = 0x10,
  SF_BEAM_SPARKEND = 0x20,
  SF_BEAM_DECALS = 0x40,
  SF_BEAM_TEMPORARY = 0x8000
};
// Spawn flags of sprites.
enum { SF_SPRITE_STARTON = 1, SF_SPRITE_ONCE = 2, SF_SPRITE_TEMPORARY = 0x8000 };
enum { kRenderGlow = 3 };

// A point effect as it spawns: in place, unsolid, drawn, on its first frame.
void PlaceStill(entvars_t *pev);
// Three random draws from -1 to 1, in that order: a direction for a bolt,
// not yet of unit length.
Vector BeamRandomDirection();
// Where a lightning of this radius strikes at random, up to ten tries: two
// surfaces around the origin, far enough apart with a clear line between
// them, or a surface seen from the source, not too close to it.
bool BeamFindRandomArea(const Vector &origin, float radius, edict_t *ignore, Vector *from, Vector *to);
bool BeamFindRandomPoint(const Vector &source, float radius, edict_t *ignore, Vector *to);

class CBeam : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override;
  int ObjectCaps() override { return (pev->spawnflags & SF_BEAM_TEMPORARY) ? FCAP_DONT_SAVE : 0; }
  Vector Center() override { return (GetStartPos() + GetEndPos()) * 0.5f; }

  VT_EXPORT void TriggerTouch(CBaseEntity *other);

  // Entity indexes and attachments share their fields: 12 bits of index, 4 of
  // attachment above them.
  void SetType(int type) { pev->rendermode = (pev->rendermode & 0xF0) | (type & 0x0F); }
  void SetFlags(int flags) { pev->rendermode = (pev->rendermode & 0x0F) | (flags & 0xF0); }
  void SetStartPos(const Vector &pos) { pev->origin = pos; }
  void SetEndPos(const Vector &pos) { pev->angles = pos; }
  void SetStartEntity(int index);
  void SetEndEntity(int index);
  void SetStartAttachment(int attachment) { pev->sequence = (pev->sequence & 0x0FFF) | ((attachment & 0xF) << 12); }
  void SetEndAttachment(int attachment) { pev->skin = (pev->skin & 0x0FFF) | ((attachment & 0xF) << 12); }
  void SetTexture(int spriteIndex) { pev->modelindex = spriteIndex; }
  void SetWidth(int width) { pev->scale = static_cast<float>(width); }
  void SetNoise(int amplitude) { pev->body = amplitude; }
  void SetColor(int r, int g, int b) { pev->rendercolor = Vector(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)); }
  void SetBrightness(int brightness) { pev->renderamt = static_cast<float>(brightness); }
  void SetFrame(float frame) { pev->frame = frame; }
  void SetScrollRate(int speed) { pev->animtime = static_cast<float>(speed); }

  int GetType() const { return pev->rendermode & 0x0F; }
  int GetFlags() const { return pev->rendermode & 0xF0; }
  int GetStartEntity() const { return pev->sequence & 0xFFF; }
  int GetEndEntity() const { return pev->skin & 0xFFF; }
  Vector GetStartPos();
  Vector GetEndPos();
  int GetTexture() const { return pev->modelindex; }
  int GetWidth() const { return static_cast<int>(pev->scale); }
  int GetNoise() const { return pev->body; }
  int GetBrightness() const { return static_cast<int>(pev->renderamt); }
  int GetFrame() const { return SaturatingInt(pev->frame); }
  int GetScrollRate() const { return static_cast<int>(pev->animtime); }

  void RelinkBeam();
  void DoSparks(const Vector &start, const Vector &end);
  CBaseEntity *RandomTargetname(const char *name);
  void BeamDamage(TraceResult *tr);
#ifdef VT_FRAMEWORK
  // What crosses the beam and may trip it, or null.
  CBaseEntity *GetTripEntity(TraceResult *tr);
  // Fires the target once per crossing of the line.
  void BeamTrip(const Vector &start, const Vector &end);
#endif
  // The draw flag the first of its shade-in (0x80), shade-out (0x100) and
  // solid spawn flags asks for; a line without solid beams passes 0.
  void SetDrawFlags(int solidSpawnFlag);

  void BeamInit(const char *spriteName, int width);
  void PointsInit(const Vector &start, const Vector &end);
  void HoseInit(const Vector &start, const Vector &direction);
  void PointEntInit(const Vector &start, int endIndex);
  void EntsInit(int startIndex, int endIndex);

  static CBeam *BeamCreate(const char *spriteName, int width);
};

// What env_beam and env_lightning keep in every profile: their keys and saved
// fields, the look each strike sends, and the strikes found at random. Each
// profile's CLightning adds how it is switched and where it strikes.
class CLightningBase : public CBeam {
 public:
  int m_active;
  string_t m_iszStartEntity;
  string_t m_iszEndEntity;
  float m_life;
  int m_boltWidth;
  int m_noiseAmplitude;
  int m_brightness;
  int m_speed;
  float m_restrike;
  int m_spriteTexture;
  string_t m_iszSpriteName;
  int m_frameStart;
  float m_radius;

  // Sized here so that each profile's Save and Restore can count them.
  enum { kSavedFields = 13 };
  static TYPEDESCRIPTION m_SaveData[kSavedFields];

  void KeyValue(KeyValueData *kvd) override;

  // The look of a strike, after its ends, and the message's end.
  void WriteStrikeLook();
  // A strike between two points, and its sparks.
  void Zap(const Vector &from, const Vector &to);
  void RandomArea();
  void RandomPoint(const Vector &source);
};

// Drawn by the clients as a point rather than followed as an entity.
bool IsPointEntity(entvars_t *pev);
inline bool IsPointEntity(CBaseEntity *entity) { return IsPointEntity(entity->pev); }

class CSprite : public CPointEntity {
 public:
  float m_lastTime;
  float m_maxFrame;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return (pev->spawnflags & SF_SPRITE_TEMPORARY) ? FCAP_DONT_SAVE : 0; }
#ifdef VT_FRAMEWORK
  STATE GetState() override { return (pev->effects & EF_NODRAW) ? STATE_OFF : STATE_ON; }
#endif
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void AnimateThink();
  VT_EXPORT void ExpandThink();
  VT_EXPORT void AnimateUntilDead();

  void SpriteInit(const char *spriteName, const Vector &origin);
  // Follows the attachment of another entity's model.
  void SetAttachment(edict_t *entity, int attachment) {
    if (!entity) return;
    pev->skin = g_engfuncs.index_of_edict(entity);
    pev->body = attachment;
    pev->aiment = entity;
    pev->movetype = MOVETYPE_FOLLOW;
  }
  void TurnOn();
  void TurnOff();
  // Whether the sprite may show as TurnOn goes on: the framework's sprite that
  // names an entity ("message") rides on its attachment ("frags"), and stays
  // hidden while the name finds none.
  bool TakeAttachment();
  // What the sprite does as a use switches it (`type`: on or off): the
  // framework's fires its targets.
  void Switching(USE_TYPE type);
  void Animate(float frames);
  void Expand(float scaleSpeed, float fadeSpeed);

  static CSprite *SpriteCreate(const char *spriteName, const Vector &origin, int animate);
};

// The framework's laser starts at a locus position, aims at a locus
// direction or through its aim point, is stopped by what the map chooses and
// may carry a sprite at either end (dlls/framework/laser.cpp).
class CLaser : public CBeam {
 public:
#ifdef VT_FRAMEWORK
  // Handles: a sprite the map removes is no sprite.
  THandle<CSprite> m_pStartSprite;
  THandle<CSprite> m_pEndSprite;
  string_t m_iszStartSpriteName;
  string_t m_iszEndSpriteName;
  Vector m_firePosition;
  int m_iProjection;
  int m_iStoppedBy;
  string_t m_iszStartPosition;
  int m_iTowardsMode;

  void PostSpawn() override;
  STATE GetState() override { return (pev->effects & EF_NODRAW) ? STATE_OFF : STATE_ON; }
  void FireAtPoint(const Vector &start, TraceResult &tr);
  // From its origin, as a mounted gun fires it.
  void FireAtPoint(TraceResult &tr) { FireAtPoint(pev->origin, tr); }
  string_t &EndSpriteName() { return m_iszEndSpriteName; }
#else
  CSprite *m_pSprite;
  string_t m_iszSpriteName;
  Vector m_firePosition;

  void FireAtPoint(TraceResult &tr);
  string_t &EndSpriteName() { return m_iszSpriteName; }
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void StrikeThink();

  void TurnOn();
  void TurnOff();
  int IsOn() const { return !(pev->effects & EF_NODRAW); }
};

class CGlow : public CPointEntity {
 public:
  float m_lastTime;
  float m_maxFrame;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Think() override;

  void Animate(float frames);
};
