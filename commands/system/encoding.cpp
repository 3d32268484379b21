// The encoding commands: md5 and md5_file digests, base64 and the keyed scrambler's
// encrypt and decrypt (obfuscation: the key only seeds a small generator).
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/binary.h"
#include "core/lists.h"
#include "support/base64.h"
#include "support/crtnum.h"
#include "support/md5.h"
#include "support/random.h"
#include "support/scramble.h"

namespace {

bool hasWord(int argc, char** argv, int from, const char* word) {
    for (int i = from; i < argc; i++)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

// The variable a `-var` call names, or NULL after the "not found" report.
dovekVar* namedVar(dovekInterp* interp, const char* cmd, const char* name) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v)
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", cmd, name,
                         dovekFrameLevel(interp), dovekProcName(interp));
    return v;
}

// The text of a `-var` variable for base64, encrypt and decrypt: type auto only (what
// names the refusal: "encode", "encrypt", "decrypt"). False after the report.
bool textOfVar(dovekInterp* interp, const char* cmd, const char* name, const char* what,
               std::string& text) {
    dovekVar* v = namedVar(interp, cmd, name);
    if (!v) return false;
    if (v->type != VT_AUTO) {
        dovekSetErrorMsg(interp, "%s: Can't %s type '%s' at level %i in %s\r\n", cmd, what,
                         dovekTypeName(v->type), dovekFrameLevel(interp), dovekProcName(interp));
        return false;
    }
    text = v->val ? v->val : "";
    return true;
}

}  // namespace

int dovekCommandMd5(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* bytes = argv[1];
    size_t n = strlen(bytes);
    if (hasWord(argc, argv, 2, "-var")) {
        dovekVar* v = namedVar(interp, argv[0], argv[1]);
        if (!v) return 1;
        bytes = dovekBinaryBytes(v, &n);
    }
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, (const unsigned char*)bytes, n);
    unsigned char digest[16];
    MD5Final(&context, digest);
    char hex[33];
    dovekSetResult(interp, MD5Hex(digest, hex));
    return 0;
}

int dovekCommandMd5File(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    if (_option_escape) dovekUnescape(argv[1]);
    char hex[33];
    static const char* const kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
    // An unreadable or empty file answers "0", never a digest.
    if (!MD5File(argv[1], hex) || strcmp(hex, kEmptyDigest) == 0)
        dovekSetResult(interp, "0");
    else
        dovekSetResult(interp, hex);
    return 0;
}

int dovekCommandBase64(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool decode = false, fromVar = false;
    int width = 0;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-decode") == 0) decode = true;
        else if (strcmp(argv[i], "-var") == 0) fromVar = true;
        else if ((strcmp(argv[i], "-wrap") == 0 || strcmp(argv[i], "-format") == 0) &&
                 i + 1 < argc) {
            // The width word is examined as an option too on the next round.
            long w = crt_atol(argv[i + 1]);
            width = w < 0 ? 0 : (int)w;
        }
    }
    std::string text = argv[1];
    if (fromVar && !textOfVar(interp, argv[0], argv[1], "encode", text)) return 1;
    if (text.empty()) {
        dovekSetResult(interp, "");
        return 0;
    }
    char* out = nullptr;
    if (decode) {
        int count = DecodeString64(text.c_str(), &out);
        dovekSetResult(interp, count > 0 && out ? out : "");
        free(out);
        return 0;
    }
    if (!EncodeString64(text.data(), &out, (int)text.size(), width, 1)) {
        dovekSetErrorMsg(interp, "%s: Unexpected error at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    dovekSetResult(interp, out);
    free(out);
    return 0;
}

int dovekCommandEncrypt(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool fromVar = false;
    const char* key = nullptr;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-var") == 0) fromVar = true;
        else key = argv[i];
    }
    // Without a key the scrambler does nothing and the secret would come back merely
    // encoded: a missing or empty key is refused.
    if (!key || !*key) return dovekArgCountError(interp, argc, argv);
    bool decrypting = strcmp(argv[0], "decrypt") == 0;
    std::string text = argv[1];
    if (fromVar &&
        !textOfVar(interp, argv[0], argv[1], decrypting ? "decrypt" : "encrypt", text))
        return 1;

    char* out = nullptr;
    if (decrypting) {
        int count = DecodeString64(text.c_str(), &out);
        if (count < 1 || !out) {
            free(out);
            dovekSetResult(interp, "");
            return 0;
        }
        RandSeed((uint32_t)StringChecksum(key));
        XorScramble(out, count, key);
        dovekSetResult(interp, out);  // read as a text: up to the first NUL
        free(out);
        return 0;
    }
    RandSeed((uint32_t)StringChecksum(key));
    XorScramble(text.data(), (int)text.size(), key);
    if (!EncodeString64(text.data(), &out, (int)text.size(), 0, 1)) {
        dovekSetResult(interp, "");
        return 1;
    }
    dovekSetResult(interp, out);
    free(out);
    return 0;
}
