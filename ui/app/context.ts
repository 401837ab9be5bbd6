// The stores reach components through Svelte context: the page's root provides the one
// set built in main.ts, and component tests provide a set built on the fake backend.

import { getContext, setContext } from 'svelte';
import type { Stores } from '../state/stores';

const storesKey = Symbol('orvo.stores');

export function provideStores(stores: Stores): void {
  setContext(storesKey, stores);
}

export function useStores(): Stores {
  const stores = getContext<Stores | undefined>(storesKey);
  if (!stores) throw new Error('no stores in context: the root component must call provideStores');
  return stores;
}
