// Raw addresses: the identity of a variable record, the address of a value's bytes, and
// reads and writes through such addresses.
//
// An address is decimal text and may be any number, so nothing here follows one directly:
// a record address must name a record that is live, and byte addresses go through the
// checked-memory registry (core/memcheck), which knows the struct blocks, the blocks of
// `malloc` and the value texts whose address `addressofb` handed out. An address that lies
// in none of them is refused and reported as an exception of the command; nothing is read
// or written then. Reads stop at the end of the block they start in; writes are cut there
// (a value text keeps its terminator).
#include "commands/language/pointers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memcheck.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

bool isContainer(const dovekVar* v) {
    return v->type == VT_STRUCT || v->type == VT_ARRAY || v->type == VT_VARIANT;
}

// Bytes that a width selects for an integer read: 1, 2 (2-3), 4 (4-7) or 8.
size_t readBytes(long width) {
    if (width <= 1) return 1;
    if (width < 4) return 2;
    if (width < 8) return 4;
    return 8;
}

// Bytes that a width selects for a write: 1, 2, 4, or else all 8.
size_t writeBytes(long width) { return width == 1 || width == 2 || width == 4 ? (size_t)width : 8; }

// The low n bytes of v, least significant first.
void littleEndian(int64_t v, unsigned char out[8]) {
    uint64_t u = (uint64_t)v;
    for (int i = 0; i < 8; i++) out[i] = (unsigned char)(u >> (8 * i));
}

long widthWord(int argc, char** argv, int at) {
    long w = argc > at ? (long)crt_atoi64(argv[at]) : 4;
    return w < 1 ? 1 : w;
}

