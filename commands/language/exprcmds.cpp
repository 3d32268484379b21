// The expression commands: `expr` (infix with precedence), `calc` (decomposed into prefix
// commands, constants folded), `funct` (a math function by name) and `arity` (a math
// function's declared argument count).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/expr.h"
#include "core/precedence.h"

namespace {

// Owns a malloc'd text.
struct HeapText {
    char* p = nullptr;
    HeapText() = default;
    explicit HeapText(const std::string& s) : p(strdup(s.c_str())) {}
    ~HeapText() { free(p); }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

// The words from first to last (exclusive) joined with single blanks; an empty word is
// written "{}" when bracesForEmpty is set.
std::string joinWords(char** argv, int first, int last, bool bracesForEmpty) {
    std::string s;
    for (int k = first; k < last; k++) {
        if (k > first) s += ' ';
        s += (bracesForEmpty && !*argv[k]) ? "{}" : argv[k];
    }
    return s;
}

// Restores the folding switch on every way out.
struct FoldingOff {
    unsigned short saved = _option_fold_constants;
    FoldingOff() { _option_fold_constants = 0; }
    ~FoldingOff() { _option_fold_constants = saved; }
};

// `expr` reached under the command word "calc" (after `calc` was removed and `expr` aliased
// to that name): "... -explain" shows the unfolded decomposition; anything else is a no-op.
int exprAsCalc(dovekInterp* interp, int argc, char** argv) {
    if (argc < 2 || strcmp(argv[argc - 1], "-explain") != 0) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    FoldingOff off;
    std::string joined = joinWords(argv, 1, argc - 1, false), text;
    for (char c : joined)
        if (c != ' ' && c != '\t') text += c;
    HeapText t(text);
    if (!t.p) return DOVEK_ERROR;
    int16_t rc = dovekApplyPrecedence(&t.p);
    if (rc == 1) {
        dovekSetErrorMsg(interp, "%s: Improper combination of + or - at level %i in %s\r\n",
                         argv[0], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (rc) {
        dovekSetErrorMsg(interp, "%s: Failed to decompose expression '%s' at level %i in %s\r\n",
                         argv[0], text.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    char* out = nullptr;
    if (DecomposeExpression(t.p, &out)) {
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, out);
    free(out);
    return DOVEK_OK;
}

}  // namespace

int dovekCommandExpr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc >= 1 && strcmp(argv[0], "calc") == 0) return exprAsCalc(interp, argc, argv);
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    interp->nested_code = 0;
    std::string joined = joinWords(argv, 1, argc, true);
    HeapText t(joined);
    if (!t.p) return DOVEK_ERROR;
    int16_t rc = dovekApplyPrecedence(&t.p);
    if (rc == 1) {
        dovekSetErrorMsg(interp, "%s: Improper combination of + or - in '%s' at level %i in %s\r\n",
                         argv[0], joined.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (rc) {
        dovekSetErrorMsg(interp, "%s: Failed to decompose expression '%s' at level %i in %s\r\n",
                         argv[0], joined.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!*t.p) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    char* value = nullptr;
    int code = dovekEvalExpression(interp, t.p, &value);
    HeapText v;
    v.p = value;
    if ((code == DOVEK_OK || code == DOVEK_RETURN) && value) {
        // An empty value leaves the result as it stands.
        if (*value) dovekSetResult(interp, value);
        return code;
    }
    // The engine has reported the cause already.
    dovekSetResult(interp, "Error found in expr. Check expression arguments");
    return DOVEK_ERROR;
}

int dovekCommandCalc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return DOVEK_OK;
    std::string text;
    for (int k = 1; k < argc; k++) text += argv[k];
    for (char& c : text)
        if (c == ',') c = ' ';
    HeapText t(text);
    if (!t.p) return DOVEK_ERROR;
    int16_t rc = dovekApplyPrecedence(&t.p);
    if (rc == 1) {
        dovekSetErrorMsg(interp, "%s: (Runtime) Improper combination of + or - in '%s'\r\n",
                         argv[0], text.c_str());
        return DOVEK_ERROR;
    }
    if (rc) {
        dovekSetErrorMsg(interp, "%s: (Runtime) Failed to decompose expression '%s'\r\n",
                         argv[0], text.c_str());
        return DOVEK_ERROR;
    }
    char* out = nullptr;
    if (DecomposeExpression(t.p, &out)) {
        dovekSetErrorMsg(interp, "%s: (Runtime) Failed to decompose expression '%s'\r\n",
                         argv[0], text.c_str());
        return DOVEK_ERROR;
    }
    HeapText o;
    o.p = out;
    // The decomposed commands leave their result; their code is not passed on.
    if (*out) dovekEval(interp, out);
    return DOVEK_OK;
}

int dovekCommandFunct(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    if (dovekFunctArity(argv[1]) == -1) {
        dovekSetErrorMsg(interp, "%s: %s is not a funct at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string args = "(";
    for (int k = 2; k < argc; k++) {
        if (k > 2) args += ',';
        args += argv[k];
    }
    args += ')';
    HeapText a(args);
    if (!a.p) return DOVEK_ERROR;
    const char* cursor = a.p;
    char* value = dovekEvalFunct(interp, argv[1], &cursor);
    if (!value) {
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, value);
    free(value);
    return DOVEK_OK;
}

int dovekCommandArity(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long arity = dovekIsFunct(argv[1]) ? dovekFunctArity(argv[1]) : -1;
    char buf[24];
    snprintf(buf, sizeof buf, "%li", arity);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}
