// Numbers read and written as the Windows C runtime did; see crtnum.h.
#include "support/crtnum.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Decimal digits after white space and an optional sign, accumulated modulo 2^64.
uint64_t read_wrapped(const char* text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  uint64_t total = 0;
  while (is_digit(*p)) total = total * 10u + static_cast<uint64_t>(*p++ - '0');
  return negative ? (~total + 1u) : total;
}

// The C locale for strtod, whatever locale the process was switched to meanwhile.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------

double crt_strtod(const char* text, const char** end) {
  if (end) *end = text;
  if (!text) return 0.0;
  const char* p = text;
  while (is_space(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (is_digit(static_cast<unsigned char>(*p))) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (is_digit(static_cast<unsigned char>(*p))) ++p, ++digits;
  }
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(static_cast<unsigned char>(*q))) {
      while (is_digit(static_cast<unsigned char>(*q))) ++q;
      p = q;
    }
  }
  // Only the text checked above is handed to the library conversion, so hexadecimal floats,
  // "inf" and "nan" are never read.
  std::string number(start, static_cast<size_t>(p - start));
  locale_t loc = c_locale();
  double value = loc ? strtod_l(number.c_str(), nullptr, loc) : strtod(number.c_str(), nullptr);
  if (end) *end = p;
  return value;
}

double crt_atof(const char* text) { return crt_strtod(text, nullptr); }

int32_t crt_atol(const char* text) { return static_cast<int32_t>(static_cast<uint32_t>(read_wrapped(text))); }
int32_t crt_atoi(const char* text) { return crt_atol(text); }
int64_t crt_atoi64(const char* text) { return static_cast<int64_t>(read_wrapped(text)); }

uint32_t crt_atoul_wait(const char* text) {
  if (!text) return 0;
  while (isspace((unsigned char)*text)) text++;
  if (*text == '+') text++;
  uint64_t v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    v = v * 10 + (uint64_t)(*text - '0');
    if (v > 4294967294u) return 4294967294u;
  }
  return (uint32_t)v;
}

int64_t crt_dtoi64(double value) {
  // -2^63 <= value < 2^63 converts; everything else (NaN included) is "integer indefinite".
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
    return static_cast<int64_t>(value);
  return INT64_MIN;
}

int32_t crt_dtoi32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

// Where formatted text goes: a bounded buffer (counting what does not fit) or a string.
struct Sink {
  char* buf = nullptr;
  size_t size = 0;
  std::string* str = nullptr;
  size_t len = 0;  // characters produced so far

  void put(const char* s, size_t n) {
    if (str) {
      str->append(s, n);
    } else if (buf && len + 1 < size) {
      size_t room = size - 1 - len;
      memcpy(buf + len, s, n < room ? n : room);
    }
    len += n;
  }
  void put(char c) { put(&c, 1); }
  void fill(char c, size_t n) {
    if (str) {
      str->append(n, c);
    } else if (buf && len + 1 < size) {
      size_t room = size - 1 - len;
      memset(buf + len, c, n < room ? n : room);
    }
    len += n;
  }
  void finish() {
    if (!str && buf && size > 0) buf[len < size ? len : size - 1] = '\0';
  }
};

enum : unsigned {
  F_LEFT = 1,    // '-'
  F_PLUS = 2,    // '+'
  F_SPACE = 4,   // ' '
  F_ALT = 8,     // '#'
  F_ZERO = 16,   // '0'
};

struct Spec {
  unsigned flags = 0;
  int width = 0;
  int precision = -1;  // -1: none given
  char conv = 0;
};

// Writes prefix (sign, "0x") and body into the sink, padded to the width: spaces in front,
// zeros between prefix and body with the "0" flag, or spaces behind with the "-" flag.
void emit_padded(Sink& out, const Spec& spec, const char* prefix, size_t plen, const char* body,
                 size_t blen, bool zero_pad_allowed = true) {
  size_t total = plen + blen;
  size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > total
                   ? static_cast<size_t>(spec.width) - total : 0;
  bool left = spec.flags & F_LEFT;
  bool zeros = !left && (spec.flags & F_ZERO) && zero_pad_allowed;
  if (!left && !zeros) out.fill(' ', pad);
  out.put(prefix, plen);
  if (zeros) out.fill('0', pad);
  out.put(body, blen);
  if (left) out.fill(' ', pad);
}

// ---- Doubles -----------------------------------------------------------------------------

// A double as the runtime's converter saw it: a digit string d1 d2 ... (value 0.d1d2... times
// 10^decpt) of at most 17 significant digits, or for infinities and NaNs the mantissa text
// "1#INF" and friends with decpt 1.
struct Decimal {
  char mantissa[24] = {0};
  int decpt = 1;
  bool negative = false;
  bool special = false;
  bool zero = false;
};

