// The handlers that the stream, file and folder module supplies for the registration order
// table.
#include "commands/modules.h"
#include "commands/system/files.h"
#include "commands/system/streams.h"

// Ties the command words of the file, folder and stream module to their handlers. Several words
// share one handler, so cd and chdir, md and mkdir, and getcwd and pwd behave alike, and a change
// to one of these handlers shows under both names. The words stand in alphabetical order. The
// closing pair of nulls names no command and marks the end for code that walks the table without a
// count.
const dovekBuiltinCommand dovekFileCommands[] = {
    {"cd", dovekCommandCd},
    {"chdir", dovekCommandCd},
    {"close", dovekCommandClose},
    {"copyfile", dovekCommandCopyfile},
    {"diskfree", dovekCommandDiskfree},
    {"diskstat", dovekCommandDiskstat},
    {"disktype", dovekCommandDisktype},
    {"eof", dovekCommandEof},
    {"filesize", dovekCommandFilesize},
    {"getcwd", dovekCommandGetcwd},
    {"gets", dovekCommandGets},
    {"glob", dovekCommandGlob},
    {"input_csv", dovekCommandInputCsv},
    {"is_dir", dovekCommandIsDir},
    {"is_file", dovekCommandIsFile},
    {"link_to_path", dovekCommandLinkToPath},
    {"ls", dovekCommandLs},
    {"md", dovekCommandMkdir},
    {"mkdir", dovekCommandMkdir},
    {"mkdirs", dovekCommandMkdirs},
    {"mktemp", dovekCommandMktemp},
    {"movefile", dovekCommandMovefile},
    {"normal_path", dovekCommandNormalPath},
    {"open", dovekCommandOpen},
    {"pwd", dovekCommandGetcwd},
    {"read", dovekCommandRead},
    {"ren", dovekCommandRen},
    {"rewind", dovekCommandRewind},
    {"rmdir", dovekCommandRmdir},
    {"tell", dovekCommandTell},
    {"unlink", dovekCommandUnlink},
    {"writefile", dovekCommandWritefile},
    {nullptr, nullptr},
};
