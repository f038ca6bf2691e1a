#pragma once
// Finding the end of a plain run in JSON string text, sixteen bytes at a time: the
// reader and the writer both spend most of a large store passing over string bytes that
// need nothing (no quote, no backslash, no control byte, plain ASCII), and stop only at
// the few that do. x86-64 always has SSE2; elsewhere the same answer comes a byte at a
// time.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vandrel::json::detail {

// Whether the byte ends a plain run: '"', '\\', a control byte, a byte of a multi-byte
// UTF-8 sequence, or '<' when `lt` asks for it.
inline bool special_byte(unsigned char c, bool lt) noexcept {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80 || (lt && c == '<');
}

// The first position in [from, end) holding a special byte, or end.
inline const char* plain_run_end(const char* from, const char* end, bool lt = false) noexcept {
  const char* p = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i less = _mm_set1_epi8(lt ? '<' : '"');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes, every byte from 0x80 up is below zero: one compare finds those
    // and the control bytes alike.
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, less)));
    if (const int mask = _mm_movemask_epi8(hit))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !special_byte(static_cast<unsigned char>(*p), lt)) ++p;
  return p;
}

}  // namespace vandrel::json::detail
