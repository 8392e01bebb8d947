#pragma once
// The base of every game object, the safe entity handle and the factory
// pattern that builds objects on engine-owned, zero-filled memory.

#include <new>

#include "extdll.h"
#include "game_strings.h"
#include "saverestore.h"

#ifdef VT_FRAMEWORK
// Use types passed to Use and to target firing. USE_SET is the stock code's
// name of USE_VALUE.
enum USE_TYPE {
  USE_OFF = 0,
  USE_ON = 1,
  USE_VALUE = 2,
  USE_SET = USE_VALUE,
  USE_TOGGLE = 3,
  USE_KILL = 4,  // target firing removes the targets
  USE_SAME = 5,  // a relay passes on what it received
  USE_NOT = 6    // target firing fires nothing
};

// The state every entity reports through GetState.
enum STATE { STATE_OFF = 0, STATE_TURN_ON, STATE_ON, STATE_TURN_OFF, STATE_IN_USE };

const char *GetStringForState(STATE state);
const char *GetStringForUseType(USE_TYPE type);

// Bits of CBaseEntity::m_iLFlags.
enum {
  LF_SKIP_EASY = 0x1,  // the three skill bits come from the key "skill"
  LF_SKIP_MEDIUM = 0x2,
  LF_SKIP_HARD = 0x4,
  LF_VEL_SAVED = 0x8,  // velocity parked in m_vecPostAssistVel
  LF_AVEL_SAVED = 0x10,
  LF_ASSIST = 0x20,       // a think at m_fNextThink waits in the assist list
  LF_SCALE_SPEED = 0x40,  // arrive exactly at the think time
  LF_IN_DESIRED = 0x80,   // desired work pending
  LF_WANT_THINK = 0x100,
  LF_WANT_POSTASSIST = 0x200,
  LF_WANT_INFO = 0x400,
  LF_WANT_ACTION = 0x800,
  LF_ALIAS_PENDING = 0x1000  // an alias change is queued
};
#else
// Use types passed to Use.
enum USE_TYPE { USE_OFF = 0, USE_ON = 1, USE_SET = 2, USE_TOGGLE = 3 };
#endif

// Bits of ObjectCaps.
enum {
  FCAP_ACROSS_TRANSITION = 0x00000002,  // may be carried across a level change
  FCAP_MUST_SPAWN = 0x00000004,         // spawned again after restoring (else only precached)
  FCAP_IMPULSE_USE = 0x00000008,        // used once per press of the use key
  FCAP_CONTINUOUS_USE = 0x00000010,     // used every frame while the key is held
  FCAP_ONOFF_USE = 0x00000020,          // used on press and on release
  FCAP_DIRECTIONAL_USE = 0x00000040,
  FCAP_DONT_SAVE = static_cast<int>(0x80000000)
};

// Bits of entvars_t::flags used across the game code.
enum {
  FL_CONVEYOR = 4,                               // moves what stands on it
  FL_CLIENT = 8,
  FL_ONGROUND = 512,
  FL_FLOAT = 0x8000,                             // floats in water by its buoyancy
  FL_GRAPHED = 0x10000,                          // lies on a node-graph link
  FL_CUSTOMENTITY = 0x20000000,                  // sent as a beam
  FL_KILLME = 0x40000000,                        // being removed
  FL_DORMANT = static_cast<int>(0x80000000)
};
enum { FL_GODMODE = 64 };
enum { EF_NOINTERP = 0x20, EF_NODRAW = 0x80 };

enum { SOLID_NOT = 0, SOLID_TRIGGER = 1, SOLID_BBOX = 2, SOLID_SLIDEBOX = 3, SOLID_BSP = 4 };
enum {
  MOVETYPE_NONE = 0, MOVETYPE_WALK = 3, MOVETYPE_STEP = 4, MOVETYPE_FLY = 5, MOVETYPE_TOSS = 6,
  MOVETYPE_PUSH = 7, MOVETYPE_NOCLIP = 8, MOVETYPE_FLYMISSILE = 9, MOVETYPE_BOUNCE = 10,
  MOVETYPE_BOUNCEMISSILE = 11, MOVETYPE_FOLLOW = 12, MOVETYPE_PUSHSTEP = 13
};
enum { DAMAGE_NO = 0, DAMAGE_YES = 1, DAMAGE_AIM = 2 };
enum { DEAD_NO = 0, DEAD_DYING = 1, DEAD_DEAD = 2 };
enum { GIB_NORMAL = 0, GIB_NEVER = 1, GIB_ALWAYS = 2 };

