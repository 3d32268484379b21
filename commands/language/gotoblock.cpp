// Labelled jumps: `goto_block` runs a list of label/script pairs as a small state machine,
// and `goto` (from any script it runs) moves to a label. The pairs "goto target" and
// "gosub target" jump without running a script; a gosub comes back to the pair after it
// once one script has run there.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/debug.h"
#include "commands/language/script.h"
#include "core/lists.h"
#include "support/stack.h"
#include "support/strings.h"

namespace {

struct Pair {
    std::string label;
    std::string script;
};

// Index of the first pair labelled exactly target, or -1.
int findLabel(const std::vector<Pair>& pairs, const char* target) {
    for (size_t i = 0; i < pairs.size(); i++)
        if (pairs[i].label == target) return (int)i;
    return -1;
}

int labelNotFound(dovekInterp* interp, const char* label) {
    dovekSetErrorMsg(interp, "goto: label '%s' not found at level %i in %s\r\n", label,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

}  // namespace

int dovekCommandGoto(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, argv[1]);
    return DOVEK_GOTO;
}

int dovekCommandGotoBlock(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    char** words = nullptr;
    int n = TclTokenised3(argv[1], &words, 0);
    if (n < 2 || n % 2 != 0) {
        freeargv(&words, n);
        dovekSetErrorMsg(interp, "%s: Invalid argument at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Labels are substituted once, now; one that cannot be keeps its text.
    std::vector<Pair> pairs;
    for (int i = 0; i < n; i += 2) {
        const char* label = words[i] ? words[i] : "";
        char* s = dovekSubst(interp, label, 1, 0, 0);
        pairs.push_back({s ? s : label, words[i + 1] ? words[i + 1] : ""});
        free(s);
    }
    freeargv(&words, n);

    Stack returns(1000);
    bool gosub = false;
    int last = DOVEK_OK;
    int pos = 0;
    while (pos >= 0 && pos < (int)pairs.size()) {
        const Pair& pair = pairs[(size_t)pos];
        if (pair.label == "goto" || pair.label == "gosub") {
            int target = findLabel(pairs, pair.script.c_str());
            if (target < 0) return labelNotFound(interp, pair.script.c_str());
            if (pair.label == "gosub") {
                returns.push(pos);  // dropped when the stack is full
                gosub = true;
            } else {
                gosub = false;
            }
            pos = target;
            continue;
        }
        int code;
        if (pair.script.empty()) {
            dovekSetResult(interp, "");
            code = DOVEK_OK;
        } else {
            if (!pair.label.empty()) dovekSetVar(interp, "this", pair.label.c_str());
            // The handler gets words of its own: it may change them, and the pair may run
            // again after a jump.
            std::string script = pair.script;
            char evalWord[] = "eval";
            char* evalArgv[] = {evalWord, script.data(), nullptr};
            code = dovekCommandEval(interp, 2, evalArgv, nullptr);
        }
        last = code;
        switch (code) {
            case DOVEK_GOTO: {
                std::string to = dovekResultText(interp);
                if (!to.empty()) {
                    int target = findLabel(pairs, to.c_str());
                    if (target < 0) return labelNotFound(interp, to.c_str());
                    pos = target;
                }
                continue;
            }
            case DOVEK_BREAK:
                return DOVEK_OK;
            case DOVEK_RETURN:
                if (!gosub) return DOVEK_OK;
                gosub = false;
                if (returns.count() > 0) pos = (int)returns.pop();
                pos++;
                continue;
            case DOVEK_ERROR:
            case DOVEK_EXIT:
            case DOVEK_STOP:
                return code;
            default:
                if (gosub) {
                    gosub = false;
                    if (returns.count() > 0) pos = (int)returns.pop();
                }
                pos++;
                continue;
        }
    }
    return last;
}
