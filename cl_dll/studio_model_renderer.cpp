// The studio renderer's drawing path: placing the model, drawing ordinary
// models, corpses and players with their weapons, render effects, and the
// order in which the engine's studio services are called.
#include "studio_model_renderer.h"

#include <cstring>

#include "pm_math.h"

namespace {

enum {
  kRenderFxDistort = 15,
  kRenderFxHologram = 16,
  kRenderFxDeadPlayer = 17,
  kRenderFxExplode = 18,
  kRenderFxGlowShell = 19,
  kRenderFxReflection = 21,
};
enum { kMoveNone = 0, kMoveStep = 4, kMoveFollow = 12 };
enum { kRenderNormal = 0, kRenderTransAdd = 5 };

// Size of one body part record, needed to bound the table in StudioModelIsSound.
enum { kBodyPartBytes = 76 };

// Where StudioDrawModelPass left the draw.
enum { kPassRejected = 0, kPassNoBodyParts = 1, kPassDone = 2 };

// World to view rotation for the software path, refilled by each StudioSetUpTransform there; its
// translation stays 0.
float g_viewMatrix[3][4];

// Models checked so far: a broken one is refused on every draw but reported
// once; its attachment overflow likewise.
struct CheckedModel {
  const studiohdr_t *header;
  int32_t length;
  uint32_t fingerprint;  // of the header, so new data at an old address is checked anew
  // RefuseModel clears this later if the animation data turns out faulty during a draw.
  bool usable;
  bool attachments_reported;
};
// Used as a ring: once all 64 entries are taken, a new model replaces the oldest. A zeroed entry
// has a null header and so matches no model.
CheckedModel g_checkedModels[64];
int g_nextChecked;

// Whether `count` records of `size` bytes at `offset` lie inside the data.
bool RecordsFit(const studiohdr_t *h, int32_t offset, int32_t count, size_t size) {
  // Offsets must be multiples of 4, since Records casts them straight to structure pointers.
  if (count < 0 || offset < 0 || (offset & 3)) return false;
  // The sum is done in 64 bits because a bad count would overflow 32: 100,000,000 records of 76
  // bytes are 7,600,000,000 bytes.
  return static_cast<int64_t>(offset) + static_cast<int64_t>(count) * static_cast<int64_t>(size) <= h->length;
}

// Does no checking of its own; the table must have passed RecordsFit first.
template <typename T>
const T *Records(const studiohdr_t *h, int32_t offset) {
  return reinterpret_cast<const T *>(reinterpret_cast<const uint8_t *>(h) + offset);
}

// Every count, index and offset the renderer reads through, checked once.
bool StudioModelIsSound(const studiohdr_t *h) {
  if (h->length < static_cast<int32_t>(sizeof(studiohdr_t))) return false;
  if (h->numbones < 0 || h->numbones > MAXSTUDIOBONES) return false;
  // Just the upper limit is tested here; a negative count is turned down by RecordsFit below.
  if (h->numbonecontrollers > MAXSTUDIOCONTROLLERS) return false;
  // The tables must be known to fit before the loops below read them. At least one sequence is
  // required, while a model without bones can pass.
  if (!RecordsFit(h, h->boneindex, h->numbones, sizeof(mstudiobone_t)) ||
      !RecordsFit(h, h->bonecontrollerindex, h->numbonecontrollers, sizeof(mstudiobonecontroller_t)) ||
      h->numseq < 1 || !RecordsFit(h, h->seqindex, h->numseq, sizeof(mstudioseqdesc_t)))
    return false;

  const mstudiobone_t *bones = Records<mstudiobone_t>(h, h->boneindex);
  for (int i = 0; i < h->numbones; ++i) {
    // Bones come after their parents.
    if (bones[i].parent < -1 || bones[i].parent >= i) return false;
    // A controller of -1 means none; other values must index the controller table.
    for (int controller : bones[i].bonecontroller)
      if (controller < -1 || controller >= h->numbonecontrollers) return false;
  }
  const mstudiobonecontroller_t *controllers = Records<mstudiobonecontroller_t>(h, h->bonecontrollerindex);
  for (int j = 0; j < h->numbonecontrollers; ++j)
    if (controllers[j].index < 0) return false;

  const mstudioseqdesc_t *sequences = Records<mstudioseqdesc_t>(h, h->seqindex);
  for (int i = 0; i < h->numseq; ++i) {
    const mstudioseqdesc_t &seq = sequences[i];
    if (seq.numblends != 1 && seq.numblends != 2 && seq.numblends != 4) return false;
    if (seq.seqgroup < 0 || seq.seqgroup >= MAXSTUDIOGROUPS) return false;
    // Group 0 needs no group record. A higher group needs all records up to its own, so group 2
    // requires three to fit.
    if (seq.seqgroup > 0 && (seq.seqgroup >= h->numseqgroups ||
                             !RecordsFit(h, h->seqgroupindex, seq.seqgroup + 1, sizeof(mstudioseqgroup_t))))
      return false;
    // The motion bone matters, and is checked, just for sequences with linear motion along x, y or
    // z.
    if ((seq.motiontype & (STUDIO_X | STUDIO_Y | STUDIO_Z)) && (seq.motionbone < 0 || seq.motionbone >= h->numbones))
      return false;
  }

  // Each body part is drawn through its record: they lie in the data too.
  if (!RecordsFit(h, h->bodypartindex, h->numbodyparts, kBodyPartBytes)) return false;

  // StudioCalcAttachments reads no more than this many points, so a larger count is not a reason
  // to refuse the model.
  const int attachments = h->numattachments < MAXSTUDIOATTACHMENTS ? h->numattachments : MAXSTUDIOATTACHMENTS;
  if (!RecordsFit(h, h->attachmentindex, attachments, sizeof(mstudioattachment_t))) return false;
  const mstudioattachment_t *points = Records<mstudioattachment_t>(h, h->attachmentindex);
  // StudioCalcAttachments uses the bone number as an index into the bone matrices.
  for (int i = 0; i < attachments; ++i)
    if (points[i].bone < 0 || points[i].bone >= h->numbones) return false;
  return true;
}

// Mixes in each header byte by xor and then multiply, so the order of bytes counts too. Unsigned
// overflow wraps, as the hash intends.
uint32_t HeaderFingerprint(const studiohdr_t *header) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(header);
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < sizeof(studiohdr_t); ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// The address and length are compared first, so the header is hashed just for an entry that
// already matches on both.
CheckedModel *FindCheckedModel(const studiohdr_t *header) {
  for (CheckedModel &checked : g_checkedModels)
    if (checked.header == header && checked.length == header->length &&
        checked.fingerprint == HeaderFingerprint(header))
      return &checked;
  return nullptr;
}

// Returns the known verdict or runs the full check once and stores it. The pointer leads into the
// ring, so it should not be kept: a later model may take over the slot.
CheckedModel *CheckModel(const studiohdr_t *header) {
  if (CheckedModel *checked = FindCheckedModel(header)) return checked;
  CheckedModel &slot = g_checkedModels[g_nextChecked];
  g_nextChecked = (g_nextChecked + 1) % static_cast<int>(sizeof(g_checkedModels) / sizeof(g_checkedModels[0]));
  slot = {header, header->length, HeaderFingerprint(header), StudioModelIsSound(header), false};
  // The precision stops the print after 64 characters even if the name has no terminating zero.
  if (!slot.usable) gEngfuncs.con_dprintf("Broken studio model %.64s is not drawn\n", header->name);
  return &slot;
}

// For faults that show up while bones are being set up, after the model passed StudioModelIsSound.
// Clearing the flag makes StudioModelUsable refuse later draws, and the early return keeps the
// message from repeating.
void RefuseModel(const studiohdr_t *header) {
  CheckedModel *checked = FindCheckedModel(header);
  if (!checked || !checked->usable) return;
  checked->usable = false;
  gEngfuncs.con_dprintf("Broken studio model %.64s is not drawn\n", header->name);
}

int ClampHue(int hue) {
  if (hue < 0) return 0;
  if (hue > 360) return 360;
  return hue;
}

// The entity drawn may be a separate copy, so its points are handed to the engine's entity of the
// same index. Indices of 0 or less are skipped.
void CopyAttachmentsToEngine(const cl_entity_s *entity) {
  if (entity->index <= 0) return;
  cl_entity_s *engine_entity = gEngfuncs.get_entity_by_index(entity->index);
  if (engine_entity) std::memcpy(engine_entity->attachment, entity->attachment, sizeof(entity->attachment));
}

// The engine lights the entity; the direction lives in the caller's frame.
void StudioLight(cl_entity_s *entity, alight_s &lighting, Vector &direction) {
  // The lighting record points at the caller's vector, which must outlive it: StudioDrawPlayer
  // passes the same record to setupLighting again for the weapon.
  lighting.plightvec = direction;
  IEngineStudio.dynamicLight(entity, &lighting);
  IEngineStudio.entityLight(&lighting);
  IEngineStudio.setupLighting(&lighting);
}

// Without the variable, models are drawn the ordinary way, as for a value of 1.
float DrawEntitiesMode(const cvar_t *variable) { return variable ? variable->value : 1.0f; }

}  // namespace

