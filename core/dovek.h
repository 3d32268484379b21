// The interpreter core: the interpreter record, the command table, call frames and
// variables, results and error reporting, array elements, and text substitution.
//
// Conventions that every module relies on:
// - Text is 8-bit and NUL-terminated. Heap strings handed out by these routines are made
//   with malloc and freed by the caller with free() unless a routine says "borrowed".
// - Handlers get writable words (argv) that belong to the evaluator for the call.
// - Failures travel as result codes (dovekResultCode), never as exceptions across commands.
//   Real faults (a checked memory access that fails, a failed assertion of the core) are the
//   C++ exception dovekFault; the catch-alls turn it into a report and code 1.
// - A variable record is one heap object owned by its frame; it never moves. A link record
//   (upvar, global, static, element links) points at its target through `parent`, a weak
//   reference that the core clears when the target is freed (see dovekLinkVar).
#pragma once
#include <cstddef>
#include <stdexcept>

#include "core/globals.h"

class Stack;
class hash_table;
class KeyValueList;

struct dovekInterp;
struct dovekCallFrame;
struct dovekVar;

// ---------------------------------------------------------------------------------------
// Result codes

enum dovekResultCode {
    DOVEK_OK = 0,
    DOVEK_ERROR = 1,
    DOVEK_RETURN = 2,
    DOVEK_BREAK = 3,
    DOVEK_CONTINUE = 4,
    DOVEK_EXIT = 5,
    DOVEK_STOP = 6,
    DOVEK_GOTO = 7,
    DOVEK_DEFINED = 8
};

// The result tag that marks the interpreter's result as a dict's key-value list.
constexpr int DOVEK_TAG_DICT = 7;

// ---------------------------------------------------------------------------------------
// Commands

// A command handler: argv[0] is the command name as written; argv is borrowed for the call.
// The handler leaves its result in the interpreter (dovekSetResult) and answers a result code.
typedef int (*dovekCmdFunc)(dovekInterp* interp, int argc, char** argv, void* privdata);

// One parameter of a procedure.
struct dovekProcParam {
    int items;     // 1: a name alone; 2: a name with a default
    char* name;    // owned
    char* defval;  // owned; used when items is 2
};

// A procedure's record, shared by its command entry, its aliases and every running call.
struct dovekProcData {
    char* arglist;            // copy of the argument-list text as written
    char* body;               // copy of the body text; NULL for a procedure without a body
    int count;                // number of parameters
    dovekProcParam* params;   // count entries (malloc'd)
    // Bookkeeping of the core: calls in progress hold the record (dovekRetainProcData), so
    // removing the last command entry while the procedure runs frees it only when the last
    // call ends.
    int running;
    int orphaned;
};

enum dovekCmdKind { DOVEK_CMD_BUILTIN = 0, DOVEK_CMD_PROC = 1 };

// One entry of the command table. Entries move when the table changes: never keep a
// dovekCmd* across a registration or removal.
struct dovekCmd {
    char* name;             // owned copy
    dovekCmdFunc func;      // handler
    void* privdata;         // NULL for built-in and plug-in commands; a dovekProcData for procs
    unsigned short kind;    // dovekCmdKind
};

// ---------------------------------------------------------------------------------------
// Variables and call frames

enum dovekVarType {
    VT_AUTO = 0,
    VT_CONST = 1,
    VT_ARRAY = 2,
    VT_STRUCT = 3,
    VT_FIELD = 4,
    VT_POINTER = 5,
    VT_VARIANT = 6,
    VT_DICT = 7,
    VT_STACK = 8,
    VT_UNKNOWN = 9,
    VT_LIST = 10
};

// Names of the type codes; entry 11 is "error" (dovekTypeName answers it for any code out
// of range).
extern const char* const _type_name[12];