// Damage type bits. From DMG_DROWN up they form the time-based range; the
// bits below are instant types.
enum {
  DMG_GENERIC = 0,
  DMG_CRUSH = 1,
  DMG_BULLET = 2,
  DMG_SLASH = 4,
  DMG_BURN = 8,
  DMG_FALL = 32,
  DMG_BLAST = 64,
  DMG_CLUB = 128,
  DMG_SHOCK = 256,
  DMG_SONIC = 512,
  DMG_ENERGYBEAM = 1024,
  DMG_NEVERGIB = 4096,
  DMG_ALWAYSGIB = 8192,
  DMG_DROWN = 16384,
  DMG_INSTANT_MASK = 0x3FFF,
  DMG_PARALYZE = 0x8000,
  DMG_NERVEGAS = 0x10000,
  DMG_POISON = 0x20000,
  DMG_RADIATION = 0x40000,
  DMG_BLEED_EXTRA = 0x800000,  // bleeds, nothing more
  // Enough of these gibs a dead body.
  DMG_GIB_CORPSE = DMG_CRUSH | DMG_FALL | DMG_BLAST | DMG_CLUB | DMG_SONIC,
  // These make a wounded entity bleed decals.
  DMG_BLEEDING = DMG_CRUSH | DMG_BULLET | DMG_SLASH | DMG_BLAST | DMG_CLUB | DMG_BLEED_EXTRA,
};

// Parts of a body a trace can hit.
enum {
  HITGROUP_GENERIC = 0,
  HITGROUP_HEAD = 1,
  HITGROUP_CHEST = 2,
  HITGROUP_STOMACH = 3,
  HITGROUP_LEFTARM = 4,
  HITGROUP_RIGHTARM = 5,
  HITGROUP_LEFTLEG = 6,
  HITGROUP_RIGHTLEG = 7,
};
enum { DONT_BLEED = -1 };

class CBaseEntity;
class CBaseMonster;
class CSquadMonster;
class CBasePlayerItem;

// A reference to an entity that reads as null once the entity's slot has been
// reused (the slot's serial number changed).
class EHANDLE {
 public:
  edict_t *Get() const;
  edict_t *Set(edict_t *e);
  operator int() const { return Get() != nullptr; }
  operator CBaseEntity *() const;
  CBaseEntity *operator=(CBaseEntity *entity);
  CBaseEntity *operator->() const;
  // The slot it was set to, whether or not that entity still lives there.
  edict_t *Slot() const { return m_pent; }

 private:
  edict_t *m_pent;
  int m_serialnumber;
};

// A handle that answers as the class it was set with: what a map can remove is
// held by one of these, so its removal reads as null rather than freed memory.
// Saved as a handle (ftHandle); it holds an EHANDLE and nothing else.
template <class T>
class THandle {
 public:
  operator T *() const { return static_cast<T *>(static_cast<CBaseEntity *>(handle_)); }
  T *operator->() const { return *this; }
  T *operator=(T *entity) {
    handle_ = entity;
    return entity;
  }
  edict_t *Get() const { return handle_.Get(); }

 private:
  EHANDLE handle_;
};

typedef void (CBaseEntity::*BASEPTR)();
typedef void (CBaseEntity::*ENTITYFUNCPTR)(CBaseEntity *other);
typedef void (CBaseEntity::*USEPTR)(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type,
                                    float value);

#define SetThink(a) m_pfnThink = static_cast<BASEPTR>(a)
#define SetTouch(a) m_pfnTouch = static_cast<ENTITYFUNCPTR>(a)
#define SetUse(a) m_pfnUse = static_cast<USEPTR>(a)
#define SetBlocked(a) m_pfnBlocked = static_cast<ENTITYFUNCPTR>(a)

