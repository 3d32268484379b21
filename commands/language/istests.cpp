// The is_ predicates: each answers "1" or "0" in the result, for use as conditions.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "support/crtnum.h"
#include "support/hash_table.h"
#include "support/stack.h"
#include "support/strings.h"

namespace {

// The verdict travels only in the result text. The return code is DOVEK_OK for "0" as well, so a
// false answer does not stop the calling script.
int answer(dovekInterp* interp, bool yes) {
    dovekSetResult(interp, yes ? "1" : "0");
    return DOVEK_OK;
}

// Arrays and dictionaries are judged by their entry count, stacks by their own test, and
// everything else by its text. The type is taken from the owner record, so a linked variable is
// judged by the kind of thing it links to.
bool isEmptyVar(dovekVar* v) {
    dovekVar* owner = dovekVarOwner(v);
    int type = owner->type;
    if (type == VT_ARRAY || type == VT_DICT) {
        hash_table* t = dovekVarTable(v);
        return !t || t->count() == 0;
    }
    if (type == VT_STACK) {
        Stack* s = dovekVarStack(v);
        // A stack variable that has no Stack object yet falls through to the text test below.
        if (s) return s->empty() != 0;
    }
    return !v->val || !v->val[0];
}

}  // namespace

// Tests whether the first number is a multiple of the second: 10 and 5 leave 0 and answer "1", 10
// and 3 leave 1 and answer "0". A third argument is a script to run when the remainder is 0.
int dovekCommandIsMod(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int64_t a = crt_atoi64(argv[1]);
    int64_t b = crt_atoi64(argv[2]);
    // Division by zero must be caught before the remainder is taken. With a script given, the
    // script is not run and the result is left as it was.
    if (b == 0) return argc > 3 ? DOVEK_OK : answer(interp, false);
    // INT64_MIN % -1 traps on this processor; every number is a multiple of -1.
    int64_t rem = b == -1 ? 0 : a % b;
    // The script's return code becomes the result text and goes no further: this command itself
    // returns DOVEK_OK, so a break or an error code from the script reaches the caller only as a
    // number.
    if (argc > 3 && rem == 0) {
        int code = dovekEval(interp, argv[3]);
        char buf[32];
        snprintf(buf, sizeof buf, "%li", (long)code);
        dovekSetResult(interp, buf);
        return DOVEK_OK;
    }
    return answer(interp, rem == 0);
}

// Takes a name, not a value. An empty name or a variable that does not exist counts as empty.
int dovekCommandIsEmpty(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    if (!name[0]) return answer(interp, true);
    // A parenthesis marks an array element, which answers "1" only when it is found and its text
    // is empty.
    if (strchr(name, '(')) {
        char* value = nullptr;
        bool found = dovekGetArrayElementByRef(interp, name, &value, 0) && value;
        return answer(interp, found && !value[0]);
    }
    dovekVar* v = dovekGetVar(interp, name, -1);
    return answer(interp, !v || isEmptyVar(v));
}

// Existence is all that counts; a variable holding empty text is still set.
int dovekCommandIsSet(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int nocase = 0;
    std::string name;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = 1;
        else if (argv[i][0] != '-') name += argv[i];
    }
    if (name.empty()) return answer(interp, false);
    if (strchr(name.c_str(), '(')) {
        char* value = nullptr;
        // -nocase reaches only this element lookup; the plain variable lookup below does not use
        // it.
        return answer(interp, dovekGetArrayElementByRef(interp, name.c_str(), &value, nocase) != 0);
    }
    return answer(interp, dovekGetVar(interp, name.c_str(), -1) != nullptr);
}

int dovekCommandIsConst(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    return answer(interp, v && v->is_constant);
}

// Tests the argument text itself and looks up no variable, which is the difference from is_empty.
int dovekCommandIsNull(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    return answer(interp, !argv[1][0]);
}

// A scan of the characters, with no conversion to a number, so length and range do not matter.
// "1.2.3" counts two points and answers "0".
int dovekCommandIsNumeric(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool comma = false;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-comma") == 0) comma = true;
    const char* t = argv[1];
    if (!*t) return answer(interp, false);
    int points = 0;
    for (const char* p = t; *p; p++) {
        // With -comma a comma counts as a point, and both share the limit of one: "1,5" passes,
        // but "1,234.5" has two and fails.
        char c = *p == ',' && comma ? '.' : *p;
        if (c == '.') {
            if (p > t) points++;
        } else if (!(c >= '0' && c <= '9') && c != '-' && c != '+') {
            return answer(interp, false);
        }
    }
    return answer(interp, points <= 1);
}

int dovekCommandIsProc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekCmd* c = dovekGetCommand(interp, argv[1]);
    // The name must exist and be of the procedure kind; a command of any other kind answers "0".
    return answer(interp, c && c->kind == DOVEK_CMD_PROC);
}

int dovekCommandIsStatic(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    return answer(interp, v && v->is_protected);
}

int dovekCommandIsPointer(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    if (!argv[1][0]) return answer(interp, false);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    // A missing variable is an error here, where is_array would answer "0"; an empty name has
    // already been answered "0" above.
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0],
                         argv[1], dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return answer(interp, v->is_pointer != 0);
}

int dovekCommandIsArray(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    return answer(interp, v && dovekVarOwner(v)->type == VT_ARRAY);
}

// One handler serves eight commands: the name it was called by, argv[0], selects the classifier
// from the table. A name not in the table answers "0".
int dovekCommandIsClass(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int (*test)(int) = nullptr;
    static const struct {
        const char* name;
        int (*test)(int);
    } kClasses[] = {{"is_alnum", isalnum}, {"is_alpha", isalpha}, {"is_digit", isdigit},
                    {"is_lower", islower}, {"is_punct", ispunct}, {"is_space", isspace},
                    {"is_upper", isupper}, {"is_xdigit", isxdigit}};
    for (const auto& c : kClasses)
        if (str_icmp(argv[0], c.name) == 0) test = c.test;
    if (!test) return answer(interp, false);
    const char* text = argv[1];
    // With -var the argument names a variable whose text is tested. One with a declared type is
    // refused with DOVEK_ERROR, and a missing one becomes empty text, which answers "0".
    if (argc > 2 && strcmp(argv[2], "-var") == 0) {
        dovekVar* v = dovekGetVar(interp, argv[1], -1);
        if (v && dovekVarOwner(v)->type != VT_AUTO) return DOVEK_ERROR;
        text = v && v->val ? v->val : "";
    }
    // Without this test, empty text would pass through the loop unexamined and answer "1".
    if (!*text) return answer(interp, false);
    // Bytes of 128 and above belong to no class in the C locale; they reach the classifier
    // as unsigned values.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        if (*p >= 0x80 || !test(*p)) return answer(interp, false);
    return answer(interp, true);
}
