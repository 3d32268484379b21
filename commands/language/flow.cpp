// Control flow: `if`, `while`, `for`, `do`, `loop`, `floop`, `foreach`, `switch`, `on`,
// `pipe`, `K`, `break` and `continue`, plus the walker behind `array foreach`.
//
// Bodies, conditions and steps are handed to the evaluator unchanged. Each command has its
// own rule for what a condition's result means and for what each result code of a body
// does; those rules are written out per command below and are deliberately not unified.
// With the option `expression` on, conditions are infix expressions for the expression
// engine instead of command texts.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/hash_table.h"
#include "support/numtext.h"
#include "support/strings.h"

#include "core/expr.h"

namespace {

// The option `expression` is stored inverted: 0 means conditions are expressions.
bool conditionsAreExpressions() { return _option_flow_eval == 0; }

// Runs an infix expression through the expression engine. Answers the engine's code (0 on
// success) and leaves the value, a new heap string or NULL, in *value.
int evalExpression(dovekInterp* interp, const char* text, char** value) {
    *value = nullptr;
    return dovekEvalExpression(interp, text, value);
}

// Owns the value the engine hands back.
struct ExprValue {
    char* text = nullptr;
    ~ExprValue() { free(text); }
    void reset() {
        free(text);
        text = nullptr;
    }
};

// The interpreter's result as an owned copy (the next evaluation replaces it).
std::string resultCopy(dovekInterp* interp) { return dovekResultText(interp); }

// Signed 64-bit decimal text.
std::string int64Text(int64_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%" PRId64, v);
    return buf;
}

// Adds step to counter unless that leaves the signed 64-bit range (answers false then).
bool addChecked(int64_t* counter, int64_t step) {
    int64_t r;
    if (__builtin_add_overflow(*counter, step, &r)) return false;
    *counter = r;
    return true;
}

// ---------------------------------------------------------------------------------------
// if

// The first condition. Answers a non-zero code to pass on, else 0 with *holds set.
int ifFirstCondition(dovekInterp* interp, char* cond, bool* holds) {
    *holds = false;
    if (!conditionsAreExpressions()) {
        int rc = dovekEval(interp, cond);
        if (rc != DOVEK_OK) return rc;
        *holds = crt_atof(dovekResultText(interp)) != 0.0;
        return 0;
    }
    // Expression form: trim the word in place, drop the line breaks inside it, substitute
    // its words without running them, then hand the outcome to the engine.
    trimset(cond, "\r\n\t ");
    char* w = cond;
    for (char* r = cond; *r; r++)
        if (*r != '\r' && *r != '\n') *w++ = *r;
    *w = 0;
    int rc = dovekEval(interp, cond, 1, 0);
    if (rc != DOVEK_OK) return rc;
    std::string words = resultCopy(interp);
    if (words.empty()) return 0;
    ExprValue v;
    rc = evalExpression(interp, words.c_str(), &v.text);
    if (rc != DOVEK_OK) return rc;
    *holds = v.text && crt_atof(v.text) != 0.0;
    return 0;
}

// An `elseif` condition: a command text, or an expression handed to the engine as written.
int ifClauseCondition(dovekInterp* interp, const char* cond, bool* holds) {
    *holds = false;
    if (!conditionsAreExpressions()) {
        int rc = dovekEval(interp, cond);
        if (rc != DOVEK_OK) return rc;
        *holds = crt_atof(dovekResultText(interp)) != 0.0;
        return 0;
    }
    ExprValue v;
    int rc = evalExpression(interp, cond, &v.text);
    if (rc != DOVEK_OK) return rc;
    // The engine's value is tested (the interpreter's result does not hold the value of a
    // lone operand such as "$flag").
    *holds = v.text && crt_atof(v.text) != 0.0;
    return 0;
}

void printExpectedElseif(char** argv, int argc, int index) {
    const char* word = index < argc ? argv[index] : "";
    ConsolePrintf("%s: expected 'elseif' / 'else': found '%s' as arg %i...\r\n", argv[0], word,
                  index);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared helpers

bool dovekIsZeroString(const char* text) {
    if (!text) return false;
    for (const char* p = text; *p; p++)
        if (!strchr("0.+-", *p)) return false;
    return true;
}

int dovekCommandIf(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3 || argc == 4 || argc == 7) return dovekArgCountError(interp, argc, argv);
    bool holds = false;
    int rc = ifFirstCondition(interp, argv[1], &holds);
    if (rc != DOVEK_OK) return rc;
    if (holds) return dovekEval(interp, argv[2]);
    if (argc < 5) return DOVEK_OK;

    // The clauses: "elseif cond body" triples from the fourth word up to a closing
    // "else body" (present when the second-to-last word is "else").
    int elseAt = str_icmp(argv[argc - 2], "else") == 0 ? argc - 2 : -1;
    int end = elseAt >= 0 ? elseAt : argc;
    for (int k = 3; k < end; k += 3) {
        if (str_icmp(argv[k], "elseif") != 0) {
            printExpectedElseif(argv, argc, k);
            return DOVEK_ERROR;
        }
        // A clause cut short (no condition or no body before the end or the "else") is
        // refused before any word of it is read.
        if (k + 2 >= end) {
            printExpectedElseif(argv, argc, k + 1 >= end ? k + 1 : k + 2);
            return DOVEK_ERROR;
        }
        rc = ifClauseCondition(interp, argv[k + 1], &holds);
        if (rc != DOVEK_OK) return rc;
        if (holds) return dovekEval(interp, argv[k + 2]);
    }
    if (elseAt >= 0) return dovekEval(interp, argv[elseAt + 1]);
    return DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// while

int dovekCommandWhile(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    for (;;) {
        bool holds;
        if (!conditionsAreExpressions()) {
            int rc = dovekEval(interp, argv[1]);
            if (rc == DOVEK_ERROR || rc == DOVEK_EXIT || rc == DOVEK_STOP) return rc;
            holds = !dovekIsZeroString(dovekResultText(interp));
        } else {
            ExprValue v;
            int rc = evalExpression(interp, argv[1], &v.text);
            // A failed expression has been reported already: the loop just ends. Exit and
            // stop from inside it travel on, as they do for a command condition.
            if (rc == DOVEK_ERROR) return DOVEK_OK;
            if (rc == DOVEK_EXIT || rc == DOVEK_STOP) return rc;
            holds = !v.text || crt_atoi(v.text) != 0;
        }
        if (!holds) return DOVEK_OK;
        int rc = dovekEval(interp, argv[2]);
        if (rc == DOVEK_OK || rc == DOVEK_CONTINUE) continue;
        if (rc == DOVEK_BREAK) return DOVEK_OK;
        return rc;
    }
}

// ---------------------------------------------------------------------------------------
// for: init, then body, step, test (the body runs once before the first test)

int dovekCommandFor(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 5) return dovekArgCountError(interp, argc, argv);
    if (dovekEval(interp, argv[1]) != DOVEK_OK) {
        dovekSetErrorMsg(interp, "for: Failed to initialise for {%s} at level %i in %s\r\n",
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    const char* cond = *argv[2] ? argv[2] : "1";
    for (;;) {
        int rc = dovekEval(interp, argv[4]);
        if (rc == DOVEK_BREAK) return DOVEK_OK;
        if (rc != DOVEK_OK && rc != DOVEK_CONTINUE) return rc;
        if (dovekEval(interp, argv[3]) != DOVEK_OK) {
            dovekSetErrorMsg(interp, "for: Error processing arg 3 (%s) at level %i in %s\r\n",
                             argv[3], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        bool holds;
        if (!conditionsAreExpressions()) {
            rc = dovekEval(interp, cond);
            if (rc != DOVEK_OK) return rc;
            holds = crt_atoi(dovekResultText(interp)) != 0;
        } else {
            ExprValue v;
            rc = evalExpression(interp, argv[2], &v.text);
            if (rc != DOVEK_OK) return rc;
            holds = v.text && crt_atol(v.text) != 0;
        }
        if (!holds) return DOVEK_OK;
    }
}

// ---------------------------------------------------------------------------------------
// do

int dovekCommandDo(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* body = argv[1];
    const char* cond = argv[2];
    bool until = false;
    if (argc == 4) {
        if (str_icmp(argv[1], "while") == 0 || str_icmp(argv[1], "until") == 0) {
            until = str_icmp(argv[1], "until") == 0;
            cond = argv[2];
            body = argv[3];
        } else {
            until = strcmp(argv[2], "until") == 0;
            cond = argv[3];
        }
    }
    for (;;) {
        int rc = dovekEval(interp, body);
        if (rc == DOVEK_CONTINUE) continue;  // again at once, without a test
        if (rc == DOVEK_RETURN || rc == DOVEK_ERROR || rc == DOVEK_STOP || rc == DOVEK_EXIT)
            return rc;
        if (rc == DOVEK_BREAK || rc == DOVEK_GOTO) return DOVEK_OK;

        bool set = false;
        ExprValue v;
        if (!conditionsAreExpressions()) {
            rc = dovekEval(interp, cond);
            set = interp->result && crt_atoi(interp->result) != 0;
        } else {
            rc = evalExpression(interp, cond, &v.text);
            set = v.text && crt_atoi(v.text) != 0;
        }
        if (rc == DOVEK_ERROR || rc == DOVEK_STOP || rc == DOVEK_EXIT) {
            dovekSetResult(interp, "0");
            return rc;
        }
        bool ends = until ? set : !set;
        if (ends) {
            dovekSetResult(interp, "1");
            return DOVEK_OK;
        }
        if (rc == DOVEK_RETURN || rc == DOVEK_BREAK || rc == DOVEK_GOTO) {
            if (conditionsAreExpressions()) dovekSetResult(interp, v.text ? v.text : "");
            return DOVEK_OK;
        }
    }
}

// ---------------------------------------------------------------------------------------
// loop: 64-bit counters

int dovekCommandLoop(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3 || argc > 6) return dovekArgCountError(interp, argc, argv);
    const char* body = argv[argc - 1];
    if (argc <= 4) {
        // Counting form: no variable.
        int64_t count = crt_atoi64(argv[1]);
        int64_t step = argc == 4 ? crt_atoi64(argv[2]) : 1;
        bool up = step >= 1;
        int64_t counter = 0;
        for (;;) {
            if (up ? counter >= count : counter <= count) return DOVEK_OK;
            int rc = dovekEval(interp, body);
            if (rc == DOVEK_BREAK) return DOVEK_OK;
            if (rc != DOVEK_OK && rc != DOVEK_CONTINUE) return rc;
            // A counter pushed past the 64-bit range is past every end.
            if (!addChecked(&counter, step)) return DOVEK_OK;
        }
    }
    const char* name = argv[1];
    int64_t counter = crt_atoi64(argv[2]);
    int64_t endv = crt_atoi64(argv[3]);
    int64_t step = 1;
    if (argc == 6) {
        step = crt_atoi64(argv[4]);
        if (step == 0) {
            dovekSetErrorMsg(interp, "%s: Invalid zero increment at level %i in %s\r\n", argv[0],
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    if (endv < counter && step > 0) {
        if (argc == 6) {
            dovekSetErrorMsg(interp, "%s: Invalid decrement %" PRId64 " at level %i in %s\r\n",
                             argv[0], step, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        step = -1;
    }
    bool up = step > 0;
    for (;;) {
        // A refused assignment (a constant, a dict ...) ends the loop: re-reading the
        // variable would otherwise hold the counter in place for ever.
        if (dovekSetVar(interp, name, int64Text(counter).c_str()) != 0) return DOVEK_ERROR;
        if (up ? counter >= endv : counter <= endv) return DOVEK_OK;
        int rc = dovekEval(interp, body);
        if (rc == DOVEK_BREAK) return DOVEK_OK;
        if (rc != DOVEK_OK && rc != DOVEK_CONTINUE) return rc;
        // The body may move the counter.
        dovekVar* v = dovekGetVar(interp, name, -1);
        if (v && v->val && *v->val) counter = crt_atoi64(v->val);
        // Counting up past the 64-bit range ends the loop.
        if (!addChecked(&counter, step)) return DOVEK_OK;
    }
}

// ---------------------------------------------------------------------------------------
// floop: double counters written with fifteen decimals

int dovekCommandFloop(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 5 || argc > 6) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    const char* body = argv[argc - 1];
    double value = crt_atof(argv[2]);
    double endv = crt_atof(argv[3]);
    double step = 1.0;
    if (argc == 6) {
        step = crt_atof(argv[4]);
    } else if (endv < value) {
        step = -1.0;
    }
    if (step == 0.0) {
        dovekSetErrorMsg(interp, "%s: Invalid zero increment at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool up = step > 0.0;
    for (;;) {
        std::string text = crt_strprintf("%.15f", value);
        if (dovekSetVar(interp, name, text.c_str()) != 0) return DOVEK_ERROR;
        if (up ? value >= endv : value <= endv) return DOVEK_OK;
        int rc = dovekEval(interp, body);
        if (rc == DOVEK_BREAK) return DOVEK_OK;
        if (rc != DOVEK_OK && rc != DOVEK_CONTINUE) return rc;
        dovekVar* v = dovekGetVar(interp, name, -1);
        if (v && v->val && *v->val) value = crt_atof(v->val);
        value += step;
    }
}

// ---------------------------------------------------------------------------------------
// foreach

namespace {

// A split list, freed on every exit.
struct Split {
    char** items = nullptr;
    int count = 0;
    explicit Split(const char* text) { count = dovekSplitList(text, &items, nullptr, 0, 1); }
    ~Split() { freeargv(&items, count); }
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;
    const char* at(int i) const { return items && items[i] ? items[i] : ""; }
};

struct ForeachPair {
    Split vars;
    Split values;
    int pos = 0;
    ForeachPair(const char* v, const char* l) : vars(v), values(l) {}
};

}  // namespace

int dovekCommandForeach(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    int last = argc - 1;
    if (strcmp(argv[last], "-tail") == 0) last--;
    const char* body = argv[last];
    int words = last - 1;  // between the command word and the body
    if (words % 2 != 0) {
        ConsolePrintf("%s requires matching pairs of lvalue and rvalue (%i found)\r\n", argv[0],
                      words);
        return DOVEK_ERROR;
    }
    std::vector<ForeachPair*> pairs;
    struct Owner {
        std::vector<ForeachPair*>& p;
        ~Owner() {
            for (ForeachPair* x : p) delete x;
        }
    } owner{pairs};

    // Enough rounds for the pair that needs the most: ceil(values / variables) per pair, so
    // no value of any pair is left out.
    long rounds = 0;
    for (int i = 1; i < last; i += 2) {
        ForeachPair* p = new ForeachPair(argv[i], argv[i + 1]);
        pairs.push_back(p);
        if (p->vars.count > 0) {
            long need = (p->values.count + p->vars.count - 1) / p->vars.count;
            if (need > rounds) rounds = need;
        }
    }
    for (long round = 0; round < rounds; round++) {
        for (ForeachPair* p : pairs) {
            for (int k = 0; k < p->vars.count; k++) {
                const char* value = p->pos < p->values.count ? p->values.at(p->pos) : "";
                if (dovekSetVar(interp, p->vars.at(k), value) != 0) return DOVEK_ERROR;
                p->pos++;
            }
        }
        int rc = dovekEval(interp, body);
        if (rc == DOVEK_OK || rc == DOVEK_CONTINUE) continue;
        if (rc == DOVEK_BREAK) return DOVEK_OK;
        return rc;
    }
    return DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// The walker of `array foreach`: foreach arrayname valuevar ?subscriptvar? body

int dovekArrayForeach(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    const char* arrayName = argv[1];
    const char* valueVar = argv[2];
    const char* subVar = argc == 5 ? argv[3] : nullptr;
    const char* body = argv[argc - 1];
    if (dovekGetVar(interp, valueVar, -1)) {
        dovekSetErrorMsg(interp, "%s: Value iterator '%s' already exists at level %i in %s\r\n",
                         argv[0], valueVar, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (subVar && dovekGetVar(interp, subVar, -1)) {
        dovekSetErrorMsg(interp,
                         "%s: Subscript iterator '%s' already exists at level %i in %s\r\n",
                         argv[0], subVar, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* arr = dovekGetVar(interp, arrayName, -1);
    if (!arr || dovekVarOwner(arr)->type != VT_ARRAY) {
        dovekSetErrorMsg(interp, "%s: '%s' is not an array at level %i in %s\r\n", argv[0],
                         arrayName, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    hash_table* table = dovekVarTable(arr);
    if (!table) {
        dovekSetErrorMsg(interp, "%s: Array '%s' does not exist at level %i in %s\r\n", argv[0],
                         arrayName, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!table->buckets()) return DOVEK_ERROR;

    // The keys are taken first, in the table's order; each value is read when its turn
    // comes, so a body that adds, changes or removes elements never walks a changing table.
    // A key removed by an earlier body is skipped; when the array itself goes, the walk ends.
    int nkeys = 0;
    char** keys = table->keys(&nkeys);
    int rc = DOVEK_OK;
    for (int i = 0; i < nkeys; i++) {
        dovekVar* a = dovekGetVar(interp, arrayName, -1);
        hash_table* t = a && dovekVarOwner(a)->type == VT_ARRAY ? dovekVarTable(a) : nullptr;
        if (!t) break;
        char* value = nullptr;
        if (!t->get(keys[i], &value)) continue;
        std::string v = value ? value : "";  // the body may replace the element
        if (dovekSetVar(interp, valueVar, v.c_str()) != 0 ||
            (subVar && dovekSetVar(interp, subVar, keys[i]) != 0)) {
            rc = DOVEK_ERROR;
            break;
        }
        rc = dovekEval(interp, body);
        if (rc == DOVEK_OK || rc == DOVEK_CONTINUE || rc == DOVEK_DEFINED) {
            rc = DOVEK_OK;
            continue;
        }
        if (rc == DOVEK_BREAK) rc = DOVEK_OK;
        break;
    }
    freeargv(&keys, nkeys);
    dovekUnsetVar(interp, valueVar);
    if (subVar) dovekUnsetVar(interp, subVar);
    return rc;
}

// ---------------------------------------------------------------------------------------
// switch

namespace {

bool isSwitchSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Index just past the brace that closes the one at text[i] (the text's end when none).
// A backslash-escaped brace is not counted.
size_t closingBrace(const char* text, size_t i) {
    int depth = 0;
    for (; text[i]; i++) {
        if (text[i] == '\\' && text[i + 1]) {
            i++;
            continue;
        }
        if (text[i] == '{') depth++;
        if (text[i] == '}' && --depth == 0) return i + 1;
    }
    return i;
}

// Index just past the bracket that closes the one at text[i] (the text's end when none).
size_t closingBracket(const char* text, size_t i) {
    int depth = 0;
    for (; text[i]; i++) {
        if (text[i] == '\\' && text[i + 1]) {
            i++;
            continue;
        }
        if (text[i] == '[') depth++;
        if (text[i] == ']' && --depth == 0) return i + 1;
    }
    return i;
}

}  // namespace

int dovekSplitSwitchBody(const char* text, char*** out, int keepEmpty) {
    if (!out) return 0;
    std::vector<std::string> words;
    std::vector<bool> keep;
    size_t i = 0;
    if (text) {
        while (text[i]) {
            if (isSwitchSeparator(text[i])) {
                i++;
                continue;
            }
            std::string w;
            if (text[i] == '{') {
                size_t close = closingBrace(text, i);
                size_t inner_end = (close > i + 1 && text[close - 1] == '}') ? close - 1 : close;
                w.assign(text + i + 1, inner_end - (i + 1));
                i = close;
                if (w.empty()) {
                    if (keepEmpty) words.push_back("{}");
                    continue;
                }
                words.push_back(w);
                continue;
            }
            if (text[i] == '"') {
                // Up to the next unescaped double quote (backslashes stay), then on to the
                // next separator; a double quote before a separator or the end is dropped.
                i++;
                while (text[i] && text[i] != '"') {
                    if (text[i] == '\\' && text[i + 1]) w += text[i++];
                    w += text[i++];
                }
                while (text[i] && !isSwitchSeparator(text[i])) {
                    if (text[i] == '"' && (text[i + 1] == 0 || isSwitchSeparator(text[i + 1]))) {
                        i++;
                        continue;
                    }
                    w += text[i++];
                }
                if (!w.empty() || keepEmpty) words.push_back(w);
                continue;
            }
            size_t start = i;
            if (text[i] == '[') i = closingBracket(text, i);
            while (text[i] && !isSwitchSeparator(text[i])) i++;
            words.emplace_back(text + start, i - start);
        }
    }
    *out = nullptr;
    int n = (int)words.size();
    if (n == 0) return 0;
    char** v = nullptr;
    if (!makeargv(&v, n, 0)) return 0;
    for (int k = 0; k < n; k++) {
        v[k] = strdup(words[k].c_str());
        if (!v[k]) {
            freeargv(&v, n);
            return 0;
        }
    }
    *out = v;
    return n;
}

namespace {

bool isSwitchNumber(const char* text) { return isfloat(text) || isinteger(text); }

// A decimal with a point on either side compares as doubles, but only against another
// number: a text (or an empty value) reads as 0 and would otherwise match "0.0", and a glob
// pattern such as "1.*" would never be tried against "1.5".
bool switchCompare(const char* candidate, const char* value, bool glob, bool nocase) {
    if ((isfloat(candidate) || isfloat(value)) && isSwitchNumber(candidate) &&
        isSwitchNumber(value))
        return crt_atof(candidate) == crt_atof(value);
    if (isinteger(candidate) && isinteger(value))
        return crt_atoi64(candidate) == crt_atoi64(value);
    if (glob) return WildcardMatch(value, candidate, nocase ? 1 : 0) != 0;
    if (nocase) return str_icmp(candidate, value) == 0;
    return strcmp(candidate, value) == 0;
}

// Runs a chosen body; a return from it ends only the switch.
int switchRun(dovekInterp* interp, const char* body, const std::string& value) {
    int rc = DOVEK_OK;
    // The body's own bracketed commands decide the nested code read below.
    interp->nested_code = 0;
    if (strcmp(body, "{}") != 0) rc = dovekEval(interp, body);
    if ((interp->nested_code != DOVEK_OK || !interp->result) && !value.empty())
        dovekSetResult(interp, value.c_str());
    return rc == DOVEK_RETURN ? DOVEK_OK : rc;
}

}  // namespace

int dovekCommandSwitch(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool glob = false, nocase = false, evalMode = false;
    std::vector<const char*> plain;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "--") == 0) continue;
        if (strcmp(w, "-glob") == 0) {
            glob = true;
            evalMode = false;
        } else if (strcmp(w, "-nocase") == 0) {
            nocase = true;
        } else if (strcmp(w, "-exact") == 0) {
            glob = false;
            evalMode = false;
        } else if (strcmp(w, "-eval") == 0) {
            evalMode = true;
            glob = false;
        } else {
            plain.push_back(w);
        }
    }
    // A nested code left over from before the switch says nothing about its candidates.
    interp->nested_code = 0;

    std::vector<std::string> pairs;
    if (plain.size() < 3) {
        if (plain.size() < 2) {
            dovekSetResult(interp, "");
            dovekSetErrorMsg(interp, "switch: Invalid argument count at level %i in %s\r\n",
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        char** v = nullptr;
        int n = dovekSplitSwitchBody(plain[1], &v, 1);
        for (int k = 0; k < n; k++) pairs.emplace_back(v[k]);
        freeargv(&v, n);
        dovekSetVar(interp, "this", plain[0]);
    } else {
        if ((plain.size() - 1) % 2 != 0) return dovekArgCountError(interp, argc, argv);
        for (size_t k = 1; k < plain.size(); k++) pairs.emplace_back(plain[k]);
    }
    if (pairs.size() % 2 != 0) {
        dovekSetErrorMsg(interp,
                         "%s: Error: Odd number of switch argument pairs (%li) at level %i in "
                         "%s\r\n",
                         argv[0], (long)pairs.size(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    const std::string value = plain[0];
    bool fallThrough = false;
    size_t npairs = pairs.size() / 2;
    for (size_t p = 0; p < npairs; p++) {
        const std::string pattern = pairs[2 * p];
        const std::string& body = pairs[2 * p + 1];
        if (str_icmp(pattern.c_str(), "default") == 0) {
            if (p + 1 != npairs) {
                dovekSetResult(interp, "");
                dovekSetErrorMsg(interp,
                                 "switch: default statement must appear last at level %i in %s\n",
                                 dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            if (body.empty() || body == "{}") {
                dovekSetResult(interp, "");
                return DOVEK_OK;
            }
            // A "-" body falls through like any other chosen "-": nothing follows the
            // default, so the search ends without a match.
            if (body == "-") break;
            return switchRun(interp, body.c_str(), value);
        }
        std::string candidate;
        bool haveCandidate = false;
        if (glob) {
            candidate = pattern;
            haveCandidate = true;
        } else if (pattern.size() >= 2 && pattern[0] == '$') {
            dovekVar* v = dovekGetVar(interp, pattern.c_str() + 1, -1);
            if (v) {
                candidate = v->val ? v->val : "";
                haveCandidate = true;
            }
        } else if (body != "-") {
            if (evalMode) {
                ExprValue ev;
                int rc = evalExpression(interp, pattern.c_str(), &ev.text);
                if (rc == DOVEK_ERROR) return DOVEK_ERROR;
                interp->nested_code = rc;
                candidate = ev.text ? ev.text : "";
            } else {
                candidate = pattern;
            }
            haveCandidate = true;
        } else {
            // Fall-through by "-": an exact match makes the next pair match.
            if (pattern == value && p + 1 < npairs) pairs[2 * (p + 1)] = value;
            continue;
        }
        if (!haveCandidate || candidate.empty() || interp->nested_code != DOVEK_OK) continue;
        bool match = fallThrough || switchCompare(candidate.c_str(), value.c_str(), glob, nocase);
        if (!match) continue;
        if (body == "-") {
            fallThrough = true;
            continue;
        }
        return switchRun(interp, body.c_str(), value);
    }
    dovekSetResult(interp, "");
    dovekSetErrorMsg(interp, "switch: No matching case for '%s' at level %i in %s\r\n",
                     value.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// ---------------------------------------------------------------------------------------
// on n script1 ?script2 ...? ?-default script?

int dovekCommandOn(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int64_t n = crt_atol(argv[1]);
    if (n < 1) n = 1;
    dovekSetVar(interp, "this", argv[1]);
    int64_t at = n + 1;
    const char* chosen = nullptr;
    if (at < argc && strcmp(argv[at], "-default") == 0) {
        if (at + 2 < argc)
            chosen = argv[at + 2];
        else if (at + 1 < argc)
            chosen = argv[at + 1];
    } else if (n > argc - 2) {
        for (int k = argc - 2; k >= 3; k--) {
            if (strcmp(argv[k], "-default") == 0) {
                chosen = argv[k + 1];
                break;
            }
        }
        if (!chosen) {
            dovekSetErrorMsg(interp,
                             "%s: Jump %s out of range (%i case) and no default case was found) "
                             "at level %i in %s\r\n",
                             argv[0], argv[1], argc - 2, dovekFrameLevel(interp),
                             dovekProcName(interp));
            return DOVEK_ERROR;
        }
    } else {
        chosen = argv[at];
    }
    if (!chosen || !*chosen) return DOVEK_OK;
    return dovekEval(interp, chosen);
}

// ---------------------------------------------------------------------------------------
// pipe cmd ?arg ...?, cmd ?arg ...?, ...: each command gets the current result after its
// first word.

int dovekCommandPipe(dovekInterp* interp, int argc, char** argv, void*) {
    std::string all;
    for (int i = 1; i < argc; i++) {
        if (i > 1) all += ' ';
        all += argv[i];
    }
    int rc = DOVEK_OK;
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string piece = all.substr(start, comma - start);
        start = comma + 1;
        std::vector<std::string> words;
        size_t p = 0;
        while (p <= piece.size()) {
            size_t sp = piece.find(' ', p);
            if (sp == std::string::npos) sp = piece.size();
            if (sp > p) words.push_back(piece.substr(p, sp - p));
            p = sp + 1;
        }
        if (words.empty()) continue;
        std::string cmd = words[0] + " " + resultCopy(interp);
        for (size_t k = 1; k < words.size(); k++) cmd += " " + words[k];
        while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
        rc = dovekEval(interp, cmd.c_str());
        if (rc != DOVEK_OK) return rc;
    }
    return rc;
}

// ---------------------------------------------------------------------------------------
// K value ?ignored ...?

int dovekCommandK(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, argv[1]);
    return DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// break, continue

int dovekCommandBreakContinue(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return dovekArgCountError(interp, argc, argv);
    if (strcmp(argv[0], "break") == 0) return DOVEK_BREAK;
    if (strcmp(argv[0], "continue") == 0) return DOVEK_CONTINUE;
    return DOVEK_OK;
}