// The renderer is a global, built before the engine hands over its services, so the pointers stay
// null until Init.
CStudioModelRenderer::CStudioModelRenderer() {
  m_bInterpolate = 1;
  m_bEstimateGait = 1;
  m_pHiModelsVar = m_pDeveloperVar = m_pDrawEntitiesVar = nullptr;
  m_pEntity = nullptr;
  m_pModel = nullptr;
  m_pPlayer = nullptr;
  m_pHeader = nullptr;
  m_pBodyPartRec = m_pSubModelRec = nullptr;
  m_pShellSprite = nullptr;
  m_piModelCount = m_piModelsDrawn = nullptr;
  m_pRotation = m_pAliasXform = m_pBoneXforms = m_pLightXforms = nullptr;
}

CStudioModelRenderer::~CStudioModelRenderer() = default;

// IEngineStudio must be filled before this runs; HUD_GetStudioModelInterface copies it first.
void CStudioModelRenderer::Init() {
  // A new hand-over may come with new model data at old addresses.
  std::memset(g_checkedModels, 0, sizeof(g_checkedModels));
  g_nextChecked = 0;
  m_pHiModelsVar = IEngineStudio.findVariable("cl_himodels");
  m_pDeveloperVar = IEngineStudio.findVariable("developer");
  m_pDrawEntitiesVar = IEngineStudio.findVariable("r_drawentities");
  m_pShellSprite = IEngineStudio.shellSprite();
  // These are pointers to the engine's counters and matrices, not copies, so the drawing code
  // updates them in place.
  IEngineStudio.modelCounters(&m_piModelCount, &m_piModelsDrawn);
  m_pBoneXforms = IEngineStudio.boneTransforms();
  m_pLightXforms = IEngineStudio.lightTransforms();
  m_pAliasXform = IEngineStudio.aliasTransform();
  m_pRotation = IEngineStudio.rotationMatrix();
}

