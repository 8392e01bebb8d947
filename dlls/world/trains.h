#pragma once
// Trains: brushes that travel from path corner to path corner, track trains
// that players drive along path tracks, their controls, and the track
// sections that carry a track train from one track to another.

#include "pathcorner.h"
#include "plats.h"

struct TrainSoundSet;

// Spawn flags of func_train; the framework's put the train's origin on the
// corners, start a named train by itself, and walk the path backwards for a
// train sequence.
enum {
  SF_TRAIN_WAIT_RETRIGGER = 1,
  SF_TRAIN_ORIGIN_ON_CORNERS = 2,
  SF_TRAIN_START_MOVING = 4,
  SF_TRAIN_PASSABLE = 8,
  SF_TRAIN_REVERSE = 0x800000
};
// Spawn flags of func_tracktrain; the framework's fix the yaw rate, and at
// run time scale the turn by the throttle or fix the turn altogether.
enum {
  SF_TRACKTRAIN_NOPITCH = 1,
  SF_TRACKTRAIN_NOCONTROL = 2,
  SF_TRACKTRAIN_FORWARDONLY = 4,
  SF_TRACKTRAIN_PASSABLE = 8,
  SF_TRACKTRAIN_FIXED_YAW = 0x10,
  SF_TRACKTRAIN_SOUND_SET = 0x20,  // the library's sound set for its number
  SF_TRACKTRAIN_SCALED_TURN = 0x400000,
  SF_TRACKTRAIN_FIXED_TURN = 0x800000
};
// Spawn flags of the track changers.
enum { SF_TRACK_STARTBOTTOM = 8, SF_TRACK_DONT_MOVE = 0x10 };
// The think of a pusher that carries it runs every frame.
enum { FL_ALWAYSTHINK = 0x200000 };

// Degrees of each angle brought into 0..360.
void FixupAngles(Vector &v);
// What track trains and vehicles share. Puts the mover at the start of the
// track its target names, `height` above the node, facing `length` along the
// track (backwards: the models face back); the node, or null when the target
// is no track.
CPathTrack *PlaceAtTrackStart(CBaseEntity *mover, float length, float height, bool noPitch);
// The same on the track node `found` (null or no track: null).
CPathTrack *PlaceOnTrack(CBaseEntity *mover, edict_t *found, float length, float height, bool noPitch);

// The track node nearest the mover (or the next one when that lies nearer
// still); null when none lies within reach.
CPathTrack *NearestTrackNode(CBaseEntity *mover);
// The driver's box of a mover from its controls brush, in the mover's own
// axes; and whether an entity stands in that box.
void ControlsBox(const entvars_t *pev, const entvars_t *controls, Vector *mins, Vector *maxs);
int InControlsBox(entvars_t *pev, const entvars_t *test, const Vector &mins, const Vector &maxs);
// A controls brush: not solid, looking for what it controls at once.
void SpawnControlsBrush(CBaseEntity *controls);
// The first entity named `name` of the class; null when there is none.
edict_t *FindNamedOfClass(string_t name, const char *classname);

// What both lines' trains keep to: a train's damage where the map gives
// none, the wait between its blows to what blocks it and its first think; a
// track train's think while it moves.
constexpr float kDefaultTrainDamage = 2;
// A track train's brake and start sounds where nothing names others.
inline constexpr char kTrainBrake[] = "plats/ttrain_brake1.wav";
inline constexpr char kTrainStart[] = "plats/ttrain_start1.wav";
constexpr float kBlockedDamageInterval = 0.5f;
constexpr float kFirstThink = 0.1f;
constexpr float kTrackKeepAlive = 0.5f;
// The offset of the middle of an entity's box from its origin.
Vector BoxCentreOffset(const entvars_t *pev);
// The roll rate of a train banking into a curve it turns through at
// `yawRate`, or levelling out of it.
float BankRate(float yawRate, float roll, float bank);

