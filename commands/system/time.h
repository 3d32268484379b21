// Clock, dates, times and timers.
#pragma once
#include "core/dovek.h"

int dovekCommandClock(dovekInterp* interp, int argc, char** argv, void* privdata);
// The clock formatter: the seconds as local time through strftime, with "%o" (any case) the
// day's ordinal suffix, "%D" the day and "%N" the month without leading zeros. A new heap
// text (free), or NULL when the seconds cannot be turned into a local time.
char* dovekClockFormat(long seconds, const char* format);
// The clock's date reader: seconds since 1970 of a date and time text (read with no zone
// adjustment); *code 0 ok, 1 too many "/" or year out of range, 2 bad day, 3 bad month, 4 too
// few parts, 5 not a valid date, 6 empty text.
long dovekClockScan(const char* text, int* code);

int dovekCommandDate(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTime(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandNow(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDateSerial(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDateToCtime(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDoubleToCtime(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCtimeToDouble(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsLeapYear(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDayOfWeek(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsDst(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsDate(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTicks(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTimer(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSleep(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandAfter(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandVwait(dovekInterp* interp, int argc, char** argv, void* privdata);
