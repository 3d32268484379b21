// Number text: radix-prefixed readers and writers, text classifiers, double and 64-bit
// helpers, thousands separators, packed numeric text, bit reversal and IPv4 text.
#include "support/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/crtnum.h"

namespace {

const char kDigitsUpper[] = "0123456789ABCDEF";
// Input digits are upper-cased and looked up here; the 17th character is never a digit.
const char kLookup[] = "0123456789ABCDEFX";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of c in the lookup alphabet, -1 when absent.
int lookup(char c) {
  if (c == '\0') return -1;
  const char* p = strchr(kLookup, upper(c));
  return p ? static_cast<int>(p - kLookup) : -1;
}

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// Skips "0<zero_letter>" or, when amp_letter is given, "&<amp_letter>" at p (letters without
// regard to case).
const char* skip_prefix(const char* p, char zero_letter, char amp_letter) {
  if (p[0] == '0' && lower(p[1]) == zero_letter) return p + 2;
  if (amp_letter && p[0] == '&' && lower(p[1]) == amp_letter) return p + 2;
  return p;
}

}  // namespace

// ---- Reading integers ----------------------------------------------------------------------

int ParseInteger(dovekInterp* /*interp*/, const char* text, int64_t* out) {
  if (out) *out = 0;
  if (!text) return 0;
  int64_t plain;
  if (ParsePlainDecimal(text, &plain)) {
    if (out) *out = plain;
    return 0;
  }
  int64_t value = 0;
  char c0 = text[0];
  char c1 = c0 ? lower(text[1]) : '\0';
  if (c0 == '0' && c1 == 'x') value = hextoi64(text);
  else if (c0 == '0' && c1 == 'b') value = bintoi64(text);
  else if (c0 == '0' && c1 == 'o') value = octtoi64(text + 2);
  else if (c0 == '&' && c1 == 'h') value = hextoi64(text);
  else if (c0 == '&' && c1 == 'b') value = bintoi64(text);
  else if (c0 == '&') return 1;
  else value = crt_atoi64(text);
  if (out) *out = value;
  return 0;
}

int64_t hextoi64(const char* text) {
  if (!text) return 0;
  const char* p = skip_prefix(skip_blanks(text), 'x', 'h');
  int n = 0;
  while (hexdigitval(p[n]) >= 0) ++n;
  if (n == 0 || n > 16) return 0;
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | static_cast<uint64_t>(hexdigitval(p[i]));
  return static_cast<int64_t>(v);
}

int32_t hextoi(const char* text) {
  if (!text) return 0;
  const char* p = skip_prefix(skip_blanks(text), 'x', 'h');
  uint32_t v = 0;
  for (int i = 0; i < 8 && hexdigitval(p[i]) >= 0; ++i)
    v = (v << 4) | static_cast<uint32_t>(hexdigitval(p[i]));
  return static_cast<int32_t>(v);
}

int64_t bintoi64(const char* text) {
  if (!text) return 0;
  const char* p = skip_prefix(text, 'b', 'b');
  uint64_t v = 0;
  int n = 0;
  for (; *p; ++p, ++n) {
    if ((*p != '0' && *p != '1') || n >= 64) return 0;
    v = (v << 1) | static_cast<uint64_t>(*p - '0');
  }
  return static_cast<int64_t>(v);
}

int64_t octtoi64(const char* text) {
  if (!text) return 0;
  const char* p = skip_prefix(skip_blanks(text), 'o', '\0');
  uint64_t v = 0;
  for (int i = 0; i < 40 && p[i] >= '0' && p[i] <= '7'; ++i)
    v = (v << 3) | static_cast<uint64_t>(p[i] - '0');
  return static_cast<int64_t>(v);
}

int octbyte(const char* text, int* used) {
  int n = 0, v = 0;
  if (text) {
    const char* p = skip_blanks(text);
    for (; n < 3 && p[n] >= '0' && p[n] <= '7'; ++n) v = v * 8 + (p[n] - '0');
  }
  if (used) *used = n;
  return v % 256;
}

int64_t basetoi64(const char* text, short base) {
  if (!text || base < 2 || base > 16) return 0;
  const char* end = text + strlen(text);
  while (end > text && lookup(end[-1]) < 0) --end;
  uint64_t value = 0, weight = 1;
  for (const char* p = end; p > text; --p) {
    int d = lookup(p[-1]);
    if (d < 0 || d >= base) break;
    value += static_cast<uint64_t>(d) * weight;
    weight *= static_cast<uint64_t>(base);
  }
  return static_cast<int64_t>(value);
}