// Fetches what changes from draw to draw and clears the animation fault, so a fault in one model
// cannot refuse the next. Both draw entry points call it first.
void CStudioModelRenderer::StudioBeginDraw() {
  m_bAnimFault = false;
  m_pEntity = IEngineStudio.currentEntity();
  IEngineStudio.times(&m_iRenderFrame, &m_flCurrentTime, &m_flPreviousTime);
  IEngineStudio.viewInfo(m_vecViewOrigin, m_vecViewUp, m_vecViewRight, m_vecViewForward);
  IEngineStudio.aliasScale(&m_flScaleX, &m_flScaleY);
}

bool CStudioModelRenderer::StudioModelUsable(studiohdr_t *header) {
  return header && CheckModel(header)->usable;
}

// Fills the engine's rotation matrix with the model's placement, which later bone setup builds on.
// In software it also fills the view projection.
void CStudioModelRenderer::StudioSetUpTransform(int trivial_accept) {
  cl_entity_s *e = m_pEntity;
  Vector position = e->origin;
  Vector angles = e->curstate.angles;

  if (e->curstate.movetype == kMoveStep) {
    float f = 0;
    // The second test guards the division. With updates at 10.0 and 10.1 and the time at 10.15, f
    // is 0.5.
    if (m_flCurrentTime < e->curstate.animtime + 1.0f && e->curstate.animtime != e->latched.prevanimtime)
      f = static_cast<float>((m_flCurrentTime - e->curstate.animtime) /
                             (e->curstate.animtime - e->latched.prevanimtime));
    // Drawing runs one update behind: f of 0.5 becomes -0.5, so a move from 90 to 100 is drawn at
    // 95. Without interpolation the newest origin is used as it is.
    f = m_bInterpolate ? f - 1.0f : 0.0f;
    for (int i = 0; i < 3; ++i) position[i] += (e->origin[i] - e->latched.prevorigin[i]) * f;
    for (int i = 0; i < 3; ++i) {
      // Turns take the short way: from 350 to 10 degrees the difference is -340, which becomes 20.
      float d = e->angles[i] - e->latched.prevangles[i];
      if (d > 180)
        d -= 360;
      else if (d < -180)
        d += 360;
      angles[i] += d * f;
    }
  } else if (e->curstate.movetype != kMoveNone) {
    // StudioDrawPlayer relies on this: angles changed for the gait reach the matrix through the
    // entity.
    angles = e->angles;
  }

  angles[0] = -angles[0];
  float(*rotation)[4] = *m_pRotation;
  AngleMatrix(angles, rotation);

  if (!IEngineStudio.isHardware()) {
    for (int j = 0; j < 3; ++j) {
      g_viewMatrix[0][j] = m_vecViewRight[j];
      g_viewMatrix[1][j] = -m_vecViewUp[j];
      g_viewMatrix[2][j] = m_vecViewForward[j];
    }
    g_viewMatrix[0][3] = g_viewMatrix[1][3] = g_viewMatrix[2][3] = 0;
    // The view matrix has no translation, so the position is made relative to the viewer for this
    // product. The world position is put back below.
    for (int i = 0; i < 3; ++i) rotation[i][3] = position[i] - m_vecViewOrigin[i];
    float(*projection)[4] = *m_pAliasXform;
    ConcatTransforms(g_viewMatrix, rotation, projection);
    if (trivial_accept) {
      const float scales[3] = {m_flScaleX / 2147483648.0f, m_flScaleY / 2147483648.0f, 1.0f / 2147483648.0f};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) projection[i][j] *= scales[i];
    }
  }

  for (int i = 0; i < 3; ++i) rotation[i][3] = position[i];
  // A scale of 0 means unset. The translation column is left out, so the model grows about its own
  // origin.
  if (e->curstate.scale != 0)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rotation[i][j] *= e->curstate.scale;
}