int invalidAddress(dovekInterp* interp, char** argv, int64_t address) {
    dovekSetErrorMsg(interp, "%s: %s address '%li' at level %i in %s\r\n", argv[0], "Invalid",
                     (long)address, dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

size_t digitRun(const char* p, const char* set) { return strspn(p, set); }

}  // namespace

// ---- Reading setb numbers ------------------------------------------------------------------

int dovekParseSetbNumber(const char* text, int64_t* value, int* bytes) {
    *value = 0;
    *bytes = 0;
    if (!text) return SETB_TEXT;
    char a = text[0], b = a ? (char)tolower((unsigned char)text[1]) : 0;
    if ((a == '0' || a == '&') && (b == 'x' || b == 'h') && (a == '0') == (b == 'x')) {
        size_t n = digitRun(text + 2, "0123456789abcdefABCDEF");
        *value = hextoi64(text + 2);
        *bytes = (int)((n + 1) / 2);
        return SETB_HEX;
    }
    if ((a == '0' || a == '&') && b == 'b') {
        size_t n = digitRun(text + 2, "01");
        *value = bintoi64(text + 2);
        *bytes = (int)((n + 7) / 8);
        return SETB_BINARY;
    }
    if (a == '0' && b == 'o') {
        size_t n = digitRun(text + 2, "01234567");
        *value = octtoi64(text + 2);
        *bytes = (int)((n * 3 + 7) / 8);
        return SETB_OCTAL;
    }
    if (a == '0') {
        size_t n = digitRun(text + 1, "01234567");
        *value = octtoi64(text + 1);
        *bytes = (int)((n * 3 + 7) / 8);
        return SETB_OCTAL;
    }
    if (isnumchars(text)) {
        *value = crt_atoi64(text);
        return SETB_DECIMAL;
    }
    return SETB_TEXT;
}

// ---- addressof, addressofb / strptr --------------------------------------------------------

int dovekCommandAddressOf(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* owner = dovekVarOwner(v);
    if (v->is_constant || owner->is_constant) {
        dovekSetErrorMsg(interp, "%s: Can't return the address of const '%s' at level %i in %s\r\n",
                         argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // A link's own record is only a copy: the address names the variable it shows.
    dovekSetResult(interp, dovekMemAddressText(owner).c_str());
    return DOVEK_OK;
}

int dovekCommandAddressOfb(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: '%s' not found or not handled at level %i in %s\r\n",
                         argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* owner = dovekVarOwner(v);
    if (v->is_constant || owner->is_constant) {
        dovekSetErrorMsg(interp, "%s: Can't return the address of const '%s' at level %i in %s\r\n",
                         argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (owner->type == VT_STRUCT || owner->type == VT_FIELD) {
        dovekSetResult(interp, owner->val);
        return DOVEK_OK;
    }
    // The value text becomes a region of the registry, so that reads and writes through
    // the address reach it while the text lasts, and are refused after.
    if (!dovekMemRegisterValText(owner)) {
        dovekReportException("dovekCommandAddressOfb", nullptr);
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, dovekMemAddressText(owner->val).c_str());
    return DOVEK_OK;
}

// ---- ofaddress ------------------------------------------------------------------------------

int dovekCommandOfAddress(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int64_t address;
    bool field = false;
    long length = 0;
    if (dovekVar* v = dovekGetVar(interp, argv[1], -1)) {
        if (isContainer(dovekVarOwner(v))) {
            dovekSetErrorMsg(interp,
                             "%s: Can't dereference struct or array '%s' at level %i in %s\r\n",
                             argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        address = crt_atoi64(v->val);
        if (v->is_pointer) {
            field = true;
            length = v->size;
        }
    } else {
        address = crt_atoi64(argv[1]);
    }
    if (address <= 0) return invalidAddress(interp, argv, address);
    try {
        std::string text;
        if (field) {
            size_t have = dovekMemReadableAt((uintptr_t)address);
            if (!have) throw dovekFault("dereferencing");
            size_t max = length >= 1 && (size_t)length < have ? (size_t)length : have;
            text = dovekMemReadTextChecked((uintptr_t)address, max, "dereferencing");
        } else {
            dovekVar* rec = dovekMemLiveRecord((uintptr_t)address);
            if (!rec) throw dovekFault("dereferencing");
            text = rec->val ? rec->val : "";
        }
        dovekSetResult(interp, text.c_str());
        return DOVEK_OK;
    } catch (const dovekFault& e) {
        dovekReportException(argv[0], e.what());
        return DOVEK_ERROR;
    }
}

// ---- ofaddressb -----------------------------------------------------------------------------

int dovekCommandOfAddressb(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long width = widthWord(argc, argv, 2);
    try {
        if (dovekVar* v = dovekGetVar(interp, argv[1], -1)) {
            if (v->is_constant) {
                dovekSetErrorMsg(interp, "%s: Can't dereference const '%s' at level %i in %s\r\n",
                                 argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            if (isContainer(dovekVarOwner(v))) {
                dovekSetErrorMsg(interp,
                                 "%s: Can't dereference '%s' as struct member, variant or array "
                                 "element at level %i in %s\r\n",
                                 argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            int64_t address = crt_atoi64(v->val);
            if (address < 0) return invalidAddress(interp, argv, address);
            if (address == 0) {
                dovekSetResult(interp, "");
                return DOVEK_OK;
            }
            // Bytes past the end of the block read as 0, as a zeroed block's would.
            size_t n = readBytes(width);
            unsigned char b[8] = {0};
            if (!dovekMemReadClamped(b, (uintptr_t)address, n)) throw dovekFault("bad pointer?");
            uint64_t u = 0;
            for (size_t i = 0; i < n; i++) u |= (uint64_t)b[i] << (8 * i);
            if (n < 8 && (u >> (8 * n - 1)) & 1) u |= ~0ULL << (8 * n);
            char buf[32];
            snprintf(buf, sizeof buf, "%" PRId64, (int64_t)u);
            dovekSetResult(interp, buf);
            return DOVEK_OK;
        }
        int64_t address = crt_atoi64(argv[1]);
        if (address <= 0) {
            dovekSetErrorMsg(interp, "%s: '%s' resolves to NULL address at level %i in %s\r\n",
                             argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        size_t have = dovekMemReadableAt((uintptr_t)address);
        if (!have) throw dovekFault("bad pointer?");
        dovekSetResult(interp,
                       dovekMemReadTextChecked((uintptr_t)address, have, "bad pointer?").c_str());
        return DOVEK_OK;
    } catch (const dovekFault& e) {
        dovekReportException(argv[0], e.what());
        return DOVEK_ERROR;
    }
}

// ---- setb -----------------------------------------------------------------------------------

int dovekCommandSetb(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    long width = widthWord(argc, argv, 3);
    const char* name = argv[1];
    dovekVar* p = dovekGetVar(interp, name, -1);
    if (!p) {
        if (dovekSetVar(interp, name, "") == 0) p = dovekGetVar(interp, name, -1);
        if (!p) {
            dovekSetErrorMsg(interp,
                             "%s: Can't create new pointer variable '%s' at level %i in %s\r\n",
                             argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        p->is_pointer = 1;
    }
    if (p->is_constant) {
        dovekSetErrorMsg(interp, "%s: Can't set value to const '%s' at level %i in %s\r\n",
                         argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!p->is_pointer) {
        dovekSetErrorMsg(interp,
                         "%s: Lvalue argument '%s' is not a pointer or member at level %i in %s\r\n",
                         argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool valueMode = false;
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-value") == 0) valueMode = true;
    dovekVar* src = valueMode ? nullptr : dovekGetVar(interp, argv[2], -1);
    dovekVar* srcOwner = src ? dovekVarOwner(src) : nullptr;
    dovekVar* target = dovekVarOwner(p);
    std::string text = srcOwner ? (srcOwner->val ? srcOwner->val : "") : argv[2];

    int64_t number = 0;
    int bytes = 0;
    int kind = dovekParseSetbNumber(text.c_str(), &number, &bytes);
    if (kind != SETB_TEXT && bytes < width) width = bytes;
    bool isField = target->type == VT_FIELD;
    if (isField) {
        if (width == 0 || width > target->size) width = target->size;
    }

    auto notWritten = [&]() {
        dovekSetErrorMsg(interp,
                         "%s: Failed to dereference address '%s' (%s) for var '%s' at level %i "
                         "in %s\r\n",
                         argv[0], argv[2], text.c_str(), name, dovekFrameLevel(interp),
                         dovekProcName(interp));
        dovekSetResult(interp, "0");
        return DOVEK_ERROR;
    };
    unsigned char le[8];
    littleEndian(kind != SETB_TEXT ? number : 0, le);

    if (srcOwner) {
        // The pointer is made to point at the source's own text and the number is written
        // there. Refused when that would rewrite a struct's address texts or re-point a
        // field, or when pointer and source are one record (its text would be replaced by
        // the address and then written through).
        if (srcOwner == target || srcOwner->type == VT_STRUCT || srcOwner->type == VT_FIELD ||
            isField)
            return notWritten();
        std::string address = dovekMemAddressText(srcOwner->val);
        if (dovekAssignVal(target, address.c_str()) != 0) return notWritten();
        target->changed = 1;
        if (p != target) dovekAssignVal(p, address.c_str());
        dovekMemRegisterValText(srcOwner);
        size_t n = writeBytes(width);
        size_t room = strlen(srcOwner->val);  // the terminator stays
        memcpy(srcOwner->val, le, n < room ? n : room);
        srcOwner->changed = 1;
        dovekSetResult(interp, srcOwner->val);
        return DOVEK_OK;
    }

    uintptr_t address = dovekMemParseAddress(target->val);
    if (!address) return notWritten();
    try {
        if (kind != SETB_TEXT) {
            size_t n = writeBytes(width);
            if (n == 8 && width > target->size) return notWritten();
            size_t room = dovekMemWritableAt(address);
            if (!room) throw dovekFault("Invalid pointer value");
            if (isField && (size_t)target->size < room) room = (size_t)target->size;
            dovekMemWriteChecked(address, le, n < room ? n : room, "Invalid pointer value");
        } else if (isField) {
            // Text goes into a field byte by byte, without a terminator.
            size_t room = dovekMemWritableAt(address);
            if (!room) throw dovekFault("Invalid pointer value");
            if ((size_t)target->size < room) room = (size_t)target->size;
            size_t n = text.size() < room ? text.size() : room;
            dovekMemWriteChecked(address, text.data(), n, "Invalid pointer value");
        }
        dovekSetResult(interp, text.c_str());
        return DOVEK_OK;
    } catch (const dovekFault& e) {
        dovekReportException(argv[0], e.what());
        return DOVEK_ERROR;
    }
}
