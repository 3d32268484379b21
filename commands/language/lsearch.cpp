// List search and sort: lsearch (glob or exact, indices or elements, first or all), the
// membership tests in and ni built on it, and lsort (text, integers or reals).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/lists.h"
#include "core/lists.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

// The defaults give a case-sensitive glob search that answers the index of the first hit. The
// option parser keeps start at zero or above; the upper limit depends on the list length, so it is
// applied only after the split.
struct SearchOptions {
    bool exact = false, sort = false, decreasing = false, invert = false, nocase = false;
    bool inlineElements = false, all = false;
    long start = 0;
};

// Comparing with invert flips the outcome when -not was given: an equal element under -exact makes
// m true, and true != true answers no match.
bool matches(const SearchOptions& o, const char* element, const char* pattern) {
    bool m = o.exact ? (o.nocase ? strcasecmp(element, pattern) : strcmp(element, pattern)) == 0
                     : WildcardMatch(element, pattern, o.nocase) != 0;
    return m != o.invert;
}

// Parses the options, splits the list, sorts the tail if asked, then scans it with matches. A
// failed scan answers "-1" for a single search and "{}" under -all.
int search(dovekInterp* interp, int argc, char** argv) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    SearchOptions o;
    // Unknown option words are passed over but not counted, so the list is looked for at
    // 1 + the recognised words: an unknown option leaves one word too many after it.
    int recognised = 0;
    // The scan stops at the first word without a leading dash. A list such as "-1 2" is passed
    // over like an unknown option, but since it is not counted, listAt still lands on it.
    for (int k = 1; k < argc && argv[k][0] == '-'; k++) {
        const char* w = argv[k];
        if (strcmp(w, "-glob") == 0) o.exact = false;
        else if (strcmp(w, "-exact") == 0) o.exact = true;
        else if (strcmp(w, "-sort") == 0) o.sort = true;
        else if (strcmp(w, "-decreasing") == 0) o.decreasing = true;
        else if (strcmp(w, "-not") == 0) o.invert = true;
        else if (strcmp(w, "-nocase") == 0) o.nocase = true;
        else if (strcmp(w, "-inline") == 0) o.inlineElements = true;
        else if (strcmp(w, "-all") == 0) o.all = true;
        else if (strcmp(w, "-start") == 0) {
            const char* n = k + 1 < argc ? argv[k + 1] : "";
            if (n[0] == '-') {
                dovekSetErrorMsg(interp, "%s: %s argument -start '%s' at level %i in %s\r\n", argv[0],
                                 "Invalid", n, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            o.start = atol(n);
            if (o.start < 0) o.start = 0;
            // -start counts twice, here for its number and below for the word itself. For lsearch
            // -exact -start 2 {a b c} c, recognised is 3, so listAt is 4 and the two words left
            // out of argc 6 are the list and the pattern. A -start with nothing after it also
            // counts twice, which pushes listAt too far and fails the check below.
            recognised++;
            k++;
        } else if (strcmp(w, "-sorted") != 0 && strcmp(w, "-increasing") != 0 &&
                   strcmp(w, "-integer") != 0 && strcmp(w, "-real") != 0 && strcmp(w, "-ascii") != 0) {
            // Skips the count below. Words such as -sorted or -integer do not get here: they
            // change nothing in the search, but they must be counted to keep listAt right.
            continue;
        }
        recognised++;
    }
    int listAt = 1 + recognised;
    if (argc - listAt != 2) {
        dovekSetErrorMsg(interp, "%s: Missing or malformed argument at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    const char* list = argv[listAt];
    const char* pattern = argv[listAt + 1];
    dovekWordVector w;
    w.n = *list ? dovekSplitList(list, &w.v, nullptr, 0, 1) : 0;
    // An empty list answers "-1" even under -all. Leaving here also keeps the clamp below from
    // producing a start of -1.
    if (w.n == 0) {
        dovekSetResult(interp, "-1");
        return DOVEK_OK;
    }
    // A start beyond the end falls back to the last element: with three elements, -start 9 becomes
    // 2.
    long start = std::min(o.start, (long)w.n - 1);
    // A separate pointer into the vector, so that handing its address to the sort leaves w.v as it
    // was for the destructor to free.
    char** from = w.v + start;
    int n = w.n - (int)start;
    // Only the elements from start onward are sorted, and the indices reported afterwards are
    // positions in that sorted order.
    if (o.sort) sortargv(&from, n, o.decreasing ? 0 : 1, o.nocase);
    std::string all;
    for (int i = 0; i < n; i++) {
        if (!matches(o, from[i], pattern)) continue;
        std::string report;
        // An empty element is written as "{}" so that it stays visible as an element in the
        // answer.
        if (o.inlineElements) report = *from[i] ? from[i] : "{}";
        else report = std::to_string(start + i);
        // A single hit is answered as it stands; the bracing below is only for the joined -all
        // list, where a bare "a b" would read as two elements.
        if (!o.all) {
            dovekSetResult(interp, report.c_str());
            return DOVEK_OK;
        }
        if (report.find(' ') != std::string::npos) report = "{" + report + "}";
        all += report;
        all += ' ';
    }
    if (!o.all) {
        dovekSetResult(interp, "-1");
        return DOVEK_OK;
    }
    while (!all.empty() && all.back() == ' ') all.pop_back();
    // Each hit adds at least one character, an index or "{}", so an empty string here means that
    // nothing matched.
    dovekSetResult(interp, all.empty() ? "{}" : all.c_str());
    return DOVEK_OK;
}

}  // namespace

// Keeps C++ exceptions from the strings and vectors out of the calling interpreter: they are
// reported and become DOVEK_ERROR.
int dovekCommandLSearch(dovekInterp* interp, int argc, char** argv, void*) {
    try {
        return search(interp, argc, argv);
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandLSearch", e.what());
    } catch (...) {
        dovekReportException("dovekCommandLSearch", nullptr);
    }
    return DOVEK_ERROR;
}

// Rebuilds the call as lsearch [option] list pattern and turns its answer into 1 or 0. The option
// comes last in the caller's words but must come before the list for lsearch. Four slots are
// exactly enough for the longest form.
int dovekCommandInNi(dovekInterp* interp, int argc, char** argv, void* pd) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    char lsearch[] = "lsearch";
    char* words[4] = {lsearch};
    int n = 1;
    if (argc > 3 && (strcmp(argv[3], "-glob") == 0 || strcmp(argv[3], "-nocase") == 0))
        words[n++] = argv[3];
    words[n++] = argv[1];
    words[n++] = argv[2];
    int code = dovekCommandLSearch(interp, n, words, pd);
    // Replaces the message from lsearch with one that names in or ni and shows at most 30
    // characters of the list.
    if (code != DOVEK_OK) {
        dovekSetErrorMsg(interp, "%s: '%-.30s'... '%s' at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return code;
    }
    bool found = strcmp(dovekResultText(interp), "-1") != 0;
    bool in = strcmp(argv[0], "ni") != 0;
    // Equality covers both commands: for ni with no hit, found and in are both false, so the
    // answer is "1".
    dovekSetResult(interp, found == in ? "1" : "0");
    return DOVEK_OK;
}

namespace {

// Three-way orders that are strict weak orders for every input (std::sort needs one): full
// 64-bit integers, and doubles with NaN placed after every number.
int compareInt(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
int compareReal(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    // Plain comparisons would make NaN equal to every number while the numbers still differ among
    // themselves, which breaks the ordering std::sort relies on. The subtraction gives 1 when only
    // a is NaN and 0 when both are.
    if (na || nb) return (int)na - (int)nb;
    return a < b ? -1 : a > b ? 1 : 0;
}

// Computes each key once and sorts key and pointer pairs, so the text is not converted again at
// every comparison. Only pointers move, and v keeps the same set of strings. Elements with equal
// keys, such as "1" and "01", may end up in either order because std::sort is not stable.
template <class Key>
void sortByKey(char** v, int n, Key key, int (*cmp)(decltype(key(nullptr)), decltype(key(nullptr))),
               bool descending) {
    using K = decltype(key(nullptr));
    std::vector<std::pair<K, char*>> items;
    items.reserve((size_t)n);
    for (int i = 0; i < n; i++) items.emplace_back(key(v[i]), v[i]);
    std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        int c = cmp(a.first, b.first);
        // Descending order tests c > 0 instead of negating the ascending test, since equal keys
        // must answer false in both directions.
        return descending ? c > 0 : c < 0;
    });
    for (int i = 0; i < n; i++) v[i] = items[(size_t)i].second;
}

}  // namespace

// Sorts a variable's value or a literal list and answers the sorted text; the variable itself is
// not written. Options follow the list, unknown ones are ignored, -integer wins over -real, and
// -nocase matters only for the text order.
int dovekCommandLsort(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool descending = false, nocase = false, integer = false, real = false;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-descending") == 0 || strcmp(argv[k], "-decreasing") == 0) descending = true;
        else if (strcmp(argv[k], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[k], "-integer") == 0) integer = true;
        else if (strcmp(argv[k], "-real") == 0) real = true;
    }
    // A variable with this name takes precedence over reading the word as a list.
    dovekVar* var = *argv[1] ? dovekGetVar(interp, argv[1], -1) : nullptr;
    std::string text = var ? var->val : argv[1];
    dovekWordVector w;
    w.n = text.empty() ? 0 : dovekSplitList(text.c_str(), &w.v, nullptr, 0, 0);
    // Empty elements take no part in the order.
    int n = 0;
    // Compacts in place: n never passes i, so no unread slot is overwritten. For b, empty, a the
    // slots become b, a, a with n = 2. Cutting w.n to n then leaves the stale tail outside the
    // count, so the moved or freed pointers there are not used again.
    for (int i = 0; i < w.n; i++) {
        if (*w.v[i]) w.v[n++] = w.v[i];
        else free(w.v[i]);
    }
    w.n = n;
    if (integer)
        sortByKey(w.v, n, [](const char* s) { return crt_atoi64(s); }, compareInt, descending);
    else if (real)
        sortByKey(w.v, n, [](const char* s) { return crt_atof(s); }, compareReal, descending);
    else
        sortargv(&w.v, n, descending ? 0 : 1, nocase);
    std::string s;
    for (int i = 0; i < n; i++) {
        if (i) s += ' ';
        if (strchr(w.v[i], ' ')) s.append("{").append(w.v[i]).append("}");
        else s += w.v[i];
    }
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}
