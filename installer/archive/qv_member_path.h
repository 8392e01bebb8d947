#pragma once
// Rules that zip and 7z members share: which names may be written at all, and
// which of them lie under the mod's root folder.

#include <string>

// Turns Windows separators into "/" so the checks below see every component.
void qv_member_slashes(std::string *name);

// A name that could leave the destination: empty, absolute, a drive letter
// ("C:..."), or a component that is exactly "..".
bool qv_member_is_unsafe(const std::string &name);

// With a root other than "" and ".", only names below "root/" (with something
// after it) are kept, as the rest after "root/"; others are skipped (false).
// Without a root the whole name is kept.
bool qv_member_under_root(const std::string &name, const std::string &root, std::string *relative);

bool qv_is_valid_utf8(const std::string &text);

// "folder/relative" without doubling a trailing "/" of the folder.
std::string qv_join_path(const std::string &folder, const std::string &relative);
// Everything before the last "/" ("." when there is none, "/" for a top-level name).
std::string qv_parent_path(const std::string &path);