struct dovekVar {
    char* val;                  // value text, owned, never NULL for a live record
    char* name;                 // owned
    int type;                   // dovekVarType
    int size;                   // binary length / struct block size / field width
    unsigned char is_pointer;   // set on struct fields
    unsigned char is_constant;  // assignment refused by the commands
    unsigned char is_protected; // start-up constants and statics; `clear` leaves them
    unsigned char ignore_case;  // array subscripts matched without regard to case
    KeyValueList* list;         // member list of a struct (owned by the struct's root)
    unsigned char variant[16];  // never set
    int level;                  // level of the frame in which the record was made
    dovekVar* parent;           // link target (weak: cleared when the target is freed)
    Stack* stack;               // stack of a stack variable (owned unless a link)
    hash_table* table;          // element table of an array or dict (owned unless a link)
    dovekVar* next;             // next record in the frame's list
    unsigned char changed;      // set on every assignment; `vwait` polls it
    char* subscript;            // owned element key of a link to an array element
    // Weak-link bookkeeping (core only): the records whose parent is this record, chained
    // through their link_next.
    dovekVar* links;
    dovekVar* link_next;
    // Length cache of dovekAppendVal (core only): the length of the value text while val is
    // still text_block, so appends do not measure the whole text again.
    char* text_block;
    size_t text_len;
};

struct dovekCallFrame {
    int level;                  // 0 for the global frame; a procedure's frame is caller + 1
    int argc;                   // word count of the command being run in this frame
    char** argv;                // its words, borrowed from the evaluator
    dovekVar* variables;        // head of the variable list, newest first
    dovekCallFrame* parent;     // the frame below (NULL for the global frame)
    char* name;                 // owned procedure name while a procedure runs; NULL at root
};

// ---------------------------------------------------------------------------------------
// The interpreter record

struct dovekInterp {
    int level;                  // always 0 (printed by some "at level" texts)
    dovekCallFrame* callframe;  // current call frame
    dovekCmd* commands;         // the command table, sorted by name
    int count;                  // number of entries
    unsigned short sorted;      // 1 while sorted; 0 during a re-sort (lookups find nothing)
    char* result;               // current result text, owned; NULL = absent
    int result_len;             // byte length of the result (exact for binary results)
    unsigned int cmd_counter;   // commands dispatched (read and reset by `cmdcount`)
    char* traced_line;          // last command line written by the tracer, owned
    unsigned short trace_on;    // tracing switched on by `trace`
    char** trace_filter;        // command names or patterns to trace ("*" = all)
    int trace_filter_count;
    unsigned short watch_on;    // watching switched on by `watch`
    char** watch_list;          // names of watched variables
    int watch_count;
    int nested_code;            // result code of the last command run inside [ ]
    int result_tag;             // DOVEK_TAG_DICT when the result is a dict's key-value list
    // Core only:
    int cmd_capacity;           // slots allocated in `commands`
    dovekCallFrame* root;       // the global frame made by dovekInitInterp
};

// The level of the current call frame (0 at the top), as the "at level %i" texts print it.
inline int dovekFrameLevel(const dovekInterp* interp) {
    return interp && interp->callframe ? interp->callframe->level : 0;
}

// The interpreter most recently initialised.
extern dovekInterp* _pglobal_interp;

// ---------------------------------------------------------------------------------------
// Faults

// A real fault (a refused memory access, a broken invariant). Thrown by checked helpers and
// the evaluation-depth guard's callers; caught by the catch-alls, which report it with
// dovekReportException and fail with code 1.
class dovekFault : public std::runtime_error {
 public:
    explicit dovekFault(const char* what) : std::runtime_error(what) {}
};

// ---------------------------------------------------------------------------------------
// Interpreter record and command table

// interp must be zeroed. Makes the root frame, an empty table and an empty result; sets
// _pglobal_interp. Answers 0 (1 when the root frame cannot be made).
int dovekInitInterp(dovekInterp* interp);
// Tears an interpreter down (child and private interpreters) and zeroes it. Answers 0.
int dovekFreeInterp(dovekInterp* interp);

// Replaces the result. text NULL: the result becomes absent (NULL). len < 1: a copy of the
// NUL-terminated text. len >= 1: exactly len bytes (NULs included) plus a terminator.
// Answers 0.
int dovekSetResult(dovekInterp* interp, const char* text, int len = 0);
// dovekSetResult(interp, ""), without the call where a result block exists.
inline void dovekClearResult(dovekInterp* interp) {
    if (interp && interp->result) {
        interp->result[0] = 0;
        interp->result_len = 0;
    } else {
        dovekSetResult(interp, "");
    }
}
// The result text, or "" when it is absent (borrowed).
inline const char* dovekResultText(const dovekInterp* interp) {
    return interp && interp->result ? interp->result : "";
}

