/*
 * Converts text between UTF-8, UTF-16 and three 8-bit Central European code pages, checks and
 * repairs UTF-8, and derives ASCII look-alikes and Czech capitals. Conversions among the 8-bit
 * pages read lookup tables that are computed from the Unicode mappings on first use and only read
 * afterwards. Between UTF-8 and IBM852 or ISO-8859-2 the text passes through windows-1250, so a
 * character that page lacks arrives as a look-alike or "?". Bytes that are not UTF-8 raise no
 * error: depending on the function they are copied, read as windows-1250 or replaced by U+FFFD.
 */
#include "storage/uCharset.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Only makes the AVX2 code compile; whether it runs is decided by the CPU test in IsValidUTF8.
#define LETTRINO_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

const std::array<std::string, CharsetCount> CharsetNames = {"ASCII", "windows-1250", "IBM852",
                                                            "ISO-8859-2", "utf-8"};

namespace {

// Unicode of the bytes 80h..FFh of the three 8-bit code pages (published mappings);
// 0 marks a byte the code page leaves undefined.
constexpr char16_t Unicode1250[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// Unlike windows-1250, this page has no 0 entries: each byte stands for a character.
constexpr char16_t Unicode852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};
// 80h..9Fh are control characters; they pass every conversion unchanged.
constexpr char16_t Unicode88592[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// ASCII look-alikes of windows-1250's bytes 80h..FFh; an undefined byte maps to itself.
constexpr unsigned char Ascii1250[128] = {
    'E', 0x81, '\'', 0x83, '"', '.', '+', '+', 0x88, '%', 'S', '<', 'S', 'T', 'Z', 'Z',
    0x90, '\'', '\'', '"', '"', '.', '-', '-', 0x98, 't', 's', '>', 's', 't', 'z', 'z',
    ' ', ' ', ' ', 'L', 'o', 'A', '|', 0x15, ' ', 'c', 'S', '<', '-', '-', 'R', 'Z',
    '~', '+', ' ', 'l', '\'', 'u', 0x14, '.', ' ', 'a', 's', '>', 'L', ' ', 'l', 'z',
    'R', 'A', 'A', 'A', 'A', 'L', 'C', 'C', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'D',
    'D', 'N', 'N', 'O', 'O', 'O', 'O', 'x', 'R', 'U', 'U', 'U', 'U', 'Y', 'T', 'b',
    'r', 'a', 'a', 'a', 'a', 'l', 'c', 'c', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'd',
    'd', 'n', 'n', 'o', 'o', 'o', 'o', '/', 'r', 'u', 'u', 'u', 'u', 'y', 't', ' ',
};

// Look-alike of IBM852's box-drawing and block characters, which windows-1250 lacks.
unsigned char BoxLookAlike852(unsigned char b) {
  // Verticals, crosses and side tees give "|", corners and single-line up and down tees "+",
  // double horizontals and their tees "=".
  switch (b) {
    case 0xB3: case 0xB4: case 0xB9: case 0xBA: case 0xC3: case 0xC5: case 0xCC: case 0xCE:
      return '|';
    case 0xBB: case 0xBC: case 0xBF: case 0xC0: case 0xC1: case 0xC2: case 0xC8: case 0xC9:
    case 0xD9: case 0xDA:
      return '+';
    case 0xC4:
      return '-';
    case 0xCA: case 0xCB: case 0xCD:
      return '=';
    default:
      return ' ';  // B0h, B1h, B2h, DBh, DCh, DFh, FEh: shades and blocks
  }
}

// ASCII and UTF-8 fall into the default and get the windows-1250 table, so callers must deal with
// those two before they search for a target byte.
const char16_t* UnicodeOf(TCharset c) {
  switch (c) {
    case csIBM852: return Unicode852;
    case csISO88592: return Unicode88592;
    default: return Unicode1250;
  }
}

// Byte 80h..FFh of the code page holding character u, or 0.
unsigned char FindByte(TCharset c, char16_t u) {
  // A linear search is enough because it runs only while the tables are built. 0 can mean "not
  // found" since a hit is at least 80h. u must not be 0: the search would stop at the first
  // undefined entry and return 81h for windows-1250.
  const char16_t* uni = UnicodeOf(c);
  for (int i = 0; i < 128; ++i)
    if (uni[i] == u) return static_cast<unsigned char>(128 + i);
  return 0;
}

// Ascii1250 is indexed by windows-1250 bytes, so the character is first located there. IBM852 byte
// 9Fh is U+010D, which windows-1250 has at E8h; entry E8h - 80h = 104 gives "c".
unsigned char LookAlike(char16_t u, TCharset from, unsigned char b) {
  if (unsigned char w = FindByte(csWindows1250, u)) return Ascii1250[w - 128];
  if (from == csIBM852) return BoxLookAlike852(b);
  return '?';
}

// Index [target][source - 1][byte - 128]: targets ASCII..ISO-8859-2, sources windows-1250..ISO-8859-2.
struct TTables {
  unsigned char Convert[4][3][128];
  // Covers all 256 bytes, unlike Convert, because capitals also change bytes below 80h.
  unsigned char Upper1250[256];
  // 0 means that no byte 80h..FFh holds the character. ASCII characters have 0 here too, so they
  // must be handled before a lookup.
  unsigned char FromUnicode1250[0x2200];  // only characters below U+2200 occur in windows-1250

  TTables() {
    for (int t = csASCII; t <= csISO88592; ++t)
      for (int s = csWindows1250; s <= csISO88592; ++s)
        for (int i = 0; i < 128; ++i)
          Convert[t][s - 1][i] = Build(TCharset(t), TCharset(s), static_cast<unsigned char>(128 + i));

    // Starts as the identity, so a byte without a capital listed below maps to itself.
    for (int i = 0; i < 256; ++i) Upper1250[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) Upper1250[c] = static_cast<unsigned char>(c - 'a' + 'A');
    // Pairs of small and capital letter for the accented letters of Czech only; others in the code
    // page, such as E4h (U+00E4), stay as they are.
    static constexpr unsigned char Czech[][2] = {
        {0x9A, 0x8A}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0xE1, 0xC1}, {0xE8, 0xC8},
        {0xE9, 0xC9}, {0xEC, 0xCC}, {0xED, 0xCD}, {0xEF, 0xCF}, {0xF2, 0xD2},
        {0xF3, 0xD3}, {0xF8, 0xD8}, {0xF9, 0xD9}, {0xFA, 0xDA}, {0xFD, 0xDD}};
    for (const auto& p : Czech) Upper1250[p[0]] = p[1];

    // Clearing must come before the loop that enters the characters. Undefined bytes are skipped
    // there; otherwise they would all be written to the slot of U+0000.
    std::memset(FromUnicode1250, 0, sizeof FromUnicode1250);
    for (int i = 0; i < 128; ++i)
      if (char16_t u = Unicode1250[i]) FromUnicode1250[u] = static_cast<unsigned char>(128 + i);
  }

  // Works out one table entry: the exact character if the target has it, else a look-alike. From
  // windows-1250, 8Ah is U+0160 and becomes A9h in ISO-8859-2 and E6h in IBM852, but "S" in ASCII.
  static unsigned char Build(TCharset to, TCharset from, unsigned char b) {
    if (to == from) return b;
    char16_t u = UnicodeOf(from)[b - 128];
    // Undefined bytes and ISO-8859-2 control characters keep their value; this also keeps u == 0
    // away from FindByte.
    if (u == 0 || (from == csISO88592 && b < 0xA0)) return b;
    // Must precede the FindByte call, which for csASCII would search the windows-1250 table and
    // return a byte above 7Fh.
    if (to == csASCII) return LookAlike(u, from, b);
    if (unsigned char t = FindByte(to, u)) return t;
    // Dagger and double dagger look most like IBM852's box-drawing cross.
    if (from == csWindows1250 && to == csIBM852 && (b == 0x86 || b == 0x87)) return 0xC5;
    return LookAlike(u, from, b);
  }
};

// A local static is built at the first call, once even if several threads arrive together, and is
// constant from then on.
const TTables& Tables() {
  static const TTables tables;
  return tables;
}

// Length of the valid UTF-8 character at p (with its code point), or 0 if the bytes there
// are not one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUTF8(const unsigned char* p, const unsigned char* end, char32_t& c) {
  // Needs p < end, as the first byte is read unchecked. C4h 8Dh gives (04h << 6) | 0Dh = U+010D
  // and length 2. When the result is 0, c may be unset or hold a partial value and must not be
  // used.
  unsigned char b = p[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t n;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    n = 2; c = b & 0x1F; min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3; c = b & 0x0F; min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4; c = b & 0x07; min = 0x10000;
  } else {
    // A continuation byte without a lead, or F8h and above.
    return 0;
  }
  // Tested before any continuation byte is read, so a character cut off by the end of the text is
  // refused without reading past it.
  if (static_cast<std::size_t>(end - p) < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // min is the smallest value that needs n bytes: C1h BFh decodes to 7Fh, below 80h, and is
  // refused as overlong.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// UTF8ToWindows1250 reverses this for undefined bytes too: 81h becomes U+0081 and then 81h again.
char16_t Cp1250Char(unsigned char b) {
  if (b < 0x80) return b;
  char16_t u = Unicode1250[b - 128];
  return u != 0 ? u : b;  // an undefined byte keeps its value as a C1 control
}

// Applies a windows-1250 byte map to every character of UTF-8 text that windows-1250 has.
template <class Map>
std::string MapThrough1250(std::string_view s, Map map) {
  // Characters outside windows-1250 and invalid bytes are copied unchanged, so the result may hold
  // more than map can produce. map receives a windows-1250 byte and must return one.
  const TTables& t = Tables();
  std::string out;
  out.reserve(s.size());
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto end = p + s.size();
  while (p < end) {
    char32_t c;
    std::size_t n = DecodeUTF8(p, end, c);
    if (n == 0) {  // not UTF-8: kept as it is
      out += static_cast<char>(*p++);
      continue;
    }
    unsigned char w = c < 0x80 ? static_cast<unsigned char>(c) : c < 0x2200 ? t.FromUnicode1250[c] : 0;
    // w is 0 both for a character without a byte and for U+0000 itself; testing c tells them
    // apart, so a NUL in the text still goes through map.
    if (w == 0 && c != 0) {
      out.append(reinterpret_cast<const char*>(p), n);
    } else {
      unsigned char m = map(w);
      if (m < 0x80) out += static_cast<char>(m);
      else AppendUTF8(out, Cp1250Char(m));
    }
    p += n;
  }
  return out;
}

}  // namespace

// UTF-8 as a target returns B unchanged, since one byte cannot hold the result and the table has
// no row for it. As a source, ASCII and UTF-8 count as windows-1250, which also keeps From - 1
// from going below 0.
unsigned char ConvertByte(unsigned char B, TCharset From, TCharset To) {
  if (B < 0x80 || From == To || To > csISO88592) return B;
  if (From == csASCII || From == csUTF8) From = csWindows1250;
  // Tested again because the line above may have made the two equal.
  if (From == To) return B;
  return Tables().Convert[To][From - 1][B - 128];
}

void AppendUTF8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF become U+FFFD, so whatever c is, valid UTF-8 is appended.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The top five bits go into the lead byte, the low six into the continuation: U+010D gives C4h
    // 8Dh.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Checks characters from p until p has passed stop (or the text ends); false for invalid ones.
bool CheckScalar(const unsigned char*& p, const unsigned char* stop, const unsigned char* end) {
  // Characters are decoded against end, not stop, so one that straddles stop is checked whole and
  // p may finish up to three bytes beyond it. On failure p stays at the invalid character.
  while (p < stop && p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    char32_t c;
    const std::size_t n = DecodeUTF8(p, end, c);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

#ifdef LETTRINO_AVX2
// The two-byte check of IsValidUTF8 on 32 bytes at a time; returns at the first block that
// needs more (or when fewer than 32 bytes are left).
__attribute__((target("avx2"))) void CheckTwoByteBlocksAVX2(const unsigned char*& p, const unsigned char* end,
                                                            unsigned& carry, unsigned& bad) {
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    // The comparisons are signed: 80h..BFh are -128..-65, hence below -64, and the leads C2h..DFh
    // are -62..-33.
    const auto cont = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v)));
    const auto lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-63)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), v))));
    // Returns before p, carry or bad change for this block, so the 16-byte loop can take it up
    // from the same state.
    if ((cont | lead) != high) return;
    // Moving the leads up one place shows where continuations must be; XOR leaves a bit for each
    // one missing or unexpected. C4h 8Dh at the block's start gives lead 1 and cont 2, and 2 ^ 2 =
    // 0.
    bad |= ((lead << 1) | carry) ^ cont;
    carry = lead >> 31;
    p += 32;
  }
}
#endif

}  // namespace

