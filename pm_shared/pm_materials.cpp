// The material table: texture names with their material letters, read once
// from the game's materials file and searched for the texture under the
// player's feet and for bullet impacts.
#include <cstring>

#include "pm_local.h"

char grgszTextureName[PM_MAX_TEXTURES][PM_MAX_TEXTURE_NAME + 1];
char grgchTextureType[PM_MAX_TEXTURES];
int gcTextures = 0;
int g_bTextureTypeInit = 0;

namespace {
const char kMaterialsFile[] = "sound/materials.txt";
constexpr int kLoadUsage = 5;
constexpr int kLineBufferSize = 512;
constexpr int kLineSize = 511;
constexpr float kTextureProbeDepth = 64.0f;

// Plain ASCII classes: a byte of a file is never handed to the C library's
// locale-dependent tests, and plain char is signed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Letters fold to lower case, as strcasecmp does, so '_' sorts before them.
unsigned char FoldCase(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

int CompareNoCase(const char *a, const char *b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    const unsigned char ca = FoldCase(a[i]);
    const unsigned char cb = FoldCase(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

const char *SkipSpace(const char *p) {
  while (*p && IsSpace(*p)) ++p;
  return p;
}

// One line of the materials file: a material letter, white space, a texture
// name ended by white space. Anything else adds nothing.
void ParseMaterialLine(const char *line) {
  const char *p = SkipSpace(line);
  if (!*p || *p == '/' || !IsAlpha(*p)) return;
  const char material = ToUpper(*p++);

  p = SkipSpace(p);
  if (!*p) return;
  const char *name = p;
  while (*p && !IsSpace(*p)) ++p;
  // A name running to the end of the text has no white space after it: the
  // last line of a file without a final newline is dropped.
  if (!*p) return;

  size_t length = static_cast<size_t>(p - name);
  if (length > PM_MAX_TEXTURE_NAME) length = PM_MAX_TEXTURE_NAME;
  std::memcpy(grgszTextureName[gcTextures], name, length);
  grgszTextureName[gcTextures][length] = '\0';
  grgchTextureType[gcTextures] = material;
  ++gcTextures;
}

void ClearTextureTable() {
  std::memset(grgszTextureName, 0, sizeof(grgszTextureName));
  std::memset(grgchTextureType, 0, sizeof(grgchTextureType));
  gcTextures = 0;
}

// Skips the '+' or '-' prefix of animated and toggled textures (the sign and
// the frame digit) and one '{', '!', '~' or space of special textures.
const char *StripTexturePrefix(const char *name) {
  if (*name == '-' || *name == '+') {
    ++name;
    if (*name) ++name;
  }
  if (*name == '{' || *name == '!' || *name == '~' || *name == ' ') ++name;
  return name;
}
}  // namespace

char *PM_memfgets(const unsigned char *file, int file_size, int *position, char *line, int line_size) {
  if (!file || !line || !position) return nullptr;
  const int start = *position;
  if (start < 0 || start >= file_size || line_size < 2) return nullptr;

  // At most line_size - 1 bytes, so the zero always fits.
  int last = file_size;
  if (last - start > line_size - 1) last = start + (line_size - 1);

  int i = start;
  bool newline = false;
  while (i < last && !newline) {
    if (file[i] == '\n') newline = true;
    ++i;
  }

  const int size = i - start;
  std::memcpy(line, file + start, static_cast<size_t>(size));
  if (size < line_size) line[size] = '\0';
  *position = i;
  return line;
}

void PM_SwapTextures(int i, int j) {
  char name[PM_MAX_TEXTURE_NAME + 1];
  std::memcpy(name, grgszTextureName[i], sizeof(name));
  std::memcpy(grgszTextureName[i], grgszTextureName[j], sizeof(name));
  std::memcpy(grgszTextureName[j], name, sizeof(name));
  const char type = grgchTextureType[i];
  grgchTextureType[i] = grgchTextureType[j];
  grgchTextureType[j] = type;
}

void PM_SortTextures(void) {
  // A simple exchange sort: the table is sorted once, at load time.
  for (int i = 0; i < gcTextures; ++i)
    for (int j = i + 1; j < gcTextures; ++j)
      if (CompareNoCase(grgszTextureName[i], grgszTextureName[j], PM_MAX_TEXTURE_NAME + 1) > 0)
        PM_SwapTextures(i, j);
}

void PM_InitTextureTypes(void) {
  if (g_bTextureTypeInit) return;
  ClearTextureTable();

  if (!pmove->load_file) return;
  int file_size = 0;
  unsigned char *file = pmove->load_file(kMaterialsFile, kLoadUsage, &file_size);
  if (!file) return;

  char line[kLineBufferSize];
  int position = 0;
  while (gcTextures < PM_MAX_TEXTURES && PM_memfgets(file, file_size, &position, line, kLineSize))
    ParseMaterialLine(line);

  pmove->free_file(file);
  PM_SortTextures();
  g_bTextureTypeInit = 1;
}

char PM_FindTextureType(const char *name) {
  if (!pm_shared_initialized) {
    PM_ReportContractViolation("pm_shared_initialized", "PM_FindTextureType");
    return CHAR_TEX_CONCRETE;
  }
  if (!name) return CHAR_TEX_CONCRETE;

  int low = 0;
  int high = gcTextures - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = CompareNoCase(name, grgszTextureName[middle], PM_MAX_TEXTURE_NAME);
    if (order == 0) return grgchTextureType[middle];
    if (order > 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return CHAR_TEX_CONCRETE;
}

void PM_CatagorizeTextureType(void) {
  pmove->texture_name[0] = '\0';
  pmove->texture_type = CHAR_TEX_CONCRETE;

  float end[3];
  _VectorCopy(pmove->origin, end);
  end[2] -= kTextureProbeDepth;
  const char *name = pmove->trace_texture(pmove->ground_entity, pmove->origin, end);
  if (!name) return;

  name = StripTexturePrefix(name);
  size_t length = 0;
  while (length < PM_MAX_TEXTURE_NAME && name[length]) ++length;
  std::memcpy(pmove->texture_name, name, length);
  pmove->texture_name[length] = '\0';
  pmove->texture_type = PM_FindTextureType(pmove->texture_name);
}
