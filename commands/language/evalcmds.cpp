// Evaluating text as script: `source` runs a file with its own argc and argv, `eval` joins
// its words and evaluates them, `expand` evaluates a word with list expansion, `interp` runs
// a script in a child interpreter (and then its command line), and `.` answers a first
// character.
//
// Texts from files take the road of every script from outside (preprocessor, numeric-literal
// pass, evaluator); the others go straight to the evaluator.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "core/literals.h"
#include "core/lists.h"
#include "core/preproc.h"
#include "core/register.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/hash_table.h"
#include "support/strings.h"

namespace {

// Installs the words of vector as argv(0), argv(1) ... of the current frame (escaped,
// protected, subscripts without case) and argc as their number; both constant. The old argv
// goes as teardown removes it: `unset` refuses the protected record, and a refusal here
// would be reported as an error that never happened.
void installArguments(dovekInterp* interp, const std::vector<std::string>& words,
                      bool escape) {
    dovekForceUnsetVar(interp, "argv");
    for (size_t i = 0; i < words.size(); i++) {
        char index[32];
        snprintf(index, sizeof index, "%i", (int)i);
        char* text = escape ? dovekEscapeSpecials(words[i].c_str()) : strdup(words[i].c_str());
        if (!text) continue;
        dovekSetArrayElement(interp, "argv", index, text, 0, 1, 1);
        free(text);
    }
    if (!words.empty()) dovekSetConst(interp, "argv");
    char count[32];
    snprintf(count, sizeof count, "%i", (int)words.size());
    dovekCreateConst(interp, "argc", count, 1, 1);
}

// The caller's argument count (argc of the current frame, 0 when missing or negative) and
// the first n argv elements ("" for missing ones).
int savedArguments(dovekInterp* interp, std::vector<std::string>& out) {
    dovekVar* c = dovekFindVarInFrame(interp->callframe, "argc");
    if (!c || !c->val) return 0;
    int n = crt_atol(c->val);
    if (n < 0) n = 0;
    dovekVar* v = dovekFindVarInFrame(interp->callframe, "argv");
    hash_table* t = v ? dovekVarTable(v) : nullptr;
    for (int i = 0; i < n; i++) {
        char index[32], *value = nullptr;
        snprintf(index, sizeof index, "%i", i);
        out.push_back(t && t->get(index, &value) && value ? value : "");
    }
    return n;
}

// Puts the preprocessor option back on every way out of `source`.
struct PreprocessorForcedOn {
    unsigned short saved = _option_preprocessor;
    PreprocessorForcedOn() { _option_preprocessor = 1; }
    ~PreprocessorForcedOn() { restore(); }
    void restore() { _option_preprocessor = saved; }
};

}  // namespace

int dovekCommandSource(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    PreprocessorForcedOn preprocessor;
    const char* file = argv[1];
    // A name or full path that does not fit the script-path text is refused whole: a cut
    // name would open (or be recorded as) another file.
    char full[kPathBuf] = "";
    bool tooLong = strlen(file) >= (size_t)kPathBuf;
    if (!tooLong && !FileExists(file)) {
        dovekSetErrorMsg(interp, "%s: File '%s' not found at level %i in %s\r\n", argv[0], file,
                         dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!tooLong) FullPath(file, full);
    char* text = nullptr;
    if (tooLong || !full[0] || ReadFileBuffer(file, &text, 0, "rb", 0) < 1) {
        free(text);
        dovekSetErrorMsg(interp, "eval: Error reading file '%s' at level %i in %s\r\n", file,
                         dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    _option_escape = 1;
    if (!text[0]) {
        free(text);
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    memcpy(_global_script_path, full, strlen(full) + 1);

    if (dovekPreprocessScript(&text, "source", 1) > 0) dovekConvertNumericLiterals(&text);

    std::vector<std::string> saved;
    int n = savedArguments(interp, saved);
    std::vector<std::string> words(argv + 1, argv + argc);
    installArguments(interp, words, true);

    preprocessor.restore();
    int code = text ? dovekEval(interp, text) : DOVEK_OK;
    free(text);
    std::string result = interp->result ? std::string(interp->result, (size_t)interp->result_len)
                                        : std::string();
    int nested = interp->nested_code;
    if (code == DOVEK_RETURN) code = DOVEK_OK;

    if (n > 0) installArguments(interp, saved, false);

    interp->nested_code = nested;
    dovekSetResult(interp, result.c_str(), (int)result.size());
    return code;
}

int dovekCommandEval(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string text;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        std::string piece;
        if (w[0] == '{') {
            // Only the inside of the first balanced pair; nothing when it never closes.
            int end = matchbracket(w, '{', '}');
            if (end > 2) piece.assign(w + 1, (size_t)(end - 2));
        } else {
            piece = w;
        }
        if (!text.empty()) text += ' ';
        text += piece;
    }
    if (text.empty()) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    return dovekEval(interp, text.c_str());
}

int dovekCommandExpand(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string text = "{*}";
    text += argv[1];
    return dovekEval(interp, text.c_str());
}

int dovekCommandInterp(dovekInterp* interp, int argc, char** argv, void*) {
    dovekInterp* saved = _pglobal_interp;
    dovekInterp child{};
    dovekInitInterp(&child);
    dovekRegisterCommands(&child, 0);
    dovekSetStartupVars(&child, 0, nullptr);

    int answer = DOVEK_OK;
    bool failed = false;
    for (int i = 2; i + 1 < argc && !failed; i++) {
        if (strcmp(argv[i], "-var") != 0) continue;
        const char* name = argv[++i];
        dovekVar* v = dovekGetVar(interp, name, -1);
        if (!v || !v->val) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n",
                             argv[0], name, dovekScriptLevel(interp), dovekProcName(interp));
            failed = true;
        } else if (dovekSetVar(&child, name, v->val) != 0) {
            dovekSetErrorMsg(interp, "%s: Failed to set variable '%s' at level %i in %s\r\n",
                             argv[0], name, dovekScriptLevel(interp), dovekProcName(interp));
            failed = true;
        }
    }
    if (failed) {
        answer = DOVEK_ERROR;
    } else {
        int code = argc > 1 ? dovekEval(&child, argv[1]) : DOVEK_OK;
        if (code == DOVEK_ERROR || code == DOVEK_BREAK || code == DOVEK_RETURN ||
            code == DOVEK_EXIT) {
            dovekSetResult(interp, dovekResultText(&child), child.result ? child.result_len : 0);
            answer = code == DOVEK_EXIT ? DOVEK_OK : code;
        } else {
            int value = dovekCommandLineLoop(&child, _global_host_name, _global_cli_prompt);
            answer = value != 0 ? DOVEK_ERROR : DOVEK_OK;
        }
    }
    dovekFreeInterp(&child);
    _pglobal_interp = saved;
    return answer;
}

int dovekCommandDot(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* text = argv[1];
    if (argc > 2 && strcmp(argv[2], "-var") == 0) {
        dovekVar* v = dovekGetVar(interp, argv[1], -1);
        if (v && v->val) text = v->val;
    }
    char first[2] = {text[0], 0};
    dovekSetResult(interp, first);
    return DOVEK_OK;
}
