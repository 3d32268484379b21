// Operators that change a variable or take one operand: the compound assignments
// (+= -= *= /= &= |= ^=), the increments (++ -- incr decr), the pre-increment +++, the unary
// ~ and !, and the ternary ?.
//
// Struct records hold addresses as their value texts. A struct field (or a link to one) is
// therefore read and written as the field commands do it, on the field's bytes within its
// width, and a struct's root record (or a link to one) is refused: neither address text is
// ever rewritten by these commands.
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "commands/language/records.h"
#include "core/expr.h"
#include "support/crtnum.h"
#include "support/numtext.h"

namespace {

// Decimal text of an integer (to_chars gives the same digits as "%lld"/"%llu" without the
// cost of a format call: the increments run it on every step of a counted loop).
// Writes v and a terminator into buf; answers the length.
template <typename T>
size_t writeInteger(char (&buf)[24], T v) {
    char* end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
    *end = 0;
    return (size_t)(end - buf);
}

template <typename T>
std::string fmtInteger(T v) {
    char buf[24];
    return std::string(buf, writeInteger(buf, v));
}

std::string fmtSigned(int64_t v) { return fmtInteger(v); }

std::string fmtUnsigned(uint64_t v) { return fmtInteger(v); }

// A floating-point operand: starts with a digit, ".", "+" or "-" and has exactly one point.
bool isFloatOperand(const char* text) {
    char c = text[0];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
    return isfloat(text) != 0;
}

using Kind = dovekRecordKind;

int reportDivisionByZero(dovekInterp* interp, const char* cmd) {
    dovekSetErrorMsg(interp, "%s: Division by zero at level %i in %s\r\n", cmd, dovekFrameLevel(interp),
                     dovekProcName(interp));
    return DOVEK_ERROR;
}

int reportUnknownType(dovekInterp* interp, const char* cmd, const char* text) {
    dovekSetErrorMsg(interp, "%s: Unknown type %s at level %i in %s\r\n", cmd, text,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// Computes a compound assignment; answers 0 with the text, or 1 after a report.
int combine(dovekInterp* interp, const char* op, const char* left, const char* right,
            bool isUnsigned, std::string& out) {
    if (isFloatOperand(left) || isFloatOperand(right)) {
        double a = crt_atof(left), b = crt_atof(right), r;
        switch (op[0]) {
            case '+': r = a + b; break;
            case '-': r = a - b; break;
            case '*': r = a * b; break;
            case '/':
                if (b == 0.0) return reportDivisionByZero(interp, op);
                r = a / b;
                break;
            default:
                dovekSetErrorMsg(interp, "%s: Unhandled float operator at level %i in %s\r\n", op,
                                 dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
        }
        out = crt_strprintf("%.15f", r);
        return DOVEK_OK;
    }
    int64_t a = crt_atoi64(left), b = crt_atoi64(right);
    uint64_t ua = (uint64_t)a, ub = (uint64_t)b, r;
    switch (op[0]) {
        case '+': r = ua + ub; break;
        case '-': r = ua - ub; break;
        case '*': r = ua * ub; break;
        case '/':
            if (b == 0) return reportDivisionByZero(interp, op);
            if (isUnsigned)
                r = ua / ub;
            else if (a == INT64_MIN && b == -1)
                r = ua;  // wraps to itself
            else
                r = (uint64_t)(a / b);
            break;
        case '|': r = ua | ub; break;
        case '&': r = ua & ub; break;
        case '^': r = ua ^ ub; break;
        default:
            r = 0;
            break;
    }
    out = isUnsigned ? fmtUnsigned(r) : fmtSigned((int64_t)r);
    return DOVEK_OK;
}

}  // namespace

// += -= *= /= &= |= ^=  name value ?-unsigned?
int dovekCommandCombiMath(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool isUnsigned = false;
    for (int k = 3; k < argc; k++)
        if (strcmp(argv[k], "-unsigned") == 0) isUnsigned = true;
    const char* name = argv[1];
    dovekVar* var = dovekGetVar(interp, name, -1);
    Kind kind = dovekKindOf(var);
    if (kind == Kind::Root) return dovekRefuseStructRoot(interp, argv[0], name);
    std::string left;
    if (kind == Kind::Field) {
        int rc = dovekFieldRead(interp, var, left);
        if (rc) return rc;
    } else if (var) {
        left = var->val ? var->val : "";
    } else {
        left = name;  // no such variable: the name is the operand, nothing is stored
    }
    if (var && left.empty()) left = "0";
    std::string text;
    if (combine(interp, argv[0], left.c_str(), argv[2], isUnsigned, text)) return DOVEK_ERROR;
    if (kind == Kind::Field) {
        int rc = dovekFieldWrite(interp, var, text.c_str());
        if (rc) return rc;
    } else if (var) {
        if (dovekAssignVal(var, text.c_str())) return DOVEK_ERROR;
        dovekPropagateLinks(var);  // marks it changed and copies the value along its links
    }
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

// ++ -- incr decr  name ?amount? ?-unsigned? ?-width 8|16|32?
int dovekCommandIncr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* cmd = argv[0];
    bool down = strcmp(cmd, "--") == 0 || strcmp(cmd, "decr") == 0;
    bool isUnsigned = false, hasWidth = false;
    long width = 0;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-unsigned") == 0) {
            isUnsigned = true;
        } else if (strcmp(argv[k], "-width") == 0 && k + 1 < argc) {
            hasWidth = true;
            width = crt_atol(argv[k + 1]);
            if (width < 0) width = 0;
        }
    }
    // The third word is always the amount (a flag there reads as 0).
    int64_t amount = argc >= 3 ? crt_atoi64(argv[2]) : 1;
    auto step = [&](int64_t v) {
        return (int64_t)(down ? (uint64_t)v - (uint64_t)amount : (uint64_t)v + (uint64_t)amount);
    };
    const char* name = argv[1];
    dovekVar* var = dovekGetVar(interp, name, -1);
    Kind kind = dovekKindOf(var);
    if (kind == Kind::Root) return dovekRefuseStructRoot(interp, cmd, name);
    std::string value;
    const char* valueText = nullptr;  // the text to step: the variable's own, or `value`
    if (kind == Kind::Field) {
        int rc = dovekFieldRead(interp, var, value);
        if (rc) return rc;
        if (value.empty()) {
            dovekSetErrorMsg(interp, "%s: Bad rvalue\r\n", cmd);
            return DOVEK_ERROR;
        }
    } else if (var) {
        valueText = var->val ? var->val : "";
    } else {
        char* element = nullptr;
        if (dovekIsArrayRef(name) && dovekGetArrayElementByRef(interp, name, &element, 0)) {
            const char* ev = element ? element : "";
            if (!isnumchars(ev) && !isnumber(ev)) {
                dovekSetErrorMsg(interp,
                                 "%s: Array argument '%s' is not a number at level %i in %s\r\n",
                                 cmd, ev, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            int64_t v = step(crt_atoi64(ev));
            std::string text;
            if (isUnsigned) {
                text = fmtUnsigned((uint64_t)v);
            } else if (!hasWidth) {
                text = fmtSigned(v);
            } else if (width == 8) {
                text = std::to_string((int)((uint64_t)v & 0xFFu));
            } else if (width == 16) {
                text = std::to_string((int)((uint64_t)v & 0xFFFFu));
            } else if (width == 32) {
                text = std::to_string((unsigned long)(uint32_t)(uint64_t)v);
            }  // any other width leaves the text empty
            int rc = dovekSetArrayElementByRef(interp, name, text.c_str());
            if (rc) {
                dovekSetResult(interp, "");
                return rc;
            }
            dovekSetResult(interp, text.c_str());
            return DOVEK_OK;
        }
        if (!isnumchars(name) && !isnumber(name)) {
            dovekSetErrorMsg(interp, "%s: '%s' is neither scalar or number at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        value = name;
    }
    if (!valueText) valueText = value.c_str();
    int64_t v = 0;
    if (ParseInteger(interp, valueText, &v)) return reportUnknownType(interp, cmd, valueText);
    v = step(v);
    char text[24];
    size_t textLen = isUnsigned ? writeInteger(text, (uint64_t)v) : writeInteger(text, v);
    if (kind == Kind::Field) {
        int rc = dovekFieldWrite(interp, var, text);
        if (rc) return rc;
    } else if (var) {
        // Nothing has run since the lookup above: the record found then is the one to set.
        int rc = dovekSetVarFound(interp, var, name, text);
        if (rc) return rc;
    }  // a number given as the name is not stored
    dovekSetResult(interp, text, (int)textLen);
    return DOVEK_OK;
}

// +++ name
int dovekCommandPreIncr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    dovekVar* var = dovekGetVar(interp, name, -1);
    Kind kind = dovekKindOf(var);
    if (kind == Kind::Root) return dovekRefuseStructRoot(interp, argv[0], name);
    std::string value;
    if (kind == Kind::Field) {
        int rc = dovekFieldRead(interp, var, value);
        if (rc) return rc;
    } else {
        value = var ? (var->val ? var->val : "") : name;
    }
    int64_t v = 0;
    if (ParseInteger(interp, value.c_str(), &v))
        return reportUnknownType(interp, argv[0], value.c_str());
    std::string text = fmtSigned((int64_t)((uint64_t)v + 1u));
    if (kind == Kind::Field) {
        int rc = dovekFieldWrite(interp, var, text.c_str());
        if (rc) return rc;
    } else if (var) {
        int rc = dovekSetVar(interp, name, text.c_str());
        if (rc) return rc;
    }
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

// ~ !  value ?-unsigned?
int dovekCommandUnaryOp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool isUnsigned = false;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-unsigned") != 0) return dovekArgCountError(interp, argc, argv);
        isUnsigned = true;
    }
    const char* value = argv[1];
    if (!*value) {
        dovekSetResult(interp, "1");
        return DOVEK_OK;
    }
    bool hex = value[0] == '0' && value[1] == 'x' && value[2] && ishexdigits(value + 2);
    if (!hex && !isnumber(value)) {
        dovekSetErrorMsg(interp, "%s: Invalid argument '%s' (expected a number) at level %i in %s\r\n",
                         argv[0], value, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    int64_t v = 0;
    ParseInteger(interp, value, &v);
    int64_t r = argv[0][0] == '!' ? (v == 0 ? 1 : 0) : ~v;
    std::string text = isUnsigned ? fmtUnsigned((uint64_t)r) : fmtSigned(r);
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

// ? condition a ?:? b
int dovekCommandTernary(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    interp->nested_code = 0;
    double truth;
    if (_option_flow_eval) {
        // Option expression off: the condition is a command text.
        int rc = dovekEval(interp, argv[1]);
        if (rc != DOVEK_OK) {
            if (!interp->result) dovekSetResult(interp, "");
            return rc;
        }
        truth = crt_atof(dovekResultText(interp));
    } else {
        char* value = nullptr;
        int rc = dovekEvalExpression(interp, argv[1], &value);
        if (rc != DOVEK_OK) {
            dovekSetResult(interp, value ? value : "");
            free(value);
            return rc;
        }
        truth = crt_atof(value ? value : "");
        free(value);
    }
    const char* chosen;
    if (truth != 0.0) {
        chosen = argv[2];
    } else if (strcmp(argv[3], ":") != 0) {
        chosen = argv[3];
    } else if (argc > 4) {
        chosen = argv[4];
    } else {
        // "? c a :" with no false branch: nothing to run.
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    return dovekEval(interp, chosen);
}
