// Conversions and type casts. Every value is text: these commands read a number with the
// support library's readers and write it back in the width or base asked for.
#include "commands/language/convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/calendar.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

// Lets a handler set its result and return success in one statement. The text is passed as a C
// string, so it ends at its first zero byte.
int setText(dovekInterp* interp, const std::string& text) {
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

// Folds only c, so want must be given in lower case.
bool lowerIs(char c, char want) { return lowchar(c) == want; }

// The inttohex family's value: hexadecimal through the 32-bit reader, binary and octal
// ("0o" in exact case) cut to their low 32 bits, anything else signed 64-bit decimal.
int64_t readNarrowValue(const char* v) {
    // The second character is read only when the first one matched, so a word of one character is
    // never read past its terminator.
    if ((v[0] == '0' && lowerIs(v[1], 'x')) || (v[0] == '&' && lowerIs(v[1], 'h')))
        return hextoi(v);
    // The low 32 bits are taken as a signed number and widened: "0b" with 32 ones gives -1, which
    // inttohex writes as sixteen "f" digits.
    if ((v[0] == '0' && lowerIs(v[1], 'b')) || (v[0] == '&' && lowerIs(v[1], 'b')))
        return (int32_t)(uint32_t)bintoi64(v);
    if (v[0] == '0' && v[1] == 'o') return (int32_t)(uint32_t)octtoi64(v);
    return crt_atoi64(v);
}

// The first word after the command word that is not one of the inttohex/inttobin options.
const char* valueWord(int argc, char** argv, bool* noprefix, bool* full) {
    // Returns null when there are only options, which the callers report as a wrong argument
    // count. The flags are set but never cleared, so the caller must start them as false.
    const char* value = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-noprefix") == 0) *noprefix = true;
        else if (strcmp(argv[i], "-full") == 0) *full = true;
        else if (!value) value = argv[i];
    }
    return value;
}

bool validBase(int base) { return base >= 2 && base <= 16; }