class CBaseEntity {
 public:
  entvars_t *pev;
  CBaseEntity *m_pGoalEnt;
  CBaseEntity *m_pLink;
#ifdef VT_FRAMEWORK
  CBaseEntity *m_pMoveWith;         // the parent; null when moving by itself
  string_t m_MoveWith;              // the parent's target name (key "movewith")
  CBaseEntity *m_pChildMoveWith;    // the first child
  CBaseEntity *m_pSiblingMoveWith;  // the next child of the same parent
  Vector m_vecMoveWithOffset;       // own origin minus the parent's
  Vector m_vecRotWithOffset;        // own angles minus the parent's
  CBaseEntity *m_pAssistNext;       // next entry of the assist list; not saved
  Vector m_vecPostAssistVel;        // velocities parked during a corrected frame
  Vector m_vecPostAssistAVel;
  float m_fNextThink;     // think time on the entity's clock; 0 = none
  float m_fPevNextThink;  // the engine's next-think time as last written here
  int m_iLFlags;
  int m_iStyle;                    // a light style the entity switches (key "style")
  Vector m_vecSpawnDisplacement;   // moved while setting up; later children follow; not saved
  int m_activated;                 // set by the first Activate
#endif
  BASEPTR m_pfnThink;
  ENTITYFUNCPTR m_pfnTouch;
  USEPTR m_pfnUse;
  ENTITYFUNCPTR m_pfnBlocked;

#ifndef VT_OLDER_BASE
  // Networked weapon and ammunition state that the client sees. The older
  // revision predicts nothing on the client: it has none of these, and the
  // weapons that own the last five hold them themselves.
  int ammo_9mm;
  int ammo_357;
  int ammo_bolts;
  int ammo_buckshot;
  int ammo_rockets;
  int ammo_uranium;
  int ammo_hornets;
  int ammo_argrens;
  float m_flStartThrow;
  float m_flReleaseThrow;
  int m_chargeReady;
  int m_fInAttack;
  int m_fireState;
#endif

  // The record of the entity's own fields: the profile's (the framework's in
  // framework/cbase.cpp), read and written by the one Save and Restore.
  static TYPEDESCRIPTION m_SaveData[];
  static const int m_SaveDataCount;

#ifdef VT_FRAMEWORK
  virtual void DesiredAction() {}
  virtual void SetNextThink(float delay) { SetNextThink(delay, 0); }
  virtual void SetNextThink(float delay, int correctSpeed);
  virtual void AbsoluteNextThink(float time) { AbsoluteNextThink(time, 0); }
  virtual void AbsoluteNextThink(float time, int correctSpeed);
  virtual void ThinkCorrection();
  // The time the next think is due, also while the engine's own is parked.
  float ScheduledThink() const { return m_fNextThink; }
  virtual Vector CalcPosition(CBaseEntity *locus) { return pev->origin; }
  virtual Vector CalcVelocity(CBaseEntity *locus) { return pev->velocity; }
  virtual float CalcRatio(CBaseEntity *locus) { return 0; }
  virtual int IsAlias() { return 0; }
#else
  // Scheduling a think: the stock line writes the engine's think time, on the
  // entity's clock (a pusher's own time, else the server's); the framework
  // schedules through its passes. Code both lines share schedules this way.
  void SetNextThink(float delay) {
    pev->nextthink = (pev->movetype == MOVETYPE_PUSH ? pev->ltime : gpGlobals->time) + delay;
  }
  void AbsoluteNextThink(float time) { pev->nextthink = time; }
  void DontThink() { pev->nextthink = 0; }
  float ScheduledThink() const { return pev->nextthink; }
  // The engine's think time is the entity's own: nothing to bring up to date
  // before a save.
  void ThinkCorrection() {}
#endif
  virtual void Spawn() {}
  virtual void Precache() {}
#ifdef VT_FRAMEWORK
  virtual void KeyValue(KeyValueData *kvd);  // "movewith", "skill", "style"
#else
  virtual void KeyValue(KeyValueData *kvd) { kvd->fHandled = 0; }
#endif
  virtual int Save(CSave &save);
  virtual int Restore(CRestore &restore);
#ifdef VT_FRAMEWORK
  virtual int ObjectCaps();
  virtual void Activate();
  virtual void PostSpawn() {}  // once, at the end of the first Activate
#else
  virtual int ObjectCaps() { return FCAP_ACROSS_TRANSITION; }
  virtual void Activate() {}
#endif
  virtual void SetObjectCollisionBox();
  virtual int Classify() { return 0; }
  virtual void DeathNotice(entvars_t *child) {}
#ifdef VT_FRAMEWORK
  virtual STATE GetState() { return STATE_OFF; }
  virtual STATE GetState(CBaseEntity *activator) { return GetState(); }
#endif
  virtual void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                           int damage_bits);
  virtual int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits);
  virtual int TakeHealth(float amount, int damage_bits);
  virtual void Killed(entvars_t *attacker, int gib);
  virtual int BloodColor() { return DONT_BLEED; }
  virtual void TraceBleed(float damage, Vector direction, TraceResult *tr, int damage_bits);
