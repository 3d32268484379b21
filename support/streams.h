// The registry of open streams. A script holds a stream as its handle: the stream's address
// written in decimal. Every handle a script hands back is looked up here and only a stream
// found here is ever touched, so a made-up, stale or closed handle is refused instead of
// being followed. The three standard streams are always known.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Adds a stream opened for a script; false when it is null or known already.
bool StreamRegister(FILE* stream);
// Removes a stream opened for a script (before it is closed); false when it was not one.
// The standard streams are never removed.
bool StreamUnregister(FILE* stream);
// True for a stream opened for a script and not yet removed.
bool StreamIsOpened(const FILE* stream);
// The stream a handle number names (an opened stream or a standard one), else null.
FILE* StreamFromNumber(uint64_t handle);
// The handle text of a stream: its address in unsigned decimal.
std::string StreamHandleText(const FILE* stream);
// Closes and removes every stream opened for a script (tests and teardown).
void StreamCloseAll();