Decimal decompose(double value) {
  Decimal d;
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  d.negative = (bits >> 63) != 0;
  uint64_t exponent = (bits >> 52) & 0x7FF;
  uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
  if (exponent == 0x7FF) {
    d.special = true;
    const char* text;
    if (fraction == 0)
      text = "1#INF";
    else if (d.negative && fraction == 0x8000000000000ull)
      text = "1#IND";  // the processor's default NaN
    else if (fraction & 0x8000000000000ull)
      text = "1#QNAN";
    else
      text = "1#SNAN";
    strcpy(d.mantissa, text);
    d.decpt = 1;
    return d;
  }
  if (value == 0.0) {
    d.zero = true;
    d.decpt = 1;
    return d;
  }
  // 17 significant digits, correctly rounded: "d.dddddddddddddddde+XXX".
  char tmp[40];
  snprintf(tmp, sizeof tmp, "%.16e", std::fabs(value));
  int n = 0;
  const char* p = tmp;
  for (; *p && *p != 'e'; ++p)
    if (is_digit(static_cast<unsigned char>(*p))) d.mantissa[n++] = *p;
  d.mantissa[n] = '\0';
  d.decpt = (*p == 'e' ? atoi(p + 1) : 0) + 1;
  return d;
}

// The runtime's rounding of the digit string to ndigits digits: missing digits are zeros, the
// digit after the cut decides (>= '5' rounds up, carrying through nines; the characters of
// "#INF" round like digits). A carry out of the first digit raises decpt. ndigits < 0 leaves
// no digits at all.
std::string round_digits(Decimal& d, int ndigits) {
  std::string s = "0";  // room for a carry
  const char* m = d.mantissa;
  int i = 0;
  for (; i < ndigits; ++i) s += (*m ? *m++ : '0');
  if (ndigits >= 0 && *m >= '5') {
    size_t k = s.size() - 1;
    while (s[k] == '9') s[k--] = '0';
    s[k] = static_cast<char>(s[k] + 1);
  }
  if (s[0] == '1') {
    ++d.decpt;
  } else {
    s.erase(0, 1);
  }
  return s;
}

// Fixed notation from a rounded digit string (ndigits = decimals + decpt digits).
std::string layout_fixed(const std::string& digits, int decpt, int decimals, bool force_point) {
  std::string r;
  size_t pos = 0;
  if (decpt <= 0) {
    r += '0';
  } else {
    for (int i = 0; i < decpt; ++i) r += pos < digits.size() ? digits[pos++] : '0';
  }
  if (decimals > 0 || force_point) r += '.';
  if (decimals > 0) {
    int zeros = decpt < 0 ? -decpt : 0;
    if (zeros > decimals) zeros = decimals;
    r.append(static_cast<size_t>(zeros), '0');
    for (int i = zeros; i < decimals; ++i) r += pos < digits.size() ? digits[pos++] : '0';
  }
  return r;
}

// Exponent notation: d.ddd followed by "e+000" (at least three exponent digits).
std::string layout_exp(const std::string& digits, int decpt, bool zero, int decimals,
                       bool force_point, bool caps) {
  std::string r;
  size_t pos = 0;
  r += pos < digits.size() ? digits[pos++] : '0';
  if (decimals > 0 || force_point) r += '.';
  for (int i = 0; i < decimals; ++i) r += pos < digits.size() ? digits[pos++] : '0';
  int e = zero ? 0 : decpt - 1;
  char tail[16];
  snprintf(tail, sizeof tail, "%c%c%03d", caps ? 'E' : 'e', e < 0 ? '-' : '+', e < 0 ? -e : e);
  r += tail;
  return r;
}

// Removes trailing zeros of the fraction (before an exponent) and a point left alone.
void crop_zeros(std::string& s) {
  size_t point = s.find('.');
  if (point == std::string::npos) return;
  size_t e = s.find_first_of("eE", point);
  size_t stop = e == std::string::npos ? s.size() : e;
  size_t k = stop;
  while (k > point + 1 && s[k - 1] == '0') --k;
  if (k == point + 1) k = point;
  s.erase(k, stop - k);
}