int hexdigitval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int hexpairval(const char* text, int* used) {
  int n = 0, v = 0;
  if (text) {
    for (; n < 2 && hexdigitval(text[n]) >= 0; ++n) v = v * 16 + hexdigitval(text[n]);
  }
  if (used) *used = n;
  return v;
}

unsigned char hexpairtobyte(char high, char low) {
  auto bad = [](char c) { return c == '\0' || static_cast<unsigned char>(c) >= 128; };
  if (bad(high) || bad(low)) return 0;
  auto val = [](char c) {
    int d = hexdigitval(c);
    return d < 0 ? 0 : d;
  };
  return static_cast<unsigned char>(val(high) * 16 + val(low));
}

unsigned char* hextobytes(const char* hex, unsigned char* out, int max) {
  if (!hex || !out) return out;
  size_t len = strlen(hex);
  size_t bytes = (len + 1) / 2;
  if (len < 2 || max < 0 || bytes > static_cast<size_t>(max)) return out;
  for (size_t i = 0; i < bytes; ++i) {
    char h = hex[2 * i];
    char l = (2 * i + 1 < len) ? hex[2 * i + 1] : '\0';
    // An odd last character gives a 0 byte.
    out[i] = l == '\0' ? 0 : hexpairtobyte(h, l);
  }
  out[bytes] = '\0';
  return out;
}

char* bytestohex(const unsigned char* bytes, int n, char* out, int max) {
  if (!bytes || !out || n < 1 || max < 1) return out;
  int count = n < max ? n : max;
  for (int i = 0; i < count; ++i) {
    out[2 * i] = kDigitsUpper[bytes[i] >> 4];
    out[2 * i + 1] = kDigitsUpper[bytes[i] & 15];
  }
  out[2 * count] = '\0';
  return out;
}

const char* bytetohex(unsigned char byte) {
  static char buf[3];
  buf[0] = kDigitsUpper[byte >> 4];
  buf[1] = kDigitsUpper[byte & 15];
  buf[2] = '\0';
  return buf;
}

int ishexchar(int c) { return c >= 0 && c < 256 && hexdigitval(static_cast<char>(c)) >= 0; }

int ishexdigits(const char* text) {
  if (!text) return 0;
  for (; *text; ++text)
    if (hexdigitval(*text) < 0) return 0;
  return 1;
}

// ---- Writing integers ----------------------------------------------------------------------

char* itostr(int value, char* buf, int buflen, int base) {
  if (!buf) return buf;
  if (buflen < 1) return buf;
  buf[0] = '\0';
  if (buflen < 32 || base < 2 || base > 32) return buf;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
  char tmp[40];
  int n = 0;
  // The magnitude in unsigned arithmetic, so the most negative value is written in full.
  uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    tmp[n++] = digits[m % static_cast<uint32_t>(base)];
    m /= static_cast<uint32_t>(base);
  } while (m != 0);
  int need = n + (value < 0 ? 1 : 0);
  if (need + 1 > buflen) return buf;  // does not fit: ""
  int k = 0;
  if (value < 0) buf[k++] = '-';
  while (n > 0) buf[k++] = tmp[--n];
  buf[k] = '\0';
  return buf;
}

char* u64tobase(uint64_t value, short base, short width) {
  if (base < 2 || base > 16) return nullptr;
  if (width > 65) width = 65;
  char tmp[80];
  int n = 0;
  do {
    tmp[n++] = kDigitsUpper[value % static_cast<uint64_t>(base)];
    value /= static_cast<uint64_t>(base);
  } while (value != 0);
  int pad = width > n ? width - n : 0;
  char* out = static_cast<char*>(malloc(static_cast<size_t>(pad + n + 1)));
  if (!out) return nullptr;
  int k = 0;
  while (k < pad) out[k++] = '0';
  while (n > 0) out[k++] = tmp[--n];
  out[k] = '\0';
  return out;
}

char* i64tooct(int64_t value, int prefix) {
  char tmp[32];
  snprintf(tmp, sizeof tmp, prefix ? "0o%llo\n" : "%llo\n",
           static_cast<unsigned long long>(value));
  return strdup(tmp);
}

char* i64tobin(uint64_t value, char* out, int width) {
  if (!out) return out;
  if (width > 64) width = 64;
  int k = 0;
  for (int bit = 63; k < width; --bit) out[k++] = ((value >> bit) & 1u) ? '1' : '0';
  out[k] = '\0';
  return out;
}

// ---- Testing texts -------------------------------------------------------------------------

