#pragma once
// Hiding the names of files, folders and networks in log lines. A hidden name is a short
// code made from a salted SHA-256, so one name keeps its code for as long as the salt is
// kept and a reader can follow it through a log without learning it.
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace quillimar::anon {

// What the last part of a path names.
enum class LastPart { file, folder, guess };

// Six lower-case hex digits: the first 3 bytes of SHA-256(salt + name).
std::string name_code(ByteView salt, std::string_view name);

// "file-", "folder-" or "wifi-", six of 0-9a-f, optionally "." and 1 to 5 of 0-9a-z.
bool is_hidden_name(std::string_view name);

// The extension in lower case: 1 to 5 ASCII letters or digits after the last ".", which is
// not the first character. Empty when the name has none.
std::string extension_of(std::string_view name);

std::string hide_file_name(ByteView salt, std::string_view name);
std::string hide_folder_name(ByteView salt, std::string_view name);
std::string hide_network_name(ByteView salt, std::string_view name);

// Hides every part between "/" and "\" separators, which are kept as they were.
std::string hide_path(ByteView salt, std::string_view path, LastPart last);

// Rewrites every path found in free text; everything else is copied unchanged. Hiding a
// hidden line again changes nothing, except in a few shapes the rules themselves leave: a
// drive alone behind a long-path prefix, a path ending in "\.\", and a path that takes in
// the next word only once a later quoted path or "://" word has been hidden.
std::string hide_names_in_text(ByteView salt, std::string_view text);

}  // namespace quillimar::anon