void format_double(Sink& out, const Spec& spec, double value) {
  Decimal d = decompose(value);
  int precision = spec.precision < 0 ? 6 : spec.precision;
  bool alt = spec.flags & F_ALT;
  char conv = spec.conv;
  std::string body;
  if (conv == 'f') {
    std::string digits = d.zero ? std::string() : round_digits(d, precision + d.decpt);
    body = layout_fixed(digits, d.zero ? 1 : d.decpt, precision, alt);
  } else if (conv == 'e' || conv == 'E') {
    std::string digits = d.zero ? std::string() : round_digits(d, precision + 1);
    body = layout_exp(digits, d.decpt, d.zero, precision, alt, conv == 'E');
  } else {  // g, G
    if (precision == 0) precision = 1;
    std::string digits = d.zero ? std::string() : round_digits(d, precision);
    int magnitude = d.zero ? 0 : d.decpt - 1;
    if (magnitude < -4 || magnitude >= precision) {
      body = layout_exp(digits, d.decpt, d.zero, precision - 1, alt, conv == 'G');
    } else {
      int decpt = d.zero ? 1 : d.decpt;
      body = layout_fixed(digits, decpt, precision - decpt, alt);
    }
    if (!alt) crop_zeros(body);
  }
  char sign[1];
  size_t slen = 0;
  if (d.negative) sign[slen++] = '-';
  else if (spec.flags & F_PLUS) sign[slen++] = '+';
  else if (spec.flags & F_SPACE) sign[slen++] = ' ';
  emit_padded(out, spec, sign, slen, body.data(), body.size());
}

// ---- Integers ----------------------------------------------------------------------------

void format_integer(Sink& out, const Spec& spec, uint64_t magnitude, bool negative) {
  char conv = spec.conv;
  unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
  const char* alphabet = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  int n = 0;
  for (uint64_t v = magnitude; v != 0; v /= base) digits[n++] = alphabet[v % base];
  std::string body;
  int precision = spec.precision < 0 ? 1 : spec.precision;
  // "#" with "o" makes sure the text starts with a 0.
  if (conv == 'o' && (spec.flags & F_ALT) && n >= precision) precision = n + 1;
  if (n < precision) body.append(static_cast<size_t>(precision - n), '0');
  for (int i = n - 1; i >= 0; --i) body += digits[i];
  char prefix[2];
  size_t plen = 0;
  if (conv == 'd' || conv == 'i') {
    if (negative) prefix[plen++] = '-';
    else if (spec.flags & F_PLUS) prefix[plen++] = '+';
    else if (spec.flags & F_SPACE) prefix[plen++] = ' ';
  } else if ((conv == 'x' || conv == 'X') && (spec.flags & F_ALT) && magnitude != 0) {
    prefix[plen++] = '0';
    prefix[plen++] = conv;
  }
  // A precision turns zero padding off, as the standard conversions do.
  emit_padded(out, spec, prefix, plen, body.data(), body.size(), spec.precision < 0);
}

// ---- The format reader -------------------------------------------------------------------

enum class Len { None, hh, h, l, ll, I64, I32, I, z, j, t, L };

int read_number(const char*& p) {
  long long v = 0;
  while (is_digit(static_cast<unsigned char>(*p))) {
    if (v < 0x7FFFFFFF) v = v * 10 + (*p - '0');
    ++p;
  }
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v);
}

// Parses flags, width, precision and length after a "%" (p points past it). Stars take their
// values from ap when args is set; without args a star makes the conversion invalid.
bool parse_spec(const char*& p, Spec& spec, Len& len, va_list* args) {
  for (;; ++p) {
    if (*p == '-') spec.flags |= F_LEFT;
    else if (*p == '+') spec.flags |= F_PLUS;
    else if (*p == ' ') spec.flags |= F_SPACE;
    else if (*p == '#') spec.flags |= F_ALT;
    else if (*p == '0') spec.flags |= F_ZERO;
    else break;
  }
  if (*p == '*') {
    if (!args) return false;
    ++p;
    int w = va_arg(*args, int);
    if (w < 0) {
      spec.flags |= F_LEFT;
      w = w == INT32_MIN ? 0x7FFFFFFF : -w;
    }
    spec.width = w;
  } else {
    spec.width = read_number(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      if (!args) return false;
      ++p;
      int prec = va_arg(*args, int);
      spec.precision = prec < 0 ? -1 : prec;
    } else {
      spec.precision = read_number(p);
    }
  }
  len = Len::None;
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') ++p, len = Len::hh;
      else len = Len::h;
      break;
    case 'l':
      ++p;
      if (*p == 'l') ++p, len = Len::ll;
      else len = Len::l;
      break;
    case 'I':
      if (p[1] == '6' && p[2] == '4') p += 3, len = Len::I64;
      else if (p[1] == '3' && p[2] == '2') p += 3, len = Len::I32;
      else ++p, len = Len::I;
      break;
    case 'z': ++p, len = Len::z; break;
    case 'j': ++p, len = Len::j; break;
    case 't': ++p, len = Len::t; break;
    case 'L': ++p, len = Len::L; break;
    default: break;
  }
  spec.conv = *p;
  return true;
}