int isnumber(const char* text) {
  if (!text) return 0;
  const char* p = skip_blanks(text);
  if (*p == '+' || *p == '-') {
    ++p;
    if (!is_digit(*p) && *p != '.') return 0;
  }
  int digits = 0, points = 0;
  for (; *p; ++p) {
    if (is_digit(*p)) ++digits;
    else if (*p == '.' && points == 0) ++points;
    else return 0;
  }
  return digits > 0;
}

int isinteger(const char* text) {
  if (!text) return 0;
  const char* p = skip_blanks(text);
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return 0;
  for (; *p; ++p)
    if (!is_digit(*p)) return 0;
  return 1;
}

int isfloat(const char* text) {
  if (!text) return 0;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0, points = 0;
  for (; *p; ++p) {
    if (is_digit(*p)) ++digits;
    else if (*p == '.') ++points;
    else return 0;
  }
  return digits > 0 && points == 1;
}

int isnumchars(const char* text) {
  if (!text) return 0;
  int points = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '.') {
      if (p != text) ++points;
    } else if (!is_digit(*p) && *p != '+' && *p != '-') {
      return 0;
    }
  }
  return points < 2;
}

int numtype(const char* text) {
  if (!text) return 0;
  const char* p = skip_blanks(text);
  if (*p == '+' || *p == '-') ++p;
  int points = 0;
  if (*p == '.') ++points, ++p;
  if (!is_digit(*p)) return 0;
  ++p;
  const char c = *p;  // a radix letter after the first digit
  if ((c == 'b' || c == 'o' || c == 'x' || c == 'X' || c == 'r') && is_digit(p[1])) return 1;
  for (; *p; ++p) {
    if (is_digit(*p)) continue;
    if (*p != '.') return 0;
    if (++points >= 2) return 1;
  }
  return points == 1 ? 2 : 1;
}

namespace {
int all_in(const char* text, bool (*ok)(char)) {
  if (!text) return 0;
  for (; *text; ++text)
    if (!ok(*text)) return 0;
  return 1;
}
}  // namespace

int isoctal(const char* text) { return all_in(text, [](char c) { return c >= '0' && c <= '7'; }); }
int isbinary(const char* text) { return all_in(text, [](char c) { return c == '0' || c == '1'; }); }
int ishex(const char* text) { return all_in(text, [](char c) { return hexdigitval(c) >= 0; }); }

int isscientific(const char* text) {
  if (!text) return 0;
  auto numchar = [](char c) { return is_digit(c) || c == '+' || c == '-' || c == '.'; };
  const char* p = text;
  while (numchar(*p)) ++p;
  if (*p != 'e' && *p != 'E') return 0;
  ++p;
  if (!*p) return 0;
  for (; *p; ++p)
    if (!numchar(*p)) return 0;
  return 1;
}

// ---- Doubles and 64-bit helpers -----------------------------------------------------------

double roundto(double x, unsigned short n) {
  if (x == 0.0 || std::isnan(x)) return x;
  double p = n == 0 ? 1.0 : std::pow(10.0, n);
  double ip;
  double frac = std::modf(x * p, &ip);
  if (std::fabs(frac) >= 0.5) ip += x >= 0 ? 1.0 : -1.0;
  return ip / p;
}

double fracpart(double x) { return x - static_cast<double>(crt_dtoi32(x)); }

double intpart(double x) {
  double ip;
  std::modf(x, &ip);
  return ip;
}

