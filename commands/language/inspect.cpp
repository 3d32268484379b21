// Commands that report on variables: `type` names a variable's type or a value's class,
// `vars` lists or counts a frame's variables, `walk` prints a frame's variable records and
// `varname` strips a reference down to its variable name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

// An empty string means no class could be given: the value was null, dovekValueType refused it, or
// it left the name blank. Callers test for that instead of for an error code.
std::string valueClass(const char* value) {
    char cls[256] = "";
    if (!value || !dovekValueType(value, cls, (int)sizeof cls) || !cls[0]) return "";
    return cls;
}

const std::string kRule(75, '-');

}  // namespace

// The word is tried first as a variable name and only then as a plain value. With no variable
// called 42, `type 42` classifies the text "42", while `type 42 -var` answers "undefined".
int dovekCommandType(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool byVar = argc > 2 && strcmp(argv[2], "-var") == 0;
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    std::string answer;
    // A declared type wins over whatever the variable holds, so the value is not examined here; a
    // typed constant gets the "const " prefix in front of its type name.
    if (v && v->type != VT_AUTO) {
        answer = v->is_constant ? std::string("const ") + dovekTypeName(v->type)
                                : dovekTypeName(v->type);
    } else if (v && v->is_constant) {
        // An untyped constant reports just this word; the class of its value is not looked up.
        answer = "const";
    } else if (byVar && !v) {
        answer = "undefined";
    } else {
        // v->val may be null here, which valueClass accepts and turns into the empty answer
        // handled next.
        answer = valueClass(v ? v->val : argv[1]);
        if (answer.empty()) answer = "undefined";
    }
    dovekSetResult(interp, answer.c_str());
    return DOVEK_OK;
}

// Works on the text alone: no variable is looked up, so the name need not exist. For "::cfg(a)"
// the two colons are skipped, the parenthesis is found 3 characters on, and the result is "cfg".
int dovekCommandVarname(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* ref = argv[1];
    if (ref[0] == ':' && ref[1] == ':') ref += 2;
    const char* paren = strchr(ref, '(');
    dovekSetResult(interp, std::string(ref, paren ? (size_t)(paren - ref) : strlen(ref)).c_str());
    return DOVEK_OK;
}