#ifdef VT_FRAMEWORK
  // The stock code's triggered test, answered from the state: on means
  // triggered.
  int IsTriggered(CBaseEntity *activator) { return GetState(activator) == STATE_ON; }
#else
  virtual int IsTriggered(CBaseEntity *activator) { return 1; }
#endif
  virtual CBaseEntity *MyTogglePointer() { return nullptr; }
  virtual CBaseMonster *MyMonsterPointer() { return nullptr; }
  virtual CSquadMonster *MySquadMonsterPointer() { return nullptr; }
  virtual int GetToggleState() { return 0; }
  virtual void AddPoints(int score, int allow_negative) {}
  virtual void AddPointsToTeam(int score, int allow_negative) {}
  virtual int AddPlayerItem(CBasePlayerItem *item) { return 0; }
  virtual int RemovePlayerItem(CBasePlayerItem *item) { return 0; }
  virtual int GiveAmmo(int amount, const char *name, int max) { return -1; }
  virtual float GetDelay() { return 0; }
  virtual int IsMoving() { return pev->velocity != Vector(0, 0, 0); }
  virtual void OverrideReset() {}
  virtual int DamageDecal(int damage_bits);
  virtual void SetToggleState(int state) {}
  virtual void StartSneaking() {}
  virtual void StopSneaking() {}
  virtual int OnControls(entvars_t *onpev) { return 0; }
  virtual int IsSneaking() { return 0; }
  virtual int IsAlive() { return pev->deadflag == DEAD_NO && pev->health > 0; }
  virtual int IsBSPModel() { return pev->solid == SOLID_BSP || pev->movetype == MOVETYPE_PUSHSTEP; }
  virtual int ReflectGauss() { return IsBSPModel() && pev->takedamage == 0; }
  virtual int HasTarget(string_t name) { return FStrEq(STRING(name), STRING(pev->target)); }
  virtual int IsInWorld();
  virtual int IsPlayer() { return 0; }
  virtual int IsNetClient() { return 0; }
  virtual const char *TeamID() { return ""; }
  virtual CBaseEntity *GetNextTarget();
  virtual void Think() {
    if (m_pfnThink) (this->*m_pfnThink)();
  }
  virtual void Touch(CBaseEntity *other) {
    if (m_pfnTouch) (this->*m_pfnTouch)(other);
  }
  virtual void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
    if (m_pfnUse) (this->*m_pfnUse)(activator, caller, type, value);
  }
  virtual void Blocked(CBaseEntity *other) {
    if (m_pfnBlocked) (this->*m_pfnBlocked)(other);
  }
  virtual void UpdateOnRemove();
  virtual CBaseEntity *Respawn() { return nullptr; }
  virtual void UpdateOwner() {}
  virtual int FBecomeProne() { return 0; }
  virtual Vector Center() { return (pev->absmax + pev->absmin) * 0.5f; }
  virtual Vector EyePosition() { return pev->origin + pev->view_ofs; }
  virtual Vector EarPosition() { return pev->origin + pev->view_ofs; }
  virtual Vector BodyTarget(const Vector &from) { return Center(); }
  virtual int Illumination() { return g_engfuncs.entity_illumination(edict()); }
  virtual int FVisible(CBaseEntity *entity);
  virtual int FVisible(const Vector &origin);

  // Handlers that many classes store.
  VT_EXPORT void SUB_Remove();
  VT_EXPORT void SUB_DoNothing();
  VT_EXPORT void SUB_CallUseToggle();
  VT_EXPORT void SUB_FadeOut();
  VT_EXPORT void SUB_StartFadeOut();

  // Shots traced from `source` along `direction`, spread across the right
  // and up vectors the caller made last; damage 0 takes the bullet type's own.
  void FireBullets(unsigned long shots, Vector source, Vector direction, Vector spread, float distance,
                   int bulletType, int tracerFrequency = 4, int damage = 0, entvars_t *attacker = nullptr);
  // The same for a player, with the spread pattern the client predicts from
  // `sharedRandom`; answers the last shot's spread offsets.
  Vector FireBulletsPlayer(unsigned long shots, Vector source, Vector direction, Vector spread, float distance,
                           int bulletType, int tracerFrequency = 4, int damage = 0, entvars_t *attacker = nullptr,
                           int sharedRandom = 0);

  // Fires `target` with the entity itself as caller.
  void SUB_UseTargets(CBaseEntity *activator, USE_TYPE type, float value);

  int Intersects(CBaseEntity *other);
  void MakeDormant();
  int IsDormant() { return (pev->flags & FL_DORMANT) != 0; }
  int ShouldToggle(USE_TYPE type, int current_state);
