#pragma once
// The studio model renderer: per draw it places the model, sets up its bones
// (animation, blends, cross-fades, player legs and torso twist), attaches a
// carried weapon and calls the engine's drawing services in order. Every step
// is a virtual operation so a derived renderer can replace any of them.

#include "cl_dll.h"
#include "studio.h"

typedef float vec4_t[4];

class CStudioModelRenderer {
 public:
  CStudioModelRenderer();
  virtual ~CStudioModelRenderer();

  virtual void Init();
  virtual int StudioDrawModel(int flags);
  virtual int StudioDrawPlayer(int flags, entity_state_s *player);

  virtual mstudioanim_t *StudioGetAnim(model_s *model, mstudioseqdesc_t *seq);
  virtual void StudioSetUpTransform(int trivial_accept);
  virtual void StudioSetupBones();
  virtual void StudioCalcAttachments();
  virtual void StudioSaveBones();
  virtual void StudioMergeBones(model_s *sub_model);
  virtual float StudioEstimateInterpolant();
  virtual float StudioEstimateFrame(mstudioseqdesc_t *seq);
  virtual void StudioFxTransform(cl_entity_s *entity, float transform[3][4]);
  virtual void StudioSlerpBones(vec4_t q1[], float pos1[][3], vec4_t q2[], float pos2[][3], float s);
  virtual void StudioCalcBoneAdj(float weight, float *adj, const uint8_t *controller1, const uint8_t *controller2,
                                 uint8_t mouth);
  virtual void StudioCalcBoneQuaterion(int frame, float s, mstudiobone_t *bone, mstudioanim_t *anim, float *adj,
                                       float *q);
  virtual void StudioCalcBonePosition(int frame, float s, mstudiobone_t *bone, mstudioanim_t *anim, float *adj,
                                      float *pos);
  virtual void StudioCalcRotations(float pos[][3], vec4_t *q, mstudioseqdesc_t *seq, mstudioanim_t *anim,
                                   float f);
  virtual void StudioRenderModel();
  virtual void StudioRenderFinal();
  virtual void StudioRenderFinal_Software();
  virtual void StudioRenderFinal_Hardware();
  virtual void StudioPlayerBlend(mstudioseqdesc_t *seq, int *blend, float *pitch);
  virtual void StudioEstimateGait(entity_state_s *player);
  virtual void StudioProcessGait(entity_state_s *player);

  double m_flCurrentTime;
  double m_flPreviousTime;
  int m_bInterpolate;
  int m_bEstimateGait;
  int m_iRenderFrame;
  cvar_t *m_pHiModelsVar;
  cvar_t *m_pDeveloperVar;
  cvar_t *m_pDrawEntitiesVar;
  cl_entity_s *m_pEntity;
  model_s *m_pModel;
  player_info_s *m_pPlayer;
  int m_iPlayerSlot;
  float m_flGaitDistance;
  studiohdr_t *m_pHeader;
  void *m_pBodyPartRec;
  void *m_pSubModelRec;
  int m_iTopHue;
  int m_iBottomHue;
  model_s *m_pShellSprite;
  int m_iSavedBoneCount;
  char m_szSavedBoneNames[MAXSTUDIOBONES][32];
  float m_SavedBoneXforms[MAXSTUDIOBONES][3][4];
  float m_SavedLightXforms[MAXSTUDIOBONES][3][4];
  float m_flScaleX, m_flScaleY;
  Vector m_vecViewUp, m_vecViewRight, m_vecViewForward, m_vecViewOrigin;
  int *m_piModelCount;
  int *m_piModelsDrawn;
  studio_matrix_t *m_pRotation;
  studio_matrix_t *m_pAliasXform;
  studio_matrix_t *m_pBoneXforms;
  studio_matrix_t *m_pLightXforms;

 protected:
  // Set while bones are decoded when the animation data ends before a run it
  // names; the draw is then refused and the model with it.
  bool m_bAnimFault = false;
  const uint8_t *m_pAnimEnd = nullptr;

  // Takes the current entity, times, view and scales from the engine.
  void StudioBeginDraw();
  // Whether the header may be read; a broken one is refused (and reported) once.
  bool StudioModelUsable(studiohdr_t *header);
  // Steps 5 to 8 of drawing an ordinary model, for the model and its mirror.
  int StudioDrawModelPass(int flags);
  void StudioComposeBone(int bone, const float pos[3], const float q[4]);
  // The engine drawing of both final steps; the hardware path adds shadows.
  void StudioDrawFinal(int render_mode, bool hardware);
};

class CGameStudioModelRenderer : public CStudioModelRenderer {
 public:
  CGameStudioModelRenderer() = default;
  ~CGameStudioModelRenderer() override;
};

extern CGameStudioModelRenderer g_StudioRenderer;
extern engine_studio_api_t IEngineStudio;
extern r_studio_interface_t studio;

int R_StudioDrawModel(int flags);
int R_StudioDrawPlayer(int flags, entity_state_s *player);
void R_StudioInit();

// Vector, matrix and quaternion helpers of the renderer (angles in degrees
// for matrices, radians for quaternions).
void AngleQuaternion(const float *angles, float *q);
void QuaternionMatrix(const float *q, float (*matrix)[4]);
void QuaternionSlerp(const float *p, float *q, float t, float *out);
void QuaternionSlerpX4(const vec4_t *p, vec4_t *q, float t, vec4_t *out);
void ConcatTransforms(const float (*a)[4], const float (*b)[4], float (*out)[4]);
void MatrixCopy(const float (*in)[4], float (*out)[4]);