// Runs in three steps: read the options, collect the matching records, then report them. The
// result is a list of names with -list and otherwise a count, which scripts can read whether or
// not the table was printed.
int dovekCommandVars(dovekInterp* interp, int argc, char** argv, void*) {
    // ALL has no test of its own in the filter below: it passes both constants and other
    // variables, whereas the default leaves constants out.
    enum { AUTO, CONSTS, ALL } mode = AUTO;
    bool wide = false, asList = false, quiet = false;
    const char* pattern = nullptr;
    dovekCallFrame* frame = interp->callframe;
    for (int i = 1; i < argc; i++) {
        // Options may come in any order, and a later mode or pattern replaces an earlier one. A
        // word starting with '-' that matches nothing, including -level with no number after it,
        // is ignored rather than taken as the pattern.
        const char* w = argv[i];
        if (strcmp(w, "-auto") == 0) mode = AUTO;
        else if (strcmp(w, "-const") == 0) mode = CONSTS;
        else if (strcmp(w, "-all") == 0) mode = ALL;
        else if (strcmp(w, "-wide") == 0) wide = true;
        else if (strcmp(w, "-list") == 0) asList = true;
        else if (strcmp(w, "-quiet") == 0) quiet = true;
        else if (strcmp(w, "-level") == 0 && i + 1 < argc) {
            // The ++i consumes the number, so it is not read again as a pattern. A negative level
            // is treated as 0.
            int level = crt_atol(argv[++i]);
            frame = dovekFrameAtLevel(interp, level < 0 ? 0 : level);
        } else if (w[0] != '-') pattern = w;
    }

    // Both kinds of output use this one filtered selection, so names and counts agree. It holds
    // pointers to the frame's own records, which are not freed here. A null frame simply gives an
    // empty selection.
    std::vector<dovekVar*> listed;
    for (dovekVar* v = frame ? frame->variables : nullptr; v; v = v->next) {
        if (!v->name) continue;
        if (mode == AUTO && v->is_constant) continue;
        if (mode == CONSTS && !v->is_constant) continue;
        if (pattern && !WildcardMatch(v->name, pattern, 1)) continue;
        listed.push_back(v);
    }

    // This branch returns before any console output, so -wide and -quiet make no difference to it.
    if (asList) {
        std::vector<const char*> names;
        for (dovekVar* v : listed) names.push_back(v->name);
        char* text = dovekMakeList(names.data(), (int)names.size(), 0);
        dovekSetResult(interp, text ? text : "");
        // The list text belongs to this function once made; it is released only after being handed
        // to dovekSetResult.
        free(text);
        return DOVEK_OK;
    }

    if (!quiet) {
        ConsolePrintf("\r\nDefined %s", mode == AUTO ? "variables " : mode == CONSTS ? "constants " : "");
        if (pattern) ConsolePrintf("matching '%s' ", pattern);
        ConsolePrintf("at level %i\r\n%s\n", frame ? frame->level : 0, kRule.c_str());
        for (dovekVar* v : listed) {
            // A linked variable is refreshed before its type and value are read, so the row is
            // built from the state after the refresh.
            if (v->parent) dovekRefreshLink(interp, v);
            dovekVar* owner = dovekVarOwner(v);
            int type = owner->type;
            std::string cls;
            if (type == VT_STRUCT) cls = "struct";
            else if (type == VT_ARRAY) cls = "array";
            else if (type == VT_STACK) cls = "stack";
            else cls = valueClass(v->val);
            // The order of these tests matters: protection comes first, so a protected array gets
            // 12, not 11. Classes without an entry keep 7, which is also the colour restored for
            // the name and after each row.
            int colour = 7;
            if (v->is_protected) colour = 12;
            else if (type == VT_STACK) colour = 15;
            else if (type == VT_STRUCT) colour = 5;
            else if (type == VT_ARRAY) colour = 11;
            else if (cls == "integer") colour = 10;
            else if (cls == "int64") colour = 13;
            else if (cls == "float") colour = 14;
            else if (cls == "list") colour = 9;
            SetTextColour(colour);
            ConsolePrintf("%-8.8s", cls.c_str());
            ConsolePrintf("%s", v->is_pointer ? "* " : "  ");
            SetTextColour(7);
            // Both narrow forms fill 21 columns, keeping the values aligned: up to 20 characters
            // are padded to 20 plus a space, and longer names are cut to 19 plus two dots. With
            // -wide the name is printed whole and alignment is given up.
            if (wide) ConsolePrintf("%s ", v->name);
            else if (strlen(v->name) < 21) ConsolePrintf("%-20.20s ", v->name);
            else ConsolePrintf("%-19.19s..", v->name);
            SetTextColour(colour);
            // Containers show a placeholder because their content is not in val. Other values fill
            // 48 columns: shorter ones are padded, and from 48 characters on they are cut to 46
            // plus two dots.
            if (type == VT_ARRAY) ConsolePrintf("<array>");
            else if (type == VT_STRUCT) ConsolePrintf("<struct>");
            else if (type == VT_STACK) ConsolePrintf("<stack>");
            else if (!v->val || !v->val[0]) ConsolePrintf("<empty>");
            else if (strlen(v->val) < 48) PrintControlChars('.', "%-48.48s", v->val);
            else PrintControlChars('.', "%-46.46s..", v->val);
            ConsolePrintf("\r\n");
            SetTextColour(7);
        }
        if (listed.empty()) ConsolePrintf("<no matches found> (try: %s -const)\r\n", argv[0]);
    }
    char count[32];
    snprintf(count, sizeof count, "%i", (int)listed.size());
    dovekSetResult(interp, count);
    return DOVEK_OK;
}

// Prints the records as they are stored: types come from the record itself, not its owner, and
// constants and unnamed records are included, unlike in `vars`.
int dovekCommandWalk(dovekInterp* interp, int argc, char** argv, void*) {
    // Zero means no limit. Only a first argument starting with a digit sets it, so `walk 5 -level
    // 2` prints at most five records of level 2.
    int limit = 0;
    dovekCallFrame* frame = interp->callframe;
    if (argc > 1 && argv[1][0] != '-' && argv[1][0] >= '0' && argv[1][0] <= '9')
        limit = crt_atol(argv[1]);
    // Stopping one short of the end guarantees that a word follows -level. If the option is
    // repeated, the last one wins.
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-level") == 0) frame = dovekFrameAtLevel(interp, crt_atol(argv[i + 1]));
    if (!frame) return DOVEK_ERROR;

    SetTextColour(14);
    ConsolePrintf("%s: Level %li\r\n\r\n", argv[0], (long)frame->level);
    ConsolePrintf("    Type Address   Name                    Value\r\n%s\n", kRule.c_str());
    ResetTextColour();
    if (!frame->variables) {
        ConsolePrintf("\r\n");
        return DOVEK_OK;
    }
    int printed = 0;
    for (dovekVar* v = frame->variables; v && (limit == 0 || printed < limit); v = v->next) {
        const char* name = v->name ? v->name : "";
        if (v->is_constant) ConsolePrintf("   const");
        else ConsolePrintf("%8s", dovekTypeName(v->type));
        // The whole address: records live anywhere in a 64-bit address space.
        ConsolePrintf(" 0x%lx ", (unsigned long)(uintptr_t)v);
        // Either form takes 23 columns, 22 plus a space or 20 plus three dots, so the value column
        // lines up.
        if (strlen(name) < 23) ConsolePrintf("%-22.22s ", name);
        else ConsolePrintf("%-20.20s...", name);
        ConsolePrintf("'%-.35s'\r\n", v->val ? v->val : "");
        printed++;
    }
    ConsolePrintf("\r\n");
    return DOVEK_OK;
}