int sgn(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
int64_t trunc64(double x) { return crt_dtoi64(x); }
double absd(double x) { return std::fabs(x); }
double sqr(double x) { return x * x; }

int digitlen(double x) {
  char buf[400];
  crt_snprintf(buf, sizeof buf, "%.15f", x);
  const char* p = buf;
  while (*p == '0' || *p == '.') ++p;
  return static_cast<int>(strlen(p));
}

int mulsplit(double a, double b, int64_t out[2]) {
  out[0] = out[1] = 0;
  double ai, bi;
  double af = std::modf(a, &ai);
  double bf = std::modf(b, &bi);
  // The integer part is summed in 64 bits; a term beyond that range or a sum that overflows
  // means the product has no 64-bit integer part: both outputs stay 0.
  bool overflow = false;
  auto add = [&overflow](int64_t& sum, double term) {
    int64_t t = crt_dtoi64(term);
    if (t == INT64_MIN || __builtin_add_overflow(sum, t, &sum)) overflow = true;
  };
  int64_t whole = 0;
  add(whole, ai * bi);
  double f = 0.0, ip;
  f = std::modf(ai * bf, &ip);
  add(whole, ip);
  f = std::modf(bi * af + f, &ip);
  add(whole, ip);
  f = std::modf(af * bf + f, &ip);
  add(whole, ip);
  if (overflow || whole < 0) return 0;
  int k = digitlen(f);
  out[0] = whole;
  out[1] = crt_dtoi64(intpart(f * std::pow(10.0, k)));
  if (out[1] < 0) out[1] = 0;
  return k;
}

int64_t pow64(int64_t base, int exp) {
  if (exp == 0) return 1;
  if (exp < 0) {
    if (base == 1) return 1;
    if (base == -1) return (exp % 2) ? -1 : 1;
    return 0;
  }
  // Square and multiply in unsigned arithmetic: the same wrapped result as exp - 1 plain
  // multiplications.
  uint64_t result = 1, b = static_cast<uint64_t>(base);
  for (unsigned e = static_cast<unsigned>(exp); e; e >>= 1) {
    if (e & 1u) result *= b;
    b *= b;
  }
  return static_cast<int64_t>(result);
}

int64_t abs64(int64_t value) {
  if (value == INT64_MIN) return 0;
  return value < 0 ? -value : value;
}

void swap64(int64_t* a, int64_t* b) {
  if (!a || !b) return;
  int64_t t = *a;
  *a = *b;
  *b = t;
}

uint64_t fib64(int n) {
  if (n < 0) return 1;
  if (n == 0 || n >= 94) return 0;
  uint64_t a = 0, b = 1;  // F(0), F(1)
  for (int i = 1; i < n; ++i) {
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  return b;
}

uint64_t fibonacci(int n) {
  static uint64_t table[81];
  static bool filled = false;
  if (!filled) {
    table[0] = 0;
    table[1] = 1;
    for (int i = 2; i <= 80; ++i) table[i] = table[i - 1] + table[i - 2];
    filled = true;
  }
  if (n < 0) return 0;
  if (n <= 80) return table[n];
  return fib64(n);
}

uint64_t fibrec(int n) {
  if (n < 1) return 0;
  // Fast doubling: F(2k) = F(k) (2 F(k+1) - F(k)), F(2k+1) = F(k)^2 + F(k+1)^2, modulo 2^64.
  uint64_t a = 0, b = 1;  // F(k), F(k+1) for k = 0
  for (int bit = 30; bit >= 0; --bit) {
    uint64_t c = a * (2 * b - a);
    uint64_t d = a * a + b * b;
    if ((static_cast<unsigned>(n) >> bit) & 1u) {
      a = d;
      b = c + d;
    } else {
      a = c;
      b = d;
    }
  }
  return a;
}

// ---- Thousands separators ------------------------------------------------------------------

char* FormatThousands(const char* number, char* out, int decimals, char sep, int group,
                      short plus) {
  if (!out) return out;
  memset(out, 0, 256);
  if (!number || group < 1) return out;
  const char* lead = skip_blanks(number);
  if (!*lead) return out;

  std::string w;
  if (plus && *lead != '-' && *lead != '+') w = std::string("+") + lead;
  else w = plus ? std::string(lead) : std::string(number);

  size_t point = w.find('.');
  std::string whole = w.substr(0, point == std::string::npos ? w.size() : point);
  std::string ipart = whole.substr(0, 100);
  size_t b = 0, e = ipart.size();
  while (b < e && is_blank(ipart[b])) ++b;
  while (e > b && is_blank(ipart[e - 1])) --e;
  ipart = ipart.substr(b, e - b);
  bool signed_part = !ipart.empty() && (ipart[0] == '-' || ipart[0] == '+');
  size_t d = ipart.size() - (signed_part ? 1 : 0);

  std::string result;
  if (d <= static_cast<size_t>(group)) {
    result = whole;
  } else {
    if (signed_part) result += ipart[0];
    const char* digits = ipart.c_str() + (signed_part ? 1 : 0);
    size_t first = d % static_cast<size_t>(group);
    if (first == 0) first = static_cast<size_t>(group);
    result.append(digits, first);
    for (size_t i = first; i < d; i += static_cast<size_t>(group)) {
      result += sep;
      result.append(digits + i, static_cast<size_t>(group));
    }
    if (result.size() > 100) return nullptr;
  }
  if (point != std::string::npos) {
    result += '.';
    size_t keep = decimals > 0 ? static_cast<size_t>(decimals) : 0;
    result += w.substr(point + 1, keep);
  }
  size_t n = result.size() < 255 ? result.size() : 255;
  memcpy(out, result.data(), n);
  return out;
}

char* FormatThousandsText(const char* number, int decimals, char sep, int group, short plus) {
  static char buf[256];
  return FormatThousands(number, buf, decimals, sep, group, plus);
}

char* FormatThousandsLong(int value, int decimals, char sep, int group, short plus) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return FormatThousandsText(text, decimals, sep, group, plus);
}

// ---- Packed numeric text -------------------------------------------------------------------

namespace {
int pack_nibble(char c) {
  if (is_digit(c)) return c - '0' + 1;
  switch (c) {
    case '+': return 11;
    case ',': return 12;
    case '-': return 13;
    case '.': return 14;
    case ' ': return 15;
    default: return -1;
  }
}
char unpack_nibble(int v) {
  static const char map[16] = {'\0', '0', '1', '2', '3', '4', '5', '6',
                               '7',  '8', '9', '+', ',', '-', '.', ' '};
  return map[v & 15];
}
}  // namespace

char* PackNumeric(const char* text, int maxlen) {
  if (!text || !*text) return nullptr;
  size_t length = strlen(text);
  if (maxlen >= 1 && static_cast<size_t>(maxlen) < length) length = static_cast<size_t>(maxlen);
  char* out = static_cast<char*>(calloc(length / 2 + 2, 1));
  if (!out) return nullptr;
  size_t count = 0;
  for (; count < length; ++count) {
    int v = pack_nibble(text[count]);
    if (v < 0) break;
    unsigned char& byte = reinterpret_cast<unsigned char&>(out[count / 2]);
    byte = static_cast<unsigned char>(count % 2 == 0 ? v << 4 : byte | v);
  }
  out[(count + 1) / 2] = '\0';
  return out;
}

char* UnpackNumeric(const char* packed, int maxlen) {
  if (!packed || !*packed) return nullptr;
  size_t bytes = strlen(packed);
  if (maxlen >= 1 && static_cast<size_t>(maxlen) < bytes) bytes = static_cast<size_t>(maxlen);
  char* out = static_cast<char*>(malloc(2 * bytes + 1));
  if (!out) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < bytes; ++i) {
    unsigned char byte = static_cast<unsigned char>(packed[i]);
    int high = byte >> 4, low = byte & 15;
    if (high) out[k++] = unpack_nibble(high);
    if (low) out[k++] = unpack_nibble(low);
  }
  out[k] = '\0';
  return out;
}

