#pragma once

// Ends the process at once with exit code 0, without the UI toolkit's own shutdown.
[[noreturn]] void hardExit();