#ifdef VT_FRAMEWORK
class CTrainSequence;
// The first entity along a path from `start` (following each one's target)
// whose target is `target`; null when the walk ends, comes back to its start
// or has visited as many entities as the level holds.
CBaseEntity *FindOnPath(CBaseEntity *start, string_t target);
#endif

class CFuncTrain : public CBasePlatTrain {
 public:
  EHANDLE m_pevCurrentTarget;  // the corner it heads for or stands at (saved under its old name)
  int m_sounds;
#ifdef VT_FRAMEWORK
  // The framework's train knows whether it moves, restarts its sound after a
  // load, may be driven by a train sequence and turns while it travels.
  STATE m_iState;
  float m_fStoredThink;  // the arrival kept while the sound starts again after a load
  THandle<CTrainSequence> m_pSequence;
  Vector m_vecAvelocity;

  STATE GetState() override { return m_iState; }
  void PostSpawn() override;
  void ThinkCorrection() override;
  void StartSequence(CTrainSequence *sequence);
  void StopSequence();
  VT_EXPORT void ThinkDoNext();
  VT_EXPORT void SoundSetup();
#else
  int m_activated;
  void Activate() override;
#endif

  static TYPEDESCRIPTION m_SaveData[];

  // The corner's variables; null when it has none or the map removed it.
  entvars_t *CurrentCorner() const {
    edict_t *corner = m_pevCurrentTarget.Get();
    return corner ? &corner->v : nullptr;
  }
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void OverrideReset() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void Next();
  VT_EXPORT void Wait();
  // What each line's train makes ready as it spawns: its damage and state,
  // and the alert for a train without a target.
  void ReadyToSpawn();

 private:
  void PlayStopSounds();
  bool ArriveAt(entvars_t *corner);
  // Sets off for the next corner; stops where it is when there is none.
  void LeaveFor(CBaseEntity *corner);
  void StopAtEnd();
  // Whether a use starts or stops it: on the framework a use that asks for
  // the state it is in does nothing; on the stock line every use does.
  bool TurnedBy(USE_TYPE type);
  // Stops it where it is, with its stop sound.
  void Halt();
#ifdef VT_FRAMEWORK
  Vector CornerPlace(const entvars_t *corner) const;
  void TakeCornerSettings(entvars_t *from, CBaseEntity *to);
#endif
};

class CFuncTrackTrain : public CBaseEntity {
 public:
  THandle<CPathTrack> m_ppath;
  float m_length;
  float m_height;
  float m_speed;
  float m_dir;
  float m_startSpeed;
  Vector m_controlMins;
  Vector m_controlMaxs;
  int m_soundActive;
  int m_sounds;
  float m_flVolume;
  float m_flBank;
  float m_oldSpeed;
  unsigned short m_usTrainEvent;
#ifdef VT_FRAMEWORK
  Vector m_vecMasterAvel;  // the turn rate at full throttle
  Vector m_vecBaseAvel;    // the map's angular velocity, for the axes the track does not steer
  THandle<CTrainSequence> m_pSequence;  // the train sequence that bound it

  void DesiredAction() override;
  VT_EXPORT void PostponeNext();

