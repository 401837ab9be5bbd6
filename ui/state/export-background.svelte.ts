// What exported pictures lie on, chosen in the export menu and kept in the saved state: the
// application's own background, white, or nothing.

import { ChoiceStore } from './choice.svelte';

export type ExportBackground = 'theme' | 'white' | 'transparent';

export class ExportBackgroundStore extends ChoiceStore<ExportBackground> {
  constructor() {
    super(['theme', 'white', 'transparent'], 'theme');
  }
}
