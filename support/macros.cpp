#include "support/macros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/calendar.h"
#include "support/strings.h"

extern char** environ;

namespace {

size_t findName(const std::string& s, const char* name, size_t from, bool exact) {
    size_t n = strlen(name);
    if (n == 0) return std::string::npos;
    for (size_t i = from; i + n <= s.size(); i++) {
        if (exact ? s.compare(i, n, name) == 0 : str_nicmp(s.c_str() + i, name, n) == 0)
            return i;
    }
    return std::string::npos;
}

// Replaces each occurrence of name by value, moving past what it inserted, so the loop ends
// even for a value that brings the name back.
void replaceAll(std::string& s, const char* name, const std::string& value, bool exact) {
    size_t n = strlen(name);
    if (n == 0) return;
    if (value.size() >= n &&
        (exact ? value.compare(0, n, name) == 0 : str_nicmp(value.c_str(), name, n) == 0))
        return;
    size_t pos = 0;
    while ((pos = findName(s, name, pos, exact)) != std::string::npos) {
        s.replace(pos, n, value);
        pos += value.size();
    }
}

// An environment variable: the exact name first, then any name that differs only in case
// (names are case-insensitive where these prompts come from). NULL when missing.
const char* envValue(const std::string& name) {
    const char* v = getenv(name.c_str());
    if (v) return v;
    for (char** e = environ; e && *e; e++) {
        const char* eq = strchr(*e, '=');
        if (!eq || (size_t)(eq - *e) != name.size()) continue;
        if (str_nicmp(*e, name.c_str(), name.size()) == 0) return eq + 1;
    }
    return nullptr;
}

void expandEnv(std::string& s) {
    const char* kStop = "\t\r\n<>|^&";
    size_t pos = 0;
    for (int round = 0; round < 20000; round++) {
        size_t at = findName(s, "$env.", pos, false);
        if (at == std::string::npos) break;
        size_t start = at + 5;
        size_t end = s.find_first_of(kStop, start);
        size_t len;
        if (end != std::string::npos) len = end - start;
        else if (s.size() - start < 256) len = s.size() - start;
        else len = 256;
        if (len >= 256) {
            // Too long a name stays as it is; the search goes on after it.
            pos = start;
            continue;
        }
        std::string value;
        if (len == 0) {
            value = "$env-error";
        } else {
            const char* v = envValue(s.substr(start, len));
            value = v && *v ? v : "$env-missing";
        }
        s.replace(at, 5 + len, value);
        // A value holding "$env." is expanded again in a later round.
        pos = at;
    }
}

std::string fmt(const char* f, int a) {
    char buf[32];
    snprintf(buf, sizeof buf, f, a);
    return buf;
}

std::string fmt3(const char* f, int a, int b, int c) {
    char buf[64];
    snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

}  // namespace

char* OrdinalSuffix(int n, char* out) {
    const char* s = "th";
    if (n < 1) s = "";
    else if (n == 1) s = "st";
    else if (n == 2) s = "nd";
    else if (n == 3) s = "rd";
    else if (n > 20) {
        switch (n % 10) {
            case 1: s = "st"; break;
            case 2: s = "nd"; break;
            case 3: s = "rd"; break;
            default: break;
        }
    }
    strcpy(out, s);
    return out;
}

const char* OrdinalSuffixText(int n) {
    static char buf[3];
    return OrdinalSuffix(n, buf);
}

void ReplaceMacro(char** text, const char* name, const char* value) {
    if (!text || !*text || !name || !value) return;
    std::string s(*text);
    replaceAll(s, name, value, false);
    char* n = strdup(s.c_str());
    if (!n) return;
    free(*text);
    *text = n;
}

void ExpandDollarMacros(char** text, const tm* when) {
    if (!text || !*text || !**text || !when) return;
    std::string s(*text);
    expandEnv(s);
    const tm& t = *when;
    int day = t.tm_mday, month = t.tm_mon + 1, year = t.tm_year + 1900;
    int wday = (unsigned)t.tm_wday < 7 ? t.tm_wday : 7;
    const char* monthName = (unsigned)t.tm_mon < 12 ? MonthNames[t.tm_mon] : "Error";
    const char* shortMonth = (unsigned)t.tm_mon < 12 ? ShortMonthNames[t.tm_mon] : "Err";
    long east = t.tm_gmtoff, a = east < 0 ? -east : east;
    char offset[48];
    snprintf(offset, sizeof offset, "%c%2.2li%2.2li", east < 0 ? '-' : '+', a / 3600,
             (a / 60) % 60);
    char ord[8];
    snprintf(ord, sizeof ord, "%2s", OrdinalSuffixText(day));

    const struct {
        const char* name;
        std::string value;
    } table[] = {
        {"$exename", "Dovek"},
        {"$yearday", fmt("%i", t.tm_yday + 1)},
        {"$fulldate", "$dddd, $d$ordday $mmmm $yyyy"},
        {"$r", "$ddd, $d$ordday $mmm $yyyy $hh:$ii:$ss $O"},
        {"$usdate", "$mm-$dd-$yyyy"},
        {"$ukdate", "$dd-$mm-$yyyy"},
        {"$date", "$dd-$mm-$yyyy"},
        {"$isodate", "$yyyy$mm$dd"},
        {"$year", "$yyyy"},
        {"$day", "$dddd"},
        {"$hhmmss", "$hh:$ii:$ss"},
        {"$time", "$hh:$ii:$ss"},
        {"$yyyymmdd", fmt3("%4.4i-%2.2i-%2.2i", year, month, day)},
        {"$mmddyyyy", fmt3("%2.2i-%2.2i-%4.4i", month, day, year)},
        {"$ddmmyyyy", fmt3("%2.2i-%2.2i-%4.4i", day, month, year)},
        {"$ordday", ord},
        {"$dddd", WeekdayNames[wday]},
        {"$ddd", ShortWeekdayNames[wday]},
        {"$dd", fmt("%2.2i", day)},
        {"$d", fmt("%i", day)},
        {"$mmmm", monthName},
        {"$mmm", shortMonth},
        {"$mm", fmt("%2.2i", month)},
        {"$m", fmt("%i", month)},
        {"$yyyy", fmt("%4.4i", year)},
        {"$yy", fmt("%2.2i", year % 100)},
        {"$hh", fmt("%2.2i", t.tm_hour)},
        {"$h", fmt("%i", t.tm_hour)},
        {"$ii", fmt("%2.2i", t.tm_min)},
        {"$i", fmt("%i", t.tm_min)},
        {"$ss", fmt("%2.2i", t.tm_sec)},
        {"$s", fmt("%i", t.tm_sec)},
    };
    for (const auto& m : table) replaceAll(s, m.name, m.value, false);
    // The offset east of UTC of the time expanded (its own season), found in exact case.
    replaceAll(s, "$O", offset, true);
    int week = WeekOfYear(&t);
    if (week > 0) {
        replaceAll(s, "$week", fmt("%i", week), false);
        replaceAll(s, "$ordweek", OrdinalSuffixText(week), false);
    }
    char* n = strdup(s.c_str());
    if (!n) return;
    free(*text);
    *text = n;
}

void ExpandDollarMacrosNow(char** text) {
    tm now = LocalTmNow();
    ExpandDollarMacros(text, &now);
}
