// Structs: fixed-layout records in raw memory, and three small companion commands.
//
// A struct is a zeroed heap block plus variable records in one frame: the root (type
// struct, value the block's address as unsigned decimal text, size the block's size, a
// member list whose integer keys are the identities of the field records) and one field
// record per field (type field, named struct + "." + field, value the field's address,
// size its width). Fields lie back to back in declaration order and hold text, zero-padded.
//
// Memory safety: the block is registered with the checked-access registry as owned by the
// root record, and it is freed only through that record. Every read or write through a
// field's address text, and every copy or clear through an address text, goes through the
// registry's checked access, bounded by the field's width; an address that does not lie in
// a live block is refused, never followed.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/language/debug.h"
#include "commands/language/pointers.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "core/memcheck.h"
#include "support/crtnum.h"
#include "support/kvlist.h"
#include "support/strings.h"

namespace {

// Creates, reads, writes, copies, clears and releases structs whose fields are ordinary variable
// records pointing into one memory block. dovekCommandStruct picks the subcommand; a declaration
// goes through structDeclare, which checks the field lines, and then dovekStructCreate, which
// builds the block and the records. Later access starts from a name, follows links to the owning
// record, finds the field in its member list and moves bytes through the checked memory calls. The
// member list holds bare pointers to records that live in a call frame, so release has to take
// list, frame and block apart in a fixed order. The last few commands evaluate field text or other
// text, compare strings and set the result.
bool isGlobalName(const char* name) { return name && name[0] == ':' && name[1] == ':'; }

// The frame a name addresses ("::" = the global frame) and the name without the "::".
dovekCallFrame* frameOf(dovekInterp* interp, const char*& name) {
    // The name is a reference and is moved past the "::" in place, so the caller goes on with the
    // bare name: "::cfg" becomes "cfg" and the frame is the global one. A caller that needs the
    // full name later must keep its own copy.
    if (isGlobalName(name)) {
        name += 2;
        return interp->root ? interp->root : dovekFrameAtLevel(interp, 0);
    }
    return interp->callframe;
}

// The member record a member-list node names.
dovekVar* memberOf(const KeyValueNode* n) {
    // An integer key is the record's pointer stored as a number, so it is valid only while that
    // record is alive. A null node or a key of another kind gives NULL, which callers must test
    // for.
    return n && n->key.is_int() ? reinterpret_cast<dovekVar*>(n->key.word()) : nullptr;
}

// The record that owns a struct as seen through name (a link leads to its owner): a
// struct root with a value, a size of 1 or more and a member list; else NULL.
dovekVar* structOwner(dovekVar* v) {
    if (!v) return nullptr;
    dovekVar* o = dovekVarOwner(v);
    // dovekStructUnset empties the value and drops the member list before it frees the root, so a
    // root that is partly released no longer passes this test. A caller that gets a record back
    // may use its list without a further check.
    if (!o || o->type != VT_STRUCT || !o->val || !*o->val || o->size < 1 || !o->list)
        return nullptr;
    return o;
}

// The answer is NULL both for an unknown name and for a variable that is not a usable struct, so a
// caller cannot tell the two apart from it.
dovekVar* structByName(dovekInterp* interp, const char* name) {
    return structOwner(dovekGetVar(interp, name, -1));
}

// The text after the last occurrence of sep (the whole text when there is none).
const char* afterLast(const char* text, const char* sep) {
    const char* cut = text;
    size_t n = strlen(sep);
    // The search resumes after each match, so cut ends up behind the last one: "a::b::c" with "::"
    // moves cut to "b::c" and then to "c". A sep of length zero would never advance, so it must
    // not be empty.
    for (const char* q = text; (q = strstr(q, sep)); q += n) cut = q + n;
    return cut;
}

// The field part of a reference as `->` reads it: cut after the last "::", then after
// the last ".".
std::string itemFieldName(const char* word) { return afterLast(afterLast(word, "::"), "."); }

// A member's name as `->` compares it: cut after its last ":", then after its last ".".
std::string memberShortName(const dovekVar* m) {
    return afterLast(afterLast(m->name ? m->name : "", ":"), ".");
}

// The member that `->` means by field, with a non-zero address; NULL when none.
dovekVar* findItemMember(dovekVar* owner, const std::string& field) {
    // The first match in list order wins. Only the last part of a name is compared, so members
    // "s.a.x" and "s.b.x" both answer to "x" and the earlier one is returned.
    for (KeyValueNode* n = owner->list->head; n; n = n->next) {
        dovekVar* m = memberOf(n);
        if (!m || !m->name) continue;
        if (memberShortName(m) == field && dovekMemParseAddress(m->val) != 0) return m;
    }
    return nullptr;
}

// The text held by a field: up to its width or its first zero byte. Throws dovekFault
// when its address does not lie, with the whole width, in a live block.
std::string readField(const dovekVar* m) {
    // A width below 1 gives empty text without touching memory, so a bad address is not noticed in
    // that case. Callers must be ready for the throw in all others.
    if (m->size < 1) return std::string();
    return dovekMemReadTextChecked(dovekMemParseAddress(m->val), (size_t)m->size, "bad address");
}

std::string ulongText(unsigned long v) { return std::to_string(v); }

// Removes the first node of a list (the member list owns no strings).
void popHead(KeyValueList* list) {
    KeyValueNode* n = list->head;
    if (!n) return;
    list->head = n->next;
    // When the last node goes, tail must be cleared as well, or it would still point at the node
    // deleted below. The count is kept in step for the same reason. The record named by the key is
    // left alone; freeing it is the caller's task.
    if (!list->head) list->tail = nullptr;
    list->count--;
    delete n;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// ---- struct unset ------------------------------------------------------------------------

int structUnsetCommand(dovekInterp* interp, int argc, char** argv) {
    // Options are gathered in a pass of their own before any name is handled, so "struct unset a*
    // -glob" applies -glob to the name in front of it. The second pass then skips the option words
    // and treats the rest as names or patterns.
    static const char* const options[] = {"-nocomplain", "-const", "-nocase", "-glob"};
    auto isOption = [&](const char* w) {
        for (const char* o : options)
            if (strcmp(w, o) == 0) return true;
        return false;
    };
    int complain = 1, allowConst = 0, nocase = 0, glob = 0;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-nocomplain") == 0) complain = 0;
        else if (strcmp(argv[i], "-const") == 0) allowConst = 1;
        else if (strcmp(argv[i], "-nocase") == 0) nocase = 1;
        else if (strcmp(argv[i], "-glob") == 0) glob = 1;
    }
    int code = 0;
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        if (isOption(w)) continue;
        if (!glob) {
            // Without -glob the word goes to dovekStructUnset as it stands, with any "::" still on
            // it, because that function picks the frame itself.
            int rc = dovekStructUnset(interp, w, complain);
            if (rc != 0 && complain) {
                dovekSetErrorMsg(interp, "%s %s: Error unsetting '%s' at level %i in %s\r\n",
                                 argv[0], argv[1], w, dovekFrameLevel(interp), dovekProcName(interp));
                return rc;
            }
            // With -nocomplain a failure does not stop the loop, so the command's code is that of
            // the last name handled and not of the first one that failed.
            code = rc;
            continue;
        }
        const char* pattern = w;
        bool global = isGlobalName(pattern);
        // This also strips the "::" from pattern, since the names in the frame are matched without
        // it. Whether it was there is noted first in global, because it cannot be told afterwards.
        dovekCallFrame* frame = frameOf(interp, pattern);
        // The names are taken first: releasing a struct removes its field records too.
        std::vector<std::string> names;
        for (dovekVar* v = frame ? frame->variables : nullptr; v; v = v->next)
            if (v->name && WildcardMatch(v->name, pattern, nocase)) names.push_back(v->name);
        for (const std::string& name : names) {
            // Each name is looked up again because an earlier round may have freed the record.
            // With pattern "p*" and a struct p with field a, releasing "p" also removes "p.a",
            // which is still in the list of names.
            dovekVar* v = dovekFindVarInFrame(frame, name.c_str());
            if (!v) continue;  // released with a struct matched before it
            // A field record goes with its struct (the pattern that matches a struct's
            // name matches its fields too); on its own it is never released.
            if (v->type == VT_FIELD && !v->parent) continue;
            // A constant ends the whole command, not just this name: names later in the list stay
            // untouched. With -nocomplain that end counts as success, with "0" as the result.
            if (v->is_constant && !allowConst) {
                dovekSetResult(interp, "0");
                if (!complain) return 0;
                dovekSetErrorMsg(interp,
                                 "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n",
                                 argv[0], w, name.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            // The prefix is put back so that dovekStructUnset chooses the global frame again; the
            // bare name would be sought in the current frame.
            std::string full = global ? "::" + name : name;
            int rc = dovekStructUnset(interp, full.c_str(), complain);
            if (rc != 0 && complain) {
                dovekSetErrorMsg(interp, "%s %s: Error unsetting '%s' at level %i in %s\r\n",
                                 argv[0], argv[1], w, dovekFrameLevel(interp), dovekProcName(interp));
                return rc;
            }
            code = rc;
        }
    }
    return code;
}

// ---- struct copy, clear, size ------------------------------------------------------------

int structCopyCommand(dovekInterp* interp, int argc, char** argv) {
    // The target must be a struct variable, while the source may be a struct variable or the text
    // of an address. Both ends are settled before any byte moves, so a refused copy leaves the
    // target as it was.
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    const char* target = argv[2];
    const char* source = argv[3];
    dovekVar* t = dovekGetVar(interp, target, -1);
    if (!t) {
        dovekSetErrorMsg(interp, "struct copy: Target struct '%s' does not exist at level %i in %s\r\n",
                         target, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    auto invalidTarget = [&]() {
        dovekSetErrorMsg(interp, "struct copy: Invalid target struct '%s' at level %i in %s\r\n",
                         target, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    auto invalidSource = [&]() {
        dovekSetErrorMsg(interp, "struct copy: Invalid source struct '%s' at level %i in %s\r\n",
                         source, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    // A link is followed to the record that owns the struct, so the copy lands in the shared block
    // and is seen under each name that leads to it.
    dovekVar* to = dovekVarOwner(t);
    if (to->type != VT_STRUCT || !to->val || !*to->val || to->size < 1) return invalidTarget();
    size_t targetSize = (size_t)to->size;

    uintptr_t from = 0;
    // A variable name takes precedence over an address. If the text names a variable that is not a
    // struct, the copy is refused and the text is not tried as an address.
    dovekVar* s = dovekGetVar(interp, source, -1);
    if (s) {
        dovekVar* so = dovekVarOwner(s);
        if (so->type != VT_STRUCT || !so->val || !*so->val || so->size < 1) return invalidSource();
        // Only equal sizes are accepted: a 30-byte source does not go into a 32-byte target. The
        // layouts are not compared, so two structs of 30 bytes with different fields can be copied
        // and the bytes are then read by the target's own widths.
        if (so->size != to->size) {
            dovekSetErrorMsg(interp,
                             "struct copy: Source struct (%li) differs from target (%li) at level %i in %s\r\n",
                             (long)so->size, (long)to->size, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // The source's own block, never the address its text shows.
        from = reinterpret_cast<uintptr_t>(dovekMemBlockOf(so));
        if (!from) return invalidSource();
    } else {
        // A raw address carries no size, so the target's size decides how many bytes are read.
        // dovekMemCopy refuses the copy when that range does not lie in a live block.
        from = dovekMemParseAddress(source);
        if (!from) return invalidSource();
    }
    size_t blockSize = 0;
    uintptr_t into = reinterpret_cast<uintptr_t>(dovekMemBlockOf(to, &blockSize));
    // The registered block must hold the full recorded size. Since this proves the target's range,
    // a failure of the copy below is reported against the source.
    if (!into || blockSize < targetSize) return invalidTarget();
    if (!dovekMemCopy(into, from, targetSize)) return invalidSource();
    dovekSetResult(interp, std::to_string((long)targetSize).c_str());
    return DOVEK_OK;
}

// Sets a struct's block or a single field to zero bytes; the records, names and widths stay. A
// missing variable, a zero address, a size below 1 and a refused write all end in the same error
// message.
int structClearCommand(dovekInterp* interp, int argc, char** argv) {
    const char* name = argv[2];
    (void)argc;
    dovekVar* v = dovekGetVar(interp, name, -1);
    uintptr_t at = v ? dovekMemParseAddress(v->val) : 0;
    bool done = false;
    if (v && at && v->size > 0) {
        dovekVar* o = dovekVarOwner(v);
        size_t blockSize = 0;
        // For a struct the block is looked up by its owner, so the length can be limited by what
        // was really allocated. If the variable's size were 40 and the block 32 bytes, 32 would be
        // cleared.
        void* block = o->type == VT_STRUCT ? dovekMemBlockOf(o, &blockSize) : nullptr;
        if (block) {
            // A struct's own block (whatever its value text has become).
            size_t n = (size_t)v->size < blockSize ? (size_t)v->size : blockSize;
            done = dovekMemSet(reinterpret_cast<uintptr_t>(block), 0, n) != 0;
        } else {
            // Another kind of variable, such as a field, is cleared through the address in its
            // value: a field of width 10 loses its own 10 bytes and its neighbours keep theirs.
            done = dovekMemSet(at, 0, (size_t)v->size) != 0;
        }
    }
    if (!done) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n",
                         "struct clear", name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return DOVEK_OK;
}

// Reports the size field of whatever variable the name finds, so it works for a single field as
// well as for a whole struct. It changes nothing.
int structSizeCommand(dovekInterp* interp, char** argv) {
    dovekVar* v = dovekGetVar(interp, argv[2], -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", "struct size",
                         argv[2], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The size field is 32 bits wide, written unsigned.
    dovekSetResult(interp, ulongText((unsigned long)(unsigned int)v->size).c_str());
    return DOVEK_OK;
}

// ---- Declaration ---------------------------------------------------------------------------

int structDeclare(dovekInterp* interp, int argc, char** argv) {
    // Two forms share this code: "struct create name ?size? body" and "struct name ?size? body".
    // The word create moves the arguments along by one, which is why the counts and indexes below
    // come in pairs.
    bool create = str_icmp(argv[1], "create") == 0;
    if (create && argc < 4) return dovekArgCountError(interp, argc, argv);
    std::string init;
    bool haveInit = false;
    for (int i = 3; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-init") == 0) {
            init = argv[i + 1];
            haveInit = true;
            // Taking the option and its text off the count lets the rest work as if they had not
            // been given. In "struct p {a 10} -init x" argc drops from 5 to 3, so argv[argc - 1]
            // is the body again.
            argc -= 2;
            break;
        }
    }
    if (argc < (create ? 4 : 3)) return dovekArgCountError(interp, argc, argv);
    const char* name = create ? argv[2] : argv[1];
    // The check comes before parsing and allocation, so an existing variable is never turned into
    // a struct by a declaration. The message appears only in verbose mode, but the error code is
    // returned either way.
    if (dovekVarExists(interp, name)) {
        if (_option_verbose)
            dovekSetErrorMsg(interp, "%s: Variable '%s' already exists at level %i in %s\r\n",
                             "struct", name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    long declared = 0;
    // The argument count alone tells whether a size was given: "struct create p 32 body" has 5
    // words, and without the 32 it has 4. A size of zero or less counts as not given, since the
    // later tests look only at values above the fields' sum or above 0.
    if (create && argc == 5) declared = crt_atoi(argv[3]);
    if (!create && argc == 4) declared = crt_atoi(argv[2]);
    const char* body = argv[argc - 1];

    char** lines = nullptr;
    int count = dovekSplitStructFields(body, &lines);
    if (count < 1) {
        freeargv(&lines, count);
        dovekSetErrorMsg(interp, "struct: Failed to parse struct field(s) at level %i in %s\r\n",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The sum is 64 bits wide because each width may be close to the 32-bit limit. Two fields of
    // 2000000000 give 4000000000, which the size test below can then refuse instead of seeing a
    // wrapped number.
    int64_t sum = 0;
    int code = DOVEK_OK;
    for (int i = 0; i < count && code == DOVEK_OK; i++) {
        const char* line = lines[i];
        // Braces and quotes are refused in the raw line. From here on, errors set code and leave
        // the loop instead of returning, so that the lines are freed at the end of the function.
        if (strpbrk(line, "{}\"")) {
            dovekSetErrorMsg(interp,
                             "struct create '%s': field '%s' contains illegal {, } or \" at level %i in %s\r\n",
                             name, line, dovekFrameLevel(interp), dovekProcName(interp));
            code = DOVEK_ERROR;
            break;
        }
        std::string t = line;
        size_t a = t.find_first_not_of(" \t");
        size_t b = t.find_last_not_of(" \t");
        t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        size_t gap = t.find_first_of(" \t");
        // A blank line trims to empty text, has no gap and is reported here too, so a field always
        // needs both a name and a width.
        if (gap == std::string::npos) {
            dovekSetErrorMsg(interp, "struct create '%s': field '%s' missing arg at level %i in %s\r\n",
                             name, line, dovekFrameLevel(interp), dovekProcName(interp));
            code = DOVEK_ERROR;
            break;
        }
        // The width is read from the text after the first blank: for "name 10" the gap is at index
        // 4 and reading starts at index 5.
        int32_t width = crt_atol(t.c_str() + gap + 1);
        if (gap == 0 || width < 1) {
            dovekSetErrorMsg(interp,
                             "struct create: Syntax error in struct '%s' field => '%s' at level %i in %s\r\n",
                             name, line, dovekFrameLevel(interp), dovekProcName(interp));
            code = DOVEK_ERROR;
            break;
        }
        sum += width;
    }
    // A declared size may be larger than the fields need but not smaller. Fields of 10 and 20 sum
    // to 30: a declared 32 gives a 32-byte block with 2 spare bytes at the end, and a declared 20
    // is an error.
    if (code == DOVEK_OK && declared > 0 && declared < sum) {
        if (_option_verbose)
            dovekSetErrorMsg(interp,
                             "Combined struct fields '%li' exceed struct size '%li' at level %i in %s\r\n",
                             (long)sum, declared, dovekFrameLevel(interp), dovekProcName(interp));
        code = DOVEK_ERROR;
    }
    int64_t size = declared > sum ? declared : sum;
    // The size field holds 32 bits: a larger total is as invalid as one below 1.
    if (code == DOVEK_OK && (size < 1 || size > INT32_MAX)) {
        if (_option_verbose)
            dovekSetErrorMsg(interp, "struct create '%s': Invalid struct size '%li' at level %i in %s\r\n",
                             name, (long)size, dovekFrameLevel(interp), dovekProcName(interp));
        code = DOVEK_ERROR;
    }
    if (code == DOVEK_OK) {
        // The result is the block's address as decimal text, or "0" on failure. dovekStructCreate
        // checks widths and total again, because dovekCommandNew calls it without passing through
        // here.
        uintptr_t address =
            dovekStructCreate(interp, name, (long)size, count, lines, haveInit ? init.c_str() : nullptr);
        if (address) {
            dovekSetResult(interp, ulongText((unsigned long)address).c_str());
        } else {
            dovekSetResult(interp, "0");
            code = DOVEK_ERROR;
        }
    }
    freeargv(&lines, count);
    return code;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Routines

int dovekSplitStructFields(const char* body, char*** out) {
    // On success *out holds copies that the caller releases with freeargv, and the count is
    // returned. On failure the answer is 0 and *out is NULL, so a caller may treat 0 as nothing to
    // use.
    if (!out) return 0;
    *out = nullptr;
    char** blocks = nullptr;
    int n = dovekSplitBlocks(body, &blocks);
    std::vector<std::string> fields;
    for (int i = 0; i < n; i++) {
        const char* line = blocks[i] ? blocks[i] : "";
        std::vector<std::string> words;
        for (const char* p = line; *p;) {
            while (*p && isBlankOrTab(*p)) p++;
            const char* s = p;
            while (*p && !isBlankOrTab(*p)) p++;
            if (p > s) words.emplace_back(s, (size_t)(p - s));
        }
        // A line may hold several fields when its words pair up: "a 10 b 20" has 4 words and
        // becomes "a 10" and "b 20". A line of 2 words, or of an odd number, is kept whole, so "a
        // 10 note" stays one field and any mistake in it is left for the caller to report.
        if (words.size() >= 4 && words.size() % 2 == 0) {
            for (size_t w = 0; w < words.size(); w += 2) fields.push_back(words[w] + " " + words[w + 1]);
        } else {
            fields.push_back(line);
        }
    }
    freeargv(&blocks, n);
    if (fields.empty()) return 0;
    // One entry more than needed is allocated and zeroed, so the array ends with a NULL pointer
    // like an argument vector.
    char** v = (char**)calloc(fields.size() + 1, sizeof(char*));
    if (!v) return 0;
    for (size_t i = 0; i < fields.size(); i++) {
        v[i] = strdup(fields[i].c_str());
        if (!v[i]) {
            // Only the first i entries have been filled, and they are released with the array.
            // *out has not been set yet, so the caller never sees a half-filled list.
            freeargv(&v, (int)i);
            return 0;
        }
    }
    *out = v;
    return (int)fields.size();
}

// Builds a struct from checked field lines and returns the address of its block, or 0 on failure.
// The order matters: the layout is tested first, then the block and the root record are made and
// tied together, and the fields come last because they need both the block and the root's member
// list.
uintptr_t dovekStructCreate(dovekInterp* interp, const char* name, long size, int count,
                            char** lines, const char* init) {
    if (!interp || !name || !*name || size < 1 || size > INT32_MAX || count < 1 || !lines)
        return 0;
    // The fields must fit the block: a layout that does not is refused here, whoever calls.
    int64_t sum = 0;
    for (int i = 0; i < count; i++) {
        const char* gap = lines[i] ? strpbrk(lines[i], " \t") : nullptr;
        // A line without a blank has no width and is passed over. The loop that creates the fields
        // skips the same lines, so the sum taken here matches the bytes that are laid out there.
        if (!gap) continue;
        int32_t width = crt_atol(gap + 1);
        if (width < 1) return 0;
        sum += width;
    }
    if (sum > size) return 0;

    // The block starts without an owner, since the root record does not exist yet. Until
    // dovekMemSetOwner is called, each failure path has to free the block itself.
    void* block = dovekMemAlloc((size_t)size, nullptr);
    if (!block) return 0;
    std::string address = dovekMemAddressText(block);
    if (dovekSetVar(interp, name, address.c_str()) != 0) {
        dovekMemFreeBlock(block);
        dovekSetErrorMsg(interp, "struct: Failed to create root struct var '%s' at level %i in %s\r\n",
                         name, dovekFrameLevel(interp), dovekProcName(interp));
        return 0;
    }
    dovekVar* root = dovekGetVar(interp, name, -1);
    // The record must be a root of its own: one with a parent is a link, and the block would then
    // hang on a record that does not own its value.
    if (!root || root->parent) {
        dovekMemFreeBlock(block);
        dovekSetErrorMsg(interp, "struct: Failed to create root struct var '%s' at level %i in %s\r\n",
                         name, dovekFrameLevel(interp), dovekProcName(interp));
        return 0;
    }
    // From here on the block belongs to the root and is released through it by dovekStructUnset,
    // no longer by dovekMemFreeBlock.
    dovekMemSetOwner(block, root);
    root->type = VT_STRUCT;
    root->size = (int)size;
    // A list left on the record is dropped before a fresh one is made, so the members found later
    // are just those added below.
    delete root->list;
    root->list = new KeyValueList;

    const char* bare = isGlobalName(name) ? name + 2 : name;
    size_t initLen = init ? strlen(init) : 0;
    // This pointer walks through the block by the width of each field. For "a 10" and "b 20", a
    // starts at offset 0 and b at offset 10, and the pointer ends at 30.
    char* at = static_cast<char*>(block);
    for (int i = 0; i < count; i++) {
        std::string line = lines[i] ? lines[i] : "";
        size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos) continue;
        int32_t width = crt_atol(line.c_str() + gap + 1);
        std::string field = line.substr(0, gap);
        std::string full = std::string(name) + "." + field;
        // The same initial text goes into each field, cut to its width. With "xyz", a field of
        // width 2 holds "xy", and one of width 5 holds "xyz" and two zero bytes. The cut keeps the
        // text out of the next field.
        if (initLen) memcpy(at, init, initLen < (size_t)width ? initLen : (size_t)width);
        if (dovekVarExists(interp, full.c_str())) {
            dovekSetErrorMsg(interp, "struct create: Member variable '%s' already exists at level %i in %s\r\n",
                             field.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return 0;
        }
        std::string fieldAddress = dovekMemAddressText(at);
        dovekVar* m = nullptr;
        if (dovekSetVar(interp, full.c_str(), fieldAddress.c_str()) == 0)
            m = dovekGetVar(interp, full.c_str(), -1);
        if (!m) {
            dovekSetErrorMsg(interp, "struct: Failed to create member variable '%s->%s' at level %i in %s\r\n",
                             bare, field.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            // The root is already complete enough to be released the normal way, which also frees
            // the fields made so far and the block. The 0 asks it to stay silent, so the message
            // set above remains.
            dovekStructUnset(interp, name, 0);
            return 0;
        }
        m->size = width;
        // The record's value is an address and not the field's text. These marks are what
        // dovekFieldRead and dovekFieldWrite rely on, along with the size, to go through to the
        // bytes.
        m->is_pointer = 1;
        m->type = VT_FIELD;
        root->list->addint(reinterpret_cast<intptr_t>(m));
        at += width;
    }
    return reinterpret_cast<uintptr_t>(block);
}

// Releases a struct with its fields and block, or just a link to one. The answer is 0 for success
// and 1 for failure; with complain at 0 a missing name or a variable that is not a struct also
// gives 0.
int dovekStructUnset(dovekInterp* interp, const char* name, int complain) {
    if (!interp || !name || !*name || !interp->callframe) return complain ? 1 : 0;
    const char* bare = name;
    dovekCallFrame* frame = frameOf(interp, bare);
    dovekVar* v = dovekFindVarInFrame(frame, bare);
    if (!v) return complain ? 1 : 0;
    if (v->parent) {
        // A link to a struct: only the link goes; the struct stays with its owner.
        dovekVar* o = dovekVarOwner(v);
        if (o->type == VT_STRUCT && o->list) {
            // Detaching comes before freeing, so the frame never lists a freed record. The owner,
            // its members and its block are not touched.
            dovekDetachVar(frame, v);
            dovekFreeVar(v);
            return 0;
        }
    }
    if (v->type != VT_STRUCT || !v->list || v->parent) {
        if (!complain) return 0;
        dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", "struct unset", name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // The field records live in the root's frame. Each leaves the list as it is freed, so
    // the list never names a freed record.
    while (KeyValueNode* n = v->list->head) {
        dovekVar* m = memberOf(n);
        // The member leaves the frame, then the list, and is freed last. If it cannot be taken out
        // of the frame, its node is still in the list, so the record stays reachable and is not
        // freed while in use.
        if (m && !dovekDetachVar(frame, m)) {
            if (complain)
                dovekSetErrorMsg(interp, "Failed to release struct member '%s' at level %i in %s\r\n",
                                 m->name ? m->name : "", dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        popHead(v->list);
        dovekFreeVar(m);
    }
    // The block the root owns, never an address read from its value text.
    dovekMemRelease(v);
    // Value and list are cleared before the root leaves its frame. If the detach below fails, the
    // record that remains has neither, so structOwner no longer takes it for a struct whose block
    // still exists.
    dovekAssignVal(v, "");
    delete v->list;
    v->list = nullptr;
    if (!dovekDetachVar(frame, v)) {
        if (complain)
            dovekSetErrorMsg(interp, "%s: Failed to delete '%s' at level %i in %s\r\n",
                             "struct unset", name, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    dovekFreeVar(v);
    return 0;
}

// Looks up a field's text without setting an error message. The caller owns the returned copy and
// releases it with free. NULL means that the struct or member was not found or its address was
// refused, while a member with a width below 1 gives an empty string.
char* resolveStructMember(dovekInterp* interp, const char* structName, const char* member) {
    if (!interp || !structName || !member) return nullptr;
    try {
        dovekVar* owner = structByName(interp, structName);
        if (!owner) return nullptr;
        dovekVar* m = findItemMember(owner, itemFieldName(member));
        if (!m || m->size < 1) return m ? strdup("") : nullptr;
        std::string text;
        if (!dovekMemReadText(text, dovekMemParseAddress(m->val), (size_t)m->size)) return nullptr;
        return strdup(text.c_str());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Lists the members of a struct, one word each with a blank after it, the last included. For p
// with "a 10" and "b 20", -size gives "10 20 ". With -value the words are the fields' addresses,
// not their contents; any other option gives the names. An empty member list is an error.
int dovekStructElements(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    dovekVar* o = v ? dovekVarOwner(v) : nullptr;
    if (!o || o->type != VT_STRUCT || !o->list) {
        dovekSetErrorMsg(interp, "%s: Struct '%s' not found or not a struct at level %i in %s\r\n",
                         argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!o->list->head) return DOVEK_ERROR;
    const char* option = argc >= 3 ? argv[2] : "";
    bool values = strcmp(option, "-value") == 0;
    bool sizes = strcmp(option, "-size") == 0;
    std::string out;
    for (KeyValueNode* n = o->list->head; n; n = n->next) {
        dovekVar* m = memberOf(n);
        if (!m) continue;
        if (values)
            out += m->val ? m->val : "";
        else if (sizes)
            out += std::to_string((long)m->size);
        else
            out += m->name ? m->name : "";
        out += ' ';
    }
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// Commands

int dovekCommandStruct(dovekInterp* interp, int argc, char** argv, void* privdata) {
    // With at least 3 words present, the subcommands below may use argv[2] without a test of their
    // own.
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    if (str_icmp(sub, "unset") == 0) return structUnsetCommand(interp, argc, argv);
    if (str_icmp(sub, "size") == 0) return structSizeCommand(interp, argv);
    // Handlers that are also written as commands in their own right get the arguments moved by
    // one, so the subcommand word stands where they expect the command name.
    if (str_icmp(sub, "elements") == 0) return dovekStructElements(interp, argc - 1, argv + 1, privdata);
    if (str_icmp(sub, "ofaddressb") == 0)
        return dovekCommandOfAddressb(interp, argc - 1, argv + 1, privdata);
    if (str_icmp(sub, "dump") == 0) return dovekCommandDump(interp, argc - 1, argv + 1, privdata);
    if (str_icmp(sub, "set") == 0) {
        // The number of words decides between writing and reading: "struct set s.f text" writes
        // the field, and "struct set s.f" returns its text.
        if (argc >= 4) return dovekCommandStructPut(interp, argc - 1, argv + 1, privdata);
        return dovekCommandStructItem(interp, argc - 1, argv + 1, privdata);
    }
    if (str_icmp(sub, "setb") == 0) {
        if (argc < 4) return dovekArgCountError(interp, argc, argv);
        return dovekCommandSetb(interp, argc - 1, argv + 1, privdata);
    }
    if (str_icmp(sub, "item") == 0) return dovekCommandStructItem(interp, argc - 1, argv + 1, privdata);
    if (str_icmp(sub, "copy") == 0) return structCopyCommand(interp, argc, argv);
    if (str_icmp(sub, "clear") == 0) return structClearCommand(interp, argc, argv);
    // A word that matches no subcommand is taken as the name of a new struct. A struct named like
    // a subcommand, in upper or lower case, therefore has to be declared with "struct create".
    return structDeclare(interp, argc, argv);
}

// Makes a new struct with the layout of an existing one by turning its members back into field
// lines and passing them to dovekStructCreate. No contents are copied: the new block starts out
// zeroed.
int dovekCommandNew(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* templ = argv[1];
    const char* name = argv[2];
    if (dovekVar* existing = dovekGetVar(interp, name, -1)) {
        dovekSetErrorMsg(interp,
                         existing->is_constant ? "%s: Constant '%s' already exists at level %i in %s\r\n"
                                               : "%s: Variable '%s' already exists at level %i in %s\r\n",
                         argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    auto notFound = [&]() {
        dovekSetErrorMsg(interp, "%s: Source template '%s' not found at level %i in %s\r\n", argv[0],
                         templ, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    dovekVar* t = dovekGetVar(interp, templ, -1);
    dovekVar* o = t ? dovekVarOwner(t) : nullptr;
    if (!o || o->type != VT_STRUCT) return notFound();
    if (!o->list) {
        dovekSetErrorMsg(interp, "%s: %s source struct at level %i in %s\r\n", argv[0], "Invalid",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The members are named after the record that owns the struct, which a link (upvar)
    // reaches under another name: that record's own name is cut from their names.
    std::string templName = o->name ? o->name : isGlobalName(templ) ? templ + 2 : templ;
    if (isGlobalName(templName.c_str())) templName.erase(0, 2);
    std::vector<std::string> fields;
    long size = 0;
    for (KeyValueNode* n = o->list->head; n; n = n->next) {
        dovekVar* m = memberOf(n);
        if (!m || !m->name) continue;
        std::string f = m->name;
        size_t colons = f.find("::");
        if (colons != std::string::npos) f.erase(0, colons + 2);
        // The owner's name and the point are cut so that only the field's name is left. With
        // template "pt", both "::pt.x" and "pt.x" end up as "x".
        if (f.compare(0, templName.size(), templName) == 0) f.erase(0, templName.size());
        if (!f.empty() && f[0] == '.') f.erase(0, 1);
        // The line has the same "name width" form that a declaration yields, such as "x 10". The
        // size adds up from the same widths, so the check in dovekStructCreate that the fields fit
        // the block holds.
        fields.push_back(f + " " + std::to_string((long)m->size));
        size += m->size;
    }
    std::vector<char*> lines;
    // The pointers refer to the text inside fields, so that vector must not grow or change until
    // dovekStructCreate has returned.
    for (std::string& f : fields) lines.push_back(f.data());
    lines.push_back(nullptr);
    uintptr_t address = dovekStructCreate(interp, name, size, (int)fields.size(), lines.data(), nullptr);
    if (!address) return notFound();
    return DOVEK_OK;
}

// Reads a field through its record, or through a link to it. The output is emptied first, so after
// an error it holds no text from an earlier call. A refused address is caught here and becomes an
// error code.
int dovekFieldRead(dovekInterp* interp, dovekVar* field, std::string& out) {
    out.clear();
    dovekVar* m = field ? dovekVarOwner(field) : nullptr;
    if (!interp || !m || m->type != VT_FIELD) return DOVEK_ERROR;
    try {
        out = readField(m);
        return DOVEK_OK;
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandStructItem", e.what());
    }
    return DOVEK_ERROR;
}

namespace {

// Writes text into a field's bytes: at most limit bytes and never more than the field's
// width, the rest zero. Answers the code; *at gets the field's address.
int writeFieldText(dovekInterp* interp, dovekVar* m, const char* text, size_t limit,
                   uintptr_t* at) {
    *at = dovekMemParseAddress(m->val);
    // The address is tested before the width, and both before any write, so a refused field keeps
    // its old bytes.
    if (!*at) {
        dovekSetErrorMsg(interp, "struct put: Invalid address at level %i in %s\r\n", dovekFrameLevel(interp),
                         dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (m->size < 1) {
        dovekSetErrorMsg(interp, "struct put: Field size %li <= 0 at level %i in %s\r\n",
                         (long)m->size, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    size_t width = (size_t)m->size;
    // The number of bytes is the smallest of text length, limit and width. "abcdefgh" with limit 4
    // in a field of width 10 writes "abcd". A null text counts as empty and only clears the field.
    size_t count = text ? strlen(text) : 0;
    if (count > limit) count = limit;
    if (count > width) count = width;
    // The whole width is zeroed before the text goes in, or the end of a longer old value would
    // show behind a shorter new one: "hi" over "hello" would read "hillo". Text that fills the
    // width has no zero byte after it, so readers must stop at the width.
    if (!dovekMemSet(*at, 0, width) || (count && !dovekMemWrite(*at, text, count))) {
        dovekSetErrorMsg(interp, "struct put: Invalid address at level %i in %s\r\n", dovekFrameLevel(interp),
                         dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return DOVEK_OK;
}

}  // namespace

// Writes through a field record or a link to one. The limit is the largest possible value, so only
// the field's width cuts the text.
int dovekFieldWrite(dovekInterp* interp, dovekVar* field, const char* text) {
    dovekVar* m = field ? dovekVarOwner(field) : nullptr;
    if (!interp || !m || m->type != VT_FIELD) return DOVEK_ERROR;
    uintptr_t at = 0;
    return writeFieldText(interp, m, text, SIZE_MAX, &at);
}

// Writes a value into "struct.field" and returns the field's address as the result. An optional
// third argument limits how many bytes of the value are used; it must be 1 or more when given.
int dovekCommandStructPut(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* ref = argv[1];
    // The first point separates struct from field, so "s.a.b" means the field "a.b" of s.
    // dovekCommandStructItem uses the same struct part but looks for the member by the last part,
    // "b".
    const char* dot = strchr(ref, '.');
    if (!dot) {
        dovekSetErrorMsg(interp, "struct %s: Member field '%s' is invalid (Requires .) at level %i in %s\r\n",
                         argv[0], ref, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    long length = -1;
    if (argc >= 4) {
        length = crt_atol(argv[3]);
        if (length < 1) {
            dovekSetErrorMsg(interp, "struct %s: Invalid struct member length '%s' at level %i in %s\r\n",
                             argv[0], argv[3], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    std::string structName(ref, (size_t)(dot - ref));
    dovekVar* v = dovekGetVar(interp, structName.c_str(), -1);
    if (!v) {
        dovekSetErrorMsg(interp, "struct put: Struct variable '%s' not found at level %i in %s\r\n",
                         structName.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* owner = structOwner(v);
    if (!owner) {
        dovekSetErrorMsg(interp, "%s %s: Unexpected error at level %i in %s\r\n", argv[0], ref,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    const char* field = dot + 1;
    for (KeyValueNode* n = owner->list->head; n; n = n->next) {
        dovekVar* m = memberOf(n);
        if (!m || !m->name) continue;
        const char* own = strchr(m->name, '.');
        // The member's name is cut at its own first point and compared exactly, case included. The
        // struct's name is left out because a link may reach it under another name than the one in
        // its members.
        if (!own || strcmp(own + 1, field) != 0) continue;
        // Never more than the value holds, nor more than the field's width.
        uintptr_t at = 0;
        size_t limit = length > 0 ? (size_t)length : SIZE_MAX;
        if (writeFieldText(interp, m, argv[2], limit, &at) != DOVEK_OK) return DOVEK_ERROR;
        dovekSetResult(interp, std::to_string((int64_t)at).c_str());
        return DOVEK_OK;
    }
    dovekSetErrorMsg(interp, "struct put: Struct member '%s' not found at level %i in %s\r\n", ref,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// Returns a field's text for a reference "struct.field", or for a name without a point that links
// to a field. Reading throws when the address is refused, so the body sits in a try block and such
// a failure ends as an error code.
int dovekCommandStructItem(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    try {
        const char* ref = argv[1];
        const char* dot = strchr(ref, '.');
        if (!dot) {
            // A link to a field (upvar s.f f) reads the field it leads to: its name need
            // not hold a point, and the field's own name may not be reachable from here.
            dovekVar* v = dovekGetVar(interp, ref, -1);
            // Only a link qualifies here. A name without a point that is a plain variable falls
            // through to the error below, even if its value looks like an address.
            if (v && v->parent && dovekVarOwner(v)->type == VT_FIELD) {
                std::string text;
                if (dovekFieldRead(interp, v, text) != DOVEK_OK) return DOVEK_ERROR;
                dovekSetResult(interp, text.c_str());
                return DOVEK_OK;
            }
            dovekSetErrorMsg(interp, "struct %s: Member field '%s' is invalid (Requires .) at level %i in %s\r\n",
                             argv[0], ref, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // The struct is named by the text before the first point and the field by the text after
        // the last, so "::s.f" gives the struct "::s" and the field "f".
        std::string structName(ref, (size_t)(dot - ref));
        dovekVar* owner = structByName(interp, structName.c_str());
        if (!owner) {
            dovekSetErrorMsg(interp, "struct item: struct variable '%s' not found at level %i in %s\r\n",
                             ref, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        std::string field = itemFieldName(ref);
        dovekVar* m = findItemMember(owner, field);
        if (!m) {
            dovekSetErrorMsg(interp, "struct item: struct member '%s' not found at level %i in %s\r\n",
                             field.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        std::string text = readField(m);
        dovekSetResult(interp, text.c_str());
        return DOVEK_OK;
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandStructItem", e.what());
    } catch (...) {
        dovekReportException("dovekCommandStructItem", nullptr);
    }
    return DOVEK_ERROR;
}

// Runs a field's text as a script. dovekCommandStructItem leaves the text in the interpreter's
// result, which is copied at once because the evaluation sets a result of its own.
int dovekCommandStructDereference(dovekInterp* interp, int argc, char** argv, void* privdata) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int code = DOVEK_OK;
    try {
        code = dovekCommandStructItem(interp, argc, argv, privdata);
        if (code != DOVEK_OK) return code;
        std::string script = dovekResultText(interp);
        // An empty field is not an error: the call succeeds with an empty result and the extra
        // arguments are ignored.
        if (script.empty()) {
            dovekSetResult(interp, "");
            return DOVEK_OK;
        }
        for (int i = 2; i < argc; i++) {
            // Each extra argument is added in braces: a field holding "puts" with the argument "a
            // b" gives the script "puts {a b}".
            script += " {";
            script += argv[i];
            script += "}";
        }
        code = dovekEval(interp, script.c_str());
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandStructDereference", e.what());
    } catch (...) {
        dovekReportException("dovekCommandStructDereference", nullptr);
    }
    return code;
}

int dovekCommandCompareBytes(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int c = strcmp(argv[1], argv[2]);  // compares as unsigned characters
    // strcmp promises only the sign of its answer, so the value is brought down to -1, 0 or 1
    // before scripts see it.
    dovekSetResult(interp, c < 0 ? "-1" : c > 0 ? "1" : "0");
    return DOVEK_OK;
}

// Substitutes the argument once and then evaluates the outcome, so the text is processed in two
// stages. When nothing is left after substitution, the result is "{}" and nothing is evaluated.
int dovekCommandSubstEval(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    char* text = dovekSubst(interp, argv[1], 0, 1, 1);
    if (!text || !*text) {
        free(text);
        dovekSetResult(interp, "{}");
        return DOVEK_OK;
    }
    dovekSetResult(interp, text);
    // The substituted text must stay allocated until the evaluation is over, so it is freed only
    // afterwards and the code is kept in between.
    int code = dovekEval(interp, text);
    free(text);
    return code;
}

// Makes its first argument the interpreter's result without evaluating it; further arguments are
// ignored.
int dovekCommandSetResult(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, argv[1]);
    return DOVEK_OK;
}
