// The trace log: while command tracing writes to the log, each traced command line is
// appended to a file as one record of quoted fields, the first the time of the line.
#include <cstring>
#include <ctime>
#include <string>

#include "core/dovek.h"
#include "platform/clock.h"
#include "support/calendar.h"
#include "support/files.h"

// One line: "timestamp","word 1",...,"word n" CR LF. The time is universal time of now,
// hours 00-23. The file is opened, appended to and closed for every line; a line that
// cannot be written is lost without a word (tracing goes on).
void dovekTraceLog(const char* filename, char** argv, int argc) {
    if (!argv || !filename) return;
    time_t now = (time_t)(plat::wall_ms() / 1000);
    char stamp[513];
    FormatGmTime("Y-m-d@H:i:s", stamp, &now);
    std::string line = "\"";
    line += stamp;
    line += "\",";
    for (int i = 0; i < argc; i++) {
        line += '"';
        if (argv[i]) line += argv[i];
        line += i + 1 < argc ? "\"," : "\"";
    }
    line += "\r\n";
    WriteFileBuffer(filename, line.c_str(), (int64_t)line.size(), 0);
}
