#include "export/TextSafety.h"

#include <cstdint>
#include <cstdio>

namespace orv {
namespace {

// Length of the well-formed UTF-8 character at `i` (1 to 4), or 0 when the byte there does
// not start one; `cp` receives its code point.
size_t Utf8Length(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The Arabic letter mark, the left-to-right and right-to-left marks, the embeddings and
// overrides, and the isolates: on a terminal, a name holding U+202E shows the rest of its
// line backwards.
bool IsBidiControl(uint32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

void AppendHexByte(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
  out += buf;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8Length(text, i, cp);
    const bool line_break = keep_line_breaks && (cp == '\n' || cp == '\r' || cp == '\t');
    if (len == 0 || (IsControl(cp) && !line_break) || IsBidiControl(cp)) {
      const size_t n = len == 0 ? 1 : len;
      for (size_t k = 0; k < n; ++k) AppendHexByte(out, "\\x", static_cast<unsigned char>(text[i + k]), 2);
      i += n;
      continue;
    }
    if (cp == '\\')
      out += "\\\\";
    else
      out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8Length(text, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string JsonStringContent(std::string_view text) {
  const std::string valid = ToValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (const char ch : valid) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          AppendHexByte(out, "\\u", c, 4);
        else
          out += ch;
    }
  }
  return out;
}

std::string TsvCell(std::string_view text, bool guard_formula) {
  std::string out;
  out.reserve(text.size() + 1);
  if (guard_formula && !text.empty() && text != "-" &&
      (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
    out += '\'';
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8Length(text, i, cp);
    if (len != 0 && IsControl(cp)) {
      out += ' ';
      i += len;
    } else {
      // A byte that is no UTF-8 is kept: the file holds what the camera reported.
      const size_t n = len == 0 ? 1 : len;
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace orv