  void StartSequence(CTrainSequence *sequence) {
    m_pSequence = sequence;
    pev->spawnflags &= ~SF_TRACKTRAIN_NOPITCH;
  }
  void StopSequence() {
    DontThink();
    m_pSequence = nullptr;
  }
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return FCAP_DIRECTIONAL_USE; }
  void OverrideReset() override;
  int OnControls(entvars_t *pevTest) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void Next();
  VT_EXPORT void Find();
  VT_EXPORT void NearestPath();
  VT_EXPORT void DeadEnd();

  // Thinks `delay` seconds on; with `alwaysThink` every frame it moves.
  void NextThink(float delay, int alwaysThink);
  void SetControls(entvars_t *pevControls);
  void StopSound();
  void UpdateSound();

  static CFuncTrackTrain *Instance(edict_t *e);

 private:
  // Keeps its sound up and sets it moving a step's way along the track at
  // its speed: the node it reaches there (null at a dead end), the place,
  // and the point ahead its front looks at.
  struct TrackStep {
    CPathTrack *reached;
    Vector place;
    Vector front;
  };
  TrackStep StepAlongTrack();
  // The angles that face it towards the point ahead (its own off the track
  // or where the point lies straight above or below), with its own brought
  // into one turn.
  Vector AnglesToward(const Vector &nextFront, bool onTrack);
  void Steer(const Vector &nextFront, bool onTrack);
  CPathTrack *PassNode(CPathTrack *pnext);
  edict_t *FirstTrack() const;
  void SetMotionThink();
  bool FixedTurn() const;
  // The throttle as a share of the top speed, its turn and the next step.
  float Throttle() const;
  void TurnWithThrottle(float throttle);
  void MoveOn();
#ifdef VT_FRAMEWORK
  void SteerAlong(const Vector &nextFront, bool onTrack);
  void PassNodeTurns(CPathTrack *passed);
#endif
  void RollIntoDeadEnd(const Vector &nextPos);
  void PlayTrainEvent(int packed, int stop);
  // Its start and brake sounds: on the framework a map may name its own.
  const char *StartSound() const;
  const char *BrakeSound() const;
  // What each line makes ready as the train spawns (the alert for a train
  // without a target; on the framework the map's turn rate it keeps) and
  // as it precaches (the sounds it falls back on), and its next think.
  void ReadyToSpawn();
  void ReadySounds();
  void ThinkIn(float delay);

 public:
  // The library's sound set the train takes, if any.
  const TrainSoundSet *SoundSet() const;
};

#ifdef VT_FRAMEWORK
// Takes a path train to a destination corner (forwards, backwards, the
// shorter way or straight there) and gives it back on arrival; a track train
// it only binds.
class CTrainSequence : public CBaseEntity {
 public:
  string_t m_iszEntity;
  string_t m_iszDestination;
  EHANDLE m_pDestination;
  string_t m_iszTerminate;
  float m_fDuration;
  int m_iDirection;
  int m_iPostDirection;
  THandle<CFuncTrain> m_pTrain;
  THandle<CFuncTrackTrain> m_pTrackTrain;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return (m_pTrain || m_pTrackTrain) ? STATE_ON : STATE_OFF; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void EndThink();
  VT_EXPORT void TimeOutThink();

 private:
  void Forwards();
  void Backwards();
  int ShortestWay();
  void Stop();
  void GiveBack();
  void HandBack();
  void Fire(string_t name);
};
#endif

class CFuncTrainControls : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void Find();
};

// What a track changer finds of the train on a track it serves.
enum TRAIN_CODE { TRAIN_SAFE = 0, TRAIN_BLOCKING = 1, TRAIN_FOLLOWING = 2 };

class CFuncTrackChange : public CFuncPlatRot {
 public:
  THandle<CPathTrack> m_trackTop;
  THandle<CPathTrack> m_trackBottom;
  THandle<CFuncTrackTrain> m_train;
  string_t m_trackTopName;
  string_t m_trackBottomName;
  string_t m_trainName;
  int m_code;
  int m_targetState;
  int m_use;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void OverrideReset() override;
  void Touch(CBaseEntity *other) override {}
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int IsTogglePlat() override { return 1; }
  void GoUp() override;
  void GoDown() override;
  void HitTop() override;
  void HitBottom() override;
  virtual void UpdateAutoTargets(int state);

  VT_EXPORT void Find();
  TRAIN_CODE EvaluateTrain(CPathTrack *pcurrent);
  void UpdateTrain(const Vector &dest);

 protected:
  // The node of the track the changer now stands at; none while it moves.
  CPathTrack *CurrentTrack();
  void Arrive(CPathTrack *track);
};

class CFuncTrackAuto : public CFuncTrackChange {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void UpdateAutoTargets(int state) override;
};
