// What kind of record a variable is for commands that rewrite value texts: a struct's root
// and its fields hold addresses as their value texts, which such commands must not rewrite.
#pragma once
#include "core/dovek.h"

// Looked at through links, on the record that owns the value.
enum class dovekRecordKind { None, Plain, Field, Root };
dovekRecordKind dovekKindOfRecord(dovekVar* var);
// The common case, a plain record without links, is answered in line (asked on every
// append and step); all others by the full rule.
inline dovekRecordKind dovekKindOf(dovekVar* var) {
    if (var && !var->parent && var->type != VT_STRUCT && var->type != VT_FIELD)
        return dovekRecordKind::Plain;
    return dovekKindOfRecord(var);
}

// Reports that a struct's root cannot be changed; answers 1.
int dovekRefuseStructRoot(dovekInterp* interp, const char* cmd, const char* name);
