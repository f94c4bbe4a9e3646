#pragma once
// Writing a whole file so that a reader never sees half of it: the settings file at every
// close, and the lists the windows save. A power cut or a full disk leaves the old file whole.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace scanvale {

// Permission bits for files the user keeps and shares (lists), as opposed to the settings
// file's 0600 (it may hold a password).
inline constexpr mode_t kSharedFileMode = 0644;

// Replaces `path` with `contents`: a temporary file in the same folder, written, synced, then
// renamed over it. The new file gets `mode`, whatever the umask says. Returns 0, or -1 with
// errno telling why (the temporary file is gone again then).
int ReplaceFileAtomically(const std::string& path, std::string_view contents,
                          mode_t mode = 0600);

}  // namespace scanvale