bool IsValidUTF8(std::string_view s) {
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto end = p + s.size();
#ifdef __SSE2__
  // Sixteen bytes at a time while they hold only ASCII and two-byte characters (the Latin
  // letters of Czech text): every continuation byte must follow a lead byte C2h..DFh and every
  // such lead must be followed by one; a lead in the last byte carries into the next block.
  // No branch depends on the text, so mixed text runs as fast as plain ASCII.
  unsigned carry = 0, bad = 0;
#ifdef LETTRINO_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
  while (end - p >= 16) {
#ifdef LETTRINO_AVX2
    if (avx2 && end - p >= 32) {
      CheckTwoByteBlocksAVX2(p, end, carry, bad);
      // The wide loop may leave fewer than 16 bytes, and the load below would then read past the
      // end.
      if (end - p < 16) break;
    }
#endif
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
    if ((cont | lead) != high) {
      // Longer or invalid forms: the checked decoder goes on from the start of the character
      // in progress up to the first of them.
      if (bad) return false;
      // One past the first byte that is neither kind, so that its character is checked too. The
      // mask cannot be 0 here, which __builtin_ctz requires.
      const unsigned char* stop = p + __builtin_ctz(high & ~(cont | lead)) + 1;
      // Steps back onto a lead byte that ended the previous block; starting at its continuation
      // byte would make valid text fail. The carry is then settled and must be cleared.
      p -= carry;
      carry = 0;
      if (!CheckScalar(p, stop, end)) return false;
      continue;
    }
    // A lead in the last byte shifts into bit 16, which cont cannot have; the mask drops it and
    // carry takes it over instead.
    bad |= (((lead << 1) | carry) & 0xFFFFu) ^ cont;
    carry = lead >> 15;
    p += 16;
  }
  if (bad) return false;
  // A lead still waiting for its continuation is given back to the scalar check, which pairs it
  // with the next byte or refuses it if the text ends there.
  p -= carry;
#endif
  return CheckScalar(p, end, end);
}

