// The working tree's changed diagram files, found by reading the working tree on several
// threads where libgit2's status reads it on one, with libgit2's own rules: for a tracked file
// the status data the index recorded against the file's, for an untracked one the ignore rules.
//
// It answers only what it can answer exactly as libgit2 would without reading a file's
// content; everything else is left to libgit2's status (nullopt):
// - a file whose status data differs from the index's only in times or inode, or is as new as
//   the index itself (a "racily clean" entry), or whose recorded size is zero: only its
//   content tells whether it changed;
// - entries marked assume-unchanged, submodules, unusual modes; a tracked file that became a
//   folder; a working tree entry that cannot be listed or read;
// - a repository whose configuration changes the comparison (core.ignorecase,
//   core.symlinks = false).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <git2.h>

#include "git/status.h"

namespace orvo {

// The changes of the diagram files of the working tree `workdir` (ending in "/") against
// `index`, which must hold HEAD's tree (so that the HEAD-to-index side is empty), as
// GIT_STATUS_WT_* bits, sorted by path. `index_file` is the status of the index file as read,
// whose modification time tells racily clean entries. Untracked files inside untracked folders
// are listed one by one, ignored ones left out. Every path passes is_diagram_file; the caller
// applies is_listed_path as to libgit2's list.
std::optional<std::vector<StatusChange>> workdir_diagram_changes(git_repository* repo,
                                                                 const std::string& workdir,
                                                                 const IndexFile& index,
                                                                 const struct stat& index_file);

// The untracked diagram files of the working tree `workdir` (ending in "/"), found by walking
// it against `index`, as libgit2's status with untracked files (folders expanded, ignored ones
// left out) lists them, sorted by path; for a status that libgit2 cannot list because one
// folder is nested deeper than it goes. Folders past that depth cost only their own files.
// nullopt when the walk fails (and on Windows).
std::optional<std::vector<StatusChange>> untracked_diagram_files(git_repository* repo,
                                                                 const std::string& workdir,
                                                                 git_index* index);

}  // namespace orvo
