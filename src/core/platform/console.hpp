// The console the command line writes to.
#pragma once

namespace morwick {

// On Windows: console output in UTF-8 (the program's texts are UTF-8, and cmd.exe and
// PowerShell start in an OEM code page) and escape sequences honoured on standard error, so
// the progress bar redraws in place. Nothing to do elsewhere.
void prepare_console();

}  // namespace morwick