// Judges a block cut from a longer text at any byte. Skip returns how many leading continuation
// bytes, at most 3, were taken as the rest of a character begun earlier; they are not checked
// here. With AtEnd a character cut off at the end counts as invalid.
bool IsValidUTF8Block(std::string_view s, bool AtEnd, std::size_t& Skip) {
  Skip = 0;
  while (Skip < s.size() && Skip < 3 && (static_cast<unsigned char>(s[Skip]) & 0xC0) == 0x80) ++Skip;
  s.remove_prefix(Skip);
  if (!AtEnd) {
    // Drop a lead byte whose character the block does not hold whole.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
      const auto b = static_cast<unsigned char>(s[s.size() - back]);
      if ((b & 0xC0) == 0x80) continue;
      // The length the lead byte announces. A block ending in E2h 82h needs 3 bytes but has 2, so
      // both are left out of the check.
      const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (need > back) s.remove_suffix(back);
      break;
    }
  }
  return IsValidUTF8(s);
}

std::string Windows1250ToUTF8(std::string_view s) {
  std::string out;
  // The extra eighth is only an estimate; a byte above 7Fh grows to two or three bytes and the
  // string extends itself if needed.
  out.reserve(s.size() + s.size() / 8);
  for (unsigned char b : s) {
    if (b < 0x80) out += static_cast<char>(b);
    else AppendUTF8(out, Cp1250Char(b));
  }
  return out;
}

