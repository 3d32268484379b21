// Fixed-width field editing (`setc`, `setl`, `setr`, `mid` overwrite part of a variable's
// value without changing its length), text builders (`makestr`, `wrap`, `addslash`,
// `unwrap`) and the script-level doors to escaping and substitution (`escape`, `unescape`,
// `subst`).
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/crtnum.h"
#include "support/hash_table.h"
#include "support/strings.h"

namespace {

int setResultNumber(dovekInterp* interp, long n) {
    char buf[32];
    snprintf(buf, sizeof buf, "%li", n);
    return dovekSetResult(interp, buf);
}

// The value buffer that the overwriting commands edit: the one a read of the variable shows
// (the target of a link, or the element of an element link), so an edit through an `upvar`
// name reaches the caller's variable. NULL after reporting a missing variable, or a variable
// that is not plain (a struct's or field's value is its address).
char* fieldBuffer(dovekInterp* interp, const char* cmd, const char* name) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", cmd, name,
                         dovekScriptLevel(interp), dovekProcName(interp));
        return nullptr;
    }
    // Walks up the chain of links. A record with a subscript stands for one element of its
    // parent's table, so the element's own buffer is the one to edit. If the element can't be
    // found the walk stops and the owner decides.
    for (dovekVar* r = v; r->parent; r = r->parent) {
        if (r->subscript) {
            hash_table* t = dovekVarTable(r->parent);
            char* element = nullptr;
            if (t && t->get(r->subscript, &element) && element) return element;
            break;
        }
    }
    dovekVar* owner = dovekVarOwner(v);
    // The owner's type has precedence; the link's own type counts only when the owner has none.
    // Either one other than VT_AUTO refuses the edit, because overwriting characters would damage
    // a value that isn't text.
    int type = owner->type != VT_AUTO ? owner->type : v->type;
    if (type != VT_AUTO) {
        dovekSetErrorMsg(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n",
                         cmd, name, dovekTypeName(type), dovekScriptLevel(interp),
                         dovekProcName(interp));
        return nullptr;
    }
    // This is the live buffer, not a copy. Callers may write at most strlen bytes into it and must
    // leave the terminator alone, since nothing here makes it grow.
    return owner->val;
}

// Keeps a link record's own copy equal to the buffer just edited (its next read refreshes
// it anyway; this keeps reads that skip the refresh right too).
void syncLink(dovekInterp* interp, const char* name) {
    // The variable is looked up again because fieldBuffer returns just the buffer, not the record
    // it started from. Callers run this after their memcpy; earlier it would copy the old text.
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v && v->parent) dovekRefreshLink(interp, v);
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int dovekCommandSetc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    char* buf = fieldBuffer(interp, argv[0], argv[1]);
    if (!buf) return DOVEK_ERROR;
    long len = (long)strlen(argv[2]);
    long n = argc > 3 ? crt_atol(argv[3]) : 0;
    // A count that is missing, below 1 or longer than the text means the whole text.
    long count = n > 0 && n <= len ? n : len;
    long vlen = (long)strlen(buf);
    if (vlen == 0) return dovekSetResult(interp, "0"), DOVEK_OK;
    long written = count < vlen ? count : vlen;
    // Centres the text and rounds down, so an odd leftover goes to the right: with a field of 10
    // and 3 characters, 3.5 becomes 3, leaving three old characters on the left and four on the
    // right. Those are kept, not blanked.
    long offset = (long)((double)vlen / 2.0 - (double)written / 2.0);
    memcpy(buf + offset, argv[2], (size_t)written);
    syncLink(interp, argv[1]);
    // Reports the characters asked for, which can exceed those written when the field is shorter.
    setResultNumber(interp, count);
    return DOVEK_OK;
}