int64_t signed_arg(Len len, va_list* ap) {
  switch (len) {
    case Len::hh: return static_cast<signed char>(va_arg(*ap, int));
    case Len::h: return static_cast<short>(va_arg(*ap, int));
    case Len::l: return va_arg(*ap, long);
    case Len::ll: return va_arg(*ap, long long);
    case Len::I64: return va_arg(*ap, int64_t);
    case Len::I: return va_arg(*ap, intptr_t);
    case Len::z: return static_cast<int64_t>(va_arg(*ap, size_t));
    case Len::j: return va_arg(*ap, intmax_t);
    case Len::t: return va_arg(*ap, ptrdiff_t);
    default: return va_arg(*ap, int);  // None, I32, L
  }
}

uint64_t unsigned_arg(Len len, va_list* ap) {
  switch (len) {
    case Len::hh: return static_cast<unsigned char>(va_arg(*ap, unsigned));
    case Len::h: return static_cast<unsigned short>(va_arg(*ap, unsigned));
    case Len::l: return va_arg(*ap, unsigned long);
    case Len::ll: return va_arg(*ap, unsigned long long);
    case Len::I64: return va_arg(*ap, uint64_t);
    case Len::I: return va_arg(*ap, uintptr_t);
    case Len::z: return va_arg(*ap, size_t);
    case Len::j: return va_arg(*ap, uintmax_t);
    case Len::t: return static_cast<uint64_t>(va_arg(*ap, ptrdiff_t));
    default: return va_arg(*ap, unsigned);
  }
}

void format_all(Sink& out, const char* fmt, va_list ap_in) {
  if (!fmt) return;
  va_list ap;
  va_copy(ap, ap_in);
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      const char* q = p;
      while (*q && *q != '%') ++q;
      out.put(p, static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    ++p;
    Spec spec;
    Len len;
    parse_spec(p, spec, len, &ap);
    char c = spec.conv;
    if (c == '\0') break;  // a spec cut off by the end of the format writes nothing
    ++p;
    switch (c) {
      case 'd':
      case 'i': {
        int64_t v = signed_arg(len, &ap);
        if (len == Len::I32 || len == Len::None) v = static_cast<int32_t>(v);
        uint64_t m = v < 0 ? ~static_cast<uint64_t>(v) + 1u : static_cast<uint64_t>(v);
        format_integer(out, spec, m, v < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        uint64_t v = unsigned_arg(len, &ap);
        if (len == Len::I32 || len == Len::None || len == Len::L) v = static_cast<uint32_t>(v);
        format_integer(out, spec, v, false);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double v = len == Len::L ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
        format_double(out, spec, v);
        break;
      }
      case 'c': {
        char ch = static_cast<char>(va_arg(ap, int));
        emit_padded(out, spec, "", 0, &ch, 1);
        break;
      }
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        size_t n = 0;
        if (spec.precision < 0) n = strlen(s);
        else while (n < static_cast<size_t>(spec.precision) && s[n]) ++n;
        emit_padded(out, spec, "", 0, s, n);
        break;
      }
      case 'p': {
        void* ptr = va_arg(ap, void*);
        char hex[2 * sizeof(void*) + 1];
        snprintf(hex, sizeof hex, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ptr)));
        emit_padded(out, spec, "", 0, hex, strlen(hex));
        break;
      }
      case 'n':
        (void)va_arg(ap, void*);  // the count is not stored: no writes through arguments
        break;
      default:
        out.put(c);  // "%%" and unknown letters write the letter itself
        break;
    }
  }
  va_end(ap);
}

}  // namespace

int crt_format_double(char* buf, size_t size, const char* spec_text, double value) {
  Sink out;
  out.buf = buf;
  out.size = size;
  Spec spec;
  Len len;
  const char* p = spec_text;
  bool ok = p && *p == '%';
  if (ok) {
    ++p;
    ok = parse_spec(p, spec, len, nullptr) &&
         (len == Len::None || len == Len::l || len == Len::L) &&
         strchr("eEfgG", spec.conv) && spec.conv != '\0' && p[1] == '\0';
  }
  if (!ok) {
    if (buf && size > 0) buf[0] = '\0';
    return -1;
  }
  format_double(out, spec, value);
  out.finish();
  return static_cast<int>(out.len);
}

int crt_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
  Sink out;
  out.buf = buf;
  out.size = size;
  format_all(out, fmt, ap);
  out.finish();
  return out.len > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(out.len);
}

int crt_snprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = crt_vsnprintf(buf, size, fmt, ap);
  va_end(ap);
  return n;
}

std::string crt_vstrprintf(const char* fmt, va_list ap) {
  std::string s;
  Sink out;
  out.str = &s;
  format_all(out, fmt, ap);
  return s;
}

std::string crt_strprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = crt_vstrprintf(fmt, ap);
  va_end(ap);
  return s;
}