#ifdef VT_FRAMEWORK
  // Whether a use changes the state GetState reports.
  int ShouldToggle(USE_TYPE type);
  void DontThink();
  void SetEternalThink();
  void InitMoveWith();
#endif

  edict_t *edict() { return pev->containing_edict; }
  int entindex() { return g_engfuncs.index_of_edict(edict()); }

  // The object of an edict; a null edict stands for the world.
  static CBaseEntity *Instance(edict_t *e);
  static CBaseEntity *Instance(entvars_t *pev) { return Instance(pev ? pev->containing_edict : nullptr); }
  static CBaseEntity *Create(const char *classname, const Vector &origin, const Vector &angles,
                             edict_t *owner = nullptr);
};

// Builds an object of class T on the entity's private data (once): the engine
// hands out zero-filled memory and no constructor runs beyond placing the
// dispatch table. A null pev asks the engine for a new entity first.
template <class T>
T *GetClassPtr(T *a) {
  entvars_t *pev = reinterpret_cast<entvars_t *>(a);
  if (!pev) {
    edict_t *e = g_engfuncs.create_entity();
    pev = e ? &e->v : nullptr;
  }
  edict_t *e = pev ? pev->containing_edict : nullptr;
  if (!e) return nullptr;
  if (e->private_data) return static_cast<T *>(static_cast<CBaseEntity *>(e->private_data));
  void *memory = g_engfuncs.alloc_private_data(e, static_cast<int32_t>(sizeof(T)));
  if (!memory) return nullptr;
  T *object = new (memory) T;  // T's members have no initialisers: this only sets the dispatch table
  object->pev = pev;
  return object;
}

// A new entity of class T, spawned and named by a class name of its own.
template <class T>
T *CreateSpawnedAs(const char *classname) {
  T *entity = GetClassPtr(static_cast<T *>(nullptr));
  if (!entity) return nullptr;
  entity->Spawn();
  entity->pev->classname = MAKE_STRING(classname);
  return entity;
}

// Exports the factory of a map class name. The client's build of the
// weapons makes no entities of its own: it exports no factories.
#if VT_CLIENT_WEAPONS
#define LINK_ENTITY_TO_CLASS(mapClassName, DLLClassName)
#else
#define LINK_ENTITY_TO_CLASS(mapClassName, DLLClassName) \
  extern "C" VT_EXPORT void mapClassName(entvars_t *pev); \
  extern "C" VT_EXPORT void mapClassName(entvars_t *pev) { GetClassPtr(reinterpret_cast<DLLClassName *>(pev)); }
#endif

// Sets a restored entity's model again, keeping its saved size.
void RestoreEntityModel(entvars_t *pev);

