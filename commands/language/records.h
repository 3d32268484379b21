// What kind of record a variable is for commands that rewrite value texts: a struct's root
// and its fields hold addresses as their value texts, which such commands must not rewrite.
#pragma once
#include "core/dovek.h"

// Looked at through links, on the record that owns the value.
enum class dovekRecordKind { None, Plain, Field, Root };
dovekRecordKind dovekKindOfLinked(dovekVar* var);
// A record without links owns its value: its own type tells (asked on every append and
// step, so answered here without a call).
inline dovekRecordKind dovekKindOf(dovekVar* var) {
    if (!var) return dovekRecordKind::None;
    if (var->parent) return dovekKindOfLinked(var);
    if (var->type == VT_STRUCT) return dovekRecordKind::Root;
    if (var->type == VT_FIELD) return dovekRecordKind::Field;
    return dovekRecordKind::Plain;
}

// Reports that a struct's root cannot be changed; answers 1.
int dovekRefuseStructRoot(dovekInterp* interp, const char* cmd, const char* name);
