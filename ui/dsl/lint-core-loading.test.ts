// @vitest-environment happy-dom
import { diagnosticCount } from '@codemirror/lint';
import { EditorView } from '@codemirror/view';
import { expect, it, vi } from 'vitest';
import { isCoreLoaded } from '../diagram/core';
import { c4Linter } from './lint';

it('lints an editor shown before the core has loaded once it has', async () => {
  expect(isCoreLoaded()).toBe(false);
  const view = new EditorView({
    doc: 'foo\nperson p "P"',
    extensions: c4Linter,
    parent: document.body,
  });
  await vi.waitFor(() => expect(diagnosticCount(view.state)).toBe(1), { timeout: 5000 });
  expect(isCoreLoaded()).toBe(true);
  view.destroy();
});
