// The export menu's background choice, kept for the whole session: every diagram view
// offers the one chosen last.

import type { ExportBackground } from './export-flow';

let background = $state<ExportBackground>('theme');

export const exportChoice = {
  get background(): ExportBackground {
    return background;
  },
  set background(value: ExportBackground) {
    background = value;
  },
};