int baseError(dovekInterp* interp, const char* cmd) {
    dovekSetErrorMsg(interp, "%s: Base 2 to 16 only allowed at level %i in %s\r\n", cmd,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

}  // namespace

// Picks the reader by prefix and fills out only on success. integer may be null; it becomes false
// only for decimal text with a point. Unlike in readNarrowValue, "0o" is accepted in either case
// and no value is cut to 32 bits.
int dovekReadCastValue(dovekInterp* interp, const char* cmd, const char* v, int64_t* out,
                       bool* integer) {
    int64_t value = 0;
    bool whole = true;
    if (v[0] == '0' && lowerIs(v[1], 'x')) value = hextoi64(v);
    else if (v[0] == '0' && lowerIs(v[1], 'b')) value = bintoi64(v);
    else if (v[0] == '0' && lowerIs(v[1], 'o')) value = octtoi64(v);
    else if (v[0] == '&') {
        // After "&" only "h" and "b" are known. Anything else, such as "&12", is an error and does
        // not fall back to decimal.
        if (lowerIs(v[1], 'h')) value = hextoi64(v);
        else if (lowerIs(v[1], 'b')) value = bintoi64(v);
        else {
            dovekSetErrorMsg(interp, "%s: Unknown type %s at level %i in %s\r\n", cmd, v,
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
    } else {
        value = crt_atoi64(v);
        whole = strchr(v, '.') == nullptr;
    }
    *out = value;
    if (integer) *integer = whole;
    return DOVEK_OK;
}

// One handler for all the cast names: the word in argv[0], in any case, chooses the width. The
// value is read once as 64 bits and then cut, without a range check.
int dovekCommandTypeCast(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* cmd = argv[0];
    const char* v = argv[1];
    int64_t value = 0;
    bool integer = true;
    // Treats every return other than zero as a failure, so it relies on DOVEK_OK being zero. The
    // error message has already been set.
    if (dovekReadCastValue(interp, cmd, v, &value, &integer)) return DOVEK_ERROR;
    // Values that do not fit wrap round: char 200 gives -56, uchar 300 gives 44 and ushort 70000
    // gives 4464.
    if (str_icmp(cmd, "char") == 0) return setText(interp, std::to_string((int)(int8_t)value));
    if (str_icmp(cmd, "uchar") == 0) return setText(interp, std::to_string((int)(uint8_t)value));
    if (str_icmp(cmd, "short") == 0) return setText(interp, std::to_string((int)(int16_t)value));
    if (str_icmp(cmd, "ushort") == 0)
        return setText(interp, std::to_string((int)(uint16_t)value));
    // long and ulong have 32 bits here, whatever the platform's own long is: ulong of -1 gives
    // 4294967295.
    if (str_icmp(cmd, "long") == 0) return setText(interp, std::to_string((int32_t)value));
    if (str_icmp(cmd, "ulong") == 0) return setText(interp, std::to_string((uint32_t)value));
    // uint and unsigned keep all 64 bits, so -1 gives 18446744073709551615.
    if (str_icmp(cmd, "uint") == 0 || str_icmp(cmd, "unsigned") == 0)
        return setText(interp, std::to_string((uint64_t)value));
    if (str_icmp(cmd, "float") == 0 || str_icmp(cmd, "double") == 0) {
        // A whole value is taken from the integer already read, so prefixed text works too: "0x10"
        // gives 16.000000000000000. Text with a point is read again as a floating number.
        double d = integer ? (double)value : crt_atof(v);
        return setText(interp, crt_strprintf("%.15f", d));
    }
    // int, wide, signed
    return setText(interp, std::to_string(value));
}

// sbool answers "-1" or "0". For the other names the words true and false give "1" and "0", while
// a number gives "true" or "false": an argument of 5 answers "true".
int dovekCommandTruth(dovekInterp* interp, int argc, char** argv, void*) {
    if (str_icmp(argv[0], "sbool") == 0) {
        if (argc < 2) return dovekArgCountError(interp, argc, argv);
        int64_t v = 0;
        ParseInteger(interp, argv[1], &v);
        return setText(interp, v != 0 ? "-1" : "0");
    }
    // Without an argument the command's own name is the word, so a bare `true` answers "1". With
    // one, only the argument counts.
    const char* word = argc > 1 ? argv[1] : argv[0];
    if (str_icmp(word, "true") == 0) return setText(interp, "1");
    if (str_icmp(word, "false") == 0) return setText(interp, "0");
    if (argc < 2) return setText(interp, "false");
    // Starts at zero and the parser's return is not looked at, so text that leaves v alone counts
    // as false.
    int64_t v = 0;
    ParseInteger(interp, argv[1], &v);
    return setText(interp, v != 0 ? "true" : "false");
}

// 255 gives "0xff", with -noprefix "ff" and with -full "0x00000000000000ff". Negative values
// appear as their 64-bit pattern.
int dovekCommandIntToHex(dovekInterp* interp, int argc, char** argv, void*) {
    bool noprefix = false, full = false;
    const char* v = valueWord(argc, argv, &noprefix, &full);
    if (!v) return dovekArgCountError(interp, argc, argv);
    int64_t value = readNarrowValue(v);
    const char* f = full ? (noprefix ? "%16.16I64x" : "0x%16.16I64x") : (noprefix ? "%I64x" : "0x%I64x");
    return setText(interp, crt_strprintf(f, value));
}

int dovekCommandIntToBin(dovekInterp* interp, int argc, char** argv, void*) {
    bool noprefix = false, full = false;
    const char* v = valueWord(argc, argv, &noprefix, &full);
    if (!v) return dovekArgCountError(interp, argc, argv);
    // Room for 64 digits and the terminator.
    char bits[65];
    i64tobin((uint64_t)readNarrowValue(v), bits, 64);
    const char* digits = bits;
    // Leading zeros are skipped, but the last digit always stays: 5 gives "0b101" and 0 gives
    // "0b0".
    if (!full) {
        while (*digits == '0' && digits[1]) digits++;
    }
    return setText(interp, std::string(noprefix ? "" : "0b") + digits);
}

// Takes no options, so exactly one argument is allowed. The octal text is a heap string and is
// freed once the result is set.
int dovekCommandIntToOct(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    char* s = i64tooct(readNarrowValue(argv[1]), 1);
    dovekSetResult(interp, s ? s : "");
    free(s);
    return DOVEK_OK;
}

// The bits are shown as an unsigned number, so a set top bit does not give a minus sign.
int dovekCommandBinToInt(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, std::to_string((uint64_t)bintoi64(argv[1])));
}

int dovekCommandOctToInt(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, std::to_string(octtoi64(argv[1])));
}

// A reading below zero is answered as 0, so the result is never negative.
int dovekCommandHexToInt(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int64_t v = hextoi64(argv[1]);
    return setText(interp, std::to_string(v < 0 ? 0 : v));
}

// Reads text in a given base: "ff" with base 16 gives 255.
int dovekCommandConvBase(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    int base = crt_atol(argv[2]);
    // The range is checked before the base is cut to a short; otherwise 65552 would pass as 16.
    if (!validBase(base)) return baseError(interp, argv[0]);
    return setText(interp, std::to_string(basetoi64(argv[1], (short)base)));
}

// The reverse of dovekCommandConvBase: 255 with base 16 gives "ff", or "FF" when the third
// argument is -ucase. The number is taken as unsigned, so -1 in base 16 is sixteen "f" digits.
int dovekCommandBaseConv(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int base = crt_atol(argv[2]);
    if (!validBase(base)) return baseError(interp, argv[0]);
    bool upper = argc > 3 && strcmp(argv[3], "-ucase") == 0;
    char* s = u64tobase((uint64_t)crt_atoi64(argv[1]), (short)base, 0);
    // No digits means failure, and no message is set for it here. A null pointer may be freed.
    if (!s || !*s) {
        free(s);
        return DOVEK_ERROR;
    }
    if (!upper)
        for (char* p = s; *p; p++) *p = lowchar(*p);
    dovekSetResult(interp, s);
    free(s);
    return DOVEK_OK;
}

// Writes two digits for each byte: "ABC" gives "414243", and with a length of 2 only "4142".
int dovekCommandToHex(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int len = (int)strlen(argv[1]);
    int n = len;
    if (argc > 2) {
        n = crt_atol(argv[2]);
        // The length is held between 0 and the size of the text, so no byte behind the text is
        // read.
        if (n < 0) n = 0;
        if (n > len) n = len;
    }
    if (n == 0) return DOVEK_OK;
    // Two digits for each byte and one place for the terminator; the string is then cut to the
    // text that was written.
    std::string out((size_t)n * 2 + 1, '\0');
    bytestohex((const unsigned char*)argv[1], n, out.data(), n);
    out.resize(strlen(out.c_str()));
    return setText(interp, out);
}

// Reads pairs of digits back into text: "0x4142" and "4142" both give "AB". Fewer than two digits
// after the prefix fail.
int dovekCommandFromHex(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    const char* hex = argv[1];
    if (hex[0] == '0' && lowerIs(hex[1], 'x')) hex += 2;
    int len = (int)strlen(hex);
    if (len < 2) return DOVEK_ERROR;
    // An odd last character gives a zero byte, which ends the text.
    int bytes = (len + 1) / 2;
    // One zero byte more than the data, so c_str() below always finds an end.
    std::string out((size_t)bytes + 1, '\0');
    hextobytes(hex, (unsigned char*)out.data(), bytes);
    // The text ends at the first zero byte.
    return setText(interp, std::string(out.c_str()));
}

// A leading backslash is skipped, so the two characters "\n" give 110, the code of the letter n,
// and not 10. An empty word or a lone backslash gives 0.
int dovekCommandAsc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    const char* w = argv[1];
    unsigned code = (unsigned char)(w[0] == '\\' ? w[1] : w[0]);
    return setText(interp, std::to_string(code));
}

