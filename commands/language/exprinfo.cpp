// Expression inspection: `functions` lists the math functions expressions may call, and
// `explain` shows how an infix text decomposes into prefix commands without running it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/lists.h"
#include "core/expr.h"
#include "core/precedence.h"
#include "support/strings.h"

// Walks the function table by index, so the names come out in table order, joined by single
// blanks. The optional pattern is matched without regard to case; with no match the result is
// empty and the code is still ok.
int dovekCommandFunctions(dovekInterp* interp, int argc, char** argv, void*) {
    // An empty pattern counts as none and lists every name.
    const char* pattern = argc > 1 && *argv[1] ? argv[1] : nullptr;
    std::string s;
    for (int i = 0; i < DOVEK_FUNCT_COUNT; i++) {
        const char* name = dovekFunctName(i);
        if (!name || (pattern && !WildcardMatch(name, pattern, 1))) continue;
        if (!s.empty()) s += ' ';
        s += name;
    }
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

namespace {

// Constants stay visible in the decomposition; the switch comes back on every way out.
struct NoFolding {
    // Initialised before the constructor body runs, so it holds the caller's setting and not the 0
    // written there.
    unsigned short saved = _option_fold_constants;
    NoFolding() { _option_fold_constants = 0; }
    ~NoFolding() { _option_fold_constants = saved; }
    NoFolding(const NoFolding&) = delete;
    NoFolding& operator=(const NoFolding&) = delete;
};

}  // namespace

int dovekCommandExplain(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string joined = argv[1];
    for (int k = 2; k < argc; k++) joined.append(" ").append(argv[k]);
    NoFolding off;
    // The precedence pass takes the pointer's address and may replace the text, so it gets a heap
    // copy; joined keeps the original wording for the error message. Words "1+2" and "*3" arrive
    // as "1+2 *3".
    char* text = strdup(joined.c_str());
    if (!text) return DOVEK_ERROR;
    int16_t rc = dovekApplyPrecedence(&text);
    if (rc) {
        dovekSetErrorMsg(interp,
                         rc == 1 ? "%s: Improper combination of + or - in '%s' at level %i in %s\r\n"
                                 : "%s: Failed to decompose expression '%s' at level %i in %s\r\n",
                         argv[0], joined.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        free(text);
        return DOVEK_ERROR;
    }
    char* out = nullptr;
    int failed = DecomposeExpression(text, &out);
    free(text);
    if (failed) {
        free(out);
        return DOVEK_ERROR;
    }
    // A null decomposition becomes an empty result.
    dovekSetResult(interp, out ? out : "");
    free(out);
    return DOVEK_OK;
}