// 0 registered; DOVEK_DEFINED (8) a command of that name exists; 1 NULL name or no memory.
// One leading "::" is stripped from the name.
int dovekRegisterCommand(dovekInterp* interp, const char* name, dovekCmdFunc func,
                         void* privdata, int kind);
// The entry (borrowed; valid until the table changes) or NULL. One leading "::" is ignored.
dovekCmd* dovekGetCommand(dovekInterp* interp, const char* name);
// 1-based index of name in a sorted table, or 0. One leading "::" is ignored.
int dovekFindCommand(dovekCmd* table, int count, const char* name);
// The table's order: unsigned byte order of the names (-1, 0, 1).
int dovekCompareCommands(const void* a, const void* b);
// 1 removed, 0 not found or NULL name. Frees the procedure data when no other entry and no
// running call holds it. One leading "::" is stripped.
int dovekUnregisterCommand(dovekInterp* interp, const char* name);
// Name of the first entry (table order) bound to func, or NULL (borrowed).
const char* dovekFindCommandByHandler(dovekInterp* interp, dovekCmdFunc func);
// Number of entries whose private data is pd.
int dovekCountCommandsWithProc(dovekInterp* interp, const dovekProcData* pd);
// Removes every entry bound to func: 1 done (also when none), 0 for a NULL handler.
int dovekUnregisterCommandsByHandler(dovekInterp* interp, dovekCmdFunc func);
// Frees every entry, its procedure data and the array. 0 (1 for a NULL interpreter).
int dovekFreeCommands(dovekInterp* interp);
// Name of the procedure running in the current frame, or "root" (borrowed).
const char* dovekProcName(dovekInterp* interp);

// Procedure records. dovekNewProcData makes an empty record (all zero); dovekFreeProcData
// frees it with its texts and parameters. A running call brackets its use with
// Retain/Release so that removal during the call cannot free the body being evaluated.
dovekProcData* dovekNewProcData();
void dovekFreeProcData(dovekProcData* pd);
void dovekRetainProcData(dovekProcData* pd);
void dovekReleaseProcData(dovekProcData* pd);

// Teardown helper: removes a variable of the current frame whatever its flags (an array
// first loses its table), through the `unset` command's handler when it exists.
void dovekForceUnsetVar(dovekInterp* interp, const char* name);

// ---------------------------------------------------------------------------------------
// Evaluator

// Appends one record to the trace log file: the time (UTC) and the count words, each
// quoted. Nothing for NULL words; a failed write is ignored.
void dovekTraceLog(const char* filename, char** argv, int argc);

// Runs a script text. NULL or empty text: answers 0 and leaves the result alone.
// wordsOnly: substitutes the first command line and answers its words joined as the result.
// keepVars: a variable reference gives "$name" instead of its value.
int dovekEval(dovekInterp* interp, const char* text, int wordsOnly = 0, int keepVars = 0);

// Remaining native stack is checked on every nested evaluation; when less than this many
// bytes remain the evaluation fails with a report instead of overflowing.
constexpr size_t DOVEK_STACK_RESERVE = 256 * 1024;
// 1 when less than DOVEK_STACK_RESERVE bytes of the calling thread's stack remain: the
// recursive resolvers stop going deeper then, as the evaluator does.
int dovekNativeStackLow();

// ---------------------------------------------------------------------------------------
// Variables and call frames (names beginning with "::" mean the global frame)

// Frame at level (below 0 taken as 0), walking outward from the current frame.
dovekCallFrame* dovekFrameAtLevel(dovekInterp* interp, int level);
// Pushes a new frame (level = current + 1, no variables, no name) and makes it current.
dovekCallFrame* dovekPushCallFrame(dovekInterp* interp);
// Pops the current frame, freeing its name and every variable (structs first).
void dovekDropCallFrame(dovekInterp* interp);

// level -1: the current frame; any other level: the global frame; a name beginning with
// "::" always means the global frame (the "::" is removed). A link record found is
// refreshed from its target first. Borrowed record or NULL.
dovekVar* dovekGetVar(dovekInterp* interp, const char* name, int level = -1);
// First record (newest first) whose name matches a "*"/"?" pattern; level -1 = current frame
// unless the pattern begins with "::" (then the global frame).
dovekVar* dovekGetVarGlob(dovekInterp* interp, const char* pattern, int nocase, int level);
// A record of one frame by exact name, without refreshing links.
dovekVar* dovekFindVarInFrame(dovekCallFrame* frame, const char* name);

