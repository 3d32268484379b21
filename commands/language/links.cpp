// Links between frames: upvar, uplevel, global and static.
//
// A link is a record of the current frame whose parent is a record of an outer frame. The
// core keeps the reference weak (a link never outlives its target: when the target goes,
// the link becomes a plain variable) and refreshes a link's value, type and size from the
// end of its chain on every lookup; tables, stacks and member lists are reached through
// the chain's owner.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/dovek.h"
#include "support/strings.h"

// Gives scripts access to variables and frames outside the running procedure. A name is resolved
// to a target frame by level, the target record is found there or created, and a new record in the
// current frame is linked to it. Array elements take a path of their own, because their link
// points at the whole array and carries the subscript. The global and static commands build on
// upvar by calling it with level @0, and static adds a naming scheme and a protection flag. The
// shared state is the interpreter's current frame, which is switched for a while by uplevel and by
// element linking and must be put back before control returns.
int dovekCommandUnset(dovekInterp*, int, char**, void*) __attribute__((weak));

namespace {

// Text shorter than two characters compares unequal, so an empty name or a single ":" is not
// global.
bool isGlobalName(const std::string& s) { return s.compare(0, 2, "::") == 0; }

// The frame of exactly this level on the chain from the current frame, or NULL.
dovekCallFrame* frameOfLevel(dovekInterp* interp, int wanted) {
    dovekCallFrame* f = interp->callframe;
    while (f && f->level != wanted && f->parent) f = f->parent;
    // The walk also stops at the outermost frame, so the level is tested once more. Without this a
    // level that is missing from the chain would quietly yield the outermost frame.
    return f && f->level == wanted ? f : nullptr;
}

// Puts the current frame back on every path out.
struct FrameRestore {
    dovekInterp* interp;
    dovekCallFrame* saved;
    explicit FrameRestore(dovekInterp* i) : interp(i), saved(i->callframe) {}
    ~FrameRestore() { interp->callframe = saved; }
    // A copy would write the saved frame back a second time when it is destroyed, perhaps after a
    // later switch, so copying is ruled out.
    FrameRestore(const FrameRestore&) = delete;
    FrameRestore& operator=(const FrameRestore&) = delete;
};

// A subscript as the set engine keys it: surrounding double quotes removed, "\ " a blank.
std::string elementKey(const std::string& raw) {
    // Text made of quotes alone has no first other character and gives an empty key.
    size_t first = raw.find_first_not_of('"');
    std::string t = first == std::string::npos ? std::string() : raw.substr(first);
    while (!t.empty() && t.back() == '"') t.pop_back();
    std::string key;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == ' ') continue;
        key += t[i];
    }
    return key;
}

