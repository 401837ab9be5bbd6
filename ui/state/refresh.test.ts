import { describe, expect, it } from 'vitest';
import type { ChangeEffect } from './change-effects';
import { RefreshSchedule, type ScheduleClock } from './refresh';

/** A clock that moves only when told, running the timers that fall due on the way. */
class TestClock implements ScheduleClock {
  time = 0;
  #timers = new Map<number, { at: number; run: () => void }>();
  #next = 1;

  now(): number {
    return this.time;
  }
  setTimeout(run: () => void, ms: number): unknown {
    const id = this.#next++;
    this.#timers.set(id, { at: this.time + ms, run });
    return id;
  }
  clearTimeout(timer: unknown): void {
    this.#timers.delete(timer as number);
  }
  advanceTo(time: number): void {
    for (;;) {
      const due = [...this.#timers]
        .filter(([, t]) => t.at <= time)
        .sort((a, b) => a[1].at - b[1].at);
      if (due.length === 0) break;
      const [id, timer] = due[0]!;
      this.#timers.delete(id);
      this.time = timer.at;
      timer.run();
    }
    this.time = time;
  }
}

/** Runs the requests (at their times) and returns the reads made, as [time, what]. */
function reads(requests: Array<[number, ChangeEffect]>, until: number): Array<[number, string]> {
  const clock = new TestClock();
  const made: Array<[number, string]> = [];
  const schedule = new RefreshSchedule(
    {
      folder: async () => void made.push([clock.time, 'folder']),
      statuses: async () => void made.push([clock.time, 'statuses']),
    },
    clock,
  );
  for (const [at, effect] of requests) {
    clock.advanceTo(at);
    schedule.request(effect);
  }
  clock.advanceTo(until);
  return made;
}

const every100ms = (from: number, to: number, effect: ChangeEffect = 'git') =>
  Array.from({ length: (to - from) / 100 + 1 }, (_, i): [number, ChangeEffect] => [
    from + i * 100,
    effect,
  ]);

describe('RefreshSchedule', () => {
  it.each<[string, Array<[number, ChangeEffect]>, Array<[number, string]>]>([
    ['one change: 250 ms after it', [[0, 'git']], [[250, 'statuses']]],
    [
      'changes 200 ms apart: 250 ms after the last',
      [
        [0, 'git'],
        [200, 'git'],
        [400, 'git'],
      ],
      [[650, 'statuses']],
    ],
    ['nothing to read', [[0, 'none']], []],
    [
      'a rescan asked in the burst covers it',
      [
        [0, 'git'],
        [100, 'tree'],
        [200, 'git'],
      ],
      [[450, 'folder']],
    ],
    [
      'a stream 100 ms apart for 3 s: once a second, not never',
      every100ms(0, 2900),
      [
        [1000, 'statuses'],
        [2000, 'statuses'],
        [3000, 'statuses'],
      ],
    ],
    [
      'two bursts with a quiet time between: one read each',
      [...every100ms(0, 500), ...every100ms(2000, 2300)],
      [
        [750, 'statuses'],
        [2550, 'statuses'],
      ],
    ],
  ])('%s', (_case, requests, expected) => {
    expect(reads(requests, 10_000)).toEqual(expected);
  });

  it('a cancelled read is not made, and the next burst waits from its own start', () => {
    const clock = new TestClock();
    const made: number[] = [];
    const schedule = new RefreshSchedule(
      { folder: async () => {}, statuses: async () => void made.push(clock.time) },
      clock,
    );
    schedule.request('git');
    clock.advanceTo(100);
    schedule.cancel();
    expect(schedule.pending).toBe('none');
    clock.advanceTo(900);
    schedule.request('git');
    clock.advanceTo(1100);
    expect(made).toEqual([]);
    clock.advanceTo(5000);
    expect(made).toEqual([1150]);
  });
});
