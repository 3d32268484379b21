// Kinds of records for the commands that rewrite value texts.
#include "commands/language/records.h"

// Sorts a variable by its own type and its owner's, testing for a struct root before a field, and
// words the error for commands that refuse a root.
dovekRecordKind dovekKindOfRecord(dovekVar* var) {
    if (!var) return dovekRecordKind::None;
    dovekVar* owner = dovekVarOwner(var);
    // A struct counts as Root even when its owner's type differs.
    if (var->type == VT_STRUCT || owner->type == VT_STRUCT) return dovekRecordKind::Root;
    if (owner->type == VT_FIELD) return dovekRecordKind::Field;
    return dovekRecordKind::Plain;
}

int dovekRefuseStructRoot(dovekInterp* interp, const char* cmd, const char* name) {
    // Without a call frame the level is 0.
    int level = interp->callframe ? interp->callframe->level : 0;
    dovekSetErrorMsg(interp, "%s: Can't change struct '%s': its value is the struct's address at level %i in %s\r\n",
                     cmd, name, level, dovekProcName(interp));
    return DOVEK_ERROR;
}