// Direction of the last attack, set by every TakeDamage.
extern Vector g_vecAttackDir;
// The inflictor of the killing blow while a monster's Killed runs from its
// TakeDamage; null otherwise.
extern entvars_t *g_pevLastInflictor;

// Hurts everything in the sphere that the blast can reach, less with distance.
void RadiusDamage(Vector source, entvars_t *inflictor, entvars_t *attacker, float damage, float radius,
                  int classIgnore, int damage_bits);

// Speed a hit of `damage` gives a box of `volume`: 5 units per point on a
// 32 x 32 x 72 box, capped at 1000.
float DamagePushForce(float damage, float volume);

// Uses every entity named `targetName` that is not being removed.
void FireTargets(const char *targetName, CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type,
                 float value);

// Held around every step by which one entity passes a firing on to another (a
// target fired, a use handed on, a value asked of a named entity). A map whose
// entities fire or name each other in a ring would nest such steps until the
// stack ends, and entities that share a name they fire would double the steps
// at each depth: a step nested deeper than kMaxDepth, or past the first
// kMaxSteps of one outermost firing, is refused, with one alert naming the
// entity for each outermost firing.
class CFiringGuard {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr int kMaxSteps = 1024;
  CFiringGuard(const CBaseEntity *entity, const char *what);
  ~CFiringGuard();
  CFiringGuard(const CFiringGuard &) = delete;
  CFiringGuard &operator=(const CFiringGuard &) = delete;
  bool Refused() const { return refused_; }

 private:
  bool refused_;
};

// Counts a firing that an entity's think hands on (a delayed firing, a
// multi_manager's run). A ring of them made and come due within one frame
// would run on until the entities run out: past kMaxImmediateFirings in one
// frame the firing is refused, with one alert naming the entity. Answers
// whether the firing may go ahead.
constexpr int kMaxImmediateFirings = 256;
bool UTIL_AllowImmediateFiring(const CBaseEntity *entity);
// Starts the count of a new frame (the engine's frame hook calls it).
void UTIL_NewFiringFrame();

// The centre of a brush entity's bounds.
inline Vector VecBModelOrigin(entvars_t *pevBModel) { return pevBModel->absmin + pevBModel->size * 0.5f; }

// Turns map angles into a move direction (straight up and down have angles of
// their own) and clears the angles.
void SetMovedir(entvars_t *pev);

// Whether the target's eyes can be seen from the entity's, through open space
// only.
int FEntIsVisible(entvars_t *pev, entvars_t *pevTarget);

// A place without a model; not carried across level changes.
class CPointEntity : public CBaseEntity {
 public:
  void Spawn() override { pev->solid = SOLID_NOT; }
  int ObjectCaps() override { return 0; }
};

// Removes itself at once: a map entity whose keys are for the map's tools.
class CNullEntity : public CBaseEntity {
 public:
  void Spawn() override { g_engfuncs.remove_entity(edict()); }
};

// An entity that may wait before it fires its targets and that removes the
// entities named by its kill target when it fires.
class CBaseDelay : public CBaseEntity {
 public:
  float m_flDelay;
  string_t m_iszKillTarget;
#ifdef VT_FRAMEWORK
  EHANDLE m_hActivator;  // the activator a delayed firing hands on
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  // Hides the base version: kills, waits and fires.
  void SUB_UseTargets(CBaseEntity *activator, USE_TYPE type, float value);
  VT_EXPORT void DelayThink();
};

// One animation event of a sequence, handed to HandleAnimEvent. The options
// text belongs to the model data.
struct MonsterEvent_t {
  int event;
  const char *options;
};

// An entity drawn with an animated studio model.
class CBaseAnimating : public CBaseDelay {
 public:
  float m_flFrameRate;     // 0..256 frame scale per second at framerate 1
  float m_flGroundSpeed;   // units per second of the current sequence
  float m_flLastEventCheck;
  int m_fSequenceFinished;
  int m_fSequenceLoops;

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  virtual void HandleAnimEvent(MonsterEvent_t *event) {}