// Characters without a windows-1250 byte become "?", while bytes that do not decode are copied as
// they are.
std::string UTF8ToWindows1250(std::string_view s) {
  const TTables& t = Tables();
  std::string out;
  out.reserve(s.size());
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto end = p + s.size();
  while (p < end) {
    char32_t c;
    std::size_t n = DecodeUTF8(p, end, c);
    if (n == 0) {
      out += static_cast<char>(*p++);
      continue;
    }
    // ASCII has to be tested first, since its entries in FromUnicode1250 are 0 and would end in
    // "?".
    if (c < 0x80) out += static_cast<char>(c);
    else if (c >= 0x80 && c < 0xA0 && Unicode1250[c - 0x80] == 0) out += static_cast<char>(c);
    else if (c < 0x2200 && t.FromUnicode1250[c] != 0) out += static_cast<char>(t.FromUnicode1250[c]);
    else out += '?';
    p += n;
  }
  return out;
}

// The length of the well-formed character or of the maximal ill-formed subpart at p (at least 1);
// Valid tells which.
static std::size_t NextUTF8(const unsigned char* p, const unsigned char* end, bool& Valid) {
  // Needs p < end. Unlike DecodeUTF8 it reports how far a broken character went: for E2h 82h 41h
  // it stops at 41h and returns 2, so the pair can be replaced as one and the "A" survives.
  const unsigned char b = p[0];
  Valid = true;
  if (b < 0x80) return 1;
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    Valid = false;
    return 1;
  }
  std::size_t i = 1;
  for (; i < n && p + i < end; ++i) {
    const unsigned char c = p[i];
    if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) break;
  }
  // A loop stopped by a wrong byte or by the end of the text leaves i short of n.
  Valid = i == n;
  return i;
}

