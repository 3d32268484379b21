// The binary command: binary values made from escaped text, hexadecimal, base64, files and
// registered memory blocks, and their lengths and hexadecimal and base64 forms.
#include "commands/system/binary.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/memcheck.h"
#include "support/base64.h"
#include "support/buffer.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/numtext.h"

namespace {

// True when var reaches its value through an array element: such a record has no size of
// its own and is not something binary handles.
bool elementLink(const dovekVar* var) {
    for (const dovekVar* r = var; r; r = r->parent)
        if (r->subscript) return true;
    return false;
}

// The bytes an escaped text denotes (see `binary set`).
std::string unescapeBytes(const char* text) {
    std::string out;
    size_t n = strlen(text);
    for (size_t i = 0; i < n;) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        if (i + 1 >= n) break;  // a lone backslash at the end adds nothing
        char next = text[i + 1];
        if (next == 'x' || next == 'X') {
            if (i + 3 >= n) break;  // "\x" with fewer than two characters after it
            int used = 0;
            out += (char)hexpairval(text + i + 2, &used);
            i += 2 + (size_t)used;
            continue;
        }
        out += next;  // "\\" gives one backslash, "\c" gives c
        i += 2;
    }
    return out;
}

struct BinaryCall {
    dovekInterp* interp;
    int argc;
    char** argv;

    const char* cmd() const { return argv[0]; }
    const char* sub() const { return argv[1]; }

