// Routed server text: a localisable template with up to four parameters sent
// to the notify area, the console, the chat lines or the centre of the screen,
// and the localisation helpers other elements share.
#include <climits>
#include <cstring>

#include "hud.h"
#include "parsemsg.h"

namespace {

enum { kTextMessageBuffer = 128, kMaxLocaliseWord = 254 };

enum { HUD_PRINTNOTIFY = 1, HUD_PRINTCONSOLE = 2, HUD_PRINTTALK = 3, HUD_PRINTCENTER = 4 };

bool IsWordCharacter(char c) { return (c >= 'A' && c <= 'z') || (c >= '0' && c <= '9'); }

// Copies at most size - 1 bytes and a NUL; answers the destination.
char *CopyBounded(char *destination, const char *source, size_t size) {
  const size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
  return destination;
}

// The template with every "%s" replaced by the next parameter (an empty text
// once the parameters run out), cut to the output's size.
void ExpandTemplate(const char *pattern, const char *const *parameters, int parameter_count, char *out,
                    size_t size) {
  size_t used = 0;
  int next = 0;
  auto put = [&](const char *text, size_t length) {
    if (length > size - 1 - used) length = size - 1 - used;
    std::memcpy(out + used, text, length);
    used += length;
  };
  for (const char *p = pattern; *p && used < size - 1;) {
    if (p[0] == '%' && p[1] == 's') {
      const char *parameter = next < parameter_count ? parameters[next] : "";
      ++next;
      put(parameter, std::strlen(parameter));
      p += 2;
    } else {
      put(p++, 1);
    }
  }
  out[used] = '\0';
}

}  // namespace

void StripEndNewlineFromString(char *text) {
  if (!text) return;
  const size_t length = std::strlen(text);
  if (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[length - 1] = '\0';
}

void ConvertCRtoNL(char *text) {
  for (char *p = text; p && *p; ++p)
    if (*p == '\r') *p = '\n';
}

int CHudTextMessage::Init() {
  gEngfuncs.hook_user_msg("TextMsg", [](const char *n, int size, void *buffer) -> int {
    gHUD.m_textMessage.MsgFunc_TextMsg(n, size, buffer);
    return 1;
  });
  gHUD.AddHudElem(this);
  Reset();
  return 1;
}

char *CHudTextMessage::LocaliseTextString(const char *msg, char *dst_buffer, int buffer_size) {
  if (!dst_buffer || buffer_size <= 0) return dst_buffer;
  const size_t size = static_cast<size_t>(buffer_size);
  size_t used = 0;
  for (const char *src = msg; src && *src && used < size - 1;) {
    if (*src == '#') {
      char word[kMaxLocaliseWord + 1];
      size_t length = 0;
      while (length < kMaxLocaliseWord && IsWordCharacter(src[1 + length])) {
        word[length] = src[1 + length];
        ++length;
      }
      word[length] = '\0';
      const client_textmessage_t *entry = gEngfuncs.text_message_get(word);
      if (entry && entry->pMessage) {
        for (const char *w = entry->pMessage; *w && used < size - 1; ++w) dst_buffer[used++] = *w;
        src += 1 + length;
        continue;
      }
    }
    dst_buffer[used++] = *src++;
  }
  dst_buffer[used] = '\0';
  return dst_buffer;
}

char *CHudTextMessage::BufferedLocaliseTextString(const char *msg) {
  static char buffer[1024];
  return LocaliseTextString(msg, buffer, sizeof(buffer));
}

const char *CHudTextMessage::LookupString(const char *msg, int *msg_dest) {
  if (!msg) return "";
  if (msg[0] != '#') return msg;
  const client_textmessage_t *entry = gEngfuncs.text_message_get(msg + 1);
  if (!entry || !entry->pMessage) return "";
  if (msg_dest && entry->effect < 0 && entry->effect != INT_MIN) *msg_dest = -entry->effect;
  return entry->pMessage;
}

int CHudTextMessage::MsgFunc_TextMsg(const char *, int size, void *buffer) {
  BEGIN_READ(buffer, size);
  int destination = READ_BYTE();
  static char pattern[kTextMessageBuffer];
  CopyBounded(pattern, LookupString(READ_STRING(), &destination), sizeof(pattern));
  if (READ_FAILED()) return 1;

  // Parameters the server leaves out read as empty texts.
  static char parameters[4][kTextMessageBuffer];
  const char *texts[4];
  for (int i = 0; i < 4; ++i) {
    CopyBounded(parameters[i], LookupString(READ_STRING()), sizeof(parameters[i]));
    StripEndNewlineFromString(parameters[i]);
    texts[i] = parameters[i];
  }

  // The notify area wants the byte 1 in front; the buffer holds both.
  static char output[kTextMessageBuffer];
  char *text = destination == HUD_PRINTNOTIFY ? output + 1 : output;
  output[0] = 1;
  ExpandTemplate(pattern, texts, 4, text, sizeof(output) - static_cast<size_t>(text - output));
  ConvertCRtoNL(text);

  switch (destination) {
    case HUD_PRINTNOTIFY:
      gEngfuncs.console_print(output);
      break;
    case HUD_PRINTCONSOLE:
      gEngfuncs.console_print(text);
      break;
    case HUD_PRINTTALK:
      gHUD.m_sayText.SayTextPrint(text, kTextMessageBuffer, -1);
      break;
    case HUD_PRINTCENTER:
      gEngfuncs.center_print(text);
      break;
    default:
      break;
  }
  return 1;
}