  float StudioFrameAdvance(float interval = 0.0f);
  int GetSequenceFlags();
  int LookupActivity(int activity);
  int LookupActivityHeaviest(int activity);
  int LookupSequence(const char *label);
  void ResetSequenceInfo();
  void DispatchAnimEvents(float interval = 0.1f);
  float SetBoneController(int controller, float value);
  void InitBoneControllers();
  float SetBlending(int blender, float value);
  void GetBonePosition(int bone, Vector &origin, Vector &angles);
  void GetAutomovement(Vector &origin, Vector &angles, float interval = 0.1f) {}
  int FindTransition(int endingSequence, int goalSequence, int *direction);
  int FindTransition(int endingSequence, int goalSequence);
  void GetAttachment(int attachment, Vector &origin, Vector &angles);
  void SetBodygroup(int group, int value);
  int GetBodygroup(int group);
#ifdef VT_FRAMEWORK
  // The bones of the entity's model, and their default positions (three
  // floats a bone), which every entity showing that model shares.
  int GetBoneCount();
  void SetBones(const float (*positions)[3], int count);
#endif
  int ExtractBbox(int sequence, float *mins, float *maxs);
  void SetSequenceBox();

 private:
  void *ModelHeader() { return g_engfuncs.model_header(edict()); }
};

// Positions of a two-state mover.
enum TOGGLE_STATE { TS_AT_TOP = 0, TS_AT_BOTTOM = 1, TS_GOING_UP = 2, TS_GOING_DOWN = 3 };

// Spawn flags that choose the axis of a rotating mover (neither: the y axis).
enum { SF_DOOR_ROTATE_Z = 0x40, SF_DOOR_ROTATE_X = 0x80 };

// A two-state entity that moves linearly or angularly between its positions
// and may be locked by a master.
class CBaseToggle : public CBaseAnimating {
 public:
  int m_toggle_state;
  float m_flActivateFinished;  // activation is locked until this time
  float m_flMoveDistance;
  float m_flWait;
  float m_flLip;
  float m_flTWidth;
  float m_flTLength;
  Vector m_vecPosition1;
  Vector m_vecPosition2;
  Vector m_vecAngle1;
  Vector m_vecAngle2;
  int m_cTriggersLeft;
  float m_flHeight;
#ifndef VT_FRAMEWORK
  EHANDLE m_hActivator;  // the framework keeps it in CBaseDelay
#endif
  BASEPTR m_pfnCallWhenMoveDone;
  Vector m_vecFinalDest;  // relative to the parent's origin when there is one
  Vector m_vecFinalAngle;
  int m_bitsDamageInflict;
  string_t m_sMaster;
#ifdef VT_FRAMEWORK
  float m_flLinearMoveSpeed;
  float m_flAngularMoveSpeed;
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int GetToggleState() override { return m_toggle_state; }
  float GetDelay() override { return m_flWait; }
  CBaseEntity *MyTogglePointer() override { return this; }

  virtual void PlaySentence(const char *sentence, float duration, float volume, float attenuation);
  virtual void PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation,
                                    int concurrent, CBaseEntity *listener);
  virtual void SentenceStop();
  virtual int IsAllowedToSpeak() { return 0; }

  void LinearMove(const Vector &destination, float speed);
  VT_EXPORT void LinearMoveDone();
  void AngularMove(const Vector &destinationAngles, float speed);
  VT_EXPORT void AngularMoveDone();
  int IsLockedByMaster();
#ifdef VT_FRAMEWORK
  // Moves start and end in the desired pass.
  STATE GetState() override;
  VT_EXPORT void LinearMoveNow();
  VT_EXPORT void LinearMoveDoneNow();
  VT_EXPORT void AngularMoveNow();
  VT_EXPORT void AngularMoveDoneNow();
#endif
  // A move that waits for the desired pass to start: the rate it will set
  // (the velocity of a linear move, the angular velocity of a turn) and its
  // travel time. False, with nothing written, when no move waits (on the
  // stock line none does).
  bool PendingMove(Vector *velocity, Vector *avelocity, float *time);

  static float AxisValue(int flags, const Vector &angles);
  static void AxisDir(entvars_t *pev);
  static float AxisDelta(int flags, const Vector &angle1, const Vector &angle2);
};

#define SetMoveDone(a) m_pfnCallWhenMoveDone = static_cast<BASEPTR>(a)
