// Reading and writing the 51-byte "config" file; the Options page itself lives in the
// window (options/page_widgets.*).
#pragma once

// When "config" exists: reads its 51 bytes into Options, or, for any other size, logs
// "Error occuring at loading config: incorrect file!" and leaves Options as it is; so does a
// "config" that is a folder, a pipe or a device. A team
// above 3 or a name length above 32 is brought into range. File errors throw EInOutError.
void ReadConfigFile();
// Writes the 51 bytes of Options to "config", replacing what was there.
void SaveOptions();