void CStudioModelRenderer::StudioFxTransform(cl_entity_s *entity, float transform[3][4]) {
  switch (entity->curstate.renderfx) {
    case kRenderFxDistort:
    case kRenderFxHologram:
      // About one call in fifty stretches the model; of the others, about one in fifty shifts it.
      // Otherwise the transform stays as it is.
      if (gEngfuncs.random_long(0, 49) == 0) {
        int axis = gEngfuncs.random_long(0, 1);
        // Turns the choice of 0 or 1 into row 0 or 2, so row 1 is never stretched.
        if (axis == 1) axis = 2;
        const float scale = gEngfuncs.random_float(1.0f, 1.484f);
        for (int j = 0; j < 3; ++j) transform[axis][j] *= scale;
      } else if (gEngfuncs.random_long(0, 49) == 0) {
        const float offset = gEngfuncs.random_float(-10.0f, 10.0f);
        transform[gEngfuncs.random_long(0, 2)][3] += offset;
      }
      break;
    case kRenderFxExplode: {
      // Grows from 1 with time since animtime: 1.5 after 0.05 seconds, and held at 2 from 0.1
      // seconds on.
      float scale = 1.0f + static_cast<float>(m_flCurrentTime - entity->curstate.animtime) * 10.0f;
      if (scale > 2) scale = 2;
      for (int i = 0; i < 3; ++i) transform[i][1] *= scale;
      break;
    }
    default:
      break;
  }
}

// Moves each attachment point by its bone's matrix into the entity, so the bones must be set up
// before this is called.
void CStudioModelRenderer::StudioCalcAttachments() {
  int count = m_pHeader->numattachments;
  if (count > MAXSTUDIOATTACHMENTS) {
    // More points than the entity holds: the first four are kept.
    CheckedModel *checked = FindCheckedModel(m_pHeader);
    if (checked && !checked->attachments_reported) {
      checked->attachments_reported = true;
      // The name field may be full with no terminating zero, so a copy one byte longer supplies
      // it.
      char name[sizeof(m_pHeader->name) + 1];
      std::memcpy(name, m_pHeader->name, sizeof(m_pHeader->name));
      name[sizeof(m_pHeader->name)] = '\0';
      gEngfuncs.con_dprintf("Too many attachments on %s\n", name);
    }
    count = MAXSTUDIOATTACHMENTS;
  }
  const mstudioattachment_t *points = Records<mstudioattachment_t>(m_pHeader, m_pHeader->attachmentindex);
  for (int i = 0; i < count; ++i)
    VectorTransform(points[i].org, m_pLightXforms[points[i].bone], m_pEntity->attachment[i]);
}