// Gives the character for a code in decimal, hexadecimal, binary or octal. An optional second
// number is added first: 65 and 1 give "B".
int dovekCommandChr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* w = argv[1];
    int64_t code;
    if (w[0] == '0' && lowerIs(w[1], 'x')) code = hextoi(w);
    else if (w[0] == '0' && lowerIs(w[1], 'b')) code = bintoi64(w);
    else if (w[0] == '0' && lowerIs(w[1], 'o')) code = octtoi64(w);
    else code = crt_atol(w);
    // The addend is cut to 0 to 255 before it is added, so it can never lower the code.
    if (argc == 3) code += (uint8_t)crt_atol(argv[2]);
    if (code >= 256) {
        dovekSetErrorMsg(interp, "%s: Overflow in '%s' at level %i in %s\r\n", "chr", w,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Only codes from 256 up are refused above; one below zero wraps, so -1 becomes byte 255. Code
    // 0 gives an empty text, since a result cannot hold a zero byte.
    char c = (char)(uint8_t)code;
    return setText(interp, c ? std::string(1, c) : std::string());
}

// The second argument is the separator unless it is -round, and only its first character is used.
// An empty one keeps the comma.
int dovekCommandComma(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    char sep = ',';
    int decimals = 2;
    if (argc > 2 && strcmp(argv[2], "-round") != 0 && argv[2][0]) sep = argv[2][0];
    // Stops before the last word, so a -round without a value is passed over. When it is given
    // twice, the later value counts.
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "-round") == 0) {
            decimals = crt_atol(argv[i + 1]);
            if (decimals < 0) decimals = 0;
        }
    // FormatThousands is not told this size, so the array must not be made smaller than what that
    // function may write.
    char out[256];
    if (!FormatThousands(argv[1], out, decimals, sep, 3, 0)) {
        // The grouped text would be too long to write.
        dovekSetErrorMsg(interp, "%s: %s argument '%s' at level %i in %s\r\n", argv[0],
                         "Invalid", argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return setText(interp, out);
}

int dovekCommandIpToLong(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, std::to_string(TextToIp(argv[1])));
}

int dovekCommandLongToIp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // setText copies the text into a string at once, so a later call of IpToTextStatic cannot
    // change the result.
    return setText(interp, IpToTextStatic((uint32_t)crt_atol(argv[1])));
}

int dovekCommandIsoToDouble(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    double serial = ParseDateText(argv[1]);
    // Failure is told only by this special value, so it must be tested before the number is
    // formatted.
    if (serial == DATE_INVALID) {
        dovekSetErrorMsg(interp, "%s: Invalid date '%s' at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Written with six decimals: a serial of 1.5 gives "1.500000".
    return setText(interp, crt_strprintf("%f", serial));
}