// 0 ok, 1 failure (see the variable rules). A fourth argument is accepted and ignored.
int dovekSetVar(dovekInterp* interp, const char* name, const char* value, int ignored = 0);
// dovekSetVar for a caller that has just looked the name up: v is what
// dovekGetVar(interp, name, -1) answered, with nothing run since (NULL: no such variable).
int dovekSetVarFound(dovekInterp* interp, dovekVar* v, const char* name, const char* value);
// 1 removed, 0 not found or refused (only auto, struct and field records are removed).
int dovekUnsetVar(dovekInterp* interp, const char* name);
// 0 ok, 1 failure ("const: Variable '%s' already exists ..." without replace).
int dovekCreateConst(dovekInterp* interp, const char* name, const char* value,
                     unsigned char is_protected, int replace);
int dovekVarExists(dovekInterp* interp, const char* name);
int dovekSetVarType(dovekInterp* interp, const char* name, int type);
int dovekSetVarSize(dovekInterp* interp, const char* name, int size);
int dovekSetVarIsPointer(dovekInterp* interp, const char* name, int on);
// Copies var's value into every record along its parent chain (marking each changed).
void dovekPropagateLinksChain(dovekVar* var);
inline void dovekPropagateLinks(dovekVar* var) {
    if (var && !var->parent) {
        var->changed = 1;  // no link to pass the value along
        return;
    }
    dovekPropagateLinksChain(var);
}
// 1 when text (after an optional "$") looks like name(subscript).
int dovekIsArrayRef(const char* text);
// Class of a value ("empty", "float", "hexint", "binary", "octal", "integer", "int64",
// "list", "sci", "string") into out; 0 when value is NULL or outSize < 256.
int dovekValueType(const char* value, char* out, int outSize);
const char* dovekTypeName(int type);

// Record management for commands that make records themselves (upvar, struct, stack ...).
// dovekNewVar makes a zeroed record with copies of name and value (NULL value -> "") at the
// head of frame's list, with level = the frame's level. NULL when no memory.
dovekVar* dovekNewVar(dovekCallFrame* frame, const char* name, const char* value);
// Detaches var from frame's list (1 done, 0 not in that frame).
int dovekDetachVar(dovekCallFrame* frame, dovekVar* var);
// Frees a detached record: clears every link that points at it, leaves its own target, and
// frees its value, name, subscript and (unless it is a link) its table and stack.
void dovekFreeVar(dovekVar* var);
// Replaces a record's value with a copy of text (NULL -> ""); 0 ok, 1 no memory.
int dovekAssignVal(dovekVar* var, const char* text);
// Appends n bytes of text to a record's value text, growing its block geometrically, so a
// series of appends costs time in proportion to what is appended. 0 ok, 1 no memory (the
// value stays as it was).
int dovekAppendVal(dovekVar* var, const char* text, size_t n);

// Links: makes link point at target (a weak reference that the core clears when target is
// freed). A link record's own table, stack and list stay NULL: reach them through
// dovekVarTable, dovekVarStack and dovekVarMembers, which follow the chain to its owner.
void dovekLinkVar(dovekVar* link, dovekVar* target);
void dovekUnlinkVar(dovekVar* link);
// The record at the end of var's parent chain (var itself when it is no link).
dovekVar* dovekVarOwner(dovekVar* var);
hash_table* dovekVarTable(dovekVar* var);
Stack* dovekVarStack(dovekVar* var);
KeyValueList* dovekVarMembers(dovekVar* var);
// Makes a link's value equal its target's current value (an element link: the element's).
void dovekRefreshLink(dovekInterp* interp, dovekVar* var);

// ---------------------------------------------------------------------------------------
// Results, errors and exceptions