// One full draw with the placement already in the rotation matrix. StudioDrawModel runs it a
// second time for a reflection, so the bones are rebuilt from the matrix on each call.
int CStudioModelRenderer::StudioDrawModelPass(int flags) {
  if (flags & STUDIO_RENDER) {
    if (!IEngineStudio.checkBounds()) return kPassRejected;
    ++*m_piModelCount;
    ++*m_piModelsDrawn;
    // Such a model is still counted as drawn, but its bones and events are skipped.
    if (m_pHeader->numbodyparts <= 0) return kPassNoBodyParts;
  }
  if (m_pEntity->curstate.movetype == kMoveFollow)
    StudioMergeBones(m_pModel);
  else
    StudioSetupBones();
  // Must come before events and rendering, which would otherwise use bones from faulty animation
  // data.
  if (m_bAnimFault) {
    RefuseModel(m_pHeader);
    return kPassRejected;
  }
  StudioSaveBones();

  if (flags & STUDIO_EVENTS) {
    // Attachments are computed before the events, so that event effects can start from this
    // frame's points.
    StudioCalcAttachments();
    IEngineStudio.clientEvents();
    CopyAttachmentsToEngine(m_pEntity);
  }
  if (flags & STUDIO_RENDER) {
    alight_s lighting;
    Vector direction;
    StudioLight(m_pEntity, lighting, direction);
    // The low byte is the top hue and the next one the bottom: a colormap of 0x1E2D gives 45 and
    // 30.
    m_iTopHue = m_pEntity->curstate.colormap & 0xFF;
    m_iBottomHue = (m_pEntity->curstate.colormap & 0xFF00) >> 8;
    IEngineStudio.setRemapColors(m_iTopHue, m_iBottomHue);
    StudioRenderModel();
  }
  return kPassDone;
}

int CStudioModelRenderer::StudioDrawModel(int flags) {
  StudioBeginDraw();

  if (m_pEntity->curstate.renderfx == kRenderFxDeadPlayer) {
    // A corpse standing in for a dead player: draw that player's model.
    const int number = m_pEntity->curstate.renderamt;
    if (number <= 0 || number > gEngfuncs.get_max_clients()) return 0;
    const entity_state_s *state = IEngineStudio.playerState(number - 1);
    if (!state) return 0;
    // Changes go to a copy, leaving the engine's record of the player alone.
    entity_state_s dead_player = *state;
    dead_player.number = number;
    // Zeroes here make StudioDrawPlayer skip the weapon and take the branch without a gait.
    dead_player.weaponmodel = 0;
    dead_player.gaitsequence = 0;
    dead_player.movetype = kMoveNone;
    dead_player.angles = m_pEntity->curstate.angles;
    dead_player.origin = m_pEntity->curstate.origin;
    // Interpolation is off for the corpse alone; the old setting returns whatever StudioDrawPlayer
    // reports.
    const int saved_interpolate = m_bInterpolate;
    m_bInterpolate = 0;
    const int result = StudioDrawPlayer(flags, &dead_player);
    m_bInterpolate = saved_interpolate;
    return result;
  }

  m_pModel = m_pEntity->model;
  if (!m_pModel) return 0;
  m_pHeader = static_cast<studiohdr_t *>(IEngineStudio.modelData(m_pModel));
  if (!StudioModelUsable(m_pHeader)) return 0;
  IEngineStudio.setHeader(m_pHeader);
  IEngineStudio.setRenderModel(m_pModel);

  StudioSetUpTransform(0);
  const int pass = StudioDrawModelPass(flags);
  // The values 0 and 1 of the pass result serve directly as this method's return value.
  if (pass != kPassDone) return pass;

  if (m_pEntity->curstate.renderfx == kRenderFxReflection) {
    // Cleared so the mirrored pass draws as an ordinary model, and set back before any return.
    m_pEntity->curstate.renderfx = 0;
    (*m_pRotation)[2][2] = -(*m_pRotation)[2][2];
    // Mirroring one axis reverses the winding of the faces, so culling is changed for this pass
    // and then reset.
    gEngfuncs.triangle->cull_face(1);
    const int mirrored = StudioDrawModelPass(flags);
    gEngfuncs.triangle->cull_face(0);
    m_pEntity->curstate.renderfx = kRenderFxReflection;
    if (mirrored != kPassDone) return mirrored;
  }
  return 1;
}