    int notFound(const char* name) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", cmd(),
                         sub(), name, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    int failed(const char* what, const char* result) {
        dovekSetResult(interp, result);
        dovekSetErrorMsg(interp, "%s %s: %s at level %i in %s\r\n", cmd(), sub(), what,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    int exception() {
        dovekSetErrorMsg(interp, "Exception in %s %s %s at level %i in %s\r\n", cmd(), sub(),
                         argv[2], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    int cantCreate(const char* name) {
        dovekSetErrorMsg(interp, "%s %s: Can't create new variable '%s' at level %i in %s\r\n",
                         cmd(), sub(), name, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    int notSimple(const dovekVar* v) {
        dovekSetErrorMsg(interp,
                         "%s %s: Requires a simple variable, Found %li (%s) at level %i in %s\r\n",
                         cmd(), sub(), (long)v->type, dovekTypeName(v->type), dovekFrameLevel(interp),
                         dovekProcName(interp));
        return 1;
    }

    // A target that receives a value: an existing auto record outside any array element,
    // or a new one holding "". NULL when it cannot be had.
    dovekVar* target(const char* name) {
        dovekVar* v = dovekGetVar(interp, name, -1);
        if (v) return v->type == VT_AUTO && !elementLink(v) ? v : nullptr;
        if (dovekSetVar(interp, name, "") != 0) return nullptr;
        return dovekGetVar(interp, name, -1);
    }

    int tohex();
    int fromhex();
    int update();
    int base64();
    int onVariable();
};

int BinaryCall::tohex() {
    const char* bytes = argv[2];
    size_t n = strlen(bytes);
    if (argc > 3 && strcmp(argv[3], "-var") == 0) {
        dovekVar* v = dovekGetVar(interp, argv[2], -1);
        if (!v) return notFound(argv[2]);
        if (v->type != VT_AUTO || elementLink(v) || dovekBinaryHolder(v)->size < 1)
            return failed("Failed to encode", "");
        bytes = dovekBinaryBytes(v, &n);
    }
    Buffer hex;
    char pair[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(pair, sizeof pair, "%2.2x", (unsigned)(unsigned char)bytes[i]);
        hex.addstr(pair);
    }
    char* text = hex.detach();
    if (!text) return failed("Failed to encode", "");
    dovekSetResult(interp, text);
    free(text);
    return 0;
}

int BinaryCall::fromhex() {
    const char* hex = argv[2];
    size_t n = strlen(hex);
    // Checked before anything is touched: a short or odd text leaves the target as it was.
    if (n < 2 || n % 2 || argc < 4) return failed("Failed to encode", "0");
    dovekVar* v = target(argv[3]);
    if (!v) return failed("Failed to encode", "0");
    std::string bytes(n / 2, '\0');
    for (size_t i = 0; i < n / 2; i++) bytes[i] = (char)hexpairval(hex + 2 * i, nullptr);
    if (dovekSetBinaryValue(v, bytes.data(), bytes.size(), 0))
        return failed("Failed to encode", "0");
    dovekSetResult(interp, "1");
    return 0;
}

int BinaryCall::update() {
    dovekVar* v = dovekGetVar(interp, argv[2], -1);
    if (!v) {
        dovekSetResult(interp, "0");
        return notFound(argv[2]);
    }
    if (elementLink(v)) return notSimple(v);
    dovekVar* holder = dovekBinaryHolder(v);
    if (v->type != VT_AUTO || !holder->val) {
        dovekSetResult(interp, "0");
        return 0;
    }
    if (holder->size == 0) {
        size_t n = strlen(holder->val);
        std::string bytes(holder->val, n);
        if (dovekSetBinaryValue(v, bytes.data(), n, 0)) return failed("Unexpected error", "0");
    }
    dovekSetResult(interp, "1");
    return 0;
}

int BinaryCall::base64() {
    std::string source = argv[2];
    if (argc > 3 && strcmp(argv[3], "-var") == 0) {
        dovekVar* v = dovekGetVar(interp, argv[2], -1);
        if (!v) return notFound(argv[2]);
        if (v->type != VT_AUTO || !v->val || elementLink(v)) {
            dovekSetErrorMsg(interp, "%s %s: Invalid variable '%s' at level %i in %s\r\n", cmd(),
                             sub(), argv[2], dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        size_t n = 0;
        const char* bytes = dovekBinaryBytes(v, &n);
        // Only a binary value is a source here; a plain text variable gives nothing.
        source.assign(dovekBinaryHolder(v)->size >= 1 ? bytes : "",
                      dovekBinaryHolder(v)->size >= 1 ? n : 0);
    }
    const char* encodeTo = nullptr;
    const char* decodeTo = nullptr;
    for (int i = 3; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-encode") == 0) {
            encodeTo = argv[i + 1];
            break;
        }
        if (strcmp(argv[i], "-decode") == 0) {
            decodeTo = argv[i + 1];
            break;
        }
    }
    if (source.empty()) {
        dovekSetResult(interp, "");
        return 0;
    }
    if (decodeTo) {
        dovekVar* v = target(decodeTo);
        if (!v) return failed("Failed to decode", "0");
        if (dovekSetBinaryValue(v, "", 0, 0)) return failed("Failed to decode", "0");
        char* out = nullptr;
        int count = DecodeString64(source.c_str(), &out);
        int rc = count > 0 ? dovekSetBinaryValue(v, out, (size_t)count, 0) : 1;
        free(out);
        if (rc) return failed("Failed to decode", "0");
        dovekSetResult(interp, "1");
        return 0;
    }
    if (source.size() > INT_MAX) return failed("Failed to encode", "0");
    char* text = nullptr;
    if (!EncodeString64(source.data(), &text, (int)source.size(), 0, 1))
        return failed("Failed to encode", "0");
    if (!encodeTo) {
        dovekSetResult(interp, text);
        free(text);
        return 0;
    }
    dovekVar* v = target(encodeTo);
    int rc = v ? dovekSetBinaryValue(v, text, strlen(text), 0) : 1;
    free(text);
    if (rc) return failed("Failed to encode", "0");
    dovekSetResult(interp, "1");
    return 0;
}

// set, length, memcpy, readfile and every unknown subcommand: the second word names a
// variable, made (empty) when missing, except that `length` of no variable measures the word.
int BinaryCall::onVariable() {
    const char* name = argv[2];
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        if (strcmp(sub(), "length") == 0) {
            dovekSetResult(interp, std::to_string((long)strlen(name)).c_str());
            return 0;
        }
        if (dovekSetVar(interp, name, "") != 0 || !(v = dovekGetVar(interp, name, -1)))
            return cantCreate(name);
    }
    if (v->type != VT_AUTO || elementLink(v)) return notSimple(v);

    if (strcmp(sub(), "set") == 0 && argc > 3) {
        std::string bytes = unescapeBytes(argv[3]);
        for (int i = 4; i + 1 < argc; i++) {
            if (strcmp(argv[i], "-length") != 0) continue;
            long cut = crt_atol(argv[i + 1]);
            if (cut > 0 && (size_t)cut < bytes.size()) bytes.resize((size_t)cut);
            break;
        }
        if (dovekSetBinaryValue(v, bytes.data(), bytes.size(), 1)) return exception();
        dovekSetResult(interp, "1");
        return 0;
    }
    if (strcmp(sub(), "length") == 0) {
        size_t n = 0;
        dovekBinaryBytes(v, &n);
        dovekSetResult(interp, std::to_string((long)n).c_str());
        return 0;
    }
    if (strcmp(sub(), "memcpy") == 0 && argc > 4) {
        // The address is only ever read through the checked copy: a range outside every
        // live registered block is refused and nothing is touched.
        uintptr_t address = dovekMemParseAddress(argv[3]);
        long length = crt_atol(argv[4]);
        if (!address || length < 1 || length > INT_MAX - 1) return exception();
        std::string bytes((size_t)length, '\0');
        if (!dovekMemRead(bytes.data(), address, (size_t)length)) return exception();
        if (dovekSetBinaryValue(v, bytes.data(), bytes.size(), 1)) return exception();
        dovekSetResult(interp, "1");
        return 0;
    }
    if (strcmp(sub(), "readfile") == 0 && argc > 3) {
        dovekVar* into = target(argv[3]);
        if (!into) return cantCreate(argv[3]);
        if (dovekSetBinaryValue(into, "", 0, 1)) return cantCreate(argv[3]);
        char* buf = nullptr;
        int64_t count = ReadFileBuffer(name, &buf, 0, "rb", 0);
        // A file that gave no byte (missing, empty, unreadable or failing while read) is a
        // failure: the variable keeps "".
        int rc = count > 0 && count < INT_MAX ? dovekSetBinaryValue(into, buf, (size_t)count, 1)
                                              : 1;
        free(buf);
        if (rc) return failed("Unexpected error", "");
        dovekSetResult(interp, "1");
        return 0;
    }
    return exception();
}

}  // namespace

dovekVar* dovekBinaryHolder(dovekVar* var) {
    if (!var || elementLink(var)) return var;
    return dovekVarOwner(var);
}

const char* dovekBinaryBytes(dovekVar* var, size_t* length) {
    dovekVar* holder = dovekBinaryHolder(var);
    if (!holder || !holder->val) {
        *length = 0;
        return "";
    }
    *length = holder->size >= 1 && !elementLink(var) ? (size_t)holder->size : strlen(holder->val);
    return holder->val;
}

int dovekSetBinaryValue(dovekVar* var, const char* bytes, size_t length, int changed) {
    if (!var || length > (size_t)INT_MAX - 1) return 1;
    // Every record along the chain gets its own copy, so that a link refreshed from its
    // target later holds the same bytes and size. All copies are made before any record
    // changes: a failure leaves every record as it was.
    std::vector<char*> copies;
    for (dovekVar* r = var; r; r = r->parent) {
        char* c = (char*)malloc(length + 1);
        if (!c) {
            for (char* k : copies) free(k);
            return 1;
        }
        if (length) memcpy(c, bytes, length);
        c[length] = 0;
        copies.push_back(c);
    }
    size_t k = 0;
    for (dovekVar* r = var; r; r = r->parent) {
        free(r->val);
        r->val = copies[k++];
        r->size = (int)length;
        if (changed) r->changed = 1;
    }
    return 0;
}

int dovekCommandBinary(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    try {
        BinaryCall call{interp, argc, argv};
        const char* sub = argv[1];
        if (strcmp(sub, "tohex") == 0) return call.tohex();
        if (strcmp(sub, "fromhex") == 0) return call.fromhex();
        if (strcmp(sub, "update") == 0) return call.update();
        if (strcmp(sub, "base64") == 0) return call.base64();
        return call.onVariable();
    } catch (const std::exception&) {
        dovekReportException("dovekCommandBinary", argv[0]);
        return 1;
    }
}