// Name of a result code ("ok" .. "defined"); for 0..8 also sets ::errorCode. Other codes:
// "Unhandled error".
const char* dovekResultName(dovekInterp* interp, int code);
// Text of a core error code 0..7 ("No error" .. "Error"); NULL out of range.
const char* dovekErrorText(int code);
// The one reporter: records ::errorMsg and prints per the quiet/on_error/verbose rules.
// Answers 1, or 0 when on_error is running or handled the report.
int dovekSetErrorMsg(dovekInterp* interp, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// 1 when the script defines `on_error` and it ran.
int dovekCallOnError(dovekInterp* interp);
// Records a core error (codes 0..7) in ::errorCode and ::errorMsg.
void dovekSetErrorCode(dovekInterp* interp, int code, const char* where);
// Wrong argument count: prints the argument table, answers 6 (or the help command's code
// when the last word is "/?" or "--help"; 1 for argc < 1). topic is ignored.
int dovekArgCountError(dovekInterp* interp, int argc, char** argv, const char* topic = nullptr);
// 1 when the last dovekSetErrorMsg call printed its message text.
int dovekLastReportPrinted();
// Prints "\r\nException in '%s' at line %li" (+ " (%s)") while verbose or debug is on.
void dovekReportException(const char* where, const char* detail);

// ---------------------------------------------------------------------------------------
// Array elements

// 1 found (value borrowed), 0 not. name may start with "$"; "::" selects the global frame.
int dovekGetArrayElement(dovekInterp* interp, const char* name, const char* subscript,
                         char** value, int nocase);
int dovekGetArrayElementByRef(dovekInterp* interp, const char* ref, char** value, int nocase);
// 0 ok, 1 failure.
int dovekSetArrayElement(dovekInterp* interp, const char* name, const char* subscript,
                         const char* value, int reserved = 0, unsigned char is_protected = 0,
                         unsigned char nocase = 0);
int dovekSetArrayElementByRef(dovekInterp* interp, const char* ref, const char* value,
                              int reserved = 0, unsigned char is_protected = 0,
                              unsigned char nocase = 0);
dovekVar* dovekGetArrayVarByRef(dovekInterp* interp, const char* ref);
// New heap string or NULL: the value of "$name(subscript)" (subscript may be a reference).
char* dovekExpandArrayRefs(dovekInterp* interp, const char* ref);
int dovekSetConst(dovekInterp* interp, const char* name);
int dovekClearConst(dovekInterp* interp, const char* name);
int dovekSetArrayNocase(dovekInterp* interp, const char* name);

// ---------------------------------------------------------------------------------------
// Substitution and indirect references

// New heap string, or NULL after a failure.
char* dovekSubst(dovekInterp* interp, const char* text, int doVars, int doCmds, int unescape);
// New heap string: text with its references resolved; NULL for NULL or empty text.
char* dovekResolveVarRef(dovekInterp* interp, const char* text);
// New heap string or NULL: the value of the variable a reference names.
char* dovekDerefVarName(dovekInterp* interp, const char* ref);
// The interpreter's result text (borrowed) holding the value, or NULL.
const char* dovekGetVarByRef(dovekInterp* interp, const char* ref);

// ---------------------------------------------------------------------------------------
// Routines of the command modules that the core calls (defined there). The core refers to
// them weakly, so it links and works without them (each call site has a fallback); a
// definition binds only when its object file is linked in for another reason (the
// registration table, another caller), so keep each one in the file of a registered
// command, with exactly these signatures.

int dovekCommandExec(dovekInterp*, int, char**, void*);        // exec, @ (autoexec fallback)
int dovekCommandUnset(dovekInterp*, int, char**, void*);       // unset (teardown)
int dovekCommandHelp(dovekInterp*, int, char**, void*);        // help (wrong-argument "/?")
int dovekCommandVars(dovekInterp*, int, char**, void*);        // vars (step prompt)
int dovekCommandStructItem(dovekInterp*, int, char**, void*);  // -> (field reads)
// The set engine: value NULL reads; verbose 0 prints nothing. Leaves the value in the result.
int dovekSetEngine(dovekInterp* interp, const char* name, const char* value, int verbose);
// A dict variable's string form (new heap string) or NULL.
char* dovekDictToString(dovekInterp* interp, dovekVar* var);
// Struct release (0 released, 1 failure) and member read (new heap string or NULL).
int dovekStructUnset(dovekInterp* interp, const char* name, int complain);
char* resolveStructMember(dovekInterp* interp, const char* structName, const char* member);
// API ready