// ---- Bits ----------------------------------------------------------------------------------

uint64_t revbits64(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i, v >>= 1) r = (r << 1) | (v & 1u);
  return r;
}
uint8_t revbits8(uint8_t v) { return static_cast<uint8_t>(revbits64(v) >> 56); }
uint16_t revbits16(uint16_t v) { return static_cast<uint16_t>(revbits64(v) >> 48); }
uint32_t revbits32(uint32_t v) { return static_cast<uint32_t>(revbits64(v) >> 32); }

// ---- IPv4 ----------------------------------------------------------------------------------

char* IpToText(char* out, uint32_t address) {
  if (!out) return out;
  snprintf(out, 16, "%u.%u.%u.%u", (address >> 24) & 255u, (address >> 16) & 255u,
           (address >> 8) & 255u, address & 255u);
  return out;
}

const char* IpToTextStatic(uint32_t address) {
  static char buf[16];
  return IpToText(buf, address);
}

int countdots(const char* text) {
  int n = 0;
  if (text)
    for (; *text; ++text) n += *text == '.';
  return n;
}

int octaloctet(const char* text) {
  if (!text) return 0;
  const char* p = text[0] == '0' ? text + 1 : text;
  if (strlen(p) > 4) return 0;
  int v = 0;
  for (; *p; ++p) {
    if (!is_digit(*p)) return 0;
    v = v * 8 + (*p - '0');
  }
  return v;
}

uint32_t TextToIp(const char* text) {
  if (!text || !*text || countdots(text) > 3) return 0;
  char octet[5];
  int n = 0;       // digits collected for the current octet
  int index = 0;   // octets stored
  uint32_t address = 0;
  for (const char* p = text;; ++p) {
    char c = *p;
    if (is_digit(c)) {
      if (n < 4) octet[n++] = c;
      continue;
    }
    // "." always closes an octet (an empty one counts 0); a blank or the end closes one only
    // when it holds digits, so surrounding blanks do not make extra octets.
    if (c == '.' || ((c == ' ' || c == '\0') && n > 0)) {
      octet[n] = '\0';
      if (octet[0] != '0' && n > 3) return 0;
      int value = octet[0] == '0' ? octaloctet(octet) : atoi(octet);
      if (value > 255 || index >= 4) return 0;
      address |= static_cast<uint32_t>(value) << (8 * (3 - index));
      ++index;
      n = 0;
    }
    if (c == '\0') break;
  }
  return address;
}
