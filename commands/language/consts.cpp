// Constants and enumerations: auto variables with the is_constant flag, which the set
// engine refuses to assign.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

// An optional sign and at least one digit, nothing else.
bool isIntegerText(const char* s) {
    if (*s == '+' || *s == '-') s++;
    if (!*s) return false;
    for (; *s; s++)
        if (!isdigit((unsigned char)*s)) return false;
    return true;
}

}  // namespace

int dovekCommandConst(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int replace = 0;
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-nocomplain") == 0) replace = 1;
    if (replace) {
        // A struct's or field's value is its address: replacing it would re-point memory.
        dovekVar* v = dovekGetVar(interp, argv[1], -1);
        dovekVar* o = v ? dovekVarOwner(v) : nullptr;
        if (o && (o->type == VT_STRUCT || o->type == VT_FIELD || v->type == VT_FIELD)) {
            dovekSetErrorMsg(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n",
                             argv[0], argv[1], dovekTypeName(o->type), dovekFrameLevel(interp),
                             dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    return dovekCreateConst(interp, argv[1], argv[2], 0, replace) == 0 ? DOVEK_OK : DOVEK_ERROR;
}

int dovekCommandEnum(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int complain = 1;
    int n = argc;
    if (strcmp(argv[argc - 1], "-nocomplain") == 0) {
        complain = 0;
        n--;
    }
    std::string joined;
    for (int i = 1; i < n; i++) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    char** items = nullptr;
    int count = TclTokenised3(joined.c_str(), &items, 0);
    // Script text never becomes part of a format: the message is passed as an argument.
    auto fail = [&](const std::string& text) {
        dovekSetResult(interp, text.c_str());
        dovekSetErrorMsg(interp, "%s at level %i in %s\r\n", text.c_str(), dovekFrameLevel(interp),
                         dovekProcName(interp));
        freeargv(&items, count);
        return DOVEK_ERROR;
    };
    int64_t counter = 0;
    long made = 0;
    for (int i = 0; i < count; i++) {
        std::string name = items[i] ? items[i] : "";
        bool assigned = i + 2 < count && items[i + 1] && strcmp(items[i + 1], "=") == 0;
        if (dovekVarExists(interp, name.c_str())) {
            if (complain) return fail("enum: Const " + name + " already defined");
            // Skipped with its "= value" pair, so neither becomes a constant of its own.
            if (assigned) i += 2;
            continue;
        }
        std::string value;
        if (assigned) {
            std::string script = items[i + 2] ? items[i + 2] : "";
            int rc = dovekEval(interp, script.c_str());
            value = dovekResultText(interp);
            if (rc != DOVEK_OK || !isIntegerText(value.c_str()))
                return fail("enum: Syntax error " + name + " = " + script);
            counter = crt_atoi64(value.c_str());
            i += 2;
        } else {
            value = std::to_string(counter);
        }
        if (dovekCreateConst(interp, name.c_str(), value.c_str(), 0, 0) != 0) {
            freeargv(&items, count);
            return DOVEK_ERROR;
        }
        counter++;
        made++;
    }
    freeargv(&items, count);
    dovekSetResult(interp, std::to_string(made).c_str());
    return DOVEK_OK;
}