// Places the player, sets up bones, then runs events and rendering as the flags ask. m_pPlayer is
// set just around the steps that need it and cleared after them.
int CStudioModelRenderer::StudioDrawPlayer(int flags, entity_state_s *player) {
  StudioBeginDraw();
  m_iPlayerSlot = player->number - 1;
  const int max_clients = gEngfuncs.get_max_clients();
  if (m_iPlayerSlot < 0 || m_iPlayerSlot >= max_clients) return 0;

  m_pModel = IEngineStudio.playerModel(m_iPlayerSlot);
  if (!m_pModel) return 0;
  m_pHeader = static_cast<studiohdr_t *>(IEngineStudio.modelData(m_pModel));
  if (!StudioModelUsable(m_pHeader)) return 0;
  IEngineStudio.setHeader(m_pHeader);
  IEngineStudio.setRenderModel(m_pModel);

  if (player->gaitsequence) {
    m_pPlayer = IEngineStudio.playerInfo(m_iPlayerSlot);
    if (!m_pPlayer) return 0;
    // The entity's angles are kept because gait processing may turn them. They are restored once
    // the matrix is built, and on a fault too.
    const Vector angles = m_pEntity->angles;
    StudioProcessGait(player);
    m_pPlayer->gaitsequence = player->gaitsequence;
    m_pPlayer = nullptr;
    if (m_bAnimFault) {
      m_pEntity->angles = angles;
      RefuseModel(m_pHeader);
      return 0;
    }
    StudioSetUpTransform(0);
    m_pEntity->angles = angles;
  } else {
    // The neutral torso twist.
    for (int i = 0; i < 4; ++i) m_pEntity->curstate.controller[i] = m_pEntity->latched.prevcontroller[i] = 127;
    m_pPlayer = IEngineStudio.playerInfo(m_iPlayerSlot);
    if (!m_pPlayer) return 0;
    m_pPlayer->gaitsequence = 0;
    m_pPlayer = nullptr;
    StudioSetUpTransform(0);
  }

  if (flags & STUDIO_RENDER) {
    if (!IEngineStudio.checkBounds()) return 0;
    ++*m_piModelCount;
    ++*m_piModelsDrawn;
    if (m_pHeader->numbodyparts <= 0) return 1;
  }

  m_pPlayer = IEngineStudio.playerInfo(m_iPlayerSlot);
  if (!m_pPlayer) return 0;
  StudioSetupBones();
  StudioSaveBones();
  // Marks the player as set up in this frame, even if the fault test below then stops the draw.
  m_pPlayer->renderframe = m_iRenderFrame;
  m_pPlayer = nullptr;
  if (m_bAnimFault) {
    RefuseModel(m_pHeader);
    return 0;
  }

  if (flags & STUDIO_EVENTS) {
    StudioCalcAttachments();
    IEngineStudio.clientEvents();
    CopyAttachmentsToEngine(m_pEntity);
  }

  if (flags & STUDIO_RENDER) {
    // A player model that differs from the entity's own gets body 255 when high detail models are
    // on.
    if (m_pHiModelsVar && m_pHiModelsVar->value != 0 && m_pModel != m_pEntity->model)
      m_pEntity->curstate.body = 255;
    const bool developer_off = !m_pDeveloperVar || m_pDeveloperVar->value == 0;
    // With developer off and a single client the body stays as it was. With developer off and 8
    // clients it becomes 1 when the player uses the entity's own model.
    if (!(developer_off && max_clients == 1) && m_pModel == m_pEntity->model) m_pEntity->curstate.body = 1;

    alight_s lighting;
    Vector direction;
    StudioLight(m_pEntity, lighting, direction);

    m_pPlayer = IEngineStudio.playerInfo(m_iPlayerSlot);
    if (!m_pPlayer) return 0;
    m_iTopHue = ClampHue(m_pPlayer->topcolor);
    m_iBottomHue = ClampHue(m_pPlayer->bottomcolor);
    IEngineStudio.setRemapColors(m_iTopHue, m_iBottomHue);
    StudioRenderModel();
    m_pPlayer = nullptr;

    if (player->weaponmodel) {
      // Drawing the weapon overwrites the entity's attachments, so the whole entity is saved and
      // put back on every path.
      const cl_entity_s saved = *m_pEntity;
      model_s *weapon = IEngineStudio.modelForIndex(player->weaponmodel);
      studiohdr_t *weapon_header = weapon ? static_cast<studiohdr_t *>(IEngineStudio.modelData(weapon)) : nullptr;
      // An index that names no usable model draws no weapon.
      if (StudioModelUsable(weapon_header)) {
        // Bone merging, rendering and attachments read the current header, so it must be the
        // weapon's before they run.
        m_pHeader = weapon_header;
        IEngineStudio.setHeader(m_pHeader);
        StudioMergeBones(weapon);
        // A fault here refuses the weapon's model alone; the player is already drawn and the
        // method still returns 1.
        if (m_bAnimFault) {
          RefuseModel(m_pHeader);
        } else {
          // The weapon reuses the player's lighting instead of having it computed again.
          IEngineStudio.setupLighting(&lighting);
          StudioRenderModel();
          StudioCalcAttachments();
        }
      }
      *m_pEntity = saved;
    }
  }
  return 1;
}

