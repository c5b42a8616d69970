// The format chunk of float WAV files, in the form every reader accepts.
#pragma once

#include <string>

// libsndfile writes the format chunk of a float WAV file without its extension size (16 bytes,
// or 40 for WAVE_FORMAT_EXTENSIBLE with nothing after the extension), and some readers (sox
// among them) warn about that on every file. This rewrites the header of such a file in
// place: the format chunk gains the two-byte size field (zero), and the 12-byte fact chunk
// that follows it, which float files do not need, becomes a 10-byte padding chunk, so that
// no other byte of the file moves. Files of any other form are left as they are. Throws
// FProgramError naming ShownPath when the file cannot be read or written.
void AddFloatFormatExtensionSize(const std::string& Path, const std::string& ShownPath);