int dovekCommandSetl(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    char* buf = fieldBuffer(interp, argv[0], argv[1]);
    if (!buf) return DOVEK_ERROR;
    long vlen = (long)strlen(buf);
    // An empty field is an error here, while setc answers "0" and succeeds for it.
    if (vlen == 0) {
        dovekSetErrorMsg(interp, "%s: Target string is empty at level %i in %s\r\n", argv[0],
                         dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    long len = (long)strlen(argv[2]);
    // A longer text is clipped to the field and a shorter one leaves the field's tail as it was.
    // The terminator isn't copied, so the length stays the same.
    memcpy(buf, argv[2], (size_t)(len < vlen ? len : vlen));
    syncLink(interp, argv[1]);
    setResultNumber(interp, len);
    return DOVEK_OK;
}

int dovekCommandSetr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    char* buf = fieldBuffer(interp, argv[0], argv[1]);
    if (!buf) return DOVEK_ERROR;
    long vlen = (long)strlen(buf);
    long len = (long)strlen(argv[2]);
    long written = len <= vlen ? len : vlen;
    // Right-aligns by starting vlen - written characters in: "ab" in a field of 6 lands at offset
    // 4. A text that is too long loses its end, not its beginning.
    memcpy(buf + (vlen - written), argv[2], (size_t)written);
    syncLink(interp, argv[1]);
    setResultNumber(interp, written);
    return DOVEK_OK;
}

int dovekCommandMid(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    char* buf = fieldBuffer(interp, argv[0], argv[1]);
    if (!buf) return DOVEK_ERROR;
    long vlen = (long)strlen(buf);
    long pos = crt_atol(argv[3]);
    if (pos < 1) pos = 1;
    // An empty field has vlen 0 while pos is at least 1, so it ends here as a bounds error as
    // well.
    if (pos > vlen) {
        dovekSetErrorMsg(interp,
                         "%s: Bounds error. Insert position %li in string length %li at level %i "
                         "in %s\r\n",
                         argv[0], pos, vlen, dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    long len = (long)strlen(argv[2]);
    long n = argc > 4 ? crt_atol(argv[4]) : len;
    if (n > len) n = len;
    // From pos to the end there are vlen - pos + 1 places. Writing "XYZ" at 5 into "abcdef" leaves
    // room for 2, so the value becomes "abcdXY" and the result is 2.
    if (n > vlen - pos + 1) n = vlen - pos + 1;
    // A count of 0 or less succeeds without an edit and leaves the previous result standing.
    if (n <= 0) return DOVEK_OK;
    memcpy(buf + pos - 1, argv[2], (size_t)n);
    syncLink(interp, argv[1]);
    setResultNumber(interp, n);
    return DOVEK_OK;
}

int dovekCommandMakestr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long n = crt_atol(argv[1]);
    if (n < 1) n = 1;
    char c = ' ';
    if (argc > 2) {
        // "--" stands for a blank and NUL, in either case, for the zero character; other words
        // give their first character.
        if (strcmp(argv[2], "--") == 0) c = ' ';
        else if (str_icmp(argv[2], "NUL") == 0) c = 0;
        else c = argv[2][0];
    }
    char* text = nullptr;
    if (!makestr(&text, (int)n, c)) return DOVEK_ERROR;
    if (argc < 4) {
        // The length is passed along because a zero fill would otherwise look like an empty
        // string.
        dovekSetResult(interp, text, (int)n);
        free(text);
        return DOVEK_OK;
    }
    dovekVar* v = dovekGetVar(interp, argv[3], -1);
    if (!v) {
        int code = dovekSetVar(interp, argv[3], text);
        free(text);
        return code;
    }
    dovekVar* owner = dovekVarOwner(v);
    if (owner->type != VT_AUTO || v->type != VT_AUTO) {
        free(text);
        return DOVEK_ERROR;
    }
    // The variable takes the buffer itself, so n zero bytes survive as its value.
    free(owner->val);
    owner->val = text;
    owner->size = (int)n;
    owner->changed = 1;
    // The name used was a link, so it gets its own copy: each record frees its own val, and
    // sharing one buffer would free it twice. The copy includes the terminator. If memory runs
    // out, the link keeps its old value.
    if (owner != v) {
        char* copy = (char*)malloc((size_t)n + 1);
        if (copy) {
            memcpy(copy, text, (size_t)n + 1);
            free(v->val);
            v->val = copy;
            v->size = (int)n;
        }
    }
    return DOVEK_OK;
}

int dovekCommandWrap(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long width = 80;
    std::string brk = "\r\n";
    bool wordwrap = false, crlf = false;
    long indent = 0;
    if (argc > 2 && argv[2][0] != '-') {
        width = crt_atol(argv[2]);
        if (width < 1) width = 1;
    }
    // After -indent the fourth word is the indent amount, so it must not be taken for the break
    // text as well.
    if (argc > 3 && argv[3][0] != '-' && strcmp(argv[2], "-indent") != 0) brk = argv[3];
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-wordwrap") == 0) wordwrap = true;
        else if (strcmp(argv[i], "-crlf") == 0) crlf = true;
        else if (strcmp(argv[i], "-indent") == 0 && i + 1 < argc) {
            // Stepping i over the amount keeps it from being examined as an option itself.
            indent = crt_atol(argv[++i]);
            if (indent < 0) indent = 0;
        }
    }
    // Guarantees that at least one column of text remains once the indent is taken off the width.
    if (indent >= width) {
        dovekSetErrorMsg(interp, "%s: Error: Indent >= wrap width at level %i in %s\r\n", argv[0],
                         dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }

    const char* text = argv[1];
    std::string out;
    bool lowered = false;
    // Runs after a break is written. Only lines after the first are indented, so the width shrinks
    // once, at the first break: with width 20 and indent 4, the first line holds 20 characters and
    // later ones 4 blanks plus 16.
    auto afterBreak = [&]() {
        if (indent > 0) out.append((size_t)indent, ' ');
        if (!lowered) {
            width -= indent;
            if (width < 1) width = 1;
            lowered = true;
        }
    };

    if (!wordwrap) {
        long col = 0;
        for (const char* p = text; *p; p++) {
            // The break is written when a further character needs room, so a text that exactly
            // fills the width gets none at its end: "abcdef" at width 3 gives "abc", a break and
            // "def". Line ends in the text count as ordinary columns in this mode.
            if (col >= width) {
                out += brk;
                afterBreak();
                col = 0;
            }
            out += *p;
            col++;
        }
        dovekSetResult(interp, out.c_str());
        return DOVEK_OK;
    }

    std::string line;
    long col = 0;
    for (const char* p = text; *p; p++) {
        if (col >= width) {
            // Looks back for the last blank in the pending line. At width 5, "ab cdef" has "ab cd"
            // pending when e arrives: k stops at 3, "ab" goes out, and "cd" is carried over with
            // col 2.
            size_t k = line.size();
            while (k > 1 && !isBlankOrTab(line[k - 1])) k--;
            if (k > 1) {
                // The last blank or tab after the first position is at k - 1.
                out.append(line, 0, k - 1);
                out += brk;
                // Blanks at the break are dropped so that the next line doesn't begin with them.
                size_t rest = k - 1;
                while (rest < line.size() && isBlankOrTab(line[rest])) rest++;
                line.erase(0, rest);
                col = (long)line.size();
            } else {
                // Without a usable blank the word is longer than the line and is cut at the width.
                out += line;
                out += brk;
                line.clear();
                col = 0;
            }
            afterBreak();
        }
        char c = *p;
        if (!crlf) {
            line += c;
            // Line ends already in the text are kept and start a new column count.
            col = c == '\r' || c == '\n' ? 0 : col + 1;
        } else if (col < width && (c == '\n' || (c == '\r' && p[1] == '\n'))) {
            line += " \r\n";
            col = 0;
            // Skips the LF of a CR LF pair, so that the pair yields one line end.
            if (c == '\r') p++;
        } else if (col < width && c == '\r') {
            // a lone CR is dropped
        } else {
            line += c;
            col++;
        }
    }
    // The loop writes out only at breaks, so the text since the last one is still pending here.
    out += line;
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

int dovekCommandAddslash(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    char sep = '\\';
    bool byVar = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-var") == 0) byVar = true;
        else if (strcmp(argv[i], "-unix") == 0) sep = '/';
        else if (strcmp(argv[i], "-separator") == 0 && i + 1 < argc) sep = argv[++i][0];
    }
    std::string path = argv[1];
    if (byVar) {
        dovekVar* v = dovekGetVar(interp, argv[1], -1);
        // A missing variable or one without a value counts as an empty path, which becomes the
        // separator alone.
        path = v && v->val ? v->val : "";
    }
    // Either kind of slash at the end is accepted, whatever separator was chosen, so a path isn't
    // given a second one.
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += sep;
    dovekSetResult(interp, path.c_str());
    // With -var the path is stored back as well as returned, and the outcome of that store is the
    // command's outcome.
    if (byVar) return dovekSetVar(interp, argv[1], path.c_str());
    return DOVEK_OK;
}

int dovekCommandUnwrap(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* b = argv[1];
    const char* e = b + strlen(b);
    while (b < e && isBlankOrTab(*b)) b++;
    while (e > b && isBlankOrTab(e[-1])) e--;
    // The length test keeps a lone brace from being taken for both ends. One pair is removed, and
    // blanks inside it stay: " { a } " gives " a " and "{}" gives empty text.
    if (e - b >= 2 && *b == '{' && e[-1] == '}') {
        b++;
        e--;
    }
    dovekSetResult(interp, std::string(b, (size_t)(e - b)).c_str());
    return DOVEK_OK;
}

int dovekCommandEscape(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    char* text = dovekEscapeSpecials(argv[1]);
    if (!text) return DOVEK_ERROR;
    dovekSetResult(interp, text);
    free(text);
    return DOVEK_OK;
}

int dovekCommandUnescape(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    std::string text = argv[1];
    // Works on a copy, so the caller's argument word stays intact. The shortened text is read
    // through c_str, which stops at its new terminator.
    dovekUnescape(text.data());
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

int dovekCommandSubst(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int doVars = 1, doCmds = 1, unescape = 1;
    const char* text = nullptr;
    // Options may stand before or after the text. The first word that isn't an option is the text,
    // and later ones are ignored.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-nobackslashes") == 0) unescape = 0;
        else if (strcmp(argv[i], "-nocommands") == 0) doCmds = 0;
        else if (strcmp(argv[i], "-novariables") == 0) doVars = 0;
        else if (!text) text = argv[i];
    }
    // With no text, or if substitution yields nothing, the result is empty and the command still
    // succeeds. out belongs to this function; free accepts NULL, so both cases share one path.
    char* out = text ? dovekSubst(interp, text, doVars, doCmds, unescape) : nullptr;
    dovekSetResult(interp, out ? out : "");
    free(out);
    return DOVEK_OK;
}
