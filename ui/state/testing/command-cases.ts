// One table of backend command cases, run against the in-memory fake and against the
// real program (`orvo call`), so the fake cannot drift from the backend it stands for.
//
// In arguments, results and errors "{root}" is the case's workspace folder; MTIME in a
// result stands for any modification time.

import { DEFAULT_STATE } from './fake-backend';

export const MTIME = 'MTIME';

export interface CommandCase {
  name: string;
  /** Files (and folders, keys ending in "/") created in the workspace first. */
  files?: Record<string, string>;
  command: string;
  args?: Record<string, unknown>;
  /** The result expected; exclusive with `error`. */
  result?: unknown;
  /** The exact rejection text expected. */
  error?: string;
  /** Files afterwards: their text, or null for a path that must not exist. */
  after?: Record<string, string | null>;
}

const workspace = {
  'a.c4': 'system Api\ncontainer API "the api"\n',
  'docs/b.c4': 'person api user\n',
  'Plan.C4': 'api',
  'notes.txt': 'api',
  '.hidden/c.c4': 'api',
  '.x.c4': 'api',
};

const notFound = (path: string) =>
  `io error reading ${path}: No such file or directory (os error 2)`;

export const COMMAND_CASES: CommandCase[] = [
  {
    name: 'folder_scan lists folders first, then lower-case .c4 files, hiding dot entries',
    files: workspace,
    command: 'folder_scan',
    args: { path: '{root}' },
    result: {
      root: '{root}',
      tree: {
        kind: 'directory',
        name: '{name}',
        relative_path: '',
        children: [
          {
            kind: 'directory',
            name: 'docs',
            relative_path: 'docs',
            children: [
              {
                kind: 'file',
                name: 'b',
                relative_path: 'docs/b.c4',
                absolute_path: '{root}/docs/b.c4',
              },
            ],
          },
          { kind: 'file', name: 'a', relative_path: 'a.c4', absolute_path: '{root}/a.c4' },
        ],
      },
      truncated: false,
    },
  },
  {
    name: 'folder_scan of a missing folder',
    command: 'folder_scan',
    args: { path: '{root}/nope' },
    error: 'path is not a directory: {root}/nope',
  },
  {
    name: 'folder_scan of a file',
    files: { 'a.c4': 'x' },
    command: 'folder_scan',
    args: { path: '{root}/a.c4' },
    error: 'path is not a directory: {root}/a.c4',
  },
  {
    name: 'file_read',
    files: { 'a.c4': 'title Шаг\r\n' },
    command: 'file_read',
    args: { path: '{root}/a.c4' },
    result: { content: 'title Шаг\r\n', mtime_ms: MTIME },
  },
  {
    name: 'file_read of a missing file',
    command: 'file_read',
    args: { path: '{root}/x.c4' },
    error: notFound('{root}/x.c4'),
  },
  {
    name: 'file_read of a folder',
    files: { 'docs/': '' },
    command: 'file_read',
    args: { path: '{root}/docs' },
    error: 'io error reading {root}/docs: Is a directory (os error 21)',
  },
  {
    name: 'file_read without a path',
    command: 'file_read',
    args: {},
    error:
      'invalid args `path` for command `file_read`: command file_read missing required key path',
  },
  {
    name: 'file_stat of a file',
    files: { 'a.c4': 'x' },
    command: 'file_stat',
    args: { path: '{root}/a.c4' },
    result: MTIME,
  },
  {
    name: 'file_stat of a missing path',
    command: 'file_stat',
    args: { path: '{root}/x.c4' },
    result: null,
  },
  {
    name: 'file_write replaces a file and answers its time',
    files: { 'a.c4': 'old' },
    command: 'file_write',
    args: { path: '{root}/a.c4', content: 'new\n' },
    result: MTIME,
    after: { 'a.c4': 'new\n' },
  },
  {
    name: 'file_write onto a folder',
    files: { 'docs/': '' },
    command: 'file_write',
    args: { path: '{root}/docs', content: 'x' },
    error: 'io error reading {root}/docs: Is a directory (os error 21)',
  },
  {
    name: 'file_write without content',
    command: 'file_write',
    args: { path: '{root}/a.c4' },
    error:
      'invalid args `content` for command `file_write`: command file_write missing required key content',
    after: { 'a.c4': null },
  },
  {
    name: 'file_create makes an empty file',
    command: 'file_create',
    args: { path: '{root}/n.c4' },
    result: null,
    after: { 'n.c4': '' },
  },
  {
    name: 'file_create of an existing file',
    files: { 'a.c4': 'keep' },
    command: 'file_create',
    args: { path: '{root}/a.c4' },
    error: 'file already exists: {root}/a.c4',
    after: { 'a.c4': 'keep' },
  },
  {
    name: 'folder_create makes missing parents',
    command: 'folder_create',
    args: { path: '{root}/p/q' },
    result: null,
  },
  {
    name: 'folder_create of an existing folder',
    files: { 'docs/': '' },
    command: 'folder_create',
    args: { path: '{root}/docs' },
    error: 'file already exists: {root}/docs',
  },
  {
    name: 'path_delete removes a folder with its files',
    files: { 'docs/b.c4': 'b', 'a.c4': 'a' },
    command: 'path_delete',
    args: { path: '{root}/docs' },
    result: null,
    after: { 'docs/b.c4': null, 'a.c4': 'a' },
  },
  {
    name: 'path_delete of a missing path',
    command: 'path_delete',
    args: { path: '{root}/zz' },
    error: notFound('{root}/zz'),
  },
  {
    name: 'path_rename moves a file',
    files: { 'a.c4': 'a' },
    command: 'path_rename',
    args: { from: '{root}/a.c4', to: '{root}/b.c4' },
    result: null,
    after: { 'a.c4': null, 'b.c4': 'a' },
  },
  {
    name: 'path_rename onto an existing path',
    files: { 'a.c4': 'a', 'b.c4': 'b' },
    command: 'path_rename',
    args: { from: '{root}/a.c4', to: '{root}/b.c4' },
    error: 'file already exists: {root}/b.c4',
    after: { 'a.c4': 'a', 'b.c4': 'b' },
  },
  {
    name: 'path_rename of a missing path',
    command: 'path_rename',
    args: { from: '{root}/q.c4', to: '{root}/r.c4' },
    error: notFound('{root}/q.c4'),
  },
  {
    name: 'path_rename without a target',
    command: 'path_rename',
    args: { from: '{root}/q.c4' },
    error:
      'invalid args `to` for command `path_rename`: command path_rename missing required key to',
  },
  {
    name: 'files_search ignoring case finds the first match of each line of visible .c4 files',
    files: workspace,
    command: 'files_search',
    args: { root: '{root}', query: 'API', caseSensitive: false },
    result: [
      { path: '{root}/a.c4', relative_path: 'a.c4', line: 1, column: 8, preview: 'system Api' },
      {
        path: '{root}/a.c4',
        relative_path: 'a.c4',
        line: 2,
        column: 11,
        preview: 'container API "the api"',
      },
      {
        path: '{root}/docs/b.c4',
        relative_path: 'docs/b.c4',
        line: 1,
        column: 8,
        preview: 'person api user',
      },
    ],
  },
  {
    name: 'files_search with case',
    files: workspace,
    command: 'files_search',
    args: { root: '{root}', query: 'API', caseSensitive: true },
    result: [
      {
        path: '{root}/a.c4',
        relative_path: 'a.c4',
        line: 2,
        column: 11,
        preview: 'container API "the api"',
      },
    ],
  },
  {
    name: 'files_search of an empty query',
    files: workspace,
    command: 'files_search',
    args: { root: '{root}', query: '', caseSensitive: false },
    result: [],
  },
  {
    name: 'files_search of a missing folder',
    command: 'files_search',
    args: { root: '{root}/nope', query: 'x', caseSensitive: false },
    error: 'path is not a directory: {root}/nope',
  },
  {
    name: 'watcher_start on a missing folder',
    command: 'watcher_start',
    args: { path: '{root}/nope' },
    error: 'watcher watch({root}/nope) failed: No such file or directory (os error 2)',
  },
  {
    name: 'watcher_start on a folder outside any repository',
    command: 'watcher_start',
    args: { path: '{root}' },
    result: { git_folders: [] },
  },
  { name: 'watcher_stop without a watcher', command: 'watcher_stop', result: null },
  {
    name: 'state_load without a state file',
    command: 'state_load',
    result: DEFAULT_STATE,
  },
  {
    name: 'git_status outside a repository',
    files: { 'a.c4': 'a' },
    command: 'git_status',
    args: { path: '{root}' },
    result: [],
  },
  {
    name: 'git_repo_info outside a repository',
    command: 'git_repo_info',
    args: { path: '{root}' },
    result: { in_repo: false, has_remote: false, branch: null, ahead: 0, behind: 0, dirty: false },
  },
  {
    name: 'git_diff outside a repository',
    files: { 'a.c4': 'a' },
    command: 'git_diff',
    args: { path: '{root}/a.c4' },
    error: 'path is not in any git repository: {root}/a.c4',
  },
  {
    name: 'git_revert outside a repository',
    files: { 'a.c4': 'a' },
    command: 'git_revert',
    args: { path: '{root}/a.c4' },
    error: 'path is not in any git repository: {root}/a.c4',
    after: { 'a.c4': 'a' },
  },
  {
    name: 'git_commit without a message',
    command: 'git_commit',
    args: { path: '{root}' },
    error:
      'invalid args `message` for command `git_commit`: command git_commit missing required key message',
  },
  {
    name: 'a relative path is refused before anything is written',
    command: 'file_write',
    args: { path: 'a.c4', content: 'x' },
    error: 'invalid args `path` for command `file_write`: expected an absolute path, got "a.c4"',
  },
  {
    name: 'a path with U+0000 is refused, so nothing is written before the NUL',
    files: { 'a.c4': 'a' },
    command: 'path_rename',
    args: { from: '{root}/a.c4', to: '{root}/b.c4\u0000x' },
    error: 'invalid args `to` for command `path_rename`: the path contains U+0000',
    after: { 'a.c4': 'a', 'b.c4': null },
  },
  {
    name: 'file_write_binary writes the bytes of a list of numbers, creating folders',
    command: 'file_write_binary',
    args: { path: '{root}/out/d.png', data: [104, 105, 10] },
    result: null,
    after: { 'out/d.png': 'hi\n' },
  },
  {
    name: 'diagram_export refuses a format it does not draw, writing nothing',
    command: 'diagram_export',
    args: { path: '{root}/d.jpg', source: 'person u "U"\n', format: 'jpg', background: 'theme' },
    error: 'invalid args `format` for command `diagram_export`: expected one of svg, png, pdf',
    after: { 'd.jpg': null },
  },
  {
    name: 'diagram_export refuses an unknown background, writing nothing',
    command: 'diagram_export',
    args: { path: '{root}/d.png', source: 'person u "U"\n', format: 'png', background: 'grey' },
    error:
      'invalid args `background` for command `diagram_export`: expected one of theme, white, transparent',
    after: { 'd.png': null },
  },
  { name: 'an unknown command', command: 'bogus', args: {}, error: 'command bogus not found' },
];

/** The case's value with "{root}" and "{name}" filled in. */
export function fill<T>(value: T, root: string): T {
  const name = root.slice(root.lastIndexOf('/') + 1);
  return JSON.parse(
    JSON.stringify(value).replaceAll('{root}', root).replaceAll('{name}', name),
  ) as T;
}
