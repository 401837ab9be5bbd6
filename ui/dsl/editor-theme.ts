// The editor's look, on the application's colour variables, so it follows the light and
// dark themes without being rebuilt.
import { EditorView } from '@codemirror/view';

const MONOSPACE = 'ui-monospace, SFMono-Regular, "Cascadia Mono", "JetBrains Mono", monospace';

export const editorTheme = EditorView.theme(
  {
    '&': {
      height: '100%',
      backgroundColor: 'var(--color-bg)',
      color: 'var(--color-fg)',
      fontSize: '13px',
      fontFamily: MONOSPACE,
    },
    '.cm-scroller': { fontFamily: 'inherit' },
    '.cm-content': { caretColor: 'var(--color-fg)' },
    '.cm-cursor, .cm-dropCursor, &.cm-focused .cm-cursor': {
      borderLeftColor: 'var(--color-fg)',
    },
    '.cm-gutters': {
      backgroundColor: 'var(--color-bg)',
      color: 'var(--color-fg-faint)',
      borderRight: '1px solid var(--color-border)',
    },
    '.cm-activeLine': { backgroundColor: 'var(--color-line-highlight)' },
    '.cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-content ::selection':
      { background: 'color-mix(in srgb, var(--color-accent) 25%, transparent)' },
    '.cm-tooltip': {
      backgroundColor: 'var(--color-bg-raised)',
      color: 'var(--color-fg)',
      border: '1px solid var(--color-border)',
      borderRadius: '4px',
      boxShadow: '0 2px 6px rgba(0,0,0,0.2)',
    },
    '.cm-tooltip-lint': { padding: '0' },
    '.cm-diagnostic': {
      padding: '4px 8px',
      borderLeft: '3px solid transparent',
      color: 'var(--color-fg)',
      fontSize: '12px',
    },
    '.cm-diagnostic-error': { borderLeftColor: 'var(--color-danger)' },
    '.cm-diagnostic-warning': { borderLeftColor: 'var(--color-warning)' },
    '.cm-diagnostic-info': { borderLeftColor: 'var(--color-accent)' },
  },
  { dark: false },
);