// upvar on an array element: links the local record to one element of an array of the
// target frame.
int linkElement(dovekInterp* interp, char** argv, const std::string& other,
                const std::string& local, bool localGiven, int target) {
    size_t open = other.find('(');
    // The first ")" after the bracket ends the subscript, and text behind it is ignored.
    size_t close = other.find(')', open + 1);
    // Refuses a missing array name as in "(x)", a missing end as in "a(x" and an empty subscript
    // as in "a()".
    if (open == 0 || close == std::string::npos || close == open + 1) {
        dovekSetErrorMsg(interp, "%s: Invalid array subscript '%s' at level %i in %s\r\n", argv[0],
                         other.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekCallFrame* frame = frameOfLevel(interp, target);
    if (!frame) {
        dovekSetErrorMsg(interp, "%s: Error processing %s at level %i in %s\r\n", argv[0],
                         other.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string array = other.substr(0, open);
    // The upvar form without a level word has already removed the prefix, but the form with one
    // can still carry it. Records are looked up by the bare name, so "::opts(color)" becomes array
    // "opts" and key "color".
    if (isGlobalName(array)) array.erase(0, 2);
    std::string key = elementKey(other.substr(open + 1, close - open - 1));
    // A local name that was not given, or that has a bracket in it, cannot name the link; the
    // array's own name is used instead.
    std::string linkName = localGiven && local.find('(') == std::string::npos ? local : array;
    if (isGlobalName(linkName)) linkName.erase(0, 2);
    dovekCallFrame* current = interp->callframe;
    // Tested before the target frame is touched, so a name clash does not leave a newly created
    // element behind.
    if (dovekFindVarInFrame(current, linkName.c_str())) {
        dovekSetErrorMsg(interp, "%s: '%s' already exists at level %i in %s\r\n", argv[0],
                         linkName.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string value;
    dovekVar* arrayVar = nullptr;
    {
        // The element calls below take names but no frame, so the target is made the current frame
        // for the length of this block. The block ends before the link is made and before the
        // later messages are built.
        FrameRestore restore(interp);
        interp->callframe = frame;
        std::string ref = array + "(" + key + ")";
        char* found = nullptr;
        // A missing element is created empty through the set engine and then read again, so a link
        // can be made to an element that nobody has written yet.
        if (!dovekGetArrayElement(interp, array.c_str(), key.c_str(), &found, 0)) {
            if (dovekSetEngine(interp, ref.c_str(), "", 0) != 0) {
                // The destructor would run only after the arguments of the message had been worked
                // out, with the target frame still current. Restoring by hand makes the message
                // name the caller's level and procedure.
                interp->callframe = restore.saved;
                dovekSetErrorMsg(interp, "%s: Can't create new parent var '%s' at level %i in %s\r\n",
                                 argv[0], other.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            dovekGetArrayElement(interp, array.c_str(), key.c_str(), &found, 0);
        }
        value = found ? found : "";
        arrayVar = dovekFindVarInFrame(frame, array.c_str());
    }
    // A record without a table has no elements to point at, so it is refused before a local record
    // is made.
    if (!arrayVar || !dovekVarTable(arrayVar)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found (can't be created) at level %i in %s\r\n",
                         argv[0], array.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* link = dovekNewVar(current, linkName.c_str(), value.c_str());
    if (!link) return DOVEK_ERROR;
    link->size = (int)value.size();
    // The parent set below is the whole array, so the subscript is what tells which element this
    // link stands for. It needs a heap copy because key ends with this function.
    link->subscript = strdup(key.c_str());
    dovekLinkVar(link, arrayVar);
    link->changed = 1;
    return DOVEK_OK;
}

// Runs `set name value` (the set engine's rules and result).
int runSet(dovekInterp* interp, const char* name, const char* value) {
    // The command takes writable words, so the literals are copied into local strings, which stay
    // alive until the call returns.
    std::string w0 = "set", w1 = name, w2 = value;
    char* argv[] = {w0.data(), w1.data(), w2.data(), nullptr};
    return dovekCommandSet(interp, 3, argv, nullptr);
}

// Runs `upvar @0 other local`.
int linkToGlobal(dovekInterp* interp, const std::string& other, const std::string& local) {
    // "@0" is an absolute level, so the link goes to the global frame however deep the caller is.
    // The local name is always passed, which keeps upvar from deriving one from other.
    std::string w0 = "upvar", w1 = "@0", w2 = other, w3 = local;
    char* argv[] = {w0.data(), w1.data(), w2.data(), w3.data(), nullptr};
    return dovekCommandUpvar(interp, 4, argv, nullptr);
}

// Runs `unset name -nocomplain` or `stack unset name -nocomplain`.
int unsetQuietly(dovekInterp* interp, const char* name, bool stack) {
    std::string n = name;
    if (stack) {
        // The stack command is looked up by name and called with its own private data; if it is
        // not registered, the removal fails.
        dovekCmd* c = dovekGetCommand(interp, "stack");
        if (!c || !c->func) return DOVEK_ERROR;
        dovekCmdFunc f = c->func;
        void* pd = c->privdata;
        std::string w0 = "stack", w1 = "unset", w3 = "-nocomplain";
        char* argv[] = {w0.data(), w1.data(), n.data(), w3.data(), nullptr};
        return f(interp, 4, argv, pd);
    }
    // The function is declared weak, so its address is null when no definition is linked into the
    // program. That decides between the command and the fallback below.
    if (dovekCommandUnset) {
        std::string w0 = "unset", w2 = "-nocomplain";
        char* argv[] = {w0.data(), n.data(), w2.data(), nullptr};
        return dovekCommandUnset(interp, 3, argv, nullptr);
    }
    // Without the unset command, its type rules: a struct goes with its block and fields
    // (its own routine), a field alone is never removed (its struct's member list names it).
    dovekVar* v = dovekGetVar(interp, name, -1);
    // Only a field's own record is refused. A link to a field has a parent and passes on to the
    // plain removal; the struct test on the next line makes the same distinction.
    if (v && dovekVarOwner(v)->type == VT_FIELD && !v->parent) return DOVEK_ERROR;
    if (v && v->type == VT_STRUCT && !v->parent) return dovekStructUnset(interp, name, 0);
    return dovekUnsetVar(interp, name) ? DOVEK_OK : DOVEK_ERROR;
}

}  // namespace

// Works in two steps: the words are first reduced to a target level, an outer name and a local
// name, and then the link is made. On success the interpreter's result is left as it was.
int dovekCommandUpvar(dovekInterp* interp, int argc, char** argv, void*) {
    int nocomplain = 0, counted = 0;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = 1;
        // Words that start with a dash are not counted, but the command name is. "upvar 1 a b"
        // counts 4 and has 3 positional words.
        if (argv[i][0] == '-') continue;
        counted++;
    }
    if (counted < 2) return dovekArgCountError(interp, argc, argv);
    const int current = dovekFrameLevel(interp);
    const int positional = counted - 1;
    // Looks at the first character alone, so an outer variable whose name starts with a digit
    // needs a level word before it when a local name is given as well.
    auto isLevelWord = [](const char* w) { return isdigit((unsigned char)w[0]) || w[0] == '@'; };

    std::string other, local;
    bool localGiven = false;
    int target;
    long levelNumber = 0;
    // A single word is taken as a variable name even if it looks like a level: "upvar 1" links the
    // caller's variable named 1.
    if (positional == 1 || !isLevelWord(argv[1])) {
        // upvar other ?local?: one level up; "::" asks for the global frame.
        other = argv[1];
        if (positional >= 2) {
            local = argv[2];
            localGiven = true;
        }
        target = current - 1;
        if (isGlobalName(other)) {
            target = 0;
            other.erase(0, 2);
        }
        if (!localGiven) local = other;
    } else {
        // upvar N|@N other ?local?
        const char* w = argv[1];
        levelNumber = atol(w[0] == '@' ? w + 1 : w);
        // "@N" counts from the global frame and a plain N counts outward from here. At level 3,
        // "@1" gives level 1 and "1" gives level 2.
        target = w[0] == '@' ? (int)levelNumber : current - (int)levelNumber;
        other = argv[2];
        if (positional >= 3) {
            local = argv[3];
            localGiven = true;
        } else {
            local = other;
        }
    }
    // Going out further than the frames reach ends at the global frame: at level 1, "upvar 5 a b"
    // works out at -4 and becomes 0.
    if (target < 0) target = 0;
    // A record is never named with the global prefix: "::" only addresses the global frame.
    if (isGlobalName(local)) local.erase(0, 2);

    // Must come before the test for an existing local name, because linkElement may choose another
    // name for the link and makes that test itself.
    if (other.find('(') != std::string::npos)
        return linkElement(interp, argv, other, local, localGiven, target);

    dovekCallFrame* here = interp->callframe;
    if (dovekFindVarInFrame(here, local.c_str())) {
        dovekSetErrorMsg(interp, "%s: '%s' already exists at level %i in %s\r\n", argv[0],
                         local.c_str(), current, dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // A prefixed name fits a level word only if the level works out at 0. At level 3, "upvar 3 ::a
    // b" is accepted and "upvar 1 ::a b" is refused.
    if (isGlobalName(other) && target != 0) {
        dovekSetErrorMsg(interp,
                         "%s: Conflict between requested level %i and global var prefix '%s' at level %i in %s\r\n",
                         argv[0], target, other.c_str(), current, dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekCallFrame* frame = frameOfLevel(interp, target);
    if (!frame) {
        // The option silences a missing frame alone; name clashes and prefix conflicts above are
        // reported regardless.
        if (nocomplain) return DOVEK_OK;
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at uplevel %i in %s\r\n", argv[0],
                         other.c_str(), (int)levelNumber, dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string bare = isGlobalName(other) ? other.substr(2) : other;
    dovekVar* t = dovekFindVarInFrame(frame, bare.c_str());
    // A missing target is created empty in its own frame, so a procedure can hand a new variable
    // to its caller.
    if (!t) t = dovekNewVar(frame, bare.c_str(), "");
    if (!t) return DOVEK_ERROR;
    // The target may be a link itself. Its value, type and size are brought up to date first,
    // since they are copied into the new record below.
    if (t->parent) dovekRefreshLink(interp, t);
    dovekVar* link = dovekNewVar(here, local.c_str(), t->val);
    if (!link) return DOVEK_ERROR;
    // Commands test type and flags on the record they are given, so a new link takes them over
    // from its target at once and does not wait for a later refresh.
    link->type = t->type;
    link->is_pointer = t->is_pointer;
    link->is_constant = t->is_constant;
    link->is_protected = t->is_protected;
    link->size = t->size;
    dovekLinkVar(link, t);
    link->changed = 1;
    return DOVEK_OK;
}

// The level word follows upvar's rules: at level 3, "uplevel 1 s" runs s at level 2 and "uplevel
// @1 s" at level 1. The script's own return code is passed on.
int dovekCommandUplevel(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || argc > 3) return dovekArgCountError(interp, argc, argv);
    // Without a level word the script runs in the global frame.
    int target = 0;
    if (argc == 3) {
        const char* w = argv[1];
        target = w[0] == '@' ? atoi(w + 1) : dovekFrameLevel(interp) - atoi(w);
    }
    if (target < 0) target = 0;
    // Unlike frameOfLevel this keeps the last frame reached, whose level goes into the message.
    dovekCallFrame* f = interp->callframe;
    while (f && f->level != target && f->parent) f = f->parent;
    if (!f || f->level != target) {
        dovekSetErrorMsg(interp, "%s: Callframe %i not found at level %i in %s\r\n", argv[0], target,
                         f ? f->level : 0, dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Has to be built before the switch, since its constructor records the current frame. The
    // destructor puts that frame back whatever code the script returns.
    FrameRestore restore(interp);
    interp->callframe = f;
    return dovekEval(interp, argv[argc - 1]);
}

int dovekCommandGlobal(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int n = argc;
    const char* value = nullptr;
    // The option counts only as the last word but one. In "global a b -value 5" the names are a
    // and b, and n drops from 5 to 3.
    if (argc >= 3 && strcmp(argv[argc - 2], "-value") == 0) {
        value = argv[argc - 1];
        n = argc - 2;
    }
    // Catches "global -value 5", where no name is left once the option is taken off.
    if (n < 2) return dovekArgCountError(interp, argc, argv);
    int code = DOVEK_OK;
    for (int i = 1; i < n; i++) {
        const char* name = argv[i];
        // Has to be asked before linking, because upvar creates a missing target and the variable
        // would then seem to have existed.
        bool existed = dovekGetVar(interp, name, 0) != nullptr;
        std::string full = name;
        size_t cut = full.rfind("::");
        // The link is named by what follows the last "::", so "global ns::x" links the global
        // "ns::x" as x.
        std::string local = cut == std::string::npos ? full : full.substr(cut + 2);
        code = linkToGlobal(interp, full, local);
        // The value goes through the new link into the global variable, and only if this call
        // created it. An empty value needs no write, as a new record starts empty.
        if (code == DOVEK_OK && value && *value && !existed) dovekSetVar(interp, local.c_str(), value);
    }
    if (code == DOVEK_OK) {
        dovekSetResult(interp, "1");
        return DOVEK_OK;
    }
    dovekSetErrorMsg(interp, "%s: %s setting variable '%s' at level %i in %s\r\n", argv[0], "Error",
                     argv[1], dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, "0");
    return code;
}

// A static lives in the global frame as "procedure::name" and is linked into each call under its
// short name. "static n 5" in procedure count sets the global "count::n" to 5 on the first call;
// later calls find it there and keep its value.
int dovekCommandStatic(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, "0");
    const char* name = argv[1];
    bool unset = false, nocomplain = false;
    const char* value = nullptr;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-unset") == 0)
            unset = true;
        else if (strcmp(argv[i], "-nocomplain") == 0)
            nocomplain = true;
        else if (i == 2)
            value = argv[i];
    }

    if (unset) {
        dovekVar* v = dovekGetVar(interp, name, -1);
        if (!v) {
            if (nocomplain) return DOVEK_OK;
            dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], name,
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // Only records marked as protected can be removed this way; an ordinary variable is
        // refused, or left alone without a message under -nocomplain.
        if (!v->is_protected) {
            if (nocomplain) return DOVEK_OK;
            dovekSetErrorMsg(interp, "%s: Can't unset non-static variable '%s' at level %i in %s\r\n",
                             argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        v->is_protected = 0;
        int rc = unsetQuietly(interp, name, v->type == VT_STACK);
        if (rc != DOVEK_OK && !nocomplain)
            dovekSetErrorMsg(interp, "%s: Failed to unset '%s' at level %i in %s\r\n", argv[0], name,
                             dovekFrameLevel(interp), dovekProcName(interp));
        return rc;
    }

    dovekCallFrame* here = interp->callframe;
    // Outside a named procedure there is nothing to prefix or link, and the static is the global
    // variable of that name itself.
    bool inProc = here && here->level > 0 && here->name;
    std::string globalName = inProc ? std::string(here->name) + "::" + name : std::string(name);
    std::string globalRef = "::" + globalName;
    // Read before linking, which would create the record; the answer later decides whether the
    // initial value is stored.
    bool existed = dovekGetVar(interp, globalRef.c_str(), 0) != nullptr;
    if (inProc) {
        // Linked already (the same static met again in this call): keep that link.
        dovekVar* local = dovekFindVarInFrame(here, name);
        dovekVar* global = dovekGetVar(interp, globalRef.c_str(), 0);
        // Compares the ends of both chains and also wants a parent on the local record. An
        // unrelated local variable of the same name fails this, and linkToGlobal then reports it
        // as already existing.
        bool linked = local && global && local->parent && dovekVarOwner(local) == dovekVarOwner(global);
        if (!linked) {
            int rc = linkToGlobal(interp, globalName, name);
            if (rc != DOVEK_OK) return rc;
        }
    }
    int code = DOVEK_OK;
    if (!existed) {
        code = runSet(interp, name, "");
        if (code == DOVEK_OK && value) code = runSet(interp, name, value);
        // The empty set above leaves its own result, so "0" is put back when no value was given.
        if (!value) dovekSetResult(interp, "0");
    } else {
        dovekVar* g = dovekGetVar(interp, globalRef.c_str(), 0);
        // Only a plain variable can be met again as a static. With -nocomplain the message is
        // dropped, but the error code is still returned.
        if (g && g->type != VT_AUTO) {
            if (!nocomplain)
                dovekSetErrorMsg(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n",
                                 argv[0], name, dovekTypeName(g->type), dovekFrameLevel(interp),
                                 dovekProcName(interp));
            code = DOVEK_ERROR;
        }
    }
    // The static is protected in both records, so `is_static`, `clear` and `static -unset`
    // see it the same way from the first call on.
    if (dovekVar* g = dovekGetVar(interp, globalRef.c_str(), 0)) g->is_protected = 1;
    if (dovekVar* local = dovekFindVarInFrame(here, name)) local->is_protected = 1;
    return code;
}
