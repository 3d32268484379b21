// Number text: radix readers and writers, classifiers, double and 64-bit helpers, thousands
// separators, packed numbers, bits and IPv4 text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "support/numtext.h"

namespace {

// Takes a heap result, frees it and answers its text ("<null>" for NULL).
std::string take(char* p) {
  if (!p) return "<null>";
  std::string s = p;
  free(p);
  return s;
}

}  // namespace

TEST(NumTextRead, ParseIntegerRadixPrefixes) {
  struct Case { const char* text; int64_t want; int rc; } cases[] = {
      {"0X1f", 31, 0},   {"0b101", 5, 0},  {"0O17", 15, 0},   {"&HFF", 255, 0},
      {"&b11", 3, 0},    {"&q1", 0, 1},    {"&", 0, 1},       {"010", 10, 0},
      {"-42", -42, 0},   {"12abc", 12, 0}, {"abc", 0, 0},     {"", 0, 0},
      {"0x", 0, 0},      {" 0x10", 0, 0},  {"0o", 0, 0},      {"0xFFFFFFFFFFFFFFFF", -1, 0},
      {"9223372036854775808", INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    int64_t out = 99;
    EXPECT_EQ(ParseInteger(nullptr, c.text, &out), c.rc) << c.text;
    EXPECT_EQ(out, c.want) << c.text;
  }
  int64_t out = 99;
  EXPECT_EQ(ParseInteger(nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, 0);
}

TEST(NumTextRead, PlainDecimalsReadAsTheGeneralReaderDoes) {
  // The short way must take only texts the general readers read the same way.
  const char* plain[] = {"0", "7", "-0", "+5", "007", "-42", "200000",
                         "999999999999999999", "-999999999999999999"};
  for (const char* t : plain) {
    int64_t fast = 99;
    ASSERT_TRUE(ParsePlainDecimal(t, &fast)) << t;
    EXPECT_EQ(fast, (int64_t)std::strtoll(t, nullptr, 10)) << t;
    EXPECT_EQ(numtype(t), 1) << t;
  }
  const char* other[] = {"", "-", "+", " 5", "5 ", "1.0", "0x1", "0b1", "&h1", "1e3",
                         "12abc", "9999999999999999999", "--1", "1-"};
  for (const char* t : other) {
    int64_t fast = 99;
    EXPECT_FALSE(ParsePlainDecimal(t, &fast)) << t;
    EXPECT_EQ(fast, 99) << t;
  }
}

TEST(NumTextRead, HexBinaryOctalReaders) {
  struct Case { int64_t got; int64_t want; } cases[] = {
      {hextoi64("0x"), 0},         {hextoi64("0xZZ"), 0},   {hextoi64("0x12zz"), 18},
      {hextoi64(" \t&hff"), 255},  {hextoi64("12345678123456781"), 0},  // 17 digits
      {hextoi64("8000000000000000"), INT64_MIN},           {hextoi64(nullptr), 0},
      {hextoi("FFFFFFFF"), -1},    {hextoi("1F zz"), 31},   {hextoi("123456789"), 0x12345678},
      {hextoi("0x80000000"), INT32_MIN},                    {hextoi("zz"), 0},
      {bintoi64("0b102"), 0},      {bintoi64("&B101"), 5},  {bintoi64("0b"), 0},
      {bintoi64("1111111111111111111111111111111111111111111111111111111111111111"), -1},
      {bintoi64("10000000000000000000000000000000000000000000000000000000000000000"), 0},
      {bintoi64(" 1"), 0},
      {octtoi64("0o17"), 15},      {octtoi64("  777x"), 511}, {octtoi64("8"), 0},
      {octtoi64("1777777777777777777777"), -1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

  struct Oct { const char* text; int value; int used; } octs[] = {
      {"  1234", 83, 3}, {"777", 255, 3}, {"400", 0, 3}, {"7x", 7, 1}, {"9", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : octs) {
    int used = -1;
    int v = octbyte(c.text, &used);
    EXPECT_EQ(used, c.used) << c.text;
    if (c.used) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(NumTextRead, BaseReaderReadsFromTheRight) {
  struct Case { const char* text; short base; int64_t want; } cases[] = {
      {"zz12", 10, 12}, {"12AB", 10, 0},  {"ff", 16, 255},  {"FF!!", 16, 255},
      {"101", 2, 5},    {"12", 1, 0},     {"12", 17, 0},    {"", 10, 0},
      {"1X", 16, 0},    {"-12", 10, 12},  {"777", 8, 511},
  };
  for (const auto& c : cases) EXPECT_EQ(basetoi64(c.text, c.base), c.want) << c.text;
}

TEST(NumTextRead, HexPairsAndBytes) {
  int used = -1;
  EXPECT_EQ(hexpairval("4Fz", &used), 0x4F);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(hexpairval("Az", &used), 10);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(hexpairval("zz", &used), 0);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(hexpairtobyte('4', 'f'), 0x4F);
  EXPECT_EQ(hexpairtobyte('X', '1'), 1);  // no hex digit counts 0
  EXPECT_EQ(hexpairtobyte('\0', '1'), 0);
  EXPECT_EQ(hexpairtobyte('1', static_cast<char>(0xC1)), 0);
  EXPECT_EQ(hexdigitval('g'), -1);
  EXPECT_STREQ(bytetohex(0xAB), "AB");

  unsigned char out[8];
  memset(out, 0xEE, sizeof out);
  hextobytes("41g2", out, 2);
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[1], 0x02);
  EXPECT_EQ(out[2], 0);
  // An odd text needs one byte more than length / 2: it is refused when max is that small,
  // so nothing lands beyond the max + 1 bytes the caller has.
  memset(out, 0xEE, sizeof out);
  hextobytes("414", out, 1);
  EXPECT_EQ(out[0], 0xEE);
  hextobytes("414", out, 2);
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[1], 0);  // the odd last character
  EXPECT_EQ(out[2], 0);
  memset(out, 0xEE, sizeof out);
  hextobytes("4", out, 4);
  EXPECT_EQ(out[0], 0xEE);

  const unsigned char bytes[] = {0x00, 0x7F, 0xFF};
  char hex[8] = "junk";
  EXPECT_STREQ(bytestohex(bytes, 3, hex, 2), "007F");
  EXPECT_STREQ(bytestohex(bytes, 0, hex, 2), "007F");  // nothing written
}

TEST(NumTextWrite, IntegerWriters) {
  char buf[42];
  struct Case { int value; int base; const char* want; } cases[] = {
      {255, 16, "ff"},           {-255, 10, "-255"},          {0, 10, "0"},
      {35, 36, ""},              {5, 1, ""},                  {31, 32, "v"},
      {INT32_MIN, 10, "-2147483648"}, {INT32_MIN, 16, "-80000000"},
  };
  for (const auto& c : cases) EXPECT_STREQ(itostr(c.value, buf, sizeof buf, c.base), c.want);
  EXPECT_STREQ(itostr(5, buf, 31, 10), "");
  // Base 2 of the most negative value needs 34 bytes: a 32-byte buffer gets "".
  char small[40];
  memset(small, '#', sizeof small);
  EXPECT_STREQ(itostr(INT32_MIN, small, 32, 2), "");
  EXPECT_EQ(small[32], '#');

  EXPECT_EQ(take(u64tobase(255, 16, 4)), "00FF");
  EXPECT_EQ(take(u64tobase(0, 2, 0)), "0");
  EXPECT_EQ(take(u64tobase(UINT64_MAX, 2, 100)), "0" + std::string(64, '1'));  // width 65
  EXPECT_EQ(take(u64tobase(1, 17, 0)), "<null>");
  EXPECT_EQ(take(i64tooct(8, 0)), "10\n");
  EXPECT_EQ(take(i64tooct(-1, 1)), "0o1777777777777777777777\n");

  char bits[70];
  EXPECT_STREQ(i64tobin(5, bits, 4), "0000");  // bits 63..60
  EXPECT_STREQ(i64tobin(0x8000000000000001ull, bits, 64),
               ("1" + std::string(62, '0') + "1").c_str());
  EXPECT_STREQ(i64tobin(1, bits, 99), (std::string(63, '0') + "1").c_str());
}

TEST(NumTextClassify, NumberShapes) {
  struct Case { const char* text; int number, integer, flt, numchars, type; } cases[] = {
      // text       isnumber isinteger isfloat isnumchars numtype
      {"5",          1, 1, 0, 1, 1}, {".5",      1, 0, 1, 1, 2}, {"1.",     1, 0, 1, 1, 2},
      {"-1.5",       1, 0, 1, 1, 2}, {"+.5",     1, 0, 1, 1, 2}, {"  7",    1, 1, 0, 0, 1},
      {"7 ",         0, 0, 0, 0, 0}, {".",       0, 0, 0, 1, 0}, {"",       0, 0, 0, 1, 0},
      {"-",          0, 0, 0, 1, 0}, {"1.2.3",   0, 0, 0, 0, 1}, {"abc",    0, 0, 0, 0, 0},
      {"0x1F",       0, 0, 0, 0, 1}, {"0xFF",    0, 0, 0, 0, 0}, {"0b1",    0, 0, 0, 0, 1},
      {"0B1",        0, 0, 0, 0, 0}, {"5r3",     0, 0, 0, 0, 1}, {"1e5",    0, 0, 0, 0, 0},
      {"+-1",        0, 0, 0, 1, 0}, {" 1.5",    1, 0, 0, 0, 2}, {".1.2",   0, 0, 0, 1, 1},
      {"12-3",       0, 0, 0, 1, 0}, {"--",      0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isnumber(c.text), c.number) << "isnumber " << c.text;
    EXPECT_EQ(isinteger(c.text), c.integer) << "isinteger " << c.text;
    EXPECT_EQ(isfloat(c.text), c.flt) << "isfloat " << c.text;
    EXPECT_EQ(isnumchars(c.text), c.numchars) << "isnumchars " << c.text;
    EXPECT_EQ(numtype(c.text), c.type) << "numtype " << c.text;
  }
  EXPECT_EQ(isnumber(nullptr) + isinteger(nullptr) + isfloat(nullptr) + isnumchars(nullptr) +
                numtype(nullptr),
            0);
}

TEST(NumTextClassify, DigitSetsAndScientific) {
  struct Case { const char* text; int oct, bin, hex, sci; } cases[] = {
      {"",       1, 1, 1, 0}, {"0101", 1, 1, 1, 0}, {"17", 1, 0, 1, 0}, {"8", 0, 0, 1, 0},
      {"aF",     0, 0, 1, 0}, {"g",    0, 0, 0, 0}, {"1e5", 0, 0, 1, 1}, {"1.5E-3", 0, 0, 0, 1},
      {"e5",     0, 0, 1, 1}, {"1e",   0, 0, 1, 0}, {"1e5e", 0, 0, 1, 0}, {"1ex", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isoctal(c.text), c.oct) << c.text;
    EXPECT_EQ(isbinary(c.text), c.bin) << c.text;
    EXPECT_EQ(ishex(c.text), c.hex) << c.text;
    EXPECT_EQ(ishexdigits(c.text), c.hex) << c.text;
    EXPECT_EQ(isscientific(c.text), c.sci) << c.text;
  }
  EXPECT_EQ(isoctal(nullptr) + isbinary(nullptr) + ishex(nullptr) + ishexdigits(nullptr) +
                isscientific(nullptr),
            0);
}

TEST(NumTextDouble, RoundingAndParts) {
  struct Case { double got, want; } cases[] = {
      {roundto(2.5, 0), 3.0},        {roundto(-2.5, 0), -3.0},      {roundto(3.14159, 2), 3.14},
      {roundto(0.125, 2), 0.13},     {roundto(-1.005001, 2), -1.01}, {roundto(2.4, 0), 2.0},
      {fracpart(3.25), 0.25},        {fracpart(-3.25), -0.25},
      {intpart(-3.75), -3.0},        {absd(-2.0), 2.0},             {sqr(-3.0), 9.0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_DOUBLE_EQ(cases[i].got, cases[i].want) << "case " << i;
  EXPECT_TRUE(std::isnan(roundto(std::nan(""), 2)));
  EXPECT_TRUE(std::signbit(roundto(-0.0, 2)));
  EXPECT_EQ(sgn(-0.5), -1);
  EXPECT_EQ(sgn(0.0), 0);
  EXPECT_EQ(sgn(7.0), 1);
  EXPECT_EQ(trunc64(-2.9), -2);
  EXPECT_EQ(trunc64(1e19), INT64_MIN);
  EXPECT_EQ(trunc64(std::nan("")), INT64_MIN);
  EXPECT_DOUBLE_EQ(fracpart(3e9), 3e9 + 2147483648.0);  // outside the 32-bit range
}

TEST(NumTextDouble, DigitLenAndMulSplit) {
  EXPECT_EQ(digitlen(0.05), 14);  // "0.050000000000000"
  EXPECT_EQ(digitlen(0.5), 15);
  EXPECT_EQ(digitlen(0.0), 0);
  EXPECT_EQ(digitlen(12.5), 18);  // "12.500000000000000": no leading zero to skip

  int64_t out[2] = {7, 7};
  int k = mulsplit(4294967296.0, 4294967296.5, out);  // 2^64 + 2^31: beyond 64 bits
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(k, 0);

  k = mulsplit(3000000000.25, 3000000000.0, out);
  EXPECT_EQ(out[0], 9000000000750000000);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(k, 0);

  // (2^31 + 0.5) * (2^31 + 0.0999999046...) = 4611686019715877888.0499999523...: the fraction
  // keeps its leading zero when written zero-padded to the answered width.
  k = mulsplit(2147483648.5, 2147483648.1, out);
  char text[64];
  snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(out[0]), k,
           static_cast<long long>(out[1]));
  EXPECT_STREQ(text, "4611686019715877888.04999995231628");
}

TEST(NumTextInt64, PowAbsFibonacci) {
  struct Case { int64_t got, want; } cases[] = {
      {pow64(2, 10), 1024},    {pow64(2, 0), 1},     {pow64(7, 1), 7},   {pow64(0, 0), 1},
      {pow64(2, 63), INT64_MIN}, {pow64(2, 64), 0},  {pow64(3, 41), -420491770248316829},
      {pow64(-2, 3), -8},      {pow64(2, -1), 0},    {pow64(1, -5), 1},  {pow64(-1, -3), -1},
      {pow64(-1, -2), 1},      {pow64(0, -1), 0},
      {abs64(-5), 5},          {abs64(INT64_MIN), 0}, {abs64(INT64_MAX), INT64_MAX},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

  int64_t a = 1, b = 2;
  swap64(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);

  struct Fib { int n; uint64_t f64, table, rec; } fibs[] = {
      {-1, 1, 0, 0},
      {0, 0, 0, 0},
      {1, 1, 1, 1},
      {2, 1, 1, 1},
      {10, 55, 55, 55},
      {80, 23416728348467685ull, 23416728348467685ull, 23416728348467685ull},
      {81, 37889062373143906ull, 37889062373143906ull, 37889062373143906ull},
      {93, 12200160415121876738ull, 12200160415121876738ull, 12200160415121876738ull},
      {94, 0, 0, 1293530146158671551ull},  // the recursion's value wraps modulo 2^64
      {100, 0, 0, 3736710778780434371ull},
  };
  for (const auto& f : fibs) {
    EXPECT_EQ(fib64(f.n), f.f64) << f.n;
    EXPECT_EQ(fibonacci(f.n), f.table) << f.n;
    EXPECT_EQ(fibrec(f.n), f.rec) << f.n;
  }
  fibrec(2147483647);  // answers at once rather than recursing
}

TEST(NumTextThousands, Grouping) {
  struct Case { const char* number; int decimals; char sep; int group; short plus; const char* want; }
  cases[] = {
      {"-123456", 2, ',', 3, 0, "-123,456"},
      {"1234567.891", 2, ',', 3, 0, "1,234,567.89"},
      {"123.456", 0, ',', 3, 0, "123."},
      {"123456", 2, '.', 3, 0, "123.456"},
      {"1234", 2, ',', 3, 1, "+1,234"},
      {"-1234", 2, ',', 3, 1, "-1,234"},
      {"12", 2, ',', 3, 1, "+12"},
      {"1234567", 0, ' ', 2, 0, "1 23 45 67"},
      {"1234.5", 9, ',', 3, 0, "1,234.5"},
      {"  12345  .5", 1, ',', 3, 0, "12,345.5"},
      {"", 2, ',', 3, 0, ""},
      {" \t ", 2, ',', 3, 0, ""},
      {"1234", 2, ',', 0, 0, ""},
  };
  for (const auto& c : cases) {
    char out[256];
    const char* got = FormatThousands(c.number, out, c.decimals, c.sep, c.group, c.plus);
    ASSERT_NE(got, nullptr) << c.number;
    EXPECT_STREQ(got, c.want) << c.number;
  }
  char out[256];
  std::string long_number(80, '9');  // 80 digits + 26 separators > 100
  EXPECT_EQ(FormatThousands(long_number.c_str(), out, 0, ',', 3, 0), nullptr);
  std::string ok_number(75, '9');  // 75 + 24 = 99
  EXPECT_NE(FormatThousands(ok_number.c_str(), out, 0, ',', 3, 0), nullptr);
  // A long fraction is cut to the 256-byte buffer.
  std::string fraction = "1." + std::string(400, '5');
  ASSERT_NE(FormatThousands(fraction.c_str(), out, 1000, ',', 3, 0), nullptr);
  EXPECT_EQ(strlen(out), 255u);

  EXPECT_STREQ(FormatThousandsLong(1234567, 0, ',', 3, 0), "1,234,567");
  EXPECT_STREQ(FormatThousandsLong(INT32_MIN, 0, ',', 3, 0), "-2,147,483,648");
  EXPECT_STREQ(FormatThousandsText("9876", 0, '\'', 3, 0), "9'876");
}

TEST(NumTextPacked, RoundTrip) {
  struct Case { const char* text; int maxlen; const char* back; } cases[] = {
      {"1 2", 0, "1 2"},       {"12a3", 0, "12"},       {"-1,234.50+", 0, "-1,234.50+"},
      {"0", 0, "0"},           {"123456", 3, "123"},    {"0909", 0, "0909"},
  };
  for (const auto& c : cases) {
    char* packed = PackNumeric(c.text, c.maxlen);
    ASSERT_NE(packed, nullptr) << c.text;
    EXPECT_EQ(take(UnpackNumeric(packed, static_cast<int>(strlen(packed)))), c.back) << c.text;
    free(packed);
  }
  char* packed = PackNumeric("19", 0);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x2A);  // "1" -> 2, "9" -> 10
  EXPECT_EQ(packed[1], '\0');
  free(packed);
  EXPECT_EQ(PackNumeric("", 0), nullptr);
  EXPECT_EQ(PackNumeric(nullptr, 0), nullptr);
  packed = PackNumeric("x1", 0);  // nothing packable: an empty packed text
  EXPECT_EQ(packed[0], '\0');
  free(packed);
  EXPECT_EQ(UnpackNumeric("", 0), nullptr);
  EXPECT_EQ(take(UnpackNumeric("\x23\x45", 1)), "12");
}

TEST(NumTextBits, Reversal) {
  EXPECT_EQ(revbits8(1), 128);
  EXPECT_EQ(revbits8(0xF0), 0x0F);
  EXPECT_EQ(revbits16(1), 0x8000);
  EXPECT_EQ(revbits32(0x12345678u), 0x1E6A2C48u);
  EXPECT_EQ(revbits64(1), 0x8000000000000000ull);
  EXPECT_EQ(revbits64(0x8000000000000001ull), 0x8000000000000001ull);
}

TEST(NumTextIp, TextAndAddress) {
  struct Case { const char* text; uint32_t want; } cases[] = {
      {"10.0.0.1", 0x0A000001u},    {"010.1.1.1", 0x08010101u},  {"1.2.3.4.5", 0},
      {"192.168.1", 0xC0A80100u},   {"256.1.1.1", 0},            {"1234.1.1.1", 0},
      {"0377.0.0.1", 0xFF000001u},  {" 1.2.3.4 ", 0x01020304u},   {"1.2.3.4 5", 0},
      {"1a.2", 0x01020000u},        {"", 0},                     {"1..3.4", 0x01000304u},
      {"0400.1.1.1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToIp(c.text), c.want) << c.text;
  EXPECT_EQ(TextToIp(nullptr), 0u);

  char out[16];
  EXPECT_STREQ(IpToText(out, 0x0A000001u), "10.0.0.1");
  EXPECT_STREQ(IpToText(out, 0), "0.0.0.0");
  EXPECT_STREQ(IpToTextStatic(0xFFFFFFFFu), "255.255.255.255");

  EXPECT_EQ(octaloctet("010"), 8);
  EXPECT_EQ(octaloctet("09"), 9);  // decimal digits weighted by 8
  EXPECT_EQ(octaloctet("012345"), 0);
  EXPECT_EQ(octaloctet("01x"), 0);
  EXPECT_EQ(countdots("1.2.3"), 2);
  EXPECT_EQ(countdots(nullptr), 0);
}