// A glow shell takes two passes: the plain model with the effect cleared, then the shell over it
// with the sprite texture and the effect set back.
void CStudioModelRenderer::StudioRenderModel() {
  IEngineStudio.setShellOrigin();
  // Cleared first, since a glow shell leaves the flags at 2 from the previous draw.
  IEngineStudio.setForceFaceFlags(0);
  if (m_pEntity->curstate.renderfx == kRenderFxGlowShell) {
    m_pEntity->curstate.renderfx = 0;
    StudioRenderFinal();
    const bool software = !IEngineStudio.isHardware();
    // Software sets additive drawing itself; in hardware StudioRenderFinal_Hardware picks it from
    // the nonzero face flags.
    if (software) gEngfuncs.triangle->render_mode(kRenderTransAdd);
    IEngineStudio.setForceFaceFlags(2);
    gEngfuncs.triangle->sprite_texture(m_pShellSprite, 0);
    m_pEntity->curstate.renderfx = kRenderFxGlowShell;
    StudioRenderFinal();
    if (software) gEngfuncs.triangle->render_mode(kRenderNormal);
  } else {
    StudioRenderFinal();
  }
}

void CStudioModelRenderer::StudioRenderFinal() {
  if (IEngineStudio.isHardware())
    StudioRenderFinal_Hardware();
  else
    StudioRenderFinal_Software();
}

void CStudioModelRenderer::StudioRenderFinal_Software() { StudioDrawFinal(kRenderNormal, false); }

void CStudioModelRenderer::StudioRenderFinal_Hardware() {
  StudioDrawFinal(IEngineStudio.forceFaceFlags() ? kRenderTransAdd : m_pEntity->curstate.rendermode, true);
}

// Modes 2 and 3 replace the model with its bones or hulls, while 4 and 5 draw the model and add
// hulls or a box. Any other value, 0 included, draws the model plainly.
void CStudioModelRenderer::StudioDrawFinal(int render_mode, bool hardware) {
  IEngineStudio.setupRenderer(render_mode);
  const float mode = DrawEntitiesMode(m_pDrawEntitiesVar);
  if (mode == 2) {
    IEngineStudio.drawBones();
  } else if (mode == 3) {
    IEngineStudio.drawHulls();
  } else {
    for (int i = 0; i < m_pHeader->numbodyparts; ++i) {
      // Cleared for each body part, so an earlier acceptance does not carry over while
      // interpolating.
      if (hardware && m_bInterpolate) m_pEntity->trivial_accept = 0;
      // Selects the part and its submodel as current, so it must precede the drawing calls.
      IEngineStudio.setupSubModel(i, &m_pBodyPartRec, &m_pSubModelRec);
      if (hardware) IEngineStudio.setRenderMode(render_mode);
      IEngineStudio.drawPoints();
      if (hardware) IEngineStudio.drawShadow();
    }
  }
  if (mode == 4) {
    gEngfuncs.triangle->render_mode(kRenderTransAdd);
    IEngineStudio.drawHulls();
    gEngfuncs.triangle->render_mode(kRenderNormal);
  }
  if (mode == 5) IEngineStudio.drawAbsBox();
  // Pairs with setupRenderer above; every mode reaches it, so a new branch must not return early.
  IEngineStudio.restoreRenderer();
}
