import { expect, test } from 'vitest';
import type { RepoInfo } from '../../state/types';
import {
  commitDisabled,
  commitTooltip,
  pullTooltip,
  pushTooltip,
  remoteDisabled,
} from './git-marks';

const repo = (over: Partial<RepoInfo> = {}): RepoInfo => ({
  in_repo: true,
  has_remote: true,
  branch: 'main',
  ahead: 0,
  behind: 0,
  dirty: true,
  ...over,
});

test.each([
  [
    'no repo info',
    null,
    'Pull (not a git repo)',
    'Push (not a git repo)',
    'Commit (not a git repo)',
  ],
  [
    'outside a repository',
    repo({ in_repo: false }),
    'Pull (not a git repo)',
    'Push (not a git repo)',
    'Commit (not a git repo)',
  ],
  [
    'no remote',
    repo({ has_remote: false }),
    'Pull (no remote configured)',
    'Push (no remote configured)',
    'Commit all changes…',
  ],
  [
    '2 behind, 3 ahead',
    repo({ behind: 2, ahead: 3 }),
    'Pull from main (2 behind)',
    'Push main (3 ahead)',
    'Commit all changes…',
  ],
  [
    'no branch, in step, clean',
    repo({ branch: null, dirty: false }),
    'Pull from HEAD',
    'Push HEAD',
    'Commit (nothing to commit)',
  ],
])('%s: the git buttons read their tooltips', (_name, info, pull, push, commit) => {
  expect([pullTooltip(info), pushTooltip(info), commitTooltip(info)]).toEqual([pull, push, commit]);
});

test.each([
  ['no repo info', null, false, true, true],
  ['a repository with a remote, dirty', repo(), false, false, false],
  ['a git operation running', repo(), true, true, true],
  ['no remote', repo({ has_remote: false }), false, true, false],
  ['nothing to commit', repo({ dirty: false }), false, false, true],
])('%s: pull/push disabled %#', (_name, info, running, remote, commit) => {
  expect([remoteDisabled(info, running), commitDisabled(info, running)]).toEqual([remote, commit]);
});