std::string ReplaceInvalidUTF8(std::string_view bytes) {
  if (IsValidUTF8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto end = p + bytes.size();
  while (p < end) {
    bool valid;
    const std::size_t n = NextUTF8(p, end, valid);
    if (valid) out.append(reinterpret_cast<const char*>(p), n);
    else out += "\xEF\xBF\xBD";  // U+FFFD
    p += n;
  }
  return out;
}

void ReplaceInvalidUTF8InPlace(std::string& text) {
  if (!IsValidUTF8(text)) text = ReplaceInvalidUTF8(text);
}

// The decision covers the whole text: a single invalid byte makes all of it windows-1250, and a
// valid C4h 8Dh elsewhere in it then reads as two letters.
std::string DecodeSystemText(std::string_view bytes) {
  return IsValidUTF8(bytes) ? std::string(bytes) : Windows1250ToUTF8(bytes);
}

void DecodeSystemTextInPlace(std::string& text) {
  if (!IsValidUTF8(text)) text = Windows1250ToUTF8(text);
}

std::u16string UTF8ToWide(std::string_view s) {
  std::u16string out;
  // Always enough: a character of one to three bytes gives one unit, a four-byte one gives two.
  out.reserve(s.size());
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto end = p + s.size();
  while (p < end) {
    char32_t c;
    std::size_t n = DecodeUTF8(p, end, c);
    if (n == 0) {
      // Decides byte by byte, unlike DecodeSystemText: valid characters around a stray
      // windows-1250 byte are still read as UTF-8.
      c = Cp1250Char(*p);
      n = 1;
    }
    if (c >= 0x10000) {
      // U+1F600 leaves F600h; its upper ten bits 3Dh give D83Dh and its lower ten 200h give DE00h.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    p += n;
  }
  return out;
}

std::string WideToUTF8(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    // The bound is tested before w[i + 1] is read, so a high surrogate at the very end counts as
    // unpaired.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    AppendUTF8(out, c);  // an unpaired surrogate becomes U+FFFD
  }
  return out;
}

void ConvertCharset(std::string& S, TCharset From, TCharset To) {
  if (From == To) return;
  if (From == csUTF8) {
    // Box-drawing characters become "?" in this step, even when To is IBM852, which has them.
    S = UTF8ToWindows1250(S);
    if (To != csWindows1250) ConvertCharset(S, csWindows1250, To);
    return;
  }
  if (To == csUTF8) {
    // IBM852 byte 9Fh becomes E8h here and C4h 8Dh in the next step. The nested call has no UTF-8
    // side, so it goes straight to the byte loop.
    if (From != csWindows1250) ConvertCharset(S, From, csWindows1250);
    S = Windows1250ToUTF8(S);
    return;
  }
  // Between 8-bit pages a byte gives one byte, so the text is rewritten in place and keeps its
  // length.
  for (char& ch : S) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) ch = static_cast<char>(ConvertByte(b, From, To));
  }
}

// The result is plain ASCII only if windows-1250 has every character of S; others, such as Greek
// letters, stay in UTF-8.
std::string ConvertToASCII(std::string_view S) {
  const TTables& t = Tables();
  return MapThrough1250(S, [&t](unsigned char w) {
    return w < 0x80 ? w : t.Convert[csASCII][csWindows1250 - 1][w - 128];
  });
}

// C4h 8Dh (U+010D) is byte E8h, its capital C8h, and the result C4h 8Ch (U+010C).
std::string UpperCaseCz(std::string_view S) {
  const TTables& t = Tables();
  return MapThrough1250(S, [&t](unsigned char w) { return t.Upper1250[w]; });
}
