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
    '.cm-diagnosticAction': {
      marginLeft: '8px',
      padding: '0 6px',
      border: '1px solid var(--color-border)',
      borderRadius: '3px',
      backgroundColor: 'var(--color-bg)',
      color: 'var(--color-fg)',
      font: 'inherit',
      fontSize: '11px',
      cursor: 'pointer',
    },
    '.cm-diagnosticAction:hover': { backgroundColor: 'var(--color-surface-hover)' },

    // Completion: a kind badge, the label, the detail (an element's name), the kind's name.
    '.cm-tooltip.cm-tooltip-autocomplete': { padding: '2px 0' },
    '.cm-tooltip.cm-tooltip-autocomplete > ul': {
      fontFamily: 'inherit',
      maxHeight: '16em',
      minWidth: '260px',
    },
    '.cm-tooltip.cm-tooltip-autocomplete > ul > li': {
      display: 'flex',
      alignItems: 'center',
      gap: '6px',
      padding: '1px 8px 1px 6px',
      lineHeight: '18px',
    },
    '.cm-tooltip.cm-tooltip-autocomplete > ul > li[aria-selected]': {
      backgroundColor: 'var(--color-surface)',
      color: 'var(--color-fg)',
    },
    '.cm-completionLabel': { color: 'var(--color-fg)' },
    '.cm-completionMatchedText': {
      textDecoration: 'none',
      color: 'var(--color-accent)',
      fontWeight: '600',
    },
    '.cm-completionDetail': {
      marginLeft: '4px',
      fontStyle: 'normal',
      fontFamily: 'var(--font-ui)',
      fontSize: '11px',
      color: 'var(--color-fg-muted)',
      overflow: 'hidden',
      textOverflow: 'ellipsis',
    },
    '.cm-c4-kind': {
      flex: 'none',
      width: '14px',
      height: '14px',
      borderRadius: '3px',
      fontFamily: 'var(--font-ui)',
      fontSize: '9px',
      fontWeight: '600',
      lineHeight: '14px',
      textAlign: 'center',
      color: 'var(--color-fg-muted)',
      backgroundColor: 'color-mix(in srgb, currentColor 16%, transparent)',
    },
    '.cm-c4-kind-keyword': { color: 'var(--color-syntax-keyword)' },
    '.cm-c4-kind-type, .cm-c4-kind-direction': { color: 'var(--color-syntax-type)' },
    '.cm-c4-kind-element': { color: 'var(--color-syntax-string)' },
    '.cm-c4-kind-file': { color: 'var(--color-syntax-number)' },
    '.cm-c4-kind-style': { color: 'var(--color-syntax-operator)' },
    '.cm-c4-kind-text': {
      marginLeft: 'auto',
      paddingLeft: '12px',
      fontFamily: 'var(--font-ui)',
      fontSize: '10px',
      color: 'var(--color-fg-faint)',
    },
    '.cm-completionInfo': { padding: '4px 8px' },

    // Hover over an id: what the element is.
    '.cm-c4-hover': {
      maxWidth: '340px',
      padding: '6px 10px',
      fontFamily: 'var(--font-ui)',
      fontSize: '12px',
      lineHeight: '17px',
    },
    '.cm-c4-hover-head': { display: 'flex', gap: '6px', alignItems: 'baseline' },
    '.cm-c4-hover-type': { color: 'var(--color-syntax-type)', fontWeight: '600' },
    '.cm-c4-hover-id': { fontFamily: MONOSPACE, color: 'var(--color-fg-muted)' },
    '.cm-c4-hover-name': { fontWeight: '600' },
    '.cm-c4-hover-tech': { color: 'var(--color-fg-muted)' },
    '.cm-c4-hover-desc': { marginTop: '2px' },
    '.cm-c4-hover-drill': {
      marginTop: '4px',
      color: 'var(--color-fg-muted)',
      fontFamily: MONOSPACE,
    },

    // Ctrl held over an id or a drilldown path: a click follows it.
    '.cm-c4-link': { textDecoration: 'underline', cursor: 'pointer' },

    // F2: the new id, over the old one.
    '.cm-c4-rename': { padding: '3px' },
    '.cm-c4-rename input': {
      width: '180px',
      padding: '1px 4px',
      border: '1px solid var(--color-accent)',
      borderRadius: '3px',
      outline: 'none',
      backgroundColor: 'var(--color-bg)',
      color: 'var(--color-fg)',
      fontFamily: MONOSPACE,
      fontSize: '13px',
    },
    '.cm-c4-rename-error': { maxWidth: '240px', color: 'var(--color-danger)', fontSize: '11px' },
    '.cm-c4-rename-error:empty': { display: 'none' },

    // Find: the matches in the text, and the bar's frame.
    '.cm-searchMatch': {
      backgroundColor: 'color-mix(in srgb, var(--color-warning) 30%, transparent)',
      outline: '1px solid color-mix(in srgb, var(--color-warning) 60%, transparent)',
    },
    '.cm-searchMatch.cm-searchMatch-selected': {
      backgroundColor: 'color-mix(in srgb, var(--color-accent) 35%, transparent)',
    },
    '.cm-panels': { backgroundColor: 'var(--color-bg-raised)', color: 'var(--color-fg)' },
    '.cm-panels.cm-panels-bottom': { borderTop: 'none' },
  },
  { dark: false },
);
