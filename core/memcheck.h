// Checked access to raw memory that scripts reach through address texts.
//
// Scripts see memory as decimal address texts (struct blocks and fields, later the raw
// address commands). A text can be any number, so nothing reads or writes through one
// directly: every such access goes through the checked routines below, which refuse a
// range that does not lie wholly inside one live registered block. A refused access
// touches nothing and answers 0 (the throwing forms raise dovekFault instead, for handlers
// whose catch-all reports an exception).
//
// The registry: every block handed to scripts is registered with its size and, for blocks
// that a record owns (a struct's block belongs to its root variable), with that owner.
// An owned block is freed only through its owner (dovekMemRelease), never from an address
// parsed out of a text. One thread; the registry is process-wide and reflects the blocks
// that are live, so it has no reset: releasing its blocks is what empties it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct dovekVar;

// ---- The registry ------------------------------------------------------------------------

// A new zeroed block of size bytes, registered (owner may be NULL). A block the same owner
// held before is freed first: an owner is a fresh record when it asks for its block, so an
// older entry under its identity can only be left over from a record long gone. NULL for
// size 0 or no memory.
void* dovekMemAlloc(size_t size, const void* owner);
// Registers memory allocated elsewhere (a malloc'd block the registry does not free unless
// asked to). 1 done; 0 for NULL, size 0, or a range overlapping a registered block.
int dovekMemRegister(void* block, size_t size, const void* owner);
// Gives a registered block to owner (a block that owner held before is freed first).
// 1 done, 0 when block starts no registered block or already has another owner.
int dovekMemSetOwner(void* block, const void* owner);
// Forgets a block by its start address without freeing it. 1 done, 0 not registered.
int dovekMemUnregister(const void* block);
// Frees and forgets the block owned by owner. 1 freed, 0 when owner owns none.
int dovekMemRelease(const void* owner);
// Frees and forgets a block of dovekMemAlloc that has no owner, by its exact start address.
// 1 freed; 0 when the address starts no such block (an owned block is freed only through
// its owner, a block registered by dovekMemRegister only by its maker).
int dovekMemFreeBlock(void* block);
// The block owned by owner (its size into *size when size is not NULL), or NULL.
void* dovekMemBlockOf(const void* owner, size_t* size = nullptr);
// 1 when [address, address + length) lies inside one live block (length 0: the address
// lies inside one); the block's start and size are stored when the pointers are not NULL.
int dovekMemFind(uintptr_t address, size_t length, uintptr_t* blockStart = nullptr,
                 size_t* blockSize = nullptr);
// Number of registered blocks (for tests and leak checks).
size_t dovekMemBlockCount();

// ---- Variable records and their value texts ----------------------------------------------

// The records that scripts may name by address (`addressof`): every record made by
// dovekNewVar is live until dovekFreeVar. A freed record's identity may be handed out again
// to a new record; it then names the new one.
void dovekMemAddRecord(const dovekVar* var);
// Forgets a record (and the value-text region registered for it).
void dovekMemDropRecord(const dovekVar* var);
// The live record whose identity is address, or NULL.
dovekVar* dovekMemLiveRecord(uintptr_t address);

// A record's value text as a region of its own: [val, strlen(val) + 1), registered under
// the record (a key apart from the blocks a record owns, so a struct root keeps its block).
// The region follows the text: each lookup checks that the record is live and still holds
// that text, and measures the text again; a region whose text has gone is forgotten then.
// 1 registered (also when it already was), 0 for NULL or a range that overlaps a block.
int dovekMemRegisterValText(dovekVar* var);
// The record's value text is about to change: kept 1 when the same block keeps the new text
// (the region stays), 0 when the old text is freed (the region is forgotten).
void dovekMemValTextChanged(const dovekVar* var, int kept);
// The record whose registered value text holds address, or NULL (a region of another kind
// or none).
dovekVar* dovekMemValTextAt(uintptr_t address);

// ---- Address texts -------------------------------------------------------------------------

// An address text as the commands read it: leading white space, an optional sign, decimal
// digits up to the first other character (64-bit). 0 for no digits, a negative number or
// NULL: 0 is never a valid address.
uintptr_t dovekMemParseAddress(const char* text);
// "%lu" of an address: the unsigned decimal text of the full pointer.
std::string dovekMemAddressText(const void* address);

// ---- Checked access (1 done, 0 refused: nothing touched) ------------------------------------

// Copies length bytes from address into out (memory of the caller).
int dovekMemRead(void* out, uintptr_t address, size_t length);
// Copies length bytes from data (memory of the caller) to address.
int dovekMemWrite(uintptr_t address, const void* data, size_t length);
// Sets length bytes at address to byte.
int dovekMemSet(uintptr_t address, int byte, size_t length);
// Copies length bytes between two checked ranges (they may overlap).
int dovekMemCopy(uintptr_t target, uintptr_t source, size_t length);
// The text at address: at most max bytes, ending at the first zero byte; the range
// [address, address + max) must be live. Into out; 1 done, 0 refused (out emptied).
int dovekMemReadText(std::string& out, uintptr_t address, size_t max);

// Reads length bytes from address into out: address must lie in a live block; bytes past
// that block's end read as 0. 1 done, 0 refused (out untouched).
int dovekMemReadClamped(void* out, uintptr_t address, size_t length);
// How many bytes from address to the end of the live block holding it (0: none holds it).
// For a value-text region the terminator is not counted, so a write that stays within the
// answer keeps the text terminated.
size_t dovekMemWritableAt(uintptr_t address);
size_t dovekMemReadableAt(uintptr_t address);

// The same reads and writes, raising dovekFault(detail) when refused.
void dovekMemReadChecked(void* out, uintptr_t address, size_t length, const char* detail);
void dovekMemWriteChecked(uintptr_t address, const void* data, size_t length,
                          const char* detail);
std::string dovekMemReadTextChecked(uintptr_t address, size_t max, const char* detail);
