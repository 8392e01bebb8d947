#pragma once
// Path nodes: corners that simple trains and patrols visit, and the linked
// track that track trains run on.

#include "cbase.h"

// Spawn flags of path_track.
enum {
  SF_PATH_DISABLED = 1,
  SF_PATH_FIREONCE = 2,
  SF_PATH_ALTREVERSE = 4,
  SF_PATH_DISABLE_TRAIN = 8,
  SF_PATH_ALTERNATE = 0x8000,
  SF_PATH_TURNSPEED = 0x80000  // the framework's: "turnspeed" gave avelocity
};
// Spawn flags of path_corner, read by its users.
enum {
  SF_CORNER_WAITFORTRIG = 1,
  SF_CORNER_TELEPORT = 2,
  SF_CORNER_FIREONCE = 4,
  SF_CORNER_TURNSPEED = 0x800000  // the framework's: "turnspeed" gave avelocity
};

class CPathCorner : public CPointEntity {
 public:
  float m_flWait;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  float GetDelay() override { return m_flWait; }
};

// A node of the track. Its links are handles: a node that is removed reads
// as the end of the track, never as a stale pointer.
class CPathTrack : public CPointEntity {
 public:
  float m_length;
  string_t m_altName;
  EHANDLE m_pnext;
  EHANDLE m_pprevious;
  EHANDLE m_paltpath;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void Link();
  void SetPrevious(CPathTrack *ppath);
  static void Project(CPathTrack *pstart, CPathTrack *pend, Vector *origin, float dist);
  CPathTrack *GetNext();
  CPathTrack *GetPrevious();
  static CPathTrack *ValidPath(CPathTrack *ppath, int testFlag);
  // The point `dist` further along the track from *origin (backwards when
  // negative), into *origin; the node the walk continues from, or null at a
  // dead end.
  CPathTrack *LookAhead(Vector *origin, float dist, int move);
  // The node of this chain nearest to `origin` in the horizontal plane.
  CPathTrack *Nearest(const Vector &origin);

  static CPathTrack *Instance(edict_t *e);

 private:
  static CPathTrack *Node(const EHANDLE &link) {
    return static_cast<CPathTrack *>(static_cast<CBaseEntity *>(link));
  }
};
